// The voice meeting pages on their routes, offscreen at 1280 x 720 in both
// languages and themes against the reference server: the start page starts the
// owner's meeting with the modes chosen on it and closes with its controller,
// nothing leaves or restarts it while starting, a refused start toasts and
// stays, a running meeting is joined or, when the join waits for approval,
// toasts the request and stays, a lock takes the start away, a closed page
// shows nothing, and the room opens on its route for the controller;
// screenshots of both pages.
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/views/meeting_room_header.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/meetings/views/voice_meeting_screen.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Runs the voice meeting start page and the room on a real router in an offscreen window, with
// clients that talk to the reference server. A test loads a group's view model, calls
// openStartVoiceMeeting and keeps the returned task while it clicks on the page; the task ends
// when the page closes, with the meeting's controller or with null. Where the page is to stay
// open, tests wait for a toast instead, as the task would not end. Request counts show whether a
// press reached the server. Router hooks, toast presenter, locale and theme are global state that
// the fixture sets up and that must not leak between tests.
constexpr auto kLong = std::chrono::seconds(15);

// Owns the window and keeps hold of the view models handed to tests, so that cleaning up does not
// depend on a test reaching its last line. A failed ASSERT leaves the test early, and TearDown
// then still finds the open pages and the loaded groups.
class VoiceMeetingPagesTest : public TwoClientChatTest {
protected:
    // The base class comes first because the clients and the server's world are its own. The
    // window is shown last, with its router and routes ready; without a shown window the isVisible
    // checks on the spinner could not hold.
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the router fills the window, which is why a page can be expected to
        // measure exactly 1280 x 720.
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // An empty optional means no redirect, so routes open as asked.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installMeetingsRoutes(*router);
        // Gives the router a bottom page. The start page is pushed over it, and TearDown can pop
        // until this one is left.
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        // The controller is a singleton that keeps a pointer to a member of this fixture, so
        // TearDown has to take it away again.
        ToastController::instance().setPresenter(&toasts);
        window->show();
    }
    // The order matters: pages are popped while their view models still live, the view models are
    // disposed while the clients still exist, the global hooks are cleared before the window
    // destroys the router, and the base class goes last. The settle calls let work started by
    // popping and disposing run out before the next step removes what it uses.
    void TearDown() override
    {
        while (router->canPop())
            router->pop();
        settle();
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        settle();
        setRouterHooks(nullptr);
        setVoiceMeetingRoomOpener({});
        setVoiceMeetingScreenOpener({});
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        // The in-call flag and the locale are process-wide. Left as they are, a Chinese test would
        // hand its language to the next one.
        inCallNotifier().setValue(false);
        appLocaleNotifier().setValue(std::nullopt);
        TwoClientChatTest::TearDown();
    }
    // Builds a view model on the given client's own connections and loads it. Just the id is
    // filled in beforehand, so the name and members that the page shows have to come from
    // ensureLoaded.
    std::shared_ptr<GroupDetailViewModel> detailOf(ChatClient& client, const QString& groupId)
    {
        GroupConversation::Fields f;
        f.id = groupId;
        GroupDetailServices services;
        services.groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        services.meetings = std::make_shared<MeetingRepository>(client.api);
        services.socket = client.socket;
        auto detail = std::make_shared<GroupDetailViewModel>(GroupConversation(f), std::move(services));
        // Registered before loading, so that TearDown disposes it even when the test stops early.
        details.push_back(detail);
        runTask(detail->ensureLoaded(), kLong);
        return detail;
    }
    // Makes a group of two with Alice as its owner, which is where the "2 members" line on the
    // page comes from. Every call creates a new conversation, so a meeting or call in one group
    // does not touch another.
    QString addGroup()
    {
        return world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", "Book club"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
            .id;
    }
    // Polls until the top page has the wanted type, since pages open asynchronously. On a timeout
    // it records a failure and returns null, so callers still assert on the pointer before they
    // use it.
    template <typename Page> Page* topPage()
    {
        Page* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<Page*>(router->topPage())) != nullptr; }, kLong));
        return page;
    }
    // Pending events are handled first, so that the picture shows the finished layout. A picture
    // that cannot be written fails the test.
    void save(QWidget* page, const QString& name)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(page->grab().save(QDir(screenshotFolder()).filePath(name)));
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent relation, so it must not be used or deleted after
    // window.reset().
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    // Shared pointers, as pages hold the same view models; TearDown disposes them before it lets
    // go of its own references.
    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
};

