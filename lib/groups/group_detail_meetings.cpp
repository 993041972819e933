// The group's side of its voice meetings: the meeting kept in the group
// record, the single-flight join with its approval path, the start, the
// controller this detail owns, and the five meeting events of the socket.
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/models/json_reader.h"

#include <QPointer>

#include <array>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

// Any JSON value as text: texts as they are, numbers in decimal, truth
// values as words; none, null and containers give "".
QString textOf(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// A number's integer part; a value of any other kind reads as none (a text
// is not parsed).
std::optional<qint64> numberOf(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return readIntFlexible(value);
}

VoiceMeetingLaunch failedLaunch()
{
    return VoiceMeetingLaunch();
}

// What a "meeting:me" action does to my state in the meeting; the notice is
// the action itself.
struct MeetingActionRule {
    const char* action;
    std::optional<MeetingParticipantStatus> status;  // none: the status stays
    std::optional<bool> canSpeak;
    std::optional<bool> handRaised;
    bool refresh;       // the meeting is read again
    bool closeRemoved;  // the controller closes, marked removed
};

constexpr std::array<MeetingActionRule, 8> kMeetingActions{{
    {"JOIN_APPROVED", MeetingParticipantStatus::approved, false, false, true, false},
    {"JOIN_REJECTED", MeetingParticipantStatus::rejected, false, false, false, false},
    {"SPEAK_APPROVED", std::nullopt, true, false, false, false},
    {"SPEAK_INVITED", std::nullopt, true, false, false, false},
    {"SPEAK_REJECTED", std::nullopt, false, false, false, false},
    {"MUTED", std::nullopt, std::nullopt, std::nullopt, true, false},
    {"REMOVED", MeetingParticipantStatus::removed, false, false, false, true},
    {"INVITED", std::nullopt, std::nullopt, std::nullopt, true, false},
}};

}  // namespace

bool GroupDetailViewModel::canStartGroupMeeting() const
{
    return hasAccess_ && group_.isOwnerOrAdmin() && !group_->lockedAt && !group_->activeCall;
}

void GroupDetailViewModel::adoptMeetingRepository(std::shared_ptr<MeetingRepository> meetings)
{
    if (!services_.meetings)
        services_.meetings = std::move(meetings);
}

void GroupDetailViewModel::failMeeting(ApiError error)
{
    lastError_ = std::move(error);
    notifyIfActive();
}

void GroupDetailViewModel::applyMeetingUpdate(const Meeting& meeting, bool notify)
{
    if (meeting.id.isEmpty())
        return;
    if (!meeting.conversationId.isEmpty() && meeting.conversationId != groupId_)
        return;
    GroupConversation::Changes changes;
    if (meeting.isOngoing())
        changes.activeMeeting = meeting;
    else
        changes.clearActiveMeeting = true;
    group_ = group_.copyWith(changes);
    if (notify)
        notifyIfActive();
}

std::shared_ptr<VoiceMeeting> GroupDetailViewModel::liveMeeting() const
{
    if (!meetingController_ || meetingController_->closed())
        return nullptr;
    return meetingController_;
}

std::shared_ptr<VoiceMeeting> GroupDetailViewModel::takeMeetingController()
{
    std::shared_ptr<VoiceMeeting> controller = std::move(meetingController_);
    meetingController_.reset();
    return controller;
}

// ---- joining ---------------------------------------------------------------

QCoro::Task<VoiceMeetingLaunch> GroupDetailViewModel::joinMeeting(QString meetingId)
{
    if (joiningMeeting_ && joiningMeetingId_ && *joiningMeetingId_ != meetingId) {
        failMeeting(ApiError::withCode(QStringLiteral("MEETING_JOIN_IN_PROGRESS")));
        co_return failedLaunch();
    }
    // A local copy: the join may end (and be forgotten) before this waits.
    Completer<VoiceMeetingLaunch> running;
    if (joiningMeeting_) {
        running = *joiningMeeting_;
    } else {
        joiningMeeting_ = running;
        joiningMeetingId_ = meetingId;
        notifyIfActive();
        startDetached(runJoin(meetingId, running), kTag, QStringLiteral("joinMeeting"));
    }
    auto waiting = running.future();
    const VoiceMeetingLaunch launch = co_await std::move(waiting);
    co_return launch;
}

