/*
 * Drives the small widgets of the chat screen through their public accessors: the top bar, typing
 * row, stranger and group-locked banners, jump-loading banner, older-messages footer and
 * jump-to-latest button. A test typically builds a part from a config struct, clicks it or passes
 * a changed config, then checks text, geometry, enabled state and callback counters. Animations
 * run on a manual clock shared through the fixture, so a fade or wave moves only when a test
 * advances it. Language, theme, toast presenter and the in-call flag are process-wide, so the
 * fixture sets or restores them around each test. The last test renders the parts together into
 * one picture per theme and language.
 */
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/app_state.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/group_locked_banner.h"
#include "lib/screens/chats/chat/jump_loading_banner.h"
#include "lib/screens/chats/chat/jump_to_latest_button.h"
#include "lib/screens/chats/chat/older_messages_footer.h"
#include "lib/screens/chats/chat/stranger_banner.h"
#include "lib/screens/chats/chat/typing_indicator.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Id and name are fixed, so two results differ only in the flags passed. That lets a test change
// one property of the same peer, for instance peerOf(true, true) for one that is both online and
// deleted.
UserSummary peerOf(bool online, bool deleted = false, bool customerService = false)
{
    UserSummary::Fields fields;
    fields.id = QStringLiteral("peer-1");
    fields.displayName = QStringLiteral("Ann Lee");
    fields.online = online;
    fields.deleted = deleted;
    fields.isCustomerService = customerService;
    return UserSummary(fields);
}

// The leading :: reaches gtest's namespace from the global scope; inside quillo a bare testing
// would be looked up in quillo first.
class ChatPartsTest : public ::testing::Test {
protected:
    // Everything set here is global, so each test starts from the same English, light,
    // motion-enabled state whatever ran before it.
    ChatPartsTest()
    {
        clock = std::make_shared<ManualAnimationClock>();
        // The same clock instance goes into the app-wide slot and into the constructors that take
        // one, so a single advance() moves both kinds of part.
        setAppAnimationClock(clock);
        // Pinned to false rather than left unset, because the fade tests read halfway values that
        // an immediate change would never show.
        setReducedMotionOverride(false);
        ToastController::instance().resetForTesting();
        // The controller receives a raw pointer to a member of this fixture, so the destructor has
        // to withdraw it.
        ToastController::instance().setPresenter(&toasts);
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    ~ChatPartsTest() override
    {
        // Reset here as well as in the test that sets it: a failed ASSERT returns early from the
        // test body and would otherwise leave the call running for later tests.
        inCallNotifier().setValue(false);
        setReducedMotionOverride(std::nullopt);
        setAppAnimationClock(nullptr);
        // The destructor body runs before members are destroyed, so the presenter is detached
        // while toasts still exists.
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
    }

    // Changes the locale for the whole process. Parts built afterwards use it, and a living
    // GroupLockedBanner is also expected to follow it.
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
    }

    // Tests pass this to the widgets and then advance it by hand, which makes halfway points exact
    // instead of dependent on real time.
    std::shared_ptr<ManualAnimationClock> clock;
    testing::RecordingToasts toasts;
};

TEST_F(ChatPartsTest, TopBarSubtitleAndPresenceMark)
{
    struct Case {
        bool online;
        bool deleted;
        bool waiting;
        const char* en;
        const char* zh;
        bool dot;
    };
    // Waiting for the network outranks the other states in the subtitle, even for a deleted
    // account, and it also removes the dot from an online peer. The avatar look is separate: the
    // last row shows the network text while the avatar still has its deleted look.
    const Case cases[] = {
        {true, false, true, "Waiting for network…", "等待网络连接…", false},
        {true, false, false, "Online", "在线", true},
        {false, false, false, "Offline", "离线", false},
        {false, true, false, "This account has been deleted", "该账号已注销", false},
        {false, true, true, "Waiting for network…", "等待网络连接…", false},
    };
    for (const Case& c : cases) {
        for (const char* language : {"en", "zh"}) {
            useLanguage(language);
            ConversationTopBarConfig config;
            config.peer = peerOf(c.online, c.deleted);
            config.waitingForNetwork = c.waiting;
            ConversationTopBar bar(config);
            // Wrapping in QByteArray compares the characters; == on two const char* values would
            // compare addresses.
            const QString expected = QString::fromUtf8(QByteArray(language) == "en" ? c.en : c.zh);
            EXPECT_EQ(bar.subtitleText(), expected);
            // The English text is streamed so that a failure names the row of the table.
            EXPECT_EQ(bar.avatar()->showsPresenceDot(), c.dot) << c.en;
            EXPECT_EQ(bar.avatar()->look() == UserAvatar::Look::Deleted, c.deleted);
        }
    }
}

