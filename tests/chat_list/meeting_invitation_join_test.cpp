// The conversation list's meeting invitation over two signed-in clients
// (Alice, whose list it is, and Bob) against the reference server, offscreen
// at 1280 x 720 on the manual clock: the banner over the chats tab and its
// texts, one join at a time with the buttons disabled, Ignore of a replaced
// invitation, an unlisted group read first, the meeting screen's exits (only
// a minimised meeting opens the group chat, which keeps the join's detail),
// a join awaiting approval, the other tabs, and screenshots.
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/views/meeting_invitation_banner.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/screens/chats/chat_list/chat_list_screen.h"
#include "lib/screens/chats/chat_list/meeting_invitation_join.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

#include <deque>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper limit passed to waitUntil and runTask for steps that depend on the server's answer.
constexpr auto kLong = std::chrono::seconds(15);

// A root navigator whose pushes stay open until the test answers them.
class AnsweringRouter : public RouterHooks {
public:
    // Grows in step with extras: entry i of both lists belongs to the same push. A test that reads
    // extras.first() has to clear both lists beforehand.
    QStringList pushes;
    QList<QVariant> extras;
    // One entry per push that is still waiting, oldest first. The stored entry is a copy of the
    // completer the push awaits, and completing that copy resumes the push, so copies share one
    // result.
    std::deque<Completer<QVariant>> open;

    void go(const QString&, const QVariant&) override {}
    QCoro::Task<QVariant> push(const QString& location, const QVariant& extra) override
    {
        pushes << location;
        extras << extra;
        Completer<QVariant> answer;
        // Must be stored before the co_await: the coroutine stops there, and answerAll() can only
        // reach completers that are already in the queue.
        open.push_back(answer);
        co_return co_await answer.future();
    }
    bool canPop() const override { return false; }
    void pop(const QVariant&) override {}
    void refresh() override {}
    QString currentLocation() const override { return QStringLiteral("/chats"); }
    void answerAll()
    {
        // Each entry leaves the queue before it is completed, because completing it can resume the
        // code that pushed, and that code may push again. The loop looks at the live queue, so
        // such a new push is answered too.
        while (!open.empty()) {
            Completer<QVariant> first = open.front();
            open.pop_front();
            first.complete(QVariant());
        }
    }
};

// The meeting screens the join pushes, each waiting for the test's exit.
struct MeetingScreens {
    // Keeps each meeting pushed since the last reset, also after its screen was answered, while
    // open holds the unanswered ones only. In a test with several joins the current meeting is
    // therefore last().
    QList<std::shared_ptr<VoiceMeeting>> meetings;
    std::deque<Completer<std::optional<VoiceMeetingScreenExit>>> open;
};

// The opener is a plain function with nothing captured, so its state lives in a function static.
// That state outlasts a single test, which is why SetUp assigns an empty value.
MeetingScreens& meetingScreens()
{
    static MeetingScreens screens;
    return screens;
}

// Stands in for showing the screen: it records the meeting and suspends until leaveMeetingScreen()
// supplies an exit. The meeting is taken by value, so the coroutine keeps its own reference while
// suspended.
QCoro::Task<std::optional<VoiceMeetingScreenExit>> pushMeetingScreen(std::shared_ptr<VoiceMeeting> meeting)
{
    meetingScreens().meetings << meeting;
    Completer<std::optional<VoiceMeetingScreenExit>> exit;
    meetingScreens().open.push_back(exit);
    const std::optional<VoiceMeetingScreenExit> answer = co_await exit.future();
    co_return answer;
}

void leaveMeetingScreen(std::optional<VoiceMeetingScreenExit> exit)
{
    // front() on an empty deque is undefined, so a call with no open screen fails the test and
    // returns here. ASSERT macros return without a value, hence the void return type.
    ASSERT_FALSE(meetingScreens().open.empty());
    auto first = meetingScreens().open.front();
    meetingScreens().open.pop_front();
    first.complete(exit);
}

