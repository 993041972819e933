#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"

#include "lib/settings/wallpapers/chat_wallpaper_cache.h"

namespace quillo {
namespace {

std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

}  // namespace

ConversationWallpaperController::ConversationWallpaperController(std::shared_ptr<ChatWallpaperCache> cache,
                                                                 std::shared_ptr<ConversationWallpaperLookup> lookup)
    : cache_(std::move(cache)), lookup_(std::move(lookup))
{
    if (cache_) {
        // The organization background and the remembered entries live in the
        // cache; a change there may change what this controller shows.
        cacheChanged_ =
            connect(cache_.get(), &ChatWallpaperCache::changed, this, &ConversationWallpaperController::notifyIfActive);
    }
}

// A load still running finishes on its own: it holds only a weak reference
// and completes the waiters it started with.
ConversationWallpaperController::~ConversationWallpaperController() = default;

void ConversationWallpaperController::bindConversation(const QString& conversationId,
                                                       std::optional<ChatWallpaperEntry> seed)
{
    if (disposed_)
        return;
    ++generation_;
    conversationId_ = conversationId;
    loaded_ = false;
    if (!seed && cache_ && !conversationId.isEmpty())
        seed = cache_->entryFor(conversationId);
    const ChatWallpaperEntry entry = seed.value_or(ChatWallpaperEntry{});
    if (entry != entry_) {
        entry_ = entry;
        ++changeCounter_;
    }
    notifyIfActive();
}

QCoro::Task<void> ConversationWallpaperController::reload()
{
    if (disposed_ || conversationId_.isEmpty())
        co_return;
    if (pendingLoadId_ != 0 && pendingDone_) {
        const Completer<void> running = *pendingDone_;
        auto waiting = running.future();
        co_await std::move(waiting);
        co_return;
    }
    const quint64 loadId = ++loadCounter_;
    pendingLoadId_ = loadId;
    pendingDone_.emplace();
    Completer<void> done = *pendingDone_;
    const std::weak_ptr<WallpaperLoadTarget> target = weak_from_this();
    const std::weak_ptr<ChatWallpaperCache> cache = cache_;
    RememberConversationWallpaper remember = [cache](const QString& conversationId,
                                                     const std::optional<QString>& wallpaperId,
                                                     const std::optional<QString>& wallpaperUrl) {
        if (const auto wallpapers = cache.lock())
            wallpapers->rememberConversationWallpaper(
                ConversationWallpaperItem{conversationId, wallpaperId, wallpaperUrl});
    };
    auto load = runConversationWallpaperLoad(target, loadId, lookup_, std::move(remember));
    co_await std::move(load);
    done.complete();
}

void ConversationWallpaperController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    disconnect(cacheChanged_);
}

std::optional<QString> ConversationWallpaperController::organizationBackgroundUrl() const
{
    if (!cache_)
        return std::nullopt;
    return nonBlank(cache_->tenantBackgroundUrl());
}

std::optional<QString> ConversationWallpaperController::imageSource() const
{
    if (const std::optional<QString> own = nonBlank(entry_.wallpaperUrl))
        return own;
    return organizationBackgroundUrl();
}

void ConversationWallpaperController::clearPendingLoad()
{
    pendingLoadId_ = 0;
    if (pendingDone_) {
        Completer<void> done = *pendingDone_;
        pendingDone_.reset();
        done.complete();
    }
}

void ConversationWallpaperController::applyWallpaper(const std::optional<QString>& wallpaperId,
                                                     const std::optional<QString>& wallpaperUrl)
{
    const ChatWallpaperEntry entry{nonBlank(wallpaperId), nonBlank(wallpaperUrl)};
    if (entry == entry_)
        return;
    entry_ = entry;
    ++changeCounter_;
}

void ConversationWallpaperController::notifyIfActive()
{
    if (!disposed_)
        emit changed();
}

}  // namespace quillo
