// The SFU room service over a scripted room: each room records what the
// service asks of it into one journal shared with the audio route's native
// side, and the test sends the room's events in the order it needs.

#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/sfu_room_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include "embedding/method_channel.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::LogCapture;
using testing::runTask;

// What one scripted room holds; it outlives the room so that a test can
// still send through a listener the service has dropped.
struct RoomScript {
    // Prefixes this room's journal lines, as in "room2 listen", so the calls of two rooms can be
    // told apart in one list.
    int number = 0;
    // Not owned. It must be set before a ScriptedRoom takes the script, because that constructor
    // writes through it at once.
    QStringList* journal = nullptr;
    SfuParticipant local;
    QList<SfuParticipant> remotes;
    // Follows the latest setListener call, so it is empty after a cancel and send() then does
    // nothing.
    SfuRoomConnection::Listener listener;
    // The listener as it was before any cancel: a late event of the room.
    SfuRoomConnection::Listener stale;
    // Both failure flags are read after the call has been noted, so a failing connect or
    // disconnect still leaves its line in the journal.
    bool failConnect = false;
    bool failDisconnect = false;
    // Set by setCameraEnabled alone; stopTracks and restartCamera leave it as it is.
    bool cameraLive = false;
    // A marker that is only compared with nullptr. No object lives at this address, so it must
    // never be dereferenced.
    VideoRenderer* camera = reinterpret_cast<VideoRenderer*>(0x1);

    void note(const QString& what) { journal->append(QStringLiteral("room%1 %2").arg(number).arg(what)); }
    void send(const SfuRoomEvent& event) const
    {
        if (listener)
            listener(event);
    }
};

// The service owns the room through a unique_ptr, while the script is shared with the fixture.
// That is how a test can inspect or steer a room after the service has destroyed it.
class ScriptedRoom final : public SfuRoomConnection {
public:
    // The note goes through script_, since the parameter has already been moved from when the body
    // runs.
    explicit ScriptedRoom(std::shared_ptr<RoomScript> script) : script_(std::move(script)) { script_->note("created"); }

    // The strings are taken by value so that the coroutine frame holds its own copies.
    QCoro::Task<void> connect(QString url, QString token) override
    {
        script_->note(QStringLiteral("connect %1 %2").arg(url, token));
        if (script_->failConnect)
            throw std::runtime_error("signal refused");
        // The co_return makes this a coroutine, so the exception above is stored in the task and
        // surfaces where the task is awaited, not at the call itself.
        co_return;
    }
    QCoro::Task<void> disconnect() override
    {
        script_->note("disconnect");
        if (script_->failDisconnect)
            throw std::runtime_error("leave failed");
        co_return;
    }
    QCoro::Task<void> setListener(Listener listener) override
    {
        // An empty listener counts as a cancel and is journalled as such.
        script_->note(listener ? "listen" : "cancel");
        // The copy has to be made before the move below. A cancel skips it, so stale keeps the
        // last real listener.
        if (listener)
            script_->stale = listener;
        script_->listener = std::move(listener);
        co_return;
    }
    // This and remoteParticipants read the script at every call, so a change a test makes to the
    // script shows up in the service's next query.
    SfuParticipant localParticipant() const override { return script_->local; }
    QList<SfuParticipant> remoteParticipants() const override { return script_->remotes; }
    QCoro::Task<void> setMicrophoneEnabled(bool enabled) override
    {
        // A bool passed to arg() prints as 1 or 0, so enabling reads "microphone 1".
        script_->note(QStringLiteral("microphone %1").arg(enabled));
        co_return;
    }
    QCoro::Task<void> setCameraEnabled(bool enabled, CameraCaptureOptions options) override
    {
        // Enabling the front camera gives, for example, "camera 1 front=1 1280x720@30 1700000",
        // which pins the capture options the service chose.
        script_->note(QStringLiteral("camera %1 front=%2 %3x%4@%5 %6")
                          .arg(enabled)
                          .arg(options.front)
                          .arg(options.width)
                          .arg(options.height)
                          .arg(options.framesPerSecond)
                          .arg(options.maxBitrate));
        script_->cameraLive = enabled;
        co_return;
    }
    QCoro::Task<void> restartCamera(bool front) override
    {
        script_->note(QStringLiteral("restartCamera front=%1").arg(front));
        co_return;
    }
    // Not a coroutine, unlike its neighbours: the line is in the journal as soon as the call
    // returns.
    void stopTracks() override { script_->note("stopTracks"); }
    VideoRenderer* localCameraTrack() const override { return script_->cameraLive ? script_->camera : nullptr; }
    // A track exists only for a video publication that is both subscribed and unmuted. A
    // subscribed but muted camera yields nullptr, as does an unknown identity.
    VideoRenderer* remoteVideoTrack(const QString& identity) const override
    {
        for (const SfuParticipant& participant : script_->remotes) {
            for (const SfuPublication& publication : participant.publications) {
                if (participant.identity == identity && publication.kind == "video" && publication.subscribed &&
                    !publication.muted)
                    return script_->camera;
            }
        }
        return nullptr;
    }

private:
    std::shared_ptr<RoomScript> script_;
};

