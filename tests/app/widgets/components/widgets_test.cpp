/*
 * Drives the app's shared widgets as a user would, with clicks, keys, drags and wheel turns, and
 * compares their geometry, texts and callbacks with exact values. The widgets stand alone: a
 * recording router takes the place of navigation, a probe holds refreshes open until the test
 * completes them, and the fixture's manual clock moves the height animation. Router hooks,
 * language and theme are shared by the whole process, so a test that installs a local object there
 * has to take it out again before it ends.
 */
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/animated_height_slot.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/asset_image.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/empty_state_view.h"
#include "lib/app/widgets/components/error_state_view.h"
#include "lib/app/widgets/components/home_tab_bar.h"
#include "lib/app/widgets/components/presence_dot.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/tab_badge.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/components/verified_badge.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "tests/app/widgets/components/component_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::useLanguage;
using testing::waitUntil;

class WidgetsTest : public testing::ComponentTest {};

TEST_F(WidgetsTest, TabBadgeTexts)
{
    struct Case {
        int unread;
        bool shown;
        QString text;
    };
    // The cases sit on both sides of the two limits: no badge at 0, the exact number up to 5, and
    // "5+" from 6 on.
    const Case cases[] = {{0, false, {}},
                          {1, true, QStringLiteral("1")},
                          {5, true, QStringLiteral("5")},
                          {6, true, QStringLiteral("5+")},
                          {120, true, QStringLiteral("5+")}};
    HomeTabBar bar(0, {}, 0);
    bar.resize(1280, bar.sizeHint().height());
    bar.show();
    // One bar runs through the cases in order, so the badge has to appear and change its text on a
    // live widget, not just when it is built.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unread);
        bar.setUnreadCount(c.unread);
        TabBadge* badge = bar.badge(0);
        // An assertion, because the checks after it follow the pointer. `badge(0)` is null at zero
        // unread, although the badge widget itself still exists as a hidden child, which the next
        // line finds.
        ASSERT_EQ(badge != nullptr, c.shown);
        EXPECT_EQ(bar.findChild<TabBadge*>()->isVisible(), c.shown);
        // The other tabs never show a badge.
        EXPECT_EQ(bar.badge(1), nullptr);
        EXPECT_EQ(bar.badge(2), nullptr);
        if (!badge)
            continue;
        EXPECT_EQ(badge->text(), c.text);
        EXPECT_GE(badge->width(), 16);
        EXPECT_GE(badge->height(), 16);
        // Over the icon's top-right corner: 4 above it, 8 beyond its right edge.
        const QRect icon = bar.iconRect(0);
        EXPECT_EQ(badge->geometry().top(), icon.top() - 4);
        // `QRect::right()` is the last pixel inside the rectangle; as both sides use it, the
        // difference is exactly the 8 pixels of overhang.
        EXPECT_EQ(badge->geometry().right(), icon.right() + 8);
    }
}

TEST_F(WidgetsTest, TabBarReportsTapsAndLeavesTheSelectionToItsOwner)
{
    QList<int> taps;
    // The bar starts with tab 1 selected, so the taps on tab 1 show that a tap on the current tab
    // is reported as well.
    HomeTabBar bar(
        1, [&](int index) { taps.append(index); }, 3);
    bar.resize(1280, bar.sizeHint().height());
    bar.show();
    for (int i = 0; i < HomeTabBar::kTabCount; ++i) {
        // Anywhere on the item's share counts, its margin included.
        const QRect item = bar.itemRect(i);
        // An item is 24 pixels narrower than its third of the bar, about 12 on either side, so 6
        // pixels left of the item still belongs to the same tab.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(item.left() - 6, item.bottom() - 2));
    }
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.iconRect(1).center());
    EXPECT_EQ(taps, QList<int>({0, 1, 2, 1}));
    EXPECT_EQ(bar.selectedIndex(), 1);
    // The owner moves the selection through this setter, and no tap is involved.
    bar.setSelectedIndex(2);
    EXPECT_EQ(bar.selectedIndex(), 2);
}

