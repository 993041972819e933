#pragma once

#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/completer.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <optional>

class QFrame;

namespace quillo {

// One button of an app dialog: its label, the value it closes the dialog
// with, and whether it is the filled (primary) one.
struct AppDialogButton {
    QString label;
    QVariant value;
    bool primary = false;
    QString objectName;
};

// A dialog whose content the caller gives: a title widget (any row the
// caller builds), a message and the buttons in their order.
struct AppDialogRequest {
    QWidget* title = nullptr;  // taken over by the dialog
    QString message;
    QList<AppDialogButton> buttons;
    // Whether a click outside the card or Escape closes it (with no value).
    bool barrierDismissible = true;
};

// The card over the main window; it completes once, with the value of the
// button pressed or none when it was dismissed or went with its window.
class AppDialogOverlay : public OverlayLayer {
    Q_OBJECT
public:
    AppDialogOverlay(QWidget* host, AppDialogRequest request);
    ~AppDialogOverlay() override;

    QCoro::Task<std::optional<QVariant>> result() const { return completer_.future(); }
    QFrame* card() const { return card_; }
    void finish(std::optional<QVariant> value);

protected:
    void layoutContent() override;

private:
    QFrame* card_ = nullptr;
    Completer<std::optional<QVariant>> completer_;
    bool dismissible_;
    bool finished_ = false;
};

// Shows the dialog over the window of `context` (the root navigator's when
// there is one) and waits for its closing value; none when dismissed.
QCoro::Task<std::optional<QVariant>> showAppDialog(const QObject* context, AppDialogRequest request);

}  // namespace quillo