TEST_F(VoiceMeetingPagesTest, TheStartPageStartsUntouchedWithOpenMicAndFreeJoinAndTheRoomOpens)
{
    // Two themes by two languages make four rounds, each with its own group, view model and page,
    // so no round meets the meeting of an earlier one.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(brightness);
        const QString themeName = brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const char* language : {"zh", "en"}) {
            SCOPED_TRACE(language);
            const bool zh = language == QLatin1String("zh");
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
            const QString groupId = addGroup();
            auto detail = detailOf(*alice, groupId);
            // A baseline, because the loop posts once per round: the count goes from 0 to 1 in the
            // first round and from 1 to 2 in the second.
            const int posts = requestCount("POST", "/api/meetings");
            // The task is kept and not awaited yet, since it ends when the page closes and the
            // page still has to be checked and clicked.
            auto opened = openStartVoiceMeeting(detail);
            VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->size(), QSize(1280, 720));
            EXPECT_EQ(page->titleLabel()->text(),
                      zh ? QStringLiteral("开始语音会议") : QStringLiteral("Start voice meeting"));
            EXPECT_EQ(page->groupNameLabel()->text(), QStringLiteral("Book club"));
            EXPECT_EQ(page->groupLineLabel()->text(),
                      zh ? QStringLiteral("群聊 · 2 人") : QStringLiteral("Group chat · 2 members"));
            EXPECT_EQ(page->openMicRow()->text(), zh ? QStringLiteral("自由发言") : QStringLiteral("Open mic"));
            EXPECT_EQ(page->approvalRow()->detailText(), zh ? QStringLiteral("成员申请后，管理员同意才能进入")
                                                            : QStringLiteral("Members ask and an admin approves"));
            EXPECT_EQ(page->startButton()->text(), zh ? QStringLiteral("开始会议") : QStringLiteral("Start meeting"));
            // The app's style sheet gives every button a smaller minimum; this one keeps its own height.
            EXPECT_EQ(page->startButton()->height(), 52);
            // These are the defaults, with no row touched: one row selected in each pair. The
            // modes of the created meeting are compared with them further down.
            EXPECT_TRUE(page->openMicRow()->isSelected());
            EXPECT_FALSE(page->requestToSpeakRow()->isSelected());
            EXPECT_TRUE(page->joinFreelyRow()->isSelected());
            EXPECT_FALSE(page->approvalRow()->isSelected());
            EXPECT_TRUE(page->startHasAction());
            save(page,
                 QStringLiteral("voice_meeting_start_idle_%1_%2.png").arg(themeName, QString::fromLatin1(language)));
            QTest::mouseClick(page->startButton(), Qt::LeftButton);
            // Read straight after the click, before the test waits for anything, so the page must
            // enter its starting state within the click.
            EXPECT_TRUE(page->starting());
            // Having an action and being enabled are separate things: while starting, the button
            // stays enabled for its looks but a press does nothing.
            EXPECT_FALSE(page->startHasAction());
            EXPECT_TRUE(page->spinner()->isVisible());
            EXPECT_TRUE(page->startButton()->isEnabled()) << "keeps its blue look while starting";
            save(
                page,
                QStringLiteral("voice_meeting_start_starting_%1_%2.png").arg(themeName, QString::fromLatin1(language)));
            // The page closes itself once the meeting has started, which ends the task with the
            // controller.
            const std::shared_ptr<VoiceMeeting> controller = runTask(std::move(opened), kLong);
            ASSERT_NE(controller, nullptr);
            // The same object, not an equal one: the view model and the opener must share one
            // controller, or the group would have two for a single meeting.
            EXPECT_EQ(controller, detail->liveMeeting());
            EXPECT_EQ(controller->meeting().joinMode, MeetingJoinMode::free);
            EXPECT_EQ(controller->meeting().speakMode, MeetingSpeakMode::free);
            EXPECT_EQ(requestCount("POST", "/api/meetings"), posts + 1);

            openVoiceMeetingRoom(controller);
            VoiceMeetingRoomScreen* room = topPage<VoiceMeetingRoomScreen>();
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(room->meeting(), controller);
            QTest::mouseClick(room->header()->minimizeButton(), Qt::LeftButton);
            // Minimizing may take a while to leave the room. The room pointer is only compared
            // here and not followed, as the page may already be gone.
            ASSERT_TRUE(waitUntil([&] { return router->topPage() != room; }, kLong));
            // Ends this round before the next begins. TearDown disposes the same view model again,
            // so dispose has to bear a second call.
            detail->dispose();
            settle();
        }
    }
    applyAppTheme(Brightness::Light);
}

