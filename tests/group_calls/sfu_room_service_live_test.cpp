// The SFU room service over the SFU client's room, against the test SFU with
// SDK participants (tests/calls/sfu/support/participants.js), inside the test
// network namespace: what the SFU says about the others reaches the owner.

#include "lib/base/clock.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/sfu_room_service.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/support/log_capture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

// Runs the room service as carol against a real test SFU while scripted participants join, publish
// and report what they receive. The service's callbacks are written down as text lines in `heard`,
// so a test triggers something on the SFU side and waits for the matching line. Changes of the
// room are counted apart, because they have no line to wait for. The opposite direction is checked
// through the events that alice reports about carol's sound and picture. The process id and a
// running number keep each room name distinct, so participants of one test do not meet those of
// another.
QString uniqueRoom(const char* label)
{
    static int count = 0;
    return QStringLiteral("%1-%2-%3").arg(QLatin1String(label)).arg(QCoreApplication::applicationPid()).arg(++count);
}

// Holds the participants' process, the record of callbacks and the service under test, which makes
// its rooms from generated sound and pictures.
class SfuRoomServiceLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so nothing connects when the
        // network namespace is not usable.
        const QString problem = testing::testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        // Trouble in the participants' process is turned into a failure of the running test, with
        // its own message.
        node_.failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
        SfuRoomCallbacks callbacks;
        callbacks.onRemoteMediaAvailable = [this] { heard.append("remoteMedia"); };
        // The flag is written as a number, so "muted bob 1" means muted and "muted bob 0" means
        // not muted.
        callbacks.onParticipantMuted = [this](const QString& identity, bool muted) {
            heard.append(QStringLiteral("muted %1 %2").arg(identity).arg(muted));
        };
        callbacks.onParticipantQuality = [this](const QString& identity, ParticipantNetworkQuality quality) {
            heard.append(QStringLiteral("quality %1 %2").arg(identity, toString(quality)));
        };
        callbacks.onConnectionChanged = [this](bool connected) {
            heard.append(QStringLiteral("connection %1").arg(connected));
        };
        // Counted and not added to `heard`, which one test compares as a whole list.
        callbacks.onRoomChanged = [this] { ++roomChanges; };
        callbacks.onActiveSpeakers = [this](const QStringList& identities) {
            heard.append("speakers " + identities.join(','));
        };
        service_.setCallbacks(this, callbacks);
    }

    // Runs the event loop until the exact line is in the list. A line heard earlier counts as
    // well, so a test that waits for a new one clears the list first.
    bool heardLine(const QString& line, std::chrono::milliseconds limit = 10s)
    {
        return spinUntil([&] { return heard.contains(line); }, limit);
    }

    // No microphone, speaker or camera is opened: the sound is a 440 Hz sine, the picture a moving
    // ball at 1280 by 720 and 30 frames per second, and received sound goes to a sink that
    // discards it.
    SfuRoomOptions options()
    {
        SfuRoomOptions result;
        result.clock = clock_;
        result.sources.useDevices = false;
        result.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
        result.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
        result.sources.videoLaunch = QStringLiteral("videotestsrc is-live=true pattern=ball ! capsfilter "
                                                    "caps=video/x-raw,width=1280,height=720,framerate=30/1");
        return result;
    }

    // The members below are destroyed in reverse order, so the service goes first, while the lists
    // its callbacks write to and the participants still exist.
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    testing::Participants node_{QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS)};
    QStringList heard;
    int roomChanges = 0;
    // The newest room the service made, for the network gate.
    SfuRoomConnection* room_ = nullptr;
    // The factory keeps a plain pointer to the room before handing over ownership. The pointer is
    // good just as long as the service keeps that room.
    SfuRoomService service_{[this] {
                                std::unique_ptr<SfuRoomConnection> room = makeSfuRoomConnection(options());
                                room_ = room.get();
                                return room;
                            },
                            std::make_shared<CallAudio>()};
};

