/*
 * Keeps a group chat's calls and voice meetings in step with the socket, the detail view model and
 * the page. Call events and finished detail refreshes set shownCall_, which shownGroup() lays over
 * the host's record; the banners, the top bar and the guards read that merged record. Meetings
 * come from the detail view model, whose live room is opened from here. Joins and starts are
 * coroutines: they raise a busy flag before waiting and test alive_ before touching members again.
 * After dispose(), event handlers return without effect.
 */
#include "lib/screens/chats/chat/group_chat_calls.h"

#include "lib/app/app_localizations.h"
#include "lib/app/call_hooks.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/group_calls/views/ongoing_group_call_banner.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/views/meeting_in_progress_banner.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonArray>
#include <QTimer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupChatScreen");
constexpr qint64 kCallBannerResizeMs = 250;

// The second key is read when the first is missing, empty or not a string, since toString() gives
// an empty string for those. With {"callId": "", "call_id": "c7"} the result is "c7"; with neither
// key it is empty.
QString firstText(const QJsonObject& payload, const char* first, const char* second)
{
    QString value = payload.value(QLatin1String(first)).toString();
    if (value.isEmpty())
        value = payload.value(QLatin1String(second)).toString();
    return value;
}

QString callIdOf(const QJsonObject& payload)
{
    return firstText(payload, "callId", "call_id");
}

QString conversationIdOf(const QJsonObject& payload)
{
    return firstText(payload, "conversationId", "conversation_id");
}

QString someone()
{
    return appTextsOf().pick("某人", "Someone");
}

// A display name of blanks counts as missing and gives way to the nickname. The result can still
// be empty, and the callers then put someone() in its place.
QString userName(const UserBriefDto& user)
{
    QString name = user.displayName.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = user.nickname.value_or(QString()).trimmed();
    return name;
}

}  // namespace

std::optional<MeetingInProgressBannerConfig> meetingBannerConfigOf(const GroupConversation& group, bool inMeeting,
                                                                   bool busy, bool joinRecorded)
{
    const std::optional<Meeting>& meeting = group->activeMeeting;
    // No banner without an ongoing meeting, nor for a member who was removed from it. These are
    // the only cases without a config; the three flags merely shape its look, which fillTopBar
    // relies on.
    if (!meeting || !meeting->isOngoing() || meeting->meIs(MeetingParticipantStatus::removed))
        return std::nullopt;
    MeetingInProgressBannerConfig config;
    if (meeting->queue)
        config.joinRequestCount = static_cast<int>(meeting->queue->joinRequests);
    // The order matters: a pending request wins over the admin's view. An admin inside the meeting
    // with 2 join requests gets adminMinimized; with 0 requests, or outside the meeting, the same
    // admin gets joinable.
    if (meeting->meIs(MeetingParticipantStatus::requested))
        config.variant = MeetingBannerVariant::pendingApproval;
    else if (group.isOwnerOrAdmin() && inMeeting && config.joinRequestCount > 0)
        config.variant = MeetingBannerVariant::adminMinimized;
    else
        config.variant = MeetingBannerVariant::joinable;
    const QString starter = userName(meeting->startedBy);
    config.starterName = starter.isEmpty() ? someone() : starter;
    config.participantCount = static_cast<int>(meeting->participantCount);
    config.inMeeting = inMeeting;
    config.busy = busy;
    // Progress shows on the banner when the join was not started from a message. With busy true
    // and joinRecorded true the banner is busy but shows no progress.
    config.progress = busy && !joinRecorded;
    for (const UserBriefDto& user : meeting->participants) {
        MeetingParticipantRowModel participant;
        participant.name = userName(user);
        if (participant.name.isEmpty())
            participant.name = someone();
        participant.avatarUrl = user.avatarUrl.value_or(QString());
        config.participants.append(participant);
    }
    return config;
}

