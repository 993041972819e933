// The reaction views: the quick bar with its add button, the remove chip,
// the add-reaction sheet and the sheet of who reacted, offscreen.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/app_state.h"
#include "lib/screens/chats/chat/add_reaction_sheet.h"
#include "lib/screens/chats/chat/quick_reaction_bar.h"
#include "lib/screens/chats/chat/reactions_model.h"
#include "lib/screens/chats/chat/reactions_sheet.h"
#include "lib/screens/chats/chat/remove_reaction_chip.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;

// String comparison here is exact by UTF-16 unit. The heart is two code points, U+2764 and the
// variation selector U+FE0F, so a table entry without the selector would not equal it.
const QString kThumb = QString::fromUtf16(u"\U0001F44D");
const QString kHeart = QString::fromUtf16(u"\u2764\uFE0F");
const QString kLaugh = QString::fromUtf16(u"\U0001F602");
const QString kHalo = QString::fromUtf16(u"\U0001F607");
const QString kFire = QString::fromUtf16(u"\U0001F525");

// Sets the process-wide locale notifier. Widgets that already exist follow it, which is why tests
// call this in mid-test and then read the new texts from the same objects. The value outlives a
// test unless it is put back.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Two steps belong together: the notifier records the mode and applyAppTheme applies the colours.
// Anything other than Dark counts as Light.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

// Fills in the emoji, the display name and the time; the other user fields keep their defaults, so
// a test sets deletedAt or nickname on the result. Without a time the reaction is undated, which
// matters for the row order.
ReactionDetail reactor(const QString& emoji, const QString& displayName, std::optional<QDateTime> at = std::nullopt)
{
    ReactionDetail r;
    r.emoji = emoji;
    r.user.displayName = displayName;
    r.reactedAt = at;
    return r;
}

