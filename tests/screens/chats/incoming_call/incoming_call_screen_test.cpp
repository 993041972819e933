/*
 * Runs the incoming-call page against scripted accept, decline and group-name coroutines and
 * checks its texts, avatars, buttons and place on the router. Small builders make call arguments
 * with fixed ids; the tests pass these to a screen, often with a view model whose callbacks count
 * or record what they were asked. The scripted coroutines run up to their first suspension inside
 * the call that starts them, so counters can be read straight after a click, while later results
 * are awaited with waitUntil. Language, theme, router hooks and the followed lifecycle are
 * app-wide and outlive a single test, so tests that move them put them back at their end.
 */
#include "lib/screens/chats/incoming_call/incoming_call_screen.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/views/call_visuals.h"
#include "tests/calls/incoming_call_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// The locale lives in an app-wide notifier, so a test that switches to Chinese returns to English
// before it ends. Latin-1 is enough because the codes passed in are plain ASCII.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

UserSummary user(const QString& id, const QString& name)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    return UserSummary(fields);
}

// With withUser false the entry keeps its id and status but has no user, and the name is ignored.
// That gives the tests somebody who is in the call's list but cannot be shown.
CallParticipant participant(const QString& userId, const QString& name, const QString& status, bool withUser = true)
{
    CallParticipant entry;
    entry.userId = userId;
    entry.status = status;
    if (withUser) {
        UserBriefDto brief;
        brief.id = userId;
        brief.displayName = name;
        entry.user = brief;
    }
    return entry;
}

// Expectations further down rest on these fixed ids: a decline records "call-1" and a group-name
// lookup records "conv-1/en". Initiator and caller share "u-a", so a participant with that id is
// Alice herself. The type and isSfu together decide which of the four layouts the screen takes.
IncomingCallArgs argsOf(const QString& type, bool isSfu, QList<CallParticipant> participants = {})
{
    IncomingCallArgs args;
    args.call.id = QStringLiteral("call-1");
    args.call.type = type;
    args.call.initiatorId = QStringLiteral("u-a");
    args.call.conversationId = QStringLiteral("conv-1");
    args.call.participants = std::move(participants);
    args.caller = user(QStringLiteral("u-a"), QStringLiteral("Alice"));
    args.isSfu = isSfu;
    return args;
}

// Holds each accept until the test opens it.
struct AcceptGate {
    Completer<void> waiting;
    void open()
    {
        // The fresh completer goes in before the held one completes, so an accept started by
        // whatever the completion resumes waits for the next open. Completing first and replacing
        // afterwards could let that accept through the gate already open.
        Completer<void> held = waiting;
        waiting = Completer<void>();
        held.complete();
    }
};

// The gate comes by value so that the coroutine's own frame keeps it alive across the suspension.
// The two raw pointers refer to locals of the test, which therefore has to let the accept finish
// before it returns.
QCoro::Task<bool> gatedAccept(int* accepts, const bool* fail, std::shared_ptr<AcceptGate> gate)
{
    // Counted before the first suspension: the task starts eagerly, so the number is right as soon
    // as the click returns.
    ++*accepts;
    co_await gate->waiting.future();
    // Read after the gate opens, not when the accept starts, so the flag's value at the moment of
    // open() decides the outcome.
    if (*fail)
        throw std::runtime_error("no");
    co_return true;
}

// Has no suspension point, so the task is already finished when the caller receives it.
QCoro::Task<bool> countedAccept(int* accepts)
{
    ++*accepts;
    co_return true;
}

// The id is taken by value and lives in the coroutine frame; the list is the test's and has to
// outlive the view model that holds the callback.
QCoro::Task<void> recordedDecline(QStringList* declined, QString callId)
{
    declined->append(callId);
    co_return;
}

QCoro::Task<void> noDecline(QString)
{
    co_return;
}

