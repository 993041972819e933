#include "lib/meetings/voice_meeting.h"

#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/meetings/meeting_repository.h"

#include <QList>

#include <map>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("VoiceMeeting");

VoiceMeetingScreenOpener& screenOpener()
{
    static VoiceMeetingScreenOpener opener;
    return opener;
}

VoiceMeetingRoomOpener& roomOpener()
{
    static VoiceMeetingRoomOpener opener;
    return opener;
}

// The app-wide meeting slot. It does not keep the controller alive: its
// group detail owns it.
std::weak_ptr<VoiceMeeting>& meetingSlot()
{
    static std::weak_ptr<VoiceMeeting> slot;
    return slot;
}

// The leaves still on their way, one per closing controller, by a number
// of their own.
std::map<quint64, Completer<void>>& closingMeetings()
{
    static std::map<quint64, Completer<void>> closing;
    return closing;
}

quint64 nextClosingKey()
{
    static quint64 key = 0;
    return ++key;
}

}  // namespace

VoiceMeeting::VoiceMeeting(GroupConversation group, std::shared_ptr<QObject> media, MeetingChanged onMeetingChanged,
                           MeetingClosed onMeetingClosed, std::shared_ptr<MeetingRepository> meetings,
                           MeetingJoinResponse response)
    : group_(std::move(group)), media_(std::move(media)), onMeetingChanged_(std::move(onMeetingChanged)),
      onMeetingClosed_(std::move(onMeetingClosed)), meetings_(std::move(meetings)),
      meeting_(std::move(response.meeting)), connection_(std::move(response.connection))
{
    conversationId_ = meeting_.conversationId;
    if (conversationId_.isEmpty())
        conversationId_ = group_->id;
}

VoiceMeeting::~VoiceMeeting()
{
    // A controller dropped without closing still gives up the flag.
    if (activated_ && !closed_ && !activeMeetingIfJoined())
        inCallNotifier().setValue(false);
}

void VoiceMeeting::activate()
{
    if (closed_ || activated_)
        return;
    activated_ = true;
    meetingSlot() = weak_from_this();
    inCallNotifier().setValue(true);
    ++participantLoads_;
    if (group_.isOwnerOrAdmin())
        loadQueues(true);
    debugLog(QStringLiteral("[VoiceMeeting] Activated: ") + meeting_.id);
    emit changed();
}

QCoro::Task<void> VoiceMeeting::close(bool leaveOnServer, bool markRemoved)
{
    if (closed_)
        co_return;
    closed_ = true;
    if (meetingSlot().lock().get() == this)
        meetingSlot().reset();
    if (!activeMeetingIfJoined())
        inCallNotifier().setValue(false);
    if (markRemoved) {
        removed_ = true;
        MeetingSelfState::Changes state;
        state.status = MeetingParticipantStatus::removed;
        state.canSpeak = false;
        state.handRaised = false;
        Meeting::Changes changes;
        changes.me = meeting_.me.copyWith(state);
        meeting_ = meeting_.copyWith(changes);
    }
    left_ = leaveOnServer;
    emit changed();
    if (!leaveOnServer || !meetings_ || meeting_.id.isEmpty())
        co_return;
    closing_ = true;
    Completer<void> done;
    const quint64 key = nextClosingKey();
    closingMeetings().emplace(key, done);
    // The leave outlives a controller whose owner lets go of it meanwhile.
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    auto leaving = leave(meetings_, meeting_.id);
    co_await std::move(leaving);
    closing_ = false;
    closingMeetings().erase(key);
    done.complete();
}

QCoro::Task<void> VoiceMeeting::leave(std::shared_ptr<MeetingRepository> meetings, QString meetingId)
{
    try {
        auto call = meetings->leave(meetingId);
        co_await std::move(call);
    } catch (...) {
        debugLog(QStringLiteral("[VoiceMeeting] close leave failed: ") + describeError(std::current_exception()));
    }
}

void VoiceMeeting::applyMeeting(const Meeting& meeting, bool refreshParticipants)
{
    if (closed_ || meeting.id != meeting_.id)
        return;
    meeting_ = meeting;
    const bool mine =
        !meeting.meIs(MeetingParticipantStatus::left) && !meeting.meIs(MeetingParticipantStatus::requested);
    if (meeting.isOngoing() && mine) {
        if (refreshParticipants)
            ++participantLoads_;
        emit changed();
        return;
    }
    const bool ended = !meeting.isOngoing();
    const QString id = meeting_.id;
    const std::optional<QString> messageId =
        meeting_.messageId.isEmpty() ? std::nullopt : std::optional<QString>(meeting_.messageId);
    const MeetingClosed closedCallback = onMeetingClosed_;
    startDetached(close(), kTag, QStringLiteral("close"));
    if (ended && closedCallback)
        closedCallback(id, messageId, std::nullopt, std::nullopt);
}

