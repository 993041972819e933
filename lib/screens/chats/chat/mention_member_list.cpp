/*
 * Turns a mention query into pages of group members. setQuery() clears the results and starts
 * loadMembersPage(), at once or from a debounce timer, and loadMoreIfNeeded() runs the same
 * coroutine with the stored cursor. An answer counts only if the object still lives, is not
 * disposed and the generation is the one noted before the wait. members_, cursor_ and total_
 * belong to the current query, while loaded_ and loadedOrder_ gather members across queries.
 */
#include "lib/screens/chats/chat/mention_member_list.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/repositories/group_repository.h"

#include <QSet>

namespace quillo {

namespace {

QString trimmedOr(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

}  // namespace

GroupMember mentionCandidateFromMember(const GroupMemberDto& member)
{
    const UserBriefDto user = member.user.value_or(UserBriefDto{});
    UserSummary::Fields fields;
    // A user id that is present wins even if it trims to nothing; loadMembersPage() leaves out
    // records with an empty id.
    if (member.userId)
        fields.id = member.userId->trimmed();
    else
        fields.id = trimmedOr(user.id);
    // Display name, then nickname, then "Unknown", so a blank name counts as missing.
    fields.displayName = trimmedOr(user.displayName);
    if (fields.displayName.isEmpty())
        fields.displayName = trimmedOr(user.nickname);
    if (fields.displayName.isEmpty())
        fields.displayName = QStringLiteral("Unknown");
    fields.remark = member.remark;
    fields.nickname = user.nickname;
    if (user.avatarUrl && !user.avatarUrl->trimmed().isEmpty())
        fields.avatarUrl = absoluteMediaUrl(user.avatarUrl);
    fields.bio = user.bio;
    fields.online = false;
    fields.isCustomerService = user.isCustomerService;
    fields.deleted = user.deletedAt.has_value() && user.deletedAt->isValid();
    // UserSummary blanks a deleted account's names, avatar and bio itself.
    GroupMember result;
    result.user = UserSummary(std::move(fields));
    result.role = parseGroupRole(member.role);
    result.joinedAt = member.joinedAt;
    result.historyVisibleFrom = member.historyVisibleFrom;
    result.chatBannedUntil = member.chatBannedUntil;
    result.chatBanned = member.chatBanned;
    return result;
}

MentionMemberList::MentionMemberList(QString groupId, std::shared_ptr<GroupRepository> groups,
                                     std::function<QString()> selfId, Clock* clock, QObject* parent)
    : QObject(parent), groupId_(std::move(groupId)), groups_(std::move(groups)), selfId_(std::move(selfId)),
      clock_(clock ? clock : &appClock())
{
}

// Waiting coroutines and timer callbacks hold their own reference to this flag and read it before
// they touch the object, which may be gone by then.
MentionMemberList::~MentionMemberList()
{
    *alive_ = false;
}

void MentionMemberList::dispose()
{
    disposed_ = true;
    cancelTimer();
}

void MentionMemberList::cancelTimer()
{
    timer_.reset();
}

// loading_ is set although no request runs yet: during the debounce the picker shows a spinner,
// not an empty result, and loadMoreIfNeeded() stays idle. The members gathered in loaded_ are left
// alone.
void MentionMemberList::resetResults()
{
    members_.clear();
    cursor_.reset();
    total_ = 0;
    error_.reset();
    loading_ = true;
    loadingMore_ = false;
    ++generation_;
}

void MentionMemberList::setQuery(const std::optional<QString>& query)
{
    if (disposed_)
        return;
    // Closing keeps the text and the members but clears active_, so that opening again with the
    // same text gets past the equality check below and loads afresh.
    if (!query) {
        cancelTimer();
        active_ = false;
        ++generation_;
        loading_ = false;
        loadingMore_ = false;
        emit changed();
        return;
    }
    const QString trimmed = query->trimmed();
    // Compared after trimming: going from "an" to "an " starts nothing.
    if (active_ && trimmed == query_)
        return;
    cancelTimer();
    active_ = true;
    query_ = trimmed;
    resetResults();
    emit changed();
    const std::shared_ptr<bool> alive = alive_;
    if (trimmed.isEmpty()) {
        startDetached(loadMembersPage(true), QStringLiteral("MentionMemberList"), QStringLiteral("loadMembersPage"));
        return;
    }
    // Each new query replaces the timer: changes at 0, 100 and 200 ms lead to one request at 500
    // ms.
    timer_ = clock_->start(kDebounce, [this, alive, trimmed] {
        if (!*alive)
            return;
        const bool current = !disposed_ && active_ && query_ == trimmed;
        timer_.reset();
        if (!current)
            return;
        startDetached(loadMembersPage(true), QStringLiteral("MentionMemberList"), QStringLiteral("loadMembersPage"));
    });
}

QCoro::Task<void> MentionMemberList::loadMembersPage(bool reset)
{
    // Lives in the coroutine's frame, so it can still be read after the object is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    if (disposed_ || !groups_)
        co_return;
    if (reset) {
        // A first page overrules whatever is still running, also when called directly as for a
        // retry. A next page keeps the generation it continues.
        ++generation_;
        loading_ = true;
    } else {
        loadingMore_ = true;
    }
    error_.reset();
    emit changed();
    // Read after changed(), whose listeners may set another query; the generation, query and
    // cursor used below then belong together.
    const int generation = generation_;
    MemberListOptions options;
    if (!query_.isEmpty())
        options.q = query_;
    options.limit = kPageSize;
    std::optional<QString> cursor;
    if (!reset)
        cursor = cursor_;
    const std::shared_ptr<GroupRepository> groups = groups_;
    const QString groupId = groupId_;
    std::optional<GroupMembersPage> page;
    // Keeps the error until after the check below, so a late failure is dropped just like a late
    // page.
    std::exception_ptr failure;
    try {
        auto fetch = groups->memberListQuery(cursor, groupId, options);
        page = co_await std::move(fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag comes first, as the other two tests read members. A dropped answer leaves the
    // loading flags to the request that replaced it.
    if (!*alive || disposed_ || generation != generation_)
        co_return;
    if (active_) {
        if (page) {
            QString me;
            if (selfId_)
                me = selfId_().trimmed();
            // Starts with the members already listed when appending, so one that turns up on two
            // pages is shown once.
            QSet<QString> seen;
            if (!reset) {
                for (const UserSummary& member : members_)
                    seen.insert(member->id);
            }
            QList<UserSummary> fresh;
            for (const GroupMemberDto& record : page->items) {
                const UserSummary summary = mentionCandidateFromMember(record).user;
                const QString id = summary->id;
                if (id.isEmpty() || id == me || seen.contains(id))
                    continue;
                seen.insert(id);
                if (!loaded_.contains(id))
                    loadedOrder_.append(id);
                loaded_.insert(id, summary);
                fresh.append(summary);
            }
            if (reset)
                members_ = fresh;
            else
                members_.append(fresh);
            if (page->total >= 1)
                total_ = page->total;
            cursor_ = page->nextCursor;
            error_.reset();
        } else {
            debugLog(QStringLiteral("[MentionMemberList] load failed: %1").arg(describeError(failure)));
            error_ = toApiError(failure);
            // Without a converted error a default one is stored, because the picker tells failure
            // by error_ having a value.
            if (!error_)
                error_ = ApiError();
            // A failed next page keeps members and cursor, so loadMoreIfNeeded() can ask for the
            // same page again.
            if (reset) {
                members_.clear();
                cursor_.reset();
            }
        }
    }
    loading_ = false;
    loadingMore_ = false;
    emit changed();
}

QCoro::Task<void> MentionMemberList::loadMoreIfNeeded()
{
    // An earlier error does not stop this; the picker's Retry depends on it.
    if (loading_ || loadingMore_ || !active_ || disposed_)
        co_return;
    if (!cursor_ || cursor_->isEmpty())
        co_return;
    auto loading = loadMembersPage(false);
    co_await std::move(loading);
}

QList<UserSummary> MentionMemberList::loadedMembers() const
{
    QList<UserSummary> result;
    result.reserve(loadedOrder_.size());
    for (const QString& id : loadedOrder_)
        result.append(loaded_.value(id));
    return result;
}

}  // namespace quillo