SfuParticipant participant(const QString& identity, QList<SfuPublication> publications = {})
{
    SfuParticipant result;
    result.identity = identity;
    result.sid = "PA_" + identity;
    result.publications = std::move(publications);
    return result;
}

SfuPublication publication(const QString& sid, const QString& kind, bool muted, bool subscribed)
{
    SfuPublication result;
    result.sid = sid;
    result.kind = kind;
    // Every kind other than "video" is given the microphone as its source.
    result.source = kind == "video" ? "CAMERA" : "MICROPHONE";
    result.muted = muted;
    result.subscribed = subscribed;
    return result;
}

// An empty identity stands for the local participant: the service reports an own quality event
// under "me", the identity that nextScript gives it.
SfuRoomEvent event(SfuRoomEventKind kind, const QString& identity = {}, const QString& trackSid = {})
{
    SfuRoomEvent result;
    result.kind = kind;
    result.identity = identity;
    result.trackSid = trackSid;
    return result;
}

// Joins three recorders around one service: journal takes the calls going out to rooms and audio,
// heard takes the callbacks coming back, and scripts keeps each room's controls. Room and audio
// calls share one list so that a test can check their order relative to each other.
class SfuRoomServiceTest : public ::testing::Test {
protected:
    SfuRoomServiceTest()
    {
        // The channel object is a temporary, but the handler stays registered under the channel's
        // name until the destructor replaces it.
        embedding::MethodChannel(QString::fromLatin1(kCallAudioChannel))
            .setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
                // Only the method name is recorded, without a room prefix, and before the failure
                // check, so refused calls are listed too.
                journal.append(call.method);
                if (failingAudio.contains(call.method))
                    result.error(QStringLiteral("failed"), QStringLiteral("refused by the fake"));
                else
                    result.success(QVariant());
            });
        // The fixture's address is the owner key; clearCallbacks has to be given the same one to
        // take effect.
        service.setCallbacks(this, callbacks());
    }
    ~SfuRoomServiceTest() override
    {
        // The handler captures this, so it must be gone before the members it writes to are
        // destroyed.
        embedding::MethodChannel(QString::fromLatin1(kCallAudioChannel)).setMethodCallHandler({});
    }

    // Every callback writes one line into `heard`.
    SfuRoomCallbacks callbacks(const QString& prefix = {})
    {
        SfuRoomCallbacks result;
        result.onRoomChanged = [this, prefix] { heard.append(prefix + "roomChanged"); };
        result.onRemoteMediaAvailable = [this, prefix] { heard.append(prefix + "remoteMedia"); };
        result.onParticipantMuted = [this, prefix](const QString& identity, bool muted) {
            heard.append(prefix + QStringLiteral("muted %1 %2").arg(identity).arg(muted));
        };
        result.onParticipantQuality = [this, prefix](const QString& identity, ParticipantNetworkQuality quality) {
            heard.append(prefix + QStringLiteral("quality %1 %2").arg(identity, toString(quality)));
        };
        result.onConnectionChanged = [this, prefix](bool connected) {
            heard.append(prefix + QStringLiteral("connection %1").arg(connected));
        };
        result.onActiveSpeakers = [this, prefix](const QStringList& identities) {
            heard.append(prefix + "speakers " + identities.join(','));
        };
        return result;
    }

    std::shared_ptr<RoomScript> nextScript()
    {
        auto script = std::make_shared<RoomScript>();
        // Counted before the push, so the first script is number 1 and "room1" in the journal is
        // scripts[0]. The number is fixed when the script is made, not when its room opens.
        script->number = static_cast<int>(scripts.size()) + 1;
        script->journal = &journal;
        script->local = participant("me");
        scripts.push_back(script);
        return script;
    }

    // Returns the generation of the new connection, which disconnect() accepts to name the room it
    // means. A failed connect throws from here.
    quint64 connect(const QString& name = "room") { return runTask(service.connect("ws://sfu", "token", name)); }

    QStringList journal;
    QStringList heard;
    // Names of audio methods that the fake answers with an error.
    QSet<QString> failingAudio;
    std::vector<std::shared_ptr<RoomScript>> scripts;
    // Each room takes the script prepared for it, or a fresh one.
    std::vector<std::shared_ptr<RoomScript>> prepared;
    // Declared last because the factory and the callbacks use the members above: the service is
    // then built after them and destroyed before them.
    SfuRoomService service{[this]() -> std::unique_ptr<SfuRoomConnection> {
                               std::shared_ptr<RoomScript> script;
                               if (!prepared.empty()) {
                                   // Prepared scripts are used in the order they were added, one
                                   // for each room.
                                   script = prepared.front();
                                   prepared.erase(prepared.begin());
                               } else {
                                   script = nextScript();
                               }
                               return std::make_unique<ScriptedRoom>(script);
                           },
                           std::make_shared<CallAudio>()};
};

