// The SFU client against the test SFU, with SDK participants from
// support/participants.js, inside the test network namespace.

#include "lib/base/clock.h"
#include "lib/base/lazy_library.h"
#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/calls/sfu/sfu_signal_codec.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/support/log_capture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::Participants;
using testing::spinUntil;

// The helper; a failed command fails the test.
class TestParticipants : public Participants {
public:
    // Node's path and the helper script's path are string macros that must be defined where this
    // file is compiled.
    TestParticipants() : Participants(QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS))
    {
        // ADD_FAILURE records the failure without leaving the function, so a test runs on after a
        // failed command and its later waits decide how it ends.
        failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
};

// Builds a room name no other test of this run uses. The third call in process 4242 with the label
// "life" gives "life-4242-3". The process id keeps runs at the same time apart, the counter keeps
// calls within one process apart.
QString uniqueRoom(const char* label)
{
    static int count = 0;
    return QStringLiteral("%1-%2-%3").arg(QLatin1String(label)).arg(QCoreApplication::applicationPid()).arg(++count);
}

// Options for a room that needs no sound hardware and whose time-outs run on the test's clock. The
// test keeps its own pointer to the same clock, so advancing clock_ moves the room's time, while
// spinUntil and runTask measure real time.
SfuRoomOptions testOptions(std::shared_ptr<ManualClock> clock)
{
    SfuRoomOptions options;
    options.clock = std::move(clock);
    options.sources.useDevices = false;
    // The source is live, so it delivers at the pace of real time like a microphone. A sine of
    // peak 0.3 has an RMS of 0.3 / sqrt(2) = 0.212, about -13.5 dB, well above the -40 dB the
    // tests take as heard.
    options.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
    // The sink throws the decoded audio away as it arrives instead of waiting for each buffer's
    // playing time.
    options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return options;
}

// What a room has reported, in order of delivery, so the last element is the latest event.
struct EventLog {
    QList<SfuRoomEvent> events;
    // An empty identity matches an event of the kind from anybody. The search covers the whole
    // log, so a test that waits for a second event of the same kind must clear the log first, or
    // the old one satisfies the wait at once.
    bool has(SfuRoomEventKind kind, const QString& identity = {}) const
    {
        for (const SfuRoomEvent& event : events) {
            if (event.kind == kind && (identity.isEmpty() || event.identity == identity))
                return true;
        }
        return false;
    }
};

// Called before connect(), so that events raised during the join are logged too. The log is held
// by reference and the connection ends with the room.
void record(SfuRoom& room, EventLog& log)
{
    QObject::connect(&room, &SfuRoom::event, &room, [&log](const SfuRoomEvent& event) { log.events.append(event); });
}

// Finds a participant by identity. The result points into the list that was passed in and is no
// copy; null means nobody of that identity is listed, which the tests use to check that someone
// has gone.
const SfuParticipant* remote(const QList<SfuParticipant>& participants, const QString& identity)
{
    for (const SfuParticipant& participant : participants) {
        if (participant.identity == identity)
            return &participant;
    }
    return nullptr;
}

class SfuRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without the namespace each
        // test of this fixture stops here, with the reason, before it starts a helper or a room.
        const QString problem = testing::testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    // GoogleTest builds a new fixture for each test, so no test sees time that another one
    // advanced.
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
};

// The codec in the module: a request round trip and bytes that are no message.
TEST(SfuSignalCodecTest, RequestsRoundTripAndGarbageIsRefused)
{
    // Loading the module fills this pointer through the binder. It stays null when the load or the
    // entry lookup fails, which is why the check after load() is fatal.
    SfuSignalCodec* codec = nullptr;
    LazyLibrary library(QStringLiteral("SfuSignal"), WebRtcModuleLoader::defaultPath(),
                        moduleEntryBinder(kSfuSignalCodecEntry, codec));
    library.load();
    ASSERT_NE(codec, nullptr);
    const struct {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"addTrack":{"cid":"c1","type":"AUDIO","source":"MICROPHONE"}})", "addTrack"},
        {R"({"trickle":{"candidateInit":"{}","target":"SUBSCRIBER"}})", "trickle"},
        {R"({"leave":{"reason":"CLIENT_INITIATED"}})", "leave"},
        {R"({"mute":{"sid":"TR_1","muted":true}})", "mute"},
    };
    for (const auto& c : cases) {
        // Each case goes from JSON to bytes and back, with fresh strings so that nothing left over
        // from the case before can pass for a result.
        std::string bytes, json, error;
        ASSERT_TRUE(codec->encodeRequest(c.json, bytes, error)) << error;
        ASSERT_TRUE(codec->decodeRequest(bytes, json, error)) << error;
        const QJsonObject in = QJsonDocument::fromJson(c.json).object();
        const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        const QJsonObject inner = in.value(QLatin1String(c.field)).toObject();
        // Only the fields of the input are compared, so the decoder may add fields of its own. For
        // the mute case that means sid is still "TR_1" and muted still true; a field lost on the
        // way reads as undefined and fails.
        for (auto it = inner.begin(); it != inner.end(); ++it)
            EXPECT_EQ(out.value(QLatin1String(c.field)).toObject().value(it.key()), it.value()) << c.json;
    }
    std::string json, error;
    // Bad bytes are reported by a false return together with a text in error, not by an exception.
    EXPECT_FALSE(codec->decodeResponse("\xff\xff\xff", json, error));
    EXPECT_FALSE(error.empty());
    std::string bytes;
    // An enum name the schema does not know refuses the whole request rather than being dropped
    // from it.
    EXPECT_FALSE(codec->encodeRequest(R"({"addTrack":{"type":"NO_SUCH_TYPE"}})", bytes, error));
}

