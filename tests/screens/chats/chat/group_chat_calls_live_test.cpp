// A group's calls seen from a group chat, end to end: Alice, Bob and Carol
// are real clients, each with a session, a socket and an SFU client of their
// own, on the reference server (sealed transport) and the test SFU inside
// the test network namespace. The process holds one group call session, so
// one user's app runs the chat, the picker and the group call page while the
// two others take part through their calls alone: Carol declines, joins from
// her banner and returns to the call; Alice starts from her chat's video
// button, minimises, returns from her banner while Bob's network goes and
// comes back; a voice call nobody answers. The calls' timers and the
// banner's ticker run on the manual clock; pages are offscreen.

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call_select.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/group_calls/views/floating_group_call_window.h"
#include "lib/group_calls/views/group_call_header.h"
#include "lib/group_calls/views/group_call_member_picker.h"
#include "lib/group_calls/views/group_call_screen.h"
#include "lib/group_calls/views/ongoing_group_call_banner.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/group_chat_calls.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/group_calls/group_call_fixture.h"
#include "tests/support/screen_support.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

using S = GroupCallStatus;

// The app user's group call pages: every push lands on the router with that
// user's call services.
struct AppPages {
    // The window owns the router, so this reads null once TearDown() has reset the window, and
    // both openers then return without building a page.
    QPointer<AppRouter> router;
    // Filled by useApp(), which has to run before the first page is pushed; otherwise the page
    // would get default-constructed call services.
    GroupCallDependencies deps;
    // Holds one entry for each push, written before the router is looked at, so without a router
    // this list grows while pages does not.
    QList<GroupCallStartArgs> opened;
    // Guarded pointers that stay in the list after their page is gone: size() counts the pages
    // pushed so far, not those still open, and an entry can be null.
    QList<QPointer<GroupCallScreen>> pages;
    QList<QPointer<GroupCallMemberPicker>> pickers;
};

// The openers are free functions with no pointer to the fixture, so what they share with the tests
// lives in one function-local static. SetUp() and TearDown() both assign {} to it, which keeps one
// test's pushes out of the next.
AppPages& appPages()
{
    static AppPages pages;
    return pages;
}

QCoro::Task<void> pushAppCallPage(GroupCallStartArgs args)
{
    AppPages& pages = appPages();
    // Copied before args is moved into the page below. The tests read this copy to tell a join
    // (callId set) from a return (session set).
    pages.opened.append(args);
    if (!pages.router)
        co_return;
    auto* page = new GroupCallScreen(std::move(args), pages.deps);
    pages.pages.append(page);
    // The opener's task ends with the pushed route's own task. What the chat does after a call
    // page closes, such as ending the banner's busy state, waits on that, so returning right after
    // the push would end it too early.
    QCoro::Task<QVariant> closed = pages.router->pushPage(page);
    co_await std::move(closed);
}

// Keeps no copy of the arguments, unlike the call page's opener: the test drives the picker itself
// and reads the selection from its view model.
QCoro::Task<void> pushAppPicker(GroupCallSelectArgs args)
{
    AppPages& pages = appPages();
    if (!pages.router)
        co_return;
    auto* page = new GroupCallMemberPicker(std::move(args));
    pages.pickers.append(page);
    QCoro::Task<QVariant> closed = pages.router->pushPage(page);
    co_await std::move(closed);
}

class GroupChatCallsLiveTest : public GroupCallTest {
protected:
    // The base SetUp() comes first because the clients, the clock and two of the sides are taken
    // from it. The openers are set once the router stands in the window, so a push has somewhere
    // to land.
    void SetUp() override
    {
        GroupCallTest::SetUp();
        // A shared_ptr built on an empty owner points at the fixture's clock without owning it, so
        // dropping it deletes nothing. The app must let go of it before the fixture does, which is
        // why TearDown() passes nullptr.
        setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        setWallAhead(0s);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        registerGroupCallSlot();
        inCallNotifier().setValue(false);
        carolSide = std::make_unique<GroupSide>(*carol, carolCalls, clock);
        // The options are replaced before a test makes its first call. All three users need camera
        // options, since two of the tests turn cameras on and wait for decoded frames.
        for (GroupSide* side : {aliceSide.get(), bobSide.get(), carolSide.get()})
            *side->options = roomOptionsWithCamera();
        ServiceLocator::instance().registerSingleton<PipController>(std::make_shared<PipController>());
        appLifecycle().follow(&lifecycle);
        window = std::make_unique<QWidget>();
        window->resize(420, 860);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        router->go(QStringLiteral("/chats"));
        window->show();
        // Cleared first and given the router second; the other way round, assigning {} would drop
        // the router again and no push would build a page.
        appPages() = {};
        appPages().router = router;
        setGroupCallPageOpener(&pushAppCallPage);
        setGroupCallPickerOpener(&pushAppPicker);
        installGroupCallOverlayHost();
    }