// Runs the real list screen on Alice's client. The service locator supplies her repositories,
// while the router, the toasts and the meeting screen are replaced by recorders that the tests
// read and answer.
class MeetingInvitationJoinTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // The fixture owns the clock. The empty deleter lets the app hold it as a shared_ptr
        // without ever deleting it.
        setAppClock(std::shared_ptr<Clock>(&clock, [](Clock*) {}));
        setAppAnimationClock(animation);
        setRouterHooks(&router);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        meetingScreens() = {};
        setVoiceMeetingScreenOpener(&pushMeetingScreen);
        auto& locator = ServiceLocator::instance();
        ChatClient* own = alice.get();
        // The lambda builds a new model on each call, so a screen opened again within a test
        // starts from a freshly loaded list.
        locator.registerFactory<ChatListViewModel>([this] { return newList(*alice); });
        locator.registerFactoryParam<GroupDetailViewModel, GroupConversation>([this, own](GroupConversation group) {
            auto detail = std::make_shared<GroupDetailViewModel>(std::move(group), groupsOf(*own), nullptr);
            // Keeping a reference to each detail lets a test check isDisposed() after the join has
            // let go of it, and lets TearDown dispose those that remain.
            details << detail;
            return detail;
        });
        locator.registerSingleton<GroupRepository>(groupsOf(*alice));
        locator.registerSingleton<ApiClient>(alice->api);
        locator.registerSingleton<SocketService>(alice->socket);
        locator.registerSingleton<DirectConversationCache>(alice->cache);
        setLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    void TearDown() override
    {
        // The order matters. Leaving a meeting screen with no exit value opens the group chat,
        // which is a new push, so the router is answered after the screens. Settling may bring
        // further pushes, so it is answered a second time.
        while (!meetingScreens().open.empty())
            leaveMeetingScreen(std::nullopt);
        router.answerAll();
        screen.reset();
        settle();
        router.answerAll();
        settle();
        // The recorded route arguments hold references to group details, so they are dropped
        // before the details are disposed.
        router.extras.clear();
        // The join or a test may already have disposed some of these, so dispose() has to accept a
        // second call.
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        // The locator outlives the test, and these registrations capture the fixture or hold parts
        // of Alice's client. Left in place, they would reach the next test.
        auto& locator = ServiceLocator::instance();
        locator.unregister<ChatListViewModel>();
        locator.unregister<GroupDetailViewModel>();
        locator.unregister<GroupRepository>();
        locator.unregister<ApiClient>();
        locator.unregister<SocketService>();
        locator.unregister<DirectConversationCache>();
        setVoiceMeetingScreenOpener({});
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        setRouterHooks(nullptr);
        TwoClientChatTest::TearDown();
        setAppAnimationClock(nullptr);
        // The pointer set in SetUp does not keep the clock alive, so it is withdrawn before the
        // fixture is destroyed.
        setAppClock(nullptr);
        appLocaleNotifier().setValue(std::nullopt);
    }
    // Each call makes a separate repository over the same api, http and store. The list, each
    // group detail and the locator therefore have their own object but share the client's stored
    // data.
    std::shared_ptr<GroupRepository> groupsOf(ChatClient& client)
    {
        return std::make_shared<GroupRepository>(client.api, client.http, client.store);
    }
    std::shared_ptr<ChatListViewModel> newList(ChatClient& client)
    {
        ChatListServices services;
        services.conversationRepository = client.conversations;
        services.chatRepository = client.chat;
        services.friendsRepository = std::make_shared<FriendsRepository>(client.api, client.remarks);
        services.blockRepository = std::make_shared<BlockRepository>(client.api);
        services.appIconBadge = client.badge;
        services.wallpaperCache = wallpapers;
        services.remarkStore = client.remarks;
        services.groupRepository = groupsOf(client);
        services.clock = &clock;
        return std::make_shared<ChatListViewModel>(std::move(services));
    }
    static void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
        QCoreApplication::processEvents();
    }
    void open()
    {
        screen = std::make_unique<ChatListScreen>(0);
        screen->resize(1280, 720);
        screen->show();
        // Both conditions are needed: after a first load hasLoadedOnce() stays of no help in
        // telling whether another load is still running.
        ASSERT_TRUE(waitUntil([&] { return vm()->hasLoadedOnce() && !vm()->isLoading(); }, kLong));
        // Invitations arrive over the socket, so it is connected before a test emits any. An event
        // sent earlier could find no listener.
        runTask(alice->chat->ensureSocketConnected(), kLong);
        settle();
        QCoreApplication::processEvents();
    }
    // These accessors go through the current screen each time, since the screenshot test replaces
    // it. They need open() to have run, and a pointer kept from an earlier screen must not be
    // reused.
    ChatListViewModel* vm() const { return screen->viewModel(); }
    MeetingInvitationJoin* join() const { return screen->invitationJoin(); }
    MeetingInvitationBanner* banner() const { return join()->banner(); }
    // Creates the group directly in the server's world. A list that has already loaded does not
    // learn of it here: a test either adds the group before open(), refreshes afterwards, or wants
    // it unlisted.
    QString addGroup(const QString& name)
    {
        return world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", name}, {"members", QJsonArray{aliceId, bobId}}, {"owner", bobId}})
            .id;
    }
    // Seeds one meeting and returns its id, the single string in the answer's "meetings" array.
    // With "FREE" a join leads straight to a meeting screen, with "APPROVAL" it ends in a waiting
    // request.
    QString addMeeting(const QString& groupId, const QString& joinMode = "FREE")
    {
        const QJsonObject meeting{{"conversationId", groupId}, {"joinMode", joinMode}};
        return admin.call("POST", "/__admin/calls-meetings/seed", QJsonObject{{"meetings", QJsonArray{meeting}}})
            .toObject()
            .value("meetings")
            .toArray()
            .first()
            .toString();
    }
    // Bob invites Alice: the server's "meeting:me" reaches her list.
    void invite(const QString& groupId, const QString& meetingId, const QString& inviter = "Bob")
    {
        realtime.admin("emit", {{"userId", aliceId},
                                {"event", "meeting:me"},
                                {"payload", QJsonObject{{"action", "INVITED"},
                                                        {"conversationId", groupId},
                                                        {"meetingId", meetingId},
                                                        {"invitedBy", QJsonObject{{"displayName", inviter}}}}}});
        // Compares the meeting id, not just the presence of an invitation. When "m2" follows "m1"
        // for the same group, a presence check would succeed at once on "m1", and the test would
        // go on before the replacement.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto held = vm()->invitationFor(groupId);
                return held && held->meetingId == meetingId;
            },
            kLong));
        settle();
        QCoreApplication::processEvents();
    }
    std::optional<MeetingInvitation> shownInvitation() const { return join()->pendingInvitation(); }
    void save(const QString& name)
    {
        // Lets pending layout and language changes take effect before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen->grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    std::shared_ptr<ChatWallpaperCache> wallpapers = std::make_shared<ChatWallpaperCache>();
    AnsweringRouter router;
    RecordingToasts toasts;
    std::unique_ptr<ChatListScreen> screen;
    QList<std::shared_ptr<GroupDetailViewModel>> details;
};

