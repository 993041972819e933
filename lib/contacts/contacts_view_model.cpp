/*
 * Keeps the contacts tab's rows, search results and incoming requests current, and carries out the
 * actions on them. Loads, searches and row actions are coroutines that await a repository, then
 * write the member lists and notify. Socket events and remark changes enter through handlers that
 * patch rows or start a fresh load. After an await that may outlast the object, the code checks
 * its own copy of alive_ before it touches a member. Remarks flow both ways: fetched rows feed the
 * remark store, and the store's changed signal updates the rows.
 */
#include "lib/contacts/contacts_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/models/json_reader.h"
#include "lib/models/presence_update.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/repository_errors.h"
#include "lib/transport/socket/socket_service.h"

#include <QMap>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[ContactsViewModel]");

// None means the call failed, which load() must tell apart from an empty list: on failure it keeps
// the contacts it already has.
QCoro::Task<std::optional<QList<UserSummary>>> customerServiceOrNone(std::shared_ptr<FriendsRepository> friends)
{
    try {
        auto call = friends->customerServiceContacts();
        QList<UserSummary> contacts = co_await std::move(call);
        co_return contacts;
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral(" Customer-service contacts failed: ") + describeError(error));
    }
    co_return std::nullopt;
}

// A failure reads as no requests, so load() can await this outside its try block.
QCoro::Task<QList<FriendRequestEntry>> incomingOrEmpty(std::shared_ptr<FriendsRepository> friends)
{
    try {
        auto call = friends->listRequests(FriendRequestDirection::Incoming);
        QList<FriendRequestEntry> entries = co_await std::move(call);
        co_return entries;
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral(" Incoming requests failed: ") + describeError(error));
    }
    co_return QList<FriendRequestEntry>();
}

// Empty when the key has no text form; the event handlers treat that as a missing id and leave the
// store alone.
QString textFormOf(const QJsonObject& payload, const QString& key)
{
    return jsonTextForm(payload.value(key)).value_or(QString());
}

}  // namespace

UserSummary friendRowFromItem(const FriendItem& item)
{
    const UserSummaryDto& user = item.user;
    UserSummary::Fields f;
    f.displayName = friendDisplayNameOf(user);
    f.id = user.id;
    f.nickname = user.nickname;
    f.remark = item.remark ? item.remark : user.remark;
    f.remarkKnown = f.remark.has_value();
    f.avatarUrl = user.avatarUrl.value_or(QString());
    f.bio = user.bio;
    f.online = item.online;
    f.deleted = user.deletedAt.has_value();
    f.isCustomerService = user.isCustomerService;
    return UserSummary(std::move(f));
}

// Ids [1, 2] and [2, 3] give [1, 2, 3], with the row for 2 taken from the first list. Callers put
// customer service first, so a contact found in both lists keeps its customer-service row.
QList<UserSummary> mergeContacts(const QList<UserSummary>& first, const QList<UserSummary>& second)
{
    QList<UserSummary> merged;
    QSet<QString> seen;
    for (const QList<UserSummary>* list : {&first, &second}) {
        for (const UserSummary& user : *list) {
            if (seen.contains(user->id))
                continue;
            seen.insert(user->id);
            merged.append(user);
        }
    }
    return merged;
}

// The clock is read from services_, not from the parameter, which has been moved from by then.
// This relies on services_ being declared before clock_.
ContactsViewModel::ContactsViewModel(ContactsServices services)
    : services_(std::move(services)), clock_(services_.clock ? services_.clock : &appClock())
{
    if (services_.remarks)
        subscriptions_.push_back(
            connect(services_.remarks.get(), &FriendRemarkStore::changed, this, [this] { onRemarksChanged(); }));
    // The remark store and the socket are both optional. A friend request's payload is ignored,
    // since the load it starts fetches the requests anew.
    if (services_.socket) {
        auto& socket = *services_.socket;
        subscriptions_.push_back(socket.listen(&SocketService::friendEventStream, this,
                                               [this](const QJsonObject& payload) { onFriendEvent(payload); }));
        subscriptions_.push_back(
            socket.listen(&SocketService::friendRequestStream, this, [this](const QJsonObject&) { startLoad(); }));
        subscriptions_.push_back(socket.listen(&SocketService::presenceStream, this,
                                               [this](const QJsonObject& payload) { onPresence(payload); }));
    }
}

