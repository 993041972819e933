/*
 * Keeps one group's detail state current and tells listeners through notifyIfActive() when it
 * changes. The first load restores the cached access snapshot, then subscribes to the meeting
 * streams and refreshes from the repository; refreshes, member pages and setting saves each
 * replace group_ with a merged copy. Overlapping work is joined through stored Completers or
 * turned away by flags. Coroutines that touch members after a co_await hold a QPointer and check
 * it first, because the view model may be destroyed while they are suspended. dispose() drops
 * timers, subscriptions and the meeting controller before the base class is disposed.
 */
#include "lib/groups/group_detail_view_model.h"

#include "lib/app/view_model/optimistic_saver.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_access_cache.h"
#include "lib/models/timestamp.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/socket/socket_service.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

TransferOwnershipOpener& transferOpener()
{
    // A function-local static, built on first use, holds the one opener of the process:
    // setTransferOwnershipOpener() replaces it and openTransferOwnership() reads it.
    static TransferOwnershipOpener opener;
    return opener;
}

// The server no longer lets me see the group.
bool deniesAccess(const ApiError& error)
{
    const std::optional<int> status = error.statusCode();
    // An error without a status code is not taken as a denial, and neither is a 500, so access and
    // the cached snapshot survive such failures.
    return status && (*status == 403 || *status == 404);
}

enum class JoinRequestStatus { Pending, Approved, Rejected };

// Upper-cased and matched exactly; anything else is none.
std::optional<JoinRequestStatus> readJoinRequestStatus(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // "pending" and "Pending" both read as Pending, while " PENDING" gives none because nothing is
    // trimmed.
    const QString text = value.toString().toUpper();
    if (text == QLatin1String("PENDING"))
        return JoinRequestStatus::Pending;
    if (text == QLatin1String("APPROVED"))
        return JoinRequestStatus::Approved;
    if (text == QLatin1String("REJECTED"))
        return JoinRequestStatus::Rejected;
    return std::nullopt;
}

// A join-request event of this group with an id; else none.
std::optional<QString> joinRequestIdOf(const QJsonObject& payload, const QString& groupId)
{
    const QJsonValue conversation = payload.value(QStringLiteral("conversationId"));
    const QJsonValue id = payload.value(QStringLiteral("id"));
    // A missing conversationId reads as undefined and is turned away here, just like the id of
    // another group.
    if (!conversation.isString() || conversation.toString() != groupId)
        return std::nullopt;
    // The id may come as text or as a number: 42 and "42" both become "42" and so match each other
    // in pendingJoinRequestIds_. Any other type gives an empty text and therefore none.
    const QString text = id.isString() ? id.toString() : (id.isDouble() ? QString::number(id.toInteger()) : QString());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QList<UserSummary> usersOf(const QList<GroupMember>& members)
{
    QList<UserSummary> users;
    users.reserve(members.size());
    for (const GroupMember& member : members)
        users << member.user;
    return users;
}

// A settings save whose view model is gone: the newest value still goes.
QCoro::Task<bool> saveWithoutOwner(std::shared_ptr<GroupRepository> groups, QString groupId, GroupSettings settings)
{
    // The parameters are taken by value, so the coroutine frame owns them across the wait. An
    // exception from the call is not caught here and reaches whoever awaits this task.
    auto call = groups->updateSettings(groupId, settings);
    co_await std::move(call);
    co_return true;
}

}  // namespace

// The class only declares this struct, so the definition has to come before settingsSaver() and
// the other code that reaches into its member.
struct GroupDetailViewModel::SettingsSaver {
    SettingsSaver(GroupSettings committed, OptimisticSaver<GroupSettings>::Apply apply,
                  OptimisticSaver<GroupSettings>::Save save)
        : saver(std::move(committed), std::move(apply), std::move(save))
    {
    }
    OptimisticSaver<GroupSettings> saver;
};

// groupId_ and memberCount_ are read from group_ and not from the parameter, which has been moved
// from by then. This relies on group_ being declared before both of them in the class.
GroupDetailViewModel::GroupDetailViewModel(GroupConversation group, GroupDetailServices services)
    : group_(std::move(group)), groupId_(group_->id), services_(std::move(services)), memberCount_(group_->memberCount)
{
    // Join requests are heard from construction on, while the meeting streams wait until the first
    // load has restored the cache.
    subscribeJoinRequests();
}

GroupDetailViewModel::GroupDetailViewModel(GroupConversation group)
    : GroupDetailViewModel(std::move(group), GroupDetailServices())
{
}

