/*
 * Holds one voice meeting's SFU room and turns its events into three callbacks: connection,
 * publish permission and participant rows. connect() first runs disconnect(), then makes its own
 * room the current one; events reach onRoomEvent, which drops those of a room that is no longer
 * current. A wait or a callback may let the owner replace the room or delete this object, so the
 * coroutines keep their own pointer to the room and compare it with room_ before they touch
 * members again. Row changes are gathered behind a short timer, while connection and permission
 * changes are reported at once.
 */
#include "lib/meetings/meeting_media.h"

#include "lib/base/logger.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/models/meeting.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace quillo {
namespace {

using namespace std::chrono_literals;

constexpr auto kParticipantsDelay = 180ms;
// The wait for permission looks at the room every 100 ms and gives up after 10 s, so about 100
// polls fit in one wait.
constexpr auto kPermissionPoll = 100ms;
constexpr auto kPermissionWait = 10s;

// Deleted on the event loop: a room may be released from inside its own
// event.
std::shared_ptr<SfuRoom> adoptRoom(std::unique_ptr<SfuRoom> room)
{
    // A shared_ptr made from a null pointer with a deleter still calls that deleter, hence the
    // null check.
    return std::shared_ptr<SfuRoom>(room.release(), [](SfuRoom* each) {
        if (each)
            each->deleteLater();
    });
}

// The kinds that can alter a row or the order of the rows. Connection and permission events are
// not here because onRoomEvent handles them in cases of their own.
bool updatesParticipants(SfuRoomEventKind kind)
{
    switch (kind) {
    case SfuRoomEventKind::ActiveSpeakersChanged:
    case SfuRoomEventKind::ParticipantConnected:
    case SfuRoomEventKind::ParticipantDisconnected:
    case SfuRoomEventKind::TrackSubscribed:
    case SfuRoomEventKind::TrackUnsubscribed:
    case SfuRoomEventKind::TrackPublished:
    case SfuRoomEventKind::TrackUnpublished:
    case SfuRoomEventKind::TrackMuted:
    case SfuRoomEventKind::TrackUnmuted:
    case SfuRoomEventKind::ParticipantAttributesChanged: return true;
    default: return false;
    }
}

}  // namespace

MeetingMedia::MeetingMedia(MeetingMediaOptions options) : options_(std::move(options)) {}

MeetingMedia::~MeetingMedia()
{
    // The timers' callbacks capture this, so they go first. A pending permission wait is answered
    // with false, or its coroutine would stay suspended. No callback to the owner is made from
    // here.
    participantsTimer_.reset();
    pollTimer_.reset();
    waitDeadline_.reset();
    if (permissionWait_)
        permissionWait_->complete(false);
    if (room_) {
        const std::shared_ptr<SfuRoom> room = std::move(room_);
        releaseRoom(room);
    }
}

Clock& MeetingMedia::clock() const
{
    return options_.clock ? *options_.clock : appClock();
}