TEST_F(ChatPartsTest, CallButtonsFollowThePeerAndTheRunningCall)
{
    int voiceCalls = 0;
    int videoCalls = 0;
    int menus = 0;
    ConversationTopBarConfig config;
    config.peer = peerOf(true);
    config.onVoiceCall = [&] { ++voiceCalls; };
    config.onVideoCall = [&] { ++videoCalls; };
    config.onMenu = [&] { ++menus; };
    ConversationTopBar bar(config);
    bar.resize(600, ConversationTopBar::kHeight);
    bar.show();
    EXPECT_EQ(bar.voiceCallButton()->toolTip(), QStringLiteral("Voice call"));
    EXPECT_EQ(bar.videoCallButton()->toolTip(), QStringLiteral("Video call"));

    QTest::mouseClick(bar.voiceCallButton(), Qt::LeftButton);
    QTest::mouseClick(bar.videoCallButton(), Qt::LeftButton);
    EXPECT_EQ(voiceCalls, 1);
    EXPECT_EQ(videoCalls, 1);

    // During a call the icons dim and a press only shows the notice.
    inCallNotifier().setValue(true);
    EXPECT_DOUBLE_EQ(bar.voiceCallButton()->symbolOpacity(), 0.3);
    // The button stays enabled although it looks dimmed, because a disabled button would swallow
    // the press and the notice would not appear.
    EXPECT_TRUE(bar.voiceCallButton()->isEnabled());
    QTest::mouseClick(bar.voiceCallButton(), Qt::LeftButton);
    // Still 1 from the earlier click: the press went to the toast instead of the callback.
    EXPECT_EQ(voiceCalls, 1);
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_TRUE(toasts.shown.first().startsWith(QStringLiteral("You're already on a call")));
    inCallNotifier().setValue(false);
    EXPECT_DOUBLE_EQ(bar.voiceCallButton()->symbolOpacity(), 1.0);

    struct Case {
        bool blocked;
        bool deleted;
    };
    // Each pass sets both fields again, so the second case is deleted but no longer blocked, and
    // each reason is shown to disable the buttons by itself.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        config.peer = peerOf(true, c.deleted);
        config.isBlocked = c.blocked;
        bar.setConfig(config);
        EXPECT_FALSE(bar.voiceCallButton()->isEnabled());
        EXPECT_FALSE(bar.videoCallButton()->isEnabled());
        QTest::mouseClick(bar.videoCallButton(), Qt::LeftButton);
        // The one counted call is from the click before the loop; neither disabled click may add
        // to it.
        EXPECT_EQ(videoCalls, 1);
        // The menu stays available.
        QTest::mouseClick(bar.menuButton(), Qt::LeftButton);
    }
    // One menu click per pass over two cases gives 2.
    EXPECT_EQ(menus, 2);
    // With both flags set, Disabled wins over the in-call mode that would merely dim the button.
    EXPECT_EQ(callButtonMode(peerOf(true), true, true), CallButtonMode::Disabled);
}

