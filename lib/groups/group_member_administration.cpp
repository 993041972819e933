// The member administration of GroupDetailViewModel: removal, chat ban, role,
// ownership and additions, and the members screen's paging.

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QDateTime>
#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

// Called inside the try blocks below, so a missing repository takes the same path as a failed
// request and ends up in lastError_ instead of leaving the coroutine as an exception.
std::shared_ptr<GroupRepository> requireGroups(const std::shared_ptr<GroupRepository>& groups)
{
    if (!groups)
        throw StateError(QStringLiteral("No group repository."));
    return groups;
}

}  // namespace

bool isMemberMuted(const GroupMember& member, const Clock& clock)
{
    // An explicit flag outranks the end time: with chatBanned false, a chatBannedUntil in the
    // future still gives false.
    if (member.chatBanned)
        return *member.chatBanned;
    if (!member.chatBannedUntil || !member.chatBannedUntil->isValid())
        return false;
    const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
    // The end itself is no longer muted: with an end at 5000 ms, a clock at 4999 gives true and
    // one at 5000 gives false.
    return member.chatBannedUntil->toMSecsSinceEpoch() > nowMs;
}

// Claims the view model for one member operation. The claim covers the whole group, not just this
// member, so a second operation on anybody else is refused too. A caller that gets false must
// return without calling endMemberOperation(), which would release the claim of the operation
// still running.
bool GroupDetailViewModel::beginMemberOperation(const QString& userId)
{
    if (busyMemberId_)
        return false;
    lastError_.reset();
    busyMemberId_ = userId;
    notifyIfActive();
    return true;
}

// Counterpart of beginMemberOperation(): a null failure means success, and the return value is
// what the operation answers its caller.
bool GroupDetailViewModel::endMemberOperation(std::exception_ptr failure)
{
    if (failure) {
        // The failure is recorded before the busy id goes, because the log line still reads that
        // id and listeners told below should find the error in place.
        lastError_ = toApiError(failure);
        debugLog(QStringLiteral("[%1] member operation on %2 failed: %3")
                     .arg(kTag, busyMemberId_.value_or(QString()), describeError(failure)));
    }
    busyMemberId_.reset();
    notifyIfActive();
    return !failure;
}

QCoro::Task<bool> GroupDetailViewModel::removeMember(QString userId)
{
    if (!beginMemberOperation(userId))
        co_return false;
    // The view model can be destroyed while the request is out. The QPointer turns null then, so
    // after each await the members are reached through self and only once it has been checked.
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = requireGroups(services_.groups);
        auto call = groups->removeMember(id, userId);
        co_await std::move(call);
    } catch (...) {
        // Kept for later, so that self is checked before the failure is written into the view
        // model.
        failure = std::current_exception();
    }
    // With the view model gone there is no state left to update, but the caller still learns
    // whether the request succeeded.
    if (!self)
        co_return !failure;
    if (failure)
        co_return self->endMemberOperation(failure);
    // The member records and the user summaries are two separate lists, so the removed user has to
    // be taken out of both.
    QList<GroupMember> members;
    for (const GroupMember& member : self->group_->members) {
        if (member.user->id != userId)
            members << member;
    }
    QList<UserSummary> users;
    for (const UserSummary& user : self->group_->memberUsers) {
        if (user->id != userId)
            users << user;
    }
    GroupConversation::Changes changes;
    changes.members = members;
    changes.memberUsers = users;
    // The known total is lowered by one because the loaded list may be shorter than the group:
    // with a total of 50 and 20 users loaded the result is 49, not 19. A total that is missing or
    // 0 is replaced by the length of the filtered list.
    if (self->memberCount_ && *self->memberCount_ > 0)
        self->memberCount_ = *self->memberCount_ - 1;
    else
        self->memberCount_ = users.size();
    changes.memberCount = self->memberCount_;
    self->group_ = self->group_.copyWith(changes);
    // The busy id stays set until the snapshot is written, so no other member operation can start
    // in between.
    auto writing = self->writeAccessSnapshot();
    co_await std::move(writing);
    // The removal itself has already succeeded, so the answer is true even without a view model.
    if (!self)
        co_return true;
    co_return self->endMemberOperation(nullptr);
}

QCoro::Task<bool> GroupDetailViewModel::setMemberChatBan(QString userId, bool banned)
{
    if (!beginMemberOperation(userId))
        co_return false;
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = requireGroups(services_.groups);
        auto call = groups->setMemberChatBan(id, userId, banned);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure)
        co_return self->endMemberOperation(failure);
    QList<GroupMember> members = self->group_->members;
    GroupMember::Changes ban;
    ban.chatBanned = banned;
    // Lifting a ban also asks for the stored end time to be cleared; setting one does not.
    ban.clearChatBannedUntil = !banned;
    for (GroupMember& member : members) {
        if (member.user->id == userId)
            member = member.copyWith(ban);
    }
    GroupConversation::Changes changes;
    changes.members = members;
    self->group_ = self->group_.copyWith(changes);
    co_return self->endMemberOperation(nullptr);
}