TEST_F(SfuRoomServiceTest, ConnectReportsThePresentParticipantsThenTheMediaThenTheRoom)
{
    EXPECT_FALSE(service.isConnected());
    EXPECT_FALSE(service.isReconnecting());
    EXPECT_TRUE(service.frontCamera());
    auto script = nextScript();
    // Filled in before connect, as the service reports the participants already present while it
    // connects.
    script->remotes = {
        participant("alice", {publication("TR_a1", "audio", false, true), publication("TR_a2", "video", true, true)}),
        participant("bob"),
        participant("carol", {publication("TR_c1", "audio", true, false)}),
    };
    prepared.push_back(script);
    LogCapture log;
    const quint64 generation = connect("Team");
    EXPECT_EQ(generation, service.generation());
    EXPECT_TRUE(service.isConnected());
    // Alice has an unmuted audio track, so she counts as unmuted although her video is muted. Bob
    // publishes nothing and Carol's audio is muted, so both report 1.
    EXPECT_EQ(heard, (QStringList{"muted alice 0", "muted bob 1", "muted carol 1", "remoteMedia", "roomChanged"}))
        << "a participant without publications is reported muted";
    EXPECT_TRUE(log.contains("[LiveKit] Connected successfully to room: Team"));
    // The listener is installed before the connect call; with the order reversed, events raised
    // during connecting would be lost.
    EXPECT_EQ(journal, (QStringList{"room1 created", "room1 listen", "room1 connect ws://sfu token"}));
    EXPECT_EQ(service.remoteVideoTrack("alice"), nullptr) << "her camera is muted";
    EXPECT_EQ(service.remoteVideoTrack("nobody"), nullptr);
}

