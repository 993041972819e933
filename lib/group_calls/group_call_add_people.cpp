/*
 * Pages through the group members reported as outside one call and splits them into people who can
 * still be invited and people rung recently. A fetch replaces the list with a first page, loadMore
 * appends the page after the stored cursor, and both build their query in one place. Invitation
 * times come from two maps, one handed in by the call and one read from the server's pages, which
 * are merged and aged only when the lists are read. A generation counter settles which load may
 * write the list. The object must be owned by a shared_ptr, because its loads take
 * shared_from_this.
 */
#include "lib/group_calls/group_call_add_people.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/group_calls/group_call_members.h"
#include "lib/transport/repositories/group_repository.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallAddPeople");

}  // namespace

GroupCallAddPeople::GroupCallAddPeople(std::shared_ptr<GroupRepository> groups, QString groupId, QString callId,
                                       std::shared_ptr<Clock> clock)
    : groups_(std::move(groups)), groupId_(std::move(groupId)), callId_(std::move(callId)),
      clock_(clock ? std::move(clock) : processGroupCallClock())
{
}

GroupCallAddPeople::~GroupCallAddPeople() = default;

QDateTime GroupCallAddPeople::now() const
{
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->wallNow());
    return QDateTime::fromMSecsSinceEpoch(wall.count(), Qt::UTC);
}

// Reads the query at the moment of the call, so a page reflects the text current when it was
// requested. The exception for a missing repository surfaces at the caller's co_await, inside its
// try block, and so ends up as an ordinary load error.
QCoro::Task<GroupMembersPage> GroupCallAddPeople::request(std::optional<QString> cursor)
{
    MemberListOptions options;
    options.notInCall = callId_;
    if (!query_.isEmpty())
        options.q = query_;
    options.limit = kPageSize;
    options.lang = QStringLiteral("en");
    // This copy lives in the coroutine frame and keeps the repository alive while the request is
    // suspended.
    const std::shared_ptr<GroupRepository> groups = groups_;
    if (!groups)
        throw std::runtime_error("no group repository");
    auto fetching = groups->memberListQuery(std::move(cursor), groupId_, options);
    co_return co_await std::move(fetching);
}

QCoro::Task<void> GroupCallAddPeople::fetch(bool reset)
{
    if (loading_) {
        debugLog(QStringLiteral("[GroupCallAddPeople] fetch skipped: already loading groupId=") + groupId_);
        co_return;
    }
    // Holds the object until the coroutine ends; otherwise the last outside owner could release it
    // during the await and the code below would write to freed members.
    const std::shared_ptr<GroupCallAddPeople> self = shared_from_this();
    // Raised before the first suspension, so a loadMore already waiting finds a different number
    // on resuming and discards its result.
    ++generation_;
    loading_ = true;
    hasError_ = false;
    error_.reset();
    // Without a reset the old list stays visible while loading and survives a failure; with one it
    // empties at once.
    if (reset) {
        items_.clear();
        nextCursor_.reset();
        hasMore_ = false;
        loaded_ = false;
    }
    notifyIfActive();
    debugLog(QStringLiteral("[GroupCallAddPeople] fetch groupId=") + groupId_ + QStringLiteral(" notInCallId=") +
             callId_ + QStringLiteral(" query=") + query_);
    try {
        auto fetching = request(std::nullopt);
        const GroupMembersPage page = co_await std::move(fetching);
        items_ = groupCallMembersOf(page);
        serverInvitations_ = groupCallInvitationsOf(page, now());
        // Whom the call still believes rung but the server no longer does
        // leaves the invited people.
        for (const GroupMemberDto& entry : page.items) {
            // Only people on this page are judged. If the call rang A and B and the page lists A
            // as not invited, A is removed while B, not on the page, stays.
            const QString userId = groupCallEntryUserId(entry);
            if (!userId.isEmpty() && !isInvitedToGroupCall(entry))
                localInvitations_.remove(userId);
        }
        nextCursor_ = page.nextCursor;
        hasMore_ = hasNextGroupCallPage(page);
        loaded_ = true;
        debugLog(QStringLiteral("[GroupCallAddPeople] result items=") + QString::number(page.items.size()) +
                 QStringLiteral(" members=") + QString::number(items_.size()) + QStringLiteral(" candidates=") +
                 QString::number(candidates().size()) + QStringLiteral(" invited=") +
                 QString::number(invitedPeople().size()));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        hasError_ = true;
        error_ = toApiError(failure);
        debugLog(QStringLiteral("[GroupCallAddPeople] fetch failed groupId=") + groupId_ + QStringLiteral(" error=") +
                 describeError(failure));
    }
    // Reached on success and on failure alike; a flag left set would make each later fetch return
    // at the guard.
    loading_ = false;
    notifyIfActive();
}

