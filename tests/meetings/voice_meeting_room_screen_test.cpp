// The meeting room page and its settings sheet offscreen, over real
// controllers of owner Alice, member Bob and admin Carol against the
// reference server and the test SFU (inside the test network namespace):
// the header each role sees, the closes of the controller, Leave, the
// invite toasts, the refused microphone, minimise and reopen, the
// connection error and the page opened elsewhere, the settings sheet's
// choices, Mute everyone and End meeting. Screenshots in both themes and
// both languages.
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/meetings/views/meeting_invite_screen.h"
#include "lib/meetings/views/meeting_room_header.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/meetings/views/voice_meeting_control_bar.h"
#include "lib/meetings/views/voice_meeting_requests_panel.h"
#include "lib/meetings/views/voice_meeting_screen.h"
#include "lib/meetings/views/voice_meeting_settings_sheet.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/meetings/live_meeting_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

using namespace std::chrono_literals;

// Changes a process-wide notifier, not one window. Checks that read a label after a switch call
// processEvents first, so that queued relabelling has run before the text is compared.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Sets the notifier and applies the theme as well. TearDown goes back to light because both
// outlive the test.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

// Stands in for the confirmation dialog: it shows nothing, keeps what was asked and replies with a
// scripted answer. A test that checks for no confirmation can look at the empty titles list.
class ConfirmingDialogs : public DialogHooks {
public:
    // Read when a confirmation is requested, so a test sets it before the click that leads there.
    bool answer = true;
    QStringList titles;
    QList<ConfirmDialogRequest> requests;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        titles << request.title;
        requests << request;
        // There is no suspension before this point, so the asker gets its reply without any dialog
        // appearing or the event loop turning.
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// Waits for a pushed page to be popped and keeps its result. The coroutine holds its own share of
// the list, so a push that finishes late still writes to live memory even if the RoomWindow is
// gone.
QCoro::Task<void> recordExit(QCoro::Task<QVariant> pushed, std::shared_ptr<QList<QVariant>> into)
{
    const QVariant value = co_await std::move(pushed);
    into->append(value);
}

using ScreenExit = std::optional<std::optional<VoiceMeetingScreenExit>>;

// Fills a double optional. The outer one stays empty until the task finishes; the inner one is
// empty when the page closed without a result. A back gesture thus ends as a set outer value
// holding nullopt, which differs from "still open".
QCoro::Task<void> recordScreenExit(QCoro::Task<std::optional<VoiceMeetingScreenExit>> task,
                                   std::shared_ptr<ScreenExit> into)
{
    const std::optional<VoiceMeetingScreenExit> exit = co_await std::move(task);
    *into = exit;
}

// One user's window: a router on "/chats" with the room pushed over it.
struct RoomWindow {
    // Owns the whole widget tree. The router below is a raw pointer because the layout makes it a
    // child of this window, and it is destroyed with it.
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    // Turns null by itself when the popped page is deleted, so a test can tell a deleted page from
    // a live one instead of keeping a dangling pointer.
    QPointer<VoiceMeetingRoomScreen> page;
    // Shared with the recordExit coroutine started in openRoom. It stays empty for as long as the
    // room is on the router.
    std::shared_ptr<QList<QVariant>> exits = std::make_shared<QList<QVariant>>();

    // Gives nullopt both when nothing was popped yet and when the page was popped without a known
    // result. Tests that need to tell these apart look at whether exits is empty.
    std::optional<VoiceMeetingScreenExit> exit() const
    {
        return exits->isEmpty() ? std::nullopt : VoiceMeetingRoomScreen::exitOf(exits->first());
    }
    // Returns the first visible descendant of the type, or null. Hidden widgets are skipped, so a
    // sheet that has closed but still waits for deletion counts as gone.
    template <typename T> T* find() const
    {
        for (T* found : window->findChildren<T*>()) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }
    // The same visible-only search by object name, used for dialog buttons that the page offers no
    // accessor for.
    QAbstractButton* button(const QString& name) const
    {
        for (QAbstractButton* found : window->findChildren<QAbstractButton*>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }
};

// Collects names from participant rows only. Other panel items, such as join request rows, fail
// the cast and are left out, so the size of the list is the number of participants shown.
QStringList rowNames(const VoiceMeetingRequestsPanel& panel)
{
    QStringList names;
    for (int i = 0; i < panel.itemCount(); ++i) {
        if (auto* row = qobject_cast<MeetingParticipantRow*>(panel.itemAt(i)))
            names << row->row().name;
    }
    return names;
}

class RoomMembers : public Participants {
public:
    RoomMembers() : Participants(QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS))
    {
        // Reports trouble in the helper as a non-fatal test failure, so it shows up in the test's
        // result while the test goes on to its own checks.
        failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
};

class VoiceMeetingRoomScreenTest : public LiveMeetingTest {
protected:
    void SetUp() override
    {
        LiveMeetingTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before anything is built on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        useLanguage("en");
        useTheme(Brightness::Light);
        // The toast controller is a singleton. It is reset before the recording presenter is
        // attached, so toasts from an earlier test can't appear in this one's list.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // The hook is a plain pointer to a fixture member, which is why TearDown clears it before
        // the fixture is destroyed.
        setDialogHooks(&dialogs);
        // The default is a granted microphone, but it matters only to controllers that are given
        // this fixture's permission service through setPermissions.
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
    }
    // The order matters: pages are popped while their routers, hooks and controllers still exist,
    // then the hooks into the routers are dropped, then the windows go, and the base fixture is
    // torn down last.
    void TearDown() override
    {
        for (const auto& room : rooms) {
            // Popping down to the root page lets each pending push finish, so its recordExit
            // coroutine ends instead of staying suspended after the window is destroyed.
            while (room->router->canPop())
                room->router->pop();
        }
        settle();
        // The minimise test points this hook at a router inside a RoomWindow, so it is cleared
        // before rooms.clear() destroys that router.
        setRouterHooks(nullptr);
        setVoiceMeetingRoomOpener({});
        setVoiceMeetingScreenOpener({});
        rooms.clear();
        // Qt does not run deleteLater deletions in a plain processEvents call, so they are flushed
        // by hand while the dialog hooks, the toast presenter and the base fixture still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        useLanguage("en");
        useTheme(Brightness::Light);
        LiveMeetingTest::TearDown();
    }