TEST_F(SfuRoomTest, TokenOfAnotherSecretFailsWith401Quickly)
{
    TestParticipants node;
    const QString room = uniqueRoom("secret");
    // The third argument is the secret the token is signed with. The other tests leave it at its
    // default, which the SFU accepts.
    const QString token = node.token(QStringLiteral("carol"), room, QStringLiteral("not-the-secret"));
    SfuRoom client(testOptions(clock_));
    QElapsedTimer timer;
    timer.start();
    try {
        // The task may take 5 s, but the timer below demands an answer within one. A slow refusal
        // therefore fails on its measured time instead of on a time-out.
        testing::runTask(client.connect(node.url(), token), 5s);
        FAIL() << "connected with a foreign token";
    } catch (const std::runtime_error& error) {
        // The HTTP status has to be in the message: it tells a refused token from an SFU that
        // could not be reached.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("401"))) << error.what();
    }
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.remoteAudioBuffers(), 0u);
}

// One room through its life: the others listed, a permission change, a
// track of Alice's received, the client's tone heard and muted, Bob leaving,
// and a removal by the server with its reason.
TEST_F(SfuRoomTest, JoinsListsReceivesPublishesAndIsRemoved)
{
    TestParticipants node;
    const QString room = uniqueRoom("life");
    // The object holds Alice's attributes, which the client must see in its first list of
    // participants below.
    node.join(QStringLiteral("alice"), room, QJsonObject{{QStringLiteral("role"), QStringLiteral("host")}});
    node.join(QStringLiteral("bob"), room);

    SfuRoom client(testOptions(clock_));
    EventLog log;
    // Connected ahead of the join, so the log is complete from the first event on.
    record(client, log);
    testing::runTask(client.connect(node.url(), node.token(QStringLiteral("carol"), room)), 20s);
    ASSERT_TRUE(client.isConnected());
    EXPECT_EQ(client.localParticipant().identity, QStringLiteral("carol"));
    EXPECT_TRUE(client.localParticipant().canPublish);
    {
        // A named list keeps the participants alive that the pointers of this block refer to.
        const QList<SfuParticipant> others = client.remoteParticipants();
        ASSERT_EQ(others.size(), 2);
        const SfuParticipant* alice = remote(others, QStringLiteral("alice"));
        ASSERT_NE(alice, nullptr);
        EXPECT_EQ(alice->name, QStringLiteral("alice Name"));
        EXPECT_EQ(alice->attributes.value(QStringLiteral("role")), QStringLiteral("host"));
        EXPECT_TRUE(alice->canPublish);
        ASSERT_NE(remote(others, QStringLiteral("bob")), nullptr);
        // Bob's right is true to begin with, so the false read after setPermission is a real
        // change and not a default.
        EXPECT_TRUE(remote(others, QStringLiteral("bob"))->canPublish);
    }

    node.control(QStringLiteral("setPermission"),
                 {room, QStringLiteral("bob"), QJsonObject{{QStringLiteral("canPublish"), false}}});
    ASSERT_TRUE(
        spinUntil([&] { return log.has(SfuRoomEventKind::ParticipantPermissionChanged, QStringLiteral("bob")); }));
    // The room's state is read as soon as the event is there: by the time a change is reported,
    // the list must already show it.
    EXPECT_FALSE(remote(client.remoteParticipants(), QStringLiteral("bob"))->canPublish);

    // Alice's sine arrives decoded.
    node.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("alice")}});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::TrackSubscribed, QStringLiteral("alice")); }, 15s));
    const SfuParticipant* alice = remote(client.remoteParticipants(), QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr);
    ASSERT_EQ(alice->publications.size(), 1);
    // A copy, because the sid is needed again after Alice has left and her publication is gone
    // from the list.
    const SfuPublication tone = alice->publications.front();
    EXPECT_EQ(tone.kind, QStringLiteral("audio"));
    EXPECT_EQ(tone.source, QStringLiteral("MICROPHONE"));
    EXPECT_TRUE(tone.subscribed);
    // Three seconds of it, counted from its first audible buffer: the
    // decoder's concealment of a late packet early on adds a few crossings,
    // which one second does not dilute below the tolerance.
    ASSERT_TRUE(spinUntil(
        [&] {
            // There may be no statistics for the track yet, and the sample rate may still be 0,
            // which would make the target 0 samples and end the wait at once. At 48000 Hz the
            // target is 3 * 48000 = 144000 audible samples.
            const auto audio = client.remoteAudio(tone.sid);
            return audio && audio->sampleRate > 0 && audio->audibleSamples >= 3 * quint64(audio->sampleRate);
        },
        12s));
    {
        // Dereferencing is allowed here because the wait above ended on existing statistics for
        // this sid.
        const RemoteAudioTrackStats audio = *client.remoteAudio(tone.sid);
        // The helper's sine: amplitude 8000 of 32768, an RMS of 0.1726.
        const double expected = 8000.0 / 32768.0 / std::sqrt(2.0);
        // The level is turned back from decibels into an amplitude before the comparison. 0.1726
        // is about -15.3 dB, and 10 % either way admits roughly -16.2 to -14.4 dB.
        EXPECT_NEAR(std::pow(10.0, audio.levelDb / 20.0), expected, 0.1 * expected) << audio.levelDb << " dB";
        const double seconds = double(audio.audibleSamples) / audio.sampleRate;
        // A sine crosses zero twice per period, so 440 Hz over 3 s gives 2640 crossings, and 2640
        // / 2 / 3 = 440. The tolerance of 5 Hz is worth 30 stray crossings over three seconds, but
        // just 10 over one.
        EXPECT_NEAR(double(audio.zeroCrossings) / 2.0 / seconds, 440.0, 5.0);
    }

    // The client's tone reaches Alice; muted, she hears it go.
    testing::runTask(client.setMicrophoneEnabled(true), 15s);
    ASSERT_TRUE(spinUntil(
        [&] {
            // Before Alice has reported any audio of Carol's the value is missing and reads as
            // -200, far below the threshold, so the wait goes on instead of ending on a default of
            // 0.
            return node.lastAudio(QStringLiteral("alice"), QStringLiteral("carol"))
                       .value(QLatin1String("levelDb"))
                       .toDouble(-200) > -40.0;
        },
        15s))
        << QJsonDocument(node.lastAudio(QStringLiteral("alice"), QStringLiteral("carol"))).toJson().toStdString();
    // Its packets carry their audio level: the SFU names the client among
    // the active speakers.
    EXPECT_TRUE(spinUntil(
        [&] {
            // The arguments are the event, who saw it and whom it concerns: here Alice is told
            // that Carol speaks.
            return node.hasEvent(QStringLiteral("activeSpeakers"), QStringLiteral("alice"), QStringLiteral("carol"));
        },
        5s));
    // Switching the microphone off mutes the publication and does not withdraw it: Alice must see
    // trackMuted, and trackUnmuted once it is switched on again.
    testing::runTask(client.setMicrophoneEnabled(false), 5s);
    ASSERT_TRUE(spinUntil(
        [&] { return node.hasEvent(QStringLiteral("trackMuted"), QStringLiteral("alice"), QStringLiteral("carol")); }));
    testing::runTask(client.setMicrophoneEnabled(true), 5s);
    ASSERT_TRUE(spinUntil([&] {
        return node.hasEvent(QStringLiteral("trackUnmuted"), QStringLiteral("alice"), QStringLiteral("carol"));
    }));

    node.call({{QStringLiteral("op"), QStringLiteral("leave")}, {QStringLiteral("identity"), QStringLiteral("bob")}});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::ParticipantDisconnected, QStringLiteral("bob")); }));
    // The participant must already be out of the list when the disconnect is reported.
    EXPECT_EQ(remote(client.remoteParticipants(), QStringLiteral("bob")), nullptr);

    // Alice goes: her track is unsubscribed and its buffers stop.
    node.call({{QStringLiteral("op"), QStringLiteral("leave")}, {QStringLiteral("identity"), QStringLiteral("alice")}});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::ParticipantDisconnected, QStringLiteral("alice")); }));
    // Checked without a wait of its own: the loss of the track has to be reported no later than
    // the departure of its owner.
    EXPECT_TRUE(log.has(SfuRoomEventKind::TrackUnsubscribed, QStringLiteral("alice")));
    // A condition that is never true keeps the event loop running for the full 300 ms, so queued
    // events and late buffers are still delivered; a plain sleep would hold them back. This first
    // pause lets buffers under way arrive, the second one shows that the count stands still.
    spinUntil([] { return false; }, 300ms);
    // The statistics may be gone along with the track. Both reads then give 0 buffers, which
    // counts as stopped as well.
    const quint64 buffers = client.remoteAudio(tone.sid).value_or(RemoteAudioTrackStats{}).buffers;
    spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(client.remoteAudio(tone.sid).value_or(RemoteAudioTrackStats{}).buffers, buffers);

    node.control(QStringLiteral("removeParticipant"),
                 {room, QStringLiteral("carol"), QStringLiteral("PARTICIPANT_REMOVED")});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::Disconnected); }));
    // Disconnected has to be the last event, and the count taken below must not grow afterwards,
    // even though Dave joins the same room.
    EXPECT_EQ(log.events.back().kind, SfuRoomEventKind::Disconnected);
    EXPECT_EQ(log.events.back().reason, QStringLiteral("PARTICIPANT_REMOVED"));
    const int seen = log.events.size();
    EXPECT_FALSE(client.isConnected());
    // Gives the SFU something to announce. A room that still listened would log Dave's arrival.
    node.join(QStringLiteral("dave"), room);
    spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(log.events.size(), seen);
}