TEST(IncomingCallScreenTest, LayoutsShowTheirTextsInBothLanguages)
{
    struct Case {
        const char* language;
        const char* type;
        bool sfu;
        IncomingCallScreen::Layout layout;
        QString title;
        QString subtitle;
        QString accept;
    };
    // Only the direct video layout uses the caller's name as its title; the other three have a
    // fixed title, and the group layouts name the caller in the subtitle instead. The accept
    // caption depends on the sfu flag, not on the type: "Accept" for a direct call, "Join call"
    // for a group.
    const Case cases[] = {
        {"en", "AUDIO", false, IncomingCallScreen::Layout::DirectVoice, "Voice call", "Calling…", "Accept"},
        {"zh", "AUDIO", false, IncomingCallScreen::Layout::DirectVoice, "语音通话", "拨打中…", "接受"},
        {"en", "VIDEO", false, IncomingCallScreen::Layout::DirectVideo, "Alice", "Video call invitation…", "Accept"},
        {"zh", "VIDEO", false, IncomingCallScreen::Layout::DirectVideo, "Alice", "视频通话邀请…", "接受"},
        {"en", "AUDIO", true, IncomingCallScreen::Layout::GroupVoice, "Group voice call",
         "Alice invited you to join a group voice call", "Join call"},
        {"zh", "AUDIO", true, IncomingCallScreen::Layout::GroupVoice, "群组语音通话", "Alice邀请你加入群组语音通话",
         "加入通话"},
        {"en", "VIDEO", true, IncomingCallScreen::Layout::GroupVideo, "Group video call",
         "Alice invited you to join a group video call", "Join call"},
        {"zh", "VIDEO", true, IncomingCallScreen::Layout::GroupVideo, "群视频通话", "Alice邀请你加入群视频通话",
         "加入通话"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.type + (c.sfu ? " sfu" : ""));
        useLanguage(c.language);
        IncomingCallScreen screen(argsOf(QString::fromLatin1(c.type), c.sfu));
        EXPECT_EQ(screen.layout(), c.layout);
        EXPECT_EQ(screen.titleText(), c.title);
        EXPECT_EQ(screen.subtitleText(), c.subtitle);
        EXPECT_EQ(screen.acceptButton()->caption()->text(), c.accept);
        // The decline caption varies with the language alone, so it is worked out here and has no
        // column in the table.
        EXPECT_EQ(screen.declineButton()->caption()->text(),
                  QString::fromLatin1(c.language) == "zh" ? QStringLiteral("拒绝") : QStringLiteral("Decline"));
    }
    useLanguage("en");
}

TEST(IncomingCallScreenTest, GroupShowsTheCallerFirstAndThreeAvatarsAtMostWithTheJoinedCount)
{
    useLanguage("en");
    {
        // Nobody joined yet.
        IncomingCallScreen screen(argsOf(QStringLiteral("AUDIO"), true));
        EXPECT_EQ(screen.peopleText(), QStringLiteral("0 people are in the call"));
        EXPECT_EQ(screen.avatarCount(), 1);
    }
    // Five entries cover the stacking rules. Alice is the caller and must not appear twice, u-x
    // has no user and is skipped, Bob and Carol fill the remaining two places, and Dan falls
    // beyond the limit of three. Carol is only invited, so having joined is not needed for an
    // avatar.
    const QList<CallParticipant> participants{
        participant(QStringLiteral("u-a"), QStringLiteral("Alice"), QStringLiteral("JOINED")),
        participant(QStringLiteral("u-x"), QString(), QStringLiteral("INVITED"), false),
        participant(QStringLiteral("u-b"), QStringLiteral("Bob"), QStringLiteral("JOINED")),
        participant(QStringLiteral("u-c"), QStringLiteral("Carol"), QStringLiteral("INVITED")),
        participant(QStringLiteral("u-d"), QStringLiteral("Dan"), QStringLiteral("JOINED")),
    };
    const auto args = argsOf(QStringLiteral("VIDEO"), true, participants);
    const auto stack = IncomingCallScreen::avatarStack(args.call, args.caller);
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack[0]->id, QStringLiteral("u-a"));
    EXPECT_EQ(stack[1]->id, QStringLiteral("u-b"));
    EXPECT_EQ(stack[2]->id, QStringLiteral("u-c"));
    IncomingCallScreen screen(args);
    EXPECT_EQ(screen.avatarCount(), 3);
    // The count covers the whole list and not just the avatars drawn: Alice, Bob and Dan have
    // joined, which makes 3, although Dan has no avatar and Carol, who has one, is not counted.
    EXPECT_EQ(screen.peopleText(), QStringLiteral("3 people are in the call"));
    useLanguage("zh");
    IncomingCallScreen chinese(args);
    EXPECT_EQ(chinese.peopleText(), QStringLiteral("已有3人在通话中"));
    useLanguage("en");
}

