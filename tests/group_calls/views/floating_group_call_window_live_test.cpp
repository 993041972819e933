// The floating window of a minimised group call between two real clients
// on the reference server: Alice rings Bob, minimises, Bob joins; the window
// follows the call's speakers (only Alice speaking shows the call's title),
// and its end button leaves the call on the server. The rooms are scripted,
// so that the test chooses who speaks; every timer runs on the manual clock.

#include "lib/base/detached_task.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/views/floating_group_call_window.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QLabel>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// The room's listener, for the test to send the room's events.
struct SpeakerScript {
    SfuRoomConnection::Listener listener;
    void speakers(const QStringList& identities) const
    {
        SfuRoomEvent event;
        event.kind = SfuRoomEventKind::ActiveSpeakersChanged;
        event.speakers = identities;
        // Until the room has been handed its listener there is nobody to tell, and the event is
        // dropped without an error. A listener that is set is called directly, so the call has
        // been told by the time speakers() returns.
        if (listener)
            listener(event);
    }
};

class SpeakerRoom final : public SfuRoomConnection {
public:
    explicit SpeakerRoom(std::shared_ptr<SpeakerScript> script) : script_(std::move(script)) {}
    QCoro::Task<void> connect(QString, QString) override { co_return; }
    QCoro::Task<void> disconnect() override { co_return; }
    QCoro::Task<void> setListener(Listener listener) override
    {
        // The listener is kept in the shared script, not in the room. The room belongs to the
        // service that asked for it, and the script is the part the test holds on to and speaks
        // through.
        script_->listener = std::move(listener);
        co_return;
    }
    SfuParticipant localParticipant() const override { return {}; }
    // The remote list stays empty, so Bob's entry among the participants of Alice's call cannot
    // come from the room; it has to come by way of the server.
    QList<SfuParticipant> remoteParticipants() const override { return {}; }
    QCoro::Task<void> setMicrophoneEnabled(bool) override { co_return; }
    QCoro::Task<void> setCameraEnabled(bool, CameraCaptureOptions) override { co_return; }
    QCoro::Task<void> restartCamera(bool) override { co_return; }
    void stopTracks() override {}
    VideoRenderer* localCameraTrack() const override { return nullptr; }
    VideoRenderer* remoteVideoTrack(const QString&) const override { return nullptr; }

private:
    std::shared_ptr<SpeakerScript> script_;
};

QCoro::Task<void> pageClosed()
{
    co_return;
}