    // Builds a 400 by 800 window for one user and pushes the room over "/chats". The meeting must
    // already be joined; the page is only handed the controller.
    RoomWindow& openRoom(const std::shared_ptr<VoiceMeeting>& meeting)
    {
        auto room = std::make_unique<RoomWindow>();
        room->window = std::make_unique<QWidget>();
        room->window->resize(400, 800);
        auto* layout = new QVBoxLayout(room->window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        room->router = new AppRouter(room->window.get());
        room->router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(room->router);
        // The root page goes in first, so the router's depth is 2 with the room open and 1 after
        // it is popped. The exit tests rely on that 1 to show that the chats remain.
        room->router->go(QStringLiteral("/chats"));
        // Shown before the page is pushed, because isVisible is false for children of a hidden
        // window and the find and button helpers would then return nothing.
        room->window->show();
        auto* page = new VoiceMeetingRoomScreen(meeting);
        room->page = page;
        // The page is pushed while this argument is evaluated. The detached task then waits in the
        // background for its result, so openRoom returns with the room still open.
        startDetached(recordExit(room->router->pushPage(page), room->exits), QStringLiteral("test"),
                      QStringLiteral("room"));
        QCoreApplication::processEvents();
        rooms.push_back(std::move(room));
        // The vector holds unique pointers, so this reference stays valid when later calls grow
        // the vector. The End meeting test keeps three of them at once.
        return *rooms.back();
    }
    // Waits while moving the fixture's clock by 200 ms at each check, for conditions that depend
    // on timers running on that clock. A one-second timer is due after five checks. Plain
    // waitUntil leaves the clock alone.
    bool advanceUntil(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                clock.advance(200ms);
                QCoreApplication::processEvents();
                return condition();
            },
            kLong);
    }
    // A few more turns of the loop, for what must not happen.
    void turn()
    {
        // Ten steps of 50 ms move the clock by half a second in all. Deferred deletions run too,
        // so closed sheets and popped pages are really gone before a test checks for them.
        for (int i = 0; i < 10; ++i) {
            clock.advance(50ms);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Writes four pictures, one for each pair of theme and language, such as
    // meeting_room_member_light_en.png. It ends in English and light whatever was set before, so a
    // caller must not count on its own language afterwards.
    void shoot(QWidget* window, const QString& name)
    {
        const QString folder = screenshotFolder();
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* language : {"en", "zh"}) {
                useTheme(brightness);
                useLanguage(language);
                // Lets queued relabelling and layout finish first; otherwise the picture could
                // still show the previous language.
                QCoreApplication::processEvents();
                const QString theme = brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
                const QString file = QStringLiteral("%1_%2_%3.png").arg(name, theme, QString::fromLatin1(language));
                EXPECT_TRUE(window->grab().save(QDir(folder).filePath(file)));
            }
        }
        useLanguage("en");
        useTheme(Brightness::Light);
        QCoreApplication::processEvents();
    }
    // Opens the sheet with a real click on the header. Returns null if this role has no settings
    // button or the sheet does not appear in time, so callers assert on the result.
    VoiceMeetingSettingsSheet* openSettingsOf(RoomWindow& room)
    {
        MeetingHeaderIconButton* settings = room.page->header()->settingsButton();
        if (!settings)
            return nullptr;
        QTest::mouseClick(settings, Qt::LeftButton);
        VoiceMeetingSettingsSheet* sheet = nullptr;
        // The condition also stores what it found. On a timeout sheet is still null, which is why
        // the result of the wait itself isn't needed.
        waitUntil([&] { return (sheet = room.find<VoiceMeetingSettingsSheet>()) != nullptr; }, kLong);
        return sheet;
    }
    // The fallback passed to errorMessageOf when a test works out which toast to expect from the
    // controller's last error.
    QString generic() const { return QStringLiteral("Something went wrong. Please try again."); }

