/*
 * Keeps one background key in step with the cache, the network and socket events, which may cut in
 * at each co_await. Code that resumes compares its saved copy of runGeneration_ to notice a
 * start() or stop() in between, and its copy of updateCounter_ to notice an event. Accepted URLs
 * go through applyUrl(), which decides on caching and on telling listeners.
 */
#include "lib/settings/wallpapers/tenant_chat_background_store.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/media_cache_key.h"
#include "lib/models/json_reader.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/socket/socket_service.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("TenantChatBackgroundStore");
const QString kUrlKey = QStringLiteral("chatBackgroundUrl");

}  // namespace

TenantChatBackgroundStore::TenantChatBackgroundStore(TenantRecordFetch fetch, std::shared_ptr<ChatWallpaperCache> cache,
                                                     std::shared_ptr<SocketService> socket)
    : fetch_(std::move(fetch)), cache_(std::move(cache)), socket_(std::move(socket))
{
    // Without a socket the store still works from the cache and the record, but hears no events.
    if (socket_) {
        eventSubscription_ = socket_->listen(&SocketService::tenantChatBackgroundStream, this,
                                             [this](const QJsonObject& payload) { onBackgroundEvent(payload); });
        stateSubscription_ = socket_->listen(&SocketService::connectionStateStream, this,
                                             [this](SocketConnectionState state) { onConnectionState(state); });
    }
}

TenantChatBackgroundStore::~TenantChatBackgroundStore()
{
    disconnect(eventSubscription_);
    disconnect(stateSubscription_);
}

QCoro::Task<void> TenantChatBackgroundStore::start()
{
    // Held for the whole run: the store lives for the process anyway.
    const std::shared_ptr<TenantChatBackgroundStore> self = shared_from_this();
    // A start() without a stop() before it also opens a new run, so work still awaited by the old
    // run drops its result.
    ++runGeneration_;
    active_ = true;
    known_ = false;
    loading_ = false;
    url_.reset();
    ++updateCounter_;
    // Lets the refresh() below fetch for itself instead of joining one from an earlier run, whose
    // answer would be dropped.
    running_.reset();
    emit changed();

    const quint64 run = runGeneration_;
    const quint64 updates = updateCounter_;
    if (cache_) {
        try {
            auto initializing = cache_->initialize();
            co_await std::move(initializing);
        } catch (const std::exception& error) {
            // A cache that fails to open costs only the early display; the run goes on to the
            // network.
            debugLog(QStringLiteral("[%1] wallpaper cache failed to open: %2").arg(kTag, describeError(error)));
        }
    }
    if (!active_ || run != runGeneration_)
        co_return;
    // The remembered background shows before the network answers, unless an
    // event came meanwhile.
    if (cache_ && cache_->tenantBackgroundKnown() && updates == updateCounter_)
        applyUrl(cache_->tenantBackgroundUrl(), false);
    // applyUrl() may emit changed, and a connected slot may have stopped or restarted the store.
    if (!active_ || run != runGeneration_)
        co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> TenantChatBackgroundStore::refresh()
{
    if (!active_)
        co_return;
    if (running_) {
        auto joined = running_->future();
        co_await std::move(joined);
        co_return;
    }
    const std::shared_ptr<TenantChatBackgroundStore> self = shared_from_this();
    const quint64 id = ++refreshCounter_;
    running_.emplace();
    runningId_ = id;
    // A copy, because stop() or start() may clear running_ during the fetch while joined callers
    // still wait.
    Completer<void> done = *running_;
    const quint64 run = runGeneration_;
    const quint64 updates = updateCounter_;
    loading_ = true;
    emit changed();

    try {
        // Thrown inside the try, so a missing fetch ends like a failed one: logged, loading
        // cleared, waiters released.
        if (!fetch_)
            throw std::runtime_error("no organization record fetch");
        auto fetching = fetch_();
        const TenantInfo tenant = co_await std::move(fetching);
        // With 5 saved and an event raising the counter to 6 during the fetch, the answer is
        // dropped and the event's URL stays.
        if (active_ && run == runGeneration_ && updates == updateCounter_)
            applyUrl(tenant.chatBackgroundUrl, true);
    } catch (const std::exception& error) {
        if (active_ && run == runGeneration_)
            debugLog(QStringLiteral("[%1] refresh failed, keep cache: %2").arg(kTag, describeError(error)));
    }
    // After a restart loading_ belongs to the newer run.
    if (active_ && run == runGeneration_) {
        loading_ = false;
        emit changed();
    }
    // If refresh 1 ends after a restart began refresh 2, runningId_ is 2 and the newer running_
    // stays.
    if (running_ && runningId_ == id)
        running_.reset();
    done.complete();
}

void TenantChatBackgroundStore::stop()
{
    // A repeated stop() has nothing to undo and emits nothing.
    if (!active_ && !known_ && !loading_)
        return;
    ++runGeneration_;
    ++updateCounter_;
    active_ = false;
    known_ = false;
    loading_ = false;
    url_.reset();
    running_.reset();
    emit changed();
}

void TenantChatBackgroundStore::applyUrl(const std::optional<QString>& url, bool writeThrough)
{
    const std::optional<QString> key = mediaCacheKey(url);
    // The first answer counts as new even when it is none: key and url_ are equal then, but known_
    // is false, so listeners still learn that the answer is in.
    const bool isNew = !known_ || key != url_;
    known_ = true;
    url_ = key;
    // None is written too, so a removed background does not come back from the cache at the next
    // start.
    if (writeThrough && cache_)
        cache_->rememberTenantBackground(key);
    if (isNew && key && cache_)
        cache_->ensureCached(*key);
    if (isNew)
        emit changed();
}

void TenantChatBackgroundStore::onBackgroundEvent(const QJsonObject& payload)
{
    // A payload without the key says nothing about the background.
    if (!active_ || !payload.contains(kUrlKey))
        return;
    // Raised before applying, so a fetch already on its way loses to this event.
    ++updateCounter_;
    applyUrl(jsonTextForm(payload.value(kUrlKey)), true);
}

void TenantChatBackgroundStore::onConnectionState(SocketConnectionState state)
{
    switch (state) {
    case SocketConnectionState::connected: {
        // The first connection finds the flag unset and fetches nothing. Disconnected, connecting,
        // connected gives one refresh, as connecting leaves the flag alone.
        const bool dropped = socketDropped_;
        socketDropped_ = false;
        // Events may have been missed while the socket was away.
        if (dropped && active_)
            startDetached(refresh(), kTag, QStringLiteral("refresh after reconnect"));
        break;
    }
    case SocketConnectionState::connecting: break;
    case SocketConnectionState::disconnected:
    case SocketConnectionState::error: socketDropped_ = true; break;
    }
}

}  // namespace quillo