TEST_F(SfuRoomServiceLiveTest, SpeakersQualityAndParticipantsReachTheOwner)
{
    const QString room = uniqueRoom("service");
    node_.join(QStringLiteral("alice"), room);
    node_.join(QStringLiteral("bob"), room);
    node_.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("alice")}});
    testing::runTask(service_.connect(node_.url(), node_.token(QStringLiteral("carol"), room), room), 20s);
    ASSERT_TRUE(service_.isConnected());
    // Both lines are checked without waiting: the people already in the room are reported by the
    // time connect() has finished.
    EXPECT_TRUE(heard.contains("muted alice 0")) << heard.join('|').toStdString();
    EXPECT_TRUE(heard.contains("muted bob 1")) << "a participant with no publication is muted";
    EXPECT_TRUE(heardLine("remoteMedia", 15s)) << "Alice's tone is subscribed";

    node_.control(QStringLiteral("setSpeakers"), {room, QJsonArray{QStringLiteral("alice")}});
    EXPECT_TRUE(heardLine("speakers alice")) << heard.join('|').toStdString();
    // The SFU's levels are mapped to the service's own: POOR is heard as poor and EXCELLENT as
    // good.
    node_.control(QStringLiteral("setConnectionQuality"), {room, QStringLiteral("alice"), QStringLiteral("POOR")});
    node_.control(QStringLiteral("setConnectionQuality"), {room, QStringLiteral("bob"), QStringLiteral("EXCELLENT")});
    EXPECT_TRUE(heardLine("quality alice ParticipantNetworkQuality.poor"));
    EXPECT_TRUE(heardLine("quality bob ParticipantNetworkQuality.good"));
    node_.control(QStringLiteral("setSpeakers"), {room, QJsonArray()});
    // An empty speaker list is passed on too, as a line ending in the blank, so the owner learns
    // that nobody speaks any more.
    EXPECT_TRUE(heardLine("speakers "));

    // Bob starts publishing: he is no longer muted.
    node_.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("bob")}});
    EXPECT_TRUE(heardLine("muted bob 0", 15s)) << heard.join('|').toStdString();

    testing::runTask(service_.disconnect(), 10s);
    EXPECT_FALSE(service_.isConnected());
}

// The camera through the service: the local renderer while it is on,
// Alice's camera in hers; a switch flips the facing only with the camera on.
TEST_F(SfuRoomServiceLiveTest, TheCameraAndRemoteVideoReachTheOwner)
{
    const QString room = uniqueRoom("camera");
    node_.join(QStringLiteral("alice"), room);
    node_.call({{QStringLiteral("op"), QStringLiteral("publishVideo")},
                {QStringLiteral("identity"), QStringLiteral("alice")},
                {QStringLiteral("width"), 640},
                {QStringLiteral("height"), 360}});
    testing::runTask(service_.connect(node_.url(), node_.token(QStringLiteral("carol"), room), room), 20s);
    ASSERT_TRUE(service_.isConnected());
    // Alice's camera runs before the join: the SFU's own keyframe request
    // goes before the client's line is up, so her first decodable frame
    // comes on the client's picture loss request.
    ASSERT_TRUE(spinUntil([&] { return service_.remoteVideoTrack(QStringLiteral("alice")) != nullptr; }, 5s));
    VideoRenderer* alice = service_.remoteVideoTrack(QStringLiteral("alice"));
    // Counting from the present value asks for a running picture and not just one decoded frame:
    // 15 more within two seconds is at least 7.5 a second.
    const quint64 shown = alice->framesShown();
    EXPECT_TRUE(spinUntil([&] { return alice->framesShown() >= shown + 15; }, 2s));
    EXPECT_EQ(service_.remoteVideoTrack(QStringLiteral("nobody")), nullptr);

    EXPECT_EQ(service_.localCameraTrack(), nullptr);
    testing::runTask(service_.setMicrophoneEnabled(true), 15s);
    testing::runTask(service_.setCameraEnabled(true, true), 15s);
    ASSERT_NE(service_.localCameraTrack(), nullptr);
    // The local renderer alone would not show that anything is sent, so the frames that alice
    // received from carol are checked as well.
    EXPECT_TRUE(spinUntil([&] {
        return node_.lastVideo(QStringLiteral("alice"), QStringLiteral("carol"))
                   .value(QLatin1String("frames"))
                   .toInt() > 15;
    }));

    // One row of the camera switch: the camera's state before it, the facing and room change
    // expected after it, and the error text or null for success.
    struct Case {
        bool cameraOn;
        bool frontAfter;
        bool roomChanged;
        const char* error;
    };
    // The rows build on each other. The first starts with the front camera and flips it to false;
    // the second is refused with the camera off, so the facing stays at the false left by the
    // first.
    const Case cases[] = {
        {true, false, true, nullptr},
        {false, false, false, "LiveKit camera is not enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraOn ? "camera on" : "camera off");
        // The present facing is passed back in, so turning the camera on or off does not change
        // what the switch starts from.
        testing::runTask(service_.setCameraEnabled(c.cameraOn, service_.frontCamera()), 5s);
        EXPECT_EQ(service_.localCameraTrack() != nullptr, c.cameraOn);
        // Read after the camera was set, so that changes told by that step are not taken for the
        // switch's own.
        const int changes = roomChanges;
        if (c.error) {
            try {
                // The error is thrown out of runTask(); reaching the next line means that the
                // switch was accepted, which is a failure here.
                testing::runTask(service_.switchCamera(), 5s);
                ADD_FAILURE() << "no error";
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), c.error);
            }
        } else {
            testing::runTask(service_.switchCamera(), 5s);
        }
        EXPECT_EQ(service_.frontCamera(), c.frontAfter);
        EXPECT_EQ(roomChanges > changes, c.roomChanged);
    }

    testing::runTask(service_.disconnect(), 10s);
    // Leaving the room removes the remote renderers, so the pointer taken above must not be used
    // after the disconnect.
    EXPECT_EQ(service_.remoteVideoTrack(QStringLiteral("alice")), nullptr);
}