// Coroutines still suspended hold their own pointer to this flag, so they can read it after the
// object is gone and stop before using a member.
ContactsViewModel::~ContactsViewModel()
{
    *alive_ = false;
}

// Safe to repeat: a second call returns at once. alive_ stays true, because the object still
// exists and a running coroutine may finish writing to it.
void ContactsViewModel::dispose()
{
    if (isDisposed())
        return;
    for (const auto& subscription : subscriptions_)
        disconnect(subscription);
    subscriptions_.clear();
    searchTimer_.reset();
    ViewModelBase::dispose();
}

std::optional<FriendRequestEntry> ContactsViewModel::firstIncomingRequest() const
{
    // Checked first because first() must not be called on an empty QList.
    if (incomingRequests_.isEmpty())
        return std::nullopt;
    return incomingRequests_.first();
}

// For callers that can't await, such as the socket handlers; the load runs detached.
void ContactsViewModel::startLoad()
{
    if (isDisposed())
        return;
    startDetached(load(), kTag, QStringLiteral("Load"));
}

// ---------------------------------------------------------------- loading

QCoro::Task<void> ContactsViewModel::load()
{
    // Three calls during one load set the same flag, so a single further load follows, not three.
    if (loading_) {
        reloadAsked_ = true;
        co_return;
    }
    // A copy in the coroutine's frame; alive_ itself could not be read once the object is
    // destroyed.
    const Alive alive = alive_;
    // loading_ is still false here, so if this wait throws, the flag is not left set and later
    // loads are not blocked.
    if (services_.remarks) {
        auto loaded = services_.remarks->ensureLoaded();
        co_await std::move(loaded);
        if (!*alive)
            co_return;
    }
    loading_ = true;
    errorKey_.reset();
    notifyIfActive();
    // All three start at once; the last two never fail.
    auto friendsCall = services_.friends->allFriends();
    auto customerServiceCall = customerServiceOrNone(services_.friends);
    auto requestsCall = incomingOrEmpty(services_.friends);
    // These two turn std::exception failures into values, so they are awaited outside the try. No
    // member is touched until the check that follows the friends' answer.
    const std::optional<QList<UserSummary>> customerService = co_await std::move(customerServiceCall);
    const QList<FriendRequestEntry> requests = co_await std::move(requestsCall);
    std::exception_ptr failure;
    try {
        const QList<UserSummary> friends = co_await std::move(friendsCall);
        if (!*alive)
            co_return;
        // When only this call failed, the earlier customer-service contacts stay and the new
        // friends are still shown, together with the error.
        if (customerService)
            customerService_ = *customerService;
        else
            errorKey_ = QString::fromLatin1(kLoadError);
        rows_ = mergeContacts(customerService_, friends);
        incomingRequests_ = requests;
        // The rows are stored before the sync, so a changed signal during it finds the new rows in
        // place.
        auto sync = syncRowRemarks(rows_);
        co_await std::move(sync);
    } catch (...) {
        // The exception is only kept here; the object may be gone, so alive must be checked before
        // the error is written.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        errorKey_ = QString::fromLatin1(kLoadError);
        debugLog(kTag + QStringLiteral(" Load failed: ") + describeError(failure));
    }
    // Cleared before startLoad(), or the follow-up load would see it set and merely ask for yet
    // another one.
    loading_ = false;
    notifyIfActive();
    if (reloadAsked_) {
        reloadAsked_ = false;
        startLoad();
    }
    // Awaited after loading_ is cleared, so that slow statistics don't hold up the list.
    auto stats = fetchGroupCount();
    co_await std::move(stats);
}

QCoro::Task<void> ContactsViewModel::fetchGroupCount()
{
    if (!services_.account)
        co_return;
    const Alive alive = alive_;
    try {
        auto call = services_.account->getStats();
        const MeStats stats = co_await std::move(call);
        if (!*alive)
            co_return;
        // Written only on success; after a failure the earlier count stays.
        groupCount_ = stats.groups;
        notifyIfActive();
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral(" Statistics failed: ") + describeError(error));
    }
}