TEST_F(WidgetsTest, TabBarGeometryAndLabelsInBothLanguages)
{
    // This bar is never shown: its rectangles have to be right from the size alone.
    HomeTabBar bar(0, {}, 0);
    bar.resize(1280, bar.sizeHint().height());
    for (int i = 0; i < 3; ++i) {
        const QRect item = bar.itemRect(i);
        // 1280 / 3 is 426 in whole pixels, less 24 gives 402; the tolerance of 1 takes up the 2
        // pixels that the division leaves over.
        EXPECT_NEAR(item.width(), 1280 / 3 - 24, 1);
        EXPECT_EQ(item.top(), 1 + 5);  // 1-pixel border, 5 pixels of space
        EXPECT_EQ(bar.iconRect(i).size(), QSize(22, 22));
        EXPECT_NEAR(bar.iconRect(i).center().x(), item.center().x(), 1);
        // `bottom()` is the icon's last row, so the + 1 steps just below it, and the gap of 4
        // follows.
        EXPECT_EQ(bar.labelRect(i).top(), bar.iconRect(i).bottom() + 1 + 4);
        EXPECT_EQ(bar.iconAsset(i, true).endsWith(QStringLiteral("_on.svg")), true);
    }
    EXPECT_EQ(bar.iconAsset(0, false), QStringLiteral("assets/icons/tab_chats_off.svg"));
    EXPECT_EQ(bar.iconAsset(1, true), QStringLiteral("assets/icons/tab_contacts_on.svg"));
    EXPECT_EQ(bar.iconAsset(2, false), QStringLiteral("assets/icons/tab_profile_off.svg"));
    EXPECT_EQ(QStringList({bar.label(0), bar.label(1), bar.label(2)}),
              QStringList({QStringLiteral("Chats"), QStringLiteral("Contacts"), QStringLiteral("Profile")}));
    // The same bar is asked again after the switch, so labels fixed at construction would fail
    // here.
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(QStringList({bar.label(0), bar.label(1), bar.label(2)}),
              QStringList({QStringLiteral("聊天"), QStringLiteral("联系人"), QStringLiteral("我的")}));
}

TEST_F(WidgetsTest, UserAvatarLooks)
{
    // Index 0 has to count as a chosen colour and not as "none given": the same name without it
    // gets gradient 4.
    UserAvatar forced({.name = QStringLiteral("张三"), .size = 48, .colorIndex = 0});
    EXPECT_EQ(forced.size(), QSize(48, 48));
    EXPECT_EQ(forced.gradientIndex(), 0);  // the blue gradient, whatever the name
    EXPECT_EQ(forced.look(), UserAvatar::Look::Initials);
    EXPECT_EQ(forced.initials(), QStringLiteral("张"));
    UserAvatar byName({.name = QStringLiteral("张三"), .size = 48});
    EXPECT_EQ(byName.gradientIndex(), 4);

    struct Case {
        bool showPresence;
        bool online;
        bool deleted;
        bool dot;
    };
    // The dot needs `showPresence` and `online` together and no `deleted`; three of the cases
    // break one of these conditions each.
    for (const Case& c : {Case{true, true, false, true}, Case{true, false, false, false},
                          Case{false, true, false, false}, Case{true, true, true, false}}) {
        UserAvatar avatar({.name = QStringLiteral("Ann Lee"),
                           .size = 50,
                           .showPresence = c.showPresence,
                           .online = c.online,
                           .deleted = c.deleted});
        avatar.show();
        auto* dot = avatar.findChild<QWidget*>(QStringLiteral("presenceDot"));
        // The dot exists as a child even when it is not shown, so the test looks at its visibility
        // and not at its presence.
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->isVisible(), c.dot);
        EXPECT_EQ(avatar.showsPresenceDot(), c.dot);
        if (c.dot) {
            // 0.28 * 50 = 14 pixels for the dot, which puts its corner at 50 - 14 = 36.
            EXPECT_EQ(dot->geometry(), QRect(36, 36, 14, 14));  // 0.28 × size at the bottom right
        }
    }
    // The deleted mark shows no picture, even with a URL.
    UserAvatar deleted({.name = QStringLiteral("x"), .avatarUrl = QStringLiteral("/a.png"), .deleted = true});
    EXPECT_EQ(deleted.look(), UserAvatar::Look::Deleted);
    EXPECT_EQ(deleted.image(), nullptr);
}