    RecordingToasts toasts;
    ConfirmingDialogs dialogs;
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    // Initialised from platform, so it has to stay declared after it: members are initialised in
    // the order of declaration.
    std::shared_ptr<PermissionService> permissions = std::make_shared<PermissionService>(platform);
    // Declared last and therefore destroyed first, so even without TearDown's clear() the windows
    // would go before the toasts, dialogs and permissions above.
    std::vector<std::unique_ptr<RoomWindow>> rooms;
};

// ------------------------------------------------------ header and count

TEST_F(VoiceMeetingRoomScreenTest, EachRoleSeesItsHeaderButtonsAndTheMeetingsOwnCount)
{
    const QStringList waiting = world.addUsers({"Dave", "Erin", "Finn"});
    // The three extra users belong to the group but never join. They exist to be the pending join
    // requests that give the managers' badge its number.
    const QString groupId = addGroup(waiting);
    // Two counted elsewhere before the three of us join: 5 in all, 3 rows.
    const QString meetingId = addMeeting(
        groupId,
        {{"participantCount", 2},
         {"members", QJsonObject{{waiting[0], "REQUESTED"}, {waiting[1], "REQUESTED"}, {waiting[2], "REQUESTED"}}}});
    auto owner = joinLive(*alice, groupId, meetingId);
    auto adminMeeting = joinLive(*carol, groupId, meetingId);
    // Bob comes last: his join answers the count of five.
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(owner && member && adminMeeting);

    RoomWindow& bobRoom = openRoom(member);
    // The two numbers are meant to differ: three rows for Alice, Bob and Carol, and a count of 2 +
    // 3 = 5 from the meeting record. A title built from the rows would read 3.
    ASSERT_TRUE(advanceUntil([&] {
        return bobRoom.page->panel() && rowNames(*bobRoom.page->panel()).size() == 3 &&
               member->meeting().participantCount == 5;
    })) << rowNames(*bobRoom.page->panel()).join(", ").toStdString()
        << " count " << member->meeting().participantCount;
    MeetingRoomHeader* header = bobRoom.page->header();
    EXPECT_EQ(header->nameLabel()->text(), "Book club");
    EXPECT_EQ(header->titleLabel()->text(), "Voice meeting · 5 participants") << "the record's count, not the rows";
    EXPECT_TRUE(header->inviteButton()->isVisible());
    EXPECT_EQ(header->inviteButton()->toolTip(), "Invite");
    EXPECT_EQ(header->settingsButton(), nullptr) << "a member has no meeting settings";
    EXPECT_EQ(header->height(), 64);
    useLanguage("zh");
    QCoreApplication::processEvents();
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("语音会议 · 5 人参与"));
    EXPECT_EQ(header->inviteButton()->toolTip(), QStringLiteral("邀请"));
    useLanguage("en");
    shoot(bobRoom.window.get(), "meeting_room_member");

    RoomWindow& aliceRoom = openRoom(owner);
    // Waits for the requests to reach the controller first, because the badge checked below shows
    // their number.
    ASSERT_TRUE(advanceUntil([&] { return owner->joinRequests().items.size() == 3; }));
    MeetingHeaderIconButton* settings = aliceRoom.page->header()->settingsButton();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->toolTip(), "Meeting settings");
    ASSERT_NE(settings->badge(), nullptr);
    EXPECT_EQ(settings->badge()->text(), "3");
    EXPECT_TRUE(settings->badge()->isVisible());
    // The badge sticks out of the button's corner, 3 pixels above its top and 2 beyond its right
    // edge. A button with top 10 and right edge 390 has a badge with top 7 and right edge 392.
    EXPECT_EQ(settings->badge()->geometry().top(), settings->geometry().top() - 3);
    EXPECT_EQ(settings->badge()->geometry().right(), settings->geometry().right() + 2);
    EXPECT_GE(settings->badge()->width(), 19);
    shoot(aliceRoom.window.get(), "meeting_room_admin_requests");

    // The count is shown in full.
    MeetingCountBadge large(120);
    EXPECT_EQ(large.text(), "120");
    // One digit gets the width of 19 and longer numbers widen the badge, so 120 is neither cut off
    // nor shortened.
    EXPECT_GT(large.width(), 19);
    EXPECT_EQ(MeetingCountBadge(1).width(), 19);

    // Carol's header is a manager's too.
    RoomWindow& carolRoom = openRoom(adminMeeting);
    ASSERT_NE(carolRoom.page->header()->settingsButton(), nullptr);

    // Every request rejected: no badge any more.
    for (const QString& name : {QStringLiteral("Dave"), QStringLiteral("Erin"), QStringLiteral("Finn")}) {
        // The row is looked up again for each name, since the panel's items can change after a
        // rejection. The click waits until the reject button is enabled and no other review is
        // running.
        MeetingRequestRow* request = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            VoiceMeetingRequestsPanel* panel = aliceRoom.page->panel();
            // The panel can be null, as it is while the connection error is shown, so it is
            // checked on each pass of the loop.
            for (int i = 0; panel && i < panel->itemCount(); ++i) {
                auto* row = qobject_cast<MeetingRequestRow*>(panel->itemAt(i));
                if (row && row->nameLabel()->text() == name && row->rejectButton()->isEnabled())
                    request = row;
            }
            return request != nullptr && !owner->reviewingUserId().has_value();
        })) << name.toStdString();
        QTest::mouseClick(request->rejectButton(), Qt::LeftButton);
        // The review must be over before the next name is tried, so that each rejection is handled
        // by itself.
        ASSERT_TRUE(advanceUntil([&] { return !owner->reviewingUserId().has_value(); }));
    }
    // The button is fetched from the header at each check, so the test doesn't depend on the
    // header keeping the same button when the number reaches zero.
    ASSERT_TRUE(advanceUntil([&] { return aliceRoom.page->header()->settingsButton()->badge() == nullptr; }));
    EXPECT_EQ(aliceRoom.page->header()->settingsButton()->count(), 0);
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(" | ").toStdString();
}

// ----------------------------------------------------------------- exits