QCoro::Task<void> ContactsViewModel::syncRowRemarks(QList<UserSummary> rows)
{
    if (!services_.remarks)
        co_return;
    // A row without a remark goes in as nullopt rather than being left out, so the store hears of
    // that too. If two rows share a trimmed id, the later one counts.
    QMap<QString, std::optional<QString>> remarks;
    for (const UserSummary& row : rows) {
        const QString id = row->id.trimmed();
        if (!id.isEmpty())
            remarks.insert(id, userRemarkOrNull(row));
    }
    if (remarks.isEmpty())
        co_return;
    // A local owner keeps the store alive until the merge ends, even if the view model goes first.
    const std::shared_ptr<FriendRemarkStore> store = services_.remarks;
    auto merge = store->mergeRemarks(remarks);
    co_await std::move(merge);
}

// ---------------------------------------------------------------- search

void ContactsViewModel::setSearchQuery(const QString& text)
{
    searchText_ = text;
    // Drops the pending search, so a query that has been typed over is not sent.
    searchTimer_.reset();
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        // A cursor belongs to the search that returned it and must not outlive the query.
        nextCursor_.reset();
        startLoad();
        return;
    }
    // With "a" typed at 0 ms and "an" at 200 ms, one search runs, for "an", at 550 ms.
    searchTimer_ = clock_->start(kSearchDebounce, [this, query] {
        searchTimer_.reset();
        startDetached(search(query), kTag, QStringLiteral("Search"));
    });
    notifyIfActive();
}

QCoro::Task<void> ContactsViewModel::search(QString query)
{
    const Alive alive = alive_;
    searching_ = true;
    notifyIfActive();
    const std::optional<QString> noCursor;
    const std::optional<qint64> limit = kSearchPageSize;
    const std::optional<QString> text = query;
    try {
        auto call = services_.friends->fetchFriendsPage(noCursor, limit, text);
        const FriendsPage page = co_await std::move(call);
        if (!*alive)
            co_return;
        // The text may have changed during the fetch: an answer for "an" is dropped once the field
        // reads "ann". Both sides are trimmed, so added spaces alone don't discard it.
        if (searchText_.trimmed() == query) {
            const QString lowered = query.toLower();
            QList<UserSummary> matching;
            // Customer-service contacts are matched here, from the list already held, and go
            // before the server's page. "AN" finds "Anna" because both sides are lower-cased.
            for (const UserSummary& contact : customerService_) {
                if (userDisplayName(contact).toLower().contains(lowered))
                    matching.append(contact);
            }
            QList<UserSummary> found;
            for (const FriendItem& item : page.items)
                found.append(friendRowFromItem(item));
            rows_ = mergeContacts(matching, found);
            auto sync = syncRowRemarks(rows_);
            co_await std::move(sync);
            if (!*alive)
                co_return;
            // None after the last page, which makes loadMoreFriends() do nothing.
            nextCursor_ = page.nextCursor;
            errorKey_.reset();
        }
    } catch (const std::exception& error) {
        if (!*alive)
            co_return;
        errorKey_ = QString::fromLatin1(kLoadError);
        debugLog(kTag + QStringLiteral(" Search failed: ") + describeError(error));
    }
    searching_ = false;
    notifyIfActive();
}

QCoro::Task<void> ContactsViewModel::loadMoreFriends()
{
    const QString query = searchText_.trimmed();
    // A blank query means the full list is shown, a missing cursor means no further page, and
    // searching_ keeps two calls from fetching the same page.
    if (query.isEmpty() || !nextCursor_ || searching_)
        co_return;
    const Alive alive = alive_;
    searching_ = true;
    notifyIfActive();
    const std::optional<QString> cursor = nextCursor_;
    const std::optional<qint64> limit = kSearchPageSize;
    const std::optional<QString> text = query;
    try {
        auto call = services_.friends->fetchFriendsPage(cursor, limit, text);
        const FriendsPage page = co_await std::move(call);
        if (!*alive)
            co_return;
        if (searchText_.trimmed() == query) {
            QList<UserSummary> fresh;
            for (const FriendItem& item : page.items)
                fresh.append(friendRowFromItem(item));
            auto sync = syncRowRemarks(fresh);
            co_await std::move(sync);
            if (!*alive)
                co_return;
            // Merged into rows_ as it is after the waits, so presence changes made meanwhile are
            // kept. A user already listed keeps the present row and place.
            rows_ = mergeContacts(rows_, fresh);
            nextCursor_ = page.nextCursor;
        }
    } catch (const std::exception& error) {
        if (!*alive)
            co_return;
        // Only logged: the rows stay, and the unchanged cursor lets the same page be asked for
        // again.
        debugLog(kTag + QStringLiteral(" Next page failed: ") + describeError(error));
    }
    searching_ = false;
    notifyIfActive();
}