TEST_F(WidgetsTest, SearchFieldParts)
{
    QStringList changes;
    SearchField plain({.hint = QStringLiteral("Search"), .onChanged = [&](const QString& t) { changes.append(t); }});
    plain.resize(400, 44);
    plain.show();
    EXPECT_EQ(plain.height(), 44);
    EXPECT_EQ(plain.iconArea(), QRect(0, 0, 42, 44));
    EXPECT_EQ(plain.iconRect().size(), QSize(18, 18));
    EXPECT_TRUE(plain.suffixArea().isNull());  // nothing reserved at the end
    // The edit takes what the icon area leaves: 400 - 42 = 358 pixels, up to the end of the field.
    EXPECT_EQ(plain.lineEdit()->geometry(), QRect(42, 0, 358, 44));
    EXPECT_EQ(plain.lineEdit()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(plain.lineEdit()->font().pixelSize(), 15);
    QTest::keyClicks(plain.lineEdit(), QStringLiteral("ab"));
    // The callback gets the whole text after each key, not the character typed.
    EXPECT_EQ(changes, QStringList({QStringLiteral("a"), QStringLiteral("ab")}));

    auto* clear = new QToolButton();
    clear->setFixedSize(20, 20);
    SearchField withSuffix({.hint = QStringLiteral("Search"), .suffix = clear});
    withSuffix.resize(400, 44);
    withSuffix.show();
    // The suffix area is 36 wide and begins at 400 - 36 = 364, so the edit's last pixel is 363 and
    // the two do not overlap.
    EXPECT_EQ(withSuffix.suffixArea(), QRect(364, 0, 36, 44));
    EXPECT_EQ(withSuffix.lineEdit()->geometry().right(), 363);
    EXPECT_TRUE(withSuffix.suffixArea().contains(clear->geometry()));
}

TEST_F(WidgetsTest, ReadOnlySearchFieldIsAButton)
{
    int taps = 0;
    SearchField button({.hint = QStringLiteral("Search"),
                        .readOnly = true,
                        .onTap = [&] { ++taps; },
                        .inputAction = SearchInputAction::Search});
    button.resize(300, 44);
    button.show();
    // The first click lands on the child edit and the second on the field's own icon area. These
    // events arrive at different widgets, yet both have to reach `onTap`, once each.
    QTest::mouseClick(button.lineEdit(), Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.iconRect().center());
    EXPECT_EQ(taps, 2);
    // A click would normally put the focus into a line edit; here the field acts as a button and
    // must not take it.
    EXPECT_FALSE(button.lineEdit()->hasFocus());
    EXPECT_TRUE(button.lineEdit()->isReadOnly());
    EXPECT_FALSE(button.lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));  // no keyboard
    EXPECT_EQ(button.inputAction(), SearchInputAction::Search);
}

TEST_F(WidgetsTest, SearchFieldAutofocus)
{
    QWidget window;
    auto* field = new SearchField({.hint = QStringLiteral("Search"), .autofocus = true}, &window);
    field->resize(300, 44);
    window.show();
    window.activateWindow();
    // A widget has focus only while its window is active, so without this wait the check could
    // fail however the field behaves.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(waitUntil([&] { return field->lineEdit()->hasFocus(); }));
}