    // Whose app this process runs: the pages, the picker's members and the
    // permissions are that user's.
    void useApp(ChatClient& client, GroupSide& side)
    {
        // Pages copy these services when they are pushed, so one app user is chosen for each test,
        // before its chat is opened.
        appPages().deps = side.deps();
        auto& locator = ServiceLocator::instance();
        const auto groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        locator.registerSingleton<GroupRepository>(groups);
        const std::shared_ptr<Clock> timers = side.clock;
        // The factory takes plain strings, so "no call to exclude" arrives as an empty string and
        // is turned back into nullopt here; otherwise the selection would be given an empty call
        // id. The lambda holds its own shared pointers and so still works after useApp() has
        // returned.
        locator.registerFactoryParam<GroupCallSelect, QString, QString>([groups, timers](QString id, QString excluded) {
            std::optional<QString> call;
            if (!excluded.isEmpty())
                call = excluded;
            return std::make_shared<GroupCallSelect>(groups, std::move(id), std::move(call), timers);
        });
        locator.registerSingleton<PermissionService>(side.permissions);
    }

    void TearDown() override
    {
        // Pages still open are closed while the router and window exist, and the settle() after
        // the loop lets the coroutines waiting on them run out. Entries whose page has gone read
        // null and are skipped.
        for (const QPointer<GroupCallScreen>& page : appPages().pages) {
            if (page)
                page->closePage();
        }
        settle();
        // A test that stopped at a failed ASSERT can leave its session active. It is disposed
        // here, before the window goes, so that it does not show up as the running call of the
        // next test.
        if (const auto left = activeGroupCallSession())
            left->dispose();
        // Destroys the router and the pages on it while the openers, the located services and the
        // clock they were given are still in place; those are taken away in the lines that follow.
        window.reset();
        settle();
        appPages() = {};
        setGroupCallPageOpener({});
        setGroupCallPickerOpener({});
        setGroupCallOverlayHost(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        // The scripted source is a member of this fixture, so the app-wide lifecycle has to stop
        // following it before it is destroyed.
        appLifecycle().stopFollowing(&lifecycle);
        auto& locator = ServiceLocator::instance();
        locator.unregister<PipController>();
        locator.unregister<GroupRepository>();
        locator.unregister<GroupCallSelect>();
        locator.unregister<PermissionService>();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setAppClock(nullptr);
        // Carol's side was built on the base fixture's client and clock, so it goes before the
        // base TearDown() takes those down.
        carolSide.reset();
        GroupCallTest::TearDown();
    }

    // The user's group chat, as the app's factory makes it, on the router.
    GroupChatScreen* openChat(ChatClient& client, const std::shared_ptr<CallRepository>& calls)
    {
        GroupChatRouteArgs args;
        GroupConversation::Fields f;
        f.id = groupId;
        f.name = QStringLiteral("Team");
        f.myUserId = client.userId;
        args.group = GroupConversation(f);
        GroupDetailServices detailServices;
        detailServices.groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        detailServices.meetings = std::make_shared<MeetingRepository>(client.api);
        detailServices.socket = client.socket;
        args.groupDetail = std::make_shared<GroupDetailViewModel>(args.group, std::move(detailServices));
        GroupChatScreenServices services;
        // The view model factory keeps a raw pointer, so the client has to outlive the chat page.
        // It does: the window with its pages goes in this TearDown(), and the base fixture's part
        // comes last.
        ChatClient* own = &client;
        services.newViewModel = [own](const GroupConversation& group) { return own->newGroupChat(group); };
        services.chatRepository = client.chat;
        services.groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        services.socket = client.socket;
        services.api = client.api;
        // The repository is the app user's own, so the banner's participants are asked for as
        // Carol in two tests and as Alice in the other.
        services.newCallParticipants = [calls] { return std::make_shared<OngoingCallParticipants>(calls); };
        services.incomingCalls = incoming;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        auto* page = new GroupChatScreen(std::move(args), std::move(services));
        // This task ends when the chat page closes, so it is stored instead of awaited; waiting
        // for it here would keep openChat() from returning while the chat is open.
        chatClosed.push_back(router->pushPage(page));
        // An ASSERT needs a void function, so a chat that fails to load is only recorded here and
        // the test goes on with the page it gets.
        EXPECT_TRUE(waitFor([&] { return !page->viewModel()->loading() && page->groupDetail()->isLoaded(); }));
        // The tests ring soon after this returns. A call:incoming sent while the socket was still
        // down could miss the chat.
        runTask(client.chat->ensureSocketConnected(), 15s);
        return page;
    }
    // Can be null, which bannerShown() allows for. The tests therefore wait for bannerShown()
    // before they read a title or click the button.
    OngoingGroupCallBanner* banner(GroupChatScreen* chat) const { return chat->calls()->callBanner(); }
    // Asks for the widget and the state behind it together, so neither a visible banner without a
    // call nor a call whose banner is hidden passes.
    bool bannerShown(GroupChatScreen* chat) const
    {
        return banner(chat) && banner(chat)->isVisible() && chat->calls()->hasActiveGroupCall();
    }

    std::unique_ptr<GroupSide> carolSide;
    std::shared_ptr<IncomingCallHandler> incoming = std::make_shared<IncomingCallHandler>(IncomingCallDependencies{});
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    std::vector<QCoro::Task<QVariant>> chatClosed;
};

// Carol's app runs here while Alice and Bob act through bare calls. The steps build on each other:
// the decline must leave the running call joinable, and Return is told from Join by the number of
// join requests, which may rise by exactly one in the whole test.
TEST_F(GroupChatCallsLiveTest, CarolDeclinesThenJoinsFromTheBannerReturnsToTheCallAndTheBannerGoesWithTheCall)
{
    // Alice's and Bob's sockets are connected here; Carol's is connected by openChat().
    connect(*alice);
    connect(*bob);
    useApp(*carol, *carolSide);
    GroupChatScreen* chat = openChat(*carol, carolCalls);
    ASSERT_FALSE(bannerShown(chat));

    // Alice rings Bob and Carol: Carol's chat shows the ringing call.
    auto a = groupCall(*aliceSide, "VIDEO", QStringList{bobId, carolId});
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), S::ringing) << a->errorKey().value_or("").toStdString();
    const QString callId = *a->callId();
    ASSERT_TRUE(waitFor([&] { return bannerShown(chat); })) << "call:incoming brings the call into the chat";
    EXPECT_EQ(chat->calls()->shownCall()->id, callId);
    EXPECT_EQ(banner(chat)->title(), "Group video call");
    EXPECT_EQ(banner(chat)->actionButton()->text(), "Join");

    // Bob accepts: Alice and Bob talk and see each other; Carol's banner
    // shows both of them.
    auto b = groupCall(*bobSide, "VIDEO");
    runTask(b->join(callId, false, true), 30s);
    ASSERT_EQ(b->status(), S::ongoing) << b->errorKey().value_or("").toStdString();
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ongoing && a->connectedAt() && b->connectedAt(); }, 30s));
    for (const auto& call : {a, b})
        runTask(call->toggleCamera(true), 20s);
    // A renderer alone would show just that a track is there. A frame count above zero on both
    // sides shows that video got through and was decoded.
    ASSERT_TRUE(waitFor(
        [&] {
            VideoRenderer* ofBob = aliceSide->sfu->remoteVideoTrack(bobId);
            VideoRenderer* ofAlice = bobSide->sfu->remoteVideoTrack(aliceId);
            return ofBob && ofBob->framesShown() > 0 && ofAlice && ofAlice->framesShown() > 0;
        },
        30s))
        << "each decodes the other's frames";
    ASSERT_TRUE(waitFor(
        [&] {
            const std::optional<RemoteAudioTrackStats> ofBob = aliceSide->sfu->remoteAudio(bobId);
            const std::optional<RemoteAudioTrackStats> ofAlice = bobSide->sfu->remoteAudio(aliceId);
            return ofBob && ofBob->buffers > 0 && ofAlice && ofAlice->buffers > 0;
        },
        30s))
        << "and hears the other";
    // Two avatars, for Alice and Bob: Carol has been invited but has not joined, so she adds none,
    // and the subtitle counts two as well.
    ASSERT_TRUE(waitFor([&] { return banner(chat)->avatarStack()->avatars().size() == 2; }, 20s));
    EXPECT_TRUE(banner(chat)->subtitleText().startsWith("2 participants"))
        << banner(chat)->subtitleText().toStdString();
    EXPECT_EQ(banner(chat)->actionButton()->text(), "Join");

    // Carol declines the ringing call, then joins it from the banner while
    // another call's flag is up: no guard, the running call accepted.
    runTask(carolCalls->rejectCall(callId), 15s);
    EXPECT_EQ(serverCall(callId).value("participants").toObject().value(carolId).toString(), "REJECTED");
    inCallNotifier().setValue(true);
    // Read after Bob's join and before the clicks, so the single join expected on top of it can
    // only be Carol's.
    const int joinsBefore = joins(callId);
    banner(chat)->actionButton()->click();
    // The second click lands while the first is still opening the call. If it counted, there would
    // be a second join request, and the wait for opened.size() == 2 further down would no longer
    // stand for Return.
    banner(chat)->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return appPages().pages.size() == 1 && appPages().pages.first(); }));
    // A copy, because opened gets another entry when Carol returns, and appending may move the
    // list's elements.
    const GroupCallStartArgs joinArgs = appPages().opened.first();
    EXPECT_EQ(joinArgs.callId, callId);
    EXPECT_TRUE(joinArgs.acceptOngoing);
    EXPECT_FALSE(joinArgs.permissionsGranted);
    EXPECT_EQ(joinArgs.callType, "VIDEO");
    EXPECT_TRUE(toasts.shown.isEmpty()) << "no already-on-a-call notice";
    GroupCallScreen* page = appPages().pages.first();
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ongoing; }, 30s))
        << (page->call() ? page->call()->errorKey().value_or("").toStdString() : std::string("no call"));
    EXPECT_EQ(joins(callId), joinsBefore + 1);
    // Each client learns of Carol's join by its own socket, so the three lists fill at different
    // moments and are awaited together.
    ASSERT_TRUE(waitFor(
        [&] {
            return idsOf(a->inCallUsers()).size() == 3 && idsOf(b->inCallUsers()).size() == 3 &&
                   idsOf(page->call()->inCallUsers()).size() == 3;
        },
        30s))
        << "three people on every side";
    EXPECT_EQ(serverCall(callId).value("participants").toObject().value(carolId).toString(), "JOINED");
    ASSERT_TRUE(waitFor(
        [&] {
            VideoRenderer* ofAlice = carolSide->sfu->remoteVideoTrack(aliceId);
            VideoRenderer* ofBob = carolSide->sfu->remoteVideoTrack(bobId);
            return ofAlice && ofAlice->framesShown() > 0 && ofBob && ofBob->framesShown() > 0;
        },
        30s))
        << "Carol sees both";

    // Carol minimises: her chat's banner says she is in the call; Return
    // brings back the same session without a new join.
    const std::shared_ptr<ActiveGroupCallSession> session = activeCallForConversation(groupId);
    ASSERT_TRUE(session);
    page->minimize();
    ASSERT_TRUE(waitFor([&] { return session->minimized() && banner(chat)->config().inCall; }));
    EXPECT_EQ(banner(chat)->title(), "You're in the call");
    EXPECT_EQ(banner(chat)->actionButton()->text(), "Return");
    // The page's close refreshes the group, whose record brings the call's
    // connected time; the join is over then.
    ASSERT_TRUE(waitFor([&] { return !banner(chat)->config().busy && banner(chat)->subtitleText().contains(" · "); }))
        << banner(chat)->subtitleText().toStdString();
    // How long the call has been connected depends on the run, so the shape alone is matched, for
    // example "3 participants · 00:07". The anchors make sure that nothing else stands on the
    // line.
    const QRegularExpression line(QStringLiteral("^3 participants · \\d\\d:\\d\\d$"));
    EXPECT_TRUE(line.match(banner(chat)->subtitleText()).hasMatch()) << banner(chat)->subtitleText().toStdString();
    // The manual wall clock catches up with the server's, then moves on.
    setWallAhead(0s);
    advance(1s);
    // Read after one second on the manual clock has put the text in step with it. Two more seconds
    // must then change it, say from 00:08 to 00:10.
    const QString before = banner(chat)->subtitleText();
    advance(2s);
    EXPECT_NE(banner(chat)->subtitleText(), before) << "the running time moves on the clock";
    banner(chat)->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return appPages().opened.size() == 2; }));
    EXPECT_EQ(appPages().opened.last().session, session) << "the same session";
    // A return carries the session and no call id; with an id the page would be asked to join the
    // call again.
    EXPECT_FALSE(appPages().opened.last().callId.has_value());
    EXPECT_EQ(joins(callId), joinsBefore + 1) << "no new request";
    EXPECT_FALSE(session->minimized());
    ASSERT_EQ(appPages().pages.size(), 2);
    GroupCallScreen* restored = appPages().pages.last();
    ASSERT_TRUE(restored);
    // The very same GroupCall object, so its media and its participants carried on while no page
    // was showing it.
    EXPECT_EQ(restored->call(), session->call());

    // Alice leaves, then Bob, then Carol: the call ends on the server and
    // the banner goes.
    a->leave();
    // Bob leaves once his own side has seen Alice go, so the departures follow one another instead
    // of crossing.
    ASSERT_TRUE(waitFor([&] { return idsOf(b->inCallUsers()).size() == 2; }, 20s));
    b->leave();
    restored->endCall();
    ASSERT_TRUE(waitFor([&] { return serverCall(callId).value("status").toString() == "ENDED"; }, 20s))
        << serverCall(callId).value("status").toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return !chat->calls()->hasActiveGroupCall(); }, 20s));
    EXPECT_FALSE(banner(chat)->isVisible());
    EXPECT_EQ(chat->calls()->participants()->callId(), std::nullopt);
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    // Lowered by hand because this test raised it by hand before the join.
    inCallNotifier().setValue(false);
    settle();
}