TEST_F(VoiceMeetingRoomScreenTest, ARemovalOrAnEndElsewherePopsTheRoomOnceWithEnded)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joinLive(*alice, groupId, meetingId);
    auto member = joinLive(*bob, groupId, meetingId);
    auto adminMeeting = joinLive(*carol, groupId, meetingId);
    ASSERT_TRUE(owner && member && adminMeeting);
    RoomWindow& bobRoom = openRoom(member);
    RoomWindow& carolRoom = openRoom(adminMeeting);

    // Bob is removed through the owner's controller, so his own page has to learn of it from
    // outside. No button is pressed in his window.
    ASSERT_TRUE(runTask(owner->removeParticipant(bobId), kLong));
    ASSERT_TRUE(advanceUntil([&] { return !bobRoom.exits->isEmpty(); }));
    EXPECT_TRUE(member->closed());
    EXPECT_EQ(bobRoom.exit(), VoiceMeetingScreenExit::ended);
    // Gives a second pop the chance to happen. Without these turns the checks for one exit and for
    // the remaining chats page could pass too early.
    turn();
    EXPECT_EQ(bobRoom.exits->size(), 1) << "popped once";
    EXPECT_EQ(bobRoom.router->depth(), 1) << "the chats are left";

    // Carol has her settings open when the meeting ends: the sheet goes too.
    ASSERT_NE(openSettingsOf(carolRoom), nullptr);
    // The end comes while a sheet lies over Carol's room. Both must go, and her room must still
    // report ended exactly once.
    ASSERT_TRUE(runTask(owner->endMeeting(), kLong));
    ASSERT_TRUE(advanceUntil([&] { return !carolRoom.exits->isEmpty(); }));
    EXPECT_EQ(carolRoom.exit(), VoiceMeetingScreenExit::ended);
    turn();
    EXPECT_EQ(carolRoom.find<VoiceMeetingSettingsSheet>(), nullptr);
    EXPECT_EQ(carolRoom.exits->size(), 1);
    EXPECT_EQ(carolRoom.router->depth(), 1);
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(" | ").toStdString();
}

TEST_F(VoiceMeetingRoomScreenTest, LeaveClosesAtOnceLeavesOnceAndAFailureToastsBelow)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(member);
    RoomWindow& room = openRoom(member);
    // Set up before the tap, so the leave is answered late and with an error. This gives the test
    // a window in which the page must already have closed.
    hold("POST", meetingPath(meetingId, "/leave"), 800, 500,
         QJsonObject{{"code", "INTERNAL"}, {"message", "Leave failed on the server"}});
    // Leaving pops the page and may delete it, so the second call goes through a guarded pointer
    // that is checked first.
    const QPointer<VoiceMeetingRoomScreen> page = room.page;
    room.page->controlBar()->leaveButton()->tap();
    ASSERT_FALSE(page.isNull());
    // A second leave right after the first. The request count at the end shows that it sent
    // nothing more.
    page->leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(room.exit(), VoiceMeetingScreenExit::left) << "at once, before the answer";
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(room.router->depth(), 1);
    // The room is already popped when the error arrives, so the toast has to come from something
    // that doesn't need the page to be on screen.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown,
              QStringList{errorMessageOf(member->lastError(), generic()).value_or(QStringLiteral("none"))});
    EXPECT_EQ(toasts.shown.first(), "Leave failed on the server") << "the server's reason";
    EXPECT_EQ(requestCount("POST", meetingPath(meetingId, "/leave")), 1) << "one leave";
    EXPECT_EQ(room.exits->size(), 1);
}

// ---------------------------------------------------------------- invite

TEST_F(VoiceMeetingRoomScreenTest, TheInvitePagesCountBecomesTheToast)
{
    const QStringList others = world.addUsers({"Dave", "Erin"});
    const QString groupId = addGroup(others);
    const QString meetingId = addMeeting(groupId);
    auto owner = joinLive(*alice, groupId, meetingId);
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(owner && member);
    // The invite page must leave out everyone in the room, so Bob's controller has to know about
    // both participants before the page is opened.
    ASSERT_TRUE(advanceUntil([&] { return member->participants().size() == 2; }));
    // Built from Bob's own client, since it is his room that opens the invite page. The locator is
    // shared by the whole process, so the registration must not outlive the test.
    ServiceLocator::instance().registerSingleton<GroupRepository>(
        std::make_shared<GroupRepository>(bob->api, bob->http, bob->store));
    // Unregisters in its destructor because a failing ASSERT returns from the test early and would
    // skip a plain call at the end.
    struct Unregister {
        ~Unregister() { ServiceLocator::instance().unregister<GroupRepository>(); }
    } unregister;
    RoomWindow& room = openRoom(member);
    struct Case {
        const char* language;
        QStringList picks;  // none: the page is left by its back button
        QStringList toast;
    };
    // The order matters. The first case invites Dave and Erin, so inviting either again in the
    // next two adds nobody and gives the "already" text. Carol is in the group but was never
    // invited or joined, so she counts as 1. The last case leaves by Back and expects no toast.
    const std::vector<Case> cases = {
        {"en", {others[0], others[1]}, {"2 people invited"}},
        {"en", {others[0]}, {"The selected members are already in the meeting or have already been invited."}},
        {"zh", {others[1]}, {QStringLiteral("对方已在会议中或已被邀请")}},
        {"zh", {carolId}, {QStringLiteral("已邀请 1 人")}},
        {"en", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picks.join(",").toStdString() + " " + c.language);
        useLanguage(c.language);
        // Each case compares the whole list, so toasts of the previous case have to be removed
        // first.
        toasts.shown.clear();
        QTest::mouseClick(room.page->header()->inviteButton(), Qt::LeftButton);
        MeetingInviteScreen* invite = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                // The cast gives null while another page is on top, so the wait covers both the
                // push and the loading of the member list.
                invite = qobject_cast<MeetingInviteScreen*>(room.router->topPage());
                return invite && !invite->loading();
            },
            kLong));
        EXPECT_EQ(invite->rowFor(aliceId), nullptr) << "the room's participants are left out";
        EXPECT_EQ(invite->rowFor(bobId), nullptr);
        EXPECT_NE(invite->rowFor(others[0]), nullptr);
        if (c.picks.isEmpty()) {
            QTest::mouseClick(invite->backButton(), Qt::LeftButton);
        } else {
            for (const QString& id : c.picks)
                invite->toggle(id);
            QTest::mouseClick(invite->inviteButton(), Qt::LeftButton);
        }
        // The invite page's result is only used once it has closed, so the toast is checked after
        // the room is on top again, with a few turns in case a toast comes that should not.
        ASSERT_TRUE(waitUntil([&] { return room.router->topPage() == room.page.data(); }, kLong));
        turn();
        EXPECT_EQ(toasts.shown, c.toast);
    }
    // Five cases but four requests: leaving by the back button sends nothing.
    EXPECT_EQ(bodiesOf("POST", meetingPath(meetingId, "/invite")).size(), 4);
    EXPECT_TRUE(room.exits->isEmpty());
}