// A dropped network: both pipelines' packets dropped and the SFU closing
// the client's socket. The owner hears of the reconnect at once and of the
// return once the network is back; the same identity is in the room again
// and the media flows both ways once more.
TEST_F(SfuRoomServiceLiveTest, ADroppedNetworkReconnectsAndTheMediaFlowsAgain)
{
    const QString room = uniqueRoom("dropped");
    node_.join(QStringLiteral("alice"), room);
    node_.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("alice")}});
    node_.call({{QStringLiteral("op"), QStringLiteral("publishVideo")},
                {QStringLiteral("identity"), QStringLiteral("alice")},
                {QStringLiteral("width"), 640},
                {QStringLiteral("height"), 360}});
    testing::runTask(service_.connect(node_.url(), node_.token(QStringLiteral("carol"), room), room), 20s);
    testing::runTask(service_.setMicrophoneEnabled(true), 15s);
    testing::runTask(service_.setCameraEnabled(true, true), 15s);
    // What Alice reports of the client after the event at index `from`.
    const auto aliceReports = [&](qsizetype from, const char* event, const char* field, double above) {
        const QList<QJsonObject>& events = node_.events();
        for (qsizetype i = from; i < events.size(); ++i) {
            const QJsonObject& line = events[i];
            if (line.value(QLatin1String("event")).toString() == QLatin1String(event) &&
                line.value(QLatin1String("who")).toString() == QLatin1String("alice") &&
                line.value(QLatin1String("identity")).toString() == QLatin1String("carol") &&
                line.value(QLatin1String(field)).toDouble(-200) > above)
                return true;
        }
        return false;
    };
    // The renderer is looked up again on each call, because it can be missing or replaced across a
    // reconnect; a missing one counts as no frames.
    const auto aliceShown = [&] {
        VideoRenderer* alice = service_.remoteVideoTrack(QStringLiteral("alice"));
        return alice ? alice->framesShown() : 0;
    };
    // Media has to flow both ways before the network is cut, or the checks after the return would
    // say nothing about recovery.
    ASSERT_TRUE(spinUntil([&] { return aliceShown() > 15; }, 10s));
    ASSERT_TRUE(spinUntil(
        [&] { return aliceReports(0, "audio", "levelDb", -40.0) && aliceReports(0, "video", "frames", 15); }, 15s));

    // Lines from the join are dropped, so that an old connection line cannot satisfy the waits
    // below.
    heard.clear();
    ASSERT_NE(room_, nullptr);
    // The gate closes before the socket is dropped, so the client cannot get its media back until
    // the test opens it again.
    room_->setNetworkGate(false);
    node_.control(QStringLiteral("dropSocket"), {room, QStringLiteral("carol")});
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(heardLine(QStringLiteral("connection 0"), 4s)) << heard.join('|').toStdString();
    EXPECT_LT(timer.elapsed(), 4000);
    // While it reconnects the service is not connected but says that it is trying, unlike after a
    // session ended by the SFU, where both are false.
    EXPECT_TRUE(service_.isReconnecting());
    EXPECT_FALSE(service_.isConnected());
    // Media controls are refused during the reconnect with the same error as for a room that is
    // not connected, and the caller gets it as an exception.
    try {
        testing::runTask(service_.setMicrophoneEnabled(false), 5s);
        ADD_FAILURE() << "the microphone switched while reconnecting";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "LiveKit room is not connected");
    }

    // Marks the end of the events so far, before the gate opens. Carol's first join and the media
    // alice reported earlier lie before this index and cannot pass for the return.
    const qsizetype back = node_.events().size();
    room_->setNetworkGate(true);
    ASSERT_TRUE(heardLine(QStringLiteral("connection 1"), 20s)) << heard.join('|').toStdString();
    EXPECT_TRUE(service_.isConnected());
    EXPECT_FALSE(service_.isReconnecting());
    // The same identity joined again: Alice sees carol come back.
    EXPECT_TRUE(spinUntil(
        [&] {
            for (qsizetype i = back; i < node_.events().size(); ++i) {
                const QJsonObject& line = node_.events()[i];
                if (line.value(QLatin1String("event")).toString() == QLatin1String("participantConnected") &&
                    line.value(QLatin1String("identity")).toString() == QLatin1String("carol"))
                    return true;
            }
            return false;
        },
        10s));
    // Alice's camera on the new subscriber, and the client's media at Alice.
    EXPECT_TRUE(spinUntil([&] { return aliceShown() > 15; }, 10s));
    // Both searches start at the mark, so they need fresh sound above -40 dB and a fresh report of
    // more than 15 frames from carol.
    EXPECT_TRUE(spinUntil(
        [&] { return aliceReports(back, "audio", "levelDb", -40.0) && aliceReports(back, "video", "frames", 15); },
        15s));

    testing::runTask(service_.disconnect(), 10s);
}

