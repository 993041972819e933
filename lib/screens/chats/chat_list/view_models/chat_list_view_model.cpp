/*
 * Keeps the direct and group rows of a chat list and brings them up to date from paged server
 * listings and from socket events. load comes first: it stores the filters, subscribes to the
 * events and reads the current user's id, which refresh and loadMore then rely on. load and
 * refresh each raise a request generation, so an answer that comes back after a newer request is
 * dropped. Event handlers either patch the affected row at once or schedule a delayed reload that
 * ends in refresh. Coroutines that touch members after a wait first check a shared alive flag,
 * because the view model may be gone by then.
 */
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/models/json_reader.h"
#include "lib/models/pages.h"
#include "lib/models/presence_update.h"
#include "lib/models/timestamp.h"
#include "lib/models/user_summary.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QJsonArray>

namespace quillo {
namespace {

// A row's last message sent by me, written before my id was known, becomes mine.
template <typename Row> void markOwnLast(QList<Row>& rows, const QString& me)
{
    ChatMessage::Changes mine;
    mine.isMine = true;
    for (Row& row : rows) {
        if (row->lastMessages.isEmpty())
            continue;
        // Only the last message is examined; earlier ones keep the isMine they came with. Rows
        // that need no change are left alone, so running this again over the same list does
        // nothing.
        const ChatMessage& last = row->lastMessages.last();
        if (last->senderId != me || last->isMine)
            continue;
        // Works on a copy of the message list. The copy gets its own storage when it is written
        // to, so the reference to the last message stays valid while the new value is built from
        // it.
        QList<ChatMessage> messages = row->lastMessages;
        messages.last() = last.copyWith(mine);
        typename Row::Changes changes;
        changes.lastMessages = messages;
        row = row.copyWith(changes);
    }
}

const QString kTag = QStringLiteral("[ChatListViewModel]");

// Keeps a missing value apart from an empty text, which matters for fields where absence has its
// own meaning, such as a remark or a message type.
std::optional<QString> textOf(const QJsonObject& map, const QString& key)
{
    return jsonTextForm(map.value(key));
}

// A missing value and an empty text both come back as an empty string, so callers have to test
// isEmpty before they use the result.
QString nonEmptyTextOf(const QJsonObject& map, const QString& key)
{
    return textOf(map, key).value_or(QString());
}

// The first non-empty text of the keys, in order.
QString firstTextOf(const QJsonObject& map, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString value = nonEmptyTextOf(map, QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Folds an incoming copy of a message into the row that already shows it and returns the whole new
// list. No match returns nullopt, which tells onMessage that the message may have to be appended
// and counted.
std::optional<QList<ChatMessage>> mergeMessage(const QList<ChatMessage>& rows, const ChatMessage& incoming)
{
    const QString incomingClientId = incoming->clientId.value_or(QString());
    // parseConversationPreview puts the client id into id when the payload has no id of its own.
    // Such an id must not replace a real one: with a row of id "m1" and client id "c9", an
    // incoming id "c9" and client id "c9" match by client id and the row keeps "m1".
    const bool idCounts = !incoming->id.isEmpty() && incoming->id != incomingClientId;
    for (int i = 0; i < rows.size(); ++i) {
        const ChatMessage& row = rows.at(i);
        const bool sameId = idCounts && row->id == incoming->id;
        // Client ids are compared only between messages of the same sender, so two senders who use
        // the same client id are not merged into one message.
        const bool sameClientId = !incomingClientId.isEmpty() && row->senderId == incoming->senderId &&
                                  row->clientId.value_or(QString()) == incomingClientId;
        if (!sameId && !sameClientId)
            continue;
        ChatMessage::Changes changes;
        if (idCounts)
            changes.id = incoming->id;
        if (incoming->clientId)
            changes.clientId = incoming->clientId;
        // A deleted sender is shown under the common label even if the row still holds the earlier
        // name. Otherwise a missing name leaves the row's name as it is.
        if (incoming->senderDeleted)
            changes.senderName = deletedAccountLabel();
        else if (incoming->senderName)
            changes.senderName = incoming->senderName;
        // Here and below, an empty or missing incoming field means nothing new is known, so the
        // value already in the row stays.
        if (!incoming->content.isEmpty())
            changes.content = incoming->content;
        if (incoming->attachmentId())
            changes.attachmentId = incoming->attachmentId();
        if (incoming->fileName())
            changes.fileName = incoming->fileName();
        if (incoming->durationMs())
            changes.durationMs = incoming->durationMs();
        if (!incoming->mentionedUserIds().isEmpty())
            changes.mentionedUserIds = incoming->mentionedUserIds();
        // Once set, the flag stays set: a later copy that lacks it does not take the mention away.
        changes.mentionsAll = row->mentionsAll || incoming->mentionsAll;
        QList<ChatMessage> merged = rows;
        merged[i] = row.copyWith(changes);
        return merged;
    }
    return std::nullopt;
}

// For conversation "g1", sender "u1" and id part "c9" the key is "g1:u1:c9". The id part can be a
// client id or a message id, and onMessage stores both forms when it has both.
QString messageKey(const QString& conversationId, const QString& senderId, const QString& idPart)
{
    return conversationId + QLatin1Char(':') + senderId + QLatin1Char(':') + idPart;
}

}  // namespace

// A value outside the four enumerators falls through the switch and gives an empty string.
QString toString(ChatFilter filter)
{
    switch (filter) {
    case ChatFilter::all: return QStringLiteral("ChatFilter.all");
    case ChatFilter::unread: return QStringLiteral("ChatFilter.unread");
    case ChatFilter::group: return QStringLiteral("ChatFilter.group");
    case ChatFilter::direct: return QStringLiteral("ChatFilter.direct");
    }
    return {};
}

// Unread is sent as a filter, while group and direct are sent as a type by typeQueryOf. A
// ChatFilter value therefore sets at most one of the two query values, and ChatFilter::all sets
// neither.
std::optional<QString> filterQueryOf(ChatFilter filter)
{
    if (filter == ChatFilter::unread)
        return QStringLiteral("UNREAD");
    return std::nullopt;
}

std::optional<QString> typeQueryOf(ChatFilter filter)
{
    if (filter == ChatFilter::group)
        return QStringLiteral("GROUP");
    if (filter == ChatFilter::direct)
        return QStringLiteral("DIRECT");
    return std::nullopt;
}

// clock_ is initialised from services_, so services_ must stay declared before clock_ in the
// class: members are initialised in declaration order, not in the order written here. The
// application clock is used when no clock is passed in.
ChatListViewModel::ChatListViewModel(ChatListServices services)
    : services_(std::move(services)), clock_(services_.clock ? services_.clock : &appClock())
{
    if (services_.remarkStore)
        remarkConnection_ =
            connect(services_.remarkStore.get(), &FriendRemarkStore::changed, this, [this] { applyRemarks(); });
}

// Running coroutines hold their own copy of the alive flag, which outlives this object. Clearing
// it here is what stops them from touching members after their next wait.
ChatListViewModel::~ChatListViewModel()
{
    *alive_ = false;
}

void ChatListViewModel::dispose()
{
    // A second call returns here, so the teardown and the base class's dispose run once.
    if (isDisposed())
        return;
    // Without a remark store this connection was never made, and disconnecting an empty connection
    // does nothing. Signals are cut and timers dropped before the base class is disposed, so no
    // handler is started in between.
    disconnect(remarkConnection_);
    for (const auto& subscription : subscriptions_)
        disconnect(subscription);
    subscriptions_.clear();
    reloadTimer_.reset();
    typingTimers_.clear();
    ViewModelBase::dispose();
}

// Reads the injected clock instead of the system time, cut to whole milliseconds. It stands in for
// the time of a message that carries no readable timestamp.
QDateTime ChatListViewModel::localNow() const
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now());
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count()).toLocalTime();
}

