// Voice meetings through the app between four people, each with a client of
// their own (session, socket and SFU client) against the reference server
// and the test SFU, inside the test network namespace: owner Alice, admin
// Carol and member Bob each in their group chat page, whose card and top bar
// are the meeting views, Alice starting from the group's info page through
// the start page, and member Dave at his conversation list with the
// invitation banner; and a group call Alice joins from her chat's banner
// while her meeting is put away, on its real call page. Timers run on the
// manual clock.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/contacts/views/info_views.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/group_calls/views/group_call_screen.h"
#include "lib/group_calls/views/ongoing_group_call_banner.h"
#include "lib/groups/views/group_info_screen.h"
#include "lib/meetings/views/meeting_count_badge.h"
#include "lib/meetings/views/meeting_in_progress_banner.h"
#include "lib/meetings/views/meeting_invitation_banner.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/meetings/views/voice_meeting_screen.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"
#include "lib/screens/chats/chat/group_chat_calls.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/chats/chat_list/chat_list_screen.h"
#include "lib/screens/chats/chat_list/meeting_invitation_join.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/meetings/live_meeting_fixture.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <deque>

namespace quillo {
namespace {

using namespace quillo::testing;
using namespace std::chrono_literals;

// What pushRoomScreen leaves for the tests: the meetings whose room was opened, and one unanswered
// completer for each page still open. The meetings stay listed after their page is answered, so a
// size of 1 means that one room was opened in all.
struct RoomScreens {
    QList<std::shared_ptr<VoiceMeeting>> opened;
    std::deque<Completer<std::optional<VoiceMeetingScreenExit>>> open;
};

RoomScreens& roomScreens()
{
    // A static inside a function, because the opener is a free function with no fixture to reach.
    // It is shared by all tests in the process, so SetUp and TearDown both empty it.
    static RoomScreens screens;
    return screens;
}

// The conversation list's room page: open until the test answers it.
QCoro::Task<std::optional<VoiceMeetingScreenExit>> pushRoomScreen(std::shared_ptr<VoiceMeeting> meeting)
{
    // The meeting is noted and the completer stored before the coroutine suspends; afterwards
    // nothing here runs until someone answers. The stored completer is a copy, and the code relies
    // on both copies completing the same future.
    roomScreens().opened << meeting;
    Completer<std::optional<VoiceMeetingScreenExit>> exit;
    roomScreens().open.push_back(exit);
    const std::optional<VoiceMeetingScreenExit> answer = co_await exit.future();
    co_return answer;
}

// The group call pages of one client, pushed on its router.
struct CallPages {
    // Guarded pointers, since the router belongs to the test's window and the pages to the router.
    // They turn null when their widget is destroyed, where plain ones would dangle.
    QPointer<AppRouter> router;
    GroupCallDependencies deps;
    QList<QPointer<GroupCallScreen>> opened;
};

CallPages& callPages()
{
    static CallPages pages;
    return pages;
}

QCoro::Task<void> pushCallPage(GroupCallStartArgs args)
{
    // Without a router there is nowhere to show the page, so the call ends quietly. That is the
    // state before a test sets callPages() up and after TearDown has reset it.
    if (!callPages().router)
        co_return;
    auto* page = new GroupCallScreen(std::move(args), callPages().deps);
    // Noted before the push, because the coroutine then stays suspended until the page is closed
    // and a test needs the page while it is open.
    callPages().opened << page;
    QCoro::Task<QVariant> closed = callPages().router->pushPage(page);
    co_await std::move(closed);
}

class MeetingsEndToEndTest : public LiveMeetingTest {
protected:
    void SetUp() override
    {
        LiveMeetingTest::SetUp();
        // The manual clock starts out at the real time, so times the app reads from it can be set
        // against timestamps made during the run. From here on it moves when a test advances it.
        clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()));
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        installMeetingsRoutes(router);
        // The presenter is a plain pointer to a member of this fixture, so TearDown has to take it
        // away again. The one list collects the toasts of all the clients, which is why tests
        // empty it before waiting for a text that could already be there.
        ToastController::instance().setPresenter(&toasts);
        // Rooms opened from a group's chat land in rooms, those from the conversation list in
        // roomScreens(). A test can tell by the list which path opened a room. The lambda captures
        // the fixture and is therefore cleared in TearDown.
        setVoiceMeetingRoomOpener([this](std::shared_ptr<VoiceMeeting> meeting) { rooms << meeting; });
        roomScreens() = {};
        setVoiceMeetingScreenOpener(&pushRoomScreen);
        // Granted beforehand, so opening a microphone doesn't stop at a permission question.
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->show();
    }
    void TearDown() override
    {
        // A group call goes before its pages and clients.
        if (const std::shared_ptr<ActiveGroupCallSession> session = activeGroupCallSession())
            session->dispose();
        // A test that stops at a failed ASSERT returns early and leaves its calls running. Keeping
        // them in this list lets them be disposed here in any case, before the clients they use.
        for (const auto& call : groupCalls)
            call->dispose();
        groupCalls.clear();
        // The opener goes before the pages' data, so no new call page can be pushed while the rest
        // is taken apart. The call slot is set back to an empty entry for the test that comes
        // next.
        setGroupCallPageOpener({});
        callPages() = {};
        callSlotHooks().group = CallSlotEntry();
        // Popping the pages lets the pushes that wait for them finish; their tasks are kept in
        // infoPushes and dropped further down, after settle().
        while (router.canPop())
            router.pop();
        setRouterHooks(nullptr);
        while (!roomScreens().open.empty()) {
            // The completer is copied and taken off the queue before it is completed, because
            // completing it may resume the waiting coroutine at once and that code may open
            // another room. The loop looks at the queue afresh each round, so such a room is
            // answered too.
            auto first = roomScreens().open.front();
            roomScreens().open.pop_front();
            first.complete(std::nullopt);
        }
        // The controllers go before the process's statics do.
        roomScreens() = {};
        rooms.clear();
        list.reset();
        // The pages are deleted before the window and while the clients still exist. A page that
        // is already gone has a null pointer here, and deleting null does nothing.
        for (const QPointer<GroupChatScreen>& page : pages)
            delete page.data();
        pages.clear();
        settle();
        infoPushes.clear();
        window.reset();
        // These services are registered by openDavesList, but the removal runs after each test,
        // also those that never opened his list. The locator is shared by the process, and an
        // entry left behind would hand the next test a client that no longer exists.
        auto& locator = ServiceLocator::instance();
        locator.unregister<ChatListViewModel>();
        locator.unregister<GroupDetailViewModel>();
        locator.unregister<ApiClient>();
        locator.unregister<SocketService>();
        locator.unregister<DirectConversationCache>();
        locator.unregister<GroupRepository>();
        setVoiceMeetingRoomOpener({});
        setVoiceMeetingScreenOpener({});
        setVoiceMeetingCardFactory({});
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        // The base fixture comes last among the owners: the pages, view models and calls released
        // above were built on its clients, clock and media.
        LiveMeetingTest::TearDown();
        appLocaleNotifier().setValue(std::nullopt);
    }

