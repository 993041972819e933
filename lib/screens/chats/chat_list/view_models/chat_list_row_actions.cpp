// The row actions of the conversation list: each changes its row at once,
// sends one request and puts the row back when the request fails.
#include "lib/base/logger.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/repository_errors.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[ChatListViewModel]");

// Either mark is enough. A row with a pin time but a false flag counts as pinned, so toggling it
// sends an unpin.
template <typename Row> bool countsAsPinned(const Row& row)
{
    return row->pinnedAt.has_value() || row->pinned;
}

// A row that goes back after a failed removal: at its former place, or at
// the end when the list has become shorter meanwhile.
template <typename Row> void insertBack(QList<Row>& rows, int index, const Row& row)
{
    // A row taken from index 5 of a list that now has 3 rows goes in at 3, the end. An index equal
    // to the size is valid as it stands and appends too.
    if (index < 0 || index > rows.size())
        index = static_cast<int>(rows.size());
    rows.insert(index, row);
}

}  // namespace

// Writes a member, so a coroutine must have checked its alive flag after the wait before it calls
// this.
void ChatListViewModel::setActionError(std::exception_ptr error)
{
    actionError_ = toApiError(error);
    debugLog(kTag + QStringLiteral(" Action failed: ") + describeError(error));
}

// Only the id of the passed row is used. The state to toggle is read from the list, so a stale
// copy held by the caller cannot turn the toggle the wrong way.
QCoro::Task<bool> ChatListViewModel::togglePin(DirectConversation row)
{
    auto toggling = togglePinOf(row->id, false);
    co_return co_await std::move(toggling);
}

QCoro::Task<bool> ChatListViewModel::togglePin(GroupConversation row)
{
    auto toggling = togglePinOf(row->id, true);
    co_return co_await std::move(toggling);
}

