/*
 * Runs group calls against the reference server and the test SFU while the test decides on time,
 * network and permissions. SetUp builds a GroupSide for Alice and for Bob, and groupCall() turns a
 * side into a call by way of its deps(). A side's room service wraps each room it makes in a
 * TrackedRoom, which reports to the side's RoomTracker, so a test can cut the network of whichever
 * room is the newest. The calls' timers move only with the manual clock, which advance() steps,
 * while the rooms use the clock in their own options. Calls have to be gone before their sides,
 * and the sides before the base fixture.
 */
#pragma once

// The group call tests' fixture: real clients on the reference server, each
// with a room service of its own on the test SFU inside the test network
// namespace, the calls' timers on the manual clock.

#include "lib/app/connectivity_monitor.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace quillo::testing {

using namespace std::chrono_literals;

// Waits on the given clock; with a manual clock it ends only when a test advances that clock far
// enough. The clock is taken by value, so the suspended coroutine keeps its own pointer to it.
inline QCoro::Task<void> pauseOn(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay)
{
    Completer<void> waited;
    // The timer lives in the coroutine's frame for the whole wait. The callback completes a copy
    // of the completer, which shares its future with the one awaited below.
    const std::unique_ptr<ClockTimer> timer = clock->start(delay, [waited]() mutable { waited.complete(); });
    co_await waited.future();
}

inline SfuRoomOptions roomOptions()
{
    SfuRoomOptions options;
    // The room's own time-outs and pings run on real time; the call's
    // timers are the manual clock's.
    options.clock = SystemClock::shared();
    options.sources.useDevices = false;
    // A live test source produces its samples at the pace of real time, as a microphone would.
    options.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
    // Received audio is thrown away as it arrives, since sync=false does not hold buffers back
    // until their play time.
    options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return options;
}

// The same with a small test camera.
inline SfuRoomOptions roomOptionsWithCamera()
{
    SfuRoomOptions options = roomOptions();
    options.sources.videoLaunch = QStringLiteral(
        "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=320,height=180,framerate=15/1");
    return options;
}

// The newest room a side's service made and the side's network gate, which
// every room it makes starts with: while closed every media packet of the
// room is dropped, as on a network that is gone.
struct RoomTracker {
    // Not owned. A TrackedRoom puts itself here when made and takes itself out when destroyed.
    SfuRoomConnection* newest = nullptr;
    bool gateOpen = true;
    // The state is kept even with no room, for the next one to start with. Only the newest room is
    // told: if an older one is still alive, it keeps the gate it had.
    void setNetworkGate(bool open)
    {
        gateOpen = open;
        if (newest)
            newest->setNetworkGate(open);
    }
};

// The SFU client's room, known to the tracker for as long as it lives.
class TrackedRoom final : public SfuRoomConnection {
public:
    TrackedRoom(std::unique_ptr<SfuRoomConnection> room, std::shared_ptr<RoomTracker> tracker)
        : room_(std::move(room)), tracker_(std::move(tracker))
    {
        room_->setNetworkGate(tracker_->gateOpen);
        tracker_->newest = this;
    }
    ~TrackedRoom() override
    {
        // A new room may be made before the old one is destroyed. The tracker then already points
        // to the new room, and the old one's end must not clear that.
        if (tracker_->newest == this)
            tracker_->newest = nullptr;
    }
    QCoro::Task<void> connect(QString url, QString token) override
    {
        // The awaited task belongs to the inner room, which this object owns, so the wrapper has
        // to live until the call has finished. The same goes for the other forwarded tasks.
        co_await room_->connect(std::move(url), std::move(token));
    }
    QCoro::Task<void> disconnect() override { co_await room_->disconnect(); }
    QCoro::Task<void> setListener(Listener listener) override { co_await room_->setListener(std::move(listener)); }
    SfuParticipant localParticipant() const override { return room_->localParticipant(); }
    QList<SfuParticipant> remoteParticipants() const override { return room_->remoteParticipants(); }
    QCoro::Task<void> setMicrophoneEnabled(bool enabled) override { co_await room_->setMicrophoneEnabled(enabled); }
    QCoro::Task<void> setCameraEnabled(bool enabled, CameraCaptureOptions options) override
    {
        co_await room_->setCameraEnabled(enabled, options);
    }
    QCoro::Task<void> restartCamera(bool front) override { co_await room_->restartCamera(front); }
    void stopTracks() override { room_->stopTracks(); }
    VideoRenderer* localCameraTrack() const override { return room_->localCameraTrack(); }
    VideoRenderer* remoteVideoTrack(const QString& identity) const override
    {
        return room_->remoteVideoTrack(identity);
    }
    std::optional<RemoteAudioTrackStats> remoteAudio(const QString& identity) const override
    {
        return room_->remoteAudio(identity);
    }
    void setNetworkGate(bool open) override { room_->setNetworkGate(open); }

private:
    std::unique_ptr<SfuRoomConnection> room_;
    // Shared, because the destructor still reads the tracker, which may by then have lost its
    // side.
    std::shared_ptr<RoomTracker> tracker_;
};

