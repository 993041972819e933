/*
 * Drives PointsHistoryViewModel against the reference server and checks both what it shows and
 * which requests it sends. A test seeds the wallet, takes a history from the locator, runs its
 * load, paging or selection tasks, and then compares the bills, totals and cursors with the
 * server's request log. Seeding has to come first, because a new history takes its zone from the
 * refreshed store. Requests are counted from a number noted just before the step under test, so
 * earlier traffic does not matter. Holding and failing chosen requests gives the overlapping and
 * broken loads a fixed course.
 */
#include "lib/base/service_locator.h"
#include "lib/wallet/points_history_view_model.h"
#include "lib/wallet/wallet_exception.h"
#include "tests/wallet/wallet_fixture.h"

#include <QJsonArray>

namespace quillo::testing {
namespace {

const QString kPages = QStringLiteral("/api/wallet/transactions");
const QString kTotals = QStringLiteral("/api/wallet/transactions/summary");

// The points history against the reference server: the wallet's zone is
// "Asia/Shanghai", and the app's wall clock stands in mid-January 2025.
class PointsHistoryTest : public WalletTest {
protected:
    void SetUp() override
    {
        // Noon on January 15 in Shanghai is 04:00 UTC, so both zones agree on the day and the
        // month unless a test moves the clock.
        WalletTest::SetUp();
        setWallNow(QStringLiteral("2025-01-15T04:00:00Z"));
    }
    void TearDown() override
    {
        // This also reaches a history that its test has already disposed, so dispose has to bear a
        // second call.
        for (auto& vm : histories)
            vm->dispose();
        histories.clear();
        WalletTest::TearDown();
    }
    // The wallet with these entries; the store refreshed so that a new
    // history takes its zone.
    void seed(const QJsonArray& transactions)
    {
        seedWallet(QJsonObject{{"balance", 1000},
                               {"timezone", "Asia/Shanghai"},
                               {"features", QJsonObject{{"wallet", true}, {"wallet.transfer", true}}},
                               {"transactions", transactions}});
        runTask(walletStore()->refresh());
        // A failed ASSERT leaves seed but not the test that called it, which goes on with the
        // failure recorded.
        ASSERT_TRUE(walletStore()->summary());
    }
    std::shared_ptr<PointsHistoryViewModel> newHistory()
    {
        auto vm = ServiceLocator::instance().get<PointsHistoryViewModel>();
        // The list keeps the history alive until TearDown, even when the test's own pointer goes
        // out of scope earlier, as in a loop.
        histories.push_back(vm);
        return vm;
    }
    // The query of every logged request to `path` from the `from`th on.
    QList<QJsonObject> queries(const QString& path, int from = 0)
    {
        // With `from` set to the count noted before a step, the result is that step's requests:
        // after 5 earlier ones, reading starts at index 5, the sixth.
        QList<QJsonObject> found;
        const QJsonArray logged = admin.requestsTo(scope, path);
        for (int i = from; i < logged.size(); ++i)
            found.append(logged[i].toObject().value("query").toObject());
        return found;
    }
    // Sorted: the server logs requests sent at once as they finish.
    static QStringList categoriesOf(const QList<QJsonObject>& queries)
    {
        QStringList categories;
        // A request without a category appears as "(none)", so it cannot pass unnoticed in a
        // comparison.
        for (const QJsonObject& query : queries)
            categories.append(query.value("category").toString(QStringLiteral("(none)")));
        categories.sort();
        return categories;
    }
    // `count` entries of a kind, a minute apart going back from `newest`.
    static QJsonArray entries(const QString& kind, int count, const QString& newest, qint64 amount = 10)
    {
        // A count of 2 from 02:00 gives entries at 02:00 and 01:59. The amount is positive for
        // outgoing kinds too; the kind decides which total it goes to.
        QJsonArray list;
        const QDateTime start = QDateTime::fromString(newest, Qt::ISODate);
        for (int i = 0; i < count; ++i)
            list.append(entry(kind, amount, start.addSecs(-60 * i).toString(Qt::ISODateWithMs)));
        return list;
    }
    static QJsonArray joined(std::initializer_list<QJsonArray> parts)
    {
        // The values are copied one by one, because appending a QJsonArray itself would nest it as
        // a single element.
        QJsonArray all;
        for (const QJsonArray& part : parts) {
            for (const QJsonValue& value : part)
                all.append(value);
        }
        return all;
    }
    static QList<BillKind> kindsOf(const PointsHistoryViewModel& vm)
    {
        // The order shown is kept, so a comparison checks the sorting as well as the content.
        QList<BillKind> kinds;
        for (const PointsBill& bill : vm.bills())
            kinds.append(bill.kind());
        return kinds;
    }