// The sheet shown over the window (closed ones linger until deleted).
BottomSheetOverlay* openSheetIn(const QWidget& window)
{
    // The search covers all descendants. isVisible() is false below a hidden parent, so the window
    // must be shown for this to find anything; null means no sheet is open.
    for (auto* sheet : window.findChildren<BottomSheetOverlay*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

void flushDeletes()
{
    // With no event loop running, processEvents() alone does not carry out deleteLater() requests,
    // so the DeferredDelete events are sent by name. The second call then handles whatever those
    // deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void tap(QWidget* widget)
{
    // A failed ASSERT returns from this helper and not from the calling test, so tests that go on
    // to use the widget assert it themselves first.
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Gives each test a fresh, shown 1280 x 720 window in English and the light theme. Sheet heights
// and positions in the tests are worked out from that 720. Widgets made with new are children of
// the window and go with it; those on a test's stack are destroyed at the end of the body, before
// the window, and so leave its child list in time.
class ReactionWidgetsTest : public ::testing::Test {
protected:
    ReactionWidgetsTest()
    {
        useLanguage("en");
        useTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        window->show();
    }
    ~ReactionWidgetsTest() override
    {
        // The window and its pending deletions go first, so the switch back to English and light
        // no longer reaches widgets of the finished test. The settings are global, and without the
        // reset a test ending in Chinese would leave that to whatever runs next.
        window.reset();
        flushDeletes();
        useLanguage("en");
        useTheme(Brightness::Light);
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(ReactionWidgetsTest, QuickBarPicksEveryEmojiAlsoTheCurrentOneAndHighlightsOnlyThat)
{
    QStringList picked;
    // The callback refers to a local list while the bar belongs to the window, which outlives the
    // test body. That holds because nothing taps the bar after the body ends.
    auto* bar = new QuickReactionBar(
        kHeart, [&](const QString& emoji) { picked << emoji; }, window.get());
    bar->show();
    const QList<ReactionEmojiButton*> buttons = bar->emojiButtons();
    // Asserted, not just expected, because last() below needs a filled list.
    ASSERT_EQ(buttons.size(), 6);
    QStringList shown;
    for (ReactionEmojiButton* button : buttons) {
        shown << button->emoji();
        // Compares two booleans, so it fails both when the heart is not lit and when one of the
        // other five is.
        EXPECT_EQ(button->isCurrent(), button->emoji() == kHeart) << button->emoji().toStdString();
        EXPECT_EQ(button->size(), QSize(40, 40));
        tap(button);
    }
    EXPECT_EQ(shown, quickReactionEmojis());
    EXPECT_EQ(picked, quickReactionEmojis()) << "the current heart is picked again, not skipped";
    // The add button comes last in the row, after the six emoji.
    EXPECT_GT(bar->addButton()->x(), buttons.last()->x());
    EXPECT_EQ(bar->addButton()->toolTip(), QStringLiteral("Add reaction"));
    // The bar is not rebuilt here: the tooltip of the existing button has to change with the
    // locale.
    useLanguage("zh");
    EXPECT_EQ(bar->addButton()->toolTip(), QStringLiteral("添加表情"));

    QuickReactionBar none(std::nullopt, nullptr);
    for (ReactionEmojiButton* button : none.emojiButtons())
        EXPECT_FALSE(button->isCurrent());
    tap(none.emojiButtons().first());  // no pick action: nothing happens
}

TEST_F(ReactionWidgetsTest, QuickBarNeverGrowsPastTheWindowLessTwentyFourAndScalesItsRowDown)
{
    // The expected width is the window less 24, held between 0 and the full 300. 324 - 24 is
    // exactly 300, the narrowest window without scaling; 260 gives 236; 20 would give -4 and
    // becomes 0.
    struct Case {
        int window;
        int width;
        bool scaled;
    };
    // 7 buttons of 40, 6 gaps of 2 and 4 px of padding at each end: 300.
    for (const Case& c : {Case{1280, 300, false}, Case{324, 300, false}, Case{260, 236, true}, Case{20, 0, true}}) {
        // The window takes its new size before the bar is built, so the hint is measured against
        // this case's width.
        window->resize(c.window, 720);
        QuickReactionBar bar(std::nullopt, nullptr, window.get());
        const QSize hint = bar.sizeHint();
        EXPECT_EQ(hint.width(), c.width) << c.window;
        // No layout manages the bar, so it is given its own hint as size before the scale and the
        // button positions are read.
        bar.resize(hint);
        EXPECT_EQ(bar.contentScale() < 1.0, c.scaled) << c.window;
        if (c.width > 0) {
            // Every button stays inside the narrower pill.
            EXPECT_LE(bar.addButton()->geometry().right(), bar.width()) << c.window;
        }
    }
}

TEST_F(ReactionWidgetsTest, AddButtonOpensTheSheetWhoseCellPicksAndADismissPicksNothing)
{
    QStringList picked;
    auto* bar = new QuickReactionBar(
        kHalo, [&](const QString& emoji) { picked << emoji; }, window.get());
    bar->show();

    // The sheet comes up asynchronously. Events are drained after the tap before looking for the
    // overlay, and again after each tap or click that should close it.
    tap(bar->addButton());
    drainEvents();
    BottomSheetOverlay* overlay = openSheetIn(*window);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->sheet()->styleSheet().contains(QStringLiteral("24px")));
    auto* sheet = overlay->findChild<AddReactionSheet*>();
    ASSERT_TRUE(sheet);
    // 720 * 6 / 10 is 432, so the sheet's top edge lies at 288 or lower.
    EXPECT_LE(overlay->sheet()->height(), 720 * 6 / 10) << "at most 60 % of the window";
    // QRect::bottom() is top + height - 1, so a sheet that touches the lower edge of a 720 px
    // window ends at 719.
    EXPECT_EQ(overlay->sheet()->geometry().bottom(), window->height() - 1);
    // The current emoji is lit wherever it stands: the halo face twice.
    int lit = 0;
    // categoryCells() leaves out the quick row, so the two hits both come from the category grids.
    for (ReactionEmojiCell* cell : sheet->categoryCells())
        lit += cell->isCurrent() ? 1 : 0;
    EXPECT_EQ(lit, 2);
    // Looked up by emoji and not by index, so the test does not depend on where the fire stands in
    // its category.
    ReactionEmojiCell* fire = nullptr;
    for (ReactionEmojiCell* cell : sheet->categoryCells()) {
        if (cell->emoji() == kFire)
            fire = cell;
    }
    ASSERT_TRUE(fire);
    // The cell may be scrolled out of the viewport; it is brought into view before it is clicked.
    sheet->categoryList()->ensureWidgetVisible(fire);
    tap(fire);
    drainEvents();
    // One tap gives exactly one pick and also closes the sheet, without a separate confirm step.
    EXPECT_EQ(picked, QStringList{kFire});
    EXPECT_FALSE(openSheetIn(*window));
    // Removes the closed overlay for good, so the next round starts with no leftover sheet among
    // the window's children.
    flushDeletes();

    // A tap outside closes the sheet with no emoji; the bar stays.
    tap(bar->addButton());
    drainEvents();
    overlay = openSheetIn(*window);
    ASSERT_TRUE(overlay);
    // The point is in the overlay's top left corner. The sheet fills at most the lower 60 %, so
    // this click lands outside it.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    drainEvents();
    EXPECT_FALSE(openSheetIn(*window));
    EXPECT_EQ(picked, QStringList{kFire});
    EXPECT_TRUE(bar->isVisible());
    flushDeletes();

    // The bar's overlay closing under the sheet: a later pick goes nowhere.
    tap(bar->addButton());
    drainEvents();
    overlay = openSheetIn(*window);
    ASSERT_TRUE(overlay);
    // The bar goes while its sheet is still open. The overlay has to survive that, and the pick
    // made next must neither reach the bar's callback nor keep the sheet from closing. The pointer
    // is not used again.
    delete bar;
    tap(overlay->findChild<AddReactionSheet*>()->quickCells().first());
    drainEvents();
    EXPECT_EQ(picked, QStringList{kFire});
    EXPECT_FALSE(openSheetIn(*window));
}

TEST_F(ReactionWidgetsTest, AddReactionSheetOffersTheQuickRowAndFourGridsOfEight)
{
    QStringList selected;
    auto* sheet = new AddReactionSheet(kThumb, [&](const QString& emoji) { selected << emoji; });
    BottomSheetOptions options;
    options.heightFraction = 0.6;
    // The task is kept until the end because its result is checked after the sheet closes. Events
    // are drained first so that the sheet is laid out before cell positions are compared.
    QCoro::Task<QVariant> shown = showBottomSheet(window.get(), sheet, options);
    drainEvents();
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("addReactionTitle"))->text(), QStringLiteral("Add reaction"));

    QStringList quick;
    for (ReactionEmojiCell* cell : sheet->quickCells()) {
        quick << cell->emoji();
        EXPECT_EQ(cell->isCurrent(), cell->emoji() == kThumb);
    }
    EXPECT_EQ(quick, quickReactionEmojis());

    // Joins the categories in table order, which makes the flat index into categoryCells() the
    // same as the index into this list.
    QStringList all;
    for (const ReactionEmojiCategory& category : reactionEmojiCategories())
        all += category.emojis;
    const QList<ReactionEmojiCell*> cells = sheet->categoryCells();
    ASSERT_EQ(cells.size(), all.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        ASSERT_EQ(cells.at(i)->emoji(), all.at(i)) << i;
    // Eight to a row: the ninth cell of a category starts the next row at
    // the first one's left; a new category starts a new grid below.
    EXPECT_EQ(cells.at(7)->y(), cells.at(0)->y());
    EXPECT_GT(cells.at(8)->y(), cells.at(0)->y());
    EXPECT_EQ(cells.at(8)->x(), cells.at(0)->x());
    // The first category holds 50 cells, 0 to 49. 50 is 6 * 8 + 2, so its last row has two cells,
    // and if the grid simply ran on, cell 50 would stand third in that row. Being at the left edge
    // and lower down shows that a new grid has begun.
    const int firstOfGestures = 50;
    EXPECT_EQ(cells.at(firstOfGestures)->x(), cells.at(0)->x());
    EXPECT_GT(cells.at(firstOfGestures)->y(), cells.at(firstOfGestures - 1)->y());
    EXPECT_EQ(cells.at(0)->size(), QSize(40, 40));

    // Every cell calls back with its own emoji: one of each list.
    for (ReactionEmojiCell* cell : {sheet->quickCells().at(1), cells.at(12), cells.at(49), cells.last()}) {
        sheet->categoryList()->ensureWidgetVisible(cell);
        // The callback just records the emoji and the sheet stays open, so four cells can be
        // tapped in a row. Closing on a pick is not done by the cell itself.
        tap(cell);
    }
    // Quick cell 1 is the heart; cells 12 and 49 are the two halo faces, and each reports its own
    // tap.
    EXPECT_EQ(selected, (QStringList{kHeart, kHalo, kHalo, all.last()}));

    useLanguage("zh");
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("addReactionTitle"))->text(), QStringLiteral("添加表情"));
    // Escape ends the sheet, which lets the task finish. The empty QVariant is the result of a
    // dismissal. Waiting on the task before closing the sheet would leave nothing to complete it.
    QTest::keyClick(openSheetIn(*window), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(shown)), QVariant());
}

TEST_F(ReactionWidgetsTest, RemoveChipTapsAnywhereAndNamesItsActionInBothLanguages)
{
    int taps = 0;
    auto* chip = new RemoveReactionChip(
        kThumb, [&] { ++taps; }, window.get());
    chip->resize(chip->sizeHint());
    chip->show();
    EXPECT_EQ(chip->height(), 44);
    EXPECT_EQ(chip->label(), QStringLiteral("Remove reaction"));
    // Points near the left edge, in the middle and near the lower right corner: the whole 44 px
    // high pill is the target, not just the text.
    for (const QPoint& at : {QPoint(3, 22), chip->rect().center(), QPoint(chip->width() - 3, 40)})
        QTest::mouseClick(chip, Qt::LeftButton, {}, at);
    EXPECT_EQ(taps, 3);

    // Built with neither emoji nor action, to compare the width hints while both chips still use
    // the English label.
    RemoveReactionChip bare(QString(), nullptr);
    EXPECT_LT(bare.sizeHint().width(), chip->sizeHint().width()) << "no emoji, no room for it";
    useLanguage("zh");
    EXPECT_EQ(chip->label(), QStringLiteral("移除回应"));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("移除回应"));
    // Narrower than its text: the label gives way, the pill still paints.
    chip->resize(60, 44);
    // grab() renders the widget into a pixmap, so the paint code runs at a width that the label
    // does not fit.
    EXPECT_FALSE(chip->grab().isNull());
}

