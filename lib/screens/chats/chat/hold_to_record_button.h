#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

namespace quillo {

struct HoldToRecordButtonActions {
    std::function<void(QPointF)> onHoldStart = nullptr;  // not waited for
    std::function<void(QPointF)> onHoldMove = nullptr;
    std::function<void(QPointF)> onHoldEnd = nullptr;
    std::function<void()> onHoldCancel = nullptr;
};

// The composer's microphone: a 36 px accent disc whose whole square catches
// one pointer (mouse or touch) and reports its press, every movement while
// held, the release and the loss of the gesture, in global coordinates. An
// immediate press starts the hold. A lost mouse grab (a move without the
// button, or the window losing activation), a cancelled touch or the button
// going away while held count as the loss of the gesture.
class HoldToRecordButton : public QWidget {
    Q_OBJECT

public:
    explicit HoldToRecordButton(HoldToRecordButtonActions actions, QWidget* parent = nullptr);

    void setActions(HoldToRecordButtonActions actions) { actions_ = std::move(actions); }
    bool isHeld() const { return held_; }

    QSize sizeHint() const override { return QSize(36, 36); }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start(const QPointF& global, bool touch, int touchId = -1);
    void end(const QPointF& global);
    void lose();

    HoldToRecordButtonActions actions_;
    bool held_ = false;
    bool byTouch_ = false;
    int touchId_ = -1;
};

}  // namespace quillo