    bool advanceUntil(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                // Each round moves the manual clock by 200 ms and then processes events, so
                // whatever a timer set off has been delivered when the condition looks. The
                // condition runs many times and should therefore read state and not change it.
                clock.advance(200ms);
                QCoreApplication::processEvents();
                return condition();
            },
            kLong);
    }
    std::shared_ptr<GroupRepository> groupsOf(ChatClient& client)
    {
        return std::make_shared<GroupRepository>(client.api, client.http, client.store);
    }
    GroupDetailServices detailServices(ChatClient& client)
    {
        GroupDetailServices services;
        services.groups = groupsOf(client);
        services.meetings = std::make_shared<MeetingRepository>(client.api);
        services.socket = client.socket;
        services.clock = &clock;
        // A factory and not one shared object, so each meeting the view model opens gets media of
        // its own. It captures the fixture, which has to outlive the view models.
        services.meetingMedia = [this] { return newMedia(); };
        return services;
    }
    // The client's group chat page, as the app opens it.
    GroupChatScreen* openChat(ChatClient& client, const QString& groupId)
    {
        // The socket is connected before the page opens, so that the page doesn't miss events that
        // another client sets off right after this function returns.
        runTask(client.chat->ensureSocketConnected(), kLong);
        GroupChatRouteArgs args;
        // The conversation starts with just an id, a name and the user's own id. Members, roles
        // and a running meeting have to come from the server, which is why the function waits for
        // the group detail to load.
        GroupConversation::Fields f;
        f.id = groupId;
        f.name = "Book club";
        f.myUserId = client.userId;
        args.group = GroupConversation(f);
        args.groupDetail = std::make_shared<GroupDetailViewModel>(args.group, detailServices(client));
        details.push_back(args.groupDetail);
        GroupChatScreenServices services;
        // The factories below run later, whenever the page asks for a view model or a participants
        // list. They copy this pointer, which stays good as long as the fixture's client does.
        ChatClient* own = &client;
        services.newViewModel = [own](const GroupConversation& group) { return own->newGroupChat(group); };
        services.chatRepository = client.chat;
        services.groups = groupsOf(client);
        services.socket = client.socket;
        services.api = client.api;
        services.newCallParticipants = [own] {
            return std::make_shared<OngoingCallParticipants>(std::make_shared<CallRepository>(own->api));
        };
        services.incomingCalls = incoming;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        // The window is the parent and so the owner of the page. Several pages share the one
        // window side by side, as each client's chat is added to the same row.
        auto* page = new GroupChatScreen(std::move(args), std::move(services), window.get());
        layout->addWidget(page);
        page->show();
        pages << page;
        // EXPECT, because ASSERT can't be used in a function that returns a value. A page that
        // doesn't finish loading is reported here and still returned.
        EXPECT_TRUE(waitUntil(
            [&] {
                return !page->viewModel()->loading() && page->viewModel()->pinnedLoaded() &&
                       page->groupDetail()->isLoaded();
            },
            kLong));
        settle();
        return page;
    }
    // Dave's conversation list, signed in as him.
    void openDavesList()
    {
        auto& locator = ServiceLocator::instance();
        ChatClient* own = dave.get();
        // Any repository registered earlier is taken out first, so that the one found from now on
        // speaks with Dave's client.
        locator.unregister<GroupRepository>();
        locator.registerSingleton<GroupRepository>(groupsOf(*dave));
        // The factories run when somebody asks the locator, which may be long after this function
        // has returned. They capture the fixture and Dave's client, not a local variable.
        locator.registerFactory<ChatListViewModel>([this, own] {
            ChatListServices services;
            services.conversationRepository = own->conversations;
            services.chatRepository = own->chat;
            services.friendsRepository = std::make_shared<FriendsRepository>(own->api, own->remarks);
            services.blockRepository = std::make_shared<BlockRepository>(own->api);
            services.appIconBadge = own->badge;
            services.wallpaperCache = wallpapers;
            services.remarkStore = own->remarks;
            services.groupRepository = groupsOf(*own);
            services.clock = &clock;
            return std::make_shared<ChatListViewModel>(std::move(services));
        });
        locator.registerFactoryParam<GroupDetailViewModel, GroupConversation>([this, own](GroupConversation group) {
            auto detail = std::make_shared<GroupDetailViewModel>(std::move(group), detailServices(*own));
            // A second reference is kept in the fixture, so a view model made for the list stays
            // alive until the fixture lets it go, even if the list drops it earlier.
            details.push_back(detail);
            return detail;
        });
        locator.registerSingleton<ApiClient>(dave->api);
        locator.registerSingleton<SocketService>(dave->socket);
        locator.registerSingleton<DirectConversationCache>(dave->cache);
        // The screen is given none of the services directly, so the registrations above have to be
        // complete before it is built. It stands as a window of its own, outside the shared row of
        // chat pages.
        list = std::make_unique<ChatListScreen>(0);
        list->resize(420, 720);
        list->show();
        ASSERT_TRUE(
            waitUntil([&] { return list->viewModel()->hasLoadedOnce() && !list->viewModel()->isLoading(); }, kLong));
        runTask(dave->chat->ensureSocketConnected(), kLong);
        settle();
    }

    // The card of the meeting's message in the page's list, built as the
    // list builds it (the chat's events with the page's group).
    std::unique_ptr<VoiceMeetingCard> cardIn(GroupChatScreen* page, const QString& meetingId)
    {
        // Looks for the message whose metadata has kind "meeting" and the wanted id, then builds a
        // new card for it. The card is a snapshot: it shows the page's state at this moment and
        // doesn't follow later changes, so a test asks for a fresh one each time. Nullptr means
        // that the message hasn't arrived yet or gave some other kind of item.
        for (const ChatMessage& message : page->viewModel()->messages()) {
            const QJsonObject metadata = message->metadata().value_or(QJsonObject());
            if (metadata.value("kind").toString() != "meeting" || metadata.value("meetingId").toString() != meetingId)
                continue;
            GroupEventScreen events = page->calls()->meetingEventScreen(page->groupDetail()->isLoaded());
            events.group = page->group();
            std::unique_ptr<PaintedPart> part = groupSystemEventItem(events, message, PartContext());
            auto* card = dynamic_cast<VoiceMeetingCard*>(part.get());
            if (!card)
                return nullptr;
            // Ownership passes from the general part to the card pointer. The release comes after
            // the successful cast, so on the early return the part is still deleted by its first
            // owner, and here nothing is deleted twice.
            part.release();
            std::unique_ptr<VoiceMeetingCard> owned(card);
            // The card is painted and not a widget, so no layout runs by itself. Measuring it at a
            // fixed width lays it out, which its tap areas depend on.
            owned->measure(420);
            return owned;
        }
        return nullptr;
    }
    QString cardLabel(GroupChatScreen* page, const QString& meetingId)
    {
        const auto card = cardIn(page, meetingId);
        // An empty text while there is no card lets the polling conditions compare without a null
        // check: the comparison fails and the wait goes on.
        return card ? card->state().buttonLabel : QString();
    }
    QString cardStatus(GroupChatScreen* page, const QString& meetingId)
    {
        const auto card = cardIn(page, meetingId);
        return card ? card->state().statusLine : QString();
    }
    bool tapCard(GroupChatScreen* page, const QString& meetingId)
    {
        const auto card = cardIn(page, meetingId);
        if (!card)
            return false;
        // The tap goes through the card's own hit test at the middle of the button. A card whose
        // button can't act has no such area, and the result is false without a tap. The card
        // itself is gone when this returns; what the tap started goes on in the page.
        const HitArea* area = card->areaByKey(QStringLiteral("meetingButton"));
        return area && card->tapAt(area->rect.center());
    }
    static MeetingInProgressBanner* bannerOf(GroupChatScreen* page) { return page->calls()->meetingBanner(); }
    static bool bannerShown(GroupChatScreen* page)
    {
        // The null check has to come first, as a page may have no banner. isHidden() looks at the
        // banner's own flag, while isVisible() also needs the page and the window to be shown.
        return bannerOf(page) && !bannerOf(page)->isHidden() && page->calls()->meetingBanner()->isVisible();
    }
    std::shared_ptr<VoiceMeeting> roomOfUser(const QString& userId) const
    {
        // Searched from the newest entry, because a room that is put away and opened again is
        // added a second time. All clients share the list, so the owner of a room is told by the
        // user id of its group.
        for (auto it = rooms.crbegin(); it != rooms.crend(); ++it) {
            if ((*it)->group()->myUserId == userId)
                return *it;
        }
        return nullptr;
    }
    // Compares whole toasts and not parts of them, so the text has to be given exactly as shown.
    bool toasted(const char* text) const { return toasts.shown.contains(QString::fromUtf8(text)); }
    // The decoded level of `userId`'s published audio in the client's room.
    std::optional<RemoteAudioTrackStats> heard(const std::shared_ptr<VoiceMeeting>& listener, const QString& userId)
    {
        // Gives nothing as long as any link is missing: no media, no room, the user not in it yet,
        // or no published track. Callers can poll it from the start. The first publication is
        // enough, since the tests publish one microphone each.
        SfuRoom* room = listener->media() ? listener->media()->room() : nullptr;
        if (!room)
            return std::nullopt;
        for (const SfuParticipant& remote : room->remoteParticipants()) {
            if (remote.identity == userId && !remote.publications.isEmpty())
                return room->remoteAudio(remote.publications.first().sid);
        }
        return std::nullopt;
    }
    // The client's group call dependencies, its room a tone like the
    // meetings'.
    GroupCallDependencies groupCallDeps(ChatClient& client)
    {
        GroupCallDependencies deps;
        // The function runs for each new room connection and sets a generated 440 Hz tone as the
        // source and a silent sink, so the call needs no sound devices.
        deps.sfu = std::make_shared<SfuRoomService>(
            [] {
                SfuRoomOptions options;
                options.sources.useDevices = false;
                options.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
                options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
                return makeSfuRoomConnection(std::move(options));
            },
            audio);
        deps.socket = client.socket;
        deps.calls = std::make_shared<CallRepository>(client.api);
        deps.permissions = permissions;
        const std::shared_ptr<SecureStore> store = client.store;
        // The lambda copies the shared pointer to the store and not the reference to the client,
        // so the id can be read for as long as the call lives.
        deps.currentUserId = [store] { return readCurrentUserId(*store); };
        // This shared pointer points at the fixture's clock but owns nothing, so the last copy to
        // go doesn't delete a member of the fixture. The price is that calls must be gone before
        // the fixture, which TearDown sees to.
        deps.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
        deps.audio = audio;
        return deps;
    }
    // The group's info page of the chat, on the app's router, its detail
    // the chat's.
    GroupInfoScreen* openGroupInfo(GroupChatScreen* page)
    {
        // The redirect answers that no address is to be changed, so the router goes straight to
        // the chats page. The info page is then pushed on top of it and has something to return
        // to.
        router.setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router.go(QStringLiteral("/chats"));
        router.resize(1280, 720);
        router.show();
        setRouterHooks(&router);
        GroupChatInfoArgs args;
        args.detail = page->groupDetail();
        auto* info = new GroupInfoScreen(std::move(args));
        // The push finishes when the page is popped, not when it appears, so its task is kept in
        // the fixture instead of being awaited here.
        infoPushes.push_back(router.pushPage(info));
        EXPECT_TRUE(waitUntil([&] { return router.topPage() == info && info->firstLoadDone(); }, kLong));
        return info;
    }
    void save(QWidget* widget, const QString& name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget->grab().save(QDir(screenshotFolder()).filePath(name + ".png")));
    }

    AppRouter router;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    std::shared_ptr<IncomingCallHandler> incoming = std::make_shared<IncomingCallHandler>(IncomingCallDependencies{});
    std::shared_ptr<ChatWallpaperCache> wallpapers = std::make_shared<ChatWallpaperCache>();
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions = std::make_shared<PermissionService>(platform);
    std::unique_ptr<QWidget> window;
    QHBoxLayout* layout = nullptr;
    // The window may delete a page before this list is emptied, so the entries are guarded
    // pointers.
    QList<QPointer<GroupChatScreen>> pages;
    std::unique_ptr<ChatListScreen> list;
    QList<std::shared_ptr<VoiceMeeting>> rooms;
    std::vector<std::shared_ptr<GroupCall>> groupCalls;
    std::vector<QCoro::Task<QVariant>> infoPushes;
};