TEST(MeetingInvitationBannerTexts, TheNameLineAndTheJoiningState)
{
    struct Case {
        const char* inviter;
        const char* title;
        bool chinese;
        const char* line;
    };
    // Blank counts as missing, and outer spaces are trimmed: "  " with "Hikers" gives "Someone ·
    // Hikers". With an empty title the separator goes as well, so " Bob " gives just "Bob".
    const QList<Case> cases = {
        {"Bob", "Hikers", false, "Bob · Hikers"},
        {"  ", "Hikers", false, "Someone · Hikers"},
        {"", "", true, "某人"},
        {" Bob ", "", false, "Bob"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingInvitationBanner::nameLine(c.inviter, c.title, c.chinese), QString::fromUtf8(c.line));
    MeetingInvitationBannerConfig config;
    config.inviterName = "Bob";
    int joins = 0;
    config.onJoin = [&] { ++joins; };
    config.joining = true;
    MeetingInvitationBanner banner(config);
    EXPECT_FALSE(banner.joinButton()->isEnabled());
    EXPECT_FALSE(banner.ignoreButton()->isEnabled());
    // The banner is never shown in this test, so isVisible() would be false for the spinner in
    // either state. isHidden() reads the widget's own flag and does tell them apart.
    EXPECT_FALSE(banner.spinner()->isHidden());
    config.joining = false;
    banner.setConfig(config);
    EXPECT_TRUE(banner.joinButton()->isEnabled());
    EXPECT_TRUE(banner.spinner()->isHidden());
    banner.joinButton()->click();
    EXPECT_EQ(joins, 1);
}

TEST_F(MeetingInvitationJoinTest, OneJoinRunsAtATimeWithTheButtonsDisabled)
{
    // Both groups exist before open(), so the first load lists them and the banner can show their
    // titles.
    const QString first = addGroup("Hikers");
    const QString second = addGroup("Readers");
    const QString meeting = addMeeting(first);
    const QString other = addMeeting(second);
    open();
    invite(first, meeting);
    invite(second, other, "Carol");
    ASSERT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->titleLabel()->text(), "Invited you to the voice meeting");
    EXPECT_EQ(banner()->nameLabel()->text(), "Bob · Hikers") << "the first pending invitation shows";
    EXPECT_LE(banner()->width(), MeetingInvitationBanner::kMaxWidth);
    EXPECT_EQ(banner()->y(), MeetingInvitationJoin::kTop);

    // Delays the server's answer, so the checks down to joinCount() run while the first join is
    // still under way.
    hold("POST", "/api/meetings/" + meeting + "/join", 400);
    banner()->joinButton()->click();
    EXPECT_FALSE(banner()->joinButton()->isEnabled());
    EXPECT_FALSE(banner()->ignoreButton()->isEnabled());
    // Qt ignores click() on a disabled button, so this covers the button only. The direct call
    // below goes past the button, for another group, and covers the join's own rule of one at a
    // time.
    banner()->joinButton()->click();
    join()->joinInvitedMeeting(*vm()->invitationFor(second));
    EXPECT_EQ(join()->joinCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !meetingScreens().meetings.isEmpty(); }, kLong));
    EXPECT_EQ(meetingScreens().meetings.first()->meetingId(), meeting);
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meeting + "/join"), 1);
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + other + "/join"), 0);
    EXPECT_FALSE(vm()->invitationFor(first).has_value()) << "a ready room consumes the invitation";
    // The key is released once the meeting screen is up, not when it closes: the screen is still
    // open at this point.
    EXPECT_TRUE(join()->joiningInvitationKeys().isEmpty());
    leaveMeetingScreen(VoiceMeetingScreenExit::left);
    settle();
    EXPECT_TRUE(router.pushes.isEmpty());
    EXPECT_EQ(join()->joiningGroupDetail(), nullptr);
    // The refused second join made no detail. The one that exists belonged to the first join, and
    // as no chat took it over, it was disposed on leaving.
    ASSERT_EQ(details.size(), 1);
    EXPECT_TRUE(details.first()->isDisposed()) << "the join's detail ends with it";
    EXPECT_EQ(banner()->nameLabel()->text(), "Carol · Readers") << "the next invitation shows";
}