// With neither a socket nor a clock, this form hears no realtime events and takes its time from
// appClock().
GroupDetailViewModel::GroupDetailViewModel(GroupConversation group, std::shared_ptr<GroupRepository> groups,
                                           std::shared_ptr<GroupAccessCache> accessCache,
                                           std::shared_ptr<ApiClient> reports)
    : GroupDetailViewModel(std::move(group), GroupDetailServices{.groups = std::move(groups),
                                                                 .chats = nullptr,
                                                                 .conversations = nullptr,
                                                                 .accessCache = std::move(accessCache),
                                                                 .meetings = nullptr,
                                                                 .socket = nullptr,
                                                                 .meetingMedia = {},
                                                                 .callService = nullptr,
                                                                 .clock = nullptr,
                                                                 .reports = std::move(reports)})
{
}

GroupDetailViewModel::~GroupDetailViewModel()
{
    // The listeners capture this and call its methods, so they are cut while the members still
    // exist. After dispose() this repeats the cut, which is harmless: disconnecting a severed
    // connection does nothing.
    cutSubscriptions();
}

Clock& GroupDetailViewModel::clock() const
{
    return services_.clock ? *services_.clock : appClock();
}

std::optional<int> GroupDetailViewModel::memberCount() const
{
    // None means that the count is not known, which callers must keep apart from a count of 0.
    if (!memberCount_)
        return std::nullopt;
    return static_cast<int>(*memberCount_);
}

int GroupDetailViewModel::pendingJoinRequestCount() const
{
    // A known total wins over the ids heard on the socket. With two ids and no total yet the
    // result is 2; once a refresh reports 5 it is 5, and events then move it up or down from
    // there.
    if (pendingJoinRequestTotal_)
        return *pendingJoinRequestTotal_;
    return static_cast<int>(pendingJoinRequestIds_.size());
}

// ---- first load, restore ---------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::ensureLoaded()
{
    if (isDisposed())
        co_return;
    // firstLoad_ stays set once a load has begun, so without this branch a later call would only
    // await the finished load. After a failed refresh that leaves no access, and with none
    // running, the call asks the server again instead.
    if (refreshFailed_ && !hasAccess_ && !running_) {
        auto retrying = refresh();
        co_await std::move(retrying);
        co_return;
    }
    if (firstLoad_) {
        auto waiting = firstLoad_->future();
        co_await std::move(waiting);
        co_return;
    }
    // A local copy: the waiters resume even when the view model is gone.
    Completer<void> done;
    // Stored before the load begins: a QCoro task runs at once up to its first suspension, and a
    // call arriving in the meantime must find the Completer to join.
    firstLoad_ = done;
    auto loading = runFirstLoad();
    co_await std::move(loading);
    done.complete();
}