TEST_F(MeetingsEndToEndTest, AnApprovalMeetingFromStartToEndBetweenOwnerAdminAndMember)
{
    const QString groupId = addGroup({daveId});
    GroupChatScreen* alicePage = openChat(*alice, groupId);
    GroupChatScreen* bobPage = openChat(*bob, groupId);
    GroupChatScreen* carolPage = openChat(*carol, groupId);

    // Alice starts a meeting where members ask to come in and to speak, from
    // the group's info page through the start page.
    GroupInfoScreen* info = openGroupInfo(alicePage);
    ASSERT_NE(info->voiceMeetingTile(), nullptr);
    QTest::mouseClick(info->voiceMeetingTile(), Qt::LeftButton);
    VoiceMeetingStartSheet* sheet = nullptr;
    // The condition also stores the page it finds, so after the wait the pointer is set. While
    // another page is on top the cast gives null and the wait goes on.
    ASSERT_TRUE(
        waitUntil([&] { return (sheet = qobject_cast<VoiceMeetingStartSheet*>(router.topPage())) != nullptr; }, kLong));
    sheet->requestToSpeakRow()->click();
    sheet->approvalRow()->click();
    EXPECT_EQ(sheet->startButton()->text(), "Start meeting");
    sheet->startButton()->click();
    ASSERT_TRUE(advanceUntil([&] { return roomOfUser(aliceId) != nullptr; })) << toasts.shown.join(" | ").toStdString();
    const std::shared_ptr<VoiceMeeting> owner = roomOfUser(aliceId);
    // The room that was opened has to be the very controller the chat's view model holds; two
    // controllers for one meeting would let the card, the bar and the room drift apart.
    EXPECT_EQ(owner, alicePage->groupDetail()->liveMeeting());
    EXPECT_EQ(owner->meeting().joinMode, MeetingJoinMode::approval);
    EXPECT_EQ(owner->meeting().speakMode, MeetingSpeakMode::request);
    EXPECT_EQ(router.topPage(), info) << "the start page closed with the meeting";
    const QString meetingId = owner->meetingId();
    ASSERT_TRUE(advanceUntil([&] { return owner->mediaConnected(); }));
    // The card and the top bar reach the others' chats.
    for (GroupChatScreen* page : {bobPage, carolPage}) {
        // The label and the bar are awaited together in one condition, since they may arrive in
        // either order.
        ASSERT_TRUE(advanceUntil([&] { return cardLabel(page, meetingId) == "Join meeting" && bannerShown(page); }))
            << cardLabel(page, meetingId).toStdString()
            << " meeting known: " << page->groupDetail()->group()->activeMeeting.has_value() << " banner "
            << bannerShown(page);
        EXPECT_EQ(cardIn(page, meetingId)->state().line, "Alice started a voice meeting");
        EXPECT_EQ(bannerOf(page)->titleLabel()->text(), "Voice meeting in progress");
        EXPECT_EQ(bannerOf(page)->detailLabel()->text(), "Started by Alice · 1 participants");
        EXPECT_EQ(bannerOf(page)->actionButton()->text(), "Join");
    }

    // Carol, an admin, joins from the bar: the spinner is on the bar only.
    bannerOf(carolPage)->actionButton()->click();
    // Checked right after the click with no events processed in between: the loading state has to
    // be set by the click itself, so that a second tap can't start another join.
    EXPECT_TRUE(bannerOf(carolPage)->actionButton()->isLoading());
    EXPECT_FALSE(cardIn(carolPage, meetingId)->state().loading);
    EXPECT_FALSE(cardIn(carolPage, meetingId)->areaByKey(QStringLiteral("meetingButton")))
        << "no card acts while the bar's join runs";
    ASSERT_TRUE(advanceUntil([&] { return roomOfUser(carolId) != nullptr; }));
    const std::shared_ptr<VoiceMeeting> admin = roomOfUser(carolId);
    ASSERT_TRUE(advanceUntil([&] { return admin->mediaConnected(); }));
    EXPECT_EQ(cardLabel(carolPage, meetingId), "Return to meeting");

    // Bob asks to come in from the card.
    ASSERT_TRUE(tapCard(bobPage, meetingId));
    EXPECT_TRUE(cardIn(bobPage, meetingId)->state().loading) << "the card that started the join spins";
    ASSERT_TRUE(advanceUntil([&] { return toasted("Join request sent, waiting for admin approval"); }))
        << toasts.shown.join(" | ").toStdString();
    // The request leaves Bob outside the meeting. Both his card and his bar have to show the
    // waiting state and offer no action, or he could send the request again.
    ASSERT_TRUE(advanceUntil([&] { return cardLabel(bobPage, meetingId) == "Waiting for admin approval"; }));
    EXPECT_FALSE(cardIn(bobPage, meetingId)->areaByKey(QStringLiteral("meetingButton")));
    EXPECT_EQ(bannerOf(bobPage)->actionButton()->text(), "Reviewing");
    EXPECT_FALSE(bannerOf(bobPage)->actionButton()->hasAction());

    // Alice has put her room away: her bar counts the request.
    ASSERT_TRUE(advanceUntil([&] {
        return bannerShown(alicePage) && bannerOf(alicePage)->config().variant == MeetingBannerVariant::adminMinimized;
    }));
    // The one waiting request is Bob's. The same number has to appear in the text and on the
    // badge.
    EXPECT_EQ(bannerOf(alicePage)->detailLabel()->text(), "1 join requests · Tap to manage");
    EXPECT_FALSE(bannerOf(alicePage)->badge()->isHidden());
    EXPECT_EQ(bannerOf(alicePage)->badge()->text(), "1");
    EXPECT_EQ(bannerOf(alicePage)->actionButton()->text(), "Return to meeting");
    save(window.get(), "meeting_end_to_end_requests");

    // She returns through the bar and approves.
    rooms.clear();
    // The list of opened rooms has just been emptied, so finding Alice's controller in it again
    // proves that the bar opened the room anew, and with the same controller as before.
    bannerOf(alicePage)->actionButton()->click();
    ASSERT_TRUE(advanceUntil([&] { return roomOfUser(aliceId) == owner; }));
    ASSERT_TRUE(advanceUntil([&] { return !owner->joinRequests().items.isEmpty(); }));
    EXPECT_EQ(owner->joinRequests().items.first().user.id, bobId);
    toasts.shown.clear();
    // The first flag approves. The second tells the queues apart: false here for a request to
    // join, true further down for a raised hand.
    ASSERT_TRUE(runTask(owner->reviewRequest(owner->joinRequests().items.first(), true, false), kLong));
    ASSERT_TRUE(advanceUntil([&] { return toasted("Your request was approved. Tap Join meeting to enter."); }))
        << toasts.shown.join(" | ").toStdString();
    // Approval doesn't bring Bob in. His card goes back to "Join meeting", and he needs a second
    // tap to enter.
    ASSERT_TRUE(advanceUntil([&] { return cardLabel(bobPage, meetingId) == "Join meeting"; }));
    ASSERT_TRUE(tapCard(bobPage, meetingId));
    ASSERT_TRUE(advanceUntil([&] { return roomOfUser(bobId) != nullptr; }));
    const std::shared_ptr<VoiceMeeting> member = roomOfUser(bobId);
    ASSERT_TRUE(advanceUntil([&] { return member->mediaConnected(); }));
    EXPECT_TRUE(member->meeting().meIs(MeetingParticipantStatus::joined));
    ASSERT_TRUE(advanceUntil([&] { return cardLabel(bobPage, meetingId) == "Return to meeting"; }));

    // Bob's microphone asks for the word: his hand goes up and Alice's queue
    // has it from the room first.
    member->setPermissions(permissions);
    // Bob may not speak yet in this meeting, so the same button that would open his microphone
    // raises his hand instead, and the microphone stays closed.
    runTask(member->toggleMicrophone(), kLong);
    EXPECT_FALSE(member->micEnabled());
    ASSERT_TRUE(advanceUntil([&] { return member->meeting().me.handRaised; }));
    ASSERT_TRUE(advanceUntil([&] {
        for (const auto& [userId, entry] : owner->roomHands()) {
            if (userId == bobId)
                return true;
        }
        return false;
    }));
    // The entry is copied out of the controller's collection before the review, because approving
    // the hand can take it out of there while the review still needs it.
    MeetingParticipant hand;
    for (const auto& [userId, entry] : owner->roomHands()) {
        if (userId == bobId)
            hand = entry;
    }
    toasts.shown.clear();
    ASSERT_TRUE(runTask(owner->reviewRequest(hand, true, true), kLong));
    ASSERT_TRUE(advanceUntil([&] {
        const std::optional<Meeting> known = bobPage->groupDetail()->group()->activeMeeting;
        return known && known->me.canSpeak && !known->me.handRaised && toasted("Admin approved you to speak");
    })) << toasts.shown.join(" | ").toStdString();
    // The room takes Bob's new right over with the next record of the
    // meeting; the approval itself changes only the group's copy.
    runTask(bobPage->groupDetail()->refreshActiveMeeting(), kLong);
    ASSERT_TRUE(advanceUntil([&] { return member->meeting().me.canSpeak; }));
    // The toggle is started and left running while the loop moves the manual clock until the
    // controller is no longer busy. runTask then collects the finished task, so an error in it
    // isn't lost.
    auto bobMic = member->toggleMicrophone();
    ASSERT_TRUE(advanceUntil([&] { return !member->micBusy(); }));
    runTask(std::move(bobMic), kLong);
    ASSERT_TRUE(member->micEnabled()) << (member->lastError()
                                              ? member->lastError()->code().value_or(QString()).toStdString()
                                              : "");
    // Alice hears Bob's tone: a second of it decoded at the sine's level.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto stats = heard(owner, bobId);
            // As many audible samples as the sample rate make one second, for example 48000 at 48
            // kHz. The check for a rate above zero matters: before the first sound both numbers
            // can be 0, and 0 >= 0 would pass.
            return stats && stats->sampleRate > 0 && stats->audibleSamples >= quint64(stats->sampleRate);
        },
        kLong));
    // A sine with a peak of 0.3 has an effective level of 0.3 / 1.414, about 0.212 or -13.5 dB.
    // The decoded level is turned back from dB and may differ by a tenth, so values from about
    // 0.191 to 0.233 pass. This shows that the tone came through at its strength and not just that
    // packets arrived.
    const double expected = 0.3 / std::sqrt(2.0);
    EXPECT_NEAR(std::pow(10.0, heard(owner, bobId)->levelDb / 20.0), expected, 0.1 * expected)
        << heard(owner, bobId)->levelDb << " dB";

    // Carol opens her microphone and mutes everyone: Bob's closes, hers stays.
    admin->setPermissions(permissions);
    auto carolMic = admin->toggleMicrophone();
    ASSERT_TRUE(advanceUntil([&] { return !admin->micBusy(); }));
    runTask(std::move(carolMic), kLong);
    ASSERT_TRUE(admin->micEnabled()) << (admin->lastError()
                                             ? admin->lastError()->code().value_or(QString()).toStdString()
                                             : "");
    // Carol is an admin and not the owner, so this also shows that the right to mute everyone
    // isn't the owner's alone. Her own open microphone is the counter-check.
    ASSERT_TRUE(runTask(admin->muteEveryone(), kLong));
    ASSERT_TRUE(advanceUntil([&] { return !member->micEnabled(); }));
    EXPECT_TRUE(admin->micEnabled());

    // Alice removes Bob: his room closes as removed, his card says so and
    // his bar goes.
    ASSERT_TRUE(runTask(owner->removeParticipant(bobId), kLong));
    ASSERT_TRUE(advanceUntil([&] { return member->closed(); }));
    EXPECT_TRUE(member->removed());
    // Bob's card must not fall back to "Join meeting" after the removal, and it offers no button
    // to tap.
    ASSERT_TRUE(advanceUntil([&] { return cardLabel(bobPage, meetingId) == "Removed from meeting"; }));
    EXPECT_FALSE(cardIn(bobPage, meetingId)->areaByKey(QStringLiteral("meetingButton")));
    EXPECT_FALSE(bannerShown(bobPage));
    EXPECT_TRUE(owner->mediaConnected() && admin->mediaConnected()) << "the others are still in it";

    // Alice ends it: every controller closes, every card reads the end with
    // the final count, the bars go and nobody is in a call (the four clients
    // share this process's in-call flag, so it is read once all are out).
    ASSERT_TRUE(runTask(owner->endMeeting(), kLong));
    ASSERT_TRUE(advanceUntil([&] { return owner->closed() && admin->closed(); }));
    for (GroupChatScreen* page : {alicePage, bobPage, carolPage}) {
        ASSERT_TRUE(advanceUntil([&] { return cardLabel(page, meetingId) == "Ended" && !bannerShown(page); }))
            << cardLabel(page, meetingId).toStdString();
        // The beginning alone is compared, as what follows depends on how the meeting went.
        EXPECT_TRUE(cardStatus(page, meetingId).startsWith("Ended · ")) << cardStatus(page, meetingId).toStdString();
    }
    EXPECT_FALSE(inCallNotifier().value());
    save(window.get(), "meeting_end_to_end_ended");
}