// The client's own leave: the others see it go within a second; a second
// disconnect is harmless.
TEST_F(SfuRoomTest, LeavingIsSeenByTheOthers)
{
    TestParticipants node;
    const QString room = uniqueRoom("leave");
    node.join(QStringLiteral("alice"), room);
    auto client = std::make_unique<SfuRoom>(testOptions(clock_));
    EventLog log;
    record(*client, log);
    // The SFU's quality report of the join aside, nothing reaches the room.
    const auto nothingButQuality = [&log] {
        // An empty log passes too. The check runs twice, after the leave and again once a second
        // room is in use.
        for (const SfuRoomEvent& event : log.events) {
            if (event.kind != SfuRoomEventKind::ConnectionQualityChanged)
                return false;
        }
        return true;
    };
    testing::runTask(client->connect(node.url(), node.token(QStringLiteral("carol"), room)), 20s);
    // Alice must have seen Carol arrive first, or there would be no departure for her to report.
    ASSERT_TRUE(spinUntil([&] {
        return node.hasEvent(QStringLiteral("participantConnected"), QStringLiteral("alice"), QStringLiteral("carol"));
    }));
    client->disconnect();
    // The repeated call must neither throw nor raise an event; the log is checked for that further
    // down.
    client->disconnect();
    // Started after the leave, so it measures how long the news takes to reach Alice. The wait
    // allows 3 s and the limit is 1 s, so a late leave is told apart from one that never arrives.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(spinUntil(
        [&] {
            return node.hasEvent(QStringLiteral("participantDisconnected"), QStringLiteral("alice"),
                                 QStringLiteral("carol"));
        },
        3s));
    EXPECT_LT(timer.elapsed(), 1000);
    // A leave of the client's own raises no Disconnected event, unlike a removal by the server.
    EXPECT_TRUE(nothingButQuality());
    const QJsonObject rooms = node.call({{QStringLiteral("op"), QStringLiteral("control")},
                                         {QStringLiteral("method"), QStringLiteral("rooms")},
                                         {QStringLiteral("args"), QJsonArray()}});
    const QByteArray listed = QJsonDocument(rooms).toJson(QJsonDocument::Compact);
    // Alice's name proves that the listing holds this room's participants, so that Carol's absence
    // from it means something. The quotes make the search match the whole name.
    EXPECT_TRUE(listed.contains("\"alice\""));
    EXPECT_FALSE(listed.contains("\"carol\"")) << listed.toStdString();

    // A second room of this process in the same SFU room: what happens there
    // reaches it only.
    SfuRoom second(testOptions(clock_));
    EventLog secondLog;
    record(second, secondLog);
    testing::runTask(second.connect(node.url(), node.token(QStringLiteral("erin"), room)), 20s);
    node.join(QStringLiteral("bob"), room);
    ASSERT_TRUE(
        spinUntil([&] { return secondLog.has(SfuRoomEventKind::ParticipantConnected, QStringLiteral("bob")); }));
    // The first room object still exists here, so an event of the second one that went astray
    // would show up in its log.
    EXPECT_TRUE(nothingButQuality());

    // Leaving from inside an event: Bob's publication comes with the offer
    // that renegotiates; nothing is delivered after the leave.
    QObject::connect(&second, &SfuRoom::event, &second, [&second](const SfuRoomEvent& event) {
        // Qt calls the slots of a signal in the order they were connected. The recorder came
        // first, so TrackPublished is already logged when this handler leaves the room in the
        // middle of the delivery.
        if (event.kind == SfuRoomEventKind::TrackPublished)
            second.disconnect();
    });
    node.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("bob")}});
    ASSERT_TRUE(spinUntil([&] { return secondLog.has(SfuRoomEventKind::TrackPublished, QStringLiteral("bob")); }));
    // Taken after the handler has left, so it includes the event that set off the leave. An event
    // delivered later would raise the size.
    const int seen = secondLog.events.size();
    ASSERT_TRUE(spinUntil([&] {
        return node.hasEvent(QStringLiteral("participantDisconnected"), QStringLiteral("bob"), QStringLiteral("erin"));
    }));
    // Half a second in which the offer for Bob's track could still arrive and be acted on. Neither
    // an event nor a single audio buffer may come of it.
    spinUntil([] { return false; }, 500ms);
    EXPECT_EQ(secondLog.events.size(), seen);
    EXPECT_EQ(second.remoteAudioBuffers(), 0u);
}

