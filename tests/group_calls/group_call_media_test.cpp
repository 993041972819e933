// Three clients in one video call on the test SFU, inside the test network
// namespace: what each sees and hears of the two others, a mute, the
// speaker the SFU measures, the SFU's link qualities, and one client's
// network going away: the room's own rejoin, and once the room gives up,
// the call's rejoin after the connectivity change. The calls' timers run on
// the manual clock; so do the timers of the room whose network goes.

#include "lib/calls/media/video_renderer.h"
#include "tests/group_calls/group_call_fixture.h"
#include "tests/support/log_capture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace quillo::testing {
namespace {

using S = GroupCallStatus;
using Q = GroupConnectionQuality;

// A 320x180 test camera at 30 frames a second and a sine tone at `volume`.
void useTestMedia(SfuRoomOptions& options, double volume)
{
    options.sources.audioLaunch =
        QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=%1").arg(volume, 0, 'f', 4);
    options.sources.videoLaunch = QStringLiteral(
        "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=320,height=180,framerate=30/1");
}

// A manual clock for a room's own time-outs and pings: it keeps up with
// real time while the media runs, and the test runs it ahead where the room
// waits out its rejoin attempts.
class PacedClock {
public:
    PacedClock()
    {
        QObject::connect(&pace_, &QTimer::timeout, [this] { clock->advance(kStep); });
        pace_.start(int(kStep.count()));
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

private:
    static constexpr std::chrono::milliseconds kStep{100};
    QTimer pace_;
};

struct View {
    const char* viewer;
    GroupSide* side;
    QString of;
};

// The frames each view shows, per second of one real-time window.
QList<double> framesPerSecond(const QList<View>& views, std::chrono::milliseconds window)
{
    QList<VideoRenderer*> renderers;
    QList<quint64> before;
    for (const View& view : views) {
        renderers.append(view.side->sfu->remoteVideoTrack(view.of));
        before.append(renderers.back() ? renderers.back()->framesShown() : 0);
    }
    QElapsedTimer timer;
    timer.start();
    waitUntil([] { return false; }, window);
    const double seconds = double(timer.elapsed()) / 1000.0;
    QList<double> rates;
    for (int i = 0; i < views.size(); ++i) {
        VideoRenderer* now = views[i].side->sfu->remoteVideoTrack(views[i].of);
        rates.append(now && now == renderers[i] ? double(now->framesShown() - before[i]) / seconds : 0.0);
    }
    return rates;
}

bool showsVideo(const QList<View>& views, std::chrono::milliseconds limit = 15s)
{
    return waitUntil(
        [&] {
            return std::all_of(views.begin(), views.end(), [](const View& view) {
                VideoRenderer* renderer = view.side->sfu->remoteVideoTrack(view.of);
                return renderer && renderer->framesShown() > 0;
            });
        },
        limit);
}

void expectFramesPerSecond(const QList<View>& views, double atLeast)
{
    ASSERT_TRUE(showsVideo(views));
    const QList<double> rates = framesPerSecond(views, 1s);
    for (int i = 0; i < views.size(); ++i)
        EXPECT_GE(rates[i], atLeast) << views[i].viewer << " of " << views[i].of.toStdString();
}

// The level each view heard over one real-time window: the loudest 100 ms
// it decoded of that line in it, or silence (-200 dB) when nothing of the
// line was decoded in it (an SFU forwards nothing of a muted track).
QList<double> heardOver(const QList<View>& views, std::chrono::milliseconds window = 300ms)
{
    QList<quint64> buffers;
    QList<double> loudest;
    for (const View& view : views) {
        const std::optional<RemoteAudioTrackStats> start = view.side->sfu->remoteAudio(view.of);
        buffers.append(start ? start->buffers : 0);
        loudest.append(-200.0);
    }
    waitUntil(
        [&] {
            for (int i = 0; i < views.size(); ++i) {
                const std::optional<RemoteAudioTrackStats> now = views[i].side->sfu->remoteAudio(views[i].of);
                if (now && now->buffers > buffers[i]) {
                    buffers[i] = now->buffers;
                    loudest[i] = std::max(loudest[i], now->levelDb);
                }
            }
            return false;
        },
        window);
    return loudest;
}

double heardOver(const View& view, std::chrono::milliseconds window = 300ms)
{
    return heardOver(QList<View>{view}, window).value(0);
}

// Whether every view comes to hear its line above its level (or, with
// `below`, under it) within `limit`, over windows of 300 ms.
bool comesToHear(const QList<View>& views, const QList<double>& levels, bool below = false,
                 std::chrono::milliseconds limit = 5s)
{
    QElapsedTimer timer;
    timer.start();
    QList<bool> done(views.size(), false);
    do {
        const QList<double> heard = heardOver(views);
        for (int i = 0; i < views.size(); ++i)
            done[i] = done[i] || (below ? heard[i] < levels[i] : heard[i] > levels[i]);
        if (!done.contains(false))
            return true;
    } while (timer.elapsed() < limit.count());
    for (int i = 0; i < views.size(); ++i) {
        if (!done[i])
            ADD_FAILURE() << views[i].viewer << " of " << views[i].of.toStdString() << ": " << heardOver(views[i])
                          << " dB, expected " << (below ? "under " : "over ") << levels[i];
    }
    return false;
}

TEST_F(GroupCallTest, ThreeClientsInOneRoomSeeAndHearEachOther)
{
    connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& carolEvents = connect(*carol);
    GroupSide carolSide(*carol, carolCalls, clock);
    // Alice's tone stays under the SFU's speech level; Carol's is the loudest.
    useTestMedia(*aliceSide->options, 0.0025);
    useTestMedia(*bobSide->options, 0.3);
    useTestMedia(*carolSide.options, 0.6);
    PacedClock bobRoomClock;
    bobSide->options->clock = bobRoomClock.clock;

    auto a = groupCall(*aliceSide, "VIDEO", QStringList{bobId, carolId});
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), S::ringing) << a->errorKey().value_or("").toStdString();
    const QString callId = *a->callId();
    const QString room = QStringLiteral("group-call-") + callId;
    ASSERT_TRUE(
        waitFor([&] { return bobEvents.count("call:incoming") == 1 && carolEvents.count("call:incoming") == 1; }));
    auto b = groupCall(*bobSide, "VIDEO");
    auto c = groupCall(carolSide, "VIDEO");
    runTask(b->join(callId, false, false), 30s);
    runTask(c->join(callId, false, false), 30s);
    ASSERT_EQ(b->status(), S::ongoing);
    ASSERT_EQ(c->status(), S::ongoing);
    // Bob's network as the connectivity source first reports it.
    bobSide->connectivity->report({ConnectionKind::Ethernet});
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ongoing && idsOf(a->inCallUsers()).size() == 3; }));
    EXPECT_TRUE(waitFor([&] { return a->remoteMediaSeen() && b->remoteMediaSeen() && c->remoteMediaSeen(); }, 30s));
    ASSERT_TRUE(waitFor([&] { return a->connectedAt() && b->connectedAt() && c->connectedAt(); }, 30s));
    EXPECT_EQ(*a->connectedAt(), *b->connectedAt());
    EXPECT_EQ(*a->connectedAt(), *c->connectedAt());

    // Every camera on: each sees the two others at 15 frames a second or more.
    for (const auto& call : {a, b, c}) {
        runTask(call->toggleCamera(true), 20s);
        ASSERT_TRUE(call->cameraOn()) << call->actionErrorKey().value_or("").toStdString();
    }
    const QList<View> everyView = {
        {"Alice", aliceSide.get(), bobId}, {"Alice", aliceSide.get(), carolId}, {"Bob", bobSide.get(), aliceId},
        {"Bob", bobSide.get(), carolId},   {"Carol", &carolSide, aliceId},      {"Carol", &carolSide, bobId},
    };
    expectFramesPerSecond(everyView, 15.0);

    // Each hears the two others, Alice's quiet tone too.
    const View aliceHearsBob{"Alice", aliceSide.get(), bobId};
    const View aliceHearsCarol{"Alice", aliceSide.get(), carolId};
    EXPECT_TRUE(comesToHear(everyView, {-30, -30, -70, -30, -70, -30}));

    // Bob mutes: Alice hears silence of him, while his live camera keeps
    // him out of the muted set; with the camera off too he is in it.
    runTask(b->toggleMicrophone(true));
    EXPECT_TRUE(b->muted());
    EXPECT_TRUE(comesToHear({aliceHearsBob}, {-60}, true));
    const QList<double> heard = heardOver({aliceHearsBob, aliceHearsCarol}, 500ms);
    EXPECT_LT(heard.value(0), -60.0);
    EXPECT_GT(heard.value(1), -30.0) << "Carol still heard";
    EXPECT_FALSE(a->mutedIdentities().contains(bobId));
    runTask(b->toggleCamera(false), 20s);
    EXPECT_TRUE(waitFor([&] { return a->mutedIdentities().contains(bobId) && c->mutedIdentities().contains(bobId); }));
    EXPECT_FALSE(a->mutedIdentities().contains(carolId));

    // With Bob muted and Alice quiet, the SFU hears Carol alone speaking.
    EXPECT_TRUE(waitFor([&] { return a->activeSpeakers() == QStringList{carolId}; }, 10s))
        << a->activeSpeakers().join(',').toStdString();
    runTask(b->toggleMicrophone(false));
    EXPECT_TRUE(waitFor([&] { return !a->mutedIdentities().contains(bobId); }));
    EXPECT_TRUE(comesToHear({aliceHearsBob}, {-30}));
    runTask(b->toggleCamera(true), 20s);
    ASSERT_TRUE(b->cameraOn());

    // The SFU names Carol the speaker and her link poor.
    node.control(QStringLiteral("setSpeakers"), {room, QJsonArray{carolId}});
    EXPECT_TRUE(waitFor([&] { return a->activeSpeakers() == QStringList{carolId}; }));
    node.control(QStringLiteral("setConnectionQuality"), {room, carolId, QStringLiteral("POOR")});
    EXPECT_TRUE(waitFor([&] { return a->networkQuality().value(carolId) == ParticipantNetworkQuality::poor; }));
    EXPECT_TRUE(waitFor([&] { return b->networkQuality().value(carolId) == ParticipantNetworkQuality::poor; }));

    // Bob's network goes and the SFU closes his socket: reconnecting, and
    // back by the room's own rejoin once the network is.
    const QList<View> bobSeen = {{"Alice", aliceSide.get(), bobId}};
    const QString getPath = "/api/calls/" + callId;
    const int joinsBefore = joins(callId);
    int reads = int(admin.requestsTo(scope, getPath).size());
    bobSide->rooms->setNetworkGate(false);
    node.control(QStringLiteral("dropSocket"), {room, bobId});
    ASSERT_TRUE(waitFor([&] { return b->connectionQuality() == Q::reconnecting; }, 5s));
    EXPECT_TRUE(bobSide->sfu->isReconnecting());
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(b->connectionQuality(), Q::reconnecting) << "no way back while the network is gone";
    bobSide->rooms->setNetworkGate(true);
    ASSERT_TRUE(waitFor([&] { return b->connectionQuality() == Q::excellent; }, 20s));
    EXPECT_TRUE(bobSide->sfu->isConnected());
    EXPECT_TRUE(waitFor([&] { return int(admin.requestsTo(scope, getPath).size()) == reads + 1; }))
        << "the call read again";
    EXPECT_EQ(joins(callId), joinsBefore) << "the room's own rejoin, not the call's";
    expectFramesPerSecond(bobSeen, 15.0);

    // Gone for longer: the room gives up after its five attempts, run out
    // on its clock; the call stays on, reconnecting.
    LogCapture log;
    bobSide->rooms->setNetworkGate(false);
    node.control(QStringLiteral("dropSocket"), {room, bobId});
    ASSERT_TRUE(waitFor([&] { return bobSide->sfu->isReconnecting(); }, 5s));
    for (int i = 0; i < 100 && bobSide->sfu->isReconnecting(); ++i) {
        waitUntil([] { return false; }, 50ms);
        const std::chrono::milliseconds due = bobRoomClock.clock->nextDue();
        if (due >= 0ms)
            bobRoomClock.clock->advance(due);
    }
    ASSERT_TRUE(waitFor([&] { return !bobSide->sfu->isReconnecting(); }, 5s));
    EXPECT_FALSE(bobSide->sfu->isConnected());
    EXPECT_EQ(log.startingWith("[SfuRoom] rejoin attempt ").filter(" failed").size(), 5);
    EXPECT_EQ(log.startingWith("[SfuRoom] connection lost: ").size(), 1);
    EXPECT_EQ(b->status(), S::ongoing);
    EXPECT_EQ(b->connectionQuality(), Q::reconnecting);

    // The network comes back as a new set of kinds: a second later the call
    // reads itself, joins again and connects a new room.
    bobSide->rooms->setNetworkGate(true);
    reads = int(admin.requestsTo(scope, getPath).size());
    bobSide->connectivity->report({ConnectionKind::Wifi});
    advance(900ms);
    settle();
    EXPECT_EQ(joins(callId), joinsBefore);
    EXPECT_FALSE(b->rejoining());
    advance(100ms);
    ASSERT_TRUE(waitFor(
        [&] { return joins(callId) == joinsBefore + 1 && bobSide->sfu->isConnected() && !b->rejoining(); }, 30s));
    EXPECT_EQ(int(admin.requestsTo(scope, getPath).size()), reads + 1);
    EXPECT_EQ(b->connectionQuality(), Q::excellent);
    EXPECT_EQ(b->status(), S::ongoing);
    EXPECT_TRUE(b->cameraOn());
    expectFramesPerSecond(bobSeen, 15.0);

    c->leave();
    b->leave();
    a->leave();
    EXPECT_TRUE(waitFor([&] { return serverCall(callId).value("status") == "ENDED"; }));
    settle();
    c->dispose();
}

}  // namespace
}  // namespace quillo::testing