void VoiceMeeting::applyMuteAll()
{
    if (closed_)
        return;
    if (!group_.isOwnerOrAdmin())
        ++muteAllCount_;
    emit changed();
}

void VoiceMeeting::loadQueues(bool)
{
    if (closed_ || !group_.isOwnerOrAdmin())
        return;
    ++queueLoads_;
}

void VoiceMeeting::markClosed()
{
    startDetached(close(), kTag, QStringLiteral("close"));
}

void VoiceMeeting::markLeft()
{
    startDetached(close(true), kTag, QStringLiteral("leave"));
}

void VoiceMeeting::requestRoom()
{
    if (closed_ || !openRoom_)
        return;
    const std::function<void()> open = openRoom_;
    open();
}

QCoro::Task<void> VoiceMeeting::waitForClosingMeetings()
{
    QList<Completer<void>> closing;
    for (const auto& [key, each] : closingMeetings())
        closing << each;
    for (const Completer<void>& each : std::as_const(closing)) {
        auto waiting = each.future();
        co_await std::move(waiting);
    }
}

std::shared_ptr<VoiceMeeting> activeMeetingIfJoined()
{
    std::shared_ptr<VoiceMeeting> meeting = meetingSlot().lock();
    if (!meeting || meeting->closed())
        return nullptr;
    return meeting;
}

void setVoiceMeetingScreenOpener(VoiceMeetingScreenOpener opener)
{
    screenOpener() = std::move(opener);
}

void setVoiceMeetingRoomOpener(VoiceMeetingRoomOpener opener)
{
    roomOpener() = std::move(opener);
}

QCoro::Task<std::optional<VoiceMeetingScreenExit>> openVoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting)
{
    if (!screenOpener() || !meeting)
        co_return std::nullopt;
    const VoiceMeetingScreenOpener opener = screenOpener();
    auto pushed = opener(std::move(meeting));
    const std::optional<VoiceMeetingScreenExit> exit = co_await std::move(pushed);
    co_return exit;
}

void openVoiceMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting)
{
    if (!roomOpener() || !meeting || meeting->closed())
        return;
    roomOpener()(meeting);
}

QString toString(VoiceMeetingLaunchStatus status)
{
    switch (status) {
    case VoiceMeetingLaunchStatus::roomReady: return QStringLiteral("VoiceMeetingLaunchStatus.roomReady");
    case VoiceMeetingLaunchStatus::awaitingApproval: return QStringLiteral("VoiceMeetingLaunchStatus.awaitingApproval");
    case VoiceMeetingLaunchStatus::failed: break;
    }
    return QStringLiteral("VoiceMeetingLaunchStatus.failed");
}

QString toString(VoiceMeetingScreenExit exit)
{
    switch (exit) {
    case VoiceMeetingScreenExit::ended: return QStringLiteral("VoiceMeetingScreenExit.ended");
    case VoiceMeetingScreenExit::left: return QStringLiteral("VoiceMeetingScreenExit.left");
    case VoiceMeetingScreenExit::minimized: break;
    }
    return QStringLiteral("VoiceMeetingScreenExit.minimized");
}

QString toString(VoiceMeetingParticipantStatus status)
{
    switch (status) {
    case VoiceMeetingParticipantStatus::speaking: return QStringLiteral("VoiceMeetingParticipantStatus.speaking");
    case VoiceMeetingParticipantStatus::micOn: return QStringLiteral("VoiceMeetingParticipantStatus.micOn");
    case VoiceMeetingParticipantStatus::listening: return QStringLiteral("VoiceMeetingParticipantStatus.listening");
    case VoiceMeetingParticipantStatus::handRaised: break;
    }
    return QStringLiteral("VoiceMeetingParticipantStatus.handRaised");
}

QString toString(VoiceMeetingControlEmphasis emphasis)
{
    switch (emphasis) {
    case VoiceMeetingControlEmphasis::primary: return QStringLiteral("VoiceMeetingControlEmphasis.primary");
    case VoiceMeetingControlEmphasis::warning: return QStringLiteral("VoiceMeetingControlEmphasis.warning");
    case VoiceMeetingControlEmphasis::danger: return QStringLiteral("VoiceMeetingControlEmphasis.danger");
    case VoiceMeetingControlEmphasis::neutral: break;
    }
    return QStringLiteral("VoiceMeetingControlEmphasis.neutral");
}

}  // namespace quillo