TEST_F(MeetingsEndToEndTest, AnInvitationReachesDavesListHisJoinOpensTheRoomAndIgnoreChangesNothingElse)
{
    const QString groupId = addGroup({daveId});
    // Dave's list is open and his socket connected before the meeting begins, so the invitation
    // reaches him as a live event.
    openDavesList();
    GroupChatScreen* alicePage = openChat(*alice, groupId);
    const VoiceMeetingLaunch started =
        runTask(alicePage->groupDetail()->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong);
    ASSERT_EQ(started.status, VoiceMeetingLaunchStatus::roomReady);
    const std::shared_ptr<VoiceMeeting> owner = started.meeting;
    ASSERT_TRUE(advanceUntil([&] { return owner->mediaConnected(); }));

    // Alice invites Dave from the room: his list shows the banner.
    const std::optional<QStringList> invited = runTask(owner->invite({daveId}), kLong);
    ASSERT_TRUE(invited.has_value());
    EXPECT_EQ(*invited, QStringList{daveId});
    // The banner exists before any invitation and is shown and hidden, so one pointer serves the
    // whole test.
    MeetingInvitationBanner* banner = list->invitationJoin()->banner();
    ASSERT_TRUE(advanceUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->titleLabel()->text(), "Invited you to the voice meeting");
    EXPECT_EQ(banner->nameLabel()->text(), "Alice · Book club");
    EXPECT_EQ(banner->initial(), "A");
    save(list.get(), "meeting_end_to_end_invitation");

    // His Join opens the room, with audio, without waiting for approval.
    banner->joinButton()->click();
    EXPECT_TRUE(banner->joinButton()->isLoading());
    // While the join runs, Ignore has no action, so the invitation can't be dismissed from under
    // it.
    EXPECT_FALSE(banner->ignoreButton()->hasAction());
    // The list opens its room through the screen opener, so the meeting is looked for in
    // roomScreens(). The size of rooms goes into the failure text to show whether the other path
    // was taken instead.
    ASSERT_TRUE(advanceUntil([&] { return !roomScreens().opened.isEmpty(); }))
        << toasts.shown.join(" | ").toStdString() << " rooms " << rooms.size();
    const std::shared_ptr<VoiceMeeting> guest = roomScreens().opened.first();
    EXPECT_EQ(guest->meetingId(), owner->meetingId());
    ASSERT_TRUE(advanceUntil([&] { return guest->mediaConnected(); }));
    ASSERT_TRUE(advanceUntil([&] { return !banner->isVisible(); })) << "the joined invitation is dropped";

    // A second invitation, from another group's meeting: Ignore only hides it.
    const QString otherGroup =
        world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", "Hikers"}, {"members", QJsonArray{carolId, daveId}}, {"owner", carolId}})
            .id;
    // Alice isn't in this group, so its invitation has nothing to do with the meeting Dave sits
    // in.
    const QString otherMeeting = addMeeting(otherGroup);
    // The event is sent straight through the realtime server and not by an invitation from Carol's
    // client. Its payload has her display name and no group name, and the banner has to begin with
    // her name.
    realtime.admin("emit", {{"userId", daveId},
                            {"event", "meeting:me"},
                            {"payload", QJsonObject{{"action", "INVITED"},
                                                    {"conversationId", otherGroup},
                                                    {"meetingId", otherMeeting},
                                                    {"invitedBy", QJsonObject{{"displayName", "Carol"}}}}}});
    ASSERT_TRUE(advanceUntil([&] { return banner->isVisible(); }));
    EXPECT_TRUE(banner->nameLabel()->text().startsWith("Carol")) << banner->nameLabel()->text().toStdString();
    // The count is taken before the tap and compared afterwards, so joins made earlier don't
    // matter: Ignore must not add one.
    const int joins = requestCount("POST", meetingPath(otherMeeting, "/join"));
    banner->ignoreButton()->click();
    ASSERT_TRUE(advanceUntil([&] { return !banner->isVisible(); }));
    EXPECT_FALSE(list->invitationJoin()->pendingInvitation().has_value());
    EXPECT_EQ(requestCount("POST", meetingPath(otherMeeting, "/join")), joins);
    EXPECT_TRUE(guest->mediaConnected()) << "Dave's meeting goes on";
    EXPECT_FALSE(guest->closed());
    // Still one: the second invitation opened no room.
    EXPECT_EQ(roomScreens().opened.size(), 1);

    // Alice ends it: Dave's controller closes too.
    ASSERT_TRUE(runTask(owner->endMeeting(), kLong));
    ASSERT_TRUE(advanceUntil([&] { return guest->closed(); }));
    EXPECT_FALSE(inCallNotifier().value());
}

