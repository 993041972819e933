#pragma once

#include "lib/calls/views/floating_call_window.h"

#include <QString>

#include <memory>

class QLabel;

namespace quillo {

class ActiveGroupCallSession;

// The floating card of a minimised group call, above the pages of the
// window it is placed in: the speaking person (else the call's title), the
// status line with the count of participants, mute, speaker and end call.
// A tap on the card brings the call page back; dragged, it snaps to the
// nearer side when let go.
class FloatingGroupCallWindow : public FloatingCallCard {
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
    void refresh() override;

protected:
    void tapped() override;

private:
    std::weak_ptr<ActiveGroupCallSession> session_;
    FloatingCallHeader* header_ = nullptr;
    FloatingCallControls* controls_ = nullptr;
    QString title_;
    QString avatarUrl_;
};

// Registers the floating group call window as the way the group call slot
// shows a minimised call.
void installGroupCallOverlayHost();

}  // namespace quillo