// Three accepts go through one view model: the first succeeds, the second throws and the third
// succeeds. After either outcome the busy state has to clear, or the page would keep its buttons
// disabled for good.
TEST(IncomingCallScreenTest, AcceptTwiceQuicklyStartsOneAcceptAndAFailureMakesTheButtonsUsableAgain)
{
    useLanguage("en");
    auto gate = std::make_shared<AcceptGate>();
    int accepts = 0;
    bool fail = false;
    // The lambda is not a coroutine itself; it passes the pointers and a copy of the gate to
    // gatedAccept. Nothing in the suspended accept then depends on the lambda's captures.
    auto viewModel = std::make_shared<IncomingCallViewModel>(
        [&accepts, &fail, gate](CallRecord, UserSummary, bool, RouterHooks*) {
            return gatedAccept(&accepts, &fail, gate);
        },
        noDecline);
    IncomingCallScreen screen(argsOf(QStringLiteral("AUDIO"), false), viewModel);
    screen.acceptButton()->circle()->click();
    screen.acceptButton()->circle()->click();
    EXPECT_EQ(accepts, 1);
    // The accept is still held at the gate here, so busy and the disabled buttons belong to a call
    // in progress.
    EXPECT_TRUE(viewModel->isBusy());
    EXPECT_FALSE(screen.acceptButton()->circle()->isEnabled());
    EXPECT_FALSE(screen.declineButton()->circle()->isEnabled());
    // Decline does nothing while the accept runs.
    screen.declineButton()->circle()->click();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel->isBusy(); }));
    EXPECT_TRUE(screen.acceptButton()->circle()->isEnabled());

    // The accept throws once the gate opens. The exception has to end inside the view model, with
    // busy cleared, for the wait below to succeed.
    fail = true;
    screen.acceptButton()->circle()->click();
    EXPECT_EQ(accepts, 2);
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel->isBusy(); }));
    EXPECT_TRUE(screen.declineButton()->circle()->isEnabled());
    screen.acceptButton()->circle()->click();
    EXPECT_EQ(accepts, 3);
    // Cleared after the third click but before the gate opens, which is early enough because the
    // flag is read only on resuming.
    fail = false;
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel->isBusy(); }));
}

// Unlike an accept, a finished decline does not release the page: busy stays set, so a second
// decline or a late accept has no effect.
TEST(IncomingCallScreenTest, DeclineSendsOnceAndTheButtonsStayInert)
{
    useLanguage("en");
    QStringList declined;
    int accepts = 0;
    auto viewModel = std::make_shared<IncomingCallViewModel>(
        [&accepts](CallRecord, UserSummary, bool, RouterHooks*) { return countedAccept(&accepts); },
        [&declined](QString callId) { return recordedDecline(&declined, std::move(callId)); });
    IncomingCallScreen screen(argsOf(QStringLiteral("AUDIO"), false), viewModel);
    screen.declineButton()->circle()->click();
    screen.declineButton()->circle()->click();
    screen.acceptButton()->circle()->click();
    // Gives queued work a chance to run, so a second decline or an accept that was merely posted
    // would show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(declined, QStringList{QStringLiteral("call-1")});
    EXPECT_EQ(accepts, 0);
    EXPECT_TRUE(viewModel->isBusy());
    EXPECT_FALSE(screen.acceptButton()->circle()->isEnabled());
}