TEST_F(MeetingInvitationJoinTest, IgnoreOfAReplacedInvitationChangesNothing)
{
    const QString group = addGroup("Hikers");
    open();
    invite(group, "m1");
    // A copy taken while "m1" is current. After the next invite() the model holds "m2" for the
    // same group, so this copy stands for a banner click that comes too late.
    const MeetingInvitation old = *vm()->invitationFor(group);
    invite(group, "m2");
    int changes = 0;
    // Connected after both invitations have arrived, so their own change signals are not counted.
    const QMetaObject::Connection counting = QObject::connect(vm(), &ViewModelBase::changed, [&] { ++changes; });
    join()->ignoreInvitation(old);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(vm()->dismissedInvitationKeys().isEmpty());
    ASSERT_TRUE(shownInvitation().has_value());

    const MeetingInvitation current = *vm()->invitationFor(group);
    banner()->ignoreButton()->click();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(vm()->dismissedInvitationKeys().contains(current.key()));
    EXPECT_FALSE(banner()->isVisible());
    // Ignoring records the key and hides the banner but does not remove the invitation. A later
    // invitation with a different key is therefore unaffected.
    EXPECT_TRUE(vm()->invitationFor(group).has_value()) << "the invitation stays known";
    join()->ignoreInvitation(current);
    // The lambda writes to a local variable, while the list model lives on until TearDown. The
    // connection must end before the variable does.
    QObject::disconnect(counting);
    EXPECT_EQ(changes, 1) << "an ignored invitation is not ignored twice";
}