TEST_F(ChatPartsTest, SearchModeShowsClearOnlyWithTextAndTheSpinnerWhileBusy)
{
    QStringList changes;
    int closes = 0;
    int clears = 0;
    ConversationTopBarConfig config;
    config.peer = peerOf(true);
    config.isSearching = true;
    config.onSearchChanged = [&](const QString& text) { changes << text; };
    config.onCloseSearch = [&] { ++closes; };
    config.onClearSearch = [&] { ++clears; };
    ConversationTopBar bar(config);
    bar.resize(600, ConversationTopBar::kHeight);
    bar.show();
    ASSERT_NE(bar.searchField(), nullptr);
    EXPECT_EQ(bar.searchField()->hint(), QStringLiteral("Search messages"));
    // Searching hides the call and menu buttons but keeps them as widgets, so the accessors remain
    // usable here.
    EXPECT_TRUE(bar.voiceCallButton()->isHidden());
    EXPECT_TRUE(bar.menuButton()->isHidden());
    EXPECT_TRUE(bar.clearButton()->isHidden());
    EXPECT_TRUE(bar.searchSpinner()->isHidden());

    QTest::keyClicks(bar.searchEdit(), QStringLiteral("hi"));
    // keyClicks sends one key at a time, so the callback fires after each letter with the whole
    // text so far, not with the added letter.
    EXPECT_EQ(changes, QStringList({QStringLiteral("h"), QStringLiteral("hi")}));
    EXPECT_FALSE(bar.clearButton()->isHidden());
    // A lower bound on the press area, 36 wide by 44 high; a bigger button also passes.
    EXPECT_GE(bar.clearButton()->sizeHint().width(), 36);
    EXPECT_GE(bar.clearButton()->sizeHint().height(), 44);

    // Kept to prove that setConfig updates the bar in place. Rebuilding the field on each busy
    // change would lose the typed text and the cursor while the user is searching.
    QLineEdit* edit = bar.searchEdit();
    config.searchBusy = true;
    bar.setConfig(config);
    EXPECT_EQ(bar.searchEdit(), edit);  // the field and its text stay
    EXPECT_FALSE(bar.searchSpinner()->isHidden());
    // Busy replaces the clear button with the spinner even though the field still holds "hi".
    EXPECT_TRUE(bar.clearButton()->isHidden());

    config.searchBusy = false;
    bar.setConfig(config);
    QCoreApplication::processEvents();  // the suffix lays out the button it shows again
    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(ChatPartsTest, TypingWaveLiftsEachDotInTurn)
{
    struct Case {
        double t;
        int dot;
        double lift;
    };
    // The rows fit a triangle wave: p = (t − 0.18 × dot) mod 1, lift = 8 × min(p, 1 − p), peaking
    // at 4. For dot 2 at t = 0.86, p = 0.86 − 0.36 = 0.5 and the lift is 4. For dot 1 at t = 0.1,
    // p wraps to 0.92 and the lift is 8 × 0.08 = 0.64.
    const Case cases[] = {
        {0.0, 0, 0.0},   {0.5, 0, 4.0},  {0.25, 0, 2.0},
        {0.68, 1, 4.0},  {0.86, 2, 4.0}, {0.1, 1, 0.64},  // wraps below zero: (0.1 − 0.18) mod 1 = 0.92
        {0.99, 0, 0.08},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(typingDotLift(c.t, c.dot), c.lift, 1e-9) << c.t << " " << c.dot;

    EXPECT_EQ(typingText(QStringLiteral("Ann"), false), QStringLiteral("Ann is typing ..."));
    // The flag alone selects the Chinese wording; the app locale is still English at this point.
    EXPECT_EQ(typingText(QStringLiteral("Ann"), true), QStringLiteral("Ann 正在输入..."));

    TypingIndicator row({QStringLiteral("Ann"), std::nullopt, false}, clock);
    // The wave is tied to visibility: it starts on show and stops on hide, so an unseen row does
    // not keep animating.
    EXPECT_FALSE(row.isWaving());
    row.show();
    EXPECT_TRUE(row.isWaving());
    const double before = row.dotRect(0).top();
    clock->advance(450);  // half a cycle: dot 0 at its highest
    EXPECT_NEAR(row.waveValue(), 0.5, 1e-9);
    // Widget y grows downwards, so a raised dot has a smaller top and the difference comes out
    // positive.
    EXPECT_NEAR(before - row.dotRect(0).top(), 4.0, 1e-9);
    row.hide();
    EXPECT_FALSE(row.isWaving());
}

TEST_F(ChatPartsTest, StrangerBannerButtonAndBusyState)
{
    int requests = 0;
    StrangerBanner banner({[&] { ++requests; }, false});
    // There is no layout here to ask for the height, so the test feeds heightForWidth back in, as
    // a layout would.
    banner.resize(800, banner.heightForWidth(800));
    banner.show();
    EXPECT_EQ(banner.addFriendButton()->text(), QStringLiteral("Add friend"));
    QTest::mouseClick(banner.addFriendButton(), Qt::LeftButton);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(banner.shownLines().size(), 1);

    // A config replaces the previous one as a whole, so the callback is passed again along with
    // the busy flag.
    banner.setConfig({[&] { ++requests; }, true});
    EXPECT_FALSE(banner.addFriendButton()->isEnabled());
    EXPECT_TRUE(banner.addFriendButton()->text().isEmpty());
    EXPECT_FALSE(banner.spinner()->isHidden());
    QTest::mouseClick(banner.addFriendButton(), Qt::LeftButton);
    // A press while busy must not send a second request, so the count stays at the 1 from before.
    EXPECT_EQ(requests, 1);

    // A narrow banner wraps to two lines at most, the second cut short.
    banner.resize(200, banner.heightForWidth(200));
    const QStringList lines = banner.shownLines();
    ASSERT_EQ(lines.size(), 2);
    // U+2026 is the ellipsis character, the sign that the second line was shortened rather than
    // merely ending there.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
}

TEST_F(ChatPartsTest, JumpLoadingBannerFadesAndNeverCatchesTapsWhileHidden)
{
    int cancels = 0;
    QWidget host;
    host.resize(600, 200);
    // The host widget owns the banner through the parent link. cancels is declared before host, so
    // the counter captured by reference outlives the banner.
    auto* banner = new JumpLoadingBanner({false, [&] { ++cancels; }}, clock, &host);
    banner->setGeometry(0, 0, 600, 80);
    host.show();
    EXPECT_EQ(banner->shownAmount(), 0.0);
    // While hidden the banner still covers its area of the host, and this attribute lets mouse
    // events pass to what lies beneath.
    EXPECT_TRUE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 0);

    banner->setConfig({true, [&] { ++cancels; }});
    EXPECT_EQ(banner->label()->text(), QStringLiteral("Loading message…"));
    EXPECT_EQ(banner->cancelButton()->toolTip(), QStringLiteral("Cancel"));
    clock->advance(100);
    // 100 ms gives 0.5 and another 100 ms gives 1.0, so the full fade lasts 200 ms.
    EXPECT_NEAR(banner->shownAmount(), 0.5, 1e-9);
    const int halfway = banner->pill()->y();
    clock->advance(100);
    EXPECT_EQ(banner->shownAmount(), 1.0);
    EXPECT_GT(banner->pill()->y(), halfway);  // it came down into place
    EXPECT_FALSE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);

    // Reduced motion: the change is immediate.
    setReducedMotionOverride(true);
    // The clock is not advanced after this call, so the checks below hold only if the banner skips
    // its fade entirely.
    banner->setConfig({false, nullptr});
    EXPECT_EQ(banner->shownAmount(), 0.0);
    EXPECT_TRUE(banner->pill()->isHidden());
}