// The right to publish: refused by the SFU without it, granted later with
// an event; a remote track muted and unmuted by the SFU.
TEST_F(SfuRoomTest, PublishingNeedsTheRightAndMutesAreReported)
{
    TestParticipants node;
    const QString room = uniqueRoom("right");
    node.join(QStringLiteral("alice"), room);
    node.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("alice")}});
    SfuRoom client(testOptions(clock_));
    EventLog log;
    record(client, log);
    // The empty argument stands in for the secret, and the false after it withholds the right to
    // publish, as the next check confirms.
    testing::runTask(client.connect(node.url(), node.token(QStringLiteral("carol"), room, {}, false)), 20s);
    EXPECT_FALSE(client.localParticipant().canPublish);
    try {
        // The refusal has to come back through the task as an exception. The room must survive it,
        // since the same call succeeds further down once the right is granted.
        testing::runTask(client.setMicrophoneEnabled(true), 15s);
        ADD_FAILURE() << "published without the right";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("NOT_ALLOWED"))) << error.what();
    }

    node.control(QStringLiteral("setPermission"),
                 {room, QStringLiteral("carol"), QJsonObject{{QStringLiteral("canPublish"), true}}});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::LocalPermissionsChanged); }));
    EXPECT_TRUE(client.localParticipant().canPublish);
    testing::runTask(client.setMicrophoneEnabled(true), 15s);
    // Alice's subscription shows that the track went through the SFU, which the finished task
    // alone does not.
    ASSERT_TRUE(spinUntil([&] {
        return node.hasEvent(QStringLiteral("trackSubscribed"), QStringLiteral("alice"), QStringLiteral("carol"));
    }));

    // Kept so that the mute events, gathered in the log along the way, can be matched against
    // Alice's one track at the end.
    const QString sid = remote(client.remoteParticipants(), QStringLiteral("alice"))->publications.value(0).sid;
    node.control(QStringLiteral("muteTrack"), {room, QStringLiteral("alice"), QStringLiteral("microphone"), true});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::TrackMuted, QStringLiteral("alice")); }));
    EXPECT_TRUE(remote(client.remoteParticipants(), QStringLiteral("alice"))->publications.value(0).muted);
    node.control(QStringLiteral("muteTrack"), {room, QStringLiteral("alice"), QStringLiteral("microphone"), false});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::TrackUnmuted, QStringLiteral("alice")); }));
    // The SFU's speakers and quality land on the participant.
    node.control(QStringLiteral("setSpeakers"), {room, QJsonArray{QStringLiteral("alice")}});
    node.control(QStringLiteral("setConnectionQuality"), {room, QStringLiteral("alice"), QStringLiteral("POOR")});
    // The two reports are sent one after the other and may arrive apart, so the wait ends when
    // both are visible on the participant at the same moment.
    ASSERT_TRUE(spinUntil([&] {
        const SfuParticipant* alice = remote(client.remoteParticipants(), QStringLiteral("alice"));
        return alice->speaking && alice->quality == QLatin1String("POOR");
    }));
    // The list of speakers is replaced as a whole: an empty one must clear the flag on Alice.
    node.control(QStringLiteral("setSpeakers"), {room, QJsonArray()});
    ASSERT_TRUE(spinUntil([&] { return !remote(client.remoteParticipants(), QStringLiteral("alice"))->speaking; }));
    for (const SfuRoomEvent& event : log.events) {
        // No other track is muted in this test, so each mute event must carry the sid of Alice's.
        if (event.kind == SfuRoomEventKind::TrackMuted || event.kind == SfuRoomEventKind::TrackUnmuted) {
            EXPECT_EQ(event.trackSid, sid);
        }
    }
}