GroupChatCalls::GroupChatCalls(GroupChatCallsHost host, std::shared_ptr<GroupDetailViewModel> detail,
                               std::shared_ptr<GroupChatViewModel> viewModel, GroupChatCallsServices services,
                               QObject* parent)
    : QObject(parent), host_(std::move(host)), detail_(std::move(detail)), viewModel_(std::move(viewModel)),
      services_(std::move(services))
{
    if (!services_.clock)
        services_.clock = &appClock();
    // The starting call must be in place before subscribe(), because the handlers judge their
    // events against it.
    shownCall_ = host_.initialCall;
    // 5. The participants of the record's running call.
    participants_ = services_.participants;
    if (participants_) {
        const std::optional<ActiveCallSummary> call = shownCall_;
        // The call is set before the signal is connected, so a change signalled during this first
        // setCall is not handled here.
        if (call && !call->id.isEmpty())
            participants_->setCall(call->id);
        connections_ << connect(participants_.get(), &ViewModelBase::changed, this, [this] { onOngoingCallChanged(); });
    }
    subscribe();
}

GroupChatCalls::~GroupChatCalls()
{
    dispose();
}

void GroupChatCalls::subscribe()
{
    // 8. The call events, the meeting callback and the detail's streams.
    if (services_.socket) {
        // The connections are collected so that dispose() can cut them while the socket service
        // lives on.
        SocketService* socket = services_.socket.get();
        connections_ << socket->listen(&SocketService::callInvitedStream, this,
                                       [this](const QJsonObject& p) { onCallParticipantInvited(p); });
        connections_ << socket->listen(&SocketService::callJoinedStream, this,
                                       [this](const QJsonObject& p) { onCallParticipantJoined(p); });
        connections_ << socket->listen(&SocketService::callLeftStream, this,
                                       [this](const QJsonObject& p) { onCallParticipantLeft(p); });
        connections_ << socket->listen(&SocketService::callEndedStream, this,
                                       [this](const QJsonObject& p) { onCallEnded(p); });
        connections_ << socket->listen(&SocketService::callIncomingStream, this,
                                       [this](const QJsonObject& p) { onCallIncoming(p); });
    }
    // A group session that comes or goes turns the banner's Join into
    // Return and back.
    slotListener_ = groupCallSlotRevision().addListener([this](const quint64&) { rebuildBanners(); });
    if (!detail_)
        return;
    // A controller's request to show its room lands in this chat's join.
    const QPointer<GroupChatCalls> self(this);
    // The detail view model can outlive this object, so the callback holds a guarded pointer
    // instead of `this`. It also checks disposed_, as the object may be disposed but not yet
    // destroyed.
    detail_->setMeetingCallback([self] {
        if (self && !self->disposed_)
            startDetached(self->joinMeeting(std::nullopt), kTag, QStringLiteral("joinMeeting"));
    });
    GroupDetailViewModel* detail = detail_.get();
    connections_ << connect(detail, &GroupDetailViewModel::meetingControllerStream, this,
                            [this](std::shared_ptr<VoiceMeeting> meeting) { onMeetingControllerChanged(meeting); });
    connections_ << connect(detail, &GroupDetailViewModel::meetingExitStream, this,
                            [this](const MeetingExitNotice& notice) { onMeetingEnded(notice); });
    connections_ << connect(detail, &GroupDetailViewModel::noticeStream, this,
                            [this](const QString& code) { onMeetingNotice(code); });
}

void GroupChatCalls::dispose()
{
    // The destructor calls this too, so a second run has to do nothing.
    if (disposed_)
        return;
    // Two marks are set: disposed_ stops handlers that run on this object, and alive_ is the flag
    // that waiting coroutines can examine without it.
    disposed_ = true;
    *alive_ = false;
    // std::as_const keeps the loop from detaching the container.
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
    // A negative id stands for no listener, and the id is reset below so that it cannot be removed
    // twice.
    if (slotListener_ >= 0)
        groupCallSlotRevision().removeListener(slotListener_);
    slotListener_ = -1;
    QObject::disconnect(sessionFollow_);
    // The callback is taken back because the detail view model may go on living with other owners.
    if (detail_ && !detail_->isDisposed())
        detail_->setMeetingCallback(nullptr);
    if (participants_)
        participants_->dispose();
}

// The host's record with its active call replaced by shownCall_. If the record still carries a
// call "c1" that has already ended here, the result has none; the explicit clear flag expresses
// that, as an unset activeCall alone would not say "remove".
GroupConversation GroupChatCalls::shownGroup() const
{
    GroupConversation::Changes changes;
    if (shownCall_)
        changes.activeCall = *shownCall_;
    else
        changes.clearActiveCall = true;
    return host_.group().copyWith(changes);
}