QCoro::Task<void> GroupDetailViewModel::runJoin(QString meetingId, Completer<VoiceMeetingLaunch> done)
{
    QPointer<GroupDetailViewModel> self(this);
    VoiceMeetingLaunch launch = failedLaunch();
    std::exception_ptr failure;
    try {
        auto steps = joinSteps(meetingId);
        launch = co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Opening the room (or anything else) threw: a failed join like any
        // other, with its error for the caller's toast.
        debugLog(QStringLiteral("[GroupDetailViewModel] meeting join threw: ") + describeError(failure));
        if (self)
            self->lastError_ = toApiError(failure);
    }
    // Ended on every path: a join left running would turn every later one away.
    if (self) {
        const bool running = self->joiningMeetingId_ == meetingId;
        if (running) {
            self->joiningMeeting_.reset();
            self->joiningMeetingId_.reset();
        }
        if (running || failure)
            self->notifyIfActive();
    }
    done.complete(std::move(launch));
}

QCoro::Task<VoiceMeetingLaunch> GroupDetailViewModel::joinSteps(QString meetingId)
{
    QPointer<GroupDetailViewModel> self(this);
    if (meetingId.isEmpty())
        co_return failedLaunch();
    // Two media sessions never overlap: earlier meetings finish leaving first.
    auto closing = VoiceMeeting::awaitPendingLeaves();
    co_await std::move(closing);
    if (!self || self->isDisposed())
        co_return failedLaunch();
    const std::shared_ptr<VoiceMeeting> active = activeMeetingIfJoined();
    if (active && active->meetingId() != meetingId) {
        self->failMeeting(ApiError::withCode(QStringLiteral("ANOTHER_MEETING_ACTIVE")));
        co_return failedLaunch();
    }
    if (const std::shared_ptr<VoiceMeeting> live = self->liveMeeting(); live && live->meetingId() == meetingId) {
        VoiceMeetingLaunch ready;
        ready.status = VoiceMeetingLaunchStatus::roomReady;
        ready.meeting = live;
        co_return ready;
    }
    if (self->meetingController_ && self->meetingController_->closed())
        self->meetingController_.reset();
    const std::optional<Meeting>& held = self->group_->activeMeeting;
    if (held && (!held->isOngoing() || held->meIs(MeetingParticipantStatus::removed)))
        co_return failedLaunch();
    self->lastError_.reset();
    self->notifyIfActive();
    const std::shared_ptr<MeetingRepository> meetings = self->services_.meetings;
    if (!meetings) {
        debugLog(QStringLiteral("[GroupDetailViewModel] no meeting service for the join of ") + meetingId);
        co_return failedLaunch();
    }
    std::optional<MeetingJoinResponse> answer;
    std::exception_ptr failure;
    try {
        auto call = meetings->join(meetingId);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return failedLaunch();
    if (failure) {
        debugLog(QStringLiteral("[GroupDetailViewModel] meeting join failed: ") + describeError(failure));
        // A failure that is no API error has no text for the user: the
        // caller's fallback shows instead of the exception's words.
        self->lastError_ = toApiError(failure);
        self->notifyIfActive();
        co_return failedLaunch();
    }
    self->applyMeetingUpdate(answer->meeting, false);
    const bool requested = answer->meeting.meIs(MeetingParticipantStatus::requested);
    if (answer->connection && !requested) {
        auto opening = self->openMeetingRoom(*answer);
        const VoiceMeetingLaunch launch = co_await std::move(opening);
        co_return launch;
    }
    self->notifyIfActive();
    VoiceMeetingLaunch waiting;
    waiting.status = VoiceMeetingLaunchStatus::awaitingApproval;
    co_return waiting;
}

QCoro::Task<VoiceMeetingLaunch> GroupDetailViewModel::openMeetingRoom(MeetingJoinResponse response)
{
    if (!response.connection)
        co_return failedLaunch();
    const QString meetingId = response.meeting.id;
    if (meetingController_ && meetingController_->meetingId() != meetingId) {
        const std::shared_ptr<VoiceMeeting> other = takeMeetingController();
        startDetached(other->close(), kTag, QStringLiteral("close other meeting"));
    }
    std::shared_ptr<MeetingMedia> media;
    if (services_.meetingMedia)
        media = services_.meetingMedia();
    QPointer<GroupDetailViewModel> self(this);
    VoiceMeeting::MeetingChanged changed = [self](const Meeting& meeting) {
        if (self)
            self->onControllerMeetingChanged(meeting);
    };
    VoiceMeeting::MeetingClosed closed = [self](const QString& id, std::optional<QString> messageId,
                                                std::optional<qint64> durationSec,
                                                std::optional<qint64> participantCount) {
        if (self && !self->isDisposed())
            self->closeMeeting(id, std::move(messageId), durationSec, participantCount);
    };
    auto controller =
        std::make_shared<VoiceMeeting>(group_, std::move(media), std::move(changed), std::move(closed),
                                       services_.meetings, std::move(response), services_.callService, services_.clock);
    if (isDisposed()) {
        // The server counts me in the meeting; nobody would ever close it.
        startDetached(controller->close(true), kTag, QStringLiteral("leave after dispose"));
        co_return failedLaunch();
    }
    meetingController_ = controller;
    // A detail answer that left before this join must not drop the new room.
    ++meetingUpdateGeneration_;
    controller->setOpenRoom([self] {
        if (self)
            self->showMeetingRoom();
    });
    controller->activate();
    notifyIfActive();
    VoiceMeetingLaunch ready;
    ready.status = VoiceMeetingLaunchStatus::roomReady;
    ready.meeting = controller;
    co_return ready;
}

void GroupDetailViewModel::onControllerMeetingChanged(const Meeting& meeting)
{
    if (isDisposed() || !group_->activeMeeting || group_->activeMeeting->id != meeting.id)
        return;
    applyMeetingUpdate(meeting, true);
}

void GroupDetailViewModel::showMeetingRoom()
{
    if (!meetingController_)
        return;
    if (meetingCallback_) {
        const std::function<void()> callback = meetingCallback_;
        callback();
        return;
    }
    if (!isDisposed())
        emit meetingControllerStream(meetingController_);
}

void GroupDetailViewModel::setMeetingCallback(std::function<void()> callback)
{
    meetingCallback_ = std::move(callback);
}

void GroupDetailViewModel::closeMeeting(QString meetingId, std::optional<QString> messageId,
                                        std::optional<qint64> durationSec, std::optional<qint64> participantCount)
{
    const std::optional<Meeting> held = group_->activeMeeting;
    if (!meetingId.isEmpty() && held && held->id != meetingId)
        return;
    GroupConversation::Changes changes;
    changes.clearActiveMeeting = true;
    group_ = group_.copyWith(changes);
    if (const std::shared_ptr<VoiceMeeting> controller = takeMeetingController())
        startDetached(controller->close(), kTag, QStringLiteral("close"));
    MeetingExitNotice notice;
    if (messageId && !messageId->isEmpty())
        notice.messageId = *messageId;
    else if (held)
        notice.messageId = held->messageId;
    notice.durationSec = durationSec;
    notice.participantCount = participantCount;
    if (!isDisposed())
        emit meetingExitStream(notice);
    notifyIfActive();
}

// ---- refresh and start -------------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::refreshActiveMeeting()
{
    ++meetingRefreshCount_;
    const std::optional<Meeting>& held = group_->activeMeeting;
    const std::shared_ptr<MeetingRepository> meetings = services_.meetings;
    if (!held || held->id.isEmpty() || !meetings || isDisposed())
        co_return;
    QPointer<GroupDetailViewModel> self(this);
    const int generation = meetingUpdateGeneration_;
    const QString meetingId = held->id;
    std::optional<Meeting> answer;
    std::exception_ptr failure;
    try {
        auto call = meetings->get(meetingId);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isDisposed())
        co_return;
    if (failure) {
        debugLog(QStringLiteral("[GroupDetailViewModel] meeting refresh failed: ") + describeError(failure));
        self->lastError_ = toApiError(failure);
        self->notifyIfActive();
        co_return;
    }
    // A meeting event since the request is newer than its answer.
    if (self->meetingUpdateGeneration_ != generation)
        co_return;
    self->applyMeetingUpdate(*answer, true);
    if (self->meetingController_)
        self->meetingController_->applyMeeting(*answer, true);
}

QCoro::Task<VoiceMeetingLaunch> GroupDetailViewModel::startMeeting(MeetingJoinMode joinMode, MeetingSpeakMode speakMode)
{
    if (group_->activeMeeting && group_->activeMeeting->isOngoing()) {
        auto joining = joinMeeting(group_->activeMeeting->id);
        const VoiceMeetingLaunch launch = co_await std::move(joining);
        co_return launch;
    }
    if (activeMeetingIfJoined()) {
        failMeeting(ApiError::withCode(QStringLiteral("ANOTHER_MEETING_ACTIVE")));
        co_return failedLaunch();
    }
    if (!canStartGroupMeeting() || group_->activeCall)
        co_return failedLaunch();
    lastError_.reset();
    const std::shared_ptr<MeetingRepository> meetings = services_.meetings;
    if (!meetings)
        co_return failedLaunch();
    QPointer<GroupDetailViewModel> self(this);
    std::optional<MeetingJoinResponse> answer;
    std::optional<MeetingAlreadyRunningError> running;
    std::exception_ptr failure;
    try {
        auto call = meetings->start(groupId_, joinMode, speakMode);
        answer = co_await std::move(call);
    } catch (const MeetingAlreadyRunningError& error) {
        running = error;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return failedLaunch();
    if (answer) {
        self->applyMeetingUpdate(answer->meeting, false);
        auto opening = self->openMeetingRoom(*answer);
        const VoiceMeetingLaunch launch = co_await std::move(opening);
        co_return launch;
    }
    if (running) {
        if (!running->meetingId()) {
            self->failMeeting(running->error());
            co_return failedLaunch();
        }
        auto joining = self->joinRunningMeeting(*running->meetingId());
        const VoiceMeetingLaunch launch = co_await std::move(joining);
        co_return launch;
    }
    debugLog(QStringLiteral("[GroupDetailViewModel] meeting start failed: ") + describeError(failure));
    self->lastError_ = toApiError(failure);
    self->notifyIfActive();
    co_return failedLaunch();
}

QCoro::Task<VoiceMeetingLaunch> GroupDetailViewModel::joinRunningMeeting(QString meetingId)
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<MeetingRepository> meetings = services_.meetings;
    std::optional<Meeting> meeting;
    std::exception_ptr failure;
    try {
        auto call = meetings->get(meetingId);
        meeting = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return failedLaunch();
    if (failure) {
        self->lastError_ = toApiError(failure);
        self->notifyIfActive();
        co_return failedLaunch();
    }
    self->applyMeetingUpdate(*meeting, false);
    auto joining = self->joinMeeting(meetingId);
    const VoiceMeetingLaunch launch = co_await std::move(joining);
    co_return launch;
}

// ---- the socket's meeting events -------------------------------------------

void GroupDetailViewModel::handleMeetingUpdated(const QJsonObject& payload)
{
    if (isDisposed() || textOf(payload, "conversationId") != groupId_)
        return;
    const QJsonValue value = payload.value(QStringLiteral("meeting"));
    if (!value.isObject())
        return;
    Meeting meeting;
    try {
        meeting = parseMeeting(value.toObject());
    } catch (...) {
        debugLog(QStringLiteral("[GroupDetailViewModel] unreadable meeting update: ") +
                 describeError(std::current_exception()));
        return;
    }
    if (meeting.id.isEmpty())
        return;
    // The event does not speak for me: my own state and the queue stay.
    const std::optional<Meeting>& held = group_->activeMeeting;
    if (held && held->id == meeting.id) {
        Meeting::Changes keep;
        keep.me = held->me;
        keep.queue = held->queue;
        meeting = meeting.copyWith(keep);
        if (!held->queue)
            meeting.queue.reset();
    }
    ++meetingUpdateGeneration_;
    applyMeetingUpdate(meeting, true);
    if (meetingController_)
        meetingController_->applyMeeting(meeting, true);
}

void GroupDetailViewModel::handleMeetingEnded(const QJsonObject& payload)
{
    if (isDisposed() || textOf(payload, "conversationId") != groupId_)
        return;
    ++meetingUpdateGeneration_;
    std::optional<QString> messageId;
    if (const QString text = textOf(payload, "messageId"); !text.isEmpty())
        messageId = text;
    // A duration or count of another kind reads as none: the meeting ended
    // all the same.
    closeMeeting(textOf(payload, "meetingId"), messageId, numberOf(payload, "durationSec"),
                 numberOf(payload, "participantCount"));
}

void GroupDetailViewModel::handleMeetingMutedAll(const QJsonObject& payload)
{
    if (isDisposed() || textOf(payload, "conversationId") != groupId_)
        return;
    const QString meetingId = textOf(payload, "meetingId");
    const std::optional<Meeting> held = group_->activeMeeting;
    if (!meetingId.isEmpty() && (!held || held->id != meetingId))
        return;
    const bool manager = group_.isOwnerOrAdmin();
    if (held) {
        Meeting::Changes changes;
        if (!manager) {
            MeetingSelfState::Changes silenced;
            silenced.canSpeak = false;
            silenced.handRaised = false;
            changes.me = held->me.copyWith(silenced);
        }
        changes.speakMode = MeetingSpeakMode::request;
        const Meeting meeting = held->copyWith(changes);
        applyMeetingUpdate(meeting, true);
        if (meetingController_)
            meetingController_->applyMeeting(meeting, false);
    }
    if (meetingController_)
        startDetached(meetingController_->applyMuteAll(), kTag, QStringLiteral("applyMuteAll"));
    if (!manager && !isDisposed())
        emit noticeStream(QStringLiteral("MUTED_ALL"));
}

void GroupDetailViewModel::handleMeetingQueue(const QJsonObject& payload)
{
    if (isDisposed() || textOf(payload, "conversationId") != groupId_)
        return;
    const std::optional<Meeting> held = group_->activeMeeting;
    if (!held || held->id != textOf(payload, "meetingId"))
        return;
    MeetingQueue queue;
    queue.joinRequests = meetingLenientCount(payload.value(QStringLiteral("joinRequests")));
    queue.raisedHands = meetingLenientCount(payload.value(QStringLiteral("raisedHands")));
    ++meetingUpdateGeneration_;
    Meeting::Changes changes;
    changes.queue = queue;
    const Meeting meeting = held->copyWith(changes);
    applyMeetingUpdate(meeting, true);
    if (meetingController_) {
        meetingController_->applyMeeting(meeting, false);
        startDetached(meetingController_->loadQueues(true), kTag, QStringLiteral("loadQueues"));
    }
}

void GroupDetailViewModel::handleMeetingAction(const QJsonObject& payload)
{
    if (isDisposed() || textOf(payload, "conversationId") != groupId_)
        return;
    const QString meetingId = textOf(payload, "meetingId");
    const QString action = textOf(payload, "action").toUpper();
    const std::optional<Meeting> held = group_->activeMeeting;
    if (meetingId.isEmpty() || !held || held->id != meetingId || action.isEmpty())
        return;
    ++meetingUpdateGeneration_;
    const MeetingActionRule* rule = nullptr;
    for (const MeetingActionRule& each : kMeetingActions) {
        if (action == QLatin1String(each.action))
            rule = &each;
    }
    if (!rule)
        return;
    if (rule->status || rule->canSpeak || rule->handRaised) {
        MeetingSelfState::Changes state;
        state.status = rule->status;
        state.canSpeak = rule->canSpeak;
        state.handRaised = rule->handRaised;
        Meeting::Changes changes;
        changes.me = held->me.copyWith(state);
        applyMeetingUpdate(held->copyWith(changes), true);
    }
    if (rule->closeRemoved && meetingController_)
        startDetached(meetingController_->close(false, true), kTag, QStringLiteral("close removed"));
    if (!isDisposed())
        emit noticeStream(action);
    if (rule->refresh && !isDisposed())
        startDetached(refreshActiveMeeting(), kTag, QStringLiteral("refreshActiveMeeting"));
}

}  // namespace quillo