QCoro::Task<void> GroupCallAddPeople::loadMore()
{
    if (loadingMore_ || loading_ || !hasMore_)
        co_return;
    const std::shared_ptr<GroupCallAddPeople> self = shared_from_this();
    const int generation = generation_;
    loadingMore_ = true;
    notifyIfActive();
    try {
        auto fetching = request(nextCursor_);
        const GroupMembersPage page = co_await std::move(fetching);
        // A fetch that started meanwhile owns the list now.
        if (generation == generation_) {
            // Appends and merges where fetch replaces, so people and invitations from earlier
            // pages remain; for a user already in the map the newer time wins.
            items_.append(groupCallMembersOf(page));
            const QHash<QString, QDateTime> invitations = groupCallInvitationsOf(page, now());
            for (auto it = invitations.cbegin(); it != invitations.cend(); ++it)
                serverInvitations_.insert(it.key(), it.value());
            nextCursor_ = page.nextCursor;
            hasMore_ = hasNextGroupCallPage(page);
            error_.reset();
            debugLog(QStringLiteral("[GroupCallAddPeople] loadMore groupId=") + groupId_ + QStringLiteral(" items=") +
                     QString::number(page.items.size()) + QStringLiteral(" members=") + QString::number(items_.size()) +
                     QStringLiteral(" candidates=") + QString::number(candidates().size()) +
                     QStringLiteral(" invited=") + QString::number(invitedPeople().size()));
        }
    } catch (...) {
        // A failure of an outdated page is ignored too, so it can't mark the newer list as failed.
        if (generation == generation_) {
            hasError_ = true;
            error_ = toApiError(std::current_exception());
        }
    }
    loadingMore_ = false;
    notifyIfActive();
}

void GroupCallAddPeople::setQuery(const QString& text)
{
    const QString lowered = text.trimmed().toLower();
    // Text that differs only in case or outer spaces neither restarts the wait nor notifies: after
    // "ann", " Ann " changes nothing.
    if (lowered == query_.toLower())
        return;
    // Each real change restarts the wait, so edits at 0 ms and 200 ms lead to one search, at 550
    // ms.
    searchTimer_.reset();
    query_ = lowered;
    // The callback holds no ownership, so a pending search doesn't prolong the object's life.
    const std::weak_ptr<GroupCallAddPeople> weak = weak_from_this();
    searchTimer_ = clock_->start(kSearchDelay, [weak] {
        const std::shared_ptr<GroupCallAddPeople> self = weak.lock();
        if (!self || self->isDisposed())
            return;
        startDetached(self->fetch(true), kTag, QStringLiteral("search"));
    });
    notifyIfActive();
}

void GroupCallAddPeople::toggle(const QString& userId)
{
    if (selected_.contains(userId)) {
        selected_.removeAll(userId);
        selectedUsers_.remove(userId);
    } else {
        selected_.append(userId);
        // Kept as listed now: a later search may no longer list them.
        for (const GroupMember& member : std::as_const(items_)) {
            if (member.user->id == userId) {
                selectedUsers_.insert(userId, member.user);
                break;
            }
        }
    }
    notifyIfActive();
}

QList<UserSummary> GroupCallAddPeople::selectedPeople() const
{
    QList<UserSummary> people;
    for (const QString& id : selected_) {
        // An id picked while it wasn't in the list has no stored user and is left out here, though
        // it still counts as selected.
        if (const auto found = selectedUsers_.constFind(id); found != selectedUsers_.cend())
            people.append(found.value());
    }
    return people;
}

void GroupCallAddPeople::setInvitedAt(const QHash<QString, QDateTime>& invitations)
{
    localInvitations_ = invitations;
    notifyIfActive();
}

QHash<QString, QDateTime> GroupCallAddPeople::recentInvitations() const
{
    QHash<QString, QDateTime> joined = localInvitations_;
    // Server times are inserted last and replace the call's own time for the same user.
    for (auto it = serverInvitations_.cbegin(); it != serverInvitations_.cend(); ++it)
        joined.insert(it.key(), it.value());
    const QDateTime current = now();
    const qint64 lifetimeMs = std::chrono::milliseconds(kGroupCallInvitationLifetime).count();
    for (auto it = joined.begin(); it != joined.end();) {
        // The limit is exclusive: with a 45 s lifetime, an invitation 44,999 ms old stays and one
        // 45,000 ms old goes. A time ahead of the local clock gives a negative age and stays.
        if (it.value().msecsTo(current) >= lifetimeMs)
            it = joined.erase(it);
        else
            ++it;
    }
    return joined;
}

// Lists only people among the loaded items, in list order, and ignores the search text.
QList<UserSummary> GroupCallAddPeople::invitedPeople() const
{
    const QHash<QString, QDateTime> recent = recentInvitations();
    QList<UserSummary> people;
    for (const GroupMember& member : items_) {
        if (recent.contains(member.user->id))
            people.append(member.user);
    }
    return people;
}

QList<UserSummary> GroupCallAddPeople::candidates() const
{
    const QHash<QString, QDateTime> recent = recentInvitations();
    QList<UserSummary> people;
    for (const GroupMember& member : items_) {
        if (recent.contains(member.user->id))
            continue;
        // The query is already lower-cased, so lowering the name is enough for a match regardless
        // of case. This narrows the loaded items before the server's answer arrives.
        if (!query_.isEmpty() && !userDisplayName(member.user).toLower().contains(query_))
            continue;
        people.append(member.user);
    }
    return people;
}

void GroupCallAddPeople::dispose()
{
    // Dropping the timer first cancels a waiting search; a load already in flight isn't cancelled
    // here and runs to its end.
    searchTimer_.reset();
    ViewModelBase::dispose();
}

}  // namespace quillo
