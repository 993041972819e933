// The message options overlay over an offscreen 1280 x 720 window: which
// entries a direct chat's message gets, where the bubble copy, the bar and
// the menu land, when the bar and the menu show, what a tap runs and the
// screenshots in both themes and languages. Time moves on manual clocks.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/add_reaction_sheet.h"
#include "lib/screens/chats/chat/direct_message_options.h"
#include "lib/screens/chats/chat/message_options_sheet.h"
#include "lib/screens/chats/chat/quick_reaction_bar.h"
#include "lib/screens/chats/chat/remove_reaction_chip.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// The instant from which message ages count back. The fixture sets its timer clock to the same
// value.
constexpr qint64 kNowMs = 1'800'000'000'000;

// A press where the pointer is: on the topmost widget under the point.
void clickAt(QWidget* top, QPoint point)
{
    // QTest sends a click straight to the widget it is given, whatever covers it. Looking up the
    // child under the point first makes the click land where a real one would. Without a child
    // there, the top widget itself gets it.
    QWidget* target = top->childAt(point);
    if (!target)
        target = top;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, point));
}

// The language is a process-wide setting, so the fixture's destructor sets English again.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// The id and the client id differ, which marks the message as known to the server; with equal ids
// it could not be edited. Ownership comes from the flag, because this fixture's view model has no
// signed-in id.
ChatMessage textMessage(bool mine, int ageSeconds, const QString& type = QStringLiteral("TEXT"))
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m1");
    f.clientId = QStringLiteral("c1");
    f.senderId = mine ? QStringLiteral("me") : QStringLiteral("peer");
    f.senderName = mine ? QStringLiteral("Me") : QStringLiteral("Bob");
    f.isMine = mine;
    f.type = type;
    f.content = QStringLiteral("See you at the station at nine");
    f.createdAt = QDateTime::fromMSecsSinceEpoch(kNowMs - ageSeconds * 1000LL);
    return ChatMessage(std::move(f));
}

ChatMessage changed(const ChatMessage& m, const std::function<void(ChatMessage::Changes&)>& apply)
{
    ChatMessage::Changes c;
    apply(c);
    return m.copyWith(c);
}