// Turns the tab strip into comparable text: label or else emoji, then the count, then a star on
// the selected tab. For example \"All 7 *\". A tab with an empty emoji and no label comes out as
// \" 1\", with the leading space kept.
QStringList tabTexts(const ReactionsSheet& sheet)
{
    QStringList texts;
    for (ReactionTabChip* chip : sheet.tabChips())
        texts << QStringLiteral("%1 %2%3")
                     .arg(chip->label().value_or(chip->emoji().value_or(QString())))
                     .arg(chip->count())
                     .arg(chip->isSelected() ? QStringLiteral(" *") : QString());
    return texts;
}

TEST_F(ReactionWidgetsTest, SheetTabsGroupByEmojiLargestFirstAndTheStartingTab)
{
    // The laugh comes first in the input but has one reactor against two for the thumb, so the
    // expected order shows sorting by count and not by arrival.
    const QList<ReactionDetail> reactors{reactor(kLaugh, QStringLiteral("Ann")), reactor(kThumb, QStringLiteral("Bo")),
                                         reactor(kThumb, QStringLiteral("Cy"))};
    struct Case {
        std::optional<QString> initial;
        QString selected;
        QStringList tabs;
    };
    // An empty selectedEmoji() stands for All. A missing, an unknown and an empty starting emoji
    // all end there; just the laugh, which someone used, opens its own tab.
    const QList<Case> cases{
        {std::nullopt, QString(), {"All 7 *", kThumb + " 2", kLaugh + " 1"}},
        {kHeart, QString(), {"All 7 *", kThumb + " 2", kLaugh + " 1"}},  // nobody has it: All
        {QString(), QString(), {"All 7 *", kThumb + " 2", kLaugh + " 1"}},
        {kLaugh, kLaugh, {"All 7", kThumb + " 2", kLaugh + " 1 *"}},
    };
    for (const Case& c : cases) {
        // The total is the message's own count and may differ from the rows.
        ReactionsSheet sheet(reactors, c.initial, 7);
        EXPECT_EQ(sheet.selectedEmoji(), c.selected) << c.initial.value_or("none").toStdString();
        EXPECT_EQ(tabTexts(sheet), c.tabs) << c.initial.value_or("none").toStdString();
        EXPECT_EQ(sheet.badgeText(), QStringLiteral("7"));
        // All lists the three reactors although the total says 7; the laugh tab lists one.
        EXPECT_EQ(sheet.rows().size(), c.selected.isEmpty() ? 3 : 1);
    }

    // The tabs switch the rows; each tap rebuilds the strip.
    ReactionsSheet sheet(reactors, std::nullopt, 3, window.get());
    sheet.show();
    // tabChips() is asked again for each tap, since a chip kept from before would belong to a
    // replaced strip.
    tap(sheet.tabChips().at(1));
    EXPECT_EQ(sheet.selectedEmoji(), kThumb);
    EXPECT_EQ(tabTexts(sheet), (QStringList{"All 3", kThumb + " 2 *", kLaugh + " 1"}));
    // Neither reactor has a time, and they keep the order in which they were given.
    EXPECT_EQ(sheet.shownNames(), (QStringList{"Bo", "Cy"}));
    tap(sheet.tabChips().at(0));
    EXPECT_EQ(sheet.selectedEmoji(), QString());
    EXPECT_EQ(sheet.shownNames().size(), 3);
    flushDeletes();  // the old strips go on the next turn

    // More tabs than fit: an ordinary wheel turn moves the strip sideways.
    QList<ReactionDetail> varied;
    // One reactor for each of the 30 emoji in this category makes 30 tabs, and All makes the 31
    // counted at the end.
    for (const QString& emoji : reactionEmojiCategories().at(2).emojis)
        varied << reactor(emoji, emoji);
    ReactionsSheet wide(varied, std::nullopt, 30, window.get());
    wide.resize(360, 400);
    wide.show();
    drainEvents();
    auto* strip = wide.findChild<QScrollArea*>(QStringLiteral("reactionsSheetTabs"));
    ASSERT_TRUE(strip);
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0);
    const QPointF at(20, 18);
    // One notch of 120 downward with no horizontal part, so any sideways movement must come from
    // turning the vertical delta.
    QWheelEvent turn(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // sendEvent() delivers at once, so the event can live on the stack and the scroll value can be
    // read straight after.
    QCoreApplication::sendEvent(strip->viewport(), &turn);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(wide.tabChips().size(), 31);
}

