#pragma once

#include "lib/calls/views/call_visuals.h"
#include "lib/calls/voice_call.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

class AppLocalizations;

// How a status badge or a quality label is tinted.
enum class CallTone { white, green, amber, red };
QColor callToneColor(CallTone tone);

struct CallBadge {
    CallIcon icon = CallIcon::warning;
    QString text;
    CallTone tone = CallTone::white;
};

// Everything the voice layout shows, as the call page hands it over.
struct VoiceCallScreenArgs {
    QString displayName;
    QString avatarUrl;
    bool deleted = false;
    QString durationText;
    qreal pulse = 0;
    bool ongoing = false;
    bool over = false;
    std::optional<QString> endReasonLine;
    bool audioUnavailable = false;
    CallConnectionQuality quality = CallConnectionQuality::excellent;
    int ringSeconds = 0;
    bool connecting = false;
};

struct VoiceCallStatusLine {
    QString line;
    std::optional<CallBadge> badge;
};
// The first rule that applies: over, no audio, connecting, poor quality,
// reconnecting or disconnected, ongoing, the first 9 s of ringing, then
// ringing without an answer.
VoiceCallStatusLine voiceCallStatusLine(const VoiceCallScreenArgs& args, const AppLocalizations& texts);

// A 28 px pill: the icon, 6 px, the text.
class CallStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit CallStatusBadge(CallBadge badge, QWidget* parent = nullptr);
    const CallBadge& badge() const { return badge_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CallBadge badge_;
};

// The pulsing avatar, the name, the status line and its badge.
class VoiceCallScreen : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCallScreen(VoiceCallScreenArgs args, QWidget* parent = nullptr);
    void setArgs(VoiceCallScreenArgs args);
    QLabel* nameLabel() const { return name_; }
    QLabel* statusLabel() const { return status_; }
    // Null when no badge shows.
    CallStatusBadge* badge() const { return badge_; }
    PulsingCallAvatar* avatar() const { return avatar_; }

private:
    void rebuild();

    VoiceCallScreenArgs args_;
    PulsingCallAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* status_ = nullptr;
    CallStatusBadge* badge_ = nullptr;
    QWidget* badgeSlot_ = nullptr;
};

struct CallQualityLook {
    CallIcon icon;
    QString text;
    CallTone tone;
};
// None while the call is over.
std::optional<CallQualityLook> callQualityLook(CallConnectionQuality quality, bool over, const AppLocalizations& texts);

// The quality's icon and text in its colour; empty while the call is over.
class CallQualityLabel : public QWidget {
    Q_OBJECT
public:
    explicit CallQualityLabel(QWidget* parent = nullptr);
    void setState(CallConnectionQuality quality, bool over);
    const std::optional<CallQualityLook>& look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<CallQualityLook> look_;
    CallConnectionQuality quality_ = CallConnectionQuality::excellent;
    bool over_ = false;
};

// The minimise button, "Voice call" over the quality label, and a spacer
// that keeps the title centred. Follows a `VoiceCall` when given one.
class VoiceCallTopBar : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCallTopBar(std::function<void()> onMinimize, QWidget* parent = nullptr);
    void follow(std::shared_ptr<VoiceCall> call);
    void setState(CallConnectionQuality quality, bool over);
    QAbstractButton* minimizeButton() const { return minimize_; }
    QLabel* title() const { return title_; }
    CallQualityLabel* qualityLabel() const { return quality_; }

private:
    QAbstractButton* minimize_ = nullptr;
    QLabel* title_ = nullptr;
    CallQualityLabel* quality_ = nullptr;
    QMetaObject::Connection following_;
};

// Mute, end call and speaker in three equal cells. Follows a `VoiceCall`
// when given one: mute and speaker then act on it.
class VoiceCallControls : public QWidget {
    Q_OBJECT
public:
    VoiceCallControls(std::function<void()> onEndCall, QWidget* parent = nullptr);
    void follow(std::shared_ptr<VoiceCall> call);
    void setState(bool muted, bool speakerOn);
    void setActions(std::function<void(bool muted)> onMute, std::function<void()> onSpeaker);
    VoiceCallControlButton* muteButton() const { return mute_; }
    VoiceCallControlButton* endButton() const { return end_; }
    VoiceCallControlButton* speakerButton() const { return speaker_; }

private:
    void relabel();

    bool muted_ = false;
    bool speakerOn_ = false;
    std::function<void(bool)> onMute_;
    std::function<void()> onSpeaker_;
    VoiceCallControlButton* mute_ = nullptr;
    VoiceCallControlButton* end_ = nullptr;
    VoiceCallControlButton* speaker_ = nullptr;
    QMetaObject::Connection following_;
};

// The 40 px round minimise button with its downward arrow, shared by both
// layouts' top bars.
QAbstractButton* makeMinimizeCallButton(QWidget* parent, std::function<void()> onMinimize);

}  // namespace quillo