// The SFU changes a participant's right and attributes, and mutes the
// client's own microphone: each is an event, and the state reads it.
TEST_F(SfuRoomTest, RightsAttributesAndAForcedMuteAreEvents)
{
    TestParticipants node;
    const QString room = uniqueRoom("changes");
    node.join(QStringLiteral("alice"), room);
    SfuRoom client(testOptions(clock_));
    EventLog log;
    record(client, log);
    testing::runTask(client.connect(node.url(), node.token(QStringLiteral("carol"), room)), 20s);
    // Reads the participant anew on each call and returns a copy, so the checks see the present
    // state. Alice has to be in the room, as the pointer is dereferenced unchecked.
    const auto alice = [&] { return *remote(client.remoteParticipants(), QStringLiteral("alice")); };
    ASSERT_TRUE(alice().canPublish);

    // Alice starts with the right, so false and then true are both real changes and each must
    // raise an event.
    for (const bool right : {false, true}) {
        // Without this the event of the first pass would satisfy the wait of the second, and the
        // right would be read before it had changed.
        log.events.clear();
        node.control(QStringLiteral("setPermission"),
                     {room, QStringLiteral("alice"), QJsonObject{{QStringLiteral("canPublish"), right}}});
        ASSERT_TRUE(spinUntil([&] {
            return log.has(SfuRoomEventKind::ParticipantPermissionChanged, QStringLiteral("alice"));
        })) << right;
        EXPECT_EQ(alice().canPublish, right);
    }

    node.control(QStringLiteral("setAttributes"),
                 {room, QStringLiteral("alice"), QJsonObject{{QStringLiteral("hand"), QStringLiteral("up")}}});
    ASSERT_TRUE(
        spinUntil([&] { return log.has(SfuRoomEventKind::ParticipantAttributesChanged, QStringLiteral("alice")); }));
    EXPECT_EQ(alice().attributes.value(QStringLiteral("hand")), QStringLiteral("up"));

    testing::runTask(client.setMicrophoneEnabled(true), 15s);
    log.events.clear();
    node.control(QStringLiteral("muteTrack"), {room, QStringLiteral("carol"), QStringLiteral("microphone"), true});
    ASSERT_TRUE(spinUntil([&] {
        // Events about the client's own track carry an empty identity. EventLog::has() takes an
        // empty identity to mean anybody, so it could not tell Carol's mute from Alice's, and the
        // log is searched by hand.
        for (const SfuRoomEvent& event : log.events) {
            if (event.kind == SfuRoomEventKind::TrackMuted && event.identity.isEmpty())
                return true;
        }
        return false;
    }));
    // The forced mute has to reach the others as well, not just the client it was imposed on.
    EXPECT_TRUE(spinUntil(
        [&] { return node.hasEvent(QStringLiteral("trackMuted"), QStringLiteral("alice"), QStringLiteral("carol")); }));
    client.disconnect();
}

// A dropped network: both pipelines' packets dropped and the SFU closing
// the client's socket. The room reconnects, rejoins in full once the
// network is back, with the same identity and its microphone published
// again, and the media flows both ways once more.
TEST_F(SfuRoomTest, ADroppedNetworkReconnectsAndTheMediaFlowsAgain)
{
    TestParticipants node;
    const QString room = uniqueRoom("rejoin");
    node.join(QStringLiteral("alice"), room);
    node.call(
        {{QStringLiteral("op"), QStringLiteral("publishTone")}, {QStringLiteral("identity"), QStringLiteral("alice")}});
    SfuRoom client(testOptions(clock_));
    EventLog log;
    record(client, log);
    testing::runTask(client.connect(node.url(), node.token(QStringLiteral("carol"), room)), 20s);
    testing::runTask(client.setMicrophoneEnabled(true), 15s);
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::TrackSubscribed, QStringLiteral("alice")); }, 15s));
    const auto heardByAlice = [&] {
        // The level Alice last reported for Carol, or -200 as long as there is none.
        return node.lastAudio(QStringLiteral("alice"), QStringLiteral("carol"))
            .value(QLatin1String("levelDb"))
            .toDouble(-200);
    };
    ASSERT_TRUE(spinUntil([&] { return heardByAlice() > -40.0; }, 15s));

    // The gate is shut before the socket is dropped, so the attempt to rejoin that follows at once
    // finds its media blocked and cannot succeed early.
    client.setNetworkGate(false);
    node.control(QStringLiteral("dropSocket"), {room, QStringLiteral("carol")});
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::Reconnecting); }, 4s));
    EXPECT_LT(timer.elapsed(), 4000);
    // While the room reconnects it does not count as connected; the two states exclude each other.
    EXPECT_TRUE(client.isReconnecting());
    EXPECT_FALSE(client.isConnected());

    // Cleared before the network returns, so that the Reconnected and TrackSubscribed events
    // awaited below belong to the new session and not to the first one.
    log.events.clear();
    client.setNetworkGate(true);
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::Reconnected); }, 20s));
    EXPECT_FALSE(log.has(SfuRoomEventKind::Disconnected)) << "the SFU's leave of the old session is never read";
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(client.isReconnecting());
    EXPECT_EQ(client.localParticipant().identity, QStringLiteral("carol"));
    // Alice's tone again, on the new subscriber.
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::TrackSubscribed, QStringLiteral("alice")); }, 15s));
    // Looked up again after the rejoin instead of relying on a sid from before the drop.
    const QString sid = remote(client.remoteParticipants(), QStringLiteral("alice"))->publications.value(0).sid;
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto audio = client.remoteAudio(sid);
            return audio && audio->levelDb > -40.0;
        },
        10s));
    // And the client's, published again, reaches her.
    ASSERT_TRUE(spinUntil(
        [&] {
            int subscribed = 0;
            // The helper's own list of events is not cleared, so it still holds Alice's
            // subscription from before the drop. Two are needed to prove the republished track,
            // and the level must be good as well, since the last one reported could be old.
            for (const QJsonObject& line : node.events()) {
                if (line.value(QLatin1String("event")).toString() == QLatin1String("trackSubscribed") &&
                    line.value(QLatin1String("who")).toString() == QLatin1String("alice") &&
                    line.value(QLatin1String("identity")).toString() == QLatin1String("carol"))
                    ++subscribed;
            }
            return subscribed >= 2 && heardByAlice() > -40.0;
        },
        15s));
    client.disconnect();
}

