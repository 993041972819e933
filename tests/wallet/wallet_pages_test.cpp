/*
 * Runs the wallet home page and the points history page as real widgets against the reference
 * server and checks what they show, which requests they send and where they navigate. A test
 * usually seeds the server's wallet, opens a page through openHome() or openHistory(), which wait
 * for its load to end, and then reads labels, rows and the request log. Tests that need to look at
 * a page in the middle of a load hold requests on the server and build the page by hand, since the
 * open helpers would wait for the held load. Expected figures depend on the fixed wall clock and
 * the wallet's zone, so seeded times, "yesterday" and the month have to be changed together.
 */
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/loading_skeleton.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/points_history_view_model.h"
#include "lib/wallet/views/points_bill_row.h"
#include "lib/wallet/views/points_history_page.h"
#include "lib/wallet/views/wallet_home_page.h"
#include "lib/wallet/views/wallet_routes.h"
#include "tests/support/screen_support.h"
#include "tests/wallet/wallet_fixture.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace quillo::testing {
namespace {

const QString kPages = QStringLiteral("/api/wallet/transactions");
const QString kTotals = QStringLiteral("/api/wallet/transactions/summary");
const QString kSummary = QStringLiteral("/api/wallet");
// Four bullet characters, the same length whatever figure they hide, so 1,234 and +138 are both
// replaced by this one string.
const QString kMask = QStringLiteral("\u2022\u2022\u2022\u2022");

// Both wallet pages offscreen at 1280 x 720 against the reference server;
// the wallet zone is "Asia/Shanghai" and the wall clock stands at
// 2025-01-15 12:00 there.
class WalletPagesTest : public WalletTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it makes the app's clock manual, and setWallNow()
        // works on that clock.
        WalletTest::SetUp();
        setWallNow(QStringLiteral("2025-01-15T04:00:00Z"));
    }
    // The pages go first, while the app's services and the router and dialog hooks are still in
    // place; settled() then lets their pending work end before the base takes those away. The
    // theme is application-wide, so it is put back to light for tests that run after a dark one.
    void TearDown() override
    {
        home.reset();
        history.reset();
        settled();
        applyAppTheme(Brightness::Light);
        WalletTest::TearDown();
    }
    // Sets the application-wide locale, so pages that are already open are relabelled too. The
    // base TearDown() clears the value again.
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // Builds the body for seedWallet(). The balance is given on its own and is not worked out from
    // the entries: fourEntries() adds up to 158 - 1500 = -1342, yet the default balance stays
    // 1234.
    QJsonObject wallet(QJsonArray transactions, bool transfer = true, qint64 balance = 1234)
    {
        return QJsonObject{{"balance", balance},
                           {"timezone", "Asia/Shanghai"},
                           {"features", QJsonObject{{"wallet", true}, {"wallet.transfer", transfer}}},
                           {"transactions", transactions}};
    }
    // Four entries of January: a gift out, a red packet, an adjustment of
    // yesterday (in the zone) and an older gift in.
    static QJsonArray fourEntries()
    {
        // The zone is eight hours ahead of UTC, so the second and third entries fall at 17:10 and
        // 09:00 on 14 January, which is yesterday: 88 + 50 = 138 earned. For the month, 88 + 50 +
        // 20 = 158 came in and 1500 went out. Amounts are positive throughout; the kind decides
        // the direction. Changing a time or an amount here changes the totals expected in several
        // tests.
        return QJsonArray{
            entry("TRANSFER_OUT", 1500, "2025-01-15T02:00:00Z",
                  {{"counterparty", QJsonObject{{"displayName", "Bob"}}}}),
            entry("RED_PACKET_RECEIVED", 88, "2025-01-14T09:10:00Z",
                  {{"counterparty", QJsonObject{{"displayName", "Carol"}}},
                   {"conversation", QJsonObject{{"name", "Weekend hikers"}}}}),
            entry("ADMIN_CREDIT", 50, "2025-01-14T01:00:00Z", {{"title", "Welcome bonus"}}),
            entry("TRANSFER_IN", 20, "2025-01-03T05:00:00Z", {{"counterparty", QJsonObject{{"displayName", "Dan"}}}}),
        };
    }
    // Shows a new home page and waits until the store's load is over. The returned reference is
    // good until home is reset or openHome() runs again. Tests that open the page repeatedly reset
    // home first, because the assignment builds the new page before it destroys the old one.
    WalletHomePage& openHome()
    {
        home = std::make_unique<WalletHomePage>();
        home->resize(1280, 720);
        home->show();
        // EXPECT is used because ASSERT macros return without a value and cannot stand in a
        // function that returns a reference. A load that times out is therefore recorded as a
        // failure, and the test still goes on with the page.
        EXPECT_TRUE(waitUntil([&] { return !walletStore()->loading(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(settled());
        drainEvents();
        return *home;
    }
    // Works like openHome() but waits on the page's own view model instead of the wallet store.
    // Tests that need the wallet loaded beforehand run walletStore()->refresh() themselves.
    PointsHistoryPage& openHistory()
    {
        history = std::make_unique<PointsHistoryPage>();
        history->resize(1280, 720);
        history->show();
        EXPECT_TRUE(waitUntil([&] { return !history->viewModel().loading(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(settled());
        drainEvents();
        return *history;
    }
    // Collects the descendants of type T that are not hidden, either themselves or through a
    // parent below root. isVisibleTo() leaves the state of root and its ancestors out of the
    // answer. With the name left out, children of any name match.
    template <typename T> static QList<T*> shown(QWidget* root, const QString& name = QString())
    {
        QList<T*> found;
        for (T* widget : root->findChildren<T*>(name)) {
            if (widget->isVisibleTo(root))
                found.append(widget);
        }
        return found;
    }
    void save(QWidget& page, const QString& file)
    {
        // The image size is in device pixels, so the size check also requires a pixel ratio of 1;
        // a ratio of 2 would give 2560 x 1440.
        const QImage image = page.grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
    }

    std::unique_ptr<WalletHomePage> home;
    std::unique_ptr<PointsHistoryPage> history;
};

// --- the points home

TEST_F(WalletPagesTest, HomeShowsTheBalanceYesterdayAndTheThreeNewestEntries)
{
    seedWallet(wallet(fourEntries()));
    WalletHomePage& page = openHome();
    WalletHeaderCard* header = page.header();
    ASSERT_TRUE(header->isVisible());
    EXPECT_FALSE(page.skeleton()->isVisible());
    EXPECT_EQ(header->balanceLabel()->text(), QStringLiteral("1,234"));
    EXPECT_EQ(header->yesterdayLabel()->text(), QStringLiteral("Earned yesterday +138"));
    EXPECT_FALSE(page.errorLine()->isVisible());

    RecentActivityCard* recent = page.recentCard();
    ASSERT_TRUE(recent->isVisible());
    const QList<PointsBillRow*> rows = shown<PointsBillRow>(recent);
    // Four entries are seeded, and the card stops at three: the oldest, Dan's gift, is left out.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->titleText(), QStringLiteral("Points gifted to Bob"));
    EXPECT_EQ(rows[1]->titleText(), QStringLiteral("Red packet from Carol"));
    EXPECT_EQ(rows[2]->titleText(), QStringLiteral("Welcome bonus"));
    EXPECT_EQ(shown<QFrame>(recent, QStringLiteral("pointsBillDivider")).size(), 2) << "none after the last";
    EXPECT_TRUE(shown<QLabel>(recent, QStringLiteral("walletRecentEmpty")).isEmpty());
    for (PointsBillRow* row : rows)
        EXPECT_LT(row->geometry().bottom(), recent->height());

    // The tiles and "All" open their routes.
    header->historyTile()->click();
    recent->allButton()->click();
    header->giftTile()->click();
    EXPECT_TRUE(settled());
    // The pushes are compared in click order. The history tile and "All" lead to the same route,
    // hence the repeated entry.
    EXPECT_EQ(router.pushes, (QStringList{"/wallet/bills", "/wallet/bills", "/wallet/transfer"}));
}

TEST_F(WalletPagesTest, TheGiftTileShowsOnlyWhilePointGiftsAreOn)
{
    for (const bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "gifts on" : "gifts off");
        seedWallet(wallet({}, transfer));
        // The flags are set on the server and then fetched into the client's feature store before
        // the page opens, so the page is built with this pass's value and not the one left by the
        // previous pass.
        setFeatures(QJsonObject{{"wallet", true}, {"wallet.transfer", transfer}});
        runTask(features()->refresh());
        WalletHomePage& page = openHome();
        ASSERT_EQ(walletStore()->transferEnabled(), transfer);
        WalletHeaderCard* header = page.header();
        EXPECT_EQ(header->giftTile()->isVisible(), transfer);
        EXPECT_TRUE(header->historyTile()->isVisible());
        if (transfer) {
            EXPECT_EQ(header->giftTile()->width(), header->historyTile()->width()) << "equal widths";
        }
        // No entries: the card says so.
        const QList<QLabel*> empty = shown<QLabel>(page.recentCard(), QStringLiteral("walletRecentEmpty"));
        ASSERT_EQ(empty.size(), 1);
        EXPECT_EQ(empty[0]->text(), QStringLiteral("No points history yet"));
        EXPECT_TRUE(shown<PointsBillRow>(page.recentCard()).isEmpty());
        home.reset();
    }
}

TEST_F(WalletPagesTest, TheEyeMasksBothFiguresAndTheMaskIsLostWithThePage)
{
    seedWallet(wallet(fourEntries()));
    WalletHomePage& page = openHome();
    WalletHeaderCard* header = page.header();
    QTest::mouseClick(header->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(header->masked());
    EXPECT_EQ(header->balanceLabel()->text(), kMask);
    // The mask replaces the figure together with its plus sign, while the words before it stay
    // readable.
    EXPECT_EQ(header->yesterdayLabel()->text(), QStringLiteral("Earned yesterday ") + kMask);
    // A store change keeps the card and its mask.
    runTask(walletStore()->refresh());
    drainEvents();
    EXPECT_EQ(header->balanceLabel()->text(), kMask);
    QTest::mouseClick(header->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(header->balanceLabel()->text(), QStringLiteral("1,234"));
    EXPECT_EQ(header->yesterdayLabel()->text(), QStringLiteral("Earned yesterday +138"));

    QTest::mouseClick(header->eyeButton(), Qt::LeftButton);
    // The page is destroyed while masked. The new one starts unmasked, which shows that the mask
    // belongs to the page and is not kept in the store.
    home.reset();
    WalletHomePage& again = openHome();
    EXPECT_FALSE(again.header()->masked());
    EXPECT_EQ(again.header()->balanceLabel()->text(), QStringLiteral("1,234"));
}

TEST_F(WalletPagesTest, TheBackArrowPopsElseGoesToTheProfile)
{
    seedWallet(wallet({}));
    WalletHomePage& page = openHome();
    // With a single route on the stack there is nothing below it to return to, so the arrow has to
    // use its fallback route.
    router.stack = QStringList{QStringLiteral("/wallet")};
    QTest::mouseClick(page.header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(router.goes, QStringList{"/profile"}) << "nothing to pop";

    router.stack = QStringList{QStringLiteral("/chats"), QStringLiteral("/wallet")};
    QTest::mouseClick(page.header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(router.stack, QStringList{"/chats"});
    // The list still holds just the entry from the first click, so the second click popped and did
    // not also go to the profile.
    EXPECT_EQ(router.goes, QStringList{"/profile"});
}

TEST_F(WalletPagesTest, TheScrolledStateTurnsAtThreeHundredPixels)
{
    seedWallet(wallet(fourEntries()));
    WalletHomePage& page = openHome();
    // A height of 200 makes the content overflow far enough to scroll. The assertion below matters
    // because a scroll bar clamps setValue() to its maximum: with a maximum of 250, the step to
    // 300 would silently stop at 250.
    page.resize(1280, 200);
    drainEvents();
    QScrollBar* bar = page.list()->verticalScrollBar();
    ASSERT_GE(bar->maximum(), WalletHomePage::kScrolledOffset);
    EXPECT_FALSE(page.scrolled());
    // The threshold itself counts as scrolled: 299 is not, 300 is. The last step goes back to 0 to
    // show that the state also turns off again.
    for (const auto& [offset, scrolled] : {std::pair{299, false}, {300, true}, {bar->maximum(), true}, {0, false}}) {
        bar->setValue(offset);
        EXPECT_EQ(page.scrolled(), scrolled) << offset;
    }
}

TEST_F(WalletPagesTest, ARefreshAlreadyRunningKeepsTheSkeletonUntilItEnds)
{
    seedWallet(wallet(fourEntries()));
    // The held request keeps the store loading for as long as the test wants. waitHeld() makes
    // sure the request has reached the server before the page is built, so the page meets a
    // refresh that is really under way.
    holdWallet(kSummary);
    auto running = walletStore()->refresh();
    ASSERT_TRUE(waitHeld(1));
    // openHome() cannot be used here: it waits for the store to stop loading, which does not
    // happen until releaseWallet().
    home = std::make_unique<WalletHomePage>();
    home->resize(1280, 720);
    home->show();
    drainEvents();
    EXPECT_TRUE(home->skeleton()->isVisible());
    EXPECT_FALSE(home->header()->isVisible());
    EXPECT_FALSE(home->recentCard()->isVisible());
    releaseWallet();
    runTask(std::move(running));
    drainEvents();
    EXPECT_TRUE(settled());
    // One request in total means that opening the page during the running refresh did not send a
    // second one.
    EXPECT_EQ(requestsTo(kSummary), 1) << "the page's own refresh returned at once";
    EXPECT_FALSE(home->skeleton()->isVisible());
    EXPECT_TRUE(home->header()->isVisible());
    EXPECT_EQ(home->header()->balanceLabel()->text(), QStringLiteral("1,234"));
    EXPECT_EQ(shown<PointsBillRow>(home->recentCard()).size(), 3);
}

TEST_F(WalletPagesTest, NoWalletShowsZeroWithoutTheRecentCardOrAnError)
{
    // Three different ways of having no usable wallet: the feature flag is off, the server has no
    // wallet for the user, or the summary request is refused with 403. The page has to look the
    // same in each.
    enum class NoWallet { featureOff, notFound, forbidden };
    for (const NoWallet c : {NoWallet::featureOff, NoWallet::notFound, NoWallet::forbidden}) {
        SCOPED_TRACE(static_cast<int>(c));
        // Each pass starts with both flags on, because the featureOff pass leaves the wallet flag
        // off and the notFound seed brings no flags of its own.
        setFeatures(QJsonObject{{"wallet", true}, {"wallet.transfer", true}});
        switch (c) {
        case NoWallet::featureOff:
            seedWallet(wallet(fourEntries()));
            // This has to follow seedWallet(), whose body carries the wallet flag as on and would
            // otherwise undo it.
            setFeatures(QJsonObject{{"wallet", false}});
            break;
        case NoWallet::notFound: seedWallet(QJsonObject{{"noWallet", true}}); break;
        case NoWallet::forbidden:
            seedWallet(wallet(fourEntries()));
            failWallet(kSummary, {}, 403);
            break;
        }
        runTask(features()->refresh());
        WalletHomePage& page = openHome();
        EXPECT_TRUE(page.header()->isVisible());
        // The seeded balance is 1234 in two of the three cases, so the zero shows that the page
        // does not display a figure it has no access to.
        EXPECT_EQ(page.header()->balanceLabel()->text(), QStringLiteral("0"));
        EXPECT_FALSE(page.recentCard()->isVisible());
        EXPECT_FALSE(page.errorLine()->isVisible());
        EXPECT_FALSE(page.header()->giftTile()->isVisible()) << "no wallet, no flags";
        home.reset();
        admin.call("POST", QStringLiteral("/__admin/wallet/clear"), QJsonObject{{"scope", scope}});
    }
}

TEST_F(WalletPagesTest, AFailedRefreshShowsTheErrorLineAndKeepsTheBalance)
{
    seedWallet(wallet(fourEntries()));
    WalletHomePage& page = openHome();
    ASSERT_EQ(page.header()->balanceLabel()->text(), QStringLiteral("1,234"));
    // Just the request for the ADMIN category fails, and just once. One failed part is enough to
    // put the store in error, and the limit of one lets the second pull succeed.
    failWallet(kPages, QJsonObject{{"category", "ADMIN"}}, 500, 1);
    // Emitting the signal stands in for the pull gesture and starts the same refresh without mouse
    // events.
    emit page.list()->refreshRequested();
    // Both conditions are needed: the error alone could be seen while other requests of the same
    // refresh are still running.
    ASSERT_TRUE(waitUntil([&] { return walletStore()->hasError() && !walletStore()->loading(); }));
    drainEvents();
    ASSERT_TRUE(page.errorLine()->isVisible());
    EXPECT_FALSE(page.errorLine()->text().isEmpty());
    // Both points are mapped into the page's coordinates, since the two widgets' own positions are
    // relative to their parents. The top of the error line must not lie above the bottom edge of
    // the header.
    EXPECT_GE(page.errorLine()->mapTo(&page, QPoint(0, 0)).y(),
              page.header()->mapTo(&page, QPoint(0, page.header()->height())).y())
        << "under the header";
    EXPECT_EQ(page.header()->balanceLabel()->text(), QStringLiteral("1,234"));
    EXPECT_EQ(shown<PointsBillRow>(page.recentCard()).size(), 3) << "the entries stay";

    // The retry by pulling again clears it.
    emit page.list()->refreshRequested();
    // Right after the pull the old error may still be set, so waiting for the end of loading alone
    // could pass before the retry has begun.
    ASSERT_TRUE(waitUntil([&] { return !walletStore()->loading() && !walletStore()->hasError(); }));
    drainEvents();
    EXPECT_FALSE(page.errorLine()->isVisible());
}

TEST_F(WalletPagesTest, AGiftOutRowShowsTheMinusSignInTheTextColourOnABlueTint)
{
    seedWallet(wallet(fourEntries()));
    for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
        SCOPED_TRACE(theme == Brightness::Light ? "light" : "dark");
        applyAppTheme(theme);
        WalletHomePage& page = openHome();
        const QList<PointsBillRow*> rows = shown<PointsBillRow>(page.recentCard());
        ASSERT_FALSE(rows.isEmpty());
        PointsBillRow* row = rows[0];
        ASSERT_EQ(row->bill().kind(), BillKind::transferOut);
        // The sign is U+2212, the typographic minus, and not the ASCII hyphen; a search or
        // comparison with "-" would not match it.
        EXPECT_EQ(row->amountText(), QStringLiteral("\u22121,500"));
        EXPECT_EQ(row->amountColor(), themeColorsOf(row).appBarText);
        QColor tint = kBillBlue;
        tint.setAlphaF(0.12);
        EXPECT_EQ(row->circleColor(), tint);
        EXPECT_EQ(row->bill().accent().icon, BillIcon::opposedArrows);
        // The painted circle: blue over the card at 12 %, near its rim.
        RecentActivityCard* recentCard = page.recentCard();
        const QImage image = recentCard->grab().toImage();
        // The sample point lies 3 pixels inside the top edge of the circle, straight above its
        // centre, to stay clear of the icon in the middle. It is mapped into the card's
        // coordinates because the card is what was grabbed.
        const QPoint rim =
            row->mapTo(recentCard, row->circleRect().center() - QPoint(0, PointsBillRow::kCircle / 2 - 3));
        const QColor painted = image.pixelColor(rim);
        const QColor card = themeColorsOf(row).surface;
        // Expected result of painting a 12 % tint over an opaque card, channel by channel: card +
        // (tint - card) * 0.12. A card value of 255 under a tint value of 55 gives 255 - 24 = 231.
        // The tolerance of 3 leaves room for rounding and edge smoothing.
        EXPECT_NEAR(painted.blue(), card.blue() + (kBillBlue.blue() - card.blue()) * 0.12, 3);
        EXPECT_NEAR(painted.red(), card.red() + (kBillBlue.red() - card.red()) * 0.12, 3);
        // An entry that came in is green.
        EXPECT_EQ(rows[1]->amountColor(), kBillGreen);
        EXPECT_EQ(rows[1]->amountText(), QStringLiteral("+88"));
        home.reset();
    }
}

TEST_F(WalletPagesTest, ALongTitleAndSubtitleTakeTwoLinesEachCutWithAnEllipsis)
{
    // Twenty repeats make 619 characters after trimming, enough to overflow two lines even at the
    // 1280 pixel width.
    const QString longName = QStringLiteral("A remarkably long display name ").repeated(20).trimmed();
    seedWallet(wallet(QJsonArray{entry("TRANSFER_IN", 5, "2025-01-15T02:00:00Z",
                                       {{"counterparty", QJsonObject{{"displayName", longName}}},
                                        {"conversation", QJsonObject{{"name", longName}}}})}));
    WalletHomePage& page = openHome();
    const QList<PointsBillRow*> rows = shown<PointsBillRow>(page.recentCard());
    ASSERT_EQ(rows.size(), 1);
    for (int width : {1280, 420}) {
        SCOPED_TRACE(width);
        // The row is resized directly, past its layout, and the lines are read at once, before a
        // layout pass could set the width back.
        rows[0]->resize(width, rows[0]->heightForWidth(width));
        const QStringList titles = rows[0]->titleLines();
        const QStringList subtitles = rows[0]->subtitleLines();
        ASSERT_EQ(titles.size(), 2);
        ASSERT_EQ(subtitles.size(), 2);
        EXPECT_TRUE(titles[1].endsWith(QChar(0x2026)));
        EXPECT_TRUE(subtitles[1].endsWith(QChar(0x2026)));
        // The first line is broken by wrapping and must not be cut; the ellipsis belongs to the
        // last line alone.
        EXPECT_FALSE(titles[0].endsWith(QChar(0x2026)));
    }
}

// --- the points history

TEST_F(WalletPagesTest, HistoryListsTheMonthWithItsTotalsAndDividers)
{
    seedWallet(wallet(fourEntries()));
    runTask(walletStore()->refresh());
    PointsHistoryPage& page = openHistory();
    EXPECT_EQ(page.frame()->title(), QStringLiteral("Points history"));
    EXPECT_EQ(page.frame()->fallbackRoute(), QStringLiteral("/wallet"));
    EXPECT_EQ(page.categoryPill()->text(), QStringLiteral("All types"));
    EXPECT_EQ(page.monthPill()->text(), QStringLiteral("Jan 2025"));
    EXPECT_EQ(page.monthLabel()->text(), QStringLiteral("January 2025"));
    EXPECT_TRUE(page.monthLabel()->font().bold());
    // Out is the single gift of 1500; In is 88 + 50 + 20 = 158, with Dan's gift of 3 January
    // counted although the home page does not list it.
    EXPECT_EQ(page.totalsLabel()->text(), QStringLiteral("Out 1,500 \u00b7 In 158"));
    EXPECT_EQ(shown<PointsBillRow>(&page).size(), 4);
    EXPECT_EQ(shown<QFrame>(&page, QStringLiteral("pointsBillDivider")).size(), 4) << "the last one too";
    EXPECT_FALSE(page.skeleton()->isVisible());
    EXPECT_FALSE(page.messageLabel()->isVisible());

    // The back arrow: nothing to pop goes to the wallet.
    router.stack = QStringList{QStringLiteral("/wallet/bills")};
    page.frame()->backButton()->click();
    EXPECT_EQ(router.goes, QStringList{"/wallet"});
}

TEST_F(WalletPagesTest, HistoryMenusListTheFourCategoriesAndTwelveMonthsAcrossTheYear)
{
    seedWallet(wallet({}));
    runTask(walletStore()->refresh());
    // The store's refresh asks for transaction pages as well, so the number logged so far serves
    // as the index of the first request made by the history page.
    const int pagesBefore = requestsTo(kPages);
    PointsHistoryPage& page = openHistory();
    const QJsonArray asked = admin.requestsTo(scope, kPages);
    // Guards the index below: without a new request, asked[pagesBefore] would lie past the end of
    // the array.
    ASSERT_GT(asked.size(), pagesBefore);
    EXPECT_EQ(asked[pagesBefore].toObject().value("query").toObject().value("month").toString(),
              QStringLiteral("2025-01"));
    // An empty month.
    EXPECT_EQ(page.totalsLabel()->text(), QStringLiteral("Out 0 \u00b7 In 0"));
    ASSERT_TRUE(page.messageLabel()->isVisible());
    EXPECT_EQ(page.messageLabel()->text(), QStringLiteral("No points history yet"));
    EXPECT_TRUE(shown<PointsBillRow>(&page).isEmpty());

    struct Language {
        const char* code;
        QStringList categories;
        QString first;
        QString last;
        QString monthRow;
        QString totals;
        QString empty;
    };
    const Language languages[] = {
        {"en",
         {"All types", "Red packet", "Points gift", "Points adjustment"},
         "Jan 2025",
         "Feb 2024",
         "January 2025",
         QStringLiteral("Out 0 \u00b7 In 0"),
         "No points history yet"},
        {"zh",
         {"全部类型", "红包", "积分转赠", "积分调整"},
         "2025年1月",
         "2024年2月",
         "2025年1月",
         QStringLiteral("支出 0 · 收入 0"),
         "暂无积分明细"},
    };
    // The page stays open while the language changes, so this checks that texts already on screen
    // are translated again. The menus are opened anew in each pass.
    for (const Language& language : languages) {
        SCOPED_TRACE(language.code);
        useLanguage(language.code);
        drainEvents();
        EXPECT_EQ(page.monthLabel()->text(), language.monthRow);
        EXPECT_EQ(page.totalsLabel()->text(), language.totals);
        EXPECT_EQ(page.messageLabel()->text(), language.empty);

        QMenu* categories = page.openCategoryMenu();
        drainEvents();
        QStringList labels;
        for (QAction* action : categories->actions()) {
            labels.append(action->text());
            EXPECT_EQ(categories->actionGeometry(action).height(), PointsHistoryPage::kMenuItemHeight);
        }
        EXPECT_EQ(labels, language.categories);
        categories->close();

        QMenu* months = page.openMonthMenu();
        drainEvents();
        const QList<QAction*> actions = months->actions();
        // Twelve months counted back from the current one, January 2025, end at February 2024.
        // Each action carries the first day of its month as data, which does not depend on the
        // language of its label.
        ASSERT_EQ(actions.size(), 12);
        EXPECT_EQ(actions.first()->text(), language.first);
        EXPECT_EQ(actions.last()->text(), language.last);
        EXPECT_EQ(actions.first()->data().toDate(), QDate(2025, 1, 1));
        EXPECT_EQ(actions[1]->data().toDate(), QDate(2024, 12, 1)) << "back across the year";
        EXPECT_EQ(actions.last()->data().toDate(), QDate(2024, 2, 1));
        EXPECT_EQ(months->actionGeometry(actions.first()).height(), PointsHistoryPage::kMenuItemHeight);
        months->close();
    }
    // The checks that follow compare English labels.
    useLanguage("en");

    // Choosing from the menus loads what was chosen; the shown month again asks nothing.
    QMenu* months = page.openMonthMenu();
    int pages = requestsTo(kPages);
    months->actions().first()->trigger();
    EXPECT_TRUE(settled());
    EXPECT_EQ(requestsTo(kPages), pages);
    months = page.openMonthMenu();
    months->actions()[1]->trigger();
    // With all types selected, loading a month takes three requests for transaction pages. The
    // count is part of the condition because loading may not have started yet when the wait
    // begins, and the loading flag alone would then pass too early.
    ASSERT_TRUE(waitUntil([&] { return !page.viewModel().loading() && requestsTo(kPages) == pages + 3; }));
    EXPECT_TRUE(settled());
    EXPECT_EQ(page.monthPill()->text(), QStringLiteral("Dec 2024"));
    QMenu* categories = page.openCategoryMenu();
    // Counted again so that the month change is left out. Narrowing to a single category then
    // costs one request instead of three.
    pages = requestsTo(kPages);
    categories->actions()[2]->trigger();
    EXPECT_TRUE(settled());
    EXPECT_EQ(requestsTo(kPages), pages + 1);
    EXPECT_EQ(page.viewModel().category(), QStringLiteral("TRANSFER"));
    EXPECT_EQ(page.categoryPill()->text(), QStringLiteral("Points gift"));
}

TEST_F(WalletPagesTest, HistoryShowsSixSkeletonRowsWhileTheFirstLoadRunsAndErrorsOnlyWhenEmpty)
{
    seedWallet(wallet(fourEntries()));
    runTask(walletStore()->refresh());
    // Three holds cover the three requests of a month's load. The month in the query ties them to
    // the history page's load of January.
    holdWallet(kPages, QJsonObject{{"month", "2025-01"}}, 3);
    // Built by hand because openHistory() would wait for a load that is being held.
    history = std::make_unique<PointsHistoryPage>();
    history->resize(1280, 720);
    history->show();
    ASSERT_TRUE(waitHeld(3));
    drainEvents();
    EXPECT_TRUE(history->skeleton()->isVisible());
    EXPECT_EQ(history->skeleton()->count(), PointsHistoryPage::kSkeletonRows);
    EXPECT_FALSE(history->messageLabel()->isVisible());
    releaseWallet();
    ASSERT_TRUE(waitUntil([&] { return !history->viewModel().loading(); }));
    EXPECT_TRUE(settled());
    EXPECT_FALSE(history->skeleton()->isVisible());

    // Entries held: a failed load leaves them without a message.
    failWallet(kPages, QJsonObject{{"month", "2025-01"}, {"category", "ADMIN"}}, 500, 1);
    emit history->list()->refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return history->viewModel().hasError(); }));
    EXPECT_TRUE(settled());
    // The rows include the ADMIN entry whose request has just failed: a failed reload leaves the
    // old list whole and does not drop or replace parts of it.
    EXPECT_EQ(shown<PointsBillRow>(history.get()).size(), 4);
    EXPECT_FALSE(history->messageLabel()->isVisible());

    // No entries held: the error text, the server's or else the fallback.
    struct Failure {
        const char* message;
        QString shown;
    };
    // A message of nothing but a space counts as no message, so the page shows its own text
    // instead.
    const Failure failures[] = {{"The wallet is resting", QStringLiteral("The wallet is resting")},
                                {" ", QStringLiteral("Something went wrong. Pull down to retry.")}};
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.message);
        // A new page starts without entries, which is the condition for showing the error text.
        history.reset();
        // Called directly because failWallet() has no parameters for the code and the message that
        // this case needs.
        admin.call("POST", QStringLiteral("/__admin/wallet/fail"),
                   QJsonObject{{"scope", scope},
                               {"path", kPages},
                               {"query", QJsonObject{{"month", "2025-01"}, {"category", "ADMIN"}}},
                               {"status", 500},
                               {"code", "WALLET_RESTING"},
                               {"message", failure.message},
                               {"times", 1}});
        PointsHistoryPage& page = openHistory();
        ASSERT_TRUE(page.viewModel().hasError());
        // One of the three category requests failed, and the entries of the other two are not
        // shown either: a first load appears as a whole or not at all.
        EXPECT_TRUE(shown<PointsBillRow>(&page).isEmpty());
        EXPECT_FALSE(page.skeleton()->isVisible());
        ASSERT_TRUE(page.messageLabel()->isVisible());
        EXPECT_EQ(page.messageLabel()->text(), failure.shown);
    }
}

TEST_F(WalletPagesTest, HistoryPagesWhenTheListNearsItsEndWithoutAFooter)
{
    QJsonArray gifts;
    // Forty gifts, one minute apart, run back from 10:00 to 09:21 UTC on 14 January, so they fall
    // in one month and have distinct times. The first page brings 30 and leaves 10 for the second.
    for (int i = 0; i < 40; ++i)
        gifts.append(
            entry("TRANSFER_IN", 1,
                  QDateTime(QDate(2025, 1, 14), QTime(10, 0), Qt::UTC).addSecs(-60 * i).toString(Qt::ISODate)));
    seedWallet(wallet(gifts));
    runTask(walletStore()->refresh());
    PointsHistoryPage& page = openHistory();
    ASSERT_EQ(page.viewModel().bills().size(), 30);
    const int pages = requestsTo(kPages);
    QScrollBar* bar = page.list()->verticalScrollBar();
    // With more than twice the paging distance to scroll, the halfway position is still farther
    // from the end than that distance, so the next check really tests a position where no page may
    // be loaded.
    ASSERT_GT(bar->maximum(), PointsHistoryPage::kPagingDistance * 2);
    bar->setValue(bar->maximum() / 2);
    EXPECT_TRUE(settled());
    EXPECT_EQ(requestsTo(kPages), pages) << "far from the end";
    // Leaves kPagingDistance - 10 pixels to the end, just inside the range that triggers the next
    // page, without touching the end itself.
    bar->setValue(bar->maximum() - PointsHistoryPage::kPagingDistance + 10);
    ASSERT_TRUE(waitUntil([&] { return page.viewModel().bills().size() == 40; }));
    EXPECT_TRUE(settled());
    EXPECT_EQ(requestsTo(kPages), pages + 1);
    EXPECT_EQ(shown<PointsBillRow>(&page).size(), 40);
    bar->setValue(bar->maximum());
    EXPECT_TRUE(settled());
    EXPECT_EQ(requestsTo(kPages), pages + 1) << "no cursor left";
}

TEST_F(WalletPagesTest, ACreditWhileTheHistoryIsOpenReloadsItWithoutTheSkeleton)
{
    seedWallet(wallet(fourEntries()));
    runTask(walletStore()->refresh());
    // The server announces the credit through "wallet:updated", so the socket has to be connected
    // before adjustPoints() or the open page would not hear of it.
    connectSocket();
    PointsHistoryPage& page = openHistory();
    ASSERT_EQ(shown<PointsBillRow>(&page).size(), 4);
    bool skeletonSeen = false;
    // The skeleton is checked at every change of the view model, because a brief appearance during
    // the reload would be over by the time the five rows are there.
    QObject::connect(&page.viewModel(), &ViewModelBase::changed, &page,
                     [&] { skeletonSeen = skeletonSeen || page.skeleton()->isVisible(); });
    // 03:00 UTC is 11:00 in the wallet's zone, an hour before the fixed clock and within the month
    // on show, so In grows from 158 to 158 + 700 = 858.
    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 700, QJsonObject{{"createdAt", "2025-01-15T03:00:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return shown<PointsBillRow>(&page).size() == 5; }, std::chrono::seconds(10)));
    EXPECT_TRUE(settled());
    EXPECT_FALSE(skeletonSeen);
    EXPECT_EQ(page.totalsLabel()->text(), QStringLiteral("Out 1,500 \u00b7 In 858"));
}

TEST_F(WalletPagesTest, TheWalletRoutesBuildBothPagesAndTheHistoryPopsBackHome)
{
    seedWallet(wallet(fourEntries()));
    {
        AppRouter appRouter;
        appRouter.resize(1280, 720);
        // Returning no value lets each navigation go where it was sent, so the routes are tested
        // without a redirect rule in between.
        appRouter.setRedirect([](const QUrl&) { return std::optional<QString>(); });
        installWalletRoutes(appRouter);
        // Clicks now drive a real router instead of the recording one.
        setRouterHooks(&appRouter);
        appRouter.show();
        appRouter.go(QStringLiteral("/wallet"));
        ASSERT_TRUE(qobject_cast<WalletHomePage*>(appRouter.topPage()));
        ASSERT_TRUE(settled());
        // This local pointer hides the fixture's member of the same name, which stays empty here:
        // the page was built by the router's route and is not the fixture's to reset.
        auto* home = qobject_cast<WalletHomePage*>(appRouter.topPage());
        home->header()->historyTile()->click();
        auto* bills = qobject_cast<PointsHistoryPage*>(appRouter.topPage());
        ASSERT_TRUE(bills);
        // The argument allows for one piece of work still pending, the push that ends when the
        // bills page is popped. After the back click a plain settled() must hold, which shows that
        // the push has finished.
        ASSERT_TRUE(settled(1)) << "the tile's push waits for the page to pop";
        EXPECT_EQ(shown<PointsBillRow>(bills).size(), 4);
        bills->frame()->backButton()->click();
        ASSERT_TRUE(settled());
        // Comparing pointers shows that the same home page was kept beneath the history and was
        // not built again.
        EXPECT_EQ(appRouter.topPage(), home);
        EXPECT_EQ(appRouter.currentLocation(), QStringLiteral("/wallet"));
        // The recording router is put back before appRouter goes out of scope, so the hooks do not
        // keep pointing at a destroyed object.
        setRouterHooks(&router);
    }
    drainEvents();
}

TEST_F(WalletPagesTest, Screenshots)
{
    seedWallet(wallet(fourEntries()));
    runTask(walletStore()->refresh());
    struct Shot {
        const char* language;
        Brightness theme;
        const char* suffix;
    };
    const Shot shots[] = {{"en", Brightness::Light, "en_light"},
                          {"zh", Brightness::Light, "zh_light"},
                          {"en", Brightness::Dark, "en_dark"},
                          {"zh", Brightness::Dark, "zh_dark"}};
    // Language and theme are set before each page is built. Every pass writes two files named
    // after its suffix, such as wallet_home_en_light.png and points_history_en_light.png.
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix);
        useLanguage(shot.language);
        applyAppTheme(shot.theme);
        WalletHomePage& homePage = openHome();
        save(homePage, QStringLiteral("wallet_home_%1.png").arg(QLatin1String(shot.suffix)));
        home.reset();
        PointsHistoryPage& historyPage = openHistory();
        save(historyPage, QStringLiteral("points_history_%1.png").arg(QLatin1String(shot.suffix)));
        history.reset();
    }
    useLanguage("en");
}

}  // namespace
}  // namespace quillo::testing
