// The add-people page in a running video call between real clients on the
// reference server, their rooms on the test SFU inside the test network
// namespace: the people in the call are left out, the invitation rings the
// invitee, and a page opened again lists them as rung.

#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/group_call_add_people.h"
#include "lib/group_calls/views/group_call_add_people_sheet.h"
#include "lib/group_calls/views/group_call_person_rows.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

SfuRoomOptions roomOptions()
{
    SfuRoomOptions options;
    // The media runs on the system clock, while the timers of the calls and the page run on the
    // fixture's manual clock.
    options.clock = SystemClock::shared();
    options.sources.useDevices = false;
    // A generated 440 Hz tone stands in for the microphone, so the test needs no sound hardware.
    // is-live makes the source deliver its samples in real time, as a microphone would.
    options.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
    // The sink throws the received sound away, and sync=false lets it do so without waiting for
    // the time stamps.
    options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return options;
}

// One user's side of the call: its own room service, permissions granted.
struct Side {
    Side(ChatClient& user, std::shared_ptr<CallRepository> repository, std::shared_ptr<Clock> timers)
        : client(user), calls(std::move(repository)), clock(std::move(timers))
    {
        // Both permissions are granted before the service is built on the backend, so a video call
        // finds them in place from the start. The backend already exists here, because default
        // member initialisers run before the constructor's body.
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        platform->setStatus(Permission::Camera, PermissionStatus::Granted);
        permissions = std::make_shared<PermissionService>(platform);
    }

    std::shared_ptr<GroupCall> call(const QString& conversationId, std::optional<QStringList> invitees)
    {
        GroupCallDependencies deps;
        deps.sfu = sfu;
        deps.socket = client.socket;
        deps.calls = calls;
        deps.permissions = permissions;
        const std::shared_ptr<SecureStore> store = client.store;
        // The lambda owns a share of the store, so reading the id does not depend on this Side
        // still being there.
        deps.currentUserId = [store] { return readCurrentUserId(*store); };
        deps.clock = clock;
        deps.callUi = std::make_shared<CallUiBridge>();
        deps.callService = std::make_shared<CallService>();
        deps.audio = audio;
        GroupCallArgs args;
        args.conversationId = conversationId;
        args.title = QStringLiteral("Team");
        args.callType = QStringLiteral("VIDEO");
        // Alice passes the people to ring. Bob passes nullopt, as he joins a call that exists
        // already.
        args.inviteeIds = std::move(invitees);
        return GroupCall::create(deps, args);
    }

    // Only a reference is held: the fixture owns the client, so TearDown resets both sides before
    // it calls the base class.
    ChatClient& client;
    std::shared_ptr<CallRepository> calls;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    // The initialiser reads audio, so this member has to stay declared after it; members are
    // initialised in the order of their declaration.
    std::shared_ptr<SfuRoomService> sfu =
        std::make_shared<SfuRoomService>([] { return makeSfuRoomConnection(roomOptions()); }, audio);
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
};

class GroupCallAddPeopleLiveTest : public CallsServerTest {
protected:
    void SetUp() override
    {
        // The network namespace is checked before anything else is set up, so a machine without it
        // fails with the reason and not with a timeout in the media.
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        CallsServerTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        // The manual clock starts at the real time because the server stamps invitations with its
        // own. With a start far off, a fresh invitation would look old or lie in the future.
        clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()));
        setAppClock(timers);
        carolId = world.addUsers({QStringLiteral("Carol")}).value(0);
        carol = &addClient(carolId);
        groupId = world
                      .addConversation(QJsonObject{{"type", "GROUP"},
                                                   {"name", "Team"},
                                                   {"members", QJsonArray{aliceId, bobId, carolId}},
                                                   {"owner", aliceId}})
                      .id;
        // The arguments of the page carry no repository, so one is registered in the service
        // locator. It is built on Alice's client, because the page is hers.
        ServiceLocator::instance().registerSingleton<GroupRepository>(
            std::make_shared<GroupRepository>(alice->api, alice->http, alice->store));
        aliceSide = std::make_unique<Side>(*alice, aliceCalls, timers);
        bobSide = std::make_unique<Side>(*bob, bobCalls, timers);
        router = std::make_unique<AppRouter>();
        // An empty optional means no redirect, so the router stays on the route the test asks for.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router->go(QStringLiteral("/chats"));
        router->resize(420, 860);
        router->show();
    }

    void TearDown() override
    {
        // The router goes first because an open page holds the call; after that the calls can be
        // disposed with no page watching them.
        router.reset();
        for (const auto& call : calls)
            call->dispose();
        waitUntil([] { return runningDetachedTasks() == 0; }, 10s);
        calls.clear();
        aliceSide.reset();
        bobSide.reset();
        ServiceLocator::instance().unregister<GroupRepository>();
        // The application clock points at the fixture's clock without owning it, so it is taken
        // away before the fixture ends.
        setAppClock(nullptr);
        CallsServerTest::TearDown();
    }

    GroupCallAddPeopleSheet* openSheet(const std::shared_ptr<GroupCall>& call)
    {
        GroupCallAddPeopleArgs args;
        args.groupId = groupId;
        args.callId = call->callId().value_or(QString());
        args.callTitle = call->title();
        args.callType = call->callType();
        // This is a copy made at the moment of opening. An invitation that reaches the call later
        // is not in it, so a test has to wait for the invitation before it opens the page.
        args.pendingInvitations = call->pendingInvites();
        args.call = call;
        // The task runs until the page is closed or gives its result, so waiting for it here would
        // never let the test touch the page.
        startDetached(addPeopleToGroupCall(router->topPage(), std::move(args)), "test", "add people");
        GroupCallAddPeopleSheet* page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                // The cast gives nullptr while the chats page is still on top, which keeps the
                // wait going. After a timeout the result can still be nullptr, so callers check it
                // first.
                page = qobject_cast<GroupCallAddPeopleSheet*>(router->topPage());
                return page && page->viewModel()->loaded() && !page->viewModel()->loading();
            },
            10s));
        return page;
    }

    static QStringList idsOf(const QList<UserSummary>& users)
    {
        QStringList ids;
        for (const UserSummary& user : users)
            ids.append(user->id);
        return ids;
    }

    std::shared_ptr<Clock> timers = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
    QString carolId;
    ChatClient* carol = nullptr;
    QString groupId;
    std::unique_ptr<Side> aliceSide;
    std::unique_ptr<Side> bobSide;
    std::vector<std::shared_ptr<GroupCall>> calls;
    std::unique_ptr<AppRouter> router;
};