TEST_F(GroupChatCallsLiveTest, AliceStartsFromHerChatMinimisesReturnsFromTheBannerAndBobsNetworkComesBack)
{
    useApp(*alice, *aliceSide);
    // connect() returns the log of that user's socket events. No app runs for Bob and Carol in
    // this test, so the logs are how it sees that they were rung.
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& carolEvents = connect(*carol);
    GroupChatScreen* chat = openChat(*alice, aliceCalls);

    // The video button, the picker with Bob and Carol, Start video call.
    chat->topBar()->videoCallButton()->click();
    ASSERT_TRUE(waitFor([&] { return appPages().pickers.size() == 1 && appPages().pickers.first(); }));
    GroupCallMemberPicker* picker = appPages().pickers.first();
    // At least two rows, not exactly two, since the group may list members besides Bob and Carol.
    ASSERT_TRUE(waitFor([&] { return !picker->viewModel()->loading() && picker->rows().size() >= 2; }));
    // Exactly Bob and Carol, as Alice picks them: the preselection of the
    // online members is undone where it took someone else.
    for (const QString& id : picker->viewModel()->selectedIds()) {
        if (id != bobId && id != carolId)
            picker->onMemberTap(id);
    }
    // A tap toggles a member, as the loop above uses it to deselect. An id that is already
    // selected is therefore left alone; tapping it would take it out.
    for (const QString& id : {bobId, carolId}) {
        if (!picker->viewModel()->isSelected(id))
            picker->onMemberTap(id);
    }
    runTask(picker->startCall(), 30s);
    ASSERT_TRUE(waitFor([&] { return appPages().pages.size() == 1 && appPages().pages.first(); }));
    GroupCallScreen* page = appPages().pages.first();
    // Compared as a set, so the order in which the two were tapped does not matter.
    EXPECT_EQ(appPages().opened.first().inviteeIds, (QSet<QString>{bobId, carolId}));
    ASSERT_TRUE(waitFor([&] { return page->call() && page->call()->status() == S::ringing; }, 30s))
        << (page->call() ? page->call()->errorKey().value_or("").toStdString() : std::string("no call"));
    EXPECT_TRUE(page->header()->statusLabel()->text().endsWith(QString::fromUtf8("Calling…")))
        << page->header()->statusLabel()->text().toStdString();
    // Held on its own because the first page goes when Alice minimises. The page that Return
    // brings must hold this same object.
    const std::shared_ptr<GroupCall> a = page->call();
    const QString callId = *a->callId();
    // A count of exactly one also catches a call that rings somebody twice.
    ASSERT_TRUE(waitFor([&] {
        return bobEvents.count("call:incoming") == 1 && carolEvents.count("call:incoming") == 1;
    })) << "Bob and Carol are rung";

    // Bob and Carol answer: three people, the running time on Alice's page.
    auto b = groupCall(*bobSide, "VIDEO");
    auto c = groupCall(*carolSide, "VIDEO");
    runTask(b->join(callId, false, true), 30s);
    runTask(c->join(callId, false, true), 30s);
    ASSERT_EQ(b->status(), S::ongoing) << b->errorKey().value_or("").toStdString();
    ASSERT_EQ(c->status(), S::ongoing) << c->errorKey().value_or("").toStdString();
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ongoing && idsOf(a->inCallUsers()).size() == 3; }, 30s));
    ASSERT_TRUE(waitFor([&] { return a->connectedAt().has_value(); }, 30s));
    const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d$"));
    EXPECT_TRUE(waitFor([&] { return time.match(page->header()->statusLabel()->text()).hasMatch(); }))
        << page->header()->statusLabel()->text().toStdString();
    for (const auto& call : {b, c})
        runTask(call->toggleCamera(true), 20s);
    ASSERT_TRUE(waitFor(
        [&] {
            VideoRenderer* ofBob = aliceSide->sfu->remoteVideoTrack(bobId);
            VideoRenderer* ofCarol = aliceSide->sfu->remoteVideoTrack(carolId);
            return ofBob && ofBob->framesShown() > 0 && ofCarol && ofCarol->framesShown() > 0;
        },
        30s))
        << "Alice sees Bob and Carol";

    // Alice minimises: the floating window, and her chat's banner says she
    // is in the call; Return brings back the same session, nothing new asked.
    const std::shared_ptr<ActiveGroupCallSession> session = activeCallForConversation(groupId);
    ASSERT_TRUE(session);
    // The anchored filter counts the request that creates a call and leaves out longer paths below
    // /api/calls. The number must be the same after Return.
    const int creates = int(paths("POST", "/api/calls").filter(QRegularExpression("^/api/calls$")).size());
    const int joinsBefore = joins(callId);
    page->minimize();
    ASSERT_TRUE(waitFor([&] { return session->minimized() && window->findChild<FloatingGroupCallWindow*>(); }));
    FloatingGroupCallWindow* floating = window->findChild<FloatingGroupCallWindow*>();
    EXPECT_TRUE(waitFor([&] { return floating->statusLabel()->text().startsWith("3 participants"); }))
        << floating->statusLabel()->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return bannerShown(chat) && banner(chat)->config().inCall; }, 20s));
    EXPECT_EQ(banner(chat)->title(), "You're in the call");
    EXPECT_EQ(banner(chat)->actionButton()->text(), "Return");
    // The banner's button is disabled while the banner is busy, and a click on a disabled button
    // does nothing, so Return has to wait for this.
    ASSERT_TRUE(waitFor([&] { return !banner(chat)->config().busy; }));
    banner(chat)->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return appPages().opened.size() == 2 && appPages().pages.size() == 2; }));
    EXPECT_EQ(appPages().opened.last().session, session);
    EXPECT_FALSE(session->minimized());
    GroupCallScreen* restored = appPages().pages.last();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->call(), a) << "the same call";
    EXPECT_EQ(joins(callId), joinsBefore);
    EXPECT_EQ(int(paths("POST", "/api/calls").filter(QRegularExpression("^/api/calls$")).size()), creates);

    // Bob's network goes and comes back: Alice sees his video again.
    bobSide->rooms->setNetworkGate(false);
    // Bob's gate is shut before his socket is dropped. With the gate open he could reconnect at
    // once, and the reconnecting state awaited next might pass unseen.
    node.control(QStringLiteral("dropSocket"), {QStringLiteral("group-call-") + callId, bobId});
    ASSERT_TRUE(waitFor([&] { return b->connectionQuality() == GroupConnectionQuality::reconnecting; }, 10s));
    bobSide->rooms->setNetworkGate(true);
    ASSERT_TRUE(waitFor([&] { return b->connectionQuality() == GroupConnectionQuality::excellent; }, 30s));
    // The baseline is 0 when Bob's track is absent at this moment. With a baseline of 120, the
    // wait below needs at least 126 frames, so a stray last frame or two is not taken for running
    // video.
    quint64 framesOfBob = 0;
    if (VideoRenderer* ofBob = aliceSide->sfu->remoteVideoTrack(bobId))
        framesOfBob = ofBob->framesShown();
    EXPECT_TRUE(waitFor(
        [&] {
            VideoRenderer* ofBob = aliceSide->sfu->remoteVideoTrack(bobId);
            return ofBob && ofBob->framesShown() > framesOfBob + 5;
        },
        30s))
        << "Bob's video is back";

    // Alice leaves, then Bob, then Carol: the call ends and the banner goes.
    restored->endCall();
    ASSERT_TRUE(waitFor([&] { return idsOf(b->inCallUsers()).size() == 2; }, 20s));
    b->leave();
    c->leave();
    ASSERT_TRUE(waitFor([&] { return serverCall(callId).value("status").toString() == "ENDED"; }, 20s))
        << serverCall(callId).value("status").toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return !chat->calls()->hasActiveGroupCall(); }, 20s));
    EXPECT_FALSE(banner(chat)->isVisible());
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    // This test does not touch the flag, so it has to be down by itself once the call is over.
    EXPECT_FALSE(inCallNotifier().value());
    settle();
}