TEST_F(ReactionWidgetsTest, SheetRowsNameTheReactorAndListTheUndatedFirstThenNewest)
{
    // Local time, because the rows show the wall clock time: 14:07 must come back as 14:07 in
    // whatever zone the test runs.
    const QDateTime older(QDate(2026, 3, 5), QTime(14, 7), Qt::LocalTime);
    const QDateTime newer(QDate(2026, 3, 6), QTime(9, 30), Qt::LocalTime);
    // Has a display name as well as a deletion time; the deletion wins and the name is not shown.
    ReactionDetail deleted = reactor(kThumb, QStringLiteral("Was Here"), older);
    deleted.user.deletedAt = older;
    ReactionDetail nickOnly = reactor(kThumb, QString(), newer);
    // reactor() always sets a display name, even an empty one. The reset makes it truly absent, so
    // the nickname is used.
    nickOnly.user.displayName.reset();
    nickOnly.user.nickname = QStringLiteral("nick");
    ReactionDetail nobody;  // no user object, no emoji, no time
    // The input runs from oldest to undated and the expected rows are exactly the reverse, so
    // leaving the list unsorted would fail.
    ReactionsSheet sheet({deleted, nickOnly, nobody}, std::nullopt, 3, window.get());
    sheet.show();
    EXPECT_EQ(sheet.shownNames(), (QStringList{"Unknown", "nick", "Deleted account"}));
    const QList<QWidget*> rows = sheet.rows();
    ASSERT_EQ(rows.size(), 3);
    // The time line in the date library's default locale; none without a time.
    EXPECT_EQ(rows.at(0)->accessibleDescription(), QString());
    EXPECT_EQ(rows.at(1)->accessibleDescription(), QStringLiteral("Mar 6, 09:30"));
    EXPECT_EQ(rows.at(2)->accessibleDescription(), QStringLiteral("Mar 5, 14:07"));
    // The deleted account's avatar takes the deleted look.
    auto* avatar = rows.at(2)->findChild<UserAvatar*>();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->look(), UserAvatar::Look::Deleted);
    EXPECT_EQ(avatar->config().size, 40);
    EXPECT_EQ(rows.at(1)->findChild<UserAvatar*>()->look(), UserAvatar::Look::Initials);
    // The empty emoji is a tab of its own, never lit together with All.
    EXPECT_EQ(tabTexts(sheet), (QStringList{"All 3 *", kThumb + " 2", " 1"}));
    // The empty string is also the value for All. Tapping this tab therefore leaves the selection
    // on All with all three rows, not with the one reactor who has no emoji.
    tap(sheet.tabChips().at(2));
    EXPECT_EQ(sheet.selectedEmoji(), QString());
    EXPECT_EQ(sheet.shownNames().size(), 3);

    useLanguage("zh");
    // The deleted account is translated, while \"Unknown\" and the nickname stay as they are.
    EXPECT_EQ(sheet.shownNames(), (QStringList{"Unknown", "nick", "已注销用户"}));
    EXPECT_EQ(tabTexts(sheet).first(), QStringLiteral("All 3 *")) << "All is the same in both languages";
}