TEST_F(GroupCallAddPeopleLiveTest, TheCallsPeopleAreLeftOutAndTheInvitedRingAndShowAsRung)
{
    connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& carolEvents = connect(*carol);
    auto a = aliceSide->call(groupId, QStringList{bobId});
    // The call is stored before the first ASSERT, so TearDown disposes it even when the test stops
    // early.
    calls.push_back(a);
    ASSERT_TRUE(waitUntil([&] { return a->myUserId().has_value(); }, 10s));
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), GroupCallStatus::ringing) << a->errorKey().value_or("").toStdString();
    const QString callId = *a->callId();
    ASSERT_TRUE(waitUntil([&] { return bobEvents.count("call:incoming") == 1; }, 20s));
    auto b = bobSide->call(groupId, std::nullopt);
    calls.push_back(b);
    ASSERT_TRUE(waitUntil([&] { return b->myUserId().has_value(); }, 10s));
    runTask(b->join(callId, false, false), 30s);
    ASSERT_EQ(b->status(), GroupCallStatus::ongoing) << b->errorKey().value_or("").toStdString();
    ASSERT_TRUE(waitUntil([&] { return a->status() == GroupCallStatus::ongoing; }, 20s));

    // Alice and Bob are in the call: only Carol is offered.
    GroupCallAddPeopleSheet* page = openSheet(a);
    ASSERT_NE(page, nullptr);
    // The group has three members, Alice, Bob and Carol; without the two in the call one is left.
    EXPECT_EQ(idsOf(page->viewModel()->candidates()), QStringList{carolId});
    EXPECT_TRUE(page->invitedRows().isEmpty());
    EXPECT_EQ(page->occupiedCount(), 2);
    ASSERT_EQ(page->candidateRows().size(), 1);
    page->candidateRows().first()->click();
    ASSERT_TRUE(page->inviteButton()->isEnabled());
    EXPECT_EQ(page->inviteButton()->text(), "Invite 1 to the call");
    page->inviteButton()->click();

    // The opener invites her through the call: she rings.
    ASSERT_TRUE(waitUntil([&] { return carolEvents.count("call:incoming") == 1; }, 20s));
    // The same id shows that Carol is rung into the running call and not into a new one.
    EXPECT_EQ(carolEvents.of("call:incoming").first().value("call").toObject().value("id").toString(), callId);
    ASSERT_TRUE(waitUntil([&] { return a->pendingInvites().contains(carolId); }, 20s));
    // The first page's task has to end before the page is opened again. openSheet accepts
    // whichever add-people page is on top, and would otherwise take the old one.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, 20s));

    // Opened again, the page lists her as rung, with the time of the invitation.
    page = openSheet(a);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->invitedRows().size(), 1);
    EXPECT_EQ(page->invitedRows().first()->user()->id, carolId);
    EXPECT_EQ(page->invitedRows().first()->callingText(), "Calling…");
    const QDateTime invitedAt = page->viewModel()->recentInvitations().value(carolId);
    ASSERT_TRUE(invitedAt.isValid());
    // The difference is taken without its sign, because the invitation's time and the local time
    // may come from different clocks, and either can be ahead.
    EXPECT_LT(std::abs(invitedAt.msecsTo(QDateTime::currentDateTimeUtc())), 30000);
    EXPECT_EQ(page->invitedRows().first()->invitedText(), "Invited at " + invitedAt.toLocalTime().toString("HH:mm"));
    EXPECT_TRUE(page->candidateRows().isEmpty());
    // Two joined and one rung make 3.
    EXPECT_EQ(page->occupiedCount(), 3) << "her invitation holds a place";
    page->close();
}

}  // namespace
}  // namespace quillo::testing