TEST_F(SfuRoomServiceTest, ConnectWhileConnectedTearsTheOldRoomDownFirstAndDropsItsEvents)
{
    connect("first");
    journal.clear();
    heard.clear();
    connect("second");
    // The old room is stopped, silenced and left, and the audio reset, before the second room is
    // even created.
    EXPECT_EQ(journal, (QStringList{"room1 stopTracks", "room1 cancel", "room1 disconnect", "resetAudio",
                                    "room2 created", "room2 listen", "room2 connect ws://sfu token"}));
    // Both lines come from the single second connect, which drops one room and opens another.
    EXPECT_EQ(heard, (QStringList{"roomChanged", "roomChanged"}));
    heard.clear();
    // send() would prove nothing here, since the cancel emptied that listener. The stale copy
    // still leads into the service, which has to recognise by itself that the room is no longer
    // current.
    scripts[0]->stale(event(SfuRoomEventKind::ParticipantConnected, "alice"));
    scripts[0]->stale(event(SfuRoomEventKind::Reconnecting));
    EXPECT_TRUE(heard.isEmpty()) << heard.join('|');
    EXPECT_TRUE(service.isConnected());
    // The same kind of event from the current room does get through, so the silence above depends
    // on the room and not on the event.
    scripts[1]->send(event(SfuRoomEventKind::Reconnecting));
    EXPECT_EQ(heard, (QStringList{"connection 0"}));
}

TEST_F(SfuRoomServiceTest, AFailedConnectIsLoggedCleanedUpAndThrown)
{
    auto script = nextScript();
    script->failConnect = true;
    prepared.push_back(script);
    LogCapture log;
    EXPECT_THROW(connect(), std::runtime_error);
    EXPECT_TRUE(log.contains("[LiveKit] Connect failed: signal refused"));
    EXPECT_TRUE(log.contains("[LiveKit] Disconnected"));
    EXPECT_FALSE(service.isConnected());
    // Skips the created, listen and connect lines; what remains is the same teardown that a normal
    // disconnect performs.
    EXPECT_EQ(journal.mid(3), (QStringList{"room1 stopTracks", "room1 cancel", "room1 disconnect", "resetAudio"}));
    EXPECT_THROW(runTask(service.setMicrophoneEnabled(true)), std::logic_error) << "no room is left";
}

