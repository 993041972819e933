/*
 * Keeps a pageable, searchable member list and a separate selection that outlives changes of that
 * list. First-page loads replace the members and further pages append to them; both go through
 * request(), which reads the current query and online filter. The loading flags, the generation
 * number and the idle waiters coordinate loads that overlap, since any co_await lets other calls
 * run in between. The object has to be owned by a shared_ptr, because the loads and the permission
 * step hold themselves alive through shared_from_this().
 */
#include "lib/group_calls/group_call_select.h"

#include "lib/app/permissions/permission_service.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/group_calls/group_call_members.h"
#include "lib/transport/repositories/group_repository.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallSelect");

}  // namespace

GroupCallSelect::GroupCallSelect(std::shared_ptr<GroupRepository> groups, QString groupId,
                                 std::optional<QString> excludedCallId, std::shared_ptr<Clock> clock)
    : groups_(std::move(groups)), groupId_(std::move(groupId)), excludedCallId_(std::move(excludedCallId)),
      clock_(clock ? std::move(clock) : processGroupCallClock())
{
}

GroupCallSelect::~GroupCallSelect() = default;

QCoro::Task<GroupMembersPage> GroupCallSelect::request(std::optional<QString> cursor)
{
    MemberListOptions options;
    options.limit = kPageSize;
    options.lang = QStringLiteral("en");
    // Without the filter the option stays unset instead of false, so the request carries no online
    // condition.
    if (onlineOnly_)
        options.online = true;
    if (!query_.isEmpty())
        options.q = query_;
    options.notInCall = excludedCallId_;
    // The local copy keeps the repository alive while the request is suspended. A null one throws,
    // which the loads' catch blocks turn into the error state.
    const std::shared_ptr<GroupRepository> groups = groups_;
    if (!groups)
        throw std::runtime_error("no group repository");
    auto fetching = groups->memberListQuery(std::move(cursor), groupId_, options);
    co_return co_await std::move(fetching);
}

// Without reset the old members stay until the new page replaces them, and they survive a failed
// load. With reset the list is emptied before the first notification, so listeners see an empty,
// loading list.
QCoro::Task<void> GroupCallSelect::loadMembers(bool reset)
{
    if (loading_)
        co_return;
    const std::shared_ptr<GroupCallSelect> self = shared_from_this();
    // Outdates a loadMore() still in flight: if that began at generation 1 and this makes it 2,
    // its page or error is ignored when it arrives.
    ++generation_;
    loading_ = true;
    hasError_ = false;
    error_.reset();
    if (reset) {
        members_.clear();
        nextCursor_.reset();
        hasMore_ = false;
    }
    notifyIfActive();
    try {
        auto fetching = request(std::nullopt);
        const GroupMembersPage page = co_await std::move(fetching);
        members_ = groupCallMembersOf(page);
        nextCursor_ = page.nextCursor;
        hasMore_ = hasNextGroupCallPage(page);
        if (!autoSelectionDone_) {
            // Set only after a page has arrived, so a failed first load leaves the preselection
            // for the next one.
            autoSelectionDone_ = true;
            for (const GroupMember& member : std::as_const(members_)) {
                if (member.user->online)
                    select(member.user);
            }
        }
    } catch (...) {
        hasError_ = true;
        error_ = toApiError(std::current_exception());
    }
    // The flag has to drop before settleLoads(), which returns early while either load is marked
    // as running and would leave the waiters suspended.
    loading_ = false;
    settleLoads();
    notifyIfActive();
}

QCoro::Task<void> GroupCallSelect::loadMore()
{
    if (loadingMore_ || loading_ || !hasMore_)
        co_return;
    const std::shared_ptr<GroupCallSelect> self = shared_from_this();
    const int generation = generation_;
    loadingMore_ = true;
    notifyIfActive();
    try {
        auto fetching = request(nextCursor_);
        const GroupMembersPage page = co_await std::move(fetching);
        // A first-page load that started meanwhile owns the list now.
        if (generation == generation_) {
            members_.append(groupCallMembersOf(page));
            nextCursor_ = page.nextCursor;
            hasMore_ = hasNextGroupCallPage(page);
            error_.reset();
        }
    } catch (...) {
        if (generation == generation_) {
            hasError_ = true;
            error_ = toApiError(std::current_exception());
        }
    }
    // Cleared even for an outdated page, since the flag belongs to this request and not to the
    // list's generation.
    loadingMore_ = false;
    settleLoads();
    notifyIfActive();
}

void GroupCallSelect::setQuery(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Compares with the text still waiting, if any. With "ann" loaded and "anna" pending, going
    // back to "ann" counts as a change and restarts the delay, while "anna " trims to the pending
    // text and leaves the timer alone.
    const QString latest = pendingText_ ? *pendingText_ : query_;
    if (trimmed == latest)
        return;
    autoSelectionDone_ = true;
    onlineOnly_ = false;
    searchTimer_.reset();
    pendingText_ = trimmed;
    // The object owns the timer, so a strong reference in its callback would form a cycle.
    const std::weak_ptr<GroupCallSelect> weak = weak_from_this();
    searchTimer_ = clock_->start(kSearchDelay, [weak, trimmed] {
        const std::shared_ptr<GroupCallSelect> self = weak.lock();
        if (!self || self->isDisposed())
            return;
        self->pendingText_.reset();
        self->query_ = trimmed;
        startDetached(self->loadMembers(true), kTag, QStringLiteral("search"));
    });
}

// The list holds the order and the hash gives lookup and user data, so both must change together.
// Selecting someone again keeps their original place.
void GroupCallSelect::select(const UserSummary& user)
{
    if (selectedUsers_.contains(user->id))
        return;
    selectedIds_.append(user->id);
    selectedUsers_.insert(user->id, user);
}

