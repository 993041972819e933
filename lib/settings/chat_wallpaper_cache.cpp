/*
 * Keeps a hash of wallpaper entries under trimmed conversation ids. A single entry goes through
 * the batch path, and every batch or clearing hands the whole hash to the persist hook, whose
 * standard exceptions are logged and go no further.
 */
#include "lib/settings/chat_wallpaper_cache.h"

#include "lib/base/logger.h"

namespace quillo {

ChatWallpaperCache::ChatWallpaperCache(Persist persist) : persist_(std::move(persist)) {}

void ChatWallpaperCache::initialize()
{
    initialized_ = true;
}

void ChatWallpaperCache::applyConversationBatch(const QList<ConversationWallpaperEntry>& entries)
{
    for (const auto& entry : entries) {
        const QString id = entry.conversationId.trimmed();
        // A later entry for the same id replaces the earlier one: " c1 " and "c1" share the key
        // "c1". Lookups use the id as given, so they need the trimmed form.
        if (!id.isEmpty())
            entries_.insert(id, entry);
    }
    persist();
}

void ChatWallpaperCache::rememberConversationWallpaper(const ConversationWallpaperEntry& entry)
{
    applyConversationBatch({entry});
}

std::optional<ConversationWallpaperEntry> ChatWallpaperCache::entryFor(const QString& conversationId) const
{
    const auto it = entries_.constFind(conversationId);
    if (it == entries_.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> ChatWallpaperCache::clearOnce()
{
    const SingleFlight<void>::Attempt attempt = [this]() { return runClear(); };
    co_await clearing_.run(attempt);
}

QCoro::Task<void> ChatWallpaperCache::runClear()
{
    entries_.clear();
    persist();
    co_return;
}

void ChatWallpaperCache::persist()
{
    // Counted before the hook is tested, so the count grows even when no hook is set or the hook
    // throws.
    ++persistCount_;
    if (!persist_)
        return;
    try {
        persist_(entries_);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[ChatWallpaperCache] Persist failed: ") + describeError(error));
    }
}

}  // namespace quillo
