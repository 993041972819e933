#pragma once

#include "lib/base/completer.h"
#include "lib/media/attachment_cache_records.h"
#include "lib/models/chat_message.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class AppLifecycleSource;
class AttachmentCache;
class Clock;
class MpvPlayer;
class UploadService;
class VideoPlaybackCoordinator;
class VideoThumbnailCache;
enum class AppLifecycleState;

// Whether a video source is a URL ("http://", "https://" or "blob:",
// case-sensitive) rather than a local file.
bool isRemoteVideoSource(const QString& source);

struct ChatVideoPlaybackOptions {
    // The app's lifecycle when null.
    AppLifecycleSource* lifecycle = nullptr;
    // The capture's deadline and pauses, the player's waits; the app's clock when null.
    Clock* clock = nullptr;
    // Services; each is looked up in the service locator when null and
    // stays none when it is not registered there.
    std::shared_ptr<AttachmentCache> cache;
    std::shared_ptr<VideoThumbnailCache> thumbnails;
    std::shared_ptr<VideoPlaybackCoordinator> coordinator;
    std::shared_ptr<UploadService> uploads;
    bool lookUpServices = true;
};

// What the chat video page plays and shows: it finds the best source (the
// attachment cache's file, downloaded first when needed; a signed download
// URL without a cache; the message's URL), pins the cached file while it is
// shown, opens it in its libmpv player through the coordinator (one chat
// video plays at a time), evicts and downloads a local file once when it
// does not open, and captures a still of a local video as the message's
// thumbnail when none is in memory. It pauses when the app leaves the
// foreground. Listeners hear `changed`. Made through `create`; `close` ends
// it. Log tag "[ChatVideoPlayer]".
class ChatVideoPlayback : public QObject, public std::enable_shared_from_this<ChatVideoPlayback> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCaptureWindow{1200};
    static constexpr std::chrono::milliseconds kCaptureAttempt{400};
    static constexpr std::chrono::milliseconds kCapturePause{80};

    static std::shared_ptr<ChatVideoPlayback> create(ChatMessage message, ChatVideoPlaybackOptions options = {});
    ~ChatVideoPlayback() override;

    // Unhooks, releases the pin and the coordinator, and disposes the player.
    void close();

    bool isOpen() const { return !closed_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    const AttachmentTransferState& transfer() const { return transfer_; }
    std::optional<double> progress() const;
    const std::optional<QString>& pinnedAttachmentId() const { return pinnedAttachmentId_; }
    const std::optional<QString>& source() const { return source_; }
    MpvPlayer& player() const { return *player_; }
    const ChatMessage& message() const { return message_; }
    bool captureRan() const { return captureRan_; }
    // The capture's end (stored, skipped or failed), for tests.
    bool captureDone() const { return captureDone_; }

signals:
    void changed();

private:
    ChatVideoPlayback(ChatMessage message, ChatVideoPlaybackOptions options);
    void begin();
    static QCoro::Task<void> openLoop(std::shared_ptr<ChatVideoPlayback> self);
    static QCoro::Task<void> capture(std::shared_ptr<ChatVideoPlayback> self);
    QCoro::Task<std::optional<QString>> resolveSource();
    void pinSource(const QString& source);
    void releasePin();
    void fail(std::exception_ptr error);
    void onCacheChanged();
    void onLifecycle(AppLifecycleState state);
    Clock& clock() const;

    ChatMessage message_;
    QString attachmentId_;
    ChatVideoPlaybackOptions options_;
    std::unique_ptr<MpvPlayer> player_;
    std::shared_ptr<AttachmentCache> cache_;
    std::shared_ptr<VideoThumbnailCache> thumbnails_;
    std::shared_ptr<VideoPlaybackCoordinator> coordinator_;
    std::shared_ptr<UploadService> uploads_;
    std::optional<QString> pinnedAttachmentId_;
    std::optional<QString> source_;
    AttachmentTransferState transfer_;
    bool loading_ = true;
    std::optional<QString> errorText_;
    bool closed_ = false;
    bool captureRan_ = false;
    bool captureDone_ = false;
    // The capture's pauses between attempts.
    std::vector<Completer<void>> pauses_;
};

}  // namespace quillo