QCoro::Task<void> MeetingMedia::connect(QString url, QString token)
{
    // Becomes null when this object is deleted, which can happen during a wait or inside a
    // callback; members may be touched only after it has been checked again.
    QPointer<MeetingMedia> self(this);
    auto releasing = disconnect();
    co_await std::move(releasing);
    if (!self)
        co_return;
    std::shared_ptr<SfuRoom> room =
        adoptRoom(options_.makeRoom ? options_.makeRoom() : std::make_unique<SfuRoom>(SfuRoomOptions{}));
    // Set before the room connects, so that events sent while connecting pass the current-room
    // check and a disconnect() in the meantime finds the room to release. The local pointer keeps
    // the room alive until this coroutine is done with it.
    room_ = room;
    localIdentity_.reset();
    canPublish_ = false;
    localMicrophoneOn_ = false;
    SfuRoom* raw = room.get();
    // The lambda holds a raw pointer, since a shared one kept by the room's own connection would
    // keep the room alive. onRoomEvent compares it with room_ before using it.
    subscription_ = QObject::connect(raw, &SfuRoom::event, this,
                                     [this, raw](const SfuRoomEvent& event) { onRoomEvent(raw, event); });
    // A catch block cannot co_await, so the failure is kept here and the cleanup that waits runs
    // after the block.
    std::exception_ptr failure;
    try {
        auto connecting = room->connect(url, token);
        co_await std::move(connecting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Example: connect A waits for its room, connect B starts and puts its own room in room_. When
    // A resumes the two differ, so A releases its room and leaves B's state alone.
    if (room_ != room) {
        // Overtaken by a disconnect or a newer connect: only the newest room
        // stays, and a failure here is no failure of the current one.
        releaseRoom(room);
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (!failure) {
        // An exception from one of the callbacks counts as a failed connect too and takes the same
        // cleanup path below.
        try {
            connected_ = true;
            const SfuParticipant& local = room->localParticipant();
            localIdentity_ = local.identity;
            canPublish_ = local.canPublish;
            if (onPermission_)
                onPermission_(canPublish_);
            reportConnection(true, std::nullopt);
            // The connection callback may have deleted this object or left the room; rows are
            // reported only if neither happened.
            if (self && room_ == room)
                reportParticipants();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self || !failure)
        co_return;
    debugLog(QStringLiteral("[MeetingMedia] connect failed: ") + describeError(failure));
    // The failure is reported here, and disconnect() reports false again if the room is still
    // held, so a listener can get it twice.
    connected_ = false;
    reportConnection(false, std::nullopt);
    if (self) {
        auto cleanup = disconnect();
        co_await std::move(cleanup);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> MeetingMedia::disconnect()
{
    QPointer<MeetingMedia> self(this);
    participantsTimer_.reset();
    completePermissionWait(false);
    // The room is taken and the state cleared before anything is released or reported, so a
    // callback that asks isConnected() or starts a new connect finds the old connection already
    // gone.
    const std::shared_ptr<SfuRoom> room = std::move(room_);
    room_.reset();
    connected_ = false;
    canPublish_ = false;
    localMicrophoneOn_ = false;
    localIdentity_.reset();
    if (room) {
        // A failing release must not hide the end of the connection: listeners hear of it first,
        // then the failure is raised.
        std::exception_ptr failure;
        try {
            releaseRoom(room);
        } catch (...) {
            failure = std::current_exception();
        }
        reportConnection(false, std::nullopt);
        if (failure)
            std::rethrow_exception(failure);
    }
    if (!self || !options_.audio)
        co_return;
    // This copy keeps the audio object alive if the meeting media is deleted during the reset. The
    // reset also runs when there was no room.
    const std::shared_ptr<CallAudio> audio = options_.audio;
    auto resetting = audio->reset();
    co_await std::move(resetting);
}

// The listener is removed before the room disconnects, so the room's closing events do not come
// back as a second report; disconnect() makes that report itself. The room is deleted later, once
// its last shared pointer is gone.
void MeetingMedia::releaseRoom(const std::shared_ptr<SfuRoom>& room)
{
    if (!room)
        return;
    // The room's disconnect stops its own and the remote tracks' media.
    QObject::disconnect(room.get(), &SfuRoom::event, this, nullptr);
    room->disconnect();
}

QCoro::Task<void> MeetingMedia::setMicrophoneEnabled(bool enabled)
{
    const std::shared_ptr<SfuRoom> room = room_;
    // Thrown inside a coroutine, so the caller gets it when it awaits the task. A room that is
    // reconnecting counts as not connected.
    if (!room || !connected_ || room->localParticipant().identity.isEmpty())
        throw std::logic_error("Meeting media is not connected");
    QPointer<MeetingMedia> self(this);
    auto publishing = room->setMicrophoneEnabled(enabled);
    co_await std::move(publishing);
    // The new setting is recorded only once the room has accepted it and is still the current one;
    // after a failure the earlier value stands.
    if (self && room_ == room) {
        localMicrophoneOn_ = enabled;
        reportParticipants();
    }
}

QList<MeetingRoomParticipant> MeetingMedia::participants() const
{
    QList<MeetingRoomParticipant> rows;
    if (!room_)
        return rows;
    const SfuParticipant& local = room_->localParticipant();
    if (!local.identity.isEmpty())
        rows.append(rowOf(local, true));
    for (const SfuParticipant& remote : room_->remoteParticipants())
        rows.append(rowOf(remote, false));
    // Example: me "mia", a remote "bob" and a remote manager "zed" give zed, mia, bob. The sort is
    // stable, so rows with equal names keep the room's order and do not swap between reports.
    std::stable_sort(rows.begin(), rows.end(), [](const MeetingRoomParticipant& a, const MeetingRoomParticipant& b) {
        const bool managerA = isMeetingManagerRole(a.role);
        const bool managerB = isMeetingManagerRole(b.role);
        if (managerA != managerB)
            return managerA;
        if (a.isLocal != b.isLocal)
            return a.isLocal;
        return a.name.toLower() < b.name.toLower();
    });
    return rows;
}

MeetingRoomParticipant MeetingMedia::rowOf(const SfuParticipant& participant, bool local) const
{
    MeetingRoomParticipant row;
    row.identity = participant.identity;
    row.name = participant.name.trimmed();
    if (row.name.isEmpty())
        row.name = participant.identity;
    row.avatarUrl = participant.attributes.value(QStringLiteral("avatarUrl")).trimmed();
    row.role = participant.attributes.value(QStringLiteral("role")).trimmed();
    row.isLocal = local || (localIdentity_ && participant.identity == *localIdentity_);
    row.isSpeaking = participant.speaking;
    bool mutedPublication = false;
    // For a remote participant one open microphone publication is enough, even beside a muted one.
    // For the local row a single muted one closes the microphone.
    for (const SfuPublication& publication : participant.publications) {
        if (publication.source != QLatin1String("MICROPHONE"))
            continue;
        if (publication.muted)
            mutedPublication = true;
        else
            row.micOn = true;
    }
    // The room learns of my own publication only with the SFU's next
    // update: until then my microphone is what I last set, unless the SFU
    // muted it.
    if (row.isLocal)
        row.micOn = localMicrophoneOn_ && !mutedPublication;
    row.handRaised = participant.attributes.value(QStringLiteral("hand")).toLower() == QLatin1String("up");
    row.canSpeak = participant.canPublish;
    return row;
}

QCoro::Task<bool> MeetingMedia::waitForPublishPermission()
{
    if (canPublish_)
        co_return true;
    if (!connected_ || !room_ || room_->localParticipant().identity.isEmpty())
        co_return false;
    // Only one wait is kept: an earlier waiter gets false before the new one is stored.
    completePermissionWait(false);
    Completer<bool> wait;
    // Both copies share one result: completing the stored one resumes the coroutine that waits on
    // the local one.
    permissionWait_ = wait;
    // Polling finds a permission that arrives without an event. A LocalPermissionsChanged event
    // ends the wait sooner, and the deadline ends it with false.
    pollTimer_ = clock().start(kPermissionPoll, [this] { pollPermission(); });
    waitDeadline_ = clock().start(kPermissionWait, [this] { completePermissionWait(false); });
    auto waiting = wait.future();
    // Nothing of this object is used after the wait, so the coroutine can finish even when the
    // destructor was what answered it.
    const bool granted = co_await std::move(waiting);
    co_return granted;
}

void MeetingMedia::pollPermission()
{
    if (!permissionWait_)
        return;
    if (room_ && room_->localParticipant().canPublish) {
        canPublish_ = true;
        completePermissionWait(true);
        return;
    }
    // Each timer fires once, so a poll without success has to start the next one.
    pollTimer_ = clock().start(kPermissionPoll, [this] { pollPermission(); });
}

void MeetingMedia::completePermissionWait(bool granted)
{
    // Without a waiter this does nothing, so disconnects and permission events may call it freely.
    if (!permissionWait_)
        return;
    // The timers go before the waiter resumes: it may start a newer wait.
    Completer<bool> wait = *permissionWait_;
    permissionWait_.reset();
    pollTimer_.reset();
    waitDeadline_.reset();
    wait.complete(granted);
}

QCoro::Task<void> MeetingMedia::setSpeakerOn(bool on)
{
    if (!options_.audio)
        co_return;
    const std::shared_ptr<CallAudio> audio = options_.audio;
    auto routing = audio->setSpeakerphone(on, true);
    co_await std::move(routing);
}

void MeetingMedia::onRoomEvent(SfuRoom* room, const SfuRoomEvent& event)
{
    if (!room_ || room_.get() != room)
        return;
    switch (event.kind) {
    case SfuRoomEventKind::Reconnecting:
        // The room and the publish permission are kept, since the same room may come back with
        // Reconnected.
        connected_ = false;
        reportConnection(false, std::nullopt);
        return;
    case SfuRoomEventKind::Reconnected:
        connected_ = true;
        reportConnection(true, std::nullopt);
        scheduleParticipantsUpdate();
        return;
    case SfuRoomEventKind::Disconnected:
        // room_ stays set after the room drops the connection; it is released by the next
        // disconnect() or connect(). An empty reason is passed on as none.
        connected_ = false;
        reportConnection(false, event.reason.isEmpty() ? std::nullopt : std::optional<QString>(event.reason));
        return;
    case SfuRoomEventKind::LocalPermissionsChanged:
        canPublish_ = room->localParticipant().canPublish;
        if (onPermission_)
            onPermission_(canPublish_);
        if (canPublish_)
            completePermissionWait(true);
        scheduleParticipantsUpdate();
        return;
    default:
        if (updatesParticipants(event.kind))
            scheduleParticipantsUpdate();
        return;
    }
}

void MeetingMedia::scheduleParticipantsUpdate()
{
    // Each call replaces the pending timer: events at 0, 100 and 150 ms give one report at about
    // 330 ms. The rows are read when it fires, so they show the latest state.
    participantsTimer_ = clock().start(kParticipantsDelay, [this] {
        if (room_)
            reportParticipants();
    });
}

void MeetingMedia::reportConnection(bool connected, std::optional<QString> reason)
{
    if (onConnection_) {
        // Called through a copy, because the callback may replace onConnection_ or delete this
        // object while it runs.
        const ConnectionChanged callback = onConnection_;
        callback(connected, std::move(reason));
    }
}

void MeetingMedia::reportParticipants()
{
    if (onParticipants_) {
        const ParticipantsChanged callback = onParticipants_;
        callback(participants());
    }
}

}  // namespace quillo