TEST_F(ChatPartsTest, FooterStatesInBothLanguages)
{
    using State = OlderMessagesPager::State;
    struct Case {
        State state;
        bool hideIdleHint;
        const char* en;
        const char* zh;
    };
    // The Error row carries no error object, so it expects the general text; a message from the
    // error itself is covered in the next test. An idle footer with its hint hidden has no text at
    // all.
    const Case cases[] = {
        {State::Idle, false, "Pull up to load more", "上拉加载更多"},
        {State::Idle, true, "", ""},
        {State::Loading, false, "Loading 10 older messages…", "正在加载 10 条更早的消息…"},
        {State::NoMore, false, "All messages loaded", "已加载全部消息"},
        {State::Error, false, "Could not load messages", "无法加载消息"},
    };
    for (const Case& c : cases) {
        for (const char* language : {"en", "zh"}) {
            useLanguage(language);
            OlderMessagesFooterConfig config;
            config.historyState = c.state;
            config.hideIdleHint = c.hideIdleHint;
            OlderMessagesFooter footer(config, clock);
            const QString expected = QString::fromUtf8(QByteArray(language) == "en" ? c.en : c.zh);
            EXPECT_EQ(footer.shownText(), expected);
            // Comparing with hideIdleHint works because the table sets it only on an Idle row.
            EXPECT_EQ(footer.isEmpty(), c.hideIdleHint);
            // Height 0 means the empty footer takes no space in the list, while the other states
            // share one fixed height, so switching between them does not shift the messages.
            EXPECT_EQ(footer.sizeHint().height(), c.hideIdleHint ? 0 : OlderMessagesFooter::kHeight);
            // The accessor returns null outside the Error state, so callers must check the state
            // or the pointer before using the button.
            EXPECT_EQ(footer.retryButton() != nullptr, c.state == State::Error);
        }
    }
    // The loop ends in Chinese, so English is restored before the accessible name is checked. That
    // name leaves out the number 10 that the visible text carries.
    useLanguage("en");
    OlderMessagesFooter loading({State::Loading}, clock);
    EXPECT_EQ(loading.accessibleName(), QStringLiteral("Loading older messages"));
}