// The page on the app's router, pushed by a live presenter on the manual
// clock, following the app's lifecycle.
TEST(IncomingCallScreenTest, ThePageFollowsTheLifecycleAndAStalePageTakesItselfDown)
{
    useLanguage("en");
    testing::RecordingNativeSide callKit{kCallKitChannel};
    testing::RecordingNativeSide ringtoneSide{kRingtoneChannel};
    ManualClock clock;
    ScriptedLifecycleSource lifecycle;
    appLifecycle().follow(&lifecycle);
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* router = new AppRouter(&window);
    // Gives no redirect for any URL, so navigation ends where it was asked to go.
    router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    layout->addWidget(router);
    installIncomingCallRoutes(*router);
    router->go(QStringLiteral("/chats"));
    window.show();
    setRouterHooks(router);
    IncomingCallDependencies deps;
    deps.callUi = std::make_shared<CallUiBridge>();
    deps.callService = std::make_shared<CallService>();
    // The test keeps its own reference to the ringtone, so it can ask whether it is playing after
    // the dependencies have moved into the handler.
    auto ringtone = std::make_shared<CallRingtone>();
    deps.ringtone = ringtone;
    // The aliasing constructor with an empty owner gives a pointer that is non-null but owns
    // nothing, so the clock on the stack is never deleted through it. The clock must therefore
    // outlive the handler.
    deps.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
    deps.lifecycle = &lifecycle;
    auto handler = std::make_shared<IncomingCallHandler>(std::move(deps));
    ServiceLocator::instance().registerSingleton<IncomingCallHandler>(handler);

    IncomingCallArgs first = argsOf(QStringLiteral("AUDIO"), false);
    handler->presenter().show(first.call, handler->endedCallIds());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<IncomingCallScreen*>(router->currentPage()) != nullptr; }));
    auto* firstPage = qobject_cast<IncomingCallScreen*>(router->currentPage());
    EXPECT_EQ(firstPage->titleText(), QStringLiteral("Voice call"));
    EXPECT_EQ(firstPage->subtitleText(), QStringLiteral("Calling…"));
    ASSERT_TRUE(waitUntil([&] { return ringtone->isPlaying(); }));

    // In the background the page stops the ring.
    lifecycle.setState(AppLifecycleState::Paused);
    ASSERT_TRUE(waitUntil([&] { return !ringtone->isPlaying(); }));
    lifecycle.setState(AppLifecycleState::Resumed);
    QCoreApplication::processEvents();
    EXPECT_EQ(router->currentPage(), firstPage) << "its call is still presented";

    // Another call replaces the presentation; back in front, the first page
    // goes from under the second.
    IncomingCallArgs second = argsOf(QStringLiteral("VIDEO"), false);
    second.call.id = QStringLiteral("call-2");
    handler->presenter().show(second.call, handler->endedCallIds());
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() != firstPage; }));
    // A QPointer turns null when the page is destroyed. The raw firstPage would dangle from then
    // on and is not used again.
    QPointer<IncomingCallScreen> stale = firstPage;
    auto* secondPage = qobject_cast<IncomingCallScreen*>(router->currentPage());
    ASSERT_NE(secondPage, nullptr);
    // The chats page, the first call's page and the second call's page. Once the stale one has
    // gone from the middle, the depth is 2 and the second page is still in front.
    ASSERT_EQ(router->depth(), 3);
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] {
        // Deferred deletions are not certain to run in a nested or manual event pump, so they are
        // sent explicitly; otherwise the removed page might linger and the pointer never turn
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return stale.isNull();
    }));
    EXPECT_EQ(router->depth(), 2);
    EXPECT_EQ(router->currentPage(), secondPage);

    // The background rings' waits end.
    clock.advance(IncomingCallPresenter::kBackgroundRingDelay);
    handler->presenter().dismiss(false);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<IncomingCallScreen*>(router->currentPage()) == nullptr; }));
    // The registration and the local reference are both dropped while the clock and lifecycle
    // source still exist, since the dependencies point to these without owning them.
    ServiceLocator::instance().unregister<IncomingCallHandler>();
    handler.reset();
    // The router is a child of the window and dies with it at the end of the test, so the app-wide
    // hooks must let go of it first.
    setRouterHooks(nullptr);
    appLifecycle().stopFollowing(&lifecycle);
    EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
}