// ------------------------------------------------------------ microphone

TEST_F(VoiceMeetingRoomScreenTest, ARefusedMicrophoneAsksOnceWithoutAToastAndClearsTheError)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(member);
    // Both the current status and the reply to a new request are refusals, so the microphone stays
    // refused whichever of the two the controller goes by.
    platform->setStatus(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    platform->setRequestAnswer(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    // Connects this controller to the scripted backend. It must come before the tap, or the
    // refusals set above would play no part.
    member->setPermissions(permissions);
    RoomWindow& room = openRoom(member);

    room.page->controlBar()->microphoneButton()->tap();
    ASSERT_TRUE(waitUntil([&] { return room.button("microphoneDialogCancel") != nullptr; }, kLong));
    EXPECT_TRUE(room.page->microphonePromptShown());
    ASSERT_TRUE(member->lastError().has_value());
    EXPECT_EQ(member->lastError()->code(), "MICROPHONE_PERMISSION_REQUIRED");
    // Another refusal while the dialog shows asks nothing more.
    runTask(member->toggleMicrophone(), kLong);
    turn();
    // Counts the visible dialogs itself, because the button helper stops at the first match and
    // could not reveal a second one. This local hides the fixture member of the same name.
    int dialogs = 0;
    for (QAbstractButton* button : room.window->findChildren<QAbstractButton*>("microphoneDialogCancel"))
        dialogs += button->isVisible() ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(" | ").toStdString();

    QTest::mouseClick(room.button("microphoneDialogCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !room.page->microphonePromptShown(); }, kLong));
    // The error has to survive while the dialog is up, as checked above, and be gone afterwards.
    // Otherwise it could be reported again later as if it were new.
    EXPECT_FALSE(member->lastError().has_value()) << "cleared after the dialog";
    EXPECT_FALSE(member->micEnabled());
    // Cancel must only close the dialog; it must not lead the user to the system settings.
    EXPECT_EQ(platform->settingsOpened(), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(room.exits->isEmpty());
}

// ------------------------------------------------------ minimise, reopen

TEST_F(VoiceMeetingRoomScreenTest, MinimiseAndReopenFromTheChatKeepTheMeetingAndItsAudio)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(member);
    member->setPermissions(permissions);
    // The microphone is switched on before the room is opened, so that minimising has live audio
    // to preserve.
    runTask(member->toggleMicrophone(), kLong);
    ASSERT_TRUE(member->micEnabled());
    RoomWindow& room = openRoom(member);
    // Counts taken with the room open. After the reopening they must be unchanged, which shows
    // that the page attached to the running meeting without joining or loading it again.
    const int joins = requestCount("POST", meetingPath(meetingId, "/join"));
    const int refreshes = requestCount("GET", meetingPath(meetingId, "/participants"));
    // Kept only to compare identity later: the same pointer means that the audio connection was
    // not rebuilt.
    SfuRoom* sfuRoom = member->media()->room();
    ASSERT_NE(sfuRoom, nullptr);

    QTest::mouseClick(room.page->header()->minimizeButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(room.exit(), VoiceMeetingScreenExit::minimized);
    EXPECT_FALSE(member->closed());
    EXPECT_TRUE(member->mediaConnected());
    EXPECT_TRUE(member->micEnabled());

    // The chat's way back in: the room's route on the same router.
    installVoiceMeetingPages(*room.router);
    // The pages are installed on the router and the router is set as the hook before the meeting
    // is opened, because openVoiceMeetingRoom is given only the meeting and no router.
    setRouterHooks(room.router);
    openVoiceMeetingRoom(member);
    VoiceMeetingRoomScreen* again = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (again = qobject_cast<VoiceMeetingRoomScreen*>(room.router->topPage())) != nullptr; }, kLong));
    EXPECT_EQ(again->meeting(), member);
    EXPECT_EQ(room.router->topRouteName(), "voice-meeting-room");
    turn();
    EXPECT_EQ(requestCount("POST", meetingPath(meetingId, "/join")), joins) << "no new join";
    EXPECT_EQ(requestCount("GET", meetingPath(meetingId, "/participants")), refreshes) << "no second activation";
    EXPECT_EQ(member->media()->room(), sfuRoom) << "the same audio room throughout";
    EXPECT_TRUE(member->mediaConnected());
    EXPECT_TRUE(member->micEnabled());
    // The new page's control bar has to pick up the state of a meeting that connected before the
    // page existed.
    EXPECT_TRUE(again->controlBar()->inputs().available);

    // The awaited opener answers each way out; the back gesture gives none.
    room.router->pop();
    turn();
    struct Way {
        const char* name;
        std::function<void(VoiceMeetingRoomScreen&)> leave;
        std::optional<VoiceMeetingScreenExit> exit;
    };
    // The back gesture must finish the awaited opener without a value, while the arrow answers
    // minimized. Neither may close the meeting.
    const std::vector<Way> ways = {
        {"back gesture", [&](VoiceMeetingRoomScreen&) { room.router->handleBackGesture(); }, std::nullopt},
        {"arrow down", [](VoiceMeetingRoomScreen& page) { page.minimize(); }, VoiceMeetingScreenExit::minimized},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto opened = std::make_shared<ScreenExit>();
        // Started detached because the opener finishes only when the page is left, and the test
        // has to do the leaving itself.
        startDetached(recordScreenExit(openVoiceMeetingScreen(member), opened), QStringLiteral("test"),
                      QStringLiteral("screen"));
        VoiceMeetingRoomScreen* page = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (page = qobject_cast<VoiceMeetingRoomScreen*>(room.router->topPage())) != nullptr; }, kLong));
        way.leave(*page);
        ASSERT_TRUE(waitUntil([&] { return opened->has_value(); }, kLong));
        // The first star goes through the shared pointer and the second through the outer
        // optional, leaving the inner optional to compare with the expected exit.
        EXPECT_EQ(**opened, way.exit);
        EXPECT_FALSE(member->closed());
    }
    EXPECT_EQ(requestCount("POST", meetingPath(meetingId, "/join")), joins);
    EXPECT_EQ(member->media()->room(), sfuRoom);
}