TEST_F(VoiceMeetingPagesTest, TheChosenModesAreSentAndNothingLeavesOrRestartsWhileStarting)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    auto opened = openStartVoiceMeeting(detail);
    VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
    ASSERT_NE(page, nullptr);
    // Both choices differ from the defaults, open mic and free joining, so a page that sent its
    // defaults would fail the checks at the end.
    QTest::mouseClick(page->requestToSpeakRow(), Qt::LeftButton);
    QTest::mouseClick(page->approvalRow(), Qt::LeftButton);
    EXPECT_EQ(page->speakMode(), MeetingSpeakMode::request);
    EXPECT_EQ(page->joinMode(), MeetingJoinMode::approval);
    EXPECT_FALSE(page->openMicRow()->isSelected());
    EXPECT_TRUE(page->requestToSpeakRow()->isSelected());
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    ASSERT_TRUE(page->starting());
    // A second press, the back button, Escape and a row while starting.
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTest::keyClick(router, Qt::Key_Escape);
    router->handleBackGesture();
    QTest::mouseClick(page->openMicRow(), Qt::LeftButton);
    EXPECT_EQ(router->topPage(), page);
    EXPECT_EQ(page->speakMode(), MeetingSpeakMode::request);
    // The ignored attempts must not have broken the start itself: the page still closes with a
    // controller, and that meeting has the modes chosen before the press.
    const std::shared_ptr<VoiceMeeting> controller = runTask(std::move(opened), kLong);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->meeting().joinMode, MeetingJoinMode::approval);
    EXPECT_EQ(controller->meeting().speakMode, MeetingSpeakMode::request);
    // Exactly one request: the second press sent nothing.
    EXPECT_EQ(requestCount("POST", "/api/meetings"), 1);
}

TEST_F(VoiceMeetingPagesTest, AConflictWithoutAMeetingToastsItsTextAndKeepsTheChoices)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    // Puts a running call into the group, so the server refuses the meeting with a conflict. There
    // is no meeting to name in the answer, so the page has nothing to join.
    admin.call("POST", "/__admin/calls-meetings/seed",
               QJsonObject{{"calls", QJsonArray{QJsonObject{{"conversationId", groupId}}}}});
    auto opened = openStartVoiceMeeting(detail);
    VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
    ASSERT_NE(page, nullptr);
    // Changes one of the two choices, so that the checks after the refusal can tell a kept choice
    // from a reset page: approval must remain, and speaking must still be free.
    QTest::mouseClick(page->approvalRow(), Qt::LeftButton);
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    // Waits for the toast and not for the task, which stays open as long as the page does.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(router->topPage(), page);
    EXPECT_FALSE(page->starting());
    EXPECT_EQ(page->joinMode(), MeetingJoinMode::approval);
    EXPECT_EQ(page->speakMode(), MeetingSpeakMode::free);
    EXPECT_FALSE(page->spinner()->isVisible());
    // The server's message of the 409 answer comes before the code's text.
    EXPECT_EQ(toasts.shown.first(), QStringLiteral("a call is running in this group"));
    // The back button works again now that the page is no longer starting. Leaving this way ends
    // the task with null.
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(opened), kLong), nullptr) << "closed without a meeting";
}

TEST_F(VoiceMeetingPagesTest, AMeetingAlreadyRunningIsJoinedAndThePageClosesWithItsController)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    // Seeded after the detail loaded: the record does not know it, the
    // server's 409 names it.
    const QJsonObject seeded =
        admin
            .call("POST", "/__admin/calls-meetings/seed",
                  QJsonObject{{"meetings", QJsonArray{QJsonObject{{"conversationId", groupId},
                                                                  {"joinMode", "FREE"},
                                                                  {"messageId", "card-" + groupId}}}}})
            .toObject();
    // The seed answers with the ids of the created meetings as strings; one was asked for, so the
    // first is ours.
    const QString meetingId = seeded.value("meetings").toArray().first().toString();
    auto opened = openStartVoiceMeeting(detail);
    VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    const std::shared_ptr<VoiceMeeting> controller = runTask(std::move(opened), kLong);
    ASSERT_NE(controller, nullptr);
    // The seeded id proves that the running meeting was joined and no second one was made.
    EXPECT_EQ(controller->meeting().id, meetingId);
    EXPECT_EQ(controller, detail->liveMeeting());
    // The conflict is solved by joining, so the user must not hear of it.
    EXPECT_TRUE(toasts.shown.isEmpty());
    // Closes the joined meeting while its client and view model are still there, before TearDown
    // takes them apart.
    runTask(controller->close(), kLong);
}