// The answer "fail" makes the lookup throw; anything else is returned as the name. The request is
// noted first, so failed lookups are counted too.
QCoro::Task<QString> scriptedGroupName(QStringList* asked, QString answer, QString conversationId, QString language)
{
    asked->append(conversationId + "/" + language);
    if (answer == "fail")
        throw std::runtime_error("group gone");
    co_return answer;
}

// A usable name replaces the default title, while three spaces or an exception leave "Group video
// call" in place. Only the exception is logged; a blank name is not treated as an error.
TEST(IncomingCallScreenTest, TheGroupsNameReplacesTheDefaultTitleUnlessItIsBlankOrUnavailable)
{
    struct Case {
        const char* answer;
        QString title;
    };
    const Case cases[] = {
        {"Design team", "Design team"},
        {"   ", "Group video call"},
        {"fail", "Group video call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        useLanguage("en");
        // Must exist before the screen does, because the lookup, and with it a possible log line,
        // already happens during construction.
        testing::LogCapture log;
        QStringList asked;
        auto viewModel = std::make_shared<IncomingCallViewModel>();
        viewModel->setGroupNameLookup([&asked, answer = QString::fromUtf8(c.answer)](QString id, QString language) {
            return scriptedGroupName(&asked, answer, std::move(id), std::move(language));
        });
        IncomingCallScreen screen(argsOf(QStringLiteral("VIDEO"), true), viewModel);
        EXPECT_EQ(screen.titleText(), c.title);
        // No event loop has run yet: the screen starts the lookup as it is built, and the scripted
        // answer arrives without suspending.
        EXPECT_EQ(asked, QStringList{QStringLiteral("conv-1/en")});
        // A second load of the same conversation must not ask again, and this holds after a blank
        // answer or a failure as well.
        runTask(screen.loadGroupTitle());
        EXPECT_EQ(asked.size(), 1) << "asked once for the conversation";
        EXPECT_EQ(screen.titleText(), c.title);
        EXPECT_EQ(log.startingWith("[IncomingCall] Group title unavailable: ").size(),
                  QString::fromUtf8(c.answer) == "fail" ? 1 : 0);
    }
}

TEST(IncomingCallScreenTest, AOneToOneCallAsksForNoGroupName)
{
    QStringList asked;
    auto viewModel = std::make_shared<IncomingCallViewModel>();
    viewModel->setGroupNameLookup([&asked](QString id, QString language) {
        return scriptedGroupName(&asked, QStringLiteral("x"), std::move(id), std::move(language));
    });
    IncomingCallScreen screen(argsOf(QStringLiteral("VIDEO"), false), viewModel);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(screen.titleText(), QStringLiteral("Alice"));
}

// The avatars as drawn: whole circles of their sizes, a group's stack 50 px
// apart; the one-to-one voice layout's colours after a switch of theme.
TEST(IncomingCallScreenTest, TheAvatarsShowWholeAndTheVoiceLayoutFollowsALiveThemeSwitch)
{
    useLanguage("en");
    applyAppTheme(Brightness::Light);
    // With the caller in front, these two make a group stack of exactly three. The direct video
    // case gets the same list but shows one avatar only.
    const QList<CallParticipant> participants{
        participant(QStringLiteral("u-b"), QStringLiteral("Bob"), QStringLiteral("JOINED")),
        participant(QStringLiteral("u-c"), QStringLiteral("Carol"), QStringLiteral("JOINED")),
    };
    struct Case {
        const char* type;
        bool sfu;
        QList<int> sizes;
    };
    const Case cases[] = {
        {"AUDIO", true, {64, 64, 64}},
        {"VIDEO", true, {64, 64, 64}},
        {"VIDEO", false, {114}},
    };
    int untouched = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.sfu ? " sfu" : ""));
        IncomingCallScreen screen(
            argsOf(QString::fromLatin1(c.type), c.sfu, participants),
            std::make_shared<IncomingCallViewModel>(
                [&untouched](CallRecord, UserSummary, bool, RouterHooks*) { return countedAccept(&untouched); },
                noDecline));
        screen.resize(390, 780);
        screen.show();
        // Lets the layouts settle; sizes and positions read before this might not be the final
        // ones.
        QCoreApplication::processEvents();
        QList<int> sizes;
        QList<int> lefts;
        for (auto* avatar : screen.findChildren<UserAvatar*>()) {
            sizes << avatar->width();
            // Measured in the screen's coordinates, so the distances are right whatever widgets
            // lie between. At 64 px wide and 50 px apart, neighbouring circles overlap by 14 px.
            lefts << avatar->mapTo(&screen, QPoint()).x();
            // The parent shows the whole circle.
            EXPECT_TRUE(avatar->parentWidget()->rect().contains(avatar->geometry()));
        }
        EXPECT_EQ(sizes, c.sizes);
        for (int i = 1; i < lefts.size(); ++i)
            EXPECT_EQ(lefts[i] - lefts[i - 1], 50);
    }

    int accepts = 0;
    auto viewModel = std::make_shared<IncomingCallViewModel>(
        [&accepts](CallRecord, UserSummary, bool, RouterHooks*) { return countedAccept(&accepts); }, noDecline);
    IncomingCallScreen screen(argsOf(QStringLiteral("AUDIO"), false), viewModel);
    screen.resize(390, 780);
    screen.show();
    QCoreApplication::processEvents();
    // A point close to the corner, away from texts and buttons, so the colour read is the page's
    // background.
    const QColor light = screen.grab().toImage().pixelColor(5, 5);
    applyAppTheme(Brightness::Dark);
    QCoreApplication::processEvents();
    const QColor dark = screen.grab().toImage().pixelColor(5, 5);
    EXPECT_LT(dark.lightness(), 60) << dark.name().toStdString();
    EXPECT_GT(light.lightness(), 200) << light.name().toStdString();
    EXPECT_EQ(screen.titleText(), QStringLiteral("Voice call"));
    // The button is fetched anew because the theme switch rebuilds it; a pointer taken before the
    // switch could refer to a deleted widget.
    screen.acceptButton()->circle()->click();
    EXPECT_EQ(accepts, 1) << "the rebuilt buttons act";
    applyAppTheme(Brightness::Light);
}