// ------------------------------------------------------ connection error

TEST_F(VoiceMeetingRoomScreenTest, TheConnectionErrorRetriesAndASecondDeviceHasNoRetry)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(member);
    RoomWindow& room = openRoom(member);
    ASSERT_NE(room.page->panel(), nullptr);
    EXPECT_EQ(room.page->connectError(), nullptr);

    // The SFU drops Bob from the room.
    RoomMembers sfu;
    // Sent to the SFU directly and not through the owner's controller. Bob loses his media but his
    // meeting isn't closed, so the room shows an error where a removal by the owner would pop it.
    sfu.call({{"op", "control"},
              {"method", "removeParticipant"},
              {"args", QJsonArray{roomOf(meetingId), bobId, "PARTICIPANT_REMOVED"}}});
    ASSERT_TRUE(advanceUntil([&] { return room.page->connectError() != nullptr; }));
    // The panel and the connection error replace each other, so code that uses either one has to
    // expect null.
    EXPECT_EQ(room.page->panel(), nullptr);
    EXPECT_EQ(room.page->connectError()->messageLabel()->text(), "Could not connect to the meeting");
    ASSERT_NE(room.page->connectError()->retryButton(), nullptr);
    EXPECT_TRUE(room.page->connectError()->retryButton()->isVisible());
    EXPECT_EQ(room.page->connectError()->retryButton()->text(), "Retry");
    EXPECT_TRUE(room.page->controlBar()->isVisible()) << "the bar stays";
    // The bar remains on screen, but its controls are unavailable without a media connection.
    EXPECT_FALSE(room.page->controlBar()->inputs().available);
    useLanguage("zh");
    QCoreApplication::processEvents();
    EXPECT_EQ(room.page->connectError()->messageLabel()->text(), QStringLiteral("无法连接会议"));
    useLanguage("en");
    shoot(room.window.get(), "meeting_room_connect_error");

    const int joins = requestCount("POST", meetingPath(meetingId, "/join"));
    QTest::mouseClick(room.page->connectError()->retryButton(), Qt::LeftButton);
    // Both parts are needed: the connection must be back and the page must have exchanged the
    // error for the panel.
    ASSERT_TRUE(advanceUntil([&] { return member->mediaConnected() && room.page->panel() != nullptr; }));
    // Retry goes through the join request again, so the count rises by exactly one.
    EXPECT_EQ(requestCount("POST", meetingPath(meetingId, "/join")), joins + 1) << "joins again";
    EXPECT_EQ(room.page->connectError(), nullptr);

    // Bob's second device takes the room.
    ChatClient& second = secondClientOf(bobId);
    // The second device joins through a bare repository with its own client and gets its own
    // connection details. Bob's first controller is not told by the test.
    const MeetingJoinResponse answer = runTask(MeetingRepository(second.api).join(meetingId), kLong);
    ASSERT_TRUE(answer.connection.has_value());
    MeetingMedia other(MeetingMediaOptions{&meetingTestRoom, nullptr, nullptr});
    runTask(other.connect(answer.connection->url, answer.connection->token), kLong);
    // Waits for the page and for the controller's own flag, since the error view alone could also
    // stand for an ordinary lost connection.
    ASSERT_TRUE(advanceUntil([&] { return room.page->connectError() != nullptr && member->openedElsewhere(); }));
    EXPECT_EQ(room.page->connectError()->messageLabel()->text(), "This meeting is already open on another device");
    EXPECT_EQ(room.page->connectError()->retryButton(), nullptr) << "no Retry";
    shoot(room.window.get(), "meeting_room_opened_elsewhere");
    // Disconnected and awaited while the object is still in scope, before its destructor runs at
    // the end of the test.
    runTask(other.disconnect(), kLong);
    EXPECT_TRUE(room.exits->isEmpty());
}