void GroupChatCalls::adoptRecordCall(std::optional<ActiveCallSummary> call)
{
    // Only the stored call changes: nothing is rebuilt, the participants keep their current call
    // and the event counter stays as it is. onGroupCallChanged is the path that does those things.
    shownCall_ = std::move(call);
}

QString GroupChatCalls::groupId() const
{
    return shownGroup()->id;
}

bool GroupChatCalls::isLocked() const
{
    return shownGroup()->lockedAt.has_value();
}

// ---------------------------------------------------------------- reading calls

std::optional<ActiveCallSummary> GroupChatCalls::callFromRecordMap(const QJsonObject& map, const QString& groupId)
{
    CallRecord record;
    // A map that cannot be parsed as a call record is treated as no call, so a malformed event
    // does not throw into the socket handlers.
    try {
        record = callRecordFromJson(map);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (record.id.isEmpty() || record.mode.value_or(QString()).toUpper() != QLatin1String("SFU"))
        return std::nullopt;
    // The empty group id is refused explicitly; otherwise it would equal the empty text that
    // stands in for a missing conversationId, and a record of no conversation would match.
    if (groupId.isEmpty() || record.conversationId.value_or(QString()) != groupId)
        return std::nullopt;
    const QString status = record.status.value_or(QString());
    // A closed call yields no summary, so callers can take any returned value as a running call.
    if (isClosedCallStatus(status))
        return std::nullopt;
    ActiveCallSummary summary;
    summary.id = record.id;
    summary.initiatorId = record.initiatorId.value_or(QString());
    summary.type = record.type.value_or(QStringLiteral("AUDIO"));
    // A record without a status is taken as ringing, and one without a type as an audio call.
    summary.status = status.isEmpty() ? QStringLiteral("RINGING") : status;
    summary.connectedAt = record.connectedAt;
    qint64 joined = 0;
    // Only participants whose status is JOINED count, in any letter case: statuses "JOINED",
    // "joined" and "LEFT" give 2.
    for (const CallParticipant& participant : record.participants) {
        if (participant.status.value_or(QString()).toUpper() == QLatin1String("JOINED"))
            ++joined;
    }
    summary.participantCount = joined;
    return summary;
}

std::optional<ActiveCallSummary> GroupChatCalls::callFromPayload(const QJsonObject& payload, const QString& groupId)
{
    // The record may be nested under "call" or be the payload itself; a nested object wins.
    if (payload.value(QStringLiteral("call")).isObject())
        return callFromRecordMap(payload.value(QStringLiteral("call")).toObject(), groupId);
    return callFromRecordMap(payload, groupId);
}

bool GroupChatCalls::hasActiveGroupCall() const
{
    const GroupConversation group = shownGroup();
    // A locked group reports no active call even when its record holds one, which also hides the
    // call banner.
    if (group->lockedAt || !group->activeCall)
        return false;
    return !isClosedCallStatus(group->activeCall->status);
}

// ---------------------------------------------------------------- call events

void GroupChatCalls::onGroupCallChanged(std::optional<ActiveCallSummary> call, bool fromSocket)
{
    if (disposed_)
        return;
    // A call with a closed status is handled exactly like no call at all.
    const bool active = call && !isClosedCallStatus(call->status);
    // Only socket events advance the counter. trackDetailRefresh compares it to tell whether a
    // refresh's answer has been overtaken.
    if (fromSocket) {
        lastCallEventAt_ = services_.clock->now();
        ++callEvents_;
    }
    if (active)
        shownCall_ = *call;
    else
        shownCall_.reset();
    if (host_.rebuild)
        host_.rebuild();
    // shownCall_ is already updated here, so if clearing the id makes the participants signal a
    // change, onOngoingCallChanged finds nothing left to clear.
    if (participants_) {
        std::optional<QString> id;
        if (active)
            id = call->id;
        participants_->setCall(id);
    }
}

void GroupChatCalls::onCallParticipantInvited(const QJsonObject& payload)
{
    // An invitation does not replace a call that is already shown.
    if (disposed_ || hasActiveGroupCall())
        return;
    if (payload.value(QStringLiteral("call")).isObject()) {
        const std::optional<ActiveCallSummary> call =
            callFromRecordMap(payload.value(QStringLiteral("call")).toObject(), groupId());
        if (call) {
            onGroupCallChanged(call, true);
            return;
        }
    }
    // Without a usable nested record the event still tells that this group has a call, so the
    // detail is refreshed to fetch it. An event with no call id, or for another conversation, is
    // ignored.
    if (!callIdOf(payload).isEmpty() && !groupId().isEmpty() && conversationIdOf(payload) == groupId() && detail_)
        startDetached(detail_->refresh(), kTag, QStringLiteral("refreshDetail"));
}

void GroupChatCalls::onCallParticipantJoined(const QJsonObject& payload)
{
    if (disposed_)
        return;
    // A join for a group with no known call means its start was missed, so the payload is treated
    // as an invitation.
    if (!hasActiveGroupCall()) {
        onCallParticipantInvited(payload);
        return;
    }
    // Only the participants of the shown call are refetched; a join to a different call id is
    // ignored.
    if (participants_ && callIdOf(payload) == shownGroup()->activeCall->id)
        startDetached(participants_->refresh(), kTag, QStringLiteral("refreshParticipants"));
}

void GroupChatCalls::onCallParticipantLeft(const QJsonObject& payload)
{
    if (disposed_)
        return;
    const GroupConversation group = shownGroup();
    // Someone leaving does not end the call here; it merely refetches the participants.
    if (group->activeCall && participants_ && callIdOf(payload) == group->activeCall->id)
        startDetached(participants_->refresh(), kTag, QStringLiteral("refreshParticipants"));
}

void GroupChatCalls::onCallEnded(const QJsonObject& payload)
{
    if (disposed_)
        return;
    const GroupConversation group = shownGroup();
    if (!group->activeCall)
        return;
    // An event without an id ends whatever call is shown. With "c1" shown, an end for "c2" is
    // ignored and one for "c1" clears it.
    const QString ended = firstText(payload, "callId", "id");
    if (!ended.isEmpty() && ended != group->activeCall->id)
        return;
    onGroupCallChanged(std::nullopt, true);
}

void GroupChatCalls::onCallIncoming(const QJsonObject& payload)
{
    if (disposed_ || hasActiveGroupCall())
        return;
    const std::optional<ActiveCallSummary> call = callFromPayload(payload, groupId());
    if (call)
        onGroupCallChanged(call, true);
}

void GroupChatCalls::trackDetailRefresh()
{
    if (disposed_ || !detail_)
        return;
    // The counter is noted when the refresh is first seen running. Later notifications of the same
    // refresh must not overwrite it, or an event that arrived in between would go unnoticed.
    if (detail_->isRefreshing()) {
        if (!refreshBeganAtEvent_)
            refreshBeganAtEvent_ = callEvents_;
        return;
    }
    if (!refreshBeganAtEvent_)
        return;
    // For example, a refresh noted at 4 events is dropped if an ended call has raised the count to
    // 5, since its record may still show that call. At 4 the record is adopted.
    const quint64 began = *refreshBeganAtEvent_;
    refreshBeganAtEvent_.reset();
    // A call event after the refresh began knows better than its answer.
    if (callEvents_ != began)
        return;
    // Called without the socket mark, so adopting a record does not itself count as a call event.
    onGroupCallChanged(detail_->group()->activeCall);
}

void GroupChatCalls::onOngoingCallChanged()
{
    if (disposed_ || !participants_)
        return;
    // Participants that have lost their call id mean the call is over, so it is removed and the
    // whole page is rebuilt. Other changes touch just the banners.
    if (!participants_->callId() && shownCall_) {
        shownCall_.reset();
        if (host_.rebuild)
            host_.rebuild();
        return;
    }
    rebuildBanners();
}

// ---------------------------------------------------------------- meetings

std::optional<QString> GroupChatCalls::meetingNoticeText(const QString& code)
{
    const AppLocalizations texts = appTextsOf();
    if (code == QLatin1String("MUTED_ALL"))
        return texts.pick("管理员已开启全员静音", "Admin has muted everyone");
    if (code == QLatin1String("SPEAK_APPROVED"))
        return texts.pick("管理员已同意你发言", "Admin approved you to speak");
    if (code == QLatin1String("SPEAK_INVITED"))
        return texts.pick("管理员邀请你发言", "An admin invited you to speak");
    if (code == QLatin1String("SPEAK_REJECTED"))
        return texts.pick("管理员未同意你的发言申请", "Your request to speak was declined");
    if (code == QLatin1String("JOIN_APPROVED"))
        return texts.pick("管理员已通过申请，请点击加入会议", "Your request was approved. Tap Join meeting to enter.");
    if (code == QLatin1String("JOIN_REJECTED"))
        return texts.pick("管理员未同意你加入会议", "Your request to join was declined");
    if (code == QLatin1String("MUTED"))
        return texts.pick("管理员已将你静音", "An admin muted you");
    if (code == QLatin1String("REMOVED"))
        return texts.pick("已移出会议", "Removed from meeting");
    if (code == QLatin1String("INVITED"))
        return texts.pick("你被邀请参加语音会议", "You were invited to a voice meeting");
    // An unknown code has no text, and onMeetingNotice then shows no toast.
    return std::nullopt;
}

void GroupChatCalls::onMeetingNotice(const QString& code)
{
    if (disposed_)
        return;
    if (const std::optional<QString> text = meetingNoticeText(code)) {
        ToastOptions options;
        options.context = host_.page;
        showToast(*text, options);
    }
}

void GroupChatCalls::onMeetingEnded(const MeetingExitNotice& notice)
{
    if (disposed_ || !viewModel_)
        return;
    viewModel_->markMeetingEnded(notice.messageId, notice.durationSec, notice.participantCount);
}

void GroupChatCalls::onMeetingControllerChanged(const std::shared_ptr<VoiceMeeting>& meeting)
{
    if (disposed_)
        return;
    // The banners are brought up to date even when the meeting is null or the room may not open
    // now; openMeetingRoom makes those checks itself.
    rebuildBanners();
    openMeetingRoom(meeting);
}

void GroupChatCalls::openMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting)
{
    // Never over another page: the room opens only from the shown chat.
    if (disposed_ || !meeting || meeting->closed())
        return;
    // A host without this callback is taken as being on top.
    if (host_.isCurrentRoute && !host_.isCurrentRoute())
        return;
    openVoiceMeetingRoom(meeting);
}

