#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class CallAudio;
class SfuRoom;
struct SfuParticipant;
struct SfuRoomEvent;

// One row of the meeting room as the SFU room reports it.
struct MeetingRoomParticipant {
    // The SFU identity (the user id).
    QString identity;
    // The participant's name trimmed; the identity when that is empty.
    QString name;
    // The participant attributes "avatarUrl" and "role", trimmed.
    QString avatarUrl;
    QString role;
    bool isLocal = false;
    bool isSpeaking = false;
    // A microphone publication that is not muted.
    bool micOn = false;
    // The attribute "hand", lower-cased, is "up".
    bool handRaised = false;
    // The room lets the participant publish.
    bool canSpeak = false;
    bool operator==(const MeetingRoomParticipant&) const = default;
};

struct MeetingMediaOptions {
    // A new room of the SFU client per connect; one with the default
    // options when none.
    std::function<std::unique_ptr<SfuRoom>()> makeRoom;
    // The call audio route; none skips the route and the reset.
    std::shared_ptr<CallAudio> audio;
    // The participants timer and the permission polls; the app's clock
    // when none.
    std::shared_ptr<Clock> clock;
};

// The audio-only connection of one voice meeting to its SFU room: it
// publishes or mutes the local microphone, turns the room's participants
// into rows, follows the room's connection and the local publish permission,
// and disconnects. It never publishes video. One per meeting controller,
// which sets the three callbacks and is its only caller; everything runs on
// the UI thread. Events of a room that is no longer the current one are
// ignored. Log tag "[MeetingMedia]".
class MeetingMedia : public QObject {
    Q_OBJECT
public:
    using ParticipantsChanged = std::function<void(const QList<MeetingRoomParticipant>& participants)>;
    using PublishPermissionChanged = std::function<void(bool canPublish)>;
    using ConnectionChanged = std::function<void(bool connected, std::optional<QString> reason)>;

    explicit MeetingMedia(MeetingMediaOptions options = {});
    ~MeetingMedia() override;

    void setOnParticipantsChanged(ParticipantsChanged callback) { onParticipants_ = std::move(callback); }
    void setOnPublishPermissionChanged(PublishPermissionChanged callback) { onPermission_ = std::move(callback); }
    void setOnConnectionChanged(ConnectionChanged callback) { onConnection_ = std::move(callback); }

    // Releases a previous room first, then opens a new one; completes when
    // it is connected and raises the connect failure. A connect overtaken
    // by a disconnect or a newer connect releases its own room and returns.
    QCoro::Task<void> connect(QString url, QString token);
    // Leaves and releases the room; safe when nothing is connected.
    QCoro::Task<void> disconnect();
    // Publishes or mutes the local microphone; raises "Meeting media is not
    // connected" without a connected room.
    QCoro::Task<void> setMicrophoneEnabled(bool enabled);
    // The local participant and then the remote ones, managers first, then
    // the local one, then by name in lower case; empty without a room.
    QList<MeetingRoomParticipant> participants() const;
    // True once the local participant may publish audio; false after 10 s,
    // when nothing is connected, or when a newer wait or a disconnect ends
    // this one.
    QCoro::Task<bool> waitForPublishPermission();
    // The loudspeaker route; its failure is raised.
    QCoro::Task<void> setSpeakerOn(bool on);

    bool isConnected() const { return connected_; }
    bool canPublish() const { return canPublish_; }
    const std::optional<QString>& localIdentity() const { return localIdentity_; }
    // The current room (tests script its events).
    SfuRoom* room() const { return room_.get(); }

private:
    void onRoomEvent(SfuRoom* room, const SfuRoomEvent& event);
    void scheduleParticipantsUpdate();
    void completePermissionWait(bool granted);
    void pollPermission();
    void reportConnection(bool connected, std::optional<QString> reason);
    void reportParticipants();
    // Stops, unsubscribes, disconnects and releases a room.
    void releaseRoom(const std::shared_ptr<SfuRoom>& room);
    MeetingRoomParticipant rowOf(const SfuParticipant& participant, bool local) const;
    Clock& clock() const;

    MeetingMediaOptions options_;
    std::shared_ptr<SfuRoom> room_;
    QMetaObject::Connection subscription_;
    bool connected_ = false;
    bool canPublish_ = false;
    // The local microphone as last set here.
    bool localMicrophoneOn_ = false;
    std::optional<QString> localIdentity_;
    std::unique_ptr<ClockTimer> participantsTimer_;
    std::optional<Completer<bool>> permissionWait_;
    std::unique_ptr<ClockTimer> pollTimer_;
    std::unique_ptr<ClockTimer> waitDeadline_;
    ParticipantsChanged onParticipants_;
    PublishPermissionChanged onPermission_;
    ConnectionChanged onConnection_;
};

}  // namespace quillo