class FloatingGroupCallWindowLiveTest : public CallsServerTest {
protected:
    void SetUp() override
    {
        CallsServerTest::SetUp();
        groupId =
            world
                .addConversation(QJsonObject{
                    {"type", "GROUP"}, {"name", "Team"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
                .id;
        registerGroupCallSlot();
        installGroupCallOverlayHost();
        // The notifier is shared by the whole process and outlives a test, so it is reset here and
        // again in TearDown.
        inCallNotifier().setValue(false);
        // This opener finishes at once and opens nothing, so no page is needed in this test.
        setGroupCallPageOpener([](GroupCallStartArgs) { return pageClosed(); });
        host.resize(800, 600);
        host.show();
    }

    void TearDown() override
    {
        // In the normal course the end button has already disposed the session. This is for a test
        // that stops early at a failed ASSERT and would leave its session in the shared slot for
        // the next one.
        if (const auto session = activeGroupCallSession())
            session->dispose();
        for (const auto& call : calls)
            call->dispose();
        // Leaving and disposing can leave detached tasks running, so they get up to 5 s to finish
        // before the last references held here are dropped. Teardown goes on whether or not they
        // do.
        waitUntil([] { return runningDetachedTasks() == 0; }, 5s);
        calls.clear();
        setGroupCallPageOpener({});
        setGroupCallOverlayHost(nullptr);
        // The hooks are global too: assigning a fresh object takes back what was registered in
        // SetUp.
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        // The calls use the clients' sockets and the fixture's clock, so the base fixture is torn
        // down only after they have been disposed and released.
        CallsServerTest::TearDown();
    }

    std::shared_ptr<GroupCall> groupCall(ChatClient& client, std::shared_ptr<CallRepository> repository,
                                         std::shared_ptr<SpeakerScript> script, std::optional<QStringList> invitees)
    {
        const auto audio = std::make_shared<CallAudio>();
        GroupCallDependencies deps;
        // Each room the factory makes shares the one script, so after a second connection the
        // script would speak to the newest listener.
        deps.sfu = std::make_shared<SfuRoomService>([script] { return std::make_unique<SpeakerRoom>(script); }, audio);
        deps.socket = client.socket;
        deps.calls = std::move(repository);
        // The lambda below captures its own shared pointer to the store, not a reference to the
        // client.
        const std::shared_ptr<SecureStore> store = client.store;
        deps.currentUserId = [store] { return readCurrentUserId(*store); };
        // The aliasing constructor with an empty owner gives a pointer to the fixture's clock that
        // owns nothing: it neither deletes the clock nor keeps it alive.
        deps.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
        deps.audio = audio;
        GroupCallArgs args;
        args.conversationId = groupId;
        args.title = QStringLiteral("Team");
        args.inviteeIds = std::move(invitees);
        auto call = GroupCall::create(deps, args);
        calls.push_back(call);
        // The user id is read by a coroutine, so the call does not have it yet when create()
        // returns. The check is an EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(waitUntil([&] { return call->myUserId().has_value(); }, 20s));
        return call;
    }

    // The children are searched anew on every call, so the result is nullptr as soon as the window
    // has been destroyed.
    FloatingGroupCallWindow* window() const { return host.findChild<FloatingGroupCallWindow*>(); }

    QString groupId;
    QWidget host;
    std::vector<std::shared_ptr<GroupCall>> calls;
};

TEST_F(FloatingGroupCallWindowLiveTest, TheWindowFollowsTheSpeakersAndItsEndLeavesTheCall)
{
    connect(*alice);
    connect(*bob);
    const auto aliceRoom = std::make_shared<SpeakerScript>();
    auto call = groupCall(*alice, aliceCalls, aliceRoom, QStringList{bobId});
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), GroupCallStatus::ringing);
    ASSERT_TRUE(call->callId());
    // The id is copied out while the call runs, because the request paths are still built from it
    // after Alice has left.
    const QString callId = *call->callId();

    GroupConversation::Fields group;
    group.id = groupId;
    group.name = QStringLiteral("Team");
    auto session = ActiveGroupCallSession::create(QStringLiteral("AUDIO"), groupId, GroupConversation(group), call);
    session->minimize(&host);
    FloatingGroupCallWindow* shown = window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Team");
    EXPECT_EQ(shown->statusLabel()->text(), "Ringing…");

    // Bob joins: Alice's call runs with both of them.
    auto bobsCall = groupCall(*bob, bobCalls, std::make_shared<SpeakerScript>(), std::nullopt);
    runTask(bobsCall->join(callId, false, true), 30s);
    // Both conditions are waited for together, since the status and the list of participants need
    // not change in the same step.
    ASSERT_TRUE(
        waitUntil([&] { return call->status() == GroupCallStatus::ongoing && call->participants().size() == 2; }, 20s));
    EXPECT_TRUE(session->minimized()) << "the window still stands for the call";
    EXPECT_EQ(window(), shown);

    // Only Alice speaks: the call's title, not her name.
    aliceRoom->speakers({aliceId});
    EXPECT_EQ(call->activeSpeakers(), QStringList{aliceId});
    EXPECT_EQ(shown->title(), "Team");
    // Bob speaks too: his name, though Alice speaks first.
    aliceRoom->speakers({aliceId, bobId});
    // The first speaker is passed over because she is the user of this window, and the next one in
    // the list gives the title.
    EXPECT_EQ(shown->title(), "Bob");
    // Someone who is not in the call is passed over.
    aliceRoom->speakers({QStringLiteral("u-stranger")});
    EXPECT_EQ(shown->title(), "Team");

    // End: Alice leaves on the server, the session and the window go.
    const int leavesBefore = int(admin.requestsTo(scope, "/api/calls/" + callId + "/leave").size());
    shown->endButton()->click();
    ASSERT_TRUE(waitUntil([&] { return session->disposed(); }, 20s));
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    // The path names the call but not the user, so this count holds for Alice alone only while Bob
    // is still in the call. He leaves after the check.
    ASSERT_TRUE(waitUntil(
        [&] { return int(admin.requestsTo(scope, "/api/calls/" + callId + "/leave").size()) == leavesBefore + 1; },
        20s));
    // A widget given to deleteLater() stays a child of the host until its DeferredDelete event is
    // delivered, and window() would still find it. The events are sent by hand because no event
    // loop returns here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window(), nullptr);
    bobsCall->leave();
}

}  // namespace
}  // namespace quillo::testing