GroupEventScreen GroupChatCalls::meetingEventScreen(bool detailLoaded) const
{
    GroupEventScreen events;
    events.detailLoaded = detailLoaded;
    events.meetingSessionActive = detail_ && detail_->liveMeeting() != nullptr;
    events.joiningMeeting = joiningMeeting_;
    events.joiningMessageId = joiningMessageId_;
    // The method is const, but the callbacks must start non-const coroutines, hence the cast. The
    // guarded pointer turns a late tap on an old row into nothing.
    const QPointer<GroupChatCalls> self(const_cast<GroupChatCalls*>(this));
    events.joinMeeting = [self](const ChatMessage& message) {
        if (self)
            startDetached(self->requestJoinMeeting(message->id), kTag, QStringLiteral("requestJoinMeeting"));
    };
    // Returning goes through joinMeeting, which opens whichever meeting is live. The join above
    // goes through requestJoinMeeting, which opens a live room directly only if it belongs to the
    // group's active meeting.
    events.returnToMeeting = [self](const ChatMessage& message) {
        if (self)
            startDetached(self->joinMeeting(message->id), kTag, QStringLiteral("joinMeeting"));
    };
    return events;
}

QCoro::Task<void> GroupChatCalls::joinMeeting(std::optional<QString> messageId)
{
    if (disposed_ || !detail_)
        co_return;
    // A live meeting needs no new request; its room is simply shown again.
    if (const std::shared_ptr<VoiceMeeting> live = detail_->liveMeeting()) {
        openMeetingRoom(live);
        co_return;
    }
    auto requesting = requestJoinMeeting(std::move(messageId));
    co_await std::move(requesting);
}