// Deselecting needs only the id, so it works for people a search has removed from the list.
// Selecting needs the member to be loaded; an unknown id changes nothing and notifies nobody.
void GroupCallSelect::toggle(const QString& userId)
{
    if (selectedUsers_.contains(userId)) {
        selectedIds_.removeAll(userId);
        selectedUsers_.remove(userId);
    } else {
        const auto found = std::find_if(members_.cbegin(), members_.cend(),
                                        [&userId](const GroupMember& member) { return member.user->id == userId; });
        if (found == members_.cend())
            return;
        select(found->user);
    }
    notifyIfActive();
}

QList<UserSummary> GroupCallSelect::selectedUsers(int limit) const
{
    QList<UserSummary> users;
    for (const QString& id : selectedIds_) {
        if (users.size() >= limit)
            break;
        users.append(selectedUsers_.value(id));
    }
    return users;
}

// Rescans all loaded members and relies on select() to skip those already picked. The limit covers
// the whole selection: with a limit of 3 and 2 picked, one more is added.
void GroupCallSelect::addOnlineMembers(std::optional<int> limit)
{
    for (const GroupMember& member : std::as_const(members_)) {
        if (limit && selectedIds_.size() >= *limit)
            return;
        if (member.user->online)
            select(member.user);
    }
}

QCoro::Task<void> GroupCallSelect::untilIdle()
{
    if (!loading_ && !loadingMore_)
        co_return;
    Completer<void> idle;
    idleWaiters_.append(idle);
    co_await idle.future();
}

void GroupCallSelect::settleLoads()
{
    if (loading_ || loadingMore_)
        return;
    // The list is emptied before anyone is woken, so a waiter that queues again during the loop
    // lands in the new list.
    const QList<Completer<void>> waiters = std::exchange(idleWaiters_, {});
    for (Completer<void> waiter : waiters)
        waiter.complete();
}

QCoro::Task<void> GroupCallSelect::selectOnlineMembers(std::optional<int> limit)
{
    const std::shared_ptr<GroupCallSelect> self = shared_from_this();
    selectedIds_.clear();
    selectedUsers_.clear();
    onlineOnly_ = true;
    // Stops loadMembers() from preselecting its whole first page, which would ignore the limit.
    autoSelectionDone_ = true;
    // A load that runs now would drop the filtered one: it goes first.
    while (loading_ && !isDisposed())
        co_await untilIdle();
    co_await loadMembers(true);
    while (hasMore_ && !isDisposed() && (!limit || selectedIds_.size() < *limit)) {
        if (loading_ || loadingMore_) {
            // Another load of this list runs: its end, not a busy loop.
            co_await untilIdle();
            continue;
        }
        co_await loadMore();
        if (hasError_ || isDisposed())
            break;
        // Adding after each page updates the count that the loop tests: with a limit of 5, 3
        // picked fetches another page if there is one, and 5 ends the loop.
        addOnlineMembers(limit);
        notifyIfActive();
    }
    // Covers a first page with nothing after it, where the loop body never runs, and keeps the
    // members already loaded when a later page fails.
    addOnlineMembers(limit);
    notifyIfActive();
}

QCoro::Task<void> GroupCallSelect::pause(std::chrono::milliseconds delay)
{
    Completer<void> waited;
    // The timer handle stays in the coroutine frame until its callback completes the wait.
    const std::unique_ptr<ClockTimer> timer = clock_->start(delay, [waited]() mutable { waited.complete(); });
    co_await waited.future();
}

// Settles the microphone before touching the camera, so an audio call returns without any camera
// request. A missing dialog counts as declining the settings, and any exception is logged and
// answered with false.
QCoro::Task<bool> GroupCallSelect::ensureCallPermissions(std::shared_ptr<PermissionService> permissions, bool video,
                                                         CallPermissionPrompts prompts)
{
    const std::shared_ptr<GroupCallSelect> self = shared_from_this();
    // A missing callback counts as a page that still shows.
    const auto mounted = [&prompts] { return !prompts.mounted || prompts.mounted(); };
    try {
        bool microphone = co_await permissions->ensureMicrophonePermission();
        if (!microphone) {
            if (!mounted())
                co_return false;
            bool openSettings = false;
            if (prompts.microphoneDialog)
                openSettings = co_await prompts.microphoneDialog();
            if (!mounted())
                co_return false;
            if (openSettings) {
                co_await permissions->openSystemAppSettings();
                co_await pause(kSettingsWait);
                // After the settings the microphone is requested again, whereas the camera's final
                // step only reads whether it is allowed.
                microphone = co_await permissions->requestMicrophonePermission();
            }
        }
        if (!microphone)
            co_return false;
        if (!video)
            co_return true;
        if (co_await permissions->ensureCameraPermission())
            co_return true;
        if (!mounted())
            co_return false;
        bool openSettings = false;
        if (prompts.cameraDialog)
            openSettings = co_await prompts.cameraDialog();
        if (!openSettings)
            co_return false;
        co_await permissions->openSystemAppSettings();
        co_await pause(kSettingsWait);
        co_return co_await permissions->isCameraAllowed();
    } catch (...) {
        debugLog(QStringLiteral("[GroupCallSelect] permission error: ") + describeError(std::current_exception()));
    }
    co_return false;
}

void GroupCallSelect::dispose()
{
    // Drops a pending search first, so it cannot start a load on a disposed object.
    searchTimer_.reset();
    ViewModelBase::dispose();
}

}  // namespace quillo