TEST_F(ReactionWidgetsTest, SheetWithNoRowsToShowSaysSo)
{
    ReactionsSheet sheet({}, std::nullopt, 0, window.get());
    sheet.show();
    EXPECT_TRUE(sheet.rows().isEmpty());
    auto* empty = sheet.findChild<QLabel*>(QStringLiteral("reactionsSheetEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("No reactions yet"));
    // The All tab is there even with nothing to group, and it is selected.
    EXPECT_EQ(tabTexts(sheet), QStringList{"All 0 *"});
    useLanguage("zh");
    // The label is looked up again after the flush, because one replaced by the language change
    // can remain a child until its deferred deletion and findChild() might return it.
    flushDeletes();
    empty = sheet.findChild<QLabel*>(QStringLiteral("reactionsSheetEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("暂无表情回应"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("reactionsSheetTitle"))->text(), QStringLiteral("表情回应"));
}

TEST_F(ReactionWidgetsTest, ShownSheetOpensAtFiftyFivePercentAndDragsBetweenThirtyAndNinety)
{
    QList<ReactionDetail> many;
    // Even numbers get the heart and odd ones the thumb, 20 each, so the starting heart tab shows
    // half of the rows.
    for (int i = 0; i < 40; ++i)
        many << reactor(i % 2 ? kThumb : kHeart, QStringLiteral("User %1").arg(i));
    QCoro::Task<void> shown = showReactionsSheet(window.get(), many, kHeart, 40);
    drainEvents();
    BottomSheetOverlay* overlay = openSheetIn(*window);
    ASSERT_TRUE(overlay);
    auto* sheet = overlay->findChild<ReactionsSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->selectedEmoji(), kHeart);
    EXPECT_TRUE(overlay->sheet()->styleSheet().contains(QStringLiteral("16px")));
    EXPECT_EQ(overlay->sheet()->height(), 396);  // 55 % of 720
    EXPECT_EQ(overlay->sheet()->geometry().bottom(), 719);

    auto* list = sheet->findChild<QScrollArea*>(QStringLiteral("reactionsSheetList"));
    ASSERT_TRUE(list);
    tap(sheet->tabChips().first());  // All: 40 rows, more than fit
    drainEvents();
    QScrollBar* scroll = list->verticalScrollBar();
    // The steps below scroll the list by up to 148 px; a shorter range would cut that off and
    // spoil the numbers.
    ASSERT_GT(scroll->maximum(), 200);

    // Up: the sheet grows to 90 % first, only the rest scrolls the list.
    sheet->dragBy(-200);
    EXPECT_EQ(overlay->sheet()->height(), 596);  // 396 + 200
    EXPECT_EQ(scroll->value(), 0);
    sheet->dragBy(-200);
    EXPECT_EQ(overlay->sheet()->height(), 648);  // 90 % after 52 px, 148 px left over
    drainEvents();
    EXPECT_EQ(scroll->value(), 148);
    // Down: the list goes back to its top before the sheet shrinks, to 30 %.
    sheet->dragBy(50);
    EXPECT_EQ(scroll->value(), 98);
    EXPECT_EQ(overlay->sheet()->height(), 648);
    // The list uses 98 px to reach its top. The 902 left are more than the 432 between 648 and
    // 216, so the height stops at the lower limit.
    sheet->dragBy(1000);
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(overlay->sheet()->height(), 216);  // 30 %

    // A real drag on the handle moves it the same way.
    QWidget* handle = sheet->findChild<QWidget*>(QStringLiteral("reactionsSheetHandle"));
    ASSERT_TRUE(handle);
    const QPoint start = handle->rect().center();
    // 72 px is a tenth of the window, so 216 becomes 288. The release repeats the position of the
    // move and must add no further height.
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start - QPoint(0, 72));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(0, 72));
    EXPECT_EQ(overlay->sheet()->height(), 288);  // 30 % + 72 px

    // The sheet covers the lower 288 px, so this click falls outside it and closes it. Only then
    // can the task be waited for.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    runTask(std::move(shown));
    EXPECT_FALSE(openSheetIn(*window));
}

TEST_F(ReactionWidgetsTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7), Qt::LocalTime);
    // Two themes by two languages by three pictures give twelve files, such as
    // reactions_sheet_dark_zh.png. Nothing is compared with a stored image: the test fails if a
    // sheet does not open or a picture cannot be saved.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            useTheme(brightness);
            useLanguage(language);
            const QString suffix =
                QStringLiteral("%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            // A page of its own for each round, created after the theme and language are set and
            // destroyed when the round ends.
            QWidget page;
            page.resize(1280, 720);
            page.setAutoFillBackground(true);
            page.show();

            // Together the five reactors show the different kinds of row: dated, undated, nickname
            // only and deleted.
            ReactionDetail gone = reactor(kThumb, QString(), at.addSecs(-3600));
            gone.user.deletedAt = at;
            ReactionDetail nick = reactor(kHeart, QString(), at.addSecs(-60));
            nick.user.displayName.reset();
            nick.user.nickname = QStringLiteral("lin");
            const QList<ReactionDetail> reactors{reactor(kThumb, QStringLiteral("Ann Lee"), at),
                                                 reactor(kLaugh, QStringLiteral("Bo Chen"), at.addSecs(-600)),
                                                 reactor(kThumb, QStringLiteral("Cy Wu")), nick, gone};
            QCoro::Task<void> reactions = showReactionsSheet(&page, reactors, std::nullopt, 5);
            drainEvents();
            BottomSheetOverlay* overlay = openSheetIn(page);
            ASSERT_TRUE(overlay);
            ASSERT_TRUE(page.grab().save(QDir(folder).filePath(QStringLiteral("reactions_sheet_") + suffix)));
            // Close, wait for the task, then flush: the task finishes once the sheet is closed,
            // and the flush removes the old overlay before the next sheet opens on the same page.
            overlay->close(QVariant());
            runTask(std::move(reactions));
            flushDeletes();

            // No pick callback is needed, since the sheet is photographed and closed without a
            // tap.
            QCoro::Task<void> adding = QuickReactionBar::openAddReactionSheet(&page, kHeart, nullptr);
            drainEvents();
            overlay = openSheetIn(page);
            ASSERT_TRUE(overlay);
            ASSERT_TRUE(page.grab().save(QDir(folder).filePath(QStringLiteral("add_reaction_sheet_") + suffix)));
            overlay->close(QVariant());
            runTask(std::move(adding));
            flushDeletes();

            // The bar and the chip as the options overlay shows them.
            QWidget strip;
            strip.resize(1280, 720);
            strip.setAutoFillBackground(true);
            // The bar and the chip belong to the strip, which deletes them when it leaves scope.
            // It has no layout, so both are placed by hand at their hinted sizes.
            auto* bar = new QuickReactionBar(kThumb, nullptr, &strip);
            bar->setGeometry(QRect(QPoint(40, 40), bar->sizeHint()));
            auto* chip = new RemoveReactionChip(kHeart, nullptr, &strip);
            chip->setGeometry(QRect(QPoint(40, 120), chip->sizeHint()));
            strip.show();
            drainEvents();
            ASSERT_TRUE(strip.grab().save(QDir(folder).filePath(QStringLiteral("quick_reaction_bar_") + suffix)));
        }
    }
}

}  // namespace
}  // namespace quillo