// ---------------------------------------------------------------- live updates

void ContactsViewModel::onFriendEvent(const QJsonObject& payload)
{
    const QJsonValue remarkValue = payload.value(QStringLiteral("remark"));
    // A missing or null remark is valid and becomes nullopt. Any other non-text value, such as 5,
    // drops the whole event, including the reload at the end.
    if (!remarkValue.isUndefined() && !remarkValue.isNull() && !remarkValue.isString()) {
        debugLog(kTag + QStringLiteral(" Dropped a friend event whose remark is no text"));
        return;
    }
    std::optional<QString> remark;
    if (remarkValue.isString())
        remark = remarkValue.toString();
    const QString event = payload.value(QStringLiteral("event")).toString();
    // The store is told before the reload, so new remarks needn't wait for the server.
    // "friend:added" carries the id inside its user object, the other two at the top level.
    if (services_.remarks) {
        if (event == QLatin1String("friend:remark")) {
            const QString userId = textFormOf(payload, QStringLiteral("userId"));
            if (!userId.isEmpty())
                services_.remarks->setRemark(userId, remark);
        } else if (event == QLatin1String("friend:added")) {
            const QJsonValue user = payload.value(QStringLiteral("user"));
            const QString userId = textFormOf(user.toObject(), QStringLiteral("id"));
            if (user.isObject() && !userId.isEmpty())
                services_.remarks->setRemark(userId, remark);
        } else if (event == QLatin1String("friend:removed")) {
            const QString userId = textFormOf(payload, QStringLiteral("userId"));
            if (!userId.isEmpty())
                services_.remarks->setRemark(userId, std::nullopt);
        }
    }
    // Reached for unknown event names and missing ids as well, since the fetched list settles what
    // changed.
    startLoad();
}

void ContactsViewModel::onPresence(const QJsonObject& payload)
{
    const std::optional<PresenceUpdate> update = parsePresenceUpdate(payload);
    if (!update)
        return;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->id != update->userId)
            continue;
        // Ids are unique in rows_, so the first match decides. An unchanged state returns without
        // a notification.
        if (rows_[i]->online == update->online)
            return;
        QList<UserSummary> rows = rows_;
        UserSummary::Changes changes;
        changes.online = update->online;
        rows[i] = rows[i].copyWith(changes);
        rows_ = rows;
        notifyIfActive();
        return;
    }
}

void ContactsViewModel::onRemarksChanged()
{
    // The store can't be null here, as this handler is connected only when there is one.
    const FriendRemarkStore& store = *services_.remarks;
    bool changed = false;
    const auto refreshed = [&](const UserSummary& user) {
        // No entry means the store knows nothing of this user, so the row's own remark stays. An
        // entry without a remark is different: it clears the row's remark.
        if (!store.hasRemarkEntry(user->id))
            return user;
        const std::optional<QString> remark = store.remarkOf(user->id);
        // Equal remarks leave changed unset. When a sync merely hands the store what the rows
        // already show, no needless notification follows.
        if (remark == userRemarkOrNull(user))
            return user;
        changed = true;
        UserSummary::Changes changes;
        // An unset remark field can't say "remove it", so removal has its own flag.
        if (remark)
            changes.remark = remark;
        else
            changes.clearRemark = true;
        return user.copyWith(changes);
    };
    QList<UserSummary> rows;
    for (const UserSummary& row : rows_)
        rows.append(refreshed(row));
    QList<UserSummary> customerService;
    for (const UserSummary& contact : customerService_)
        customerService.append(refreshed(contact));
    QList<FriendRequestEntry> requests;
    for (const FriendRequestEntry& entry : incomingRequests_) {
        FriendRequestEntry copy = entry;
        copy.user = refreshed(entry.user);
        requests.append(copy);
    }
    if (!changed)
        return;
    rows_ = rows;
    customerService_ = customerService;
    incomingRequests_ = requests;
    notifyIfActive();
}

// ---------------------------------------------------------------- row actions