// The network stays away: five attempts, spaced 1, 2, 4 and 8 s on the
// clock after each failure (a subscriber that never connects fails an
// attempt after 15 s), then the room is over without a reason.
TEST_F(SfuRoomTest, ANetworkThatStaysAwayEndsTheRoomAfterFiveAttempts)
{
    // Set up ahead of the room, because the count of offers below includes the one from the first
    // connect.
    testing::LogCapture logs;
    TestParticipants node;
    const QString room = uniqueRoom("gone");
    node.join(QStringLiteral("alice"), room);
    SfuRoom client(testOptions(clock_));
    EventLog log;
    record(client, log);
    testing::runTask(client.connect(node.url(), node.token(QStringLiteral("carol"), room)), 20s);
    client.setNetworkGate(false);
    node.control(QStringLiteral("dropSocket"), {room, QStringLiteral("carol")});
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::Reconnecting); }, 4s));
    // The room's progress is followed through its log lines, as a failed attempt raises no event
    // the test could wait for.
    auto started = [&](int attempt) {
        return logs.contains(QStringLiteral("[SfuRoom] rejoin attempt %1").arg(attempt));
    };
    auto failed = [&](int attempt) {
        return logs.contains(QStringLiteral("[SfuRoom] rejoin attempt %1 failed").arg(attempt));
    };
    // The first connect brings one offer and each attempt one more, so attempt 3 is waiting for
    // its subscriber once four are counted. The gate holds back media and not signalling, which is
    // why offers still arrive.
    auto offers = [&] { return logs.startingWith(QStringLiteral("[SfuRoom] received offer")).size(); };
    // Four pauses between five attempts. With 15 s for each attempt the whole course takes 5 * 15
    // + 1 + 2 + 4 + 8 = 90 s on the clock and far less in real time.
    const std::chrono::milliseconds delays[] = {1s, 2s, 4s, 8s};
    ASSERT_TRUE(started(1)) << "the first attempt runs at once";
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The attempt has joined and waits for its subscriber (the first
        // offer was the connect's).
        ASSERT_TRUE(spinUntil([&] { return offers() >= attempt + 1; }, 10s)) << attempt;
        // Real time passes but the clock stands still, so an attempt that failed for another
        // reason than its time limit would show up here.
        spinUntil([] { return false; }, 200ms);
        EXPECT_FALSE(failed(attempt));
        clock_->advance(15s);
        ASSERT_TRUE(spinUntil([&] { return failed(attempt); }, 5s)) << attempt;
        // After the last attempt there is no pause to check, and leaving here also keeps the index
        // into delays at 3 or below.
        if (attempt == 5)
            break;
        // Stops one millisecond short of the pause. After attempt 3 the clock moves 3999 ms and
        // attempt 4 must not have begun; the last millisecond then starts it.
        clock_->advance(delays[attempt - 1] - 1ms);
        spinUntil([] { return false; }, 100ms);
        EXPECT_FALSE(started(attempt + 1)) << "no attempt before its delay: " << attempt;
        clock_->advance(1ms);
        ASSERT_TRUE(spinUntil([&] { return started(attempt + 1); }, 5s)) << attempt;
    }
    ASSERT_TRUE(spinUntil([&] { return log.has(SfuRoomEventKind::Disconnected); }, 5s));
    EXPECT_EQ(log.events.back().kind, SfuRoomEventKind::Disconnected);
    // The empty reason sets giving up apart from a removal by the server, which names one.
    EXPECT_TRUE(log.events.back().reason.isEmpty()) << log.events.back().reason.toStdString();
    EXPECT_FALSE(log.has(SfuRoomEventKind::Reconnected));
    EXPECT_FALSE(client.isReconnecting());
    // A sixth attempt, had it been scheduled after 16 s in the same doubling, would fall well
    // within this minute.
    clock_->advance(60s);
    spinUntil([] { return false; }, 300ms);
    EXPECT_FALSE(logs.contains(QStringLiteral("[SfuRoom] rejoin attempt 6")));
}