QCoro::Task<void> GroupDetailViewModel::runFirstLoad()
{
    QPointer<GroupDetailViewModel> self(this);
    auto restoring = restoreCached();
    co_await std::move(restoring);
    if (!self || self->isDisposed())
        co_return;
    // The streams are subscribed before the refresh, so a meeting update that arrives during its
    // request is already heard. A second call of the method adds no listeners.
    self->subscribeMeetingStreams();
    auto refreshing = self->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> GroupDetailViewModel::restoreCached()
{
    // The restore runs once. Both the first load and refreshDetail() may ask for it, and whoever
    // comes second waits on the same Completer instead of reading the cache again.
    if (restore_) {
        auto waiting = restore_->future();
        co_await std::move(waiting);
        co_return;
    }
    Completer<void> done;
    restore_ = done;
    auto restoring = runRestore();
    co_await std::move(restoring);
    done.complete();
}

QCoro::Task<void> GroupDetailViewModel::runRestore()
{
    QPointer<GroupDetailViewModel> self(this);
    // Taken as locals because the view model, and its members with it, may be gone when the read
    // resumes.
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    const QString id = groupId_;
    std::optional<GroupAccessSnapshot> snapshot;
    if (cache) {
        try {
            auto reading = cache->readAccess(id);
            snapshot = co_await std::move(reading);
        } catch (...) {
            // An unreadable cache is handled like an empty one: snapshot stays none and the
            // restore goes on.
            debugLog(QStringLiteral("[GroupDetailViewModel] cached access of ") + id + QStringLiteral(" unreadable: ") +
                     describeError(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    if (snapshot) {
        self->group_ = snapshot->applyTo(self->group_);
        self->featuresAnswer_ = snapshot->effectiveFeatures;
        // If the snapshot has no features, featuresResolved_ stays false until fetchFeatures() has
        // finished.
        if (snapshot->effectiveFeatures)
            self->featuresResolved_ = true;
        // writeAccessSnapshot() writes nothing without access, and a denial removes the entry, so
        // a stored snapshot means the group was visible when last written. Access is granted on
        // that basis until the server answers.
        self->hasAccess_ = true;
    }
    auto checkIn = self->restoreCheckInSnapshot();
    co_await std::move(checkIn);
    if (!self)
        co_return;
    // Set before the notification, so that listeners already see the restore as done. From here on
    // refreshDetail() no longer asks for it.
    self->cacheRestored_ = true;
    self->notifyIfActive();
    // An owner or admin without a cached features answer gets one fetched now; with a cached
    // answer the next refresh will ask for it anyway.
    if (self->hasAccess_ && self->group_.isOwnerOrAdmin() && !(snapshot && snapshot->effectiveFeatures))
        startDetached(self->loadFeatures(), kTag, QStringLiteral("loadFeatures"));
    startDetached(self->loadCheckInStatus(), kTag, QStringLiteral("loadCheckInStatus"));
}

// ---- refresh -----------------------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::refresh()
{
    // Counts calls, including those that return early or join a running refresh; fetchCount_ goes
    // up only when a detail request is about to be sent.
    ++refreshCount_;
    if (isDisposed())
        co_return;
    if (!services_.groups) {
        notifyIfActive();
        co_return;
    }
    // Joining the running refresh is not enough, because its request may have left before the
    // change that prompted this call. The flag therefore asks for one more run, and three calls
    // during one run still lead to a single follow-up. The caller waits only for the current run;
    // refreshSettled() waits for the follow-up as well.
    if (running_) {
        followUp_ = true;
        auto waiting = running_->future();
        co_await std::move(waiting);
        co_return;
    }
    auto running = runRefreshes();
    co_await std::move(running);
}

QCoro::Task<void> GroupDetailViewModel::runRefreshes()
{
    QPointer<GroupDetailViewModel> self(this);
    Completer<void> done;
    running_ = done;
    auto refreshing = refreshDetail();
    co_await std::move(refreshing);
    if (self) {
        // running_ and the flag are cleared before the follow-up starts, since the new run puts
        // its own Completer into running_ straight away and a later reset would lose it.
        self->running_.reset();
        const bool again = self->followUp_ && !self->isDisposed();
        self->followUp_ = false;
        // Started before the waiters resume, so that a caller among them
        // joins the follow-up instead of starting a second run.
        if (again)
            startDetached(self->runRefreshes(), kTag, QStringLiteral("follow-up refresh"));
    }
    done.complete();
}

QCoro::Task<GroupConversation> GroupDetailViewModel::refreshSettled()
{
    QPointer<GroupDetailViewModel> self(this);
    auto refreshing = refresh();
    co_await std::move(refreshing);
    // The follow-up is a run of its own: wait for it too, without asking for
    // yet another one.
    while (self && !self->isDisposed() && self->running_) {
        auto waiting = self->running_->future();
        co_await std::move(waiting);
    }
    // If the view model is gone, callers get a default GroupConversation and not the last known
    // group.
    GroupConversation current;
    if (self)
        current = self->group_;
    co_return current;
}

QCoro::Task<void> GroupDetailViewModel::refreshDetail()
{
    QPointer<GroupDetailViewModel> self(this);
    // A refresh may come before the first load. The restore has to finish first, because one that
    // ended later would lay its older snapshot over the fresh group.
    if (!cacheRestored_) {
        auto restoring = restoreCached();
        co_await std::move(restoring);
        if (!self)
            co_return;
    }
    if (isDisposed())
        co_return;
    refreshing_ = true;
    refreshFailed_ = false;
    notifyIfActive();
    // Compared again once the answer is in: with 3 now and 4 then, the merge keeps the meeting
    // already in the group; with 3 both times it takes the one from the answer.
    const int generation = meetingUpdateGeneration_;
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    const QString id = groupId_;
    ++fetchCount_;
    std::optional<GroupConversation> fresh;
    std::exception_ptr failure;
    try {
        auto call = groups->getDetail(id);
        fresh = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A disposed view model that is still alive takes nothing from the answer; only the flag is
    // cleared.
    if (self->isDisposed()) {
        self->refreshing_ = false;
        co_return;
    }
    if (fresh) {
        const GroupConversation& current = self->group_;
        // The answer replaces the group except for what is put into keep: pin state, mute, unread
        // count and last messages stay as they are on this client.
        GroupConversation::Changes keep;
        keep.pinned = current->pinned;
        keep.pinnedAt = current->pinnedAt;
        // The flag carries the case of no pinnedAt, which an unset field alone could not tell from
        // a field that is to be left as it is. The meeting below is handled in the same way.
        keep.clearPinnedAt = !current->pinnedAt;
        keep.muted = current->muted;
        keep.unreadCount = current->unreadCount;
        keep.lastMessages = current->lastMessages;
        // Once loadMembersPage() has filled the list, its pages stay; the list in the detail
        // answer would otherwise replace what has been paged in.
        if (self->membersFromPaging_) {
            keep.members = current->members;
            keep.memberUsers = current->memberUsers;
        }
        // While a settings save runs, the record keeps showing what the user
        // asked for; the save's answer settles it.
        if (self->saver_ && self->saver_->saver.isRunning())
            keep.settings = self->saver_->saver.desired();
        // A socket update of the meeting during the request wins over the
        // request's older view of it.
        std::optional<Meeting> meeting = current->activeMeeting;
        if (self->meetingUpdateGeneration_ == generation)
            meeting = (*fresh)->activeMeeting;
        keep.activeMeeting = meeting;
        keep.clearActiveMeeting = !meeting;
        GroupConversation merged = fresh->copyWith(keep);
        // The count comes from the answer, else from the last known one, else from the listed
        // users. With none in the answer and 12 in memberCount_ it is 12; with both missing and
        // three users listed it is 3.
        std::optional<qint64> count = (*fresh)->memberCount;
        if (!count)
            count = self->memberCount_;
        if (!count)
            count = merged->memberUsers.size();
        GroupConversation::Changes counted;
        counted.memberCount = count;
        self->group_ = merged.copyWith(counted);
        self->memberCount_ = count;
        // Must follow the assignment of group_, because it compares the controller's meeting with
        // the one in the new group.
        self->updateMeetingController();
        self->pendingJoinRequestTotal_ = static_cast<int>((*fresh)->pendingJoinRequestCount);
        self->joinRequestCountLoaded_ = true;
        self->hasAccess_ = true;
        self->loaded_ = true;
        self->lastError_.reset();
        // The snapshot is built from group_ and skipped without hasAccess_, so both have to be set
        // before this call.
        auto writing = self->writeAccessSnapshot();
        co_await std::move(writing);
        if (!self)
            co_return;
    } else {
        // Only a server's error is kept for the screens: an answer this
        // client cannot read shows the fallback text, not the reader's words.
        const std::optional<ApiError> error = toApiError(failure);
        debugLog(QStringLiteral("[GroupDetailViewModel] refresh of ") + id + QStringLiteral(" failed: ") +
                 describeError(failure));
        self->refreshFailed_ = true;
        self->lastError_ = error;
        // Only a 403 or 404 withdraws access and removes the cached snapshot, so that the next
        // start does not show the group again. After other failures hasAccess_ keeps its value and
        // the group stays on screen.
        if (error && deniesAccess(*error)) {
            self->hasAccess_ = false;
            if (cache) {
                try {
                    auto removing = cache->remove(id);
                    co_await std::move(removing);
                } catch (...) {
                    // A failed removal is only logged, since access has already been withdrawn in
                    // memory.
                    debugLog(QStringLiteral("[GroupDetailViewModel] cache removal failed: ") +
                             describeError(std::current_exception()));
                }
                if (!self)
                    co_return;
            }
        }
    }
    self->refreshing_ = false;
    self->notifyIfActive();
    // This is also reached after a failed refresh that left access in place, so the features are
    // asked for then too.
    if (self->hasAccess_ && !self->isDisposed() && self->group_.isOwnerOrAdmin())
        startDetached(self->loadFeatures(), kTag, QStringLiteral("loadFeatures"));
}

// ---- features, access snapshot -----------------------------------------------

QCoro::Task<void> GroupDetailViewModel::loadFeatures()
{
    // Unlike restore_ and firstLoad_, features_ is cleared when the fetch ends. Only overlapping
    // calls share a request; a later call sends a new one.
    if (features_) {
        auto waiting = features_->future();
        co_await std::move(waiting);
        co_return;
    }
    if (!services_.groups || isDisposed())
        co_return;
    Completer<void> done;
    features_ = done;
    auto loading = fetchFeatures();
    co_await std::move(loading);
    done.complete();
}

QCoro::Task<void> GroupDetailViewModel::fetchFeatures()
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<QMap<QString, bool>> answer;
    try {
        auto call = groups->getFeatures(id);
        answer = co_await std::move(call);
    } catch (...) {
        debugLog(QStringLiteral("[GroupDetailViewModel] features of ") + id + QStringLiteral(" failed: ") +
                 describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    // A failed request leaves the earlier answer in featuresAnswer_ and writes no snapshot.
    if (answer && !self->isDisposed()) {
        self->featuresAnswer_ = answer;
        auto writing = self->writeAccessSnapshot();
        co_await std::move(writing);
        if (!self)
            co_return;
    }
    // Set after a failure too, so that listeners waiting for the features are not left waiting.
    self->featuresResolved_ = true;
    // Cleared before loadFeatures() completes its own handle, so a waiter that asks again on
    // resuming starts a new request instead of joining the finished one.
    self->features_.reset();
    self->notifyIfActive();
}

QCoro::Task<void> GroupDetailViewModel::writeAccessSnapshot()
{
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    if (!cache || !hasAccess_ || isDisposed())
        co_return;
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().wallNow()).count();
    // The snapshot is complete before the wait begins, and nothing of the view model is touched
    // afterwards. That is why this coroutine holds no QPointer, while its callers check theirs
    // when it returns.
    GroupAccessSnapshot snapshot =
        GroupAccessSnapshot::fromConversation(group_, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), featuresAnswer_);
    try {
        auto writing = cache->writeAccess(std::move(snapshot));
        co_await std::move(writing);
    } catch (...) {
        // A cache failure stops here, so the refresh or save that led to this write still counts
        // as done.
        debugLog(QStringLiteral("[GroupDetailViewModel] access cache write failed: ") +
                 describeError(std::current_exception()));
    }
}

std::shared_ptr<GroupAccessCache> GroupDetailViewModel::accessCache() const
{
    return services_.accessCache;
}

// ---- realtime ---------------------------------------------------------------

void GroupDetailViewModel::subscribeJoinRequests()
{
    SocketService* socket = services_.socket.get();
    // Without a socket both connections stay default-constructed, and cutSubscriptions() can
    // disconnect those with no effect.
    if (!socket)
        return;
    joinRequestSubscription_ = socket->listen(&SocketService::groupJoinRequestStream, this,
                                              [this](const QJsonObject& payload) { onJoinRequest(payload); });
    joinRequestUpdateSubscription_ =
        socket->listen(&SocketService::groupJoinRequestUpdatedStream, this,
                       [this](const QJsonObject& payload) { onJoinRequestUpdated(payload); });
}

void GroupDetailViewModel::subscribeMeetingStreams()
{
    SocketService* socket = services_.socket.get();
    // The flag keeps a second call from adding the listeners twice, which would handle each event
    // twice.
    if (!socket || meetingStreamsSubscribed_ || isDisposed())
        return;
    meetingStreamsSubscribed_ = true;
    meetingSubscriptions_ << socket->listen(&SocketService::meetingUpdatedStream, this,
                                            [this](const QJsonObject& payload) { handleMeetingUpdated(payload); });
    meetingSubscriptions_ << socket->listen(&SocketService::meetingEndedStream, this,
                                            [this](const QJsonObject& payload) { handleMeetingEnded(payload); });
    meetingSubscriptions_ << socket->listen(&SocketService::meetingMutedAllStream, this,
                                            [this](const QJsonObject& payload) { handleMeetingMutedAll(payload); });
    meetingSubscriptions_ << socket->listen(&SocketService::meetingQueueStream, this,
                                            [this](const QJsonObject& payload) { handleMeetingQueue(payload); });
    meetingSubscriptions_ << socket->listen(&SocketService::meetingMeStream, this,
                                            [this](const QJsonObject& payload) { handleMeetingAction(payload); });
    // Gives onConnectionState() its starting point: if the socket is already connected now,
    // another connected event does not count as a return and causes no refresh.
    socketConnected_ = socket->isConnected();
    meetingSubscriptions_ << socket->listen(&SocketService::connectionStateStream, this,
                                            [this](SocketConnectionState state) { onConnectionState(state); });
}

void GroupDetailViewModel::cutSubscriptions()
{
    QObject::disconnect(joinRequestSubscription_);
    QObject::disconnect(joinRequestUpdateSubscription_);
    // std::as_const keeps the loop from detaching Qt's implicitly shared list.
    for (const QMetaObject::Connection& connection : std::as_const(meetingSubscriptions_))
        QObject::disconnect(connection);
    meetingSubscriptions_.clear();
}

void GroupDetailViewModel::onJoinRequest(const QJsonObject& payload)
{
    const std::optional<QString> id = joinRequestIdOf(payload, groupId_);
    if (!id || isDisposed())
        return;
    const std::optional<JoinRequestStatus> status = readJoinRequestStatus(payload.value(QStringLiteral("status")));
    // An event without a readable status counts as pending here, whereas onJoinRequestUpdated()
    // ignores one. An id already in the set is a repeat and must not be counted again.
    if ((status && *status != JoinRequestStatus::Pending) || pendingJoinRequestIds_.contains(*id))
        return;
    // The count as the pages read it, taken before the new id joins the set.
    const int before = pendingJoinRequestCount();
    pendingJoinRequestIds_.insert(*id);
    // With a total of 4 a new id makes 5. With no total and one id in the set, 1 becomes 2; had
    // the count been read after the insert, it would come out as 3.
    pendingJoinRequestTotal_ = before + 1;
    joinRequestCountLoaded_ = true;
    notifyIfActive();
}

void GroupDetailViewModel::onJoinRequestUpdated(const QJsonObject& payload)
{
    const std::optional<QString> id = joinRequestIdOf(payload, groupId_);
    if (!id || isDisposed())
        return;
    const std::optional<JoinRequestStatus> status = readJoinRequestStatus(payload.value(QStringLiteral("status")));
    // Only a final status for an id in the set lowers the count. Once the id is removed, a
    // repeated event changes nothing.
    if (!status || *status == JoinRequestStatus::Pending || !pendingJoinRequestIds_.contains(*id))
        return;
    const int before = pendingJoinRequestCount();
    pendingJoinRequestIds_.remove(*id);
    // The floor matters when a refresh has already brought the lower total: with 0 pending and the
    // id still in the set, the result stays 0 and not -1.
    pendingJoinRequestTotal_ = std::max(0, before - 1);
    joinRequestCountLoaded_ = true;
    notifyIfActive();
}

void GroupDetailViewModel::onConnectionState(SocketConnectionState state)
{
    const bool connected = state == SocketConnectionState::connected;
    // Any state other than connected counts as not connected, so a drop and a return lead to one
    // refresh however many states lie between them.
    const bool cameBack = !socketConnected_ && connected;
    socketConnected_ = connected;
    if (cameBack && !isDisposed())
        startDetached(refreshThenMeeting(), kTag, QStringLiteral("reconnect refresh"));
}

QCoro::Task<void> GroupDetailViewModel::refreshThenMeeting()
{
    QPointer<GroupDetailViewModel> self(this);
    auto refreshing = refresh();
    co_await std::move(refreshing);
    if (!self || self->isDisposed())
        co_return;
    // Runs once the refresh has ended, whether or not it succeeded, so it works on the group which
    // that refresh left behind.
    auto meeting = self->refreshActiveMeeting();
    co_await std::move(meeting);
}

void GroupDetailViewModel::updateMeetingController()
{
    if (!meetingController_)
        return;
    // A copy: the controller's change callbacks may replace the group (and
    // with it this meeting) while it applies the record.
    const std::optional<Meeting> meeting = group_->activeMeeting;
    // The controller is kept only while the group's meeting is ongoing and has the controller's
    // own id. If the meeting has ended, is gone or was replaced by another one, the controller is
    // taken out and closed.
    if (meeting && meeting->isOngoing() && meeting->id == meetingController_->meetingId()) {
        meetingController_->applyMeeting(*meeting);
        return;
    }
    const std::shared_ptr<VoiceMeeting> dropped = takeMeetingController();
    startDetached(dropped->close(), kTag, QStringLiteral("close dropped meeting"));
}

void GroupDetailViewModel::applyLockedAt(const QJsonObject& conversation)
{
    const QString key = QStringLiteral("lockedAt");
    // A missing key means that nothing was said about the lock, while an explicit null clears
    // lockedAt.
    if (isDisposed() || !conversation.contains(key))
        return;
    const QJsonValue value = conversation.value(key);
    GroupConversation::Changes changes;
    if (value.isNull() || value.isUndefined()) {
        changes.clearLockedAt = true;
    } else {
        const std::optional<QDateTime> time = value.isString() ? parseTimestampOrNull(value.toString()) : std::nullopt;
        // A time that cannot be read leaves lockedAt as it was instead of clearing it.
        if (!time || !time->isValid())
            return;
        changes.lockedAt = *time;
    }
    group_ = group_.copyWith(changes);
    notifyIfActive();
}

// ---- members ------------------------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::loadMembersPage(bool reset)
{
    // Only one page loads at a time; two requests with the same cursor would append the same
    // members twice.
    if (loadingMembers_ || loadingMoreMembers_ || isDisposed() || !services_.groups)
        co_return;
    if (reset) {
        membersCursor_.reset();
        membersHaveMore_ = false;
    }
    // Without a cursor there is nothing to continue from, so even a call with reset false loads a
    // first page and replaces the list.
    const bool firstPage = reset || !membersCursor_;
    if (firstPage)
        loadingMembers_ = true;
    else
        loadingMoreMembers_ = true;
    notifyIfActive();
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<QString> cursor;
    if (!firstPage)
        cursor = membersCursor_;
    MemberListOptions options;
    if (!memberSearchText_.isEmpty())
        options.q = memberSearchText_;
    options.limit = kMembersPageSize;
    std::optional<GroupMembersPage> page;
    try {
        auto call = groups->memberListQuery(cursor, id, options);
        page = co_await std::move(call);
    } catch (...) {
        debugLog(QStringLiteral("[GroupDetailViewModel] members of ") + id + QStringLiteral(" failed: ") +
                 describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    if (page && !self->isDisposed()) {
        self->memberCount_ = page->total;
        self->membersCursor_ = page->nextCursor;
        // An empty cursor text counts as the end of the list, just like a missing one.
        self->membersHaveMore_ = page->nextCursor && !page->nextCursor->isEmpty();
        self->membersFromPaging_ = true;
        QList<GroupMember> entries;
        entries.reserve(page->items.size());
        for (const GroupMemberDto& item : page->items)
            entries << groupMemberFromEntry(item);
        GroupConversation::Changes changes;
        // If my own entry is on this page, my role is taken from it; otherwise the role stays
        // unchanged. The reference points into group_, so it may be used only until group_ is
        // replaced below.
        const std::optional<QString>& me = self->group_->myUserId;
        if (me && !me->isEmpty()) {
            for (const GroupMember& entry : std::as_const(entries)) {
                if (entry.user->id == *me)
                    changes.explicitMyRole = entry.role;
            }
        }
        // A first page replaces the list and a later one is appended: 30 members already listed
        // and 20 new entries give 50.
        QList<GroupMember> members = entries;
        if (!firstPage)
            members = self->group_->members + entries;
        // Has to come before the next line, which moves members away and would leave nothing to
        // read the users from.
        changes.memberUsers = usersOf(members);
        changes.members = std::move(members);
        changes.memberCount = page->total;
        self->group_ = self->group_.copyWith(changes);
    }
    // Both flags are cleared after success and failure alike; if one stayed set, the check at the
    // top would turn away every later call.
    self->loadingMembers_ = false;
    self->loadingMoreMembers_ = false;
    self->notifyIfActive();
}

void GroupDetailViewModel::setMemberSearch(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The comparison uses the trimmed text, so a space typed at the end starts no new search.
    if (trimmed == memberSearchText_ || isDisposed())
        return;
    memberSearchText_ = trimmed;
    // The pending timer is dropped before a new one starts, so the request waits for a pause in
    // typing: "a", "an" and "ann" in quick succession lead to one search, for "ann". The callback
    // captures this, which is why dispose() drops the timer as well.
    memberSearchTimer_.reset();
    memberSearchTimer_ = clock().start(
        kMemberSearchDelay, [this] { startDetached(loadMembersPage(true), kTag, QStringLiteral("member search")); });
    notifyIfActive();
}

// ---- settings -----------------------------------------------------------------

GroupDetailViewModel::SettingsSaver& GroupDetailViewModel::settingsSaver()
{
    // An idle saver whose committed settings another change of the record
    // (a refresh, another admin) has overtaken starts again from the record,
    // so that the next change neither undoes theirs nor rolls back to stale
    // settings.
    if (saver_ && !saver_->saver.isRunning() && saver_->saver.committed() != group_->settings)
        saver_.reset();
    if (!saver_) {
        // The saver's callbacks hold a QPointer and their own copies of the repository and the id,
        // because a save may still be due when the view model is gone. Applying then does nothing,
        // while saving goes through saveWithoutOwner().
        QPointer<GroupDetailViewModel> self(this);
        const std::shared_ptr<GroupRepository> groups = services_.groups;
        const QString id = groupId_;
        saver_ = std::make_unique<SettingsSaver>(
            group_->settings,
            [self](const GroupSettings& settings) {
                if (self)
                    self->applySettings(settings);
            },
            [self, groups, id](GroupSettings settings) {
                if (!self)
                    return saveWithoutOwner(groups, id, std::move(settings));
                return self->updateSettings(std::move(settings));
            });
    }
    return *saver_;
}

// Changes only the record and notifies. It must not start a save itself, as the saver calls it
// too.
void GroupDetailViewModel::applySettings(const GroupSettings& settings)
{
    GroupConversation::Changes changes;
    changes.settings = settings;
    group_ = group_.copyWith(changes);
    notifyIfActive();
}

QCoro::Task<bool> GroupDetailViewModel::changeSetting(GroupSettings::Changes changes)
{
    lastError_.reset();
    if (!services_.groups || isDisposed())
        co_return false;
    SettingsSaver& saver = settingsSaver();
    // Builds on the newest settings asked for, not on the committed ones. If joinByLink was just
    // turned on and its save is still running, a change of another setting keeps it on.
    const GroupSettings next = saver.saver.desired().copyWith(changes);
    // Shows the change at once, before the server has answered.
    applySettings(next);
    auto saving = saver.saver.request(next);
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<bool> GroupDetailViewModel::updateSettings(GroupSettings settings)
{
    QPointer<GroupDetailViewModel> self(this);
    GroupSettings before = group_->settings;
    // changeSetting() has already put the new values into group_, so the settings from before this
    // save are the saver's committed ones. Read from group_, joinByLink would look as if it had
    // been on all along and turnedOn below would be false.
    if (saver_)
        before = saver_->saver.committed();
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<GroupConversation> answer;
    std::exception_ptr failure;
    try {
        auto call = groups->updateSettings(id, settings);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing is left to update, but the saver still needs to know whether the server took the
    // value.
    if (!self)
        co_return !failure;
    if (failure) {
        debugLog(QStringLiteral("[GroupDetailViewModel] settings of ") + id + QStringLiteral(" not saved: ") +
                 describeError(failure));
        self->lastError_ = toApiError(failure);
        co_return false;
    }
    // The answer is the group as the server now sees it; what only this
    // client knows (pins, unread, paged members, the meeting) stays, and the
    // settings are the newest asked for, which may have moved on meanwhile.
    GroupSettings latest = settings;
    if (self->saver_)
        latest = self->saver_->saver.desired();
    const GroupConversation& current = self->group_;
    GroupConversation::Changes keep;
    keep.settings = latest;
    keep.pinned = current->pinned;
    keep.pinnedAt = current->pinnedAt;
    keep.clearPinnedAt = !current->pinnedAt;
    keep.muted = current->muted;
    keep.unreadCount = current->unreadCount;
    keep.lastMessages = current->lastMessages;
    keep.activeMeeting = current->activeMeeting;
    keep.clearActiveMeeting = !current->activeMeeting;
    if (self->membersFromPaging_) {
        keep.members = current->members;
        keep.memberUsers = current->memberUsers;
    }
    // An answer without a count keeps the known one in the group, and an answer with a count
    // updates memberCount_ below, so the two agree either way.
    if (!(*answer)->memberCount)
        keep.memberCount = self->memberCount_;
    self->group_ = answer->copyWith(keep);
    if ((*answer)->memberCount)
        self->memberCount_ = (*answer)->memberCount;
    auto writing = self->writeAccessSnapshot();
    co_await std::move(writing);
    // The server has accepted the settings by now, so the result is true even though the view
    // model is gone.
    if (!self)
        co_return true;
    self->notifyIfActive();
    // The link is loaded only when this save switched joinByLink from off to on and nobody has
    // switched it off since. Committed off, saved on and by now wanted off again means that no
    // link is loaded.
    const bool turnedOn = settings.joinByLink && !before.joinByLink;
    bool stillOn = settings.joinByLink;
    if (self->saver_)
        stillOn = self->saver_->saver.desired().joinByLink;
    if (turnedOn && stillOn) {
        auto loading = self->loadInviteLink();
        co_await std::move(loading);
    }
    co_return true;
}

QCoro::Task<void> GroupDetailViewModel::loadInviteLink()
{
    if (!services_.groups || isDisposed())
        co_return;
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<InviteLink> link;
    try {
        auto call = groups->getInviteLink(id);
        link = co_await std::move(call);
    } catch (...) {
        debugLog(QStringLiteral("[GroupDetailViewModel] invite link of ") + id + QStringLiteral(" failed: ") +
                 describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    // After a failure link is still none, so an earlier link is dropped here, whereas a failed
    // resetInviteLink() keeps it.
    self->inviteLink_ = link;
    self->notifyIfActive();
}

// ---- the rest -----------------------------------------------------------------

void GroupDetailViewModel::setGroup(GroupConversation group)
{
    if (isDisposed())
        return;
    group_ = std::move(group);
    notifyIfActive();
}

void GroupDetailViewModel::setPinnedMessageCount(int count)
{
    if (isDisposed())
        return;
    pinnedMessageCount_ = count;
    notifyIfActive();
}

QCoro::Task<bool> GroupDetailViewModel::reportGroup(QString description, QString reason)
{
    // A call during a running report returns false and leaves reportError_ alone.
    if (reporting_)
        co_return false;
    reportError_.reset();
    reporting_ = true;
    notifyIfActive();
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<ApiClient> reports = services_.reports;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing client takes the same path as a failed request
        // and reporting_ is cleared below.
        if (!reports)
            throw std::runtime_error("no client for reports");
        auto call = reports->reportGroup(groupId_, description, reason);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    reporting_ = false;
    if (failure) {
        // This may be none when the failure is not an ApiError, so callers have to go by the
        // returned false and not by reportError_ alone.
        reportError_ = toApiError(failure);
        debugLog(QStringLiteral("[%1] Group report failed: %2").arg(kTag, describeError(failure)));
    }
    notifyIfActive();
    co_return !failure;
}

void GroupDetailViewModel::dispose()
{
    memberSearchTimer_.reset();
    dayRolloverTimer_.reset();
    cutSubscriptions();
    // Keeps a refresh that is still running from starting another one when it ends.
    followUp_ = false;
    meetingCallback_ = nullptr;
    // Closing the group's chat ends my presence in its meeting.
    if (const std::shared_ptr<VoiceMeeting> controller = takeMeetingController())
        startDetached(controller->close(true), kTag, QStringLiteral("leave meeting"));
    // The base class comes last, after this class has let go of its timers, subscriptions and
    // controller.
    ViewModelBase::dispose();
}

void setTransferOwnershipOpener(TransferOwnershipOpener opener)
{
    // Passing an empty function removes the opener, after which openTransferOwnership() answers
    // false.
    transferOpener() = std::move(opener);
}

QCoro::Task<bool> openTransferOwnership(std::shared_ptr<GroupDetailViewModel> detail)
{
    // A copy, because the opener may be replaced while its task is still awaited, and the callable
    // with its captures has to live until that task ends.
    const TransferOwnershipOpener opener = transferOpener();
    if (!opener)
        co_return false;
    auto opening = opener(std::move(detail));
    const std::optional<bool> answer = co_await std::move(opening);
    // No answer from the opener counts as ownership not transferred.
    co_return answer.value_or(false);
}

}  // namespace quillo