// --------------------------------------------------------- settings sheet

TEST_F(VoiceMeetingRoomScreenTest, TheSheetShowsTheModesAndEveryTapSendsItsChange)
{
    const QString groupId = addGroup();
    // Neither mode is the one tapped first below, so each selection seen afterwards comes from a
    // tap and not from the starting state.
    const QString meetingId = addMeeting(groupId, {{"speakMode", "REQUEST"}, {"joinMode", "APPROVAL"}});
    auto owner = joinLive(*alice, groupId, meetingId);
    ASSERT_TRUE(owner);
    RoomWindow& room = openRoom(owner);
    VoiceMeetingSettingsSheet* sheet = openSettingsOf(room);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->requestToSpeakRow()->isSelected());
    EXPECT_FALSE(sheet->openMicRow()->isSelected());
    EXPECT_TRUE(sheet->approvalRow()->isSelected());
    EXPECT_FALSE(sheet->joinFreelyRow()->isSelected());
    EXPECT_EQ(sheet->titleLabel()->text(), "Meeting settings");
    EXPECT_EQ(sheet->muteEveryoneNote()->text(), "All participants except admins are muted immediately");
    // The sheet takes 73 percent of the window's height: 800 * 0.73 = 584 pixels, with a tolerance
    // of 2 for rounding.
    EXPECT_NEAR(sheet->height(), room.window->height() * 0.73, 2);
    EXPECT_LE(sheet->width(), 560);
    useLanguage("zh");
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("会议设置"));
    EXPECT_EQ(sheet->approvalRow()->text(), QStringLiteral("需要审核"));
    useLanguage("en");
    shoot(room.window.get(), "meeting_settings_sheet");

    const QString settings = meetingPath(meetingId, "/settings");
    // Open mic, then Open mic once more while it is selected: both sent.
    QTest::mouseClick(sheet->openMicRow(), Qt::LeftButton);
    // Checked straight after the click with no wait between, so the choice has to be shown before
    // the server has answered.
    EXPECT_TRUE(sheet->openMicRow()->isSelected()) << "at once";
    EXPECT_TRUE(sheet->openMicRow()->animating()) << "the radio turns";
    // The number of bodies says that the request was sent and settingsBusy that it is finished.
    // Both are awaited so that the next tap doesn't fall into a running change.
    ASSERT_TRUE(waitUntil([&] { return bodiesOf("PATCH", settings).size() == 1 && !owner->settingsBusy(); }, kLong));
    QTest::mouseClick(sheet->openMicRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bodiesOf("PATCH", settings).size() == 2 && !owner->settingsBusy(); }, kLong));
    // The body carries only the mode that was tapped, so changing how people speak can't overwrite
    // how they join.
    EXPECT_EQ(bodiesOf("PATCH", settings).last(), (QJsonObject{{"speakMode", "FREE"}}));
    EXPECT_TRUE(sheet->openMicRow()->isSelected());

    // Join freely goes through; Approval required is refused while it runs.
    QTest::mouseClick(sheet->joinFreelyRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bodiesOf("PATCH", settings).size() == 3 && !owner->settingsBusy(); }, kLong));
    EXPECT_EQ(bodiesOf("PATCH", settings).last(), (QJsonObject{{"joinMode", "FREE"}}));
    // Delays the answer and makes it a refusal, so the test can look at the sheet both while the
    // change is pending and after it was turned down.
    hold("PATCH", settings, 600, 409, QJsonObject{{"code", "SETTINGS_LOCKED"}, {"message", "Settings are locked"}});
    QTest::mouseClick(sheet->approvalRow(), Qt::LeftButton);
    EXPECT_TRUE(sheet->approvalRow()->isSelected()) << "shown during the request";
    EXPECT_FALSE(sheet->joinFreelyRow()->isSelected());
    // Confirms that the request is really under way, so the selection checked next is the pending
    // one.
    ASSERT_TRUE(waitUntil([&] { return owner->settingsBusy(); }, kLong));
    EXPECT_TRUE(sheet->approvalRow()->isSelected());
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_TRUE(sheet->joinFreelyRow()->isSelected()) << "back after the refusal";
    EXPECT_FALSE(sheet->approvalRow()->isSelected());
    // The server's own message reaches the user, and only once.
    EXPECT_EQ(toasts.shown, QStringList{"Settings are locked"});
    EXPECT_EQ(bodiesOf("PATCH", settings).last(), (QJsonObject{{"joinMode", "APPROVAL"}}));
    // The controller's record never took over the refused mode, which agrees with the row the
    // sheet has gone back to.
    EXPECT_EQ(owner->meeting().joinMode, MeetingJoinMode::free);

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(room.find<VoiceMeetingSettingsSheet>(), nullptr);
    EXPECT_TRUE(room.exits->isEmpty());
}