TEST_F(MeetingsEndToEndTest, AGroupCallJoinedFromTheBannerBesideAMinimisedMeetingKeepsTheInCallFlagUntilItEnds)
{
    registerGroupCallSlot();
    const QString groupId = addGroup();
    GroupChatScreen* alicePage = openChat(*alice, groupId);
    // This router is a child of the window and separate from the fixture's own. It stands beside
    // Alice's chat, so her banner stays visible while the call page is open.
    auto* callRouter = new AppRouter(window.get());
    callRouter->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    callRouter->go(QStringLiteral("/chats"));
    layout->addWidget(callRouter);
    // Router and dependencies are in place before the opener is set, because pushCallPage reads
    // both at the moment it is called.
    callPages().router = callRouter;
    callPages().deps = groupCallDeps(*alice);
    setGroupCallPageOpener(&pushCallPage);

    // Alice's meeting runs with its room put away.
    const VoiceMeetingLaunch started =
        runTask(alicePage->groupDetail()->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong);
    ASSERT_EQ(started.status, VoiceMeetingLaunchStatus::roomReady);
    const std::shared_ptr<VoiceMeeting> owner = started.meeting;
    ASSERT_TRUE(advanceUntil([&] { return owner->mediaConnected(); }));
    ASSERT_TRUE(advanceUntil(
        [&] { return bannerShown(alicePage) && bannerOf(alicePage)->actionButton()->text() == "Return to meeting"; }));
    // Checked here so that the later checks mean something: the flag is already up because of the
    // meeting, before there is any group call.
    EXPECT_TRUE(inCallNotifier().value());

    // Bob rings the group: Alice's chat shows the call's banner.
    GroupCallArgs callArgs;
    callArgs.conversationId = groupId;
    callArgs.title = QStringLiteral("Book club");
    callArgs.inviteeIds = QStringList{aliceId};
    const std::shared_ptr<GroupCall> bobsCall = GroupCall::create(groupCallDeps(*bob), callArgs);
    // Handed to the fixture before the call starts, so that TearDown disposes it even if a check
    // below ends the test early.
    groupCalls.push_back(bobsCall);
    runTask(bobsCall->start(true), kLong);
    ASSERT_EQ(bobsCall->status(), GroupCallStatus::ringing);
    const QString callId = bobsCall->callId().value_or(QString());
    OngoingGroupCallBanner* callBanner = alicePage->calls()->callBanner();
    ASSERT_NE(callBanner, nullptr);
    // The id is compared as well as the visibility, so a banner that is shown for some other call
    // doesn't end the wait.
    ASSERT_TRUE(advanceUntil([&] {
        return callBanner->isVisible() && alicePage->calls()->shownCall() &&
               alicePage->calls()->shownCall()->id == callId;
    }));
    EXPECT_EQ(callBanner->actionButton()->text(), "Join");

    // Her Join opens the group call page, which joins Bob's call.
    callBanner->actionButton()->click();
    ASSERT_TRUE(advanceUntil([&] { return !callPages().opened.isEmpty(); }));
    const QPointer<GroupCallScreen> callPage = callPages().opened.first();
    ASSERT_TRUE(callPage && callPage->call());
    EXPECT_EQ(callPage->args().callId, callId);
    // Both parts are needed: the call has to be running for Alice, and she and Bob make the two
    // participants. On a failure the text shows both sides' view of the call.
    ASSERT_TRUE(advanceUntil([&] {
        return callPage->call()->status() == GroupCallStatus::ongoing && callPage->call()->participants().size() == 2;
    })) << toString(callPage->call()->status()).toStdString()
        << " " << callPage->call()->participants().size() << " " << bobsCall->participants().size() << " "
        << toString(bobsCall->status()).toStdString();
    const std::shared_ptr<ActiveGroupCallSession> session = activeGroupCallSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->call(), callPage->call());
    EXPECT_FALSE(owner->closed()) << "the meeting goes on beside the call";

    // Alice ends her meeting: she is still in the call.
    ASSERT_TRUE(runTask(owner->endMeeting(), kLong));
    ASSERT_TRUE(advanceUntil([&] { return owner->closed() && !bannerShown(alicePage); }));
    EXPECT_TRUE(inCallNotifier().value()) << "the group call still runs";
    // Ten steps of 200 ms give two seconds on the manual clock. If ending the meeting lowered the
    // shared in-call flag a little later through a timer, the checks after the loop would catch
    // it.
    for (int step = 0; step < 10; ++step) {
        clock.advance(200ms);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(inCallNotifier().value());
    EXPECT_EQ(callPage->call()->status(), GroupCallStatus::ongoing);

    // Her hang-up ends the call: nobody is in a call any more.
    callPage->endCall();
    // The test holds its own reference to the session, so it can still ask whether it is disposed
    // after the global entry has been emptied.
    ASSERT_TRUE(advanceUntil([&] { return session->disposed(); }));
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    bobsCall->leave();
}

}  // namespace
}  // namespace quillo