    static void settle() { ASSERT_TRUE(settled()); }

    std::vector<std::shared_ptr<PointsHistoryViewModel>> histories;
};

TEST_F(PointsHistoryTest, StartsOnTheCurrentMonthOfTheWalletZoneAndLoadsEveryCategory)
{
    // 2025-01-31T17:00Z is already February in Shanghai: not in January's list.
    seed(joined({entries("RED_PACKET_RECEIVED", 2, "2025-01-10T02:00:00Z", 100),
                 entries("TRANSFER_OUT", 1, "2025-01-12T02:00:00Z", 30),
                 entries("ADMIN_CREDIT", 1, "2025-01-01T01:00:00Z", 5),
                 entries("ADMIN_CREDIT", 1, "2025-01-31T17:00:00Z", 7),
                 entries("RED_PACKET_SENT", 1, "2024-12-31T15:00:00Z", 9)}));
    // Just after midnight of February 1 in Shanghai while UTC is still in January.
    setWallNow(QStringLiteral("2025-01-31T16:30:00Z"));
    auto february = newHistory();
    // A month is held as its first day. UTC would still have given January here.
    EXPECT_EQ(february->month(), QDate(2025, 2, 1));
    setWallNow(QStringLiteral("2025-01-15T04:00:00Z"));
    auto vm = newHistory();
    EXPECT_EQ(vm->zone(), QStringLiteral("Asia/Shanghai"));
    EXPECT_EQ(vm->month(), QDate(2025, 1, 1));
    // Both counts are taken after the history is built, so what follows is the traffic of load
    // alone.
    const int pagesBefore = requestsTo(kPages);
    const int totalsBefore = requestsTo(kTotals);

    runTask(vm->load());
    const QList<QJsonObject> pageQueries = queries(kPages, pagesBefore);
    ASSERT_EQ(pageQueries.size(), 3);
    EXPECT_EQ(categoriesOf(pageQueries), (QStringList{"ADMIN", "RED_PACKET", "TRANSFER"}));
    for (const QJsonObject& query : pageQueries) {
        EXPECT_EQ(query.value("month").toString(), QStringLiteral("2025-01"));
        EXPECT_EQ(query.value("limit").toString(), QStringLiteral("30"));
        // A first page is asked for without a cursor; `before` appears only when paging on.
        EXPECT_FALSE(query.contains("before"));
    }
    const QList<QJsonObject> totalQueries = queries(kTotals, totalsBefore);
    EXPECT_EQ(categoriesOf(totalQueries), (QStringList{"ADMIN", "RED_PACKET", "TRANSFER"}));
    // Newest first across the categories; the entry of February is left out.
    EXPECT_EQ(kindsOf(*vm), (QList<BillKind>{BillKind::transferOut, BillKind::redPacketReceived,
                                             BillKind::redPacketReceived, BillKind::admin}));
    ASSERT_TRUE(vm->totals());
    // Two red packets of 100 and the credit of 5 make 205 in, and the transfer makes 30 out. The
    // credit of 7 falls at 01:00 on February 1 in Shanghai and the packet of 9 at 23:00 on
    // December 31, so neither counts.
    EXPECT_EQ(*vm->totals(), (PointsTotals{205, 30}));
    EXPECT_FALSE(vm->loading());
    EXPECT_FALSE(vm->hasMore());
    EXPECT_EQ(vm->cursors().size(), 3) << "a cursor place per category, all empty";
}

TEST_F(PointsHistoryTest, OneCategoryAsksOnlyForItsPageAndTotalAndTheSameChoiceAsksNothing)
{
    seed(joined({entries("RED_PACKET_RECEIVED", 2, "2025-01-10T02:00:00Z", 100),
                 entries("TRANSFER_IN", 1, "2025-01-12T02:00:00Z", 30),
                 entries("ADMIN_DEBIT", 1, "2025-01-02T02:00:00Z", 5)}));
    auto vm = newHistory();
    runTask(vm->load());
    ASSERT_EQ(vm->bills().size(), 4);

    // The steps run in order on one history, and each expectation depends on the choice before it:
    // repeating a category sends nothing, while changing it loads again.
    struct Step {
        const char* name;
        QString category;
        QStringList requested;  // the categories of both the pages and the totals
        int bills;
        PointsTotals totals;
    };
    // An empty category stands for all types, which is sent as three requests and summed again:
    // 200 + 30 in and 5 out.
    const Step steps[] = {
        {"red packet", QStringLiteral("RED_PACKET"), {"RED_PACKET"}, 2, {200, 0}},
        {"red packet again", QStringLiteral("RED_PACKET"), {}, 2, {200, 0}},
        {"all types", QString(), {"ADMIN", "RED_PACKET", "TRANSFER"}, 4, {230, 5}},
        {"all types again", QString(), {}, 4, {230, 5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int pages = requestsTo(kPages);
        const int totals = requestsTo(kTotals);
        runTask(vm->selectCategory(step.category));
        EXPECT_EQ(categoriesOf(queries(kPages, pages)), step.requested);
        EXPECT_EQ(categoriesOf(queries(kTotals, totals)), step.requested);
        EXPECT_EQ(vm->bills().size(), step.bills);
        ASSERT_TRUE(vm->totals());
        EXPECT_EQ(*vm->totals(), step.totals);
    }

    // Any day of the shown month is the shown month.
    const int pages = requestsTo(kPages);
    const int totals = requestsTo(kTotals);
    // January 20 lies in the month already shown, so the choice must leave the generation alone as
    // well as send nothing.
    const quint64 generation = vm->generation();
    runTask(vm->selectMonth(QDate(2025, 1, 20)));
    EXPECT_EQ(requestsTo(kPages), pages);
    EXPECT_EQ(requestsTo(kTotals), totals);
    EXPECT_EQ(vm->generation(), generation);
}

TEST_F(PointsHistoryTest, AMonthChangeWhileTheOldMonthLoadsShowsOnlyTheNewMonthWhicheverEndsFirst)
{
    seed(joined({entries("TRANSFER_IN", 2, "2025-01-10T02:00:00Z", 40),
                 entries("RED_PACKET_RECEIVED", 3, "2024-12-10T02:00:00Z", 7)}));
    // These match requests by their month, so one month can be held back while the other passes.
    const QJsonObject january{{"month", "2025-01"}};
    const QJsonObject december{{"month", "2024-12"}};
    struct Case {
        const char* name;
        bool oldEndsFirst;
    };
    for (const Case c : {Case{"the new month ends first", false}, Case{"the old month ends first", true}}) {
        SCOPED_TRACE(c.name);
        // A new history starts on January again, which each round needs as its old month.
        auto vm = newHistory();
        std::optional<QCoro::Task<void>> newMonth;
        if (c.oldEndsFirst) {
            // The old month's totals and the new month's pages wait; once
            // released the old load ends while the new one still asks for
            // its totals.
            holdWallet(kTotals, january, 3);
            holdWallet(kPages, december, 3);
            // The task starts running when load is called, so its requests can be waited for
            // before runTask takes it to its end.
            auto oldMonth = vm->load();
            ASSERT_TRUE(waitHeld(3));
            newMonth.emplace(vm->selectMonth(QDate(2024, 12, 1)));
            // Six are held: January's three totals and December's three pages.
            ASSERT_TRUE(waitHeld(6));
            EXPECT_TRUE(vm->loading());
            EXPECT_EQ(releaseWallet(), 6);
            runTask(std::move(oldMonth));
            runTask(std::move(*newMonth));
        } else {
            // With January's pages held, December loads completely. The January load then ends
            // last and must change nothing.
            holdWallet(kPages, january, 3);
            auto oldMonth = vm->load();
            ASSERT_TRUE(waitHeld(3));
            runTask(vm->selectMonth(QDate(2024, 12, 1)));
            EXPECT_EQ(vm->bills().size(), 3);
            EXPECT_EQ(releaseWallet(), 3);
            runTask(std::move(oldMonth));
        }
        EXPECT_EQ(vm->month(), QDate(2024, 12, 1));
        EXPECT_EQ(kindsOf(*vm), (QList<BillKind>(3, BillKind::redPacketReceived)));
        ASSERT_TRUE(vm->totals());
        // December holds three packets of 7, which makes 21. January's two gifts would have added
        // 80.
        EXPECT_EQ(*vm->totals(), (PointsTotals{21, 0}));
        EXPECT_FALSE(vm->loading());
    }
}

TEST_F(PointsHistoryTest, PagingAsksOnlyForTheCategoriesWithACursorAndAFailedPageIsTriedAgain)
{
    // 35 gifts (two pages) beside one red packet and one adjustment.
    seed(joined({entries("TRANSFER_IN", 35, "2025-01-14T10:00:00Z", 1),
                 entries("RED_PACKET_RECEIVED", 1, "2025-01-14T10:30:00Z", 3),
                 entries("ADMIN_CREDIT", 1, "2025-01-02T02:00:00Z", 5)}));
    auto vm = newHistory();
    runTask(vm->load());
    // A page holds 30 entries, so 30 of the 35 gifts come with the one packet and the one
    // adjustment.
    ASSERT_EQ(vm->bills().size(), 32);
    // This stops the test before the cursor is dereferenced below. The map also yields an empty
    // optional for an unknown key, so a missing category would look like one with no further page.
    ASSERT_TRUE(vm->cursors().value("TRANSFER"));
    EXPECT_FALSE(vm->cursors().value("RED_PACKET"));
    EXPECT_FALSE(vm->cursors().value("ADMIN"));
    ASSERT_TRUE(vm->hasMore());
    const QString cursor = *vm->cursors().value("TRANSFER");

    // The further page fails once: nothing is shown, the cursor stays.
    failWallet(kPages, QJsonObject{{"before", cursor}}, 500, 1);
    int pages = requestsTo(kPages);
    // The failure does not come out of the task and is not shown as an error. loadingMore must
    // still be cleared, and the cursor kept, for the next try to work.
    runTask(vm->loadMore());
    EXPECT_EQ(requestsTo(kPages), pages + 1);
    EXPECT_FALSE(vm->hasError());
    EXPECT_FALSE(vm->error());
    EXPECT_FALSE(vm->loadingMore());
    EXPECT_EQ(vm->cursors().value("TRANSFER"), cursor);
    EXPECT_EQ(vm->bills().size(), 32);

    // The next try asks for the same page, and only for it.
    pages = requestsTo(kPages);
    runTask(vm->loadMore());
    const QList<QJsonObject> asked = queries(kPages, pages);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value("category").toString(), QStringLiteral("TRANSFER"));
    EXPECT_EQ(asked[0].value("before").toString(), cursor);
    EXPECT_EQ(asked[0].value("month").toString(), QStringLiteral("2025-01"));
    // The second page brings the remaining 5 gifts to the 32 entries.
    EXPECT_EQ(vm->bills().size(), 37);
    // The adjustment of January 2 was already last in the list, so the 5 further gifts have to be
    // sorted in before it. Appending them would break the order.
    EXPECT_TRUE(std::is_sorted(vm->bills().cbegin(), vm->bills().cend(),
                               [](const PointsBill& a, const PointsBill& b) { return a.time() > b.time(); }));
    EXPECT_FALSE(vm->hasMore());

    // No cursor left: nothing is asked.
    pages = requestsTo(kPages);
    runTask(vm->loadMore());
    EXPECT_EQ(requestsTo(kPages), pages);

    // One category follows its single cursor.
    runTask(vm->selectCategory(QStringLiteral("TRANSFER")));
    // With a single category the position is kept in cursor() and the map per category is empty.
    EXPECT_TRUE(vm->cursors().isEmpty());
    ASSERT_TRUE(vm->cursor());
    pages = requestsTo(kPages);
    runTask(vm->loadMore());
    EXPECT_EQ(categoriesOf(queries(kPages, pages)), QStringList{"TRANSFER"});
    EXPECT_EQ(vm->bills().size(), 35);
    EXPECT_FALSE(vm->cursor());
}

TEST_F(PointsHistoryTest, PagingBegunBeforeALoadIsDropped)
{
    seed(entries("TRANSFER_IN", 35, "2025-01-14T10:00:00Z", 1));
    auto vm = newHistory();
    runTask(vm->load());
    ASSERT_TRUE(vm->hasMore());
    // Matching on `before` holds the gifts' second page and lets the first page of the adjustments
    // through.
    holdWallet(kPages, QJsonObject{{"before", *vm->cursors().value("TRANSFER")}});
    auto paging = vm->loadMore();
    ASSERT_TRUE(waitHeld(1));
    EXPECT_TRUE(vm->loadingMore());
    runTask(vm->selectCategory(QStringLiteral("ADMIN")));
    EXPECT_FALSE(vm->loadingMore()) << "the load clears it";
    releaseWallet();
    // The dropped paging still has to run to its end, so that its late answer has really been
    // handled before the list is checked.
    runTask(std::move(paging));
    EXPECT_TRUE(vm->bills().isEmpty()) << "the gifts' second page does not land in the adjustments";
}

TEST_F(PointsHistoryTest, ACreditWhileOpenReloadsSilentlyFromTheFirstPages)
{
    seed(entries("TRANSFER_IN", 35, "2025-01-14T10:00:00Z", 1));
    // The socket has to be connected for the credit below to reach the open history as an event.
    connectSocket();
    auto vm = newHistory();
    runTask(vm->load());
    runTask(vm->loadMore());
    ASSERT_EQ(vm->bills().size(), 35);
    ASSERT_FALSE(vm->hasMore());

    QList<bool> loadingSeen;
    // The flag is recorded at every change, because a loading state that came and went would be
    // missed by a check at the end.
    QObject::connect(vm.get(), &ViewModelBase::changed, vm.get(), [&] { loadingSeen.append(vm->loading()); });
    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 500, QJsonObject{{"createdAt", "2025-01-15T03:00:00Z"}});
    // The reload replaces the 35 gifts by the first pages: 30 gifts and the new credit make 31.
    ASSERT_TRUE(waitUntil([&] { return vm->bills().size() == 31; }, std::chrono::seconds(10)));
    // Waiting for the rest of the work lets late changes reach loadingSeen before it is checked.
    settle();
    EXPECT_FALSE(loadingSeen.contains(true)) << "no skeleton";
    EXPECT_EQ(vm->bills().first().kind(), BillKind::admin) << "the credit, newest";
    EXPECT_TRUE(vm->cursors().value("TRANSFER")) << "the cursors start over";
    EXPECT_TRUE(vm->hasMore());
    ASSERT_TRUE(vm->totals());
    // The totals cover the whole month and not just the 31 entries shown: 35 gifts of 1 and the
    // credit of 500.
    EXPECT_EQ(vm->totals()->totalIn, 535);

    // A loud load fails and keeps its error; a failed silent reload only
    // clears hasError.
    // Only the history asks with a month, so the store's own reloads pass.
    const QJsonObject adjustments{{"category", "ADMIN"}, {"month", "2025-01"}};
    failWallet(kPages, adjustments, 500, 1);
    // A wallet error ends up in hasError and error() and does not come out of the task, unlike the
    // format error in the last test.
    runTask(vm->load());
    ASSERT_TRUE(vm->hasError());
    ASSERT_TRUE(vm->error());
    EXPECT_EQ(vm->error()->statusCode(), 500);
    EXPECT_EQ(vm->bills().size(), 31) << "the entries stay";
    // The first failure was set for one request and is used up, so the silent reload needs its
    // own.
    failWallet(kPages, adjustments, 500, 1);
    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 1, QJsonObject{{"createdAt", "2025-01-15T03:30:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return !vm->hasError(); }, std::chrono::seconds(10)));
    settle();
    EXPECT_TRUE(vm->error()) << "the silent reload leaves the error as it was";
    // The credit of 1 would have made 32 entries, so 31 shows that the silent reload did fail and
    // left the list as it was.
    EXPECT_EQ(vm->bills().size(), 31);
    EXPECT_FALSE(vm->loading());

    // Once disposed the history no longer follows the events: the store's
    // reload alone asks for pages, and nobody for totals.
    const int pages = requestsTo(kPages);
    const int totals = requestsTo(kTotals);
    vm->dispose();
    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 2);
    // The store's reload asks for one page per category, which makes three.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kPages) >= pages + 3; }, std::chrono::seconds(10)));
    settle();
    // Checked again once all is quiet: a history still listening would have added pages of its own
    // by then.
    EXPECT_EQ(requestsTo(kPages), pages + 3);
    EXPECT_EQ(requestsTo(kTotals), totals);
}

TEST_F(PointsHistoryTest, AFormatErrorFailsTheLoadAndClearsLoading)
{
    seed(entries("TRANSFER_IN", 1, "2025-01-14T10:00:00Z", 1));
    auto vm = newHistory();
    // This good load puts one entry in the list, which the failing load must leave there.
    runTask(vm->load());
    // The server's own failure mode answers a real error; a page whose
    // amount is a text is a reader's type error, not a wallet error.
    seedWallet(QJsonObject{
        {"timezone", "Asia/Shanghai"},
        {"transactions",
         QJsonArray{QJsonObject{{"kind", "TRANSFER_IN"}, {"amount", "12"}, {"createdAt", "2025-01-14T10:00:00Z"}}}}});
    // The flag tells a load that threw from one that ended quietly, since neither handler would
    // run in the second case.
    bool failed = false;
    try {
        runTask(vm->load());
    } catch (const WalletException&) {
        ADD_FAILURE() << "not a wallet error";
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    // Loading has to be cleared on the way out of the exception too, or the history would look
    // busy for good.
    EXPECT_FALSE(vm->loading());
    // hasError stays false because this error goes to the caller through the task instead.
    EXPECT_FALSE(vm->hasError());
    EXPECT_EQ(vm->bills().size(), 1) << "the old entry stays";
}

}  // namespace
}  // namespace quillo::testing