QCoro::Task<void> GroupChatCalls::requestJoinMeeting(std::optional<QString> messageId)
{
    if (disposed_ || !detail_)
        co_return;
    const std::optional<Meeting> meeting = detail_->group()->activeMeeting;
    // Someone already waiting for approval does not send a second request, and a removed member
    // cannot ask at all.
    if (!meeting || !meeting->isOngoing() || meeting->meIs(MeetingParticipantStatus::requested) ||
        meeting->meIs(MeetingParticipantStatus::removed))
        co_return;
    if (const std::shared_ptr<VoiceMeeting> live = detail_->liveMeeting(); live && live->meetingId() == meeting->id) {
        openMeetingRoom(live);
        co_return;
    }
    // One join at a time: a second tap is dropped while the first is still waiting.
    if (joiningMeeting_)
        co_return;
    // The flag is set before the rebuild and the await, so the page shows the join at once and
    // further taps meet the check above.
    joiningMeeting_ = true;
    joiningMessageId_ = std::move(messageId);
    if (host_.rebuild)
        host_.rebuild();
    // The weak pointer expires together with this object, which lets the coroutine learn after the
    // await whether its members still exist. The detail is held strongly for the same span.
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    // The joining flag ends with the join, however it ends: a flag left set
    // would make every later Join of this chat do nothing.
    std::exception_ptr failure;
    try {
        auto joining = detail->joinMeeting(meeting->id);
        const VoiceMeetingLaunch launch = co_await std::move(joining);
        // The weak pointer is tested first because disposed_ is itself a member. Leaving here
        // skips the reset below, which a disposed page no longer needs.
        if (!alive.lock() || disposed_)
            co_return;
        showJoinOutcome(launch, *detail);
    } catch (...) {
        // The failure is kept and thrown again only after the flags are reset, so the caller still
        // learns of it.
        failure = std::current_exception();
    }
    if (alive.lock() && !disposed_) {
        joiningMeeting_ = false;
        joiningMessageId_.reset();
        if (host_.rebuild)
            host_.rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void GroupChatCalls::showJoinOutcome(const VoiceMeetingLaunch& launch, const GroupDetailViewModel& detail)
{
    ToastOptions options;
    options.context = host_.page;
    const AppLocalizations texts = appTextsOf(host_.page);
    switch (launch.status) {
    case VoiceMeetingLaunchStatus::failed:
        // errorMessageOf may give no text, and then the failure stays without a toast.
        if (const std::optional<QString> text = errorMessageOf(
                detail.lastError(), texts.pick("出错了，请重试。", "Something went wrong. Please try again.")))
            showToast(*text, options);
        break;
    case VoiceMeetingLaunchStatus::awaitingApproval:
        showToast(texts.pick("已申请加入，等待管理员审核", "Join request sent, waiting for admin approval"), options);
        break;
    case VoiceMeetingLaunchStatus::roomReady: openMeetingRoom(launch.meeting); break;
    }
}

// ---------------------------------------------------------------- call buttons

void GroupChatCalls::setCallOpening(bool opening)
{
    callOpening_ = opening;
    if (host_.rebuild)
        host_.rebuild();
}

void GroupChatCalls::fillTopBar(ConversationTopBarConfig& bar) const
{
    if (disposed_)
        return;
    // The divider is settled before the lock check; a locked group has no active call, so its
    // divider stays.
    bar.hideDivider = hasActiveGroupCall();
    if (isLocked())
        return;
    const GroupConversation group = shownGroup();
    // Only the presence of a config matters here, so the flags passed are arbitrary. A member
    // removed from the meeting gets no config and is therefore not blocked by it.
    const bool meetingRuns = meetingBannerConfigOf(group, false, false, true).has_value();
    bar.callsBlocked = hasActiveGroupCall() || activeCallForConversation(group->id) != nullptr || meetingRuns;
    QPointer<GroupChatCalls> self(const_cast<GroupChatCalls*>(this));
    bar.onVoiceCall = [self] {
        if (self)
            startDetached(self->startVoiceCall(), kTag, QStringLiteral("voiceCall"));
    };
    bar.onVideoCall = [self] {
        if (self)
            startDetached(self->startVideoCall(), kTag, QStringLiteral("videoCall"));
    };
}

QCoro::Task<void> GroupChatCalls::startVoiceCall()
{
    return startCall(QStringLiteral("AUDIO"));
}

QCoro::Task<void> GroupChatCalls::startVideoCall()
{
    return startCall(QStringLiteral("VIDEO"));
}

QCoro::Task<void> GroupChatCalls::startCall(QString type)
{
    // callOpening_ also covers joining, so starting and joining a call exclude each other while
    // either is under way.
    if (disposed_ || isLocked() || callOpening_)
        co_return;
    if (guardAlreadyOnCall(host_.page))
        co_return;
    setCallOpening(true);
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    GroupCallSelectArgs args;
    args.group = shownGroup();
    args.callType = type;
    // The failure is logged and swallowed so that control reaches setCallOpening(false); otherwise
    // the call buttons would stay dead for this chat.
    try {
        auto picking = openGroupCallMemberPicker(std::move(args));
        co_await std::move(picking);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[GroupChatScreen] Call picker failed: ") + QString::fromUtf8(error.what()));
    }
    // After the picker closes the page may be gone, so this comes before the first use of a
    // member.
    if (!alive.lock())
        co_return;
    setCallOpening(false);
    // A voice call's start may have made the group's call: its record follows.
    if (type == QLatin1String("AUDIO") && detail)
        co_await detail->refresh();
}

QCoro::Task<void> GroupChatCalls::joinOngoingCall()
{
    if (disposed_ || callOpening_ || !hasActiveGroupCall())
        co_return;
    // The user already has a session for this group, perhaps minimised, so it is brought back
    // instead of being joined a second time.
    if (const std::shared_ptr<ActiveGroupCallSession> session = activeCallForConversation(groupId())) {
        session->restoreFromMinimized();
        co_return;
    }
    setCallOpening(true);
    const std::weak_ptr<bool> alive = alive_;
    // Errors while joining are turned into a toast inside joinGroupCall, so the flag is normally
    // cleared below after a failure too.
    auto joining = joinGroupCall();
    co_await std::move(joining);
    if (!alive.lock())
        co_return;
    setCallOpening(false);
}

QCoro::Task<void> GroupChatCalls::joinGroupCall()
{
    if (const std::shared_ptr<ActiveGroupCallSession> session = activeCallForConversation(groupId())) {
        session->restoreFromMinimized();
        co_return;
    }
    // One snapshot serves the whole join. The checked activeCall stays usable after the awaits
    // even if an event clears shownCall_ meanwhile.
    const GroupConversation group = shownGroup();
    if (!group->activeCall)
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    QWidget* page = host_.page;
    try {
        if (const std::shared_ptr<IncomingCallHandler> incoming = services_.incomingCalls) {
            const QString callId = group->activeCall->id;
            // The incoming-call handler is told and awaited before the call page opens, and the
            // chat may be gone by the time it returns.
            co_await incoming->markJoinedFromChat(callId);
            if (alive.expired())
                co_return;
        }
        GroupCallStartArgs args;
        args.group = group;
        args.participants = group->memberUsers;
        args.conversationId = group->id;
        args.callId = group->activeCall->id;
        // A record without a type joins as an audio call.
        args.callType = group->activeCall->type.isEmpty() ? QStringLiteral("AUDIO") : group->activeCall->type;
        args.permissionsGranted = false;
        args.acceptOngoing = true;
        auto pushing = openGroupCallPage(std::move(args));
        co_await std::move(pushing);
        if (!alive.lock())
            co_return;
        // The group's record may have changed during the call, so it is fetched again once the
        // page has returned.
        if (detail)
            co_await detail->refresh();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // With the chat gone there is no page to show the error on, so it is dropped.
        if (!alive.lock())
            co_return;
        const std::optional<QString> text = errorMessageOfException(
            error, appTextsOf(page).pick("出错了，请重试。", "Something went wrong. Please try again."));
        if (text) {
            ToastOptions options;
            options.context = page;
            showToast(*text, options);
        }
    }
}

// ---------------------------------------------------------------- check-in and resume

QCoro::Task<void> GroupChatCalls::checkInAfterOpen()
{
    if (disposed_ || !detail_)
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    // The group has to be loaded before the check-in is tried, and both the chat and the detail
    // may end during the wait.
    co_await detail->ensureLoaded();
    if (!alive.lock() || detail->isDisposed())
        co_return;
    auto checking = detail->autoCheckInIfDue();
    const std::optional<GroupCheckInRecord> record = co_await std::move(checking);
    // No record means there is no check-in to show.
    if (!alive.lock() || !record)
        co_return;
    // Name, record and page are copied to locals, so the dialog's wait does not lean on members.
    const QString name = shownGroup()->name;
    const GroupCheckInRecord checkIn = *record;
    QWidget* page = host_.page;
    co_await showCheckInResult(page, name, checkIn, detail);
}

QCoro::Task<void> GroupChatCalls::onResumed()
{
    if (disposed_ || !detail_)
        co_return;
    detail_->onAppResumed();
    co_return;
}

// ---------------------------------------------------------------- banners

QWidget* GroupChatCalls::takeMeetingBanner(QWidget* parent)
{
    // The banner is created at the first request and the same widget is returned afterwards, so
    // `parent` matters only that once. It stays hidden until rebuildBanners() has a config for it.
    if (!meetingBanner_) {
        meetingBanner_ = new MeetingInProgressBanner({}, parent);
        meetingBanner_->hide();
    }
    return meetingBanner_;
}

QWidget* GroupChatCalls::takeCallBanner(QWidget* parent)
{
    if (!callBannerSlot_) {
        // The banner is made without a parent and handed to the height slot, which is the widget
        // the page receives.
        callBanner_ = new OngoingGroupCallBanner({}, services_.clock);
        callBanner_->hide();
        callBannerSlot_ = new AnimatedHeightSlot(callBanner_, kCallBannerResizeMs, parent);
    }
    return callBannerSlot_;
}

void GroupChatCalls::followGroupSession()
{
    const std::shared_ptr<ActiveGroupCallSession> session = activeGroupCallSession();
    // An expired session locks to null and so equals "no session"; the old connection needs no
    // care then, as Qt drops it with its sender.
    if (session == followedSession_.lock())
        return;
    QObject::disconnect(sessionFollow_);
    followedSession_ = session;
    // Minimised or restored, the session turns the banner's Join and Return.
    if (session)
        sessionFollow_ = connect(session.get(), &ViewModelBase::changed, this, [this] { rebuildBanners(); });
}

void GroupChatCalls::rebuildBanners()
{
    if (disposed_)
        return;
    // The followed session is checked first, since a session that has just come or gone is one of
    // the reasons for this rebuild.
    followGroupSession();
    const GroupConversation group = shownGroup();
    if (meetingBanner_) {
        const bool inMeeting = detail_ && detail_->liveMeeting() != nullptr;
        std::optional<MeetingInProgressBannerConfig> config =
            meetingBannerConfigOf(group, inMeeting, joiningMeeting_, joiningMessageId_.has_value());
        if (config) {
            QPointer<GroupChatCalls> self(this);
            config->onJoin = [self] {
                if (self)
                    startDetached(self->joinMeeting(std::nullopt), kTag, QStringLiteral("joinMeeting"));
            };
            meetingBanner_->setConfig(std::move(*config));
        }
        // Moving out of *config leaves the optional engaged, so has_value() still tells whether
        // there is a banner to show.
        meetingBanner_->setVisible(config.has_value());
    }
    if (callBanner_) {
        const bool shown = hasActiveGroupCall();
        if (shown) {
            OngoingGroupCallBannerConfig config;
            config.call = group->activeCall;
            if (participants_)
                config.participants = participants_->participants();
            // A session for this conversation turns the banner from joining to returning.
            config.inCall = activeCallForConversation(group->id) != nullptr;
            config.busy = callOpening_;
            QPointer<GroupChatCalls> self(this);
            config.onTap = [self] {
                if (self)
                    startDetached(self->joinOngoingCall(), kTag, QStringLiteral("joinCall"));
            };
            callBanner_->setConfig(std::move(config));
        } else if (callBanner_->config().call) {
            // No call, no ticker left running behind the hidden banner.
            callBanner_->setConfig({});
        }
        callBanner_->setVisible(shown);
        // The slot is told last, once content and visibility are final, so it can work from the
        // new state.
        if (callBannerSlot_)
            callBannerSlot_->contentChanged();
    }
}

}  // namespace quillo