// Changes the row locally, sends the request, then settles the row by the answer: the server's pin
// time on success, the kept row on failure. Returns false without a request, and without touching
// the last error, when the list has no such row.
QCoro::Task<bool> ChatListViewModel::togglePinOf(QString id, bool isGroup)
{
    // The coroutine holds its own copy of the flag, because after a wait the view model may be
    // gone and alive_ with it.
    const Alive alive = alive_;
    int index = directIndexOf(id);
    if (isGroup)
        index = groupIndexOf(id);
    if (index < 0)
        co_return false;
    actionError_.reset();
    bool wasPinned = false;
    std::optional<DirectConversation> keptDirect;
    std::optional<GroupConversation> keptGroup;
    if (isGroup) {
        keptGroup = groups_.at(index);
        wasPinned = countsAsPinned(*keptGroup);
        GroupConversation::Changes changes;
        changes.pinned = !wasPinned;
        // Flag and time change together, since countsAsPinned accepts either: a time left behind
        // would keep an unpinned row pinned. The local time stands in until the server answers.
        if (wasPinned)
            changes.clearPinnedAt = true;
        else
            changes.pinnedAt = localNow();
        QList<GroupConversation> rows = groups_;
        rows[index] = keptGroup->copyWith(changes);
        groups_ = rows;
    } else {
        keptDirect = direct_.at(index);
        wasPinned = countsAsPinned(*keptDirect);
        DirectConversation::Changes changes;
        changes.pinned = !wasPinned;
        if (wasPinned)
            changes.clearPinnedAt = true;
        else
            changes.pinnedAt = localNow();
        QList<DirectConversation> rows = direct_;
        rows[index] = keptDirect->copyWith(changes);
        direct_ = rows;
    }
    notifyIfActive();
    std::exception_ptr failure;
    std::optional<QDateTime> pinnedAt;
    try {
        if (wasPinned) {
            auto sending = services_.conversationRepository->unpin(id);
            pinnedAt = co_await std::move(sending);
        } else {
            auto sending = services_.conversationRepository->pin(id);
            pinnedAt = co_await std::move(sending);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the view model gone no member may be touched, so only the result of the request is
    // reported.
    if (!*alive)
        co_return !failure;
    if (failure)
        setActionError(failure);
    if (isGroup) {
        // The list may have been reloaded or reordered during the wait, so the old index is not
        // reused. A row that has left the list is not brought back.
        const int now = groupIndexOf(id);
        if (now >= 0) {
            QList<GroupConversation> rows = groups_;
            if (failure) {
                rows[now] = *keptGroup;
            } else {
                GroupConversation::Changes changes;
                // The time in the answer decides, not what was asked for: a pin answered without a
                // time leaves the row unpinned and clears the local time. The change is applied to
                // the row as it is now, which keeps what else was updated meanwhile.
                changes.pinned = pinnedAt.has_value();
                if (pinnedAt)
                    changes.pinnedAt = pinnedAt;
                else
                    changes.clearPinnedAt = true;
                rows[now] = rows.at(now).copyWith(changes);
            }
            groups_ = rows;
        }
    } else {
        const int now = directIndexOf(id);
        if (now >= 0) {
            QList<DirectConversation> rows = direct_;
            if (failure) {
                rows[now] = *keptDirect;
            } else {
                // The same settling as for a group, on the direct list.
                DirectConversation::Changes changes;
                changes.pinned = pinnedAt.has_value();
                if (pinnedAt)
                    changes.pinnedAt = pinnedAt;
                else
                    changes.clearPinnedAt = true;
                rows[now] = rows.at(now).copyWith(changes);
            }
            direct_ = rows;
        }
    }
    notifyIfActive();
    co_return !failure;
}

QCoro::Task<bool> ChatListViewModel::toggleMute(DirectConversation row, std::optional<MuteDuration> duration)
{
    auto toggling = toggleMuteOf(row->id, false, duration);
    co_return co_await std::move(toggling);
}

QCoro::Task<bool> ChatListViewModel::toggleMute(GroupConversation row, std::optional<MuteDuration> duration)
{
    auto toggling = toggleMuteOf(row->id, true, duration);
    co_return co_await std::move(toggling);
}

// Flips the flag at once and leaves it so when the request succeeds, with no second update. The
// duration matters only for muting; an unmute ignores it.
QCoro::Task<bool> ChatListViewModel::toggleMuteOf(QString id, bool isGroup, std::optional<MuteDuration> duration)
{
    const Alive alive = alive_;
    int index = directIndexOf(id);
    if (isGroup)
        index = groupIndexOf(id);
    if (index < 0)
        co_return false;
    actionError_.reset();
    bool wasMuted = false;
    if (isGroup) {
        wasMuted = groups_.at(index)->muted;
        GroupConversation::Changes changes;
        changes.muted = !wasMuted;
        QList<GroupConversation> rows = groups_;
        rows[index] = rows.at(index).copyWith(changes);
        groups_ = rows;
    } else {
        wasMuted = direct_.at(index)->muted;
        DirectConversation::Changes changes;
        changes.muted = !wasMuted;
        QList<DirectConversation> rows = direct_;
        rows[index] = rows.at(index).copyWith(changes);
        direct_ = rows;
    }
    notifyIfActive();
    std::exception_ptr failure;
    try {
        if (wasMuted) {
            auto sending = services_.conversationRepository->unmute(id);
            co_await std::move(sending);
        } else {
            // A caller that names no duration mutes for one hour.
            const MuteDuration chosen = duration.value_or(MuteDuration::OneHour);
            auto sending = services_.conversationRepository->mute(chosen, id);
            co_await std::move(sending);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Success needs nothing more, and a view model that is gone must not be touched. Past this
    // line the request has failed and the object is alive.
    if (!failure || !*alive)
        co_return !failure;
    setActionError(failure);
    if (isGroup) {
        const int now = groupIndexOf(id);
        if (now >= 0) {
            GroupConversation::Changes changes;
            // Puts back the flag alone, on the row found now, so a new message or unread count
            // that arrived during the wait survives the failure.
            changes.muted = wasMuted;
            QList<GroupConversation> rows = groups_;
            rows[now] = rows.at(now).copyWith(changes);
            groups_ = rows;
        }
    } else {
        const int now = directIndexOf(id);
        if (now >= 0) {
            DirectConversation::Changes changes;
            changes.muted = wasMuted;
            QList<DirectConversation> rows = direct_;
            rows[now] = rows.at(now).copyWith(changes);
            direct_ = rows;
        }
    }
    notifyIfActive();
    co_return false;
}

// The outcome is empty both for a row that is not in the list and for a failed request. Only the
// failure sets actionError_, and it is not thrown to the caller, unlike one case of the group form
// below.
QCoro::Task<std::optional<DeleteConversationOutcome>> ChatListViewModel::deleteConversation(DirectConversation row)
{
    const Alive alive = alive_;
    const QString id = row->id;
    const int index = directIndexOf(id);
    std::optional<DeleteConversationOutcome> outcome;
    if (index < 0)
        co_return outcome;
    actionError_.reset();
    // Kept from the list and not from the argument, so a failed request brings back the row as it
    // was last shown.
    const DirectConversation kept = direct_.at(index);
    QList<DirectConversation> rows = direct_;
    rows.removeAt(index);
    direct_ = rows;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        auto deleting = services_.conversationRepository->deleteConversation(id);
        outcome = co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive) {
        setActionError(failure);
        QList<DirectConversation> restored = direct_;
        insertBack(restored, index, kept);
        direct_ = restored;
        notifyIfActive();
    }
    co_return outcome;
}

// Works like the direct form, except that a refusal because the owner must first transfer the
// group is thrown on to the caller, after the row is back in the list.
QCoro::Task<std::optional<DeleteConversationOutcome>> ChatListViewModel::deleteConversation(GroupConversation row)
{
    const Alive alive = alive_;
    const QString id = row->id;
    const int index = groupIndexOf(id);
    std::optional<DeleteConversationOutcome> outcome;
    if (index < 0)
        co_return outcome;
    actionError_.reset();
    const GroupConversation kept = groups_.at(index);
    QList<GroupConversation> rows = groups_;
    rows.removeAt(index);
    groups_ = rows;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        auto deleting = services_.conversationRepository->deleteConversation(id);
        outcome = co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return outcome;
    // The row is restored before anything is thrown, so the caller that catches the error finds
    // the list complete.
    if (*alive) {
        setActionError(failure);
        QList<GroupConversation> restored = groups_;
        insertBack(restored, index, kept);
        groups_ = restored;
        notifyIfActive();
    }
    try {
        // Throwing the kept error again sorts it by type. The owner's case leaves the coroutine
        // even if the view model is gone; other errors end here, and the empty outcome is
        // returned.
        std::rethrow_exception(failure);
    } catch (const OwnerMustTransferError&) {
        throw;
    } catch (...) {
    }
    co_return outcome;
}

// Does not take the row out beforehand: it stays until the server has removed the friend and the
// reload brings a new list. A failure therefore has nothing to put back. A blank peer id is
// refused before any request.
QCoro::Task<bool> ChatListViewModel::removeFriend(DirectConversation row)
{
    const Alive alive = alive_;
    const QString peerId = row->peer->id;
    if (peerId.trimmed().isEmpty())
        co_return false;
    actionError_.reset();
    std::exception_ptr failure;
    try {
        auto removing = services_.friendsRepository->removeFriend(peerId);
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (*alive)
            setActionError(failure);
        co_return false;
    }
    // The friend is removed by now, so the answer is true even though there is no list left to
    // reload.
    if (!*alive)
        co_return true;
    // The reload uses the filters in force now, after the wait, so the user's current selection is
    // kept.
    const std::optional<QString> filter = filter_;
    const std::optional<QString> type = typeFilter_;
    auto loading = load(filter, type);
    co_await std::move(loading);
    co_return true;
}

// Takes the row out at once and brings it back at its former place if the request fails. On
// success it stays out without a reload.
QCoro::Task<bool> ChatListViewModel::blockPeer(DirectConversation row)
{
    const Alive alive = alive_;
    const QString peerId = row->peer->id;
    const QString id = row->id;
    // The relationship is compared in upper case, so "blocked" is refused as well as "BLOCKED". A
    // missing one reads as empty and counts as not blocked.
    if (peerId.trimmed().isEmpty() || row->relationship.value_or(QString()).toUpper() == QLatin1String("BLOCKED"))
        co_return false;
    const int index = directIndexOf(id);
    if (index < 0)
        co_return false;
    actionError_.reset();
    const DirectConversation kept = direct_.at(index);
    QList<DirectConversation> rows = direct_;
    rows.removeAt(index);
    direct_ = rows;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        auto blocking = services_.blockRepository->block(peerId);
        co_await std::move(blocking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    if (*alive) {
        setActionError(failure);
        QList<DirectConversation> restored = direct_;
        insertBack(restored, index, kept);
        direct_ = restored;
        notifyIfActive();
    }
    co_return false;
}

// Unlike blocking, this keeps the row in the list and changes only its relationship, so a failure
// replaces the row instead of inserting it.
QCoro::Task<bool> ChatListViewModel::unblockPeer(DirectConversation row)
{
    const Alive alive = alive_;
    const QString peerId = row->peer->id;
    const QString id = row->id;
    if (peerId.trimmed().isEmpty())
        co_return false;
    const int index = directIndexOf(id);
    if (index < 0)
        co_return false;
    actionError_.reset();
    const DirectConversation kept = direct_.at(index);
    DirectConversation::Changes changes;
    changes.relationship = QStringLiteral("NONE");
    QList<DirectConversation> rows = direct_;
    rows[index] = kept.copyWith(changes);
    direct_ = rows;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        auto unblocking = services_.blockRepository->unblock(peerId);
        co_await std::move(unblocking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    if (*alive) {
        setActionError(failure);
        // The row is searched for again, as its position may have changed during the wait. If it
        // has left the list, only the error is recorded.
        const int now = directIndexOf(id);
        if (now >= 0) {
            QList<DirectConversation> restored = direct_;
            restored[now] = kept;
            direct_ = restored;
        }
        notifyIfActive();
    }
    co_return false;
}

QCoro::Task<bool> ChatListViewModel::acceptFriendRequest(FriendRequestEntry request)
{
    auto answering = answerFriendRequest(request.id, true);
    co_return co_await std::move(answering);
}

QCoro::Task<bool> ChatListViewModel::declineFriendRequest(FriendRequestEntry request)
{
    auto answering = answerFriendRequest(request.id, false);
    co_return co_await std::move(answering);
}

// One answer per request may be under way: a second press, accept or decline, returns false and
// leaves the last error as it was. Different requests can be answered side by side. The entry
// stays listed until the server has agreed.
QCoro::Task<bool> ChatListViewModel::answerFriendRequest(QString requestId, bool accept)
{
    if (friendRequestsInFlight_.contains(requestId))
        co_return false;
    const Alive alive = alive_;
    friendRequestsInFlight_.insert(requestId);
    actionError_.reset();
    std::exception_ptr failure;
    try {
        if (accept) {
            auto accepting = services_.friendsRepository->acceptRequest(requestId);
            co_await std::move(accepting);
        } else {
            auto declining = services_.friendsRepository->declineRequest(requestId);
            co_await std::move(declining);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return !failure;
    // Taken out on success and failure alike; otherwise a request that failed once could never be
    // answered again.
    friendRequestsInFlight_.remove(requestId);
    if (failure) {
        setActionError(failure);
        co_return false;
    }
    QList<FriendRequestEntry> requests = requests_;
    // Removes by id from the list as it is now. If a reload has already dropped the entry, nothing
    // happens.
    requests.removeIf([&requestId](const FriendRequestEntry& entry) { return entry.id == requestId; });
    requests_ = requests;
    notifyIfActive();
    // Accepting reloads the conversations, declining does not. The reload is started without
    // waiting for it, so true comes back at once. The disposed state is checked after the
    // notification, because a listener may have ended the view model.
    if (accept && !isDisposed())
        start(load(filter_, typeFilter_), QStringLiteral("Reload after accept"));
    co_return true;
}

}  // namespace quillo