TEST_F(ChatPartsTest, FooterErrorTextRetryAndCrossFade)
{
    using State = OlderMessagesPager::State;
    int retries = 0;
    OlderMessagesFooterConfig config;
    config.historyState = State::Error;
    ApiError::Fields error;
    error.message = QStringLiteral("Server is busy");
    // A message carried by the error takes the place of the general "Could not load messages".
    config.historyError = ApiError(error);
    config.onRetry = [&] { ++retries; };
    OlderMessagesFooter footer(config, clock);
    footer.resize(400, OlderMessagesFooter::kHeight);
    footer.show();
    EXPECT_EQ(footer.shownText(), QStringLiteral("Server is busy"));
    QTest::mouseClick(footer.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    config.historyState = State::Loading;
    config.historyError.reset();
    footer.setConfig(config);
    EXPECT_TRUE(footer.isCrossFading());
    // Advancing by exactly kFadeMs must already finish the fade; there is no extra frame at the
    // end.
    clock->advance(OlderMessagesFooter::kFadeMs);
    EXPECT_FALSE(footer.isCrossFading());
    EXPECT_EQ(footer.shownText(), QStringLiteral("Loading 10 older messages…"));
}

TEST_F(ChatPartsTest, JumpButtonBadgeAndLabel)
{
    struct Case {
        int count;
        const char* badge;
        const char* en;
        const char* zh;
    };
    // Only the badge is capped: 99 is shown as it is, 100 becomes "99+", while the spoken label
    // keeps the real number. Zero gives an empty badge and a label without a count.
    const Case cases[] = {
        {0, "", "Scroll to latest message", "滚动到最新消息"},
        {1, "1", "Scroll to latest message, 1 new messages", "滚动到最新消息, 1 条新消息"},
        {99, "99", "Scroll to latest message, 99 new messages", "滚动到最新消息, 99 条新消息"},
        {100, "99+", "Scroll to latest message, 100 new messages", "滚动到最新消息, 100 条新消息"},
        {250, "99+", "Scroll to latest message, 250 new messages", "滚动到最新消息, 250 条新消息"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jumpBadgeText(c.count), QString::fromUtf8(c.badge));
        EXPECT_EQ(jumpToLatestLabel(c.count, AppLocalizations::english()), QString::fromUtf8(c.en));
        EXPECT_EQ(jumpToLatestLabel(c.count, AppLocalizations::chinese()), QString::fromUtf8(c.zh));
    }
    JumpToLatestButton button(nullptr, clock);
    button.setState({true, false, 0});
    EXPECT_TRUE(button.badgeRect().isEmpty());
    button.setState({true, false, 100});
    EXPECT_GE(button.badgeRect().width(), 20);
    // The badge is anchored by its top right corner to the corner of the box, so wider text such
    // as "99+" extends to the left.
    EXPECT_EQ(button.badgeRect().topRight(), QPointF(JumpToLatestButton::kBox, 0));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Scroll to latest message, 100 new messages"));
}

TEST_F(ChatPartsTest, JumpButtonFollowsItsTrackerAndIgnoresTapsWhenHiddenOrBusy)
{
    int jumps = 0;
    // Declared before host, so it is destroyed after the button that follows it.
    ScrollEdgeTracker tracker;
    QWidget host;
    host.resize(300, 300);
    auto* button = new JumpToLatestButton([&] { ++jumps; }, clock, &host);
    button->move(20, 20);
    button->follow(&tracker);
    host.show();
    const QPoint centre = button->buttonRect().center().toPoint();
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(jumps, 0);
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));

    tracker.update(900, 600, 5000);
    tracker.countNewMessage();
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // commas into separate macro arguments.
    EXPECT_EQ(button->state(), (JumpToLatestState{true, false, 1}));
    clock->advance(90);
    // 90 ms is half of the 180 ms fade; the click that counts comes after the second half.
    EXPECT_NEAR(button->shownAmount(), 0.5, 1e-9);
    clock->advance(90);
    EXPECT_EQ(button->shownAmount(), 1.0);
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(jumps, 1);

    // While busy it cannot be pressed again.
    tracker.setLoadingLatest(true);
    // Loading disables the button without hiding it, unlike the first click above, which was
    // ignored because the button was not yet shown.
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(jumps, 1);
}