TEST_F(WidgetsTest, PresenceDotShowsOneLine)
{
    PresenceDot dot(QStringLiteral("Online\nsecond line"));
    dot.resize(300, dot.sizeHint().height());
    // The text is cut at the line break, and the ellipsis marks that something was left out
    // although the first line fits the width.
    EXPECT_EQ(dot.shownText(), QStringLiteral("Online…"));
    dot.setText(QStringLiteral("a very long handle that cannot fit in so few pixels at all"));
    dot.resize(80, dot.height());
    EXPECT_TRUE(dot.shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(dot.shownText().startsWith(QStringLiteral("a ")));
    // Neither the line break nor the long text adds a second line: the height stays that of one
    // line of the font.
    EXPECT_EQ(dot.height(), QFontMetrics(appFont(13)).height());
}

TEST_F(WidgetsTest, VerifiedBadgeMarkAndCut)
{
    VerifiedBadge badge(QStringLiteral("Support"), true, appFont(16, QFont::DemiBold));
    badge.resize(300, badge.sizeHint().height());
    // Measured with the same font as the badge, so the expected mark position follows the real
    // text width on any machine.
    const int textWidth = QFontMetrics(appFont(16, QFont::DemiBold)).horizontalAdvance(QStringLiteral("Support"));
    EXPECT_EQ(badge.shownText(), QStringLiteral("Support"));
    // The mark is 16 x 16, stands 6 pixels after the name and is centred on the badge's height.
    EXPECT_EQ(badge.markRect(), QRect(textWidth + 6, (badge.height() - 16) / 2, 16, 16));
    EXPECT_EQ(badge.verifiedLabel(), QStringLiteral("Verified"));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Support Verified"));
    useLanguage(QStringLiteral("zh"));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Support 已验证"));

    // Too long for the line: the start of the name, an ellipsis and no mark.
    badge.resize(textWidth, badge.height());
    EXPECT_TRUE(badge.markRect().isNull());
    EXPECT_TRUE(badge.shownText().endsWith(QChar(0x2026)));

    VerifiedBadge plain(QStringLiteral("Someone"), false, appFont(16));
    plain.resize(300, plain.sizeHint().height());
    EXPECT_TRUE(plain.markRect().isNull());
}

// Stands in for the app's router: it writes down what the back button asks for and does not
// navigate. `poppable` is the switch a test sets to choose between the two ways back.
class RecordingRouter : public RouterHooks {
public:
    void go(const QString& location, const QVariant&) override { visited.append(location); }
    // Completes at once with an empty result, so a caller that awaits a push is not left hanging.
    QCoro::Task<QVariant> push(const QString&, const QVariant&) override { co_return QVariant(); }
    bool canPop() const override { return poppable; }
    void pop(const QVariant&) override { ++pops; }
    void refresh() override {}
    QString currentLocation() const override { return QStringLiteral("/wallet"); }

    bool poppable = false;
    int pops = 0;
    QStringList visited;
};

TEST_F(WidgetsTest, BackButtonPopsOrGoesToItsFallback)
{
    RecordingRouter router;
    setRouterHooks(&router);
    auto* body = new QLabel(QStringLiteral("body"));
    AppBackButton page(QStringLiteral("Points"), body, QStringLiteral("/wallet"));
    page.resize(1280, 720);
    page.show();
    // The bar takes 56 pixels and the body the rest: 720 - 56 = 664.
    EXPECT_EQ(body->geometry(), QRect(0, 56, 1280, 664));
    EXPECT_EQ(page.titleRect().height(), 56);

    QTest::mouseClick(page.backButton(), Qt::LeftButton);  // reached by going to its route
    EXPECT_EQ(router.visited, QStringList({QStringLiteral("/wallet")}));
    router.poppable = true;  // opened by a push
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(router.pops, 1);
    // Still the one visit from the first click: a page that can be popped must not go to its
    // fallback as well.
    EXPECT_EQ(router.visited.size(), 1);
    // The hooks point to the local `router`, so they are cleared before it goes out of scope.
    setRouterHooks(nullptr);
}

// Counts the refreshes started and keeps a handle on each, so the test decides when a refresh ends
// and whether it fails.
struct RefreshProbe {
    int runs = 0;
    std::vector<Completer<void>> pending;
};

// The coroutine keeps the pointer while it is suspended, so the probe has to outlive the refreshes
// it records.
QCoro::Task<void> awaitRefresh(RefreshProbe* probe)
{
    ++probe->runs;
    Completer<void> done;
    // Copies of a completer share one state: completing the stored copy resumes the coroutine that
    // waits on `done`.
    probe->pending.push_back(done);
    co_await done.future();
}

// A drag that starts on `target` (inside the list) and goes down.
void pull(QWidget* target, int distance)
{
    // The events go to the widget under the pointer, here the message label, so the surrounding
    // view has to notice drags that begin on a child. The steps of 10 pixels make it a gradual
    // move: a distance of 120 sends moves from y = 5 to y = 125.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(10, 5));
    for (int y = 5; y <= 5 + distance; y += 10)
        QTest::mouseMove(target, QPoint(10, y));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(10, 5 + distance));
}