QCoro::Task<bool> GroupDetailViewModel::setMemberRole(QString userId, GroupRole role)
{
    if (!beginMemberOperation(userId))
        co_return false;
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    // Any role other than Admin is sent as MEMBER. Ownership is handed over by
    // transferOwnership(), not here.
    QString wire = QStringLiteral("MEMBER");
    if (role == GroupRole::Admin)
        wire = QStringLiteral("ADMIN");
    // Filled only when the request returns, so it may be dereferenced only after the failure check
    // below.
    std::optional<GroupConversation> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = requireGroups(services_.groups);
        auto call = groups->setMemberRole(id, userId, wire);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure)
        co_return self->endMemberOperation(failure);
    // Removal and chat ban edit the local lists themselves; here the group in the answer is taken
    // over instead.
    auto taking = self->takeAdministeredGroup(*answer);
    co_await std::move(taking);
    if (!self)
        co_return true;
    co_return self->endMemberOperation(nullptr);
}

QCoro::Task<bool> GroupDetailViewModel::transferOwnership(QString userId)
{
    if (!beginMemberOperation(userId))
        co_return false;
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    std::optional<GroupConversation> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = requireGroups(services_.groups);
        auto call = groups->transferOwnership(id, userId);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure)
        co_return self->endMemberOperation(failure);
    // As with a role change, the new state comes from the answer, and the busy id is held until it
    // has been taken over.
    auto taking = self->takeAdministeredGroup(*answer);
    co_await std::move(taking);
    if (!self)
        co_return true;
    co_return self->endMemberOperation(nullptr);
}

// Shared end of role changes and ownership transfers: merges the answer, writes the snapshot, then
// reloads the members. The caller still has to end its member operation afterwards.
QCoro::Task<void> GroupDetailViewModel::takeAdministeredGroup(GroupConversation answer)
{
    QPointer<GroupDetailViewModel> self(this);
    // The answer is the group's detail: the conversation's own parts (the
    // recent messages, pin, mute, unread count) stay those of the record.
    group_ = group_.copyWith(groupDetailChanges(answer));
    // An answer without a count keeps the total known so far.
    if (group_->memberCount)
        memberCount_ = group_->memberCount;
    auto writing = writeAccessSnapshot();
    co_await std::move(writing);
    if (!self || self->isDisposed())
        co_return;
    // Detached, so the member operation can end without waiting for the reload.
    startDetached(self->loadMembersPage(true), kTag, QStringLiteral("members after administration"));
}

// Works outside the begin and end pair: busyMemberId_ is neither checked nor set, and lastError_
// is written here directly.
QCoro::Task<bool> GroupDetailViewModel::addMembers(QList<UserSummary> users)
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    QStringList ids;
    for (const UserSummary& user : users)
        ids << user->id;
    std::optional<GroupConversation> answer;
    try {
        const std::shared_ptr<GroupRepository> groups = requireGroups(services_.groups);
        auto call = groups->addMembers(id, ids);
        answer = co_await std::move(call);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        debugLog(QStringLiteral("[%1] adding members failed: %2").arg(kTag, describeError(failure)));
        if (self)
            self->lastError_ = toApiError(failure);
        co_return false;
    }
    // The users have been added by now, so a vanished view model does not turn the answer into a
    // failure.
    if (!self)
        co_return true;
    self->group_ = self->group_.copyWith(groupDetailChanges(*answer));
    self->memberCount_ = self->group_->memberUsers.size();
    auto writing = self->writeAccessSnapshot();
    co_await std::move(writing);
    if (!self)
        co_return true;
    self->notifyIfActive();
    // Checked after the notification, since a disposed view model should not start another load.
    if (!self->isDisposed())
        startDetached(self->loadMembersPage(true), kTag, QStringLiteral("members after addition"));
    co_return true;
}

QCoro::Task<void> GroupDetailViewModel::loadMoreMembers()
{
    // Safe to call repeatedly from a scrolling list: it does nothing while either kind of member
    // load runs or when no further page is left.
    if (loadingMembers_ || loadingMoreMembers_ || !membersHaveMore_)
        co_return;
    auto loading = loadMembersPage(false);
    co_await std::move(loading);
}

}  // namespace quillo
