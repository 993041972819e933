#pragma once

#include "lib/media/voice_audio_player.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AppLifecycleSource;
class AttachmentCache;
class ChatMessage;
class VoicePlayedMarks;
enum class AppLifecycleState;

// A voice message's key: its attachment id, else its message id, else its
// client id; none when all are empty.
std::optional<QString> voiceKeyOf(const ChatMessage& message);

enum class VoicePlaybackOutcome { started, paused, resumed, unchanged };
// "VoicePlaybackOutcome." and the member name.
QString toString(VoicePlaybackOutcome outcome);

// A voice message's length as m:ss: the milliseconds rounded to seconds
// (halves away from zero; none counts as 0), clamped to 0 … 86,400 s; the
// minutes are not limited to two digits.
QString formatVoiceDuration(std::optional<qint64> durationMs);

class VoiceAudioUnavailable : public std::runtime_error {
public:
    VoiceAudioUnavailable() : std::runtime_error("Voice attachment is unavailable") {}
};

struct VoicePlaybackOptions {
    // The app's lifecycle when null.
    AppLifecycleSource* lifecycle = nullptr;
};

// Plays voice messages one at a time: a tap starts a message (stopping any
// other), pauses it or resumes it. The audio comes from the attachment cache
// (downloaded first when needed, pinned while it plays), a sent message's
// URL, or this device's own recording of a message still being sent. Every
// start and stop raises the generation; a start that finds it moved on after
// a wait gives up (`unchanged`), so the newest tap wins. Playback stops
// whenever the app leaves the foreground. Listeners hear `changed`. Log tag
// "[VoicePlaybackController]".
class VoicePlaybackController : public QObject {
    Q_OBJECT
public:
    VoicePlaybackController(std::shared_ptr<AttachmentCache> cache, std::unique_ptr<VoiceAudioPlayer> player,
                            VoicePlaybackOptions options = {});
    ~VoicePlaybackController() override;

    // Fails as the start failed (the message returns to idle).
    QCoro::Task<VoicePlaybackOutcome> toggle(ChatMessage message);
    // Never fails.
    QCoro::Task<void> stop();
    bool isPlaying(const ChatMessage& message) const;
    bool isLoading(const ChatMessage& message) const;
    // The cache's file, a sent message's URL, this device's pending recording
    // ("localAudioPath"), else VoiceAudioUnavailable.
    QCoro::Task<AudioSource> sourceFor(ChatMessage message);

    const std::optional<QString>& currentKey() const { return currentKey_; }
    const std::optional<QString>& loadingKey() const { return loadingKey_; }
    const std::optional<QString>& pinnedAttachmentId() const { return pinnedAttachmentId_; }
    quint64 generation() const { return generation_; }
    VoiceAudioPlayer& player() const { return *player_; }

signals:
    void changed();

private:
    QCoro::Task<VoicePlaybackOutcome> start(ChatMessage message, QString key);
    QCoro::Task<void> play(AudioSource source, quint64 generation);
    void pin(const AudioSource& source, const ChatMessage& message);
    void releasePin();
    void onLifecycle(AppLifecycleState state);
    void onCompleted();

    std::shared_ptr<AttachmentCache> cache_;
    std::unique_ptr<VoiceAudioPlayer> player_;
    std::optional<QString> currentKey_;
    std::optional<QString> loadingKey_;
    std::optional<QString> pinnedAttachmentId_;
    quint64 generation_ = 0;
    // The start whose source the player holds (0: none). A start that lost
    // stops the player only while it still holds that start's source.
    quint64 sourceOwner_ = 0;
};

// A voice bubble's tap: toggles the message and marks an incoming one played
// once it starts or resumes. A failure shows "Couldn't play this voice
// message" / "语音播放失败" (or the server's text) while `context` lives.
QCoro::Task<void> playVoiceMessageFromBubble(QPointer<QObject> context, ChatMessage message,
                                             std::shared_ptr<VoicePlaybackController> controller,
                                             std::shared_ptr<VoicePlayedMarks> marks, bool isOutgoing);

}  // namespace quillo
