#pragma once

#include "lib/calls/views/floating_call_window.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <memory>

class QLabel;
class QPropertyAnimation;

namespace quillo {

class ActiveGroupCallSession;
class Clock;
class ClockTimer;

// The floating card of a minimised group call, above the pages of the
// window it is placed in: the speaking person (else the call's title), the
// status line with the count of participants, mute, speaker and end call.
// A tap on the card brings the call page back; dragged, it snaps to the
// nearer side when let go.
class FloatingGroupCallWindow : public QFrame {
    Q_OBJECT
public:
    FloatingGroupCallWindow(std::shared_ptr<ActiveGroupCallSession> session, QWidget* host);
    ~FloatingGroupCallWindow() override;

    FloatingCallHeader* header() const { return header_; }
    FloatingCallControls* controls() const { return controls_; }
    QLabel* titleLabel() const { return header_->titleLabel(); }
    QLabel* statusLabel() const { return header_->statusLabel(); }
    // The title as given, before it is shortened to two lines.
    const QString& title() const { return title_; }
    const QString& avatarUrl() const { return avatarUrl_; }
    QAbstractButton* muteButton() const { return controls_->muteButton(); }
    QAbstractButton* speakerButton() const { return controls_->speakerButton(); }
    QAbstractButton* endButton() const { return controls_->endButton(); }
    QPoint position() const { return position_; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FloatingCallBounds currentBounds() const;
    void place(QPoint position, bool animated);
    void tick();

    std::weak_ptr<ActiveGroupCallSession> session_;
    QPointer<QWidget> host_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ClockTimer> timer_;
    FloatingCallHeader* header_ = nullptr;
    FloatingCallControls* controls_ = nullptr;
    QPropertyAnimation* move_ = nullptr;
    QString title_;
    QString avatarUrl_;
    QPoint position_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragOrigin_;
};

// Registers the floating group call window as the way the group call slot
// shows a minimised call.
void installGroupCallOverlayHost();

}  // namespace quillo