QCoro::Task<QString> noGroupName(QString, QString)
{
    co_return QString();
}

QCoro::Task<QString> longGroupName(QString, QString)
{
    co_return QStringLiteral("The quarterly planning group of the design, research and platform teams, with guests");
}

// The label holds a shortened text with its line break written in, while titleText() keeps the
// full name. The two are therefore checked separately.
TEST(IncomingCallScreenTest, ALongTitleTakesTwoLinesAndEndsWithAnEllipsis)
{
    useLanguage("en");
    auto viewModel = std::make_shared<IncomingCallViewModel>();
    viewModel->setGroupNameLookup(longGroupName);
    IncomingCallScreen screen(argsOf(QStringLiteral("VIDEO"), true), viewModel);
    screen.resize(390, 780);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.titleText().startsWith(QStringLiteral("The quarterly")); }));
    QCoreApplication::processEvents();
    // The label is found by how its text begins, since its end has been cut off.
    QLabel* title = nullptr;
    for (auto* label : screen.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("The quarterly")))
            title = label;
    }
    ASSERT_NE(title, nullptr);
    const QStringList lines = title->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << title->text().toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…"))) << title->text().toStdString();
    // The line with its ellipsis must fit the label's inner width, or the text would be clipped a
    // second time.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(lines[1]), title->contentsRect().width());
    // Room for two lines, with 4 px to spare for margins and rounding.
    EXPECT_LE(title->height(), title->fontMetrics().lineSpacing() * 2 + 4);
    EXPECT_EQ(screen.titleText(),
              QStringLiteral("The quarterly planning group of the design, research and platform teams, with guests"))
        << "the full title stays";
    EXPECT_TRUE(
        screen.grab().save(QDir(testing::screenshotFolder()).filePath("incoming_call_group_video_long_title.png")));

    // A short name takes one line as it is.
    IncomingCallScreen direct(argsOf(QStringLiteral("VIDEO"), false));
    direct.resize(390, 780);
    direct.show();
    QCoreApplication::processEvents();
    bool shown = false;
    for (auto* label : direct.findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("Alice");
    EXPECT_TRUE(shown);
}