TEST_F(MeetingInvitationJoinTest, TheMeetingScreensExitDecidesWhetherTheGroupChatOpens)
{
    struct Case {
        const char* name;
        std::optional<VoiceMeetingScreenExit> exit;
        bool opensChat;
    };
    // Closing the screen without a value is treated like minimising: both open the chat, while
    // ended and left do not.
    const QList<Case> cases = {
        {"ended", VoiceMeetingScreenExit::ended, false},
        {"left", VoiceMeetingScreenExit::left, false},
        {"minimised", VoiceMeetingScreenExit::minimized, true},
        {"closed without a choice", std::nullopt, true},
    };
    open();
    for (const Case& c : cases) {
        const QString group = addGroup(QString::fromLatin1(c.name));
        const QString meeting = addMeeting(group);
        // The group was added after the list loaded, so it is listed here first. Otherwise this
        // would turn into the unlisted-group case.
        runTask(vm()->refresh(), kLong);
        invite(group, meeting);
        router.pushes.clear();
        router.extras.clear();
        banner()->joinButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !meetingScreens().open.empty(); }, kLong)) << c.name;
        // Taken while the join still holds it. The extra reference keeps the object available for
        // the isDisposed() checks after the join has dropped it.
        const std::shared_ptr<GroupDetailViewModel> detail = join()->joiningGroupDetail();
        ASSERT_NE(detail, nullptr) << c.name;
        if (c.exit == VoiceMeetingScreenExit::ended)
            startDetached(meetingScreens().meetings.last()->close(), "test", "close");
        if (c.exit == VoiceMeetingScreenExit::left)
            startDetached(meetingScreens().meetings.last()->close(true), "test", "leave");
        leaveMeetingScreen(c.exit);
        QCoreApplication::processEvents();
        if (!c.opensChat) {
            // Nothing signals that a push did not happen, so pending work is run to its end before
            // the list is expected to be empty.
            settle();
            EXPECT_TRUE(router.pushes.isEmpty()) << c.name;
            EXPECT_TRUE(detail->isDisposed()) << c.name;
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !router.pushes.isEmpty(); }, kLong)) << c.name;
        EXPECT_EQ(router.pushes, QStringList{"/group-chat"}) << c.name;
        const auto args = router.extras.first().value<GroupChatRouteArgs>();
        EXPECT_EQ(args.group->id, group) << c.name;
        EXPECT_EQ(args.groupDetail, detail) << c.name << ": the chat takes over the join's detail";
        ASSERT_FALSE(args.groupRows.isEmpty());
        EXPECT_EQ(args.groupRows.last()->id, group) << c.name << ": the group comes last";
        EXPECT_EQ(join()->joiningGroupDetail(), nullptr) << c.name;
        // Answering the push means the chat has closed. Even then the list must not dispose the
        // detail, because ownership went to the chat with the route arguments, so the test
        // disposes it itself.
        router.answerAll();
        settle();
        EXPECT_FALSE(detail->isDisposed()) << c.name << ": the list no longer disposes it";
        EXPECT_TRUE(join()->joiningInvitationKeys().isEmpty()) << c.name;
        // The meeting still runs in the app's slot; the next case joins another.
        detail->dispose();
    }
}

