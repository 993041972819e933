/*
 * Fills the thumbnail cache for one video by trying its possible sources in order and stopping at
 * the first that applies. Each step is awaited before the next is chosen, and the outcome reaches
 * others through the cache, not through a return value. The attachment cache and chat repository
 * are looked up at run time and may be absent.
 */
#include "lib/messages/load_video_thumbnail.h"

#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/transport/repositories/chat_repository.h"

namespace quillo {

namespace {

template <typename T> std::shared_ptr<T> registered()
{
    ServiceLocator& locator = ServiceLocator::instance();
    // An unregistered service becomes a null pointer, which the caller tests before use.
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// The references stay valid because loadVideoThumbnail awaits this task while its own frame holds
// the values.
QCoro::Task<void> extract(VideoThumbnailCache& thumbnails, const QString& key, const QString& source)
{
    auto call = thumbnails.thumbnailFor(key, source);
    co_await std::move(call);
}

}  // namespace

// The parameters are taken by value so that they live in the coroutine's frame after a caller has
// moved on without awaiting.
QCoro::Task<void> loadVideoThumbnail(std::shared_ptr<VideoThumbnailCache> thumbnails, QString key, ChatMessage message)
{
    try {
        auto known = thumbnails->thumbnailBytes(key);
        const std::optional<QByteArray> bytes = co_await std::move(known);
        if (bytes)
            co_return;
        const QString id = message->attachmentId().value_or(QString()).trimmed();
        const std::shared_ptr<AttachmentCache> cache = registered<AttachmentCache>();
        // With an id and an attachment cache, the search ends inside this block; the media URL is
        // not tried even if no address comes back.
        if (!id.isEmpty() && cache) {
            const std::optional<CachedAttachment> entry = cache->cachedEntry(id);
            if (entry) {
                auto fromFile = extract(*thumbnails, key, entry->path);
                co_await std::move(fromFile);
                co_return;
            }
            auto signedCall = cache->localPathOf(id);
            const std::optional<QString> url = co_await std::move(signedCall);
            if (url && !url->isEmpty()) {
                auto fromUrl = extract(*thumbnails, key, *url);
                co_await std::move(fromUrl);
            }
            co_return;
        }
        QString source = message->mediaUrl().value_or(QString()).trimmed();
        const std::shared_ptr<ChatRepository> chat = registered<ChatRepository>();
        // An id can get this far only when no attachment cache is registered, so the repository is
        // asked in its place.
        if (source.isEmpty() && !id.isEmpty() && chat) {
            auto signedCall = chat->signedFileUrl(id);
            const std::optional<QString> url = co_await std::move(signedCall);
            source = url.value_or(QString());
        }
        if (source.isEmpty())
            co_return;
        auto fromSource = extract(*thumbnails, key, source);
        co_await std::move(fromSource);
    } catch (...) {
        debugLog(QStringLiteral("[MessageBubble] video thumbnail failed: ") + describeError(std::current_exception()));
    }
}

}  // namespace quillo
