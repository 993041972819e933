/*
 * Reads and sets a conversation's wallpaper through ConversationRepository, and runs one guarded
 * load on behalf of a controller. runConversationWallpaperLoad notes the controller's state, waits
 * for loadWith, and applies the result only if that state is unchanged. The controller is held
 * weakly, so a load does not keep it alive while it waits.
 */
#include "lib/transport/repositories/chat_wallpaper_repository.h"

#include "lib/transport/api/media_urls.h"
#include "lib/transport/repositories/conversation_repository.h"

namespace quillo {

ChatWallpaperRepository::ChatWallpaperRepository(std::shared_ptr<ConversationRepository> conversations)
    : conversations_(std::move(conversations))
{
}

QCoro::Task<QList<ChatWallpaper>> ChatWallpaperRepository::listWallpapers()
{
    auto call = conversations_->listChatWallpapers();
    co_return co_await std::move(call);
}

QCoro::Task<ConversationWallpaperChange>
ChatWallpaperRepository::setConversationWallpaper(QString conversationId, std::optional<QString> wallpaperId)
{
    auto call = conversations_->setConversationWallpaper(conversationId, wallpaperId);
    co_return co_await std::move(call);
}

QCoro::Task<ConversationWallpaperChange> ChatWallpaperRepository::fetchConversationWallpaper(QString conversationId)
{
    auto call = conversations_->getConversation(conversationId);
    const ConversationDetailDto detail = co_await std::move(call);
    co_return ConversationWallpaperChange{detail.wallpaperId, acceptServerMediaUrl(detail.wallpaperUrl)};
}

WallpaperLoadTarget::~WallpaperLoadTarget() = default;

namespace {

// The controller's own loader comes first; the repository is touched only when there is none. The
// loader is taken by value so that the function object, with its captures, lives as long as the
// task it started.
QCoro::Task<ConversationWallpaperChange>
loadWith(WallpaperLoader loader, std::shared_ptr<ChatWallpaperRepository> repository, QString conversationId)
{
    if (loader) {
        auto call = loader(conversationId);
        co_return co_await std::move(call);
    }
    auto call = repository->fetchConversationWallpaper(conversationId);
    co_return co_await std::move(call);
}

}  // namespace

QCoro::Task<void> runConversationWallpaperLoad(std::weak_ptr<WallpaperLoadTarget> target, quint64 loadId,
                                               std::shared_ptr<ChatWallpaperRepository> repository,
                                               RememberConversationWallpaper remember)
{
    QString conversationId;
    quint64 generation = 0;
    quint64 changes = 0;
    WallpaperLoader loader;
    if (auto controller = target.lock()) {
        conversationId = controller->boundConversationId();
        generation = controller->bindingGeneration();
        changes = controller->wallpaperChangeCounter();
        loader = controller->loader();
    } else {
        co_return;
    }
    try {
        auto load = loadWith(loader, repository, conversationId);
        const ConversationWallpaperChange change = co_await std::move(load);
        auto controller = target.lock();
        // If the change counter was 4 at the start and is 5 now, the wallpaper was changed
        // meanwhile and the late result is dropped.
        if (controller && !controller->isDisposed() && controller->bindingGeneration() == generation &&
            controller->boundConversationId() == conversationId && controller->wallpaperChangeCounter() == changes) {
            controller->markWallpaperLoaded();
            controller->applyWallpaper(change.wallpaperId, change.wallpaperUrl);
            if (remember)
                remember(conversationId, change.wallpaperId, change.wallpaperUrl);
            // applyWallpaper and remember run code that may dispose the controller, so this is
            // asked again before notifying.
            if (!controller->isDisposed())
                controller->notifyIfActive();
        }
    } catch (...) {
        // A failed load applies nothing; the next reload tries again.
    }
    // Outside the try block, so it runs after success and failure alike. If load 8 replaced load
    // 7, the end of load 7 leaves the pending id 8 alone.
    if (auto controller = target.lock()) {
        if (controller->pendingLoadId() == loadId)
            controller->clearPendingLoad();
    }
}

}  // namespace quillo