// Nobody joins in this test, so the call's own timer on Alice's side has to end it, and Carol's
// banner has to follow although she did nothing.
TEST_F(GroupChatCallsLiveTest, AVoiceCallNobodyAnswersEndsWithNoAnswerAndTheBannerGoes)
{
    connect(*alice);
    connect(*bob);
    useApp(*carol, *carolSide);
    GroupChatScreen* chat = openChat(*carol, carolCalls);
    auto a = groupCall(*aliceSide, "AUDIO", QStringList{bobId, carolId});
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), S::ringing) << a->errorKey().value_or("").toStdString();
    const QString callId = *a->callId();
    ASSERT_TRUE(waitFor([&] { return bannerShown(chat); }));
    EXPECT_EQ(banner(chat)->title(), "Group voice call");
    EXPECT_EQ(banner(chat)->actionButton()->text(), "Join");
    EXPECT_FALSE(banner(chat)->ticking()) << "a ringing call has no running time";

    // 44.9 seconds here and 0.1 below make 45 seconds: the call still rings just short of the
    // limit and has ended on reaching it.
    advance(44900ms);
    EXPECT_EQ(a->status(), S::ringing);
    advance(100ms);
    ASSERT_EQ(a->status(), S::ended);
    EXPECT_EQ(a->errorKey(), "callNoAnswer");
    EXPECT_EQ(a->statuses().value(bobId), "MISSED");
    EXPECT_EQ(a->statuses().value(carolId), "MISSED");
    ASSERT_TRUE(waitFor([&] { return !chat->calls()->hasActiveGroupCall(); }, 20s)) << "the banner goes";
    EXPECT_FALSE(banner(chat)->isVisible());
    EXPECT_EQ(chat->calls()->participants()->callId(), std::nullopt);
    // Any of the three final statuses will do. The check is that the server does not keep the call
    // running, not which word it files it under.
    ASSERT_TRUE(waitFor([&] {
        const QString status = serverCall(callId).value("status").toString();
        return status == "ENDED" || status == "MISSED" || status == "CANCELLED";
    }));
    EXPECT_TRUE(appPages().opened.isEmpty()) << "nothing was joined";
    settle();
}

}  // namespace
}  // namespace quillo::testing
