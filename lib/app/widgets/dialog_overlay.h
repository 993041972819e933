#pragma once

#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/completer.h"

#include <QFrame>
#include <QPushButton>

namespace quillo {

// The round sign above a dialog's title: a glyph on a tinted circle.
class DialogSignView : public QWidget {
    Q_OBJECT
public:
    DialogSignView(DialogSign sign, QIcon icon, QColor accent, QColor background, QWidget* parent = nullptr);
    DialogSign sign() const { return sign_; }
    QColor background() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogSign sign_;
    QIcon icon_;
    QColor accent_;
    QColor background_;
};

// A card button whose label takes at most two lines and shrinks its font
// (from 14 pixels down to 8; past that it is cut at the button) until it fits the button.
class DialogButton : public QPushButton {
    Q_OBJECT
public:
    explicit DialogButton(const QString& text, QWidget* parent = nullptr);
    // The font size the label is drawn in at the current width.
    int fittedPixelSize() const;
    // How many lines the label takes at that size.
    int fittedLineCount() const;
    // The row shares its width out equally; the label never widens a button.
    QSize sizeHint() const override { return {64, 44}; }
    QSize minimumSizeHint() const override { return {0, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect labelRect() const;
    QFont fontOfSize(int pixelSize) const;
};

// A modal card over the main window: the confirmation (two buttons) or the
// information (one OK button). It completes once, with true only for confirm.
class DialogOverlay : public OverlayLayer {
    Q_OBJECT
public:
    static DialogOverlay* confirmation(QWidget* host, const ConfirmDialogRequest& request);
    static DialogOverlay* information(QWidget* host, const InfoDialogRequest& request);
    // A dialog that goes with its window still answers: false.
    ~DialogOverlay() override;

    QCoro::Task<bool> result() const { return completer_.future(); }
    QFrame* card() const { return card_; }
    // Closes the dialog with the answer (false: cancelled or dismissed).
    void finish(bool confirmed);

protected:
    void layoutContent() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogOverlay(QWidget* host, bool dismissible);
    void build(const QString& title, const QString& message, QWidget* sign, int spacing);

    QFrame* card_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    Completer<bool> completer_;
    bool dismissible_;
    bool finished_ = false;
};

// The shell's dialogs: shown over the root navigator's window.
class WidgetDialogHooks : public DialogHooks {
public:
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override;
    QCoro::Task<void> inform(InfoDialogRequest request) override;
};

// The filled and outlined button styles shared by the shell's cards.
QString filledButtonStyle(const QColor& fill);
QString outlinedButtonStyle();

}  // namespace quillo