TEST_F(MeetingInvitationJoinTest, AnUnlistedGroupIsReadFromTheServerFirst)
{
    // Opened before the group exists, which is what keeps the group out of the loaded list.
    open();
    const QString group = addGroup("Late group");
    const QString meeting = addMeeting(group);
    // The list's own fetch of the invited group is slow: the join reads it.
    hold("GET", "/api/conversations/" + group, 300);
    // Sent without invite() for two reasons: the payload has no inviter, which gives "Someone",
    // and invite() settles, which could let the list's delayed fetch finish and list the group
    // before the join.
    realtime.admin(
        "emit", {{"userId", aliceId},
                 {"event", "meeting:me"},
                 {"payload", QJsonObject{{"action", "INVITED"}, {"conversationId", group}, {"meetingId", meeting}}}});
    ASSERT_TRUE(waitUntil([&] { return vm()->invitationFor(group).has_value(); }, kLong));
    QCoreApplication::processEvents();
    ASSERT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->nameLabel()->text(), "Someone") << "no title while the group is not listed";
    banner()->joinButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !meetingScreens().meetings.isEmpty(); }, kLong));
    EXPECT_GE(requestCount("GET", "/api/conversations/" + group), 2) << "the list's fetch and the join's";
    EXPECT_EQ(meetingScreens().meetings.first()->conversationId(), group);
    leaveMeetingScreen(VoiceMeetingScreenExit::left);
    settle();
}

TEST_F(MeetingInvitationJoinTest, AJoinAwaitingApprovalConsumesTheInvitationAndSaysSo)
{
    const QString group = addGroup("Hikers");
    const QString meeting = addMeeting(group, "APPROVAL");
    open();
    invite(group, meeting);
    // Clears earlier toasts, so the whole recorded list can be compared with the single expected
    // text.
    toasts.shown.clear();
    banner()->joinButton()->click();
    settle();
    EXPECT_EQ(toasts.shown, QStringList{"Join request sent, waiting for admin approval"});
    EXPECT_FALSE(vm()->invitationFor(group).has_value());
    EXPECT_TRUE(meetingScreens().meetings.isEmpty());
    EXPECT_FALSE(banner()->isVisible());

    // A meeting that is gone fails with the server's text.
    const QString other = addGroup("Readers");
    // No meeting with this id was seeded, so the join request fails. Only the number of toasts is
    // checked, since the wording is the server's.
    invite(other, "gone");
    toasts.shown.clear();
    banner()->joinButton()->click();
    settle();
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_TRUE(vm()->invitationFor(other).has_value()) << "a failed join keeps the invitation";
}

TEST_F(MeetingInvitationJoinTest, AnotherTabHidesTheBannerAndScreenshots)
{
    const QString group = addGroup("Weekend hikers");
    open();
    // This test never joins, so the meeting id need not exist on the server.
    invite(group, "m1", "Bob");
    ASSERT_TRUE(banner()->isVisible());
    screen->selectTab(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner()->isVisible());
    // The pending invitation depends on the selected tab, while the model keeps what it received.
    // Going back to the first tab shows the banner again without a new event.
    EXPECT_FALSE(shownInvitation().has_value());
    screen->selectTab(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(banner()->isVisible());

    for (const char* language : {"en", "zh"}) {
        for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
            // The old screen goes before the language and theme change, so each picture shows a
            // screen built under its own settings. Its replacement has a new list model, so the
            // invitation is sent again.
            screen.reset();
            settle();
            setLanguage(language);
            applyAppTheme(theme);
            open();
            invite(group, "m1", "Bob");
            save(QStringLiteral("meeting_invitation_") + QString::fromLatin1(language) +
                 (theme == Brightness::Dark ? "_dark" : "_light"));
        }
    }
    // The theme is app-wide and TearDown does not restore it, so a later suite would otherwise
    // start dark.
    applyAppTheme(Brightness::Light);
}

}  // namespace