TEST_F(VoiceMeetingPagesTest, ARunningMeetingWhoseJoinWaitsForApprovalToastsTheRequestAndThePageStays)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    const QJsonObject seeded =
        admin
            .call("POST", "/__admin/calls-meetings/seed",
                  QJsonObject{{"meetings", QJsonArray{QJsonObject{{"conversationId", groupId},
                                                                  {"joinMode", "APPROVAL"},
                                                                  {"messageId", "card-" + groupId}}}}})
            .toObject();
    const QString meetingId = seeded.value("meetings").toArray().first().toString();
    // The reference server lets the owner straight in; its join answers here
    // as it does for a member who has to wait: the request noted, no
    // connection.
    const QJsonObject waiting{{"id", meetingId},
                              {"conversationId", groupId},
                              {"status", "ONGOING"},
                              {"joinMode", "APPROVAL"},
                              {"speakMode", "FREE"},
                              {"me", QJsonObject{{"status", "REQUESTED"}, {"canSpeak", false}, {"handRaised", false}}}};
    // Has to be set before the press, because the join follows the refused start without any
    // further action by the test.
    hold("POST", "/api/meetings/" + meetingId + "/join", 0, 200, QJsonObject{{"meeting", waiting}});
    auto opened = openStartVoiceMeeting(detail);
    VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
    ASSERT_NE(page, nullptr);
    // Approval is not the default, so finding it selected afterwards shows that the page did not
    // reset itself.
    QTest::mouseClick(page->approvalRow(), Qt::LeftButton);
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Join request sent, waiting for admin approval"});
    EXPECT_EQ(router->topPage(), page) << "the page stays";
    EXPECT_FALSE(page->starting());
    EXPECT_EQ(page->joinMode(), MeetingJoinMode::approval) << "the choices kept";
    EXPECT_TRUE(page->startHasAction());
    // A request that still waits for an admin gives no connection, so the group must not count as
    // having a live meeting here.
    EXPECT_EQ(detail->liveMeeting(), nullptr);
    // One start that was refused, then one join: neither is repeated after the waiting answer.
    EXPECT_EQ(requestCount("POST", "/api/meetings"), 1);
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/join"), 1);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    // The page did not close by itself, so going back ends the task, and it ends without a
    // controller although a request was sent.
    EXPECT_EQ(runTask(std::move(opened), kLong), nullptr);
}

TEST_F(VoiceMeetingPagesTest, ALockedGroupTakesTheStartButtonsActionAtTheNextNotification)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    auto opened = openStartVoiceMeeting(detail);
    VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->startButton()->isEnabled());
    // Applied straight to the view model, and the page is checked with no wait: it has to follow
    // the change notification at once, not on its next opening.
    detail->applyLockedAt(QJsonObject{{"lockedAt", QStringLiteral("2026-12-31T10:00:00.000Z")}});
    EXPECT_FALSE(page->startHasAction());
    EXPECT_FALSE(page->startButton()->isEnabled());
    // A press on the locked button must have no effect. The state check and the zero request count
    // below cover both the page and the server.
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    EXPECT_FALSE(page->starting());
    EXPECT_EQ(requestCount("POST", "/api/meetings"), 0);
    // A JSON null takes the lock away, and the same page must become usable again without being
    // reopened.
    detail->applyLockedAt(QJsonObject{{"lockedAt", QJsonValue::Null}});
    EXPECT_TRUE(page->startButton()->isEnabled());
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), nullptr);
}

TEST_F(VoiceMeetingPagesTest, APageClosedBeforeTheAnswerShowsNothing)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    // The running call makes the server refuse the start, so there is an error that a page still
    // open would show as a toast.
    admin.call("POST", "/__admin/calls-meetings/seed",
               QJsonObject{{"calls", QJsonArray{QJsonObject{{"conversationId", groupId}}}}});
    auto opened = openStartVoiceMeeting(detail);
    VoiceMeetingStartSheet* page = topPage<VoiceMeetingStartSheet>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    ASSERT_TRUE(page->starting());
    // Popping the router directly closes the page even while it is starting, unlike the back
    // button, Escape and the back gesture. This brings about a page that is gone before its
    // answer.
    router->pop();
    EXPECT_EQ(runTask(std::move(opened), kLong), nullptr);
    // The request goes out although the page has closed; closing does not call it back.
    ASSERT_TRUE(waitUntil([&] { return requestCount("POST", "/api/meetings") == 1; }, kLong));
    // The recorded error shows that the refusal has arrived. Without this wait the empty toast
    // list would prove nothing, because the answer might still be on its way.
    ASSERT_TRUE(waitUntil([&] { return detail->lastError().has_value(); }, kLong));
    // Gives a late toast its chance to appear before the check.
    settle();
    EXPECT_TRUE(toasts.shown.isEmpty());
}

}  // namespace