TEST_F(ChatPartsTest, GroupLockedBannerInBothThemes)
{
    GroupLockedBanner banner(QColor(Qt::red));
    EXPECT_EQ(banner.text(), QStringLiteral("This group was locked by the administrator"));
    useLanguage("zh");
    // The same banner object changes its text after the locale switch, without being rebuilt.
    EXPECT_EQ(banner.text(), QStringLiteral("该群已被管理员锁定"));
    // Copied as a value before the theme changes, so the comparison below does not depend on how
    // the first banner reacts to the dark theme.
    const QColor light = banner.boxColor();
    applyAppTheme(Brightness::Dark);
    GroupLockedBanner dark(QColor(Qt::red));
    EXPECT_LT(dark.boxColor().lightness(), light.lightness());
    applyAppTheme(Brightness::Light);
}

// Every part in both themes and both languages, one sheet each.
TEST_F(ChatPartsTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            useLanguage(language);
            // Created anew in each pass, after theme and language are set, and it deletes its
            // child widgets when the pass ends.
            QWidget sheet;
            sheet.resize(1280, 720);
            sheet.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&sheet);
            column->setSpacing(6);
            // Takes the config by value and returns the bar, so the search variant can still have
            // its text filled in after being added.
            auto addBar = [&](ConversationTopBarConfig config) {
                auto* bar = new ConversationTopBar(config, &sheet);
                column->addWidget(bar);
                return bar;
            };
            ConversationTopBarConfig online;
            online.peer = peerOf(true, false, true);
            addBar(online);
            ConversationTopBarConfig waiting = online;
            waiting.waitingForNetwork = true;
            addBar(waiting);
            ConversationTopBarConfig deleted;
            deleted.peer = peerOf(false, true);
            addBar(deleted);
            ConversationTopBarConfig searching = online;
            searching.isSearching = true;
            addBar(searching)->searchEdit()->setText(QStringLiteral("hello"));
            column->addWidget(new StrangerBanner({}, &sheet));
            column->addWidget(new TypingIndicator({QStringLiteral("Ann Lee"), std::nullopt, false}, clock, &sheet), 0,
                              Qt::AlignLeft);
            auto* jump = new JumpLoadingBanner({true, nullptr}, clock, &sheet);
            jump->setMinimumHeight(56);
            column->addWidget(jump);
            column->addWidget(new OlderMessagesFooter({OlderMessagesPager::State::Loading}, clock, &sheet));
            column->addWidget(new OlderMessagesFooter({OlderMessagesPager::State::Error}, clock, &sheet));
            auto* button = new JumpToLatestButton(nullptr, clock, &sheet);
            // 120 is above the cap, so the picture shows the "99+" badge.
            button->setState({true, false, 120});
            column->addWidget(button, 0, Qt::AlignRight);
            column->addWidget(new GroupLockedBanner(themeColorsOf(&sheet).line, &sheet));
            column->addStretch();
            sheet.show();
            // Long enough to finish the 200 ms banner fade and the 180 ms button fade. The typing
            // wave, with its 900 ms cycle, stands 100 ms into its second round, so the dots are
            // drawn at the same uneven heights in each run.
            clock->advance(1000);
            const QString name =
                QStringLiteral("chat_parts_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            // A failed save ends the test at once, leaving out the remaining sheets and the theme
            // reset below; the next fixture applies the light theme itself. File names look like
            // chat_parts_dark_zh.png.
            ASSERT_TRUE(sheet.grab().save(QDir(folder).filePath(name)));
        }
    }
    applyAppTheme(Brightness::Light);
}

}  // namespace
}  // namespace quillo
