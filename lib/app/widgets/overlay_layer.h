#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace quillo {

// A layer over the whole main window (dialogs, bottom sheets, the toast): it
// follows the window's size, stays on top, paints an optional barrier and,
// while modal, keeps the keyboard focus among its own widgets.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    OverlayLayer(QWidget* host, bool modal);

    void setBarrierColor(const QColor& color);
    // The part of the layer that is not barrier (the card, the sheet).
    void setContent(QWidget* content) { content_ = content; }
    bool isModal() const { return modal_; }

signals:
    // A click on the barrier, outside the content.
    void barrierClicked();
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Places the content once the layer's size changed.
    virtual void layoutContent() {}
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> host_;
    QPointer<QWidget> content_;
    QColor barrier_ = Qt::transparent;
    bool modal_;
};

// The widget overlays cover: the root navigator's window, else the window of
// the given widget; null when neither exists.
QWidget* overlayHostFor(const QObject* context);

// Whether a modal layer (a dialog, a sheet, a progress card) is shown over the host.
bool modalOverlayShownOver(const QWidget* host);

}  // namespace quillo