// The page's layouts as a phone-sized window shows them, with the buttons
// usable and inert, in both themes and languages.
TEST(IncomingCallScreenTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    int accepts = 0;
    const QList<CallParticipant> participants{
        participant(QStringLiteral("u-b"), QStringLiteral("Bob"), QStringLiteral("JOINED")),
        participant(QStringLiteral("u-c"), QStringLiteral("Carol"), QStringLiteral("JOINED")),
        participant(QStringLiteral("u-d"), QStringLiteral("Dan"), QStringLiteral("INVITED")),
    };
    struct Case {
        const char* name;
        const char* type;
        bool sfu;
    };
    const Case cases[] = {
        {"voice", "AUDIO", false},
        {"group_voice", "AUDIO", true},
        {"video", "VIDEO", false},
        {"group_video", "VIDEO", true},
    };
    // Two themes, two languages, four layouts and two button states give 32 pictures. Theme and
    // language are set before a screen is built, so it starts out in them.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            const QString suffix = (brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                                   QLatin1Char('_') + QString::fromLatin1(language);
            for (const Case& c : cases) {
                for (const bool busy : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + (busy ? " busy " : " ") + suffix.toStdString());
                    auto viewModel = std::make_shared<IncomingCallViewModel>(
                        [&accepts](CallRecord, UserSummary, bool, RouterHooks*) { return countedAccept(&accepts); },
                        noDecline);
                    // An empty name keeps the default group title, so the pictures show the
                    // translated text.
                    viewModel->setGroupNameLookup(noGroupName);
                    IncomingCallScreen screen(
                        argsOf(QString::fromLatin1(c.type), c.sfu, c.sfu ? participants : QList<CallParticipant>{}),
                        viewModel);
                    // Set after the screen exists, so the checks below also prove that the buttons
                    // follow a change of the busy state.
                    viewModel->setBusy(busy);
                    EXPECT_EQ(screen.acceptButton()->circle()->isEnabled(), !busy);
                    EXPECT_EQ(screen.declineButton()->circle()->isEnabled(), !busy);
                    screen.resize(390, 780);
                    screen.show();
                    QCoreApplication::processEvents();
                    // For example, a busy group video page in the dark theme and Chinese becomes
                    // "incoming_call_group_video_busy_dark_zh.png", and the idle one drops
                    // "_busy". Each combination has its own name, so no picture overwrites
                    // another.
                    const QString name =
                        QStringLiteral("incoming_call_%1%2_%3.png")
                            .arg(QString::fromLatin1(c.name), busy ? QStringLiteral("_busy") : QString(), suffix);
                    EXPECT_TRUE(screen.grab().save(QDir(folder).filePath(name)));
                }
            }
        }
    }
    applyAppTheme(Brightness::Light);
    useLanguage("en");
}

}  // namespace
}  // namespace quillo