// Runs a task that nobody awaits. The caller gets no result and cannot tell when it ends, so the
// task has to check the alive flag itself before it uses members after a wait.
void ChatListViewModel::start(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), kTag, what);
}

void ChatListViewModel::refreshBadgeDebounced()
{
    if (services_.appIconBadge)
        services_.appIconBadge->refreshDebounced();
}

// ---------------------------------------------------------------- loading

QCoro::Task<void> ChatListViewModel::load(std::optional<QString> filter, std::optional<QString> type)
{
    const Alive alive = alive_;
    // The generation is taken before the wait for the remarks: two loads
    // waiting there may resume in either order, and the one asked for last
    // must win.
    const quint64 generation = ++requestGeneration_;
    if (services_.remarkStore) {
        auto loaded = services_.remarkStore->ensureLoaded();
        co_await std::move(loaded);
        // A newer load or refresh has raised the generation, or the object is gone. Leaving before
        // the filters are stored means an abandoned load cannot overwrite those of the load that
        // replaced it.
        if (!*alive || requestGeneration_ != generation)
            co_return;
    }
    typeFilter_ = type;
    filter_ = filter;
    // Subscribing before the listing is requested lets events that arrive during the request reach
    // the handlers. Later loads call this again without effect.
    subscribeRealtime();
    isLoading_ = true;
    errorKey_.reset();
    loadError_.reset();
    // The cursor belongs to the previous listing, possibly under another filter, and must not be
    // used to continue the new one.
    nextCursor_.reset();
    notifyIfActive();
    std::exception_ptr failure;
    try {
        auto connecting = services_.chatRepository->ensureSocketConnected();
        co_await std::move(connecting);
        if (!*alive)
            co_return;
        // The user id does not depend on the filter, so it is stored even if this load has been
        // superseded. Once known it is not read again.
        if (!currentUserId_) {
            try {
                auto reading = services_.chatRepository->currentUserId();
                QString userId = co_await std::move(reading);
                if (!*alive)
                    co_return;
                if (!userId.isEmpty())
                    currentUserId_ = userId;
            } catch (const std::exception& error) {
                // An unknown user does not stop the load. The rows are listed without marking the
                // user's own messages, and the next load tries to read the id again.
                debugLog(kTag + QStringLiteral(" Current user unknown: ") + describeError(error));
            }
        }
        const std::optional<QString> noCursor;
        auto listing = services_.conversationRepository->listConversations(kPageSize, noCursor, filter_, typeFilter_);
        ConversationListPage page = co_await std::move(listing);
        if (!*alive || requestGeneration_ != generation)
            co_return;
        applyPage(page);
        auto fetching = incomingFriendRequestsOf();
        QList<FriendRequestEntry> requests = co_await std::move(fetching);
        // The friend requests were a second wait, so the checks are repeated. Without them an
        // older load could put back its own cursor and end the loading state of a newer one.
        if (!*alive || requestGeneration_ != generation)
            co_return;
        requests_ = requests;
        nextCursor_ = page.nextCursor;
        hasLoadedOnce_ = true;
        isLoading_ = false;
        notifyIfActive();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the current load reports its failure; an error from a superseded one would hide the
    // state of the newer request. The rows listed before stay in place.
    if (failure && *alive && requestGeneration_ == generation) {
        errorKey_ = QStringLiteral("conversationsLoadError");
        loadError_ = toApiError(failure);
        isLoading_ = false;
        debugLog(kTag + QStringLiteral(" Load failed: ") + describeError(failure));
        notifyIfActive();
    }
}

// Replaces the list under the stored filters without showing the loading state. The result is true
// also when a newer request took over or the object is gone, so false stands for a request that
// failed.
QCoro::Task<bool> ChatListViewModel::refresh()
{
    const Alive alive = alive_;
    const quint64 generation = ++requestGeneration_;
    const qint64 listed = direct_.size() + groups_.size();
    // Asks for as many rows as are listed, so that a refresh after several loadMore calls does not
    // shrink the list to one page. An empty list still asks for kPageSize rows and a long one
    // stops at kRefreshMax. std::clamp needs kPageSize to be no greater than kRefreshMax.
    const qint64 limit = std::clamp<qint64>(listed, kPageSize, kRefreshMax);
    std::exception_ptr failure;
    try {
        auto connecting = services_.chatRepository->ensureSocketConnected();
        co_await std::move(connecting);
        if (!live(alive, this) || requestGeneration_ != generation)
            co_return true;
        const std::optional<QString> noCursor;
        auto listing = services_.conversationRepository->listConversations(limit, noCursor, filter_, typeFilter_);
        ConversationListPage page = co_await std::move(listing);
        if (!live(alive, this) || requestGeneration_ != generation)
            co_return true;
        applyPage(page);
        nextCursor_ = page.nextCursor;
        errorKey_.reset();
        loadError_.reset();
        isLoading_ = false;
        // A loadMore still waiting belongs to the replaced list. It will find a changed generation
        // and drop its page, so the flag can be cleared already.
        isLoadingMore_ = false;
        // The conversations are shown without waiting for the friend requests, which cause a
        // second notification below.
        notifyIfActive();
        auto fetching = incomingFriendRequestsOf();
        QList<FriendRequestEntry> requests = co_await std::move(fetching);
        if (!live(alive, this) || requestGeneration_ != generation)
            co_return true;
        requests_ = requests;
        notifyIfActive();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed refresh keeps the listed rows and the errorKey_ of an earlier load. It stores the
    // error without notifying, and the caller learns of it from the false result.
    if (*alive && requestGeneration_ == generation)
        loadError_ = toApiError(failure);
    debugLog(kTag + QStringLiteral(" Refresh failed: ") + describeError(failure));
    co_return false;
}

QCoro::Task<void> ChatListViewModel::loadMore()
{
    // The flag keeps two calls from fetching the same cursor at once. It is set before the first
    // wait, so a second call made meanwhile ends here.
    if (isLoadingMore_ || !hasMore())
        co_return;
    const Alive alive = alive_;
    // The generation is read but not raised: loading more gives way to a load or refresh and never
    // cancels one.
    const quint64 generation = requestGeneration_;
    isLoadingMore_ = true;
    notifyIfActive();
    try {
        const std::optional<QString> cursor = nextCursor_;
        auto listing = services_.conversationRepository->listConversations(kPageSize, cursor, filter_, typeFilter_);
        ConversationListPage page = co_await std::move(listing);
        if (!*alive)
            co_return;
        // The page continues the list its cursor came from. If that list was replaced during the
        // wait, its rows and cursor no longer fit and are dropped.
        if (requestGeneration_ == generation) {
            applyWallpapers(page);
            QList<DirectConversation> direct = direct_;
            // A conversation can already be listed, for example an invited group added on its own.
            // With d1 and d2 listed and a page of d2 and d3, only d3 is appended and the listed d2
            // keeps its live state.
            for (const auto& row : page.directConversations) {
                if (directIndexOf(row->id) < 0)
                    direct.append(row);
            }
            QList<GroupConversation> groups = groups_;
            for (const auto& row : page.groupConversations) {
                if (groupIndexOf(row->id) < 0)
                    groups.append(row);
            }
            direct_ = direct;
            groups_ = groups;
            applyBadge(page.totalUnread);
            markOwnLastMessages();
            nextCursor_ = page.nextCursor;
        }
    } catch (const std::exception& error) {
        // The cursor is unchanged after a failure, so the next call asks for the same page again.
        debugLog(kTag + QStringLiteral(" Load more failed: ") + describeError(error));
    }
    if (!*alive)
        co_return;
    // Reached after success, failure and a dropped page alike; otherwise the guard at the top
    // would block every later call.
    isLoadingMore_ = false;
    notifyIfActive();
}

// A failure is logged and turned into an empty list, as is a missing repository. Friend requests
// can therefore not make a load fail whose conversations have already arrived.
QCoro::Task<QList<FriendRequestEntry>> ChatListViewModel::incomingFriendRequestsOf()
{
    QList<FriendRequestEntry> requests;
    if (!services_.friendsRepository)
        co_return requests;
    try {
        auto listing = services_.friendsRepository->listRequests(FriendRequestDirection::Incoming);
        requests = co_await std::move(listing);
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral(" Friend requests failed: ") + describeError(error));
        requests.clear();
    }
    co_return requests;
}

// Puts rows in place without a request. The generation is not raised, so the answer of a load
// under way will still replace them.
void ChatListViewModel::seedRows(QList<DirectConversation> direct, QList<GroupConversation> groups)
{
    direct_ = std::move(direct);
    groups_ = std::move(groups);
    markOwnLastMessages();
    notifyIfActive();
}

void ChatListViewModel::applyWallpapers(const ConversationListPage& page)
{
    if (!services_.wallpaperCache)
        return;
    // Direct and group rows go into one batch, and each row of the page gets an entry whatever its
    // wallpaper fields hold.
    QList<ConversationWallpaperItem> entries;
    entries.reserve(page.directConversations.size() + page.groupConversations.size());
    for (const auto& row : page.directConversations)
        entries.append(ConversationWallpaperItem{row->id, row->wallpaperId, row->wallpaperUrl});
    for (const auto& row : page.groupConversations)
        entries.append(ConversationWallpaperItem{row->id, row->wallpaperId, row->wallpaperUrl});
    services_.wallpaperCache->applyConversationBatch(entries);
}

void ChatListViewModel::applyBadge(qint64 pageTotalUnread)
{
    if (!services_.appIconBadge)
        return;
    // The page's total is used as the badge count only when neither a filter nor a type is set.
    // Under a filter the badge service is asked to refresh itself instead.
    if (filter_ || typeFilter_)
        services_.appIconBadge->refreshDebounced();
    else
        start(services_.appIconBadge->setCount(static_cast<int>(pageTotalUnread)), QStringLiteral("Badge count"));
}

// Shared by load and refresh for a page that replaces the list. The caller has to check the
// generation before and to set the cursor and notify afterwards.
void ChatListViewModel::applyPage(const ConversationListPage& page)
{
    applyWallpapers(page);
    direct_ = page.directConversations;
    groups_ = page.groupConversations;
    // A new page may lack the group of a pending invitation that was added on its own. This has to
    // follow the assignment of groups_, because the task returns at once when the group is already
    // listed.
    for (const auto& invitation : invitations_)
        start(ensureInvitedGroupListed(invitation), QStringLiteral("Invited group"));
    harvestRemarks(page.directConversations);
    // Remarks in the store take precedence over those the new rows came with, so they are laid
    // over the rows after each replacement.
    applyRemarks();
    applyBadge(page.totalUnread);
    markOwnLastMessages();
}

// Collects the remarks that a page carries and hands them to the store in one call.
void ChatListViewModel::harvestRemarks(const QList<DirectConversation>& rows)
{
    if (!services_.remarkStore)
        return;
    QMap<QString, std::optional<QString>> remarks;
    for (const auto& row : rows) {
        const QString peerId = row->peer->id.trimmed();
        // A peer whose remark is not known is left out, because an entry without a remark would
        // read as "has none" and not as "unknown".
        if (peerId.isEmpty() || !row->peer->remarkKnown)
            continue;
        std::optional<QString> remark;
        // A deleted peer, or a remark of spaces only, is entered as having no remark. A remark of
        // " Boss " is stored as "Boss".
        if (!row->peer->deleted) {
            const QString trimmed = row->peer->remark.value_or(QString()).trimmed();
            if (!trimmed.isEmpty())
                remark = trimmed;
        }
        remarks.insert(peerId, remark);
    }
    if (!remarks.isEmpty())
        start(services_.remarkStore->mergeRemarks(remarks), QStringLiteral("Remark harvest"));
}

// Runs after each page and whenever the store reports a change. It assigns and notifies only if a
// row really differs, so repeated signals with the same remarks cause no redraw.
void ChatListViewModel::applyRemarks()
{
    if (isDisposed() || !services_.remarkStore)
        return;
    bool changed = false;
    // QList shares its storage until it is written to, so the copy costs little when no row
    // changes. direct_ keeps its old rows until the finished list is assigned.
    QList<DirectConversation> rows = direct_;
    for (auto& row : rows) {
        const QString peerId = row->peer->id;
        // No entry means the store knows nothing about this peer, so the remark that came with the
        // row stays.
        if (!services_.remarkStore->hasRemarkEntry(peerId))
            continue;
        const std::optional<QString> stored = services_.remarkStore->remarkOf(peerId);
        if (stored == userRemarkOrNull(row->peer))
            continue;
        UserSummary::Changes peerChanges;
        // An unset field in Changes leaves the value alone, so removing a remark needs its own
        // flag.
        if (stored)
            peerChanges.remark = stored;
        else
            peerChanges.clearRemark = true;
        DirectConversation::Changes changes;
        changes.peer = row->peer.copyWith(peerChanges);
        row = row.copyWith(changes);
        changed = true;
    }
    if (!changed)
        return;
    direct_ = rows;
    notifyIfActive();
}

// Without a known user id there is nothing to compare with and the rows stay as they are. It does
// not notify; callers do so after their other changes.
void ChatListViewModel::markOwnLastMessages()
{
    if (!currentUserId_ || currentUserId_->isEmpty())
        return;
    markOwnLast(direct_, *currentUserId_);
    markOwnLast(groups_, *currentUserId_);
}

// Counts only the rows held here, so conversations on pages not yet loaded are missing from the
// sum.
qint64 ChatListViewModel::totalUnread() const
{
    qint64 total = 0;
    for (const auto& row : direct_)
        total += row->unreadCount;
    for (const auto& row : groups_)
        total += row->unreadCount;
    return total;
}

// Counts conversations and not messages: rows with 3, 0 and 2 unread give 2 here and 5 in
// totalUnread.
int ChatListViewModel::unreadConversationCount() const
{
    int count = 0;
    for (const auto& row : direct_)
        count += row->unreadCount > 0 ? 1 : 0;
    for (const auto& row : groups_)
        count += row->unreadCount > 0 ? 1 : 0;
    return count;
}

// The index holds only until direct_ changes, so callers look it up again after a wait. An id that
// is not listed gives -1.
int ChatListViewModel::directIndexOf(const QString& id) const
{
    for (int i = 0; i < direct_.size(); ++i) {
        if (direct_.at(i)->id == id)
            return i;
    }
    return -1;
}

int ChatListViewModel::groupIndexOf(const QString& id) const
{
    for (int i = 0; i < groups_.size(); ++i) {
        if (groups_.at(i)->id == id)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- live updates

void ChatListViewModel::subscribeRealtime()
{
    // Existing subscriptions mean an earlier load has done this. Subscribing twice would run each
    // handler twice per event.
    if (!subscriptions_.empty() || isDisposed())
        return;
    auto& chat = *services_.chatRepository;
    const auto on = [this, &chat](auto stream, auto handler) {
        subscriptions_.push_back(chat.listen(stream, this, handler));
    };
    // Used for events whose payload is not read here; the changed rows come from the next refresh.
    const auto reload = [this](const QJsonObject&) { scheduleReload(); };
    // This stream and the next feed the same handler, so a message delivered on both arrives
    // twice. onMessage recognises the second copy by its ids.
    on(&SocketService::messageIncomingStream, [this](const QJsonObject& p) { onMessage(p); });
    on(&SocketService::messageNewStream, [this](const QJsonObject& p) { onMessage(p); });
    on(&SocketService::messageEditedStream, reload);
    on(&SocketService::typingStream, [this](const QJsonObject& p) { onTyping(p); });
    on(&SocketService::presenceStream, [this](const QJsonObject& p) { onPresence(p); });
    on(&SocketService::groupJoinRequestUpdatedStream, [this](const QJsonObject& p) { onJoinRequestUpdated(p); });
    on(&SocketService::connectionStateStream, [this](SocketConnectionState s) { onConnectionState(s); });
    on(&SocketService::conversationNewStream, reload);
    on(&SocketService::conversationUpdatedStream, [this](const QJsonObject& p) { onConversationUpdated(p); });
    on(&SocketService::conversationRemovedStream, [this](const QJsonObject& p) { onConversationRemoved(p); });
    on(&SocketService::friendRequestStream,
       [this](const QJsonObject&) { start(refreshFriendRequests(), QStringLiteral("Friend requests")); });
    on(&SocketService::readPinBlockStream, [this](const QJsonObject& p) { onReadPinBlock(p); });
    on(&SocketService::friendEventStream, [this](const QJsonObject& p) { onFriendEvent(p); });
    on(&SocketService::callIncomingStream, reload);
    on(&SocketService::callJoinedStream, reload);
    on(&SocketService::callLeftStream, reload);
    on(&SocketService::callRejectedStream, reload);
    on(&SocketService::callEndedStream, reload);
    on(&SocketService::meetingEndedStream, [this](const QJsonObject& p) { onMeetingEnded(p); });
    on(&SocketService::meetingMeStream, [this](const QJsonObject& p) { onMeetingInvite(p); });
}

void ChatListViewModel::scheduleReload()
{
    if (isDisposed())
        return;
    // Storing the new timer replaces the one still pending, so a burst of events leads to a single
    // refresh, kReloadDelay after the last of them.
    reloadTimer_ = clock_->start(kReloadDelay, [this] {
        // The timer is still this view model's while it fires.
        auto fired = std::move(reloadTimer_);
        if (!isDisposed())
            start(runRefresh(), QStringLiteral("Reload"));
        Q_UNUSED(fired);
    });
}

// Drops the bool result of refresh, because start takes a task without a value.
QCoro::Task<void> ChatListViewModel::runRefresh()
{
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

std::optional<ChatMessage> ChatListViewModel::parseConversationPreview(const QJsonObject& payload) const
{
    const QJsonValue messageValue = payload.value(QStringLiteral("message"));
    // The message may be nested under "message" or be the payload itself. The ids are also looked
    // up in the outer payload when the nested object lacks them.
    const QJsonObject message = messageValue.isObject() ? messageValue.toObject() : payload;
    QString id = nonEmptyTextOf(message, QStringLiteral("id"));
    if (id.isEmpty())
        id = nonEmptyTextOf(payload, QStringLiteral("id"));
    QString senderId = nonEmptyTextOf(message, QStringLiteral("senderId"));
    QString clientId = nonEmptyTextOf(message, QStringLiteral("clientId"));
    if (clientId.isEmpty())
        clientId = nonEmptyTextOf(payload, QStringLiteral("clientId"));
    // Without either id the message could not be matched with later copies of itself, so it is not
    // used.
    if (id.isEmpty() && clientId.isEmpty())
        return std::nullopt;
    ChatMessage::Fields f;
    const QJsonValue metadata = message.value(QStringLiteral("metadata"));
    if (metadata.isObject())
        f.setMetadata(metadata.toObject());
    f.type = textOf(message, QStringLiteral("type")).value_or(QStringLiteral("TEXT"));
    // A system message may name its actor only in the metadata. It is accepted without any sender,
    // while other types are rejected below if the sender is missing.
    if (senderId.isEmpty() && f.type == QLatin1String("SYSTEM") && f.metadata())
        senderId = nonEmptyTextOf(*f.metadata(), QStringLiteral("actorId"));
    if (senderId.isEmpty() && f.type != QLatin1String("SYSTEM"))
        return std::nullopt;
    f.senderId = senderId;
    // The time is taken from createdAt, then from sentAt, and last from the clock, so a preview
    // always has one, in local time.
    std::optional<QDateTime> createdAt = parseTimestampOrNull(nonEmptyTextOf(message, QStringLiteral("createdAt")));
    if (!createdAt)
        createdAt = parseTimestampOrNull(nonEmptyTextOf(message, QStringLiteral("sentAt")));
    f.createdAt = createdAt ? createdAt->toLocalTime() : localNow();
    QString senderName = firstTextOf(message, {"senderName", "senderDisplayName", "senderNickname"});
    const QJsonValue sender = message.value(QStringLiteral("sender"));
    if (sender.isObject()) {
        const QJsonObject senderMap = sender.toObject();
        if (senderName.isEmpty())
            senderName = firstTextOf(senderMap, {"displayName", "nickname"});
        // The sender counts as deleted when deletedAt is present and not null, whatever its value.
        // The name is then left unset, and mergeMessage fills in the label.
        const QJsonValue deletedAt = senderMap.value(QStringLiteral("deletedAt"));
        f.senderDeleted = !deletedAt.isUndefined() && !deletedAt.isNull();
    }
    if (!f.senderDeleted && !senderName.isEmpty())
        f.senderName = senderName;
    const QJsonValue attachment = message.value(QStringLiteral("attachment"));
    QString attachmentId = nonEmptyTextOf(message, QStringLiteral("attachmentId"));
    if (attachmentId.isEmpty() && attachment.isObject())
        attachmentId = nonEmptyTextOf(attachment.toObject(), QStringLiteral("id"));
    if (!attachmentId.isEmpty())
        f.setAttachmentId(attachmentId);
    if (attachment.isObject()) {
        const QString name = nonEmptyTextOf(attachment.toObject(), QStringLiteral("originalName"));
        if (!name.isEmpty())
            f.setFileName(name);
    }
    f.setDurationMs(readIntFlexible(message.value(QStringLiteral("durationMs"))));
    const QJsonValue mentioned = message.value(QStringLiteral("mentionedUserIds"));
    if (mentioned.isArray()) {
        QStringList ids;
        for (const auto& value : mentioned.toArray())
            ids.append(jsonTextForm(value).value_or(QString()));
        f.setMentionedUserIds(normalizeIdList(ids));
    }
    // Only a JSON boolean true counts; a text such as "true" gives false.
    f.mentionsAll = message.value(QStringLiteral("mentionsAll")).toBool(false);
    // The client id stands in when the message has no id yet. mergeMessage detects this case by
    // comparing the two.
    f.id = id.isEmpty() ? clientId : id;
    if (!clientId.isEmpty())
        f.clientId = clientId;
    f.content = textOf(message, QStringLiteral("content")).value_or(QString());
    // False while the user id is unknown. markOwnLast corrects the last message of a row once the
    // id has been read.
    f.isMine = currentUserId_.has_value() && !currentUserId_->isEmpty() && *currentUserId_ == senderId;
    f.sendState = MessageSendState::Sent;
    return ChatMessage(std::move(f));
}

bool ChatListViewModel::messageMentionsMe(const ChatMessage& message) const
{
    if (message->mentionsAll)
        return true;
    if (currentUserId_ && !currentUserId_->isEmpty())
        return message->mentionedUserIds().contains(*currentUserId_);
    return false;
}

void ChatListViewModel::cancelTyping(const QString& conversationId)
{
    typingTimers_.erase(conversationId);
}

void ChatListViewModel::onMessage(const QJsonObject& payload)
{
    if (isDisposed())
        return;
    const std::optional<ChatMessage> parsed = parseConversationPreview(payload);
    QString conversationId = nonEmptyTextOf(payload, QStringLiteral("conversationId"));
    const QJsonValue messageValue = payload.value(QStringLiteral("message"));
    if (conversationId.isEmpty() && messageValue.isObject())
        conversationId = nonEmptyTextOf(messageValue.toObject(), QStringLiteral("conversationId"));
    // Runs before any state changes, so an event that cannot be placed leaves the typing state and
    // the seen keys alone.
    if (!parsed || conversationId.isEmpty())
        return;
    const ChatMessage& message = *parsed;
    // A message that has arrived ends the typing display of its conversation at once instead of
    // waiting for the timer.
    cancelTyping(conversationId);

    // Keeps the set from growing without end. After clearing, repeats are still recognised if the
    // message is among the row's last messages, since mergeMessage does not use the keys.
    if (seenMessageKeys_.size() > kSeenKeysLimit)
        seenMessageKeys_.clear();
    const QString clientId = message->clientId.value_or(QString());
    const QString key = messageKey(conversationId, message->senderId, clientId.isEmpty() ? message->id : clientId);
    const bool seenBefore = seenMessageKeys_.contains(key);
    seenMessageKeys_.insert(key);
    // Both forms are recorded because a later copy may lack the client id. After "c9" with id "m1"
    // from "u1" in "g1", a copy with only "m1" looks up "g1:u1:m1" and is found.
    if (!clientId.isEmpty())
        seenMessageKeys_.insert(messageKey(conversationId, message->senderId, message->id));

    const int directIndex = directIndexOf(conversationId);
    const int groupIndex = directIndex < 0 ? groupIndexOf(conversationId) : -1;
    // There is no row to patch, so the conversation has to come from the server. The keys are
    // already recorded, so a second copy arriving after the reload does not raise the unread count
    // again.
    if (directIndex < 0 && groupIndex < 0) {
        refreshBadgeDebounced();
        scheduleReload();
        return;
    }
    const bool mine = message->isMine;
    bool appended = false;
    if (directIndex >= 0) {
        const DirectConversation& row = direct_.at(directIndex);
        const auto merged = mergeMessage(row->lastMessages, message);
        DirectConversation::Changes changes;
        if (merged) {
            changes.lastMessages = *merged;
        } else {
            // The message was handled before but is no longer among the row's last messages, for
            // example after a refresh. Appending it would show it twice and count it as unread
            // again.
            if (seenBefore)
                return;
            QList<ChatMessage> messages = row->lastMessages;
            messages.append(message);
            changes.lastMessages = messages;
            if (!mine)
                changes.unreadCount = row->unreadCount + 1;
            appended = true;
        }
        QList<DirectConversation> rows = direct_;
        rows[directIndex] = row.copyWith(changes);
        direct_ = rows;
    } else {
        const GroupConversation& row = groups_.at(groupIndex);
        const auto merged = mergeMessage(row->lastMessages, message);
        GroupConversation::Changes changes;
        // The flag stays until the conversation is marked read or a new page replaces the row. It
        // is worked out before the merge, so a later copy that first carries the mention also sets
        // it.
        const bool mentioned = row->mentionedMe || (!mine && messageMentionsMe(message));
        if (merged) {
            changes.lastMessages = *merged;
        } else {
            if (seenBefore)
                return;
            QList<ChatMessage> messages = row->lastMessages;
            messages.append(message);
            changes.lastMessages = messages;
            if (!mine)
                changes.unreadCount = row->unreadCount + 1;
            appended = true;
        }
        changes.mentionedMe = mentioned;
        QList<GroupConversation> rows = groups_;
        rows[groupIndex] = row.copyWith(changes);
        groups_ = rows;
    }
    // Only a new message from somebody else changes the unread count; merged copies and the user's
    // own messages leave the badge alone.
    if (appended && !mine)
        refreshBadgeDebounced();
    notifyIfActive();
}

void ChatListViewModel::onTyping(const QJsonObject& payload)
{
    const QString conversationId = nonEmptyTextOf(payload, QStringLiteral("conversationId"));
    if (conversationId.isEmpty() || (directIndexOf(conversationId) < 0 && groupIndexOf(conversationId) < 0))
        return;
    // Each typing event starts the period afresh, and an event with isTyping false just removes
    // the entry.
    cancelTyping(conversationId);
    if (payload.value(QStringLiteral("isTyping")).toBool(false)) {
        typingTimers_[conversationId] = clock_->start(kTypingDuration, [this, conversationId] {
            // Taking the entry out of the map keeps the timer alive until its callback ends, where
            // erasing it would destroy it while it runs. The entry is gone before the
            // notification, so isTyping already answers false.
            auto fired = typingTimers_.extract(conversationId);
            notifyIfActive();
        });
    }
    notifyIfActive();
}

// The presence of a timer is the typing state itself; there is no separate flag to keep in step.
bool ChatListViewModel::isTyping(const QString& conversationId) const
{
    return typingTimers_.count(conversationId) > 0;
}

QSet<QString> ChatListViewModel::typingConversationIds() const
{
    QSet<QString> ids;
    for (const auto& entry : typingTimers_)
        ids.insert(entry.first);
    return ids;
}

void ChatListViewModel::onPresence(const QJsonObject& payload)
{
    const std::optional<PresenceUpdate> update = parsePresenceUpdate(payload);
    if (!update)
        return;
    const QString& userId = update->userId;
    const bool isOnline = update->online;
    bool changed = false;
    QList<DirectConversation> rows = direct_;
    for (auto& row : rows) {
        // Rows that already show this state are skipped, so repeated presence events cause no
        // notification.
        if (row->peer->id != userId || row->peer->online == isOnline)
            continue;
        UserSummary::Changes peerChanges;
        peerChanges.online = isOnline;
        DirectConversation::Changes changes;
        changes.peer = row->peer.copyWith(peerChanges);
        row = row.copyWith(changes);
        changed = true;
    }
    if (!changed)
        return;
    direct_ = rows;
    notifyIfActive();
}

void ChatListViewModel::onConversationUpdated(const QJsonObject& payload)
{
    const QJsonValue inner = payload.value(QStringLiteral("conversation"));
    const QJsonObject conversation = inner.isObject() ? inner.toObject() : payload;
    QString id = nonEmptyTextOf(conversation, QStringLiteral("id"));
    if (id.isEmpty())
        id = nonEmptyTextOf(conversation, QStringLiteral("conversationId"));
    // The lock is applied at once because the reload comes only after a delay. A payload without
    // lockedAt says nothing about the lock, while a null value means unlocked.
    if (!id.isEmpty() && conversation.contains(QStringLiteral("lockedAt"))) {
        const QJsonValue value = conversation.value(QStringLiteral("lockedAt"));
        bool valid = true;
        std::optional<QDateTime> lockedAt;
        if (!value.isNull()) {
            // A value that cannot be read as a time is ignored, so it neither locks nor unlocks
            // the group.
            lockedAt = parseTimestampOrNull(value.toString());
            valid = lockedAt.has_value();
        }
        if (valid) {
            bool changed = false;
            QList<GroupConversation> rows = groups_;
            for (auto& row : rows) {
                if (row->id != id || row->lockedAt == lockedAt)
                    continue;
                GroupConversation::Changes changes;
                if (lockedAt)
                    changes.lockedAt = lockedAt;
                else
                    changes.clearLockedAt = true;
                row = row.copyWith(changes);
                changed = true;
            }
            if (changed) {
                groups_ = rows;
                notifyIfActive();
            }
        }
    }
    // Runs whether or not the lock changed, since other fields of the conversation may have
    // changed too.
    scheduleReload();
}

int ChatListViewModel::invitationIndexOf(const QString& conversationId) const
{
    for (int i = 0; i < invitations_.size(); ++i) {
        if (invitations_.at(i).conversationId == conversationId)
            return i;
    }
    return -1;
}

bool ChatListViewModel::removeInvitationOf(const QString& conversationId)
{
    const int index = invitationIndexOf(conversationId);
    if (index < 0)
        return false;
    // The key is read from the entry, so this has to come before the removal. Forgetting the
    // dismissal lets a later invitation with the same key be shown.
    dismissedInvitationKeys_.remove(invitations_.at(index).key());
    invitations_.removeAt(index);
    return true;
}

void ChatListViewModel::onConversationRemoved(const QJsonObject& payload)
{
    QString id = firstTextOf(payload, {"conversationId", "id"});
    const QJsonValue inner = payload.value(QStringLiteral("conversation"));
    if (id.isEmpty() && inner.isObject())
        id = nonEmptyTextOf(inner.toObject(), QStringLiteral("id"));
    if (!id.isEmpty()) {
        // The invitation has to go together with the row. If it stayed pending, applyPage would
        // fetch the group after the reload and list it again.
        bool changed = removeInvitationOf(id);
        const int directIndex = directIndexOf(id);
        if (directIndex >= 0) {
            QList<DirectConversation> rows = direct_;
            rows.removeAt(directIndex);
            direct_ = rows;
            changed = true;
        }
        const int groupIndex = groupIndexOf(id);
        if (groupIndex >= 0) {
            QList<GroupConversation> rows = groups_;
            rows.removeAt(groupIndex);
            groups_ = rows;
            changed = true;
        }
        if (changed)
            notifyIfActive();
    }
    // The reload follows even without a usable id, when no row could be removed here.
    scheduleReload();
}

void ChatListViewModel::onFriendEvent(const QJsonObject& payload)
{
    const QString event = nonEmptyTextOf(payload, QStringLiteral("event"));
    if (services_.remarkStore) {
        // An event without a remark passes on an empty optional, which takes the stored remark
        // away. The rows are not touched here; they receive the store's remarks in applyRemarks.
        const std::optional<QString> remark = textOf(payload, QStringLiteral("remark"));
        if (event == QLatin1String("friend:remark")) {
            const QString userId = nonEmptyTextOf(payload, QStringLiteral("userId"));
            if (!userId.isEmpty())
                services_.remarkStore->setRemark(userId, remark);
        } else if (event == QLatin1String("friend:added")) {
            // This event carries the friend as a nested user object, while the other two name the
            // id directly.
            const QJsonValue user = payload.value(QStringLiteral("user"));
            const QString userId = user.isObject() ? nonEmptyTextOf(user.toObject(), QStringLiteral("id")) : QString();
            if (!userId.isEmpty())
                services_.remarkStore->setRemark(userId, remark);
        } else if (event == QLatin1String("friend:removed")) {
            const QString userId = nonEmptyTextOf(payload, QStringLiteral("userId"));
            if (!userId.isEmpty())
                services_.remarkStore->setRemark(userId, std::nullopt);
        }
    }
    scheduleReload();
}

void ChatListViewModel::onReadPinBlock(const QJsonObject& payload)
{
    // Read events leave the list as it is. Any other event on this stream, even one without a
    // name, schedules a reload.
    if (nonEmptyTextOf(payload, QStringLiteral("event")) == QLatin1String("message:read"))
        return;
    scheduleReload();
}

// Independent of the request generation, because it replaces only the friend requests and does not
// touch the rows.
QCoro::Task<void> ChatListViewModel::refreshFriendRequests()
{
    const Alive alive = alive_;
    auto fetching = incomingFriendRequestsOf();
    QList<FriendRequestEntry> requests = co_await std::move(fetching);
    if (!live(alive, this))
        co_return;
    requests_ = requests;
    notifyIfActive();
}

void ChatListViewModel::onJoinRequestUpdated(const QJsonObject& payload)
{
    // The status is compared in upper case, so "rejected" counts as well.
    if (nonEmptyTextOf(payload, QStringLiteral("status")).toUpper() == QLatin1String("REJECTED") && !isDisposed())
        emit joinRequestDeclined();
}

void ChatListViewModel::onConnectionState(SocketConnectionState state)
{
    // Before the first load has finished there is no list to bring up to date.
    if (!hasLoadedOnce_)
        return;
    // Events may have been missed while the socket was down, so a reload follows a reconnection.
    // Disconnected, connecting, connected gives one reload; connected without an earlier drop
    // gives none, and connecting itself changes nothing.
    if (state == SocketConnectionState::connected) {
        if (sawDisconnect_)
            scheduleReload();
        sawDisconnect_ = false;
    } else if (state != SocketConnectionState::connecting) {
        sawDisconnect_ = true;
    }
}

void ChatListViewModel::onMeetingInvite(const QJsonObject& payload)
{
    if (nonEmptyTextOf(payload, QStringLiteral("action")).toUpper() != QLatin1String("INVITED"))
        return;
    const QString conversationId = nonEmptyTextOf(payload, QStringLiteral("conversationId")).trimmed();
    const QString meetingId = nonEmptyTextOf(payload, QStringLiteral("meetingId")).trimmed();
    if (conversationId.isEmpty() || meetingId.isEmpty())
        return;
    MeetingInvitation invitation{conversationId, meetingId, QString()};
    const QJsonValue invitedBy = payload.value(QStringLiteral("invitedBy"));
    if (invitedBy.isObject())
        invitation.inviterName = nonEmptyTextOf(invitedBy.toObject(), QStringLiteral("displayName")).trimmed();
    // At most one invitation is kept per conversation: a newer one takes the place of the older.
    const int index = invitationIndexOf(conversationId);
    // An invitation to another meeting must appear even if the previous one was dismissed, so both
    // keys are forgotten. The same meeting delivered again keeps its dismissal. The old key is
    // read before the entry is overwritten.
    if (index < 0 || invitations_.at(index).meetingId != meetingId) {
        if (index >= 0)
            dismissedInvitationKeys_.remove(invitations_.at(index).key());
        dismissedInvitationKeys_.remove(invitation.key());
    }
    if (index >= 0)
        invitations_[index] = invitation;
    else
        invitations_.append(invitation);
    notifyIfActive();
    start(ensureInvitedGroupListed(invitation), QStringLiteral("Invited group"));
}

// Takes the invitation by value, because the coroutine outlives the loop or handler that started
// it and a reference could dangle.
QCoro::Task<void> ChatListViewModel::ensureInvitedGroupListed(MeetingInvitation invitation)
{
    if (groupIndexOf(invitation.conversationId) >= 0 || !services_.groupRepository)
        co_return;
    const QString key = invitation.key();
    // Each new page starts this again for the pending invitations, so a fetch already under way
    // for the same key must not be doubled.
    if (invitedGroupFetches_.contains(key))
        co_return;
    invitedGroupFetches_.insert(key);
    const Alive alive = alive_;
    try {
        const QString id = invitation.conversationId;
        auto fetching = services_.groupRepository->getDetail(id);
        GroupConversation group = co_await std::move(fetching);
        if (live(alive, this)) {
            // During the wait the invitation may have been used, withdrawn or replaced by another
            // meeting, and a refresh may have listed the group. The group is added only if the
            // same invitation is still pending and the row is still missing.
            const int index = invitationIndexOf(id);
            const bool stillPending = index >= 0 && invitations_.at(index).meetingId == invitation.meetingId;
            if (stillPending && groupIndexOf(id) < 0) {
                QList<GroupConversation> rows = groups_;
                rows.append(group);
                groups_ = rows;
                notifyIfActive();
            }
        }
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral(" Invited group failed: ") + describeError(error));
    }
    // Removed after a failure too, so that the next page or invitation can try again.
    if (*alive)
        invitedGroupFetches_.remove(key);
}

void ChatListViewModel::onMeetingEnded(const QJsonObject& payload)
{
    const QString conversationId = nonEmptyTextOf(payload, QStringLiteral("conversationId"));
    const QString meetingId = nonEmptyTextOf(payload, QStringLiteral("meetingId"));
    const QString messageId = nonEmptyTextOf(payload, QStringLiteral("messageId"));
    bool invitationRemoved = false;
    const int index = invitationIndexOf(conversationId);
    // An event without a meeting id ends whichever invitation the conversation has. With an id, an
    // invitation to a different meeting stays.
    if (index >= 0 && (meetingId.isEmpty() || meetingId == invitations_.at(index).meetingId))
        invitationRemoved = removeInvitationOf(conversationId);
    const int groupIndex = conversationId.isEmpty() ? -1 : groupIndexOf(conversationId);
    if (!messageId.isEmpty() && groupIndex >= 0) {
        const GroupConversation& row = groups_.at(groupIndex);
        QList<ChatMessage> messages = row->lastMessages;
        bool changed = false;
        for (auto& message : messages) {
            if (message->id != messageId)
                continue;
            // Starts from the existing metadata, so keys other than the ones set here are kept.
            QJsonObject metadata = message->metadata().value_or(QJsonObject());
            metadata.insert(QStringLiteral("status"), QStringLiteral("ENDED"));
            const QJsonValue duration = payload.value(QStringLiteral("durationSec"));
            // The duration and the participant count are taken over only if they are numbers;
            // otherwise the earlier values remain.
            if (duration.isDouble())
                metadata.insert(QStringLiteral("durationSec"), readIntFlexible(duration).value_or(0));
            const QJsonValue participants = payload.value(QStringLiteral("participantCount"));
            if (participants.isDouble())
                metadata.insert(QStringLiteral("participantCount"), readIntFlexible(participants).value_or(0));
            ChatMessage::Changes changes;
            changes.metadata = metadata;
            message = message.copyWith(changes);
            changed = true;
        }
        if (changed) {
            GroupConversation::Changes changes;
            changes.lastMessages = messages;
            QList<GroupConversation> rows = groups_;
            rows[groupIndex] = row.copyWith(changes);
            groups_ = rows;
            notifyIfActive();
            // The notification just sent covers the removed invitation as well, so the one below
            // is skipped.
            return;
        }
    }
    if (invitationRemoved)
        notifyIfActive();
}

// Empty both for an unlisted conversation and for one without messages; markConversationRead
// treats the two alike and sends no request.
std::optional<QString> ChatListViewModel::lastMessageIdOf(const QString& conversationId) const
{
    const int directIndex = directIndexOf(conversationId);
    if (directIndex >= 0) {
        const auto& messages = direct_.at(directIndex)->lastMessages;
        if (messages.isEmpty())
            return std::nullopt;
        return messages.last()->id;
    }
    const int groupIndex = groupIndexOf(conversationId);
    if (groupIndex >= 0) {
        const auto& messages = groups_.at(groupIndex)->lastMessages;
        if (messages.isEmpty())
            return std::nullopt;
        return messages.last()->id;
    }
    return std::nullopt;
}

// The id is taken by value, since the caller's string may be gone when the coroutine resumes. The
// row is cleared locally whether or not the server accepted the request.
QCoro::Task<void> ChatListViewModel::markConversationRead(QString conversationId)
{
    const Alive alive = alive_;
    const std::optional<QString> lastId = lastMessageIdOf(conversationId);
    bool succeeded = false;
    if (lastId && !lastId->isEmpty()) {
        try {
            const QString messageId = *lastId;
            auto marking = services_.chatRepository->markRead(conversationId, messageId);
            co_await std::move(marking);
            succeeded = true;
        } catch (const std::exception& error) {
            debugLog(kTag + QStringLiteral(" Mark read failed: ") + describeError(error));
        }
        if (!*alive)
            co_return;
    }
    clearUnreadLocally(conversationId, succeeded);
    // After a success clearUnreadLocally refreshes the badge if the row changed. After a failure,
    // or with no message to report, the refresh is asked for here in any case, so exactly one of
    // the two places does it.
    if (!succeeded)
        refreshBadgeDebounced();
}

void ChatListViewModel::clearUnreadLocally(const QString& conversationId, bool refreshBadge)
{
    const int directIndex = directIndexOf(conversationId);
    if (directIndex >= 0) {
        if (direct_.at(directIndex)->unreadCount == 0)
            return;
        DirectConversation::Changes changes;
        changes.unreadCount = 0;
        QList<DirectConversation> rows = direct_;
        rows[directIndex] = rows.at(directIndex).copyWith(changes);
        direct_ = rows;
    } else {
        const int groupIndex = groupIndexOf(conversationId);
        if (groupIndex < 0)
            return;
        const GroupConversation& row = groups_.at(groupIndex);
        // A group can have a mention flag without unread messages, so both must be clear before
        // the work is skipped.
        if (row->unreadCount == 0 && !row->mentionedMe)
            return;
        GroupConversation::Changes changes;
        changes.unreadCount = 0;
        changes.mentionedMe = false;
        QList<GroupConversation> rows = groups_;
        rows[groupIndex] = row.copyWith(changes);
        groups_ = rows;
    }
    notifyIfActive();
    if (refreshBadge)
        refreshBadgeDebounced();
}

// Dismissed invitations are returned as well; dismissal is recorded only by key and does not
// remove the entry.
std::optional<MeetingInvitation> ChatListViewModel::invitationFor(const QString& conversationId) const
{
    const int index = invitationIndexOf(conversationId);
    if (index < 0)
        return std::nullopt;
    return invitations_.at(index);
}

void ChatListViewModel::consumeInvitation(const MeetingInvitation& invitation)
{
    const int index = invitationIndexOf(invitation.conversationId);
    // The meeting is compared too, so acting on an older invitation does not remove a newer one of
    // the same conversation.
    if (index < 0 || invitations_.at(index).meetingId != invitation.meetingId)
        return;
    removeInvitationOf(invitation.conversationId);
    notifyIfActive();
}

// Unlike consumeInvitation this keeps the entry and only records its key. The invitation stays
// pending, so a repeated event for the same meeting does not bring it back to view.
void ChatListViewModel::dismissInvitation(const MeetingInvitation& invitation)
{
    const auto pending = invitationFor(invitation.conversationId);
    if (!pending || pending->meetingId != invitation.meetingId)
        return;
    dismissedInvitationKeys_.insert(invitation.key());
    notifyIfActive();
}

// Changes only the local list: no request is sent and no reload is scheduled.
void ChatListViewModel::removeDirectConversation(const QString& conversationId)
{
    const int index = directIndexOf(conversationId);
    if (index < 0)
        return;
    QList<DirectConversation> rows = direct_;
    rows.removeAt(index);
    direct_ = rows;
    notifyIfActive();
}

void ChatListViewModel::addGroupConversation(const GroupConversation& group)
{
    // The group may already have arrived through a socket event or a refresh; a second row with
    // its id would never be found by groupIndexOf.
    if (groupIndexOf(group->id) >= 0)
        return;
    QList<GroupConversation> rows = groups_;
    // Placed at the front, unlike the groups from loadMore and from invitations, which are
    // appended.
    rows.prepend(group);
    groups_ = rows;
    notifyIfActive();
}

}  // namespace quillo