TEST_F(WidgetsTest, PullingAShortEmptyListRefreshesUntilTheTaskEnds)
{
    testing::LogCapture log;
    // Declared before the view, and so destroyed after it, since the refresh callback refers to
    // the probe.
    RefreshProbe probe;
    auto* message = new QLabel(QStringLiteral("No results found"));
    auto* empty = new EmptyStateView({message});
    ErrorStateView view([&probe] { return awaitRefresh(&probe); }, empty);
    view.resize(400, 600);
    view.show();
    QWidget* viewport = empty->viewport();

    // The distance that triggers a refresh lies between these 40 pixels and the 120 used below.
    pull(message, 40);  // not far enough
    EXPECT_EQ(probe.runs, 0);
    EXPECT_FALSE(view.indicator()->isVisible());

    pull(message, 120);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(view.isRefreshing());
    EXPECT_TRUE(view.indicator()->isVisible());
    // Centred in the width: (400 - 40) / 2 = 180.
    EXPECT_EQ(view.indicator()->geometry(), QRect(180, 40, 40, 40));  // 40 below the top
    pull(message, 120);                                               // a pull while refreshing does nothing
    EXPECT_EQ(probe.runs, 1);
    // Completing resumes the waiting refresh directly, so the state can be read on the next line
    // without running the event loop.
    probe.pending.back().complete();
    EXPECT_FALSE(view.isRefreshing());
    EXPECT_FALSE(view.indicator()->isVisible());

    // A failing refresh also ends the spinner, and its failure is logged.
    pull(message, 120);
    ASSERT_EQ(probe.runs, 2);
    EXPECT_TRUE(view.indicator()->isVisible());
    // The exception travels through the awaited future into the view, which has to catch it; its
    // `what()` text ends up in the log line checked below.
    probe.pending.back().completeError(std::make_exception_ptr(std::runtime_error("offline")));
    EXPECT_FALSE(view.isRefreshing());
    EXPECT_FALSE(view.indicator()->isVisible());
    EXPECT_TRUE(log.contains(QStringLiteral("[ErrorStateView] refresh failed: offline")));

    // A wheel turned up at the top counts as a pull too.
    for (int i = 0; i < 3; ++i) {
        // An angle delta of 120 is one notch of a wheel. Three notches together add exactly one
        // run to the two before, and no button release is needed.
        QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_EQ(probe.runs, 3);
    // Ends the last refresh, so no coroutine is still waiting when the locals are destroyed.
    probe.pending.back().complete();
}

TEST_F(WidgetsTest, AssetImageDrawsAnAppAsset)
{
    AssetImage* icon = assetImage(QStringLiteral("assets/icons/customer_service_verified.svg"), 64, 64);
    // `assetImage` hands back a bare pointer to a widget without a parent here, so the test owns
    // it and has to delete it.
    std::unique_ptr<AssetImage> owned(icon);
    EXPECT_EQ(icon->size(), QSize(64, 64));
    EXPECT_TRUE(icon->isValid());
    const QImage drawn = icon->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(32, 6).rgb(), QColor(0x17, 0x7E, 0xFE).rgb());  // the blue seal, scaled up
    // A missing file gives an invalid image of the requested kind, not an exception.
    AssetImage missing(QStringLiteral("assets/none.png"), 10, 10);
    EXPECT_FALSE(missing.isValid());
}