// The ping runs on the clock; each pong keeps the room. What the room logs
// names message kinds and sizes only: never the token, a description or a
// candidate.
TEST_F(SfuRoomTest, PingsOnTheClockAndLogsNoSecrets)
{
    testing::LogCapture logs;
    TestParticipants node;
    const QString room = uniqueRoom("ping");
    node.join(QStringLiteral("alice"), room);
    SfuRoom client(testOptions(clock_));
    EventLog log;
    record(client, log);
    const QString token = node.token(QStringLiteral("carol"), room);
    // The microphone is published as well, so the log also covers the negotiation for sending when
    // it is searched for secrets.
    testing::runTask(client.connect(node.url(), token), 20s);
    testing::runTask(client.setMicrophoneEnabled(true), 15s);
    auto count = [&](const char* prefix) { return logs.startingWith(QString::fromLatin1(prefix)).size(); };
    // Three pings at the SFU's interval (5 s), each answered before the
    // next; the 15 s without a pong never pass.
    for (int ping = 1; ping <= 3; ++ping) {
        clock_->advance(5s);
        // Checked without running the event loop: advancing the clock sends the ping on the spot.
        // The pong comes over the network and has to be waited for.
        ASSERT_EQ(count("[SfuRoom] sent pingReq"), ping);
        ASSERT_TRUE(spinUntil([&] { return count("[SfuRoom] received pongResp") == ping; }, 5s));
    }
    // One second short of the limit, counted from the last pong. The event loop does not run
    // before the checks, so no newer pong can have been read, and the room must hold on the old
    // one alone.
    clock_->advance(14s);
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(log.has(SfuRoomEventKind::Disconnected));
    client.disconnect();

    // Proves that the room's lines were captured during a real negotiation. With an empty log the
    // searches below would pass without having checked anything.
    ASSERT_FALSE(logs.startingWith(QStringLiteral("[SfuRoom] received offer")).isEmpty());
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        // A session description starts with "v=0" and carries the ICE password in "a=ice-pwd", so
        // either text would give away that one had been logged.
        EXPECT_FALSE(line.contains(QLatin1String("a=ice-pwd")) || line.contains(QLatin1String("v=0")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("candidate:"))) << line.toStdString();
    }
}

// An SFU that takes the connection and never answers: the connect fails
// after 10 s on the clock.
TEST(SfuRoomSilenceTest, NoJoinIn10sFailsTheConnect)
{
    // A bare TCP server: the connection is accepted, but the WebSocket handshake is never
    // answered.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { accepted.append(silent.nextPendingConnection()); });
    auto clock = std::make_shared<ManualClock>();
    SfuRoomOptions options;
    options.clock = clock;
    SfuRoom room(options);
    bool failed = false;
    QString error;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures would live in the lambda object, which the coroutine
    // does not keep alive.
    auto attempt = [](SfuRoom* room, QString url, bool* failed, QString* error) -> QCoro::Task<void> {
        const QString token = QStringLiteral("token");
        try {
            co_await room->connect(url, token);
        } catch (const std::runtime_error& e) {
            *error = QString::fromUtf8(e.what());
        }
        *failed = true;
    };
    auto task = attempt(&room, QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort()), &failed, &error);
    // The connection must be under way before the clock moves, so that the 10 s are measured on an
    // attempt that has begun.
    ASSERT_TRUE(spinUntil([&] { return !accepted.isEmpty(); }, 5s));
    // 9.9 s must leave the connect pending and the remaining 0.1 s must end it, which pins the
    // limit to 10 s from both sides.
    clock->advance(9900ms);
    spinUntil([] { return false; }, 100ms);
    EXPECT_FALSE(failed);
    clock->advance(100ms);
    ASSERT_TRUE(spinUntil([&] { return failed; }, 1s));
    // The text names the limit that ran out and so tells this failure from a broken connection.
    EXPECT_TRUE(error.contains(QLatin1String("10 s"))) << error.toStdString();
    EXPECT_FALSE(room.isConnected());
}

// A signalling peer on a WebSocket of this process that answers the join and
// then what the test sends: for the time-outs and late messages the test SFU
// never produces. Frames go through the module's codec.
class SignallingPeer {
public:
    SignallingPeer() : server_(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        // The codec has to be there before the server listens, because the first connection is
        // answered with a join straight away and that goes through codec_.
        library_.load();
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            // One client at a time: a later connection would take the place of this socket, and
            // send() would write to the new one.
            socket_ = server_.nextPendingConnection();
            // The server hands the socket over unowned: it goes with the server.
            socket_->setParent(&server_);
            QObject::connect(socket_, &QWebSocket::binaryMessageReceived, [this](const QByteArray& frame) {
                std::string json, error;
                // A frame that does not decode is dropped without a word, so a test sees the
                // requests the codec understood.
                if (codec_->decodeRequest(frame.toStdString(), json, error))
                    received.append(QJsonDocument::fromJson(QByteArray::fromStdString(json)).object());
            });
            // The join is sent unasked as soon as the client connects. No offer follows unless the
            // test sends one, so the client's subscriber has nothing to connect to.
            send(QJsonObject{{QStringLiteral("join"),
                              QJsonObject{{QStringLiteral("participant"),
                                           QJsonObject{{QStringLiteral("sid"), QStringLiteral("PA_local")},
                                                       {QStringLiteral("identity"), QStringLiteral("carol")}}},
                                          {QStringLiteral("subscriberPrimary"), true}}}});
        });
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(server_.serverPort()); }
    // True from the first connection on. It says that the join was sent, not that the client has
    // read it.
    bool connected() const { return socket_ != nullptr; }
    void send(const QJsonObject& response)
    {
        std::string bytes, error;
        // A failed ASSERT leaves this method alone; the calling test is marked as failed but
        // carries on. The socket must exist by now, so a test waits for connected() before it
        // sends.
        ASSERT_TRUE(codec_->encodeResponse(QJsonDocument(response).toJson().toStdString(), bytes, error)) << error;
        socket_->sendBinaryMessage(QByteArray::fromStdString(bytes));
    }
    // Looks for a request by its top-level key, such as "leave" or "answer".
    bool receivedKind(const char* kind) const
    {
        for (const QJsonObject& request : received) {
            if (request.contains(QLatin1String(kind)))
                return true;
        }
        return false;
    }
    QList<QJsonObject> received;