TEST_F(VoiceMeetingRoomScreenTest, MuteEveryoneClosesTheSheetFirstAndSilencesTheMembersOnly)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = joinLive(*alice, groupId, meetingId);
    auto member = joinLive(*bob, groupId, meetingId);
    ASSERT_TRUE(owner && member);
    owner->setPermissions(permissions);
    member->setPermissions(permissions);
    runTask(owner->toggleMicrophone(), kLong);
    runTask(member->toggleMicrophone(), kLong);
    ASSERT_TRUE(owner->micEnabled());
    ASSERT_TRUE(member->micEnabled());
    RoomWindow& room = openRoom(owner);
    VoiceMeetingSettingsSheet* sheet = openSettingsOf(room);
    ASSERT_NE(sheet, nullptr);
    // The click may already delete the sheet, so it is watched through a guarded pointer; the
    // check below accepts a sheet that is deleted or merely hidden.
    const QPointer<VoiceMeetingSettingsSheet> shown(sheet);
    QTest::mouseClick(sheet->muteEveryoneTile(), Qt::LeftButton);
    EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "closed before anything else";
    EXPECT_EQ(requestCount("POST", meetingPath(meetingId, "/mute-all")), 0) << "still nothing answered";
    // Bob's own controller is watched here: muting has to reach the other participant, not just be
    // accepted by the server.
    ASSERT_TRUE(advanceUntil([&] { return !member->micEnabled(); })) << "Bob's microphone is closed";
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Admin has muted everyone"});
    turn();
    // Checked after extra turns, so that a late mute of the owner would still be noticed.
    EXPECT_TRUE(owner->micEnabled()) << "the owner keeps hers";
    EXPECT_EQ(requestCount("POST", meetingPath(meetingId, "/mute-all")), 1);
    EXPECT_TRUE(dialogs.titles.isEmpty()) << "no confirmation";
}

TEST_F(VoiceMeetingRoomScreenTest, EndMeetingCancelledFailingAndConfirmed)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    // Kept in a variable because the end of the test reads the chat side of Bob's state from it:
    // the active meeting, the live meeting and whether it is loaded.
    auto bobDetail = detailOf(*bob, groupId);
    auto owner = joinLive(*alice, groupId, meetingId);
    auto member = joinLive(bobDetail, meetingId);
    auto adminMeeting = joinLive(*carol, groupId, meetingId);
    ASSERT_TRUE(owner && member && adminMeeting);
    RoomWindow& aliceRoom = openRoom(owner);
    RoomWindow& bobRoom = openRoom(member);
    RoomWindow& carolRoom = openRoom(adminMeeting);
    const QString end = meetingPath(meetingId, "/end");

    // Cancelled: the sheet is closed and the meeting runs on.
    dialogs.answer = false;
    VoiceMeetingSettingsSheet* sheet = openSettingsOf(aliceRoom);
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->endMeetingTile(), Qt::LeftButton);
    // Lets the closing sheet and the refused confirmation run to their end, so that the zero
    // requests below mean none was sent and not merely none yet.
    turn();
    EXPECT_EQ(aliceRoom.find<VoiceMeetingSettingsSheet>(), nullptr);
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].title, "End meeting");
    EXPECT_EQ(dialogs.requests[0].message, "End the voice meeting for everyone?");
    EXPECT_EQ(dialogs.requests[0].confirmLabel, "End meeting");
    EXPECT_TRUE(dialogs.requests[0].destructive);
    EXPECT_EQ(requestCount("POST", end), 0);
    EXPECT_FALSE(owner->closed());
    EXPECT_FALSE(aliceRoom.page->exiting());

    // Failing: the room stays, exiting is cleared, the toast.
    dialogs.answer = true;
    // Applies to the next end request. The answer is delayed so that exiting can be seen as true
    // before the failure clears it.
    hold("POST", end, 300, 500);
    sheet = openSettingsOf(aliceRoom);
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->endMeetingTile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return aliceRoom.page->exiting(); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    // The flag has to be cleared after a failure; the third attempt below needs a room that can
    // still be ended.
    EXPECT_FALSE(aliceRoom.page->exiting());
    EXPECT_EQ(toasts.shown, QStringList{errorMessageOf(owner->lastError(), generic()).value_or("none")});
    turn();
    EXPECT_TRUE(aliceRoom.exits->isEmpty());
    EXPECT_FALSE(owner->closed());

    // Confirmed: every room pops with ended and the chat's card is over.
    sheet = openSettingsOf(aliceRoom);
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->endMeetingTile(), Qt::LeftButton);
    // Bob and Carol do nothing themselves, so their rooms close only when the end reaches them;
    // the wait covers all three windows.
    ASSERT_TRUE(advanceUntil(
        [&] { return !aliceRoom.exits->isEmpty() && !bobRoom.exits->isEmpty() && !carolRoom.exits->isEmpty(); }));
    turn();
    for (const RoomWindow* room : {&aliceRoom, &bobRoom, &carolRoom}) {
        EXPECT_EQ(room->exits->size(), 1);
        EXPECT_EQ(room->exit(), VoiceMeetingScreenExit::ended);
    }
    // Two requests from three attempts: the failed one and the successful one. The cancelled
    // attempt sent none.
    EXPECT_EQ(requestCount("POST", end), 2);
    // The group's record is updated separately from the rooms, so it gets a wait of its own before
    // the card is built from it.
    ASSERT_TRUE(advanceUntil([&] { return !bobDetail->group()->activeMeeting.has_value(); }));
    ChatMessage::Fields card;
    card.id = "card-" + groupId;
    card.type = "SYSTEM";
    // The message itself still says ONGOING. With no active meeting left in the group, the card
    // must show "Ended" all the same.
    card.setMetadata(QJsonObject{{"kind", "meeting"}, {"meetingId", meetingId}, {"status", "ONGOING"}});
    VoiceMeetingCardInputs inputs;
    inputs.message = ChatMessage(card);
    inputs.currentMeeting = bobDetail->group()->activeMeeting;
    inputs.sessionActive = bobDetail->liveMeeting() != nullptr;
    inputs.detailLoaded = bobDetail->isLoaded();
    EXPECT_EQ(voiceMeetingCardState(inputs, AppLocalizations::english()).buttonLabel, "Ended");
}

}  // namespace
