/*
 * Keeps one chat's wallpaper state by merging four sources: the cache, a seed, server answers and
 * socket events. Binding shows what is known at once and then starts a fetch; every later answer
 * has to prove it is still current before it changes anything. Counters do that work: one per
 * binding, one for wallpaper changes, one for library loads and an id for the pending fetch. State
 * is changed first and `changed` emitted afterwards, through a single method that goes silent
 * after disposal. Coroutines that outlive a wait either hold the controller by shared_from_this or
 * take only a weak reference, so it must be owned by a shared_ptr.
 */
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"

#include "lib/base/detached_task.h"
#include "lib/media/media_cache_key.h"
#include "lib/models/json_reader.h"
#include "lib/models/text_helpers.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/tenant_chat_background_store.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/socket/socket_service.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ConversationWallpaperController");

}  // namespace

QString toString(ChatWallpaperLibraryStatus status)
{
    switch (status) {
    case ChatWallpaperLibraryStatus::idle: return QStringLiteral("ChatWallpaperLibraryStatus.idle");
    case ChatWallpaperLibraryStatus::loading: return QStringLiteral("ChatWallpaperLibraryStatus.loading");
    case ChatWallpaperLibraryStatus::ready: return QStringLiteral("ChatWallpaperLibraryStatus.ready");
    case ChatWallpaperLibraryStatus::failed: return QStringLiteral("ChatWallpaperLibraryStatus.failed");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}

QString toString(ChatWallpaperChangeOutcome outcome)
{
    switch (outcome) {
    case ChatWallpaperChangeOutcome::wallpaper: return QStringLiteral("ChatWallpaperChangeOutcome.wallpaper");
    case ChatWallpaperChangeOutcome::restoreDefault: return QStringLiteral("ChatWallpaperChangeOutcome.restoreDefault");
    case ChatWallpaperChangeOutcome::accessChanged: return QStringLiteral("ChatWallpaperChangeOutcome.accessChanged");
    case ChatWallpaperChangeOutcome::libraryChanged: return QStringLiteral("ChatWallpaperChangeOutcome.libraryChanged");
    }
    return {};
}

ConversationWallpaperController::ConversationWallpaperController(
    std::shared_ptr<ChatWallpaperCache> cache, std::shared_ptr<ChatWallpaperRepository> repository,
    std::shared_ptr<SocketService> socket, std::shared_ptr<TenantChatBackgroundStore> organization)
    : cache_(std::move(cache)), repository_(std::move(repository)), socket_(std::move(socket)),
      organization_(std::move(organization))
{
    // The organization store and the socket may both be null; the controller then works without
    // that source.
    if (organization_) {
        // Taken before connecting, so that a first signal with the same URL is recognized as no
        // change.
        organizationUrl_ = mediaCacheKey(organization_->chatBackgroundUrl());
        organizationSubscription_ = connect(organization_.get(), &TenantChatBackgroundStore::changed, this,
                                            &ConversationWallpaperController::onTenantChanged);
    }
    if (socket_) {
        eventSubscription_ = socket_->listen(&SocketService::conversationWallpaperStream, this,
                                             [this](const QJsonObject& payload) { onWallpaperEvent(payload); });
        stateSubscription_ = socket_->listen(&SocketService::connectionStateStream, this,
                                             [this](SocketConnectionState state) { onConnectionState(state); });
    }
}

// A fetch still running finishes on its own: the load step holds only a weak
// reference and completes the waiters it started with.
ConversationWallpaperController::~ConversationWallpaperController()
{
    // Also runs after dispose(); disconnecting a connection that is already gone, or was never
    // made, does nothing.
    disconnect(eventSubscription_);
    disconnect(stateSubscription_);
    disconnect(organizationSubscription_);
}

void ConversationWallpaperController::bindConversation(const QString& conversationId,
                                                       std::optional<ChatWallpaperEntry> seed, WallpaperLoader loader)
{
    const QString id = conversationId.trimmed();
    if (disposed_ || id.isEmpty() || id == conversationId_)
        return;
    conversationId_ = id;
    loader_ = std::move(loader);
    changeError_.reset();
    // Forgets the previous conversation's fetch, so that the reload() below starts its own instead
    // of joining it. Callers waiting on the old one are still released, since the reload that
    // started it holds a copy of the completer.
    pendingLoadId_ = 0;
    pendingDone_.reset();
    // Restarting the count is possible because the bind generation rises with it: an answer from
    // an earlier binding fails on the generation even if the counts happen to match.
    eventCounter_ = 0;
    ++bindGeneration_;

    const std::optional<ChatWallpaperEntry> cached = cache_ ? cache_->entryFor(id) : std::nullopt;
    // The cache's entry beats the seed, even when that entry has both fields none, which stands
    // for the default background.
    const std::optional<ChatWallpaperEntry> entry = cached ? cached : seed;
    known_ = entry.has_value();
    wallpaperId_ = entry ? nonEmptyTrimmed(entry->wallpaperId) : std::nullopt;
    wallpaperUrl_ = entry ? mediaCacheKey(acceptServerMediaUrl(entry->wallpaperUrl)) : std::nullopt;
    // Only a seed the cache did not have is written back, in its normalized form.
    if (!cached && seed)
        rememberInCache(wallpaperId_, wallpaperUrl_);
    // With an organization background set, this fetches that image and not the conversation's.
    if (const std::optional<QString> shown = effectiveWallpaperUrl(); shown && cache_)
        cache_->ensureCached(*shown);
    // The cache's index may still be loading: it may know more in a moment.
    if (!known_)
        startDetached(restoreFromCache(id, bindGeneration_), kTag, QStringLiteral("restore from cache"));
    notifyIfActive();
    startDetached(reload(), kTag, QStringLiteral("fetch after bind"));
}

QCoro::Task<void> ConversationWallpaperController::restoreFromCache(QString conversationId, quint64 generation)
{
    if (!cache_)
        co_return;
    // The wait holds the cache but not the controller, so closing the chat does not have to wait
    // for the index.
    const std::weak_ptr<ConversationWallpaperController> weak = weak_from_this();
    const std::shared_ptr<ChatWallpaperCache> cache = cache_;
    auto initializing = cache->initialize();
    co_await std::move(initializing);
    // `self` is tested first because the members may not be read once the controller is gone. The
    // rest rejects a late restore: disposed, bound elsewhere, or overtaken by a fetch, an event or
    // a change. If the fetch answered first, known_ is true and the older cache entry is ignored.
    const auto self = weak.lock();
    if (!self || disposed_ || conversationId_ != conversationId || bindGeneration_ != generation || known_ ||
        eventCounter_ != 0)
        co_return;
    const std::optional<ChatWallpaperEntry> entry = cache->entryFor(conversationId);
    if (!entry)
        co_return;
    applyWallpaper(entry->wallpaperId, entry->wallpaperUrl);
    notifyIfActive();
}

QCoro::Task<void> ConversationWallpaperController::reload()
{
    if (disposed_ || conversationId_.isEmpty())
        co_return;
    // Joins the running fetch. The completer is copied because clearPendingLoad or a new binding
    // may reset the member during the wait.
    if (pendingLoadId_ != 0 && pendingDone_) {
        const Completer<void> running = *pendingDone_;
        auto waiting = running.future();
        co_await std::move(waiting);
        co_return;
    }
    // The counter starts at 1 and is not reset by a binding, so 0 can mean "no fetch" and an old
    // fetch never matches a newer pending id.
    const quint64 loadId = ++loadCounter_;
    pendingLoadId_ = loadId;
    pendingDone_.emplace();
    Completer<void> done = *pendingDone_;
    const std::weak_ptr<WallpaperLoadTarget> target = weak_from_this();
    const std::weak_ptr<ChatWallpaperCache> cache = cache_;
    // Captures the cache weakly and nothing of the controller, so it can be called after the
    // controller has gone.
    RememberConversationWallpaper remember = [cache](const QString& conversationId,
                                                     const std::optional<QString>& wallpaperId,
                                                     const std::optional<QString>& wallpaperUrl) {
        if (const auto wallpapers = cache.lock())
            wallpapers->rememberConversationWallpaper(
                ConversationWallpaperItem{conversationId, nonEmptyTrimmed(wallpaperId), mediaCacheKey(wallpaperUrl)});
    };
    auto load = runConversationWallpaperLoad(target, loadId, repository_, std::move(remember));
    co_await std::move(load);
    // Only the local copy is touched after the wait, since the controller may have been destroyed
    // meanwhile.
    done.complete();
}

QCoro::Task<void> ConversationWallpaperController::loadLibrary(bool force)
{
    if (disposed_)
        co_return;
    // After a failure the status is not ready, so a plain call tries again.
    if (!force && libraryStatus_ == ChatWallpaperLibraryStatus::ready)
        co_return;
    // Applies to forced calls too: they join the running load rather than start a second one.
    if (libraryLoad_) {
        auto joined = libraryLoad_->future();
        co_await std::move(joined);
        co_return;
    }
    const quint64 generation = ++libraryGeneration_;
    libraryError_.reset();
    libraryStatus_ = ChatWallpaperLibraryStatus::loading;
    libraryLoad_.emplace();
    // runLibraryLoad gets its own copy, because a withdrawal event may reset the member before the
    // answer comes.
    Completer<void> done = *libraryLoad_;
    notifyIfActive();
    auto running = runLibraryLoad(generation, done);
    co_await std::move(running);
}

QCoro::Task<void> ConversationWallpaperController::runLibraryLoad(quint64 generation, Completer<void> done)
{
    // Held until the answer is in; a disposed controller drops it.
    const auto self = shared_from_this();
    try {
        auto call = repository_->listWallpapers();
        const QList<ChatWallpaper> items = co_await std::move(call);
        // A withdrawal event raises the generation, and this answer, which may still list the
        // withdrawn item, is then dropped.
        if (!disposed_ && generation == libraryGeneration_) {
            QList<ChatWallpaper> kept;
            bool ownAmongThem = false;
            for (const ChatWallpaper& item : items) {
                // Items without an id or a URL are left out and do not count as the conversation's
                // own wallpaper either.
                if (item.id.isEmpty() || item.url.isEmpty())
                    continue;
                kept.append(item);
                ownAmongThem = ownAmongThem || (wallpaperId_ && item.id == *wallpaperId_);
            }
            library_ = kept;
            libraryStatus_ = ChatWallpaperLibraryStatus::ready;
            // The conversation's wallpaper may have been withdrawn.
            if (wallpaperId_ && !ownAmongThem)
                startDetached(reload(), kTag, QStringLiteral("fetch after library"));
        }
    } catch (...) {
        // The error is kept as state and not rethrown, so callers of loadLibrary read
        // libraryStatus() to learn the outcome.
        if (!disposed_ && generation == libraryGeneration_) {
            libraryError_ = toApiError(std::current_exception());
            libraryStatus_ = ChatWallpaperLibraryStatus::failed;
        }
    }
    // Under another generation the member is already cleared or belongs to a newer load, so it is
    // left alone. Clearing it before completing lets a woken caller start a fresh load.
    if (libraryLoad_ && generation == libraryGeneration_)
        libraryLoad_.reset();
    // Completed even when the answer was dropped; otherwise callers that joined would wait
    // forever.
    done.complete();
    notifyIfActive();
}

QCoro::Task<bool> ConversationWallpaperController::setWallpaper(std::optional<QString> wallpaperId)
{
    // A refused call returns false and leaves an earlier changeError() as it was.
    if (conversationId_.isEmpty() || busy_ || disposed_ || hasOrganizationBackground())
        co_return false;
    // Keeps the controller alive through the request, so the members can be read afterwards
    // without a lock.
    const auto self = shared_from_this();
    changeError_.reset();
    busy_ = true;
    // Snapshots for judging the answer: the binding must be unchanged for it to count, and the
    // event count must be unchanged for it to be applied.
    const quint64 events = eventCounter_;
    const quint64 generation = bindGeneration_;
    const QString conversationId = conversationId_;
    notifyIfActive();

    bool taken = false;
    std::exception_ptr failure;
    try {
        // A blank id becomes none, which asks the server to restore the default.
        const std::optional<QString> chosen = nonEmptyTrimmed(wallpaperId);
        auto call = repository_->setConversationWallpaper(conversationId, chosen);
        const ConversationWallpaperChange change = co_await std::move(call);
        if (!disposed_ && bindGeneration_ == generation && conversationId_ == conversationId) {
            // An event that came first already holds the newer state.
            if (eventCounter_ == events) {
                // Counts as a change of its own, so that work started earlier can tell its answer
                // is older.
                ++eventCounter_;
                known_ = true;
                applyWallpaper(change.wallpaperId, change.wallpaperUrl);
                // Passes the members, which applyWallpaper has just normalized, not the raw
                // answer.
                rememberInCache(wallpaperId_, wallpaperUrl_);
            }
            // True even if an event overtook the answer. With a count of 3 at the start and 4 now,
            // the event's state stays, but the server did accept the change.
            taken = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !disposed_) {
        changeError_ = toApiError(failure);
        // An error without an HTTP status matches neither branch below and is only shown.
        const std::optional<int> status = changeError_ ? changeError_->statusCode() : std::nullopt;
        if (status == 404) {
            // The chosen wallpaper left the library.
            startDetached(loadLibrary(true), kTag, QStringLiteral("library after 404"));
            startDetached(reload(), kTag, QStringLiteral("fetch after 404"));
        } else if (status == 403) {
            // An organization background may have been set meanwhile.
            if (organization_)
                startDetached(organization_->refresh(), kTag, QStringLiteral("organization after 403"));
            startDetached(reload(), kTag, QStringLiteral("fetch after 403"));
        }
    }
    // Reached on success and failure alike, since the catch above only stores the exception.
    busy_ = false;
    notifyIfActive();
    co_return taken;
}

void ConversationWallpaperController::dispose()
{
    if (disposed_)
        return;
    // Separate from destruction because a running coroutine may still hold the object; the flag
    // makes such work drop its result and silences `changed`.
    disposed_ = true;
    disconnect(eventSubscription_);
    disconnect(stateSubscription_);
    disconnect(organizationSubscription_);
}

void ConversationWallpaperController::onWallpaperEvent(const QJsonObject& payload)
{
    if (disposed_ || conversationId_.isEmpty())
        return;
    // The stream carries events of other conversations too; those are ignored.
    if (jsonTextForm(payload.value(QStringLiteral("conversationId"))) != conversationId_)
        return;
    // Saved before applyWallpaper overwrites it, for the library clean-up below.
    const std::optional<QString> previous = wallpaperId_;
    // Raised before the new state is applied, so a setWallpaper answer still on its way sees a
    // newer count and leaves this state in place.
    ++eventCounter_;
    known_ = true;
    applyWallpaper(jsonTextForm(payload.value(QStringLiteral("wallpaperId"))),
                   jsonTextForm(payload.value(QStringLiteral("wallpaperUrl"))));
    rememberInCache(wallpaperId_, wallpaperUrl_);

    // Withdrawn from the library rather than replaced by a member.
    const auto isNullKey = [&payload](const QString& key) {
        return payload.contains(key) && payload.value(key).isNull();
    };
    // Both keys must be present and null; a missing changedById does not count as a withdrawal.
    // With "w7" set before, such an event removes "w7" from the library.
    if (isNullKey(QStringLiteral("wallpaperId")) && isNullKey(QStringLiteral("changedById")) && previous) {
        QList<ChatWallpaper> kept;
        for (const ChatWallpaper& item : std::as_const(library_)) {
            if (item.id != *previous)
                kept.append(item);
        }
        library_ = kept;
        // A running load may still answer with the withdrawn item. Raising the generation discards
        // that answer, and the reset allows a new load; callers already waiting are released by
        // the load's own copy of the completer.
        if (libraryLoad_) {
            ++libraryGeneration_;
            libraryLoad_.reset();
            // The status must leave loading here, as the outdated load will not set it. An empty
            // list goes back to idle, so the next plain loadLibrary() fetches.
            libraryStatus_ = library_.isEmpty() ? ChatWallpaperLibraryStatus::idle : ChatWallpaperLibraryStatus::ready;
        }
    }
    notifyIfActive();
}

void ConversationWallpaperController::onConnectionState(SocketConnectionState state)
{
    switch (state) {
    case SocketConnectionState::connected: {
        // The first connection triggers no fetch. Going from disconnected through connecting to
        // connected triggers one, for events missed while the socket was down.
        const bool dropped = socketDropped_;
        socketDropped_ = false;
        if (dropped && !disposed_)
            startDetached(reload(), kTag, QStringLiteral("fetch after reconnect"));
        break;
    }
    case SocketConnectionState::connecting: break;
    case SocketConnectionState::disconnected:
    case SocketConnectionState::error: socketDropped_ = true; break;
    }
}

void ConversationWallpaperController::onTenantChanged()
{
    if (disposed_)
        return;
    const std::optional<QString> key = organization_ ? mediaCacheKey(organization_->chatBackgroundUrl()) : std::nullopt;
    // The store's signal may come without a new URL; comparing keys avoids a needless download and
    // repaint.
    if (key == organizationUrl_)
        return;
    organizationUrl_ = key;
    if (cache_) {
        if (key)
            cache_->ensureCached(*key);
        else if (wallpaperUrl_)
            cache_->ensureCached(*wallpaperUrl_);
    }
    notifyIfActive();
}

bool ConversationWallpaperController::hasOrganizationBackground() const
{
    // Asks the store directly rather than organizationUrl_, so the answer is current even before
    // onTenantChanged has run.
    return organization_ && mediaCacheKey(organization_->chatBackgroundUrl()).has_value();
}

std::optional<QString> ConversationWallpaperController::effectiveWallpaperUrl() const
{
    if (organization_) {
        if (std::optional<QString> key = mediaCacheKey(organization_->chatBackgroundUrl()))
            return key;
    }
    return wallpaperUrl_;
}

void ConversationWallpaperController::clearPendingLoad()
{
    pendingLoadId_ = 0;
    if (pendingDone_) {
        // The member is reset before completing, so that a caller resumed by it can start a new
        // fetch instead of joining the finished one.
        Completer<void> done = *pendingDone_;
        pendingDone_.reset();
        done.complete();
    }
}

void ConversationWallpaperController::applyWallpaper(const std::optional<QString>& wallpaperId,
                                                     const std::optional<QString>& wallpaperUrl)
{
    wallpaperId_ = nonEmptyTrimmed(wallpaperId);
    // Only a network address from the server reaches the cache.
    wallpaperUrl_ = mediaCacheKey(acceptServerMediaUrl(wallpaperUrl));
    // Under an organization background the key is still kept, and onTenantChanged starts the
    // download once that background is removed.
    if (wallpaperUrl_ && !hasOrganizationBackground() && cache_)
        cache_->ensureCached(*wallpaperUrl_);
}

void ConversationWallpaperController::rememberInCache(const std::optional<QString>& wallpaperId,
                                                      const std::optional<QString>& wallpaperUrl)
{
    if (cache_)
        cache_->rememberConversationWallpaper(ConversationWallpaperItem{conversationId_, wallpaperId, wallpaperUrl});
}

void ConversationWallpaperController::notifyIfActive()
{
    if (!disposed_)
        emit changed();
}

}  // namespace quillo