private:
    // Declared ahead of library_, whose binder refers to it. Members are destroyed in reverse
    // order, so server_ with its socket goes first, and no frame can reach the codec while
    // library_ is being taken down.
    SfuSignalCodec* codec_ = nullptr;
    LazyLibrary library_{QStringLiteral("SfuSignal"), WebRtcModuleLoader::defaultPath(),
                         moduleEntryBinder(kSfuSignalCodecEntry, codec_)};
    QWebSocketServer server_;
    QWebSocket* socket_ = nullptr;
};

// Runs a connect whose end the test watches through flags. ended is set on success as well as on
// failure, and error is filled on failure alone. The url is taken by value because the coroutine
// outlives the statement that starts it.
QCoro::Task<void> connectInto(SfuRoom* room, QString url, bool* ended, QString* error)
{
    const QString token = QStringLiteral("token");
    try {
        co_await room->connect(url, token);
    } catch (const std::runtime_error& e) {
        *error = QString::fromUtf8(e.what());
    }
    *ended = true;
}

// A join without a subscriber that ever connects: the connect fails 15 s
// after the join on the clock.
TEST_F(SfuRoomTest, NoConnectedSubscriberIn15sFailsTheConnect)
{
    SignallingPeer peer;
    SfuRoom room(testOptions(clock_));
    bool ended = false;
    QString error;
    auto task = connectInto(&room, peer.url(), &ended, &error);
    ASSERT_TRUE(spinUntil([&] { return peer.connected(); }, 5s));
    // Gives the client time to read the join. If the clock moved before that, the 14.9 s would run
    // into the 10 s limit for a missing join and the connect would fail for the wrong reason.
    spinUntil([] { return false; }, 200ms);
    clock_->advance(14900ms);
    spinUntil([] { return false; }, 100ms);
    EXPECT_FALSE(ended);
    clock_->advance(100ms);
    ASSERT_TRUE(spinUntil([&] { return ended; }, 1s));
    // The message must speak of 15 s, which shows that the wait for the subscriber ran out and not
    // the wait for the join.
    EXPECT_TRUE(error.contains(QLatin1String("15 s"))) << error.toStdString();
    EXPECT_FALSE(room.isConnected());
}

// An offer whose answer is still being made when the room disconnects: the
// answer never goes out and nothing is delivered.
TEST_F(SfuRoomTest, AnOfferUnderWayAtTheDisconnectIsDropped)
{
    testing::LogCapture logs;
    SignallingPeer peer;
    SfuRoom room(testOptions(clock_));
    EventLog log;
    record(room, log);
    bool ended = false;
    QString error;
    auto task = connectInto(&room, peer.url(), &ended, &error);
    ASSERT_TRUE(spinUntil([&] { return peer.connected(); }, 5s));
    // A minimal session description without any media section: enough to be taken up as an offer.
    peer.send(QJsonObject{
        {QStringLiteral("offer"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("offer")},
                     {QStringLiteral("sdp"), QStringLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n")}}}});
    // Waits for no more than the line that says the offer came in, so that the disconnect falls
    // while the answer is still in the making.
    ASSERT_TRUE(spinUntil([&] { return !logs.startingWith(QStringLiteral("[SfuRoom] received offer")).isEmpty(); }));
    room.disconnect();
    // The clock has not moved, so no time limit can have ended the pending connect: the disconnect
    // itself must do it.
    ASSERT_TRUE(spinUntil([&] { return ended; }, 1s));
    spinUntil([] { return false; }, 1s);
    // The leave proves that the peer still receives and decodes what the client sends, which gives
    // the missing answer its meaning.
    EXPECT_TRUE(peer.receivedKind("leave"));
    EXPECT_FALSE(peer.receivedKind("answer"));
    // The connect never finished, so even the leave must pass without an event.
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(room.remoteAudioBuffers(), 0u);
}

// URLs refused before anything is sent: not a WebSocket, or a plain one to
// another machine while the API was reached over TLS.
TEST(SfuRoomUrlTest, RefusedUrlsFailTheConnect)
{
    const struct {
        const char* url;
        const char* apiBase;
        const char* expected;
    } cases[] = {
        {"http://sfu.example.org", "https://api.example.org", "not a WebSocket URL"},
        {"ws://sfu.example.org", "https://api.example.org", "plain ws://"},
        {"not a url at all", "", "not a WebSocket URL"},
    };
    // Each case has a room of its own, so a refusal cannot affect the next one.
    for (const auto& c : cases) {
        SfuRoomOptions options;
        options.apiBase = QString::fromLatin1(c.apiBase);
        SfuRoom room(options);
        try {
            testing::runTask(room.connect(QString::fromLatin1(c.url), QStringLiteral("token")), 2s);
            ADD_FAILURE() << c.url << " connected";
        } catch (const std::runtime_error& error) {
            // The expected text shows that the check of the URL refused it, and not a failed name
            // lookup or connection.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String(c.expected))) << error.what();
        }
        EXPECT_FALSE(room.isConnected());
    }

    // A module that is not there fails the connect, naming it.
    SfuRoomOptions options;
    options.modulePath = QStringLiteral("/nonexistent/libquillo_webrtc_module.so");
    SfuRoom room(options);
    try {
        // Nothing has to listen at this address. The error must name the module's path, so the
        // missing module is what ends the connect and not a refused connection.
        testing::runTask(room.connect(QStringLiteral("ws://127.0.0.1:9"), QStringLiteral("token")), 2s);
        ADD_FAILURE() << "connected without the module";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String("/nonexistent/libquillo_webrtc_module.so")))
            << error.what();
    }
}

}  // namespace
}  // namespace quillo