TEST_F(SfuRoomServiceTest, RoomEventsReachTheOwnerInTheirOrder)
{
    auto script = nextScript();
    // Alice's audio stays muted in the script throughout. Even the TrackUnmuted case therefore
    // expects "muted alice 1": the service reports the room's state, not what the event's kind
    // suggests.
    script->remotes = {participant("alice", {publication("TR_a1", "audio", true, false)}), participant("bob")};
    prepared.push_back(script);
    connect();
    SfuRoomEvent speakers = event(SfuRoomEventKind::ActiveSpeakersChanged);
    speakers.speakers = {"alice", "me"};
    // Quality arrives as text. GOOD and EXCELLENT both become good, and an empty string becomes
    // unknown.
    auto quality = [](const QString& identity, const QString& value) {
        SfuRoomEvent result = event(SfuRoomEventKind::ConnectionQualityChanged, identity);
        result.quality = value;
        return result;
    };
    struct Case {
        const char* name;
        SfuRoomEvent event;
        QStringList heard;
        bool connected;
        bool reconnecting;
    };
    // The cases share one connection, so their order matters. The last three move it through
    // reconnecting, reconnected and disconnected, and a case added after them would no longer find
    // the service connected.
    const Case cases[] = {
        {"speakers", speakers, {"speakers alice,me"}, true, false},
        {"joined", event(SfuRoomEventKind::ParticipantConnected, "bob"), {"roomChanged", "muted bob 1"}, true, false},
        {"published",
         event(SfuRoomEventKind::TrackPublished, "alice", "TR_a1"),
         {"roomChanged", "muted alice 1"},
         true,
         false},
        {"unmuted",
         event(SfuRoomEventKind::TrackUnmuted, "alice", "TR_a1"),
         {"roomChanged", "muted alice 1"},
         true,
         false},
        {"own track muted", event(SfuRoomEventKind::TrackMuted, {}, "TR_me"), {"roomChanged"}, true, false},
        {"subscribed",
         event(SfuRoomEventKind::TrackSubscribed, "alice", "TR_a1"),
         {"roomChanged", "remoteMedia"},
         true,
         false},
        {"unsubscribed", event(SfuRoomEventKind::TrackUnsubscribed, "alice", "TR_a1"), {"roomChanged"}, true, false},
        {"left", event(SfuRoomEventKind::ParticipantDisconnected, "bob"), {"roomChanged"}, true, false},
        {"lost", quality("alice", "LOST"), {"quality alice ParticipantNetworkQuality.lost"}, true, false},
        {"poor", quality("alice", "POOR"), {"quality alice ParticipantNetworkQuality.poor"}, true, false},
        {"good", quality("bob", "GOOD"), {"quality bob ParticipantNetworkQuality.good"}, true, false},
        {"excellent", quality("bob", "EXCELLENT"), {"quality bob ParticipantNetworkQuality.good"}, true, false},
        {"unknown", quality("bob", ""), {"quality bob ParticipantNetworkQuality.unknown"}, true, false},
        {"own quality", quality({}, "POOR"), {"quality me ParticipantNetworkQuality.poor"}, true, false},
        {"attributes", event(SfuRoomEventKind::ParticipantAttributesChanged, "alice"), {}, true, false},
        {"permissions", event(SfuRoomEventKind::LocalPermissionsChanged), {}, true, false},
        {"reconnecting", event(SfuRoomEventKind::Reconnecting), {"connection 0"}, false, true},
        {"reconnected", event(SfuRoomEventKind::Reconnected), {"connection 1"}, true, false},
        {"disconnected", event(SfuRoomEventKind::Disconnected), {"connection 0"}, false, false},
    };
    for (const Case& item : cases) {
        heard.clear();
        // A fresh capture for each case, so the first line belongs to the event just sent. Even
        // the attribute and permission events, which reach no callback, must log one.
        LogCapture log;
        script->send(item.event);
        EXPECT_EQ(heard, item.heard) << item.name;
        EXPECT_EQ(service.isConnected(), item.connected) << item.name;
        EXPECT_EQ(service.isReconnecting(), item.reconnecting) << item.name;
        // An ASSERT, because first() on an empty list is invalid and the test must not go on to
        // it.
        ASSERT_FALSE(log.lines().isEmpty()) << item.name;
        EXPECT_TRUE(log.lines().first().startsWith("[LiveKit] " + sfuRoomEventKindName(item.event.kind)))
            << item.name << ": " << log.lines().first().toStdString();
    }
}

TEST_F(SfuRoomServiceTest, MediaOperationsNeedAConnectedRoomAndALiveCamera)
{
    // Both refusals are std::logic_error, so the message is compared as well to tell a room that
    // is not connected from a camera that is off.
    const auto expectStateError = [](QCoro::Task<void> task, const char* message) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "no state error: " << message;
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    };
    expectStateError(service.setMicrophoneEnabled(true), "LiveKit room is not connected");
    // Asks for the back camera and is refused, so the facing checked next must still be the front
    // one.
    expectStateError(service.setCameraEnabled(true, false), "LiveKit room is not connected");
    EXPECT_TRUE(service.frontCamera());
    connect();
    LogCapture log;
    runTask(service.setMicrophoneEnabled(true));
    EXPECT_TRUE(log.contains("[LiveKit] Microphone enabled"));

    heard.clear();
    journal.clear();
    expectStateError(service.switchCamera(), "LiveKit camera is not enabled");
    EXPECT_TRUE(service.frontCamera()) << "a refused switch leaves the facing";
    runTask(service.setCameraEnabled(true, true));
    EXPECT_NE(service.localCameraTrack(), nullptr);
    runTask(service.switchCamera());
    EXPECT_FALSE(service.frontCamera());
    runTask(service.switchCamera());
    EXPECT_TRUE(service.frontCamera());
    // Facing starts at front, so the first switch restarts with front=0 and the second with
    // front=1. The refused switch left no line.
    EXPECT_EQ(journal, (QStringList{"room1 camera 1 front=1 1280x720@30 1700000", "room1 restartCamera front=0",
                                    "room1 restartCamera front=1"}));
    // One for enabling the camera and one for each successful switch.
    EXPECT_EQ(heard, (QStringList{"roomChanged", "roomChanged", "roomChanged"}));

    scripts[0]->send(event(SfuRoomEventKind::Reconnecting));
    expectStateError(service.setMicrophoneEnabled(false), "LiveKit room is not connected");
    // The three lines are the camera calls from above.
    EXPECT_EQ(journal.size(), 3) << "nothing reached the room while it reconnects";
}

