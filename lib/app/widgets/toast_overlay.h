#pragma once

#include "lib/app/toast_controller.h"

#include <QLabel>
#include <QPointer>
#include <QTextDocument>

namespace quillo {

// The toast's view: a dark pill centred over the window. Without a tap action
// it lets every click through to what lies below.
class ToastPill : public QLabel {
    Q_OBJECT
public:
    ToastPill(const ToastContent& content, QWidget* host);

    // At most the window width minus 32, clamped to 0..360.
    static int maxWidthFor(int hostWidth);
    // Each text line is 1.35 times the 14-pixel font size high.
    static constexpr double kLineHeight = 1.35 * 14;
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The text laid out inside the padding for a pill of the given width.
    void layOutText(int pillWidth);
    int borderWidth() const;

    // The message set as plain text, so markup in it is shown as typed.
    QTextDocument document_;
    QPointer<QWidget> host_;
    std::function<void()> onTap_;
};

// Shows the app's toasts as pills over the main window.
class WidgetToastPresenter : public ToastPresenter {
public:
    bool canPresent(const QObject* context) const override;
    void present(const ToastContent& content, const QObject* context) override;
    void remove() override;

    ToastPill* visiblePill() const { return pill_; }

private:
    QPointer<ToastPill> pill_;
};

}  // namespace quillo
