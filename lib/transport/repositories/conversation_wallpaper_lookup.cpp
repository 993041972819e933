/*
 * Loads a conversation's wallpaper in the background and hands it to a controller that may go away
 * or move on meanwhile. The load first copies the controller's state, then waits without owning
 * it, and applies the answer only if that state still matches. Whatever the result, it ends by
 * clearing the pending mark if that mark is still its own.
 */
#include "lib/transport/repositories/conversation_wallpaper_lookup.h"

#include "lib/transport/api/media_urls.h"
#include "lib/transport/repositories/conversation_repository.h"

namespace quillo {

ConversationWallpaperLookup::ConversationWallpaperLookup(std::shared_ptr<ConversationRepository> conversations)
    : conversations_(std::move(conversations))
{
}

// Reads the wallpaper from the conversation's full detail. The URL goes through
// acceptServerMediaUrl before it leaves this class, while the id is passed as received.
QCoro::Task<ConversationWallpaperChange> ConversationWallpaperLookup::fetchWallpaper(QString conversationId)
{
    auto call = conversations_->getConversation(conversationId);
    const ConversationDetailDto detail = co_await std::move(call);
    co_return ConversationWallpaperChange{detail.wallpaperId, acceptServerMediaUrl(detail.wallpaperUrl)};
}

QCoro::Task<ConversationWallpaperChange> ConversationWallpaperLookup::setWallpaper(QString conversationId,
                                                                                   std::optional<QString> wallpaperId)
{
    auto call = conversations_->setWallpaper(conversationId, wallpaperId);
    co_return co_await std::move(call);
}

WallpaperLoadTarget::~WallpaperLoadTarget() = default;

namespace {

// A loader set on the controller replaces the lookup entirely, so the lookup is dereferenced only
// when there is no loader.
QCoro::Task<ConversationWallpaperChange>
loadWith(WallpaperLoader loader, std::shared_ptr<ConversationWallpaperLookup> lookup, QString conversationId)
{
    if (loader) {
        auto call = loader(conversationId);
        co_return co_await std::move(call);
    }
    auto call = lookup->fetchWallpaper(conversationId);
    co_return co_await std::move(call);
}

}  // namespace

QCoro::Task<void> runConversationWallpaperLoad(std::weak_ptr<WallpaperLoadTarget> target, quint64 loadId,
                                               std::shared_ptr<ConversationWallpaperLookup> lookup,
                                               RememberConversationWallpaper remember)
{
    QString conversationId;
    quint64 generation = 0;
    quint64 changes = 0;
    WallpaperLoader loader;
    // The strong pointer lives only for this block. Held across the wait, it would keep the
    // controller alive until the load ended.
    if (auto controller = target.lock()) {
        conversationId = controller->boundConversationId();
        generation = controller->bindingGeneration();
        changes = controller->wallpaperChangeCounter();
        loader = controller->loader();
    } else {
        co_return;
    }
    try {
        auto load = loadWith(loader, lookup, conversationId);
        const ConversationWallpaperChange change = co_await std::move(load);
        auto controller = target.lock();
        // An answer counts only if nothing moved during the wait. If the change counter was 2 at
        // the start and a wallpaper change made it 3, the older answer is dropped rather than
        // overwriting the newer choice.
        if (controller && !controller->isDisposed() && controller->bindingGeneration() == generation &&
            controller->boundConversationId() == conversationId && controller->wallpaperChangeCounter() == changes) {
            controller->markWallpaperLoaded();
            controller->applyWallpaper(change.wallpaperId, change.wallpaperUrl);
            if (remember)
                remember(conversationId, change.wallpaperId, change.wallpaperUrl);
            // Disposal is checked again because applying and remembering have run since the first
            // check.
            if (!controller->isDisposed())
                controller->notifyIfActive();
        }
    } catch (...) {
        // A failed load applies nothing; the next reload tries again.
    }
    // Runs after success, a stale answer or a failure. If load 5 ends while load 6 is pending, the
    // ids differ and the mark of 6 stays.
    if (auto controller = target.lock()) {
        if (controller->pendingLoadId() == loadId)
            controller->clearPendingLoad();
    }
}

}  // namespace quillo