QCoro::Task<bool> ContactsViewModel::acceptRequest(FriendRequestEntry entry)
{
    co_return co_await respond(std::move(entry), true);
}

QCoro::Task<bool> ContactsViewModel::declineRequest(FriendRequestEntry entry)
{
    co_return co_await respond(std::move(entry), false);
}

QCoro::Task<bool> ContactsViewModel::respond(FriendRequestEntry entry, bool accept)
{
    const QString id = entry.id;
    // A second tap while the first answer is under way returns false and sends nothing.
    if (requestsInFlight_.contains(id))
        co_return false;
    const Alive alive = alive_;
    requestsInFlight_.insert(id);
    lastError_.reset();
    std::exception_ptr failure;
    try {
        if (accept) {
            auto call = services_.friends->acceptRequest(id);
            co_await std::move(call);
        } else {
            auto call = services_.friends->declineRequest(id);
            co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The object is gone, so only the outcome is returned and no member is touched.
    if (!*alive)
        co_return !failure;
    requestsInFlight_.remove(id);
    if (failure) {
        lastError_ = toApiError(failure);
        debugLog(kTag + QStringLiteral(" Request answer failed: ") + describeError(failure));
        notifyIfActive();
        co_return false;
    }
    QList<FriendRequestEntry> requests;
    // Filters the list as it is after the wait, so requests that a load brought in meanwhile are
    // kept.
    for (const FriendRequestEntry& request : incomingRequests_) {
        if (request.id != id)
            requests.append(request);
    }
    incomingRequests_ = requests;
    if (accept) {
        // A load may have listed the new friend during the wait; adding the row again would break
        // the rule of one row per id.
        bool listed = false;
        for (const UserSummary& row : rows_)
            listed = listed || row->id == entry.user->id;
        if (!listed) {
            QList<UserSummary> rows = rows_;
            rows.append(entry.user);
            rows_ = rows;
        }
    }
    notifyIfActive();
    co_return true;
}

QCoro::Task<bool> ContactsViewModel::deleteFriend(UserSummary user)
{
    co_return co_await removeRow(std::move(user), false);
}

QCoro::Task<bool> ContactsViewModel::blockUser(UserSummary user)
{
    co_return co_await removeRow(std::move(user), true);
}

QCoro::Task<bool> ContactsViewModel::removeRow(UserSummary user, bool block)
{
    const Alive alive = alive_;
    const QString id = user->id;
    // Remembers the row and its position for a refusal. The copy is cheap, since QList shares its
    // data until one side is written to.
    const QList<UserSummary> before = rows_;
    lastError_.reset();
    QList<UserSummary> rows;
    for (const UserSummary& row : rows_) {
        if (row->id != id)
            rows.append(row);
    }
    rows_ = rows;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        if (block) {
            auto call = services_.blocks->block(id);
            co_await std::move(call);
        } else {
            auto call = services_.friends->removeFriend(id);
            co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return !failure;
    if (!failure) {
        // The remark is dropped only once the server has agreed, so a refused action leaves it in
        // the store.
        if (services_.remarks)
            services_.remarks->setRemark(id, std::nullopt);
        co_return true;
    }
    rows_ = before;
    errorKey_ = QString::fromLatin1(kLoadError);
    lastError_ = toApiError(failure);
    debugLog(kTag + QStringLiteral(" Row action failed: ") + describeError(failure));
    notifyIfActive();
    co_return false;
}

QCoro::Task<ConversationDto> ContactsViewModel::openDirectConversation(QString userId)
{
    // Thrown inside a coroutine, so the caller meets the error when it awaits the task, not at the
    // call itself.
    if (openingConversation_)
        throw StateError(QStringLiteral("A direct conversation is being opened already"));
    const Alive alive = alive_;
    openingConversation_ = true;
    notifyIfActive();
    std::exception_ptr failure;
    std::optional<ConversationDto> conversation;
    try {
        auto call = services_.conversations->openDirect(userId);
        conversation = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared after success and failure alike and before the rethrow; otherwise one failed attempt
    // would block all later ones.
    if (*alive) {
        openingConversation_ = false;
        notifyIfActive();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Always filled at this point, because a failed call has already left through the rethrow.
    const ConversationDto& opened = *conversation;
    co_return opened;
}

}  // namespace quillo