// One user's side of a group call: the client's socket and calls facade, a
// room service of its own on the test SFU (its rooms made with `options`
// when they are made), permissions over a scripted platform and the native
// bridges.
struct GroupSide {
    // The clock pointer is made from an empty shared pointer and the address of `manual`: it can
    // be copied like any other but owns nothing. The manual clock therefore has to outlive the
    // side and whatever got a copy.
    GroupSide(ChatClient& user, std::shared_ptr<CallRepository> repository, ManualClock& manual)
        : client(user), calls(std::move(repository)), clock(std::shared_ptr<Clock>(), &manual)
    {
        const std::shared_ptr<Clock> timers = clock;
        permissions = std::make_shared<PermissionService>(
            platform, [timers](std::chrono::milliseconds delay) { return pauseOn(timers, delay); });
        // Granted from the start, so a call gets past its permission step unless a test sets
        // another status on the platform.
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        platform->setStatus(Permission::Camera, PermissionStatus::Granted);
    }

    // Every call made from one side shares that side's services, its room service included.
    GroupCallDependencies deps() const
    {
        GroupCallDependencies deps;
        deps.sfu = sfu;
        deps.socket = client.socket;
        deps.calls = calls;
        deps.permissions = permissions;
        const std::shared_ptr<SecureStore> store = client.store;
        deps.currentUserId = [store] { return readCurrentUserId(*store); };
        // A plain pointer into this side, so a call must not use it after the side is gone.
        deps.connectivity = connectivity.get();
        deps.clock = clock;
        deps.callUi = callUi;
        deps.callService = callService;
        deps.audio = audio;
        return deps;
    }

    ChatClient& client;
    std::shared_ptr<CallRepository> calls;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    std::shared_ptr<SfuRoomOptions> options = std::make_shared<SfuRoomOptions>(roomOptions());
    std::shared_ptr<RoomTracker> rooms = std::make_shared<RoomTracker>();
    // Members are initialised in the order they are declared, so audio, options and rooms have to
    // stand above this one, which copies them.
    std::shared_ptr<SfuRoomService> sfu = std::make_shared<SfuRoomService>(
        [options = options, rooms = rooms]() -> std::unique_ptr<SfuRoomConnection> {
            // The options are read anew for each room. The media test relies on this when it
            // changes the tones after the side has been built.
            return std::make_unique<TrackedRoom>(makeSfuRoomConnection(*options), rooms);
        },
        audio);
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
    std::unique_ptr<ScriptedConnectivity> connectivity = std::make_unique<ScriptedConnectivity>();
    std::shared_ptr<CallUiBridge> callUi = std::make_shared<CallUiBridge>();
    std::shared_ptr<CallService> callService = std::make_shared<CallService>();
};

// Every status a call went through, in order.
struct StatusTrail {
    // Records on change notices only: a status held before the trail began is missing until the
    // next notice, and repeats are dropped, so notices with ringing, ringing, ongoing give two
    // entries.
    explicit StatusTrail(GroupCall& call)
    {
        // With `context` as the receiver, the connection ends together with the trail that the
        // lambda writes to.
        QObject::connect(&call, &GroupCall::changed, &context, [this, &call] {
            if (seen.isEmpty() || seen.back() != call.status())
                seen.append(call.status());
        });
    }
    QObject context;
    QList<GroupCallStatus> seen;
};

class GroupCallTest : public CallsServerTest {
protected:
    void SetUp() override
    {
        // Checked before the base fixture sets anything up, so a wrong environment fails with its
        // reason.
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        CallsServerTest::SetUp();
        carolId = world.addUsers({QStringLiteral("Carol")}).value(0);
        // Carol gets a client but no side. A test that needs one builds its own and must dispose
        // its call before that local side goes, as the media test does.
        carol = &addClient(carolId);
        carolCalls = callsOf(*carol);
        groupId = world
                      .addConversation(QJsonObject{{"type", "GROUP"},
                                                   {"name", "Team"},
                                                   {"members", QJsonArray{aliceId, bobId, carolId}},
                                                   {"owner", aliceId}})
                      .id;
        aliceSide = std::make_unique<GroupSide>(*alice, aliceCalls, clock);
        bobSide = std::make_unique<GroupSide>(*bob, bobCalls, clock);
        node.failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }

    void TearDown() override
    {
        // Disposing comes first and the detached tasks get up to five seconds to finish while the
        // calls and sides still exist. Then the calls go before the sides they point into, and the
        // base fixture with the clients and the clock goes last. A test may have disposed a call
        // already, so dispose() has to bear a second run.
        for (const auto& call : calls)
            call->dispose();
        waitUntil([] { return runningDetachedTasks() == 0; }, 5s);
        calls.clear();
        aliceSide.reset();
        bobSide.reset();
        CallsServerTest::TearDown();
    }