// Runs the overlay without a server or real time. Tests build inputs with directInputs, open the
// overlay with openSettled or showMessageOptions, and end with finishExit before opening the next
// one, because sheet() returns the first overlay it finds in the window. The recorded names in ran
// show which screen action a tap reached.
class MessageOptionsSheetTest : public ::testing::Test {
protected:
    MessageOptionsSheetTest()
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        setReducedMotionOverride(false);
        // The clock reaches kNowMs before it becomes the app's clock, so what reads the time
        // through either route gets the same instant.
        timers->advance(std::chrono::milliseconds(kNowMs));
        setAppClock(timers);
        setAppAnimationClock(animation);
        window.resize(1280, 720);
        window.setAutoFillBackground(true);
        window.show();
    }
    // Deletes waiting overlays while the clocks are still installed, then resets the process-wide
    // settings. As a destructor it also runs after a failed ASSERT, so a test that stops in the
    // dark theme or in Chinese does not affect the next.
    ~MessageOptionsSheetTest() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setAppAnimationClock(nullptr);
        setAppClock(nullptr);
        setReducedMotionOverride(std::nullopt);
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }

    // The timer clock is passed as a plain pointer, so the fixture's shared pointer has to outlive
    // the overlays.
    MessageOptionsSheetOptions clocks() const { return {animation, timers.get()}; }
    // A closed overlay is still found here until its deferred deletion has been delivered.
    MessageOptionsSheet* sheet() const { return window.findChild<MessageOptionsSheet*>(); }

    // The screen's actions record what ran, and whether the overlay had
    // already closed when it did.
    DirectMessageScreenActions recordingActions()
    {
        // Builds one recorder per action. The name is a string literal, so keeping the bare
        // pointer in the lambda is fine. A tap on Reply for message m1 adds "reply:m1".
        auto record = [this](const char* name) {
            return [this, name](const ChatMessage& m) {
                ran << QStringLiteral("%1:%2").arg(QString::fromLatin1(name), m->id);
                MessageOptionsSheet* open = sheet();
                // An overlay that is already gone counts as closed too.
                closedBeforeAction << (!open || open->isClosed());
            };
        };
        // Filled by position: copy, reply, forward, edit, delete. A change in the struct's order
        // would swap the names without a compile error.
        return {record("copy"), record("reply"), record("forward"), record("edit"), record("delete")};
    }
    // The default row leaves room on both sides: the bar starts at 300 - 10 - 56 = 234 and a
    // six-row menu ends at 670, so nothing shifts.
    MessageOptionsInputs directInputs(const ChatMessage& message, QRect row = QRect(12, 300, 600, 60))
    {
        return directMessageOptionsInputs(message, chat, row, recordingActions());
    }

    // The entrance, the wait and the fade of the bar and the menu.
    void settle()
    {
        // The wait runs on the other clock and lies between the two animations, so the fade can
        // only be advanced after it.
        animation->advance(MessageOptionsSheet::kTransitionMs);
        timers->advance(std::chrono::milliseconds(MessageOptionsSheet::kEntriesDelayMs));
        animation->advance(MessageOptionsSheet::kEntriesFadeMs);
    }
    // The window is the overlay's parent and owns it; the returned pointer is valid until
    // finishExit.
    MessageOptionsSheet* openSettled(MessageOptionsInputs inputs)
    {
        auto* opened = new MessageOptionsSheet(&window, std::move(inputs), clocks());
        settle();
        return opened;
    }
    // The exit, then the overlay is gone from the window.
    void finishExit()
    {
        // Moving the clock ends the exit animation, but the widget itself goes with the deferred
        // deletion, which needs the explicit delivery.
        animation->advance(MessageOptionsSheet::kTransitionMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before chat and window, so it is destroyed after the view model and the overlays
    // that point to it.
    std::shared_ptr<ManualClock> timers = std::make_shared<ManualClock>();
    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    std::shared_ptr<ChatDetailViewModel> chat = [this] {
        ChatDetailServices services;
        services.clock = timers.get();
        return std::make_shared<ChatDetailViewModel>(services);
    }();
    // Destroyed before the view model and both clocks, so an overlay left in the window goes while
    // they still exist.
    QWidget window;
    QStringList ran;
    QList<bool> closedBeforeAction;
};

// Opens one overlay per kind of message and compares the exact list of labels, order included. It
// then checks a pinned message in Chinese and what the copy of the bubble is given.
TEST_F(MessageOptionsSheetTest, TheMenuListsTheDirectChatsEntriesForTheMessage)
{
    const QStringList base{QStringLiteral("Reply"), QStringLiteral("Forward"), QStringLiteral("Copy"),
                           QStringLiteral("Pin")};
    // Edit and Delete follow the common entries. An own message that can no longer be edited, or
    // not yet, keeps Delete.
    const QStringList own = base + QStringList{QStringLiteral("Edit"), QStringLiteral("Delete")};
    const QStringList ownNoEdit = base + QStringList{QStringLiteral("Delete")};
    const ChatMessage fresh = textMessage(true, 120);
    struct Case {
        const char* what;
        ChatMessage message;
        QStringList labels;
    };
    const QList<Case> cases{
        {"a received text", textMessage(false, 60), base},
        {"an own text of two minutes", fresh, own},
        {"an own text of six minutes", textMessage(true, 360), ownNoEdit},
        {"still sending", changed(fresh, [](auto& c) { c.sendState = MessageSendState::Sending; }), ownNoEdit},
        {"failed", changed(fresh, [](auto& c) { c.sendState = MessageSendState::Failed; }), ownNoEdit},
        {"forwarded", changed(fresh, [](auto& c) { c.forwarded = true; }), ownNoEdit},
        {"a received file",
         changed(textMessage(false, 60, QStringLiteral("FILE")),
                 [](auto& c) { c.attachmentId = QStringLiteral("file-1"); }),
         {QStringLiteral("Reply"), QStringLiteral("Forward"), QStringLiteral("Copy"), QStringLiteral("Download"),
          QStringLiteral("Open"), QStringLiteral("Pin")}},
        {"a received image",
         changed(textMessage(false, 60, QStringLiteral("IMAGE")),
                 [](auto& c) { c.attachmentId = QStringLiteral("image-1"); }),
         {QStringLiteral("Reply"), QStringLiteral("Forward"), QStringLiteral("Copy"), QStringLiteral("Download"),
          QStringLiteral("Pin")}},
    };
    for (const Case& c : cases) {
        MessageOptionsSheet* opened = openSettled(directInputs(c.message));
        EXPECT_EQ(opened->menu()->labels(), c.labels) << c.what;
        // 50 px a row, and the layer the menu shows in is that high.
        EXPECT_EQ(opened->menuLayer()->height(), 50 * c.labels.size()) << c.what;
        // The placement reserves the full height from the number of entries. After the fade the
        // layer has reached it: four rows give 200 px, six give 300.
        EXPECT_EQ(opened->placement().menu.height(), 50 * c.labels.size()) << c.what;
        opened->dismiss();
        finishExit();
        // A leftover overlay would be what sheet() returns from here on, so the test stops.
        ASSERT_EQ(sheet(), nullptr) << c.what;
    }
    EXPECT_TRUE(ran.isEmpty());

    // A pinned message offers Unpin, in the user's language.
    MessageOptionsInputs pinned = directInputs(textMessage(true, 120));
    // Set on the inputs directly, which needs no pinned message in the view model.
    pinned.isPinned = true;
    // Switched after the inputs were built and before the overlay is: the Chinese labels show that
    // the texts are chosen when the overlay is made, not with its inputs.
    useLanguage("zh");
    MessageOptionsSheet* opened = openSettled(pinned);
    EXPECT_EQ(opened->menu()->labels(),
              (QStringList{QStringLiteral("回复"), QStringLiteral("转发"), QStringLiteral("复制"),
                           QStringLiteral("取消置顶"), QStringLiteral("编辑"), QStringLiteral("删除")}));
    EXPECT_EQ(opened->accessibleName(), QStringLiteral("消息选项"));
    // The copy: the message with its avatar, no name line in a direct chat, no actions.
    const MessageBubbleInputs& copy = opened->bubbleCopy()->inputs();
    EXPECT_EQ(copy.message->id, QStringLiteral("m1"));
    EXPECT_TRUE(copy.showAvatar);
    EXPECT_FALSE(copy.showSenderName);
    EXPECT_TRUE(copy.highlightQuery.isEmpty());
    // With these callbacks empty, a tap on parts of the copy has no action to run.
    EXPECT_FALSE(copy.onReplyTap || copy.onReactionsTap || copy.onDeleteFailed || copy.onSystemTap);
    // The last row is Delete and the first is Reply; only the former is marked as destructive.
    EXPECT_TRUE(opened->menu()->rows().last()->entry().destructive);
    EXPECT_FALSE(opened->menu()->rows().first()->entry().destructive);
}

// The messages are own and ten seconds old, so the type alone keeps the overlay away. The task
// must be ready without a clock moving, or a caller waiting for it would hang.
TEST_F(MessageOptionsSheetTest, TransfersAndRedPacketsOpenNothingAndCompleteAtOnce)
{
    for (const char* type : {"TRANSFER", "RED_PACKET"}) {
        QCoro::Task<void> shown =
            showMessageOptions(&window, directInputs(textMessage(true, 10, QString::fromLatin1(type))), clocks());
        EXPECT_TRUE(shown.isReady()) << type;
        EXPECT_EQ(sheet(), nullptr) << type;
    }
}

TEST_F(MessageOptionsSheetTest, TheMessageIsTheUsersBySignedInIdElseByItsFlag)
{
    // No signed-in id yet: the message's own flag decides, and so the side.
    MessageOptionsInputs own = directInputs(textMessage(true, 120));
    EXPECT_TRUE(own.isMine);
    // The callbacks stand for the entries: at 120 seconds an own text can still be edited, so both
    // are set.
    EXPECT_TRUE(own.onDelete && own.onEdit);
    EXPECT_EQ(own.myUserId, std::nullopt);
    MessageOptionsInputs received = directInputs(textMessage(false, 120));
    EXPECT_FALSE(received.isMine);
    EXPECT_FALSE(received.onDelete || received.onEdit);
    EXPECT_TRUE(received.canPin && received.canReact);
    EXPECT_TRUE(received.onReply && received.onForward && received.onCopy && received.onTogglePin);
    // A text has no attachment, so these two stay empty.
    EXPECT_FALSE(received.onDownload || received.onOpen);
    EXPECT_EQ(received.senderName, std::nullopt);
}

// The expected edges follow from the 12 px margin, the 10 px gaps and a bar of 56 px. Near the
// bottom, a four-row menu would end at 640 + 60 + 10 + 200 = 910; it has to end at 708, so the
// bubble moves up by 202 to 438. Near the top, the bar starts at 12 and so the bubble at 12 + 56 +
// 10 = 78.
TEST_F(MessageOptionsSheetTest, PlacementKeepsTheBarAndMenuInsideTheWindow)
{
    struct Case {
        const char* what;
        QSize window;
        QRect row;
        bool mine;
        // Expected, -1 where the case does not say.
        int menuBottom, barTop, menuRight, barRight, menuLeft, menuWidth;
    };
    // The right edge is that of the row, capped at 1280 - 12 = 1268: a row from 700 that is 580
    // wide reaches 1280 and is cut back, while one from 400 that is 600 wide gives 1000 and a menu
    // from 750.
    const QList<Case> cases{
        // The menu's bottom edge on the bottom limit, 12 px above the window's edge.
        {"near the bottom", {1280, 720}, {12, 640, 600, 60}, false, 708, -1, -1, -1, 12, 250},
        // The bar's top edge on the top limit, 12 px below the top.
        {"near the top", {1280, 720}, {12, 10, 600, 60}, false, -1, 12, -1, -1, 12, 250},
        // Own rows line up on the right, yet keep 12 px from the window's edge.
        {"own at the edge", {1280, 720}, {700, 300, 580, 60}, true, -1, -1, 1268, 1268, -1, 250},
        {"own inside", {1280, 720}, {400, 300, 600, 60}, true, -1, -1, 1000, 1000, 750, 250},
        // A narrow window narrows the menu to the window less 24.
        {"260 px window", {260, 720}, {0, 300, 260, 60}, false, -1, -1, -1, -1, 12, 236},
    };
    for (const Case& c : cases) {
        // Resized before the overlay is built, because the placement depends on the window's size
        // at that point.
        window.resize(c.window);
        MessageOptionsInputs inputs = directInputs(textMessage(c.mine, 60), c.row);
        MessageOptionsSheet* opened = openSettled(inputs);
        // Every figure below assumes this size, so a mismatch ends the test instead of failing
        // each edge in turn.
        ASSERT_EQ(opened->size(), c.window) << c.what;
        const QRect menu = opened->menuLayer()->geometry();
        const QRect bar = opened->barBand();
        const QRect bubble = opened->placement().bubble;
        // The copy keeps the size and the left edge of its row; a shift moves it up or down and
        // not sideways.
        EXPECT_EQ(bubble.size(), c.row.size()) << c.what;
        EXPECT_EQ(bubble.left(), c.row.left()) << c.what;
        // QRect::bottom() is the last row inside, hence the extra 1 before the gap of 10.
        EXPECT_EQ(bar.bottom() + 1 + 10, bubble.top()) << c.what << ": the bar keeps 10 px above the copy";
        EXPECT_EQ(menu.top(), bubble.bottom() + 1 + 10) << c.what << ": the menu keeps 10 px below it";
        EXPECT_EQ(bar.height(), 56) << c.what;
        // Skips an edge the case marks with -1. The valid expectations are zero or more, so -1
        // cannot be mistaken for one.
        auto expectWhereGiven = [&](int expected, int actual, const char* edge) {
            if (expected >= 0) {
                EXPECT_EQ(actual, expected) << c.what << ": " << edge;
            }
        };
        expectWhereGiven(c.menuBottom, menu.bottom() + 1, "menu bottom");
        expectWhereGiven(c.barTop, bar.top(), "bar top");
        expectWhereGiven(c.menuRight, menu.right() + 1, "menu right");
        expectWhereGiven(c.barRight, bar.right() + 1, "bar right");
        expectWhereGiven(c.menuLeft, menu.left(), "menu left");
        EXPECT_EQ(menu.width(), c.menuWidth) << c.what;
        // The layer, the menu in it and its rows are separate widgets, so the narrowed width has
        // to reach all three.
        EXPECT_EQ(opened->menu()->width(), c.menuWidth) << c.what;
        for (const MessageOptionsMenuRow* row : opened->menu()->rows())
            EXPECT_EQ(row->width(), c.menuWidth) << c.what;
        opened->dismiss();
        finishExit();
    }
}

// Follows one overlay from its first frame to the full menu, then one closed during its entrance,
// then one with reduced motion. The constructor is called directly, as openSettled would skip the
// states in between.
TEST_F(MessageOptionsSheetTest, TheBarAndMenuShowAfterTheEntranceAndFadeIn)
{
    auto* opened = new MessageOptionsSheet(&window, directInputs(textMessage(false, 60)), clocks());
    EXPECT_EQ(opened->transitionProgress(), 0.0);
    EXPECT_FALSE(opened->entriesShown());
    EXPECT_FALSE(opened->menuLayer()->isVisible());
    EXPECT_FALSE(opened->barLayer()->isVisible());

    // The midpoint is only bounded between 0 and 1, so the test does not depend on the easing
    // curve.
    animation->advance(MessageOptionsSheet::kTransitionMs / 2);
    EXPECT_GT(opened->transitionProgress(), 0.0);
    EXPECT_LT(opened->transitionProgress(), 1.0);
    animation->advance(MessageOptionsSheet::kTransitionMs / 2);
    EXPECT_EQ(opened->transitionProgress(), 1.0);

    // One millisecond short of the delay nothing may show; the next millisecond brings the
    // entries.
    timers->advance(std::chrono::milliseconds(MessageOptionsSheet::kEntriesDelayMs - 1));
    EXPECT_FALSE(opened->entriesShown());
    EXPECT_FALSE(opened->menuLayer()->isVisible());
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(opened->entriesShown());

    // Halfway through the fade: half the height and half opaque.
    animation->advance(MessageOptionsSheet::kEntriesFadeMs / 2);
    EXPECT_TRUE(opened->menuLayer()->isVisible());
    // A received text has four rows, so half of 200 is 100; the bar below has half of its 56.
    EXPECT_EQ(opened->menuLayer()->height(), 100);
    EXPECT_EQ(opened->barBand().height(), 28);
    // The opacity effect is there only during the fade. Once it ends the effect is removed, which
    // the null check further down confirms.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(opened->menuLayer()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    animation->advance(MessageOptionsSheet::kEntriesFadeMs / 2);
    EXPECT_EQ(opened->menuLayer()->height(), 200);
    EXPECT_EQ(opened->barBand().height(), 56);
    EXPECT_EQ(opened->menuLayer()->graphicsEffect(), nullptr);

    // Closed before its entries showed: they never do.
    opened->dismiss();
    finishExit();
    auto* early = new MessageOptionsSheet(&window, directInputs(textMessage(false, 60)), clocks());
    animation->advance(100);
    // Dismissed 100 ms into the entrance, while the wait for the entries could still fire.
    early->dismiss();
    // Well past the delay. The overlay's deletion has not been delivered yet, so the pointer can
    // still be asked.
    timers->advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(early->entriesShown());
    finishExit();
    EXPECT_EQ(sheet(), nullptr);

    // Reduced motion: no entrance, no fade, no exit; the wait stays.
    setReducedMotionOverride(true);
    // Complete on construction, without an advance of the animation clock.
    auto* still = new MessageOptionsSheet(&window, directInputs(textMessage(false, 60)), clocks());
    EXPECT_EQ(still->transitionProgress(), 1.0);
    // The delay alone brings the menu to its full height, as there is no fade to advance.
    timers->advance(std::chrono::milliseconds(MessageOptionsSheet::kEntriesDelayMs));
    EXPECT_EQ(still->menuLayer()->height(), 200);
    still->dismiss();
    // No clock moves here: without an exit animation the overlay only waits for its deferred
    // deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);
}

// Clicks go through clickAt, so what lies on top at the point decides whether the blur or
// something above it gets them.
TEST_F(MessageOptionsSheetTest, ATapOnTheBlurClosesAndRunsNothing)
{
    // The chat's field has the keyboard before the overlay and after it.
    auto* field = new QLineEdit(&window);
    field->setGeometry(12, 660, 400, 40);
    field->show();
    window.activateWindow();
    field->setFocus();
    // A widget has the keyboard focus only in an active window, so the focus checks mean nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(field->hasFocus());

    QCoro::Task<void> shown = showMessageOptions(&window, directInputs(textMessage(true, 120)), clocks());
    // The task stays pending while the overlay is open and completes when it closes.
    EXPECT_FALSE(shown.isReady());
    MessageOptionsSheet* opened = sheet();
    ASSERT_NE(opened, nullptr);
    settle();
    EXPECT_FALSE(field->hasFocus()) << "the overlay holds the keyboard";

    // Neither the copy of the bubble nor the bar's own padding is the blur.
    clickAt(opened, opened->placement().bubble.center());
    // The bar's own rectangle, mapped into the overlay. Its layer is larger by the room for the
    // shadow, so the layer's rectangle would not do here.
    const QRect bar(opened->reactionBar()->mapTo(opened, QPoint(0, 0)), opened->reactionBar()->size());
    // Two pixels inside the left edge is the bar's padding, with no button under it.
    clickAt(opened, QPoint(bar.left() + 2, bar.center().y()));
    EXPECT_FALSE(shown.isReady());
    EXPECT_FALSE(opened->isClosed());

    // Just beside the bar, inside the room of its shadow, the blur takes it.
    clickAt(opened, QPoint(bar.center().x(), bar.top() - 6));
    // The task, the closed state and the focus all change with the click, while the overlay stays
    // visible until its exit has played.
    EXPECT_TRUE(shown.isReady());
    EXPECT_TRUE(opened->isClosed());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(field->hasFocus());
    // The exit plays, then the overlay is gone and nothing ran.
    EXPECT_TRUE(opened->isVisible());
    finishExit();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(ran.isEmpty());

    // Escape closes the same way.
    QCoro::Task<void> again = showMessageOptions(&window, directInputs(textMessage(true, 120)), clocks());
    settle();
    QTest::keyClick(sheet(), Qt::Key_Escape);
    EXPECT_TRUE(again.isReady());
    finishExit();
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(MessageOptionsSheetTest, AnEntryClosesTheOverlayThenRunsItsAction)
{
    struct Case {
        const char* label;
        QString ran;
    };
    // The five actions the screen supplies. Pin is not among them, so a recorder cannot see it.
    const QList<Case> cases{
        {"Reply", QStringLiteral("reply:m1")},   {"Forward", QStringLiteral("forward:m1")},
        {"Copy", QStringLiteral("copy:m1")},     {"Edit", QStringLiteral("edit:m1")},
        {"Delete", QStringLiteral("delete:m1")},
    };
    for (const Case& c : cases) {
        ran.clear();
        closedBeforeAction.clear();
        // An own text of two minutes is the one that has all five entries.
        QCoro::Task<void> shown = showMessageOptions(&window, directInputs(textMessage(true, 120)), clocks());
        settle();
        MessageOptionsMenuRow* row = sheet()->menu()->rowLabelled(QString::fromLatin1(c.label));
        ASSERT_NE(row, nullptr) << c.label;
        QTest::mouseClick(row, Qt::LeftButton);
        // The list is compared as a whole, so an extra action would fail as well.
        EXPECT_EQ(ran, QStringList{c.ran}) << c.label;
        // The action must find the overlay closed, since it may open something of its own on the
        // screen.
        EXPECT_EQ(closedBeforeAction, QList<bool>{true}) << c.label;
        EXPECT_TRUE(shown.isReady()) << c.label;
        // A second tap during the exit runs nothing more.
        QTest::mouseClick(row, Qt::LeftButton);
        // The row still exists, as the deletion is delivered in finishExit; the closed overlay has
        // to ignore the click.
        EXPECT_EQ(ran.size(), 1) << c.label;
        finishExit();
    }
}

TEST_F(MessageOptionsSheetTest, TheBarFollowsWhetherTheUserMayReact)
{
    // The thumb comes from others and the heart is the user's own, so the bar and the chip should
    // both pick the second one.
    ChatMessage reacted = changed(textMessage(false, 60), [](auto& c) {
        c.reactions = QList<ReactionSummary>{{QStringLiteral("👍"), 2, false}, {QStringLiteral("❤️"), 1, true}};
    });
    // An emoji means a reaction was chosen, and an empty optional means the own one was removed.
    std::vector<std::optional<QString>> reactions;
    QList<bool> closedAtReaction;
    auto inputsFor = [&](const ChatMessage& message, bool canReact) {
        // A row near the top: with a bar it has to move down, without one it can stay.
        MessageOptionsInputs inputs = directInputs(message, QRect(12, 20, 600, 60));
        inputs.canReact = canReact;
        // Replaces the view model's handler. The lambda refers to locals of this test, so an
        // overlay must not react after the test has ended.
        inputs.onReact = [&](std::optional<QString> emoji) {
            reactions.push_back(emoji);
            closedAtReaction << (!sheet() || sheet()->isClosed());
        };
        return inputs;
    };

    // Reactions allowed: the quick bar, marked with the user's emoji.
    MessageOptionsSheet* opened = openSettled(inputsFor(reacted, true));
    ASSERT_NE(opened->reactionBar(), nullptr);
    EXPECT_EQ(opened->removeChip(), nullptr);
    EXPECT_EQ(opened->reactionBar()->currentEmoji(), QStringLiteral("❤️"));
    // Above the row at 20 the bar would start at 20 - 10 - 56 = -46, so it is moved to the limit
    // of 12.
    EXPECT_EQ(opened->barBand().top(), 12);
    ASSERT_EQ(opened->reactionBar()->emojiButtons().size(), 6);
    QTest::mouseClick(opened->reactionBar()->emojiButtons().at(0), Qt::LeftButton);
    ASSERT_EQ(reactions.size(), 1u);
    // The user's mark is on the heart, yet a tap on another emoji reports that emoji and not a
    // removal.
    EXPECT_EQ(reactions.back(), QStringLiteral("👍"));
    EXPECT_EQ(closedAtReaction, QList<bool>{true});
    finishExit();

    // Not allowed, yet the user has a reaction: the chip removes it.
    opened = openSettled(inputsFor(reacted, false));
    EXPECT_EQ(opened->reactionBar(), nullptr);
    ASSERT_NE(opened->removeChip(), nullptr);
    EXPECT_EQ(opened->removeChip()->emoji(), QStringLiteral("❤️"));
    EXPECT_EQ(opened->placement().bar.width(), 180);
    QTest::mouseClick(opened->removeChip(), Qt::LeftButton);
    ASSERT_EQ(reactions.size(), 2u);
    // The chip reports an empty optional and not the emoji it shows.
    EXPECT_EQ(reactions.back(), std::nullopt);
    EXPECT_EQ(closedAtReaction, (QList<bool>{true, true}));
    finishExit();

    // Neither: no bar, and the copy stays where its row is, no gap above.
    opened = openSettled(inputsFor(textMessage(false, 60), false));
    EXPECT_EQ(opened->reactionBar(), nullptr);
    EXPECT_EQ(opened->removeChip(), nullptr);
    // The placement then adds neither the bar nor its gap, so the row at 20 is already below the
    // limit of 12 and keeps its place.
    EXPECT_EQ(opened->barKind(), MessageOptionsBar::None);
    EXPECT_FALSE(opened->barLayer()->isVisible());
    EXPECT_EQ(opened->placement().bubble.top(), 20);
    EXPECT_EQ(opened->menuLayer()->geometry().top(), 20 + 60 + 10);
    opened->dismiss();
    finishExit();
    // Closing without a choice reports nothing, so the count stays at two.
    EXPECT_EQ(reactions.size(), 2u);
}

// The sheet for more emojis is opened twice: closed without a pick it leaves the overlay as it
// was, and a pick closes both.
TEST_F(MessageOptionsSheetTest, TheAddReactionSheetOpensAboveTheOverlayAndItsPickCloses)
{
    std::vector<std::optional<QString>> reactions;
    MessageOptionsInputs inputs = directInputs(textMessage(false, 60));
    inputs.onReact = [&](std::optional<QString> emoji) { reactions.push_back(emoji); };
    MessageOptionsSheet* opened = openSettled(inputs);
    ASSERT_NE(opened->reactionBar(), nullptr);
    auto openSheet = [&]() -> BottomSheetOverlay* {
        QTest::mouseClick(opened->reactionBar()->addButton(), Qt::LeftButton);
        // The sheet is looked up from the window, because it is the overlay's sibling and not its
        // child.
        return window.findChild<BottomSheetOverlay*>();
    };

    // Dismissed: the overlay stays and nothing is picked.
    BottomSheetOverlay* sheetAbove = openSheet();
    ASSERT_NE(sheetAbove, nullptr);
    const QObjectList stack = window.children();
    // Qt draws later children above earlier ones, so the higher index is the one on top.
    EXPECT_GT(stack.indexOf(sheetAbove), stack.indexOf(opened)) << "the sheet lies above the overlay";
    // An empty QVariant stands for closing without a pick.
    sheetAbove->close(QVariant());
    // Deletes the closed sheet, so that the next openSheet finds the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened->isClosed());
    EXPECT_TRUE(reactions.empty());

    // An emoji of a category: the sheet and the overlay close, then it reacts.
    sheetAbove = openSheet();
    ASSERT_NE(sheetAbove, nullptr);
    auto* content = sheetAbove->findChild<AddReactionSheet*>();
    ASSERT_NE(content, nullptr);
    ASSERT_FALSE(content->categoryCells().isEmpty());
    ReactionEmojiCell* cell = content->categoryCells().last();
    // Read before the click, since the pick closes the sheet the cell belongs to.
    const QString emoji = cell->emoji();
    cell->click();
    ASSERT_EQ(reactions.size(), 1u);
    EXPECT_EQ(reactions.back(), emoji);
    EXPECT_TRUE(opened->isClosed());
    finishExit();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(window.findChild<BottomSheetOverlay*>(), nullptr);
}

// Writes four pictures, one per theme and language. It checks that they are saved and does not
// compare their pixels.
TEST_F(MessageOptionsSheetTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // The theme and the language are set before the texts are fetched and the widgets
            // built, since those take them over as they are made.
            applyAppTheme(brightness);
            useLanguage(language);
            const AppLocalizations texts = appTextsOf();
            // A chat page behind the overlay: a few real bubbles.
            QWidget page(&window);
            page.setGeometry(window.rect());
            page.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(12, 80, 12, 80);
            column->setSpacing(8);
            // The stretch takes the free height above, so the bubbles gather at the bottom as in a
            // chat.
            column->addStretch();
            PartContext context;
            context.texts = texts;
            context.brightness = brightness;
            context.clock = animation;
            // Adds a bubble to the page and returns its host, which the page owns and deletes at
            // the end of each round.
            auto bubble = [&](ChatMessage message) {
                MessageBubbleInputs inputs;
                inputs.message = std::move(message);
                inputs.showAvatar = true;
                inputs.currentUserId = QStringLiteral("me");
                auto* host = new PaintedPartHost(&page);
                host->setPart(std::make_unique<MessageBubble>(inputs, context));
                column->addWidget(host);
                return host;
            };
            bubble(changed(textMessage(false, 300),
                           [&](auto& c) { c.content = texts.pick("今晚一起吃饭吗？", "Dinner tonight?"); }));
            PaintedPartHost* mine = bubble(changed(textMessage(true, 120), [&](auto& c) {
                // Its own id keeps it apart from the other bubbles, which are m1 and m3.
                c.id = QStringLiteral("m2");
                c.content = texts.pick("好的，七点在老地方见", "Sure, see you at seven at the usual place");
                c.reactions = QList<ReactionSummary>{{QStringLiteral("👍"), 2, true}};
            }));
            bubble(changed(textMessage(false, 60), [&](auto& c) {
                c.id = QStringLiteral("m3");
                c.content = texts.pick("没问题", "Great");
            }));
            page.show();
            // Lets the layout run; before that the bubble's position and width are not final.
            QCoreApplication::processEvents();
            // The row in window coordinates, as the overlay expects. The height comes from the
            // width, because the layout may give the host more room than its bubble needs.
            const QRect row(mine->mapTo(&window, QPoint(0, 0)),
                            QSize(mine->width(), mine->heightForWidth(mine->width())));
            // The cast gives the message back as the bubble holds it, with the reaction, so the
            // overlay copies what is on the page.
            MessageOptionsSheet* opened =
                openSettled(directInputs(dynamic_cast<MessageBubble*>(mine->part())->inputs().message, row));
            QCoreApplication::processEvents();
            const QString name =
                QStringLiteral("message_options_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            // The dark Chinese picture, for example, is message_options_dark_zh.png.
            ASSERT_TRUE(window.grab().save(QDir(folder).filePath(name)));
            opened->dismiss();
            // The overlay has to be gone before the next round opens its own over a new page.
            finishExit();
        }
    }
}

}  // namespace
}  // namespace quillo