// The SFU ends the client's session: with the reason it names, and for a
// second join of the same identity with DUPLICATE_IDENTITY.
TEST_F(SfuRoomServiceLiveTest, TheSfuEndingTheSessionDisconnectsWithItsReason)
{
    // One way for the SFU to end carol's session, run as a function on the participants' process,
    // and the reason expected in the log.
    struct Case {
        const char* name;
        std::function<void(testing::Participants&, const QString& room)> end;
        const char* reason;
    };
    const Case cases[] = {
        {"removed",
         [](testing::Participants& node, const QString& room) {
             node.control(QStringLiteral("removeParticipant"),
                          {room, QStringLiteral("carol"), QStringLiteral("PARTICIPANT_REMOVED")});
         },
         "PARTICIPANT_REMOVED"},
        {"joined again",
         [](testing::Participants& node, const QString& room) { node.join(QStringLiteral("carol"), room); },
         "DUPLICATE_IDENTITY"},
    };
    // The same service goes through both rows, so the second also shows that it can connect again
    // after a session was ended from outside. A new room name keeps the rows apart.
    for (const Case& item : cases) {
        const QString room = uniqueRoom("ended");
        node_.join(QStringLiteral("alice"), room);
        testing::runTask(service_.connect(node_.url(), node_.token(QStringLiteral("carol"), room), room), 20s);
        // Cleared after the connect, so that the whole list can be compared below.
        heard.clear();
        // The capture starts before the session is ended, as the log line with the reason may come
        // before the wait returns.
        testing::LogCapture log;
        item.end(node_, room);
        ASSERT_TRUE(heardLine("connection 0")) << item.name;
        EXPECT_TRUE(log.contains(QStringLiteral("[LiveKit] disconnected ") + QLatin1String(item.reason)))
            << item.name << ": " << log.lines().join('|').toStdString();
        EXPECT_FALSE(service_.isConnected()) << item.name;
        EXPECT_FALSE(service_.isReconnecting()) << item.name;
        // The condition is never true, so this simply runs the event loop for half a second and
        // gives an unwanted rejoin time to show itself.
        spinUntil([] { return false; }, 500ms);
        // The whole list is compared: a second loss, a "connection 1" or any other callback line
        // in that half second would fail the row.
        EXPECT_EQ(heard, QStringList{"connection 0"}) << item.name << ": no rejoin";
        // Disconnecting after the session has already ended is accepted, and it closes the row
        // before the next connect.
        testing::runTask(service_.disconnect(), 10s);
    }
}

}  // namespace
}  // namespace quillo