    // Returns once the call has read its user's id, which happens asynchronously after creation.
    // Leaving out `invitees` passes no list at all, which is not the same as an empty one.
    std::shared_ptr<GroupCall> groupCall(GroupSide& side, const QString& type = "AUDIO",
                                         std::optional<QStringList> invitees = std::nullopt,
                                         std::optional<QString> conversation = std::nullopt)
    {
        GroupCallArgs args;
        args.conversationId = conversation.value_or(groupId);
        args.title = QStringLiteral(" Team ");
        args.callType = type;
        args.inviteeIds = invitees;
        auto call = GroupCall::create(side.deps(), args);
        // Kept for TearDown, which disposes every call made here.
        calls.push_back(call);
        EXPECT_TRUE(waitFor([&] { return call->myUserId().has_value(); }));
        return call;
    }

    // Does not wait for the task, so a test can act while a step is still under way.
    void start(QCoro::Task<void> task)
    {
        startDetached(std::move(task), QStringLiteral("test"), QStringLiteral("group call step"));
    }
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
    {
        return waitUntil(condition, limit);
    }
    // Means only that the call is past its first two states; a failed or ended call counts as
    // settled too.
    bool settled(const GroupCall& call)
    {
        return call.status() != GroupCallStatus::idle && call.status() != GroupCallStatus::requestingPermission;
    }
    // The requests of `method` whose path starts with `prefix` and ends with `suffix`.
    QStringList paths(const QString& method, const QString& prefix, const QString& suffix = {})
    {
        QStringList found;
        // Gives one entry per request, in the log's order and with repeats, so the size is the
        // number of requests.
        for (const QJsonValue& entry : admin.requests(scope)) {
            const QJsonObject request = entry.toObject();
            const QString path = request.value("path").toString();
            if (request.value("method").toString() == method && path.startsWith(prefix) && path.endsWith(suffix))
                found.append(path);
        }
        return found;
    }
    int leaves(const QString& callId) { return int(admin.requestsTo(scope, "/api/calls/" + callId + "/leave").size()); }
    // Counts the joins of all users together, so a test after one user's rejoin compares with a
    // count taken earlier.
    int joins(const QString& callId) { return int(admin.requestsTo(scope, "/api/calls/" + callId + "/join").size()); }
    QJsonObject serverCall(const QString& callId) { return runTaskJson(bobCalls, callId); }
    // Flattens the record to the call's status and a map from user id to participant status.
    // Missing values become empty strings, so participants without an id would share one key.
    static QJsonObject runTaskJson(const std::shared_ptr<CallRepository>& calls, const QString& callId)
    {
        const CallRecord record = runTask(calls->getCall(callId));
        QJsonObject statuses;
        for (const CallParticipant& participant : record.participants)
            statuses.insert(participant.userId.value_or(""), participant.status.value_or(""));
        return QJsonObject{{"status", record.status.value_or("")}, {"participants", statuses}};
    }
    void advance(std::chrono::milliseconds by)
    {
        // Steps of at most 100 ms with events handled in between, so a timer started in answer to
        // one step still runs within the same advance. For 250 ms the steps are 100, 100 and 50.
        for (std::chrono::milliseconds done(0); done < by; done += 100ms) {
            clock.advance(std::min<std::chrono::milliseconds>(100ms, by - done));
            QCoreApplication::processEvents();
        }
    }
    // The manual clock's wall time, `ahead` past the server's.
    void setWallAhead(std::chrono::seconds ahead)
    {
        clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()) + ahead);
    }
    // A create answered with this body instead of the server's.
    void answerCreateWith(const QJsonObject& body)
    {
        admin.addRule(scope, QJsonObject{{"method", "POST"},
                                         {"path", "/api/calls"},
                                         {"respond", QJsonObject{{"status", 200}, {"body", body}}}});
    }
    // A ringing audio call from Alice in the test group, for answerCreateWith(); only the id and
    // the participants vary.
    QJsonObject cannedCall(const QString& id, const QJsonArray& participants)
    {
        return QJsonObject{{"id", id},
                           {"conversationId", groupId},
                           {"type", "AUDIO"},
                           {"mode", "SFU"},
                           {"status", "RINGING"},
                           {"initiatorId", aliceId},
                           {"participants", participants}};
    }
    static QString uniqueRoom()
    {
        static int count = 0;
        // The process id keeps test programs running side by side apart, and the counter the rooms
        // within one: process 4711 gets group-test-4711-1, then group-test-4711-2.
        return QStringLiteral("group-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
    }

    QString carolId;
    ChatClient* carol = nullptr;
    std::shared_ptr<CallRepository> carolCalls;
    QString groupId;
    std::unique_ptr<GroupSide> aliceSide;
    std::unique_ptr<GroupSide> bobSide;
    std::vector<std::shared_ptr<GroupCall>> calls;
    Participants node{QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS)};
};

inline UserSummary summaryOf(const QString& id)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = id;
    return UserSummary(std::move(fields));
}

// Keeps order and repeats, so comparing the result with a list also checks the order.
inline QStringList idsOf(const QList<UserSummary>& users)
{
    QStringList ids;
    for (const UserSummary& user : users)
        ids.append(user->id);
    return ids;
}

}  // namespace quillo::testing