TEST_F(WidgetsTest, TileAvatarOfAnEmptyName)
{
    // With no name to take letters or a colour from, the avatar falls back to "?" and colour 0; no
    // picture address means no image object.
    TileAvatar empty(QString(), std::nullopt, 40);
    EXPECT_EQ(empty.initials(), QStringLiteral("?"));
    EXPECT_EQ(empty.colorIndex(), 0);
    EXPECT_EQ(empty.size(), QSize(40, 40));
    EXPECT_EQ(empty.image(), nullptr);
}

TEST_F(WidgetsTest, AnimatedHeightSlotFollowsItsContentFromTheTop)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* content = new QLabel(QStringLiteral("Banner"));
    content->setFixedHeight(60);
    content->hide();
    // The slot gets the fixture's clock, so its 250 ms run passes only when the test advances it.
    auto* slot = new AnimatedHeightSlot(content, 250, nullptr, clock);
    column->addWidget(slot);
    // The stretch takes the rest of the window's 300 pixels; without it the layout could give the
    // slot more room than it asks for.
    column->addStretch();
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();
    // A hidden content takes no room, and the first state does not animate.
    EXPECT_EQ(slot->height(), 0);
    EXPECT_FALSE(slot->isAnimating());

    // Shown: the content is there at once with its full height, the box grows to it.
    content->show();
    // The slot is told of the change after it has been made, because it takes its new target from
    // the content's present state.
    slot->contentChanged();
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->height(), 60);
    EXPECT_EQ(content->y(), 0) << "anchored at the top";
    EXPECT_EQ(slot->targetHeight(), 60);
    struct Step {
        qint64 advanceMs;
        int height;
    };
    // The growth is linear: 60 * 125 / 250 = 30, then 60 * 225 / 250 = 54. A symmetric easing
    // would also pass 30 at the middle, but not 54. The last step goes beyond the end and has to
    // stay at 60.
    for (const Step step : {Step{125, 30}, Step{100, 54}, Step{25, 60}, Step{100, 60}}) {
        clock->advance(step.advanceMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(slot->height(), step.height) << step.advanceMs;
    }
    EXPECT_FALSE(slot->isAnimating());
    EXPECT_EQ(content->width(), 400);

    // Hidden halfway through a new growth: the box turns back from where it stands.
    content->setFixedHeight(100);
    slot->contentChanged();
    clock->advance(125);
    // Halfway from the old height to the new one: 60 + (100 - 60) / 2 = 80.
    EXPECT_EQ(slot->height(), 80);
    content->hide();
    slot->contentChanged();
    EXPECT_FALSE(content->isVisible()) << "the content goes at once";
    clock->advance(125);
    // The way back starts at 80 and gets the full 250 ms again, so half that time leaves 40.
    // Running just the 125 ms already used in reverse would have closed the box by now.
    EXPECT_EQ(slot->height(), 40);
    clock->advance(125);
    EXPECT_EQ(slot->height(), 0);
    // Nothing changed: nothing starts.
    slot->contentChanged();
    EXPECT_FALSE(slot->isAnimating());
}

}  // namespace
}  // namespace quillo