TEST_F(SfuRoomServiceTest, TheSpeakerRoutePassesItsFailureOn)
{
    LogCapture log;
    // No room has been connected at this point: the speaker route goes through the audio channel
    // alone.
    runTask(service.setSpeakerOn(true));
    EXPECT_TRUE(log.contains("[LiveKit] Speaker on"));
    failingAudio = {"setSpeakerphone"};
    EXPECT_THROW(runTask(service.setSpeakerOn(false)), embedding::PlatformException);
    EXPECT_EQ(log.startingWith("[CallAudio] setSpeakerphone(false) failed: ").size(), 1);
    // The success line is written only after the route has accepted the change.
    EXPECT_FALSE(log.contains("[LiveKit] Speaker off"));
}

TEST_F(SfuRoomServiceTest, DisconnectClearsOnlyTheRoomItsCallerConnected)
{
    // Without a generation the call applies to whatever room is current, even none.
    runTask(service.disconnect());
    EXPECT_EQ(journal, (QStringList{"resetAudio"})) << "without a room the audio is still reset";

    const quint64 first = connect();
    const quint64 second = connect();
    journal.clear();
    // The second connect replaced the room of this generation, so the call must touch neither room
    // nor audio.
    runTask(service.disconnect(first));
    EXPECT_TRUE(journal.isEmpty()) << "an old owner's late disconnect leaves the newer room";
    EXPECT_TRUE(service.isConnected());

    // The owners: a newer one replaces the callbacks; the old one's clear
    // does nothing, the current one's clears them.
    int newer = 0;
    SfuRoomCallbacks replaced;
    replaced.onRoomChanged = [&newer] { ++newer; };
    // Only the address matters, as an owner key different from this; the value is never read.
    const int otherOwner = 0;
    service.setCallbacks(&otherOwner, replaced);
    // Were this to clear the newer owner's callbacks, the counter below would stay at 0.
    service.clearCallbacks(this);
    heard.clear();
    scripts[1]->send(event(SfuRoomEventKind::ParticipantConnected, "alice"));
    EXPECT_EQ(newer, 1);
    EXPECT_TRUE(heard.isEmpty());
    service.clearCallbacks(&otherOwner);
    scripts[1]->send(event(SfuRoomEventKind::ParticipantConnected, "alice"));
    // Still 1: the second event found no callback to call.
    EXPECT_EQ(newer, 1);

    scripts[1]->failDisconnect = true;
    LogCapture log;
    EXPECT_THROW(runTask(service.disconnect(second)), std::runtime_error);
    EXPECT_FALSE(service.isConnected());
    EXPECT_TRUE(log.contains("[LiveKit] Disconnected")) << "the state is cleared before the failure is thrown";
    // The journal was last cleared before the ignored disconnect(first), so these lines come from
    // the failing call alone.
    EXPECT_EQ(journal, (QStringList{"room2 stopTracks", "room2 cancel", "room2 disconnect"}))
        << "the audio reset is skipped after a failed disconnect";
    EXPECT_EQ(service.localCameraTrack(), nullptr);
}

// The event test above compares these same strings in its quality lines, so a changed form breaks
// both.
TEST(ParticipantNetworkQualityTest, HasItsStringForm)
{
    EXPECT_EQ(toString(ParticipantNetworkQuality::good), "ParticipantNetworkQuality.good");
    EXPECT_EQ(toString(ParticipantNetworkQuality::poor), "ParticipantNetworkQuality.poor");
    EXPECT_EQ(toString(ParticipantNetworkQuality::lost), "ParticipantNetworkQuality.lost");
    EXPECT_EQ(toString(ParticipantNetworkQuality::unknown), "ParticipantNetworkQuality.unknown");
}

}  // namespace
}  // namespace quillo
