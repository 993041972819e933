// The wallet store in the wired app against the reference server: refresh
// with and without a wallet and its failure table, the guard against a
// second refresh, the bills of the three pages, the balance from the
// server's "wallet:updated", yesterday's income on the manual clock, and
// work held by the server across a sign-out.
#include "lib/app/startup/session_reset.h"
#include "lib/models/json_reader.h"
#include "tests/wallet/local_zone.h"
#include "tests/wallet/wallet_fixture.h"

namespace quillo::testing {
namespace {

// Drives the wallet store through refreshes, reloads, socket events and resets, and checks its
// state after each. A refresh makes sure the feature flags are loaded and, with the wallet on,
// asks for the summary and one transaction page for each of three categories; the results go into
// the store together or not at all. Tests seed the server before they act, and some hold a request
// there so that they can look at the store in mid-flight. The server's request counts then show
// what was asked, which the store's state alone cannot.
const QString kSummary = QStringLiteral("/api/wallet");
const QString kTransactions = QStringLiteral("/api/wallet/transactions");

class WalletStoreTest : public WalletTest {
protected:
    // Waits for the end and lets an exception through to the caller, which the test with the
    // unreadable balance needs.
    void refresh() { runTask(walletStore()->refresh()); }

    // The wallet feature on, the wallet seeded, then one refresh.
    void refreshWith(QJsonObject wallet)
    {
        // Only fills a gap, so a caller can still bring its own flags.
        if (!wallet.contains(QStringLiteral("features")))
            wallet.insert(QStringLiteral("features"), QJsonObject{{"wallet", true}, {"wallet.transfer", true}});
        seedWallet(wallet);
        // The flags come from the server, so this follows the seeding, and the store takes them
        // over before it refreshes. A second call within one test thus does not run on the flags
        // of the call before.
        runTask(features()->refresh());
        walletStore()->applyFeatureFlags();
        refresh();
    }

    // Flags are expected off along with the rest: a forbidden wallet must look the same as one
    // that is switched off, with no error to show.
    void expectEmptyWithoutError(const char* why)
    {
        const auto store = walletStore();
        EXPECT_FALSE(store->summary()) << why;
        EXPECT_TRUE(store->bills().isEmpty()) << why;
        EXPECT_FALSE(store->walletEnabled()) << why;
        EXPECT_FALSE(store->transferEnabled()) << why;
        EXPECT_FALSE(store->loading()) << why;
        EXPECT_FALSE(store->hasError()) << why;
        EXPECT_FALSE(store->error()) << why;
    }

    // Counts the store's change notifications.
    int notifications = 0;
    // The connection's context object. Members are destroyed in reverse order, so it goes before
    // the counter and takes the connection with it.
    QObject listener;
    // Counts from this call on. Call it once in a test, since a second connection would count each
    // change twice.
    void countNotifications()
    {
        QObject::connect(walletStore().get(), &WalletStore::changed, &listener, [this] { ++notifications; });
    }

    // One entry for each category, deliberately out of time order, so that a sorted list shows the
    // store sorted it.
    static QJsonArray someHistory()
    {
        return QJsonArray{entry("RED_PACKET_RECEIVED", 8, "2025-03-05T06:00:00Z"),
                          entry("TRANSFER_OUT", 15, "2025-03-05T07:00:00Z"),
                          entry("ADMIN_CREDIT", 100, "2025-03-05T05:00:00Z")};
    }
};

TEST_F(WalletStoreTest, ARefreshWithAWalletHoldsTheSummaryTheFlagsAndTheNewestBills)
{
    countNotifications();
    refreshWith(QJsonObject{{"balance", 1500}, {"timezone", "Asia/Tokyo"}, {"transactions", someHistory()}});
    const auto store = walletStore();
    ASSERT_TRUE(store->summary());
    EXPECT_EQ(store->summary()->balance, 1500);
    EXPECT_TRUE(store->walletEnabled());
    EXPECT_TRUE(store->transferEnabled());
    EXPECT_FALSE(store->loading());
    EXPECT_FALSE(store->hasError());
    QStringList kinds;
    for (const PointsBill& bill : store->bills())
        kinds << billKindText(bill.kind());
    // Newest first across the categories: 07:00, 06:00, 05:00.
    EXPECT_EQ(kinds, (QStringList{"BillKind.transferOut", "BillKind.redPacketReceived", "BillKind.admin"}));
    // 07:00 UTC plus 9 hours. The bills can only be built with this zone once the summary is
    // known.
    EXPECT_EQ(store->bills()[0].time().time(), QTime(16, 0)) << "in the summary's zone";
    EXPECT_GE(notifications, 3) << "loading, the features, the result";

    const QJsonArray pages = admin.requestsTo(scope, kTransactions);
    ASSERT_EQ(pages.size(), 3);
    QStringList categories;
    for (const QJsonValue& page : pages) {
        categories << page["query"]["category"].toString();
        EXPECT_EQ(page["query"].toObject().size(), 2) << "no cursor, no month";
    }
    // The order in which the three pages are asked for is left open, so only the set is compared.
    categories.sort();
    EXPECT_EQ(categories, (QStringList{"ADMIN", "RED_PACKET", "TRANSFER"}));
}

TEST_F(WalletStoreTest, WithTheWalletFeatureOffNothingIsAskedAndTheStoreStaysEmpty)
{
    // The transfer flag is on by itself, which must not be enough: with the wallet off,
    // transferEnabled has to be false too.
    seedWallet(QJsonObject{{"balance", 5}, {"features", QJsonObject{{"wallet", false}, {"wallet.transfer", true}}}});
    refresh();
    expectEmptyWithoutError("the feature is off");
    EXPECT_EQ(requestsTo(kSummary), 0);
    EXPECT_EQ(requestsTo(kTransactions), 0);
    // Nothing here loaded the flags beforehand, so this one request comes from the store's own
    // refresh.
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me/features")), 1) << "the flags were loaded";
}

TEST_F(WalletStoreTest, NoWalletOrAForbiddenRequestEmptiesTheStoreWithoutAnError)
{
    struct Case {
        const char* why;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"404 on the summary",
         [this] {
             seedWallet(QJsonObject{{"noWallet", true}});
         }},
        {"403 on the summary", [this] { failWallet(kSummary, {}, 403, 1); }},
        {"403 on one page",
         [this] {
             // The summary and the other two pages succeed in this case, and one refused page
             // still empties everything.
             failWallet(kTransactions, QJsonObject{{"category", "TRANSFER"}}, 403, 1);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a filled store, so the emptiness afterwards is the work of the
        // second refresh.
        refreshWith(QJsonObject{{"balance", 20}, {"transactions", someHistory()}});
        ASSERT_TRUE(walletStore()->summary()) << c.why;
        ASSERT_EQ(walletStore()->bills().size(), 3) << c.why;
        c.arrange();
        refresh();
        expectEmptyWithoutError(c.why);
    }
    EXPECT_TRUE(stored(session_key::kAccessToken)) << "a refusal with a message keeps the user signed in";
}

TEST_F(WalletStoreTest, AnotherWalletErrorKeepsTheEarlierDataAndTheError)
{
    refreshWith(QJsonObject{{"balance", 100}, {"transactions", someHistory()}});
    // A copy, because a reference into the store would later compare the list with itself.
    const QList<PointsBill> earlier = walletStore()->bills();
    // The server's data changes before the failing refresh, so a store that wrote the summary
    // before all pages had arrived would show 999.
    seedWallet(QJsonObject{{"balance", 999},
                           {"transactions", QJsonArray{entry("ADMIN_CREDIT", 899, "2025-04-01T00:00:00Z")}}});
    failWallet(kTransactions, QJsonObject{{"category", "ADMIN"}}, 500, 1);
    refresh();
    const auto store = walletStore();
    ASSERT_TRUE(store->summary());
    EXPECT_EQ(store->summary()->balance, 100) << "the summary fetched in the failed run is dropped";
    EXPECT_EQ(store->bills(), earlier);
    EXPECT_TRUE(store->hasError());
    ASSERT_TRUE(store->error());
    EXPECT_EQ(store->error()->statusCode(), 500);
    EXPECT_EQ(store->error()->code(), QStringLiteral("HTTP_500"));
    EXPECT_FALSE(store->loading());
    EXPECT_TRUE(store->walletEnabled());

    // The failure was armed for one request, so this run succeeds and brings in the balance and
    // the single bill that the failed one left out.
    refresh();
    EXPECT_FALSE(store->hasError()) << "the next refresh starts clean";
    EXPECT_FALSE(store->error());
    EXPECT_EQ(store->summary()->balance, 999);
    EXPECT_EQ(store->bills().size(), 1);
}

TEST_F(WalletStoreTest, AFailureThatIsNoWalletErrorClearsLoadingAndPropagates)
{
    refreshWith(QJsonObject{{"balance", 1}});
    admin.respond(scope, "GET", kSummary, 200, QJsonObject{{"balance", "lots"}});
    EXPECT_THROW(refresh(), JsonFormatError);
    // A loading flag left on would make later refreshes return at once, since a refresh does
    // nothing while another runs.
    EXPECT_FALSE(walletStore()->loading());
    // Only a WalletException is kept as the store's error; this one goes to the caller instead.
    EXPECT_FALSE(walletStore()->hasError());
}

TEST_F(WalletStoreTest, ASecondRefreshWhileOneRunsReturnsAtOnce)
{
    seedWallet(QJsonObject{{"balance", 7}, {"features", QJsonObject{{"wallet", true}}}});
    holdWallet(kSummary);
    // Not awaited: the task starts on its own and stops at the held summary request.
    auto first = walletStore()->refresh();
    ASSERT_TRUE(waitHeld(1));
    EXPECT_TRUE(walletStore()->loading());
    // The time limit is the check. If this call waited for the held request, it could not end
    // before the release below.
    runTask(walletStore()->refresh(), std::chrono::seconds(2));
    EXPECT_TRUE(walletStore()->loading()) << "the running one goes on";
    EXPECT_EQ(releaseWallet(), 1);
    runTask(std::move(first));
    EXPECT_FALSE(walletStore()->loading());
    EXPECT_EQ(walletStore()->summary()->balance, 7);
    EXPECT_EQ(requestsTo(kSummary), 1) << "the second refresh asked nothing";
}

TEST_F(WalletStoreTest, ThreeFullPagesGiveAtMost90BillsNewestFirstWithoutUnknownKinds)
{
    QJsonArray history;
    const QDateTime start(QDate(2025, 5, 1), QTime(0, 0), Qt::UTC);
    const char* kinds[] = {"RED_PACKET_RECEIVED", "TRANSFER_IN", "ADMIN_CREDIT"};
    // 105 entries, 35 for each category and one a minute, so minute 104 is the last and each
    // category has more than a page holds.
    for (int i = 0; i < 35; ++i) {
        for (int k = 0; k < 3; ++k)
            history.append(entry(kinds[k], 1, start.addSecs((i * 3 + k) * 60).toString(Qt::ISODate)));
    }
    // Kinds the client does not know, among the newest of their pages.
    for (const char* kind : {"LOTTERY", ""}) {
        // Three days after the others, so these two are sure to take places on the first ADMIN
        // page. The category is set by hand because the kind belongs to none.
        QJsonObject odd = entry(kind, 1, start.addDays(3).toString(Qt::ISODate));
        odd.insert(QStringLiteral("category"), "ADMIN");
        history.append(odd);
    }
    refreshWith(QJsonObject{{"timezone", "UTC"}, {"transactions", history}});
    const QList<PointsBill>& bills = walletStore()->bills();
    // Unknown kinds are dropped after the pages arrive, and their places are not refilled: 30 + 30
    // + 28.
    EXPECT_EQ(bills.size(), 88) << "30 a page, two of them of no history kind";
    for (qsizetype i = 1; i < bills.size(); ++i)
        EXPECT_GE(bills[i - 1].time(), bills[i].time()) << i;
    EXPECT_EQ(bills.first().time(), start.addSecs(104 * 60)) << "the newest entry";
}

TEST_F(WalletStoreTest, TheAdminStepsEventSetsTheBalanceAndReloadsThePagesOnce)
{
    connectSocket();
    int events = 0;
    QObject context;
    // A listener of the test's own, which tells when an event has arrived without looking at the
    // store under test.
    ServiceLocator::instance().get<SocketService>()->listen(&SocketService::walletUpdatedStream, &context,
                                                            [&](const QJsonObject&) { ++events; });
    refreshWith(QJsonObject{{"balance", 100}, {"transactions", someHistory()}});
    ASSERT_EQ(requestsTo(kTransactions), 3);

    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 1100, QJsonObject{{"title", "Bonus"}});
    ASSERT_TRUE(waitUntil([&] { return events == 1; }, std::chrono::seconds(10)));
    // 100 plus 1100. It is read before settled() has waited for the reload, so the value has to
    // come from the event itself.
    EXPECT_EQ(walletStore()->summary()->balance, 1200) << "at once, before the reload";
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(kTransactions), 6) << "the three pages once";
    EXPECT_EQ(walletStore()->bills().size(), 4);
    EXPECT_EQ(walletStore()->bills().first().titleText(AppLocalizations::english()), QStringLiteral("Bonus"));

    // Without a balance the balance stays; the reload still runs.
    adjustPoints(QStringLiteral("ADMIN_DEBIT"), 50, QJsonObject{{"omitBalance", true}});
    // This event carries no balance. A store that worked one out from the amount would show 1150
    // afterwards and not 1200.
    ASSERT_TRUE(waitUntil([&] { return events == 2; }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    EXPECT_EQ(walletStore()->summary()->balance, 1200);
    EXPECT_EQ(requestsTo(kTransactions), 9);
    EXPECT_EQ(walletStore()->bills().size(), 5);
    EXPECT_EQ(walletStore()->bills().first().amountText(), QString(QChar(0x2212)) + QStringLiteral("50"));

    // With no summary held the event is ignored.
    walletStore()->reset();
    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 5);
    ASSERT_TRUE(waitUntil([&] { return events == 3; }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(walletStore()->summary());
    EXPECT_TRUE(walletStore()->bills().isEmpty());
    // Still the count from before the reset: an event without a summary starts no reload either.
    EXPECT_EQ(requestsTo(kTransactions), 9);
}

TEST_F(WalletStoreTest, AFailedReloadIsSilentAndKeepsTheList)
{
    refreshWith(QJsonObject{{"balance", 100}, {"transactions", someHistory()}});
    countNotifications();
    // One failed page is enough to give up the whole reload, and the other two pages are not
    // merged in.
    failWallet(kTransactions, QJsonObject{{"category", "RED_PACKET"}}, 500, 1);
    runTask(walletStore()->reloadTransactions());
    EXPECT_EQ(walletStore()->bills().size(), 3);
    // The same failure during a refresh sets hasError and is reported. A reload runs in the
    // background, so listeners hear nothing.
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(walletStore()->hasError());
}

TEST_F(WalletStoreTest, YesterdaysIncomeCountsTheDayBeforeInTheWalletZone)
{
    // Differs from the zones of the first two cases, so a day taken from the device's calendar
    // gives the wrong sum there.
    const LocalZone device("UTC");
    struct Case {
        const char* why;
        const char* zone;
        const char* now;
        QJsonArray history;
        qint64 income;
    };
    // Only incoming entries within the previous calendar day count, not those of the last 24
    // hours. In the Tokyo case it is 09:30 on January 1; the entries fall on December 31 at 19:00
    // and 01:00 and on December 30 at 23:00, so 3 + 4 = 7 and the 8 is left out.
    const Case cases[] = {
        {"just after midnight in Shanghai, still February 28 on the device; March 1 counts February 28",
         "Asia/Shanghai", "2025-02-28T16:05:00Z",
         QJsonArray{entry("TRANSFER_IN", 10, "2025-02-28T04:00:00Z"),         // Feb 28 12:00 in the zone
                    entry("RED_PACKET_RECEIVED", 7, "2025-02-27T16:30:00Z"),  // Feb 28 00:30
                    entry("TRANSFER_IN", 20, "2025-02-27T15:00:00Z"),         // Feb 27 23:00
                    entry("TRANSFER_OUT", 5, "2025-02-28T05:00:00Z"),         // out
                    entry("ADMIN_CREDIT", 40, "2025-02-28T16:01:00Z")},       // today
         17},
        {"January 1 counts December 31", "Asia/Tokyo", "2025-01-01T00:30:00Z",
         QJsonArray{entry("TRANSFER_IN", 3, "2024-12-31T10:00:00Z"), entry("ADMIN_CREDIT", 4, "2024-12-30T16:00:00Z"),
                    entry("TRANSFER_IN", 8, "2024-12-30T14:00:00Z")},
         7},
        {"a leap year's March 1 counts February 29", "UTC", "2024-03-01T08:00:00Z",
         QJsonArray{entry("TRANSFER_IN", 9, "2024-02-29T12:00:00Z"), entry("TRANSFER_IN", 1, "2024-02-28T12:00:00Z")},
         9},
        {"no bills", "UTC", "2024-03-01T08:00:00Z", QJsonArray{}, 0},
    };
    for (const Case& c : cases) {
        refreshWith(QJsonObject{{"timezone", c.zone}, {"transactions", c.history}});
        // The clock moves after the refresh, so the day has to be worked out when the income is
        // asked for, not when the bills arrive.
        setWallNow(QString::fromLatin1(c.now));
        EXPECT_EQ(walletStore()->yesterdayIncome(), c.income) << c.why;
    }
}

TEST_F(WalletStoreTest, ResetEmptiesTheStoreSilentlyAndKeepsLoadingAndHasError)
{
    refreshWith(QJsonObject{{"balance", 100}, {"transactions", someHistory()}});
    // A failed refresh comes first, so there is both an error and a hasError flag for reset to
    // treat differently.
    failWallet(kTransactions, QJsonObject{{"category", "ADMIN"}}, 500, 1);
    refresh();
    ASSERT_TRUE(walletStore()->hasError());
    countNotifications();
    walletStore()->reset();
    EXPECT_FALSE(walletStore()->summary());
    EXPECT_TRUE(walletStore()->bills().isEmpty());
    EXPECT_FALSE(walletStore()->walletEnabled() || walletStore()->transferEnabled());
    EXPECT_FALSE(walletStore()->error());
    // After a reset hasError can be true while error() is empty, so code that reads the error has
    // to check the error itself. The next refresh clears the flag.
    EXPECT_TRUE(walletStore()->hasError()) << "left as it was";
    EXPECT_EQ(notifications, 0);
}

TEST_F(WalletStoreTest, WorkHeldAcrossASignOutWritesNothingIntoTheEmptiedStore)
{
    connectSocket();
    refreshWith(QJsonObject{{"balance", 300}, {"transactions", someHistory()}});
    countNotifications();

    // A refresh whose last page is held while the account signs out.
    holdWallet(kTransactions, QJsonObject{{"category", "ADMIN"}});
    // By the time the last page is held, this refresh already has the old account's summary in
    // hand, ready to be written.
    auto refreshing = walletStore()->refresh();
    ASSERT_TRUE(waitHeld(1));
    runTask(resetSubsystemSessions(), std::chrono::seconds(20));
    EXPECT_FALSE(walletStore()->summary()) << "emptied at once";
    EXPECT_TRUE(walletStore()->loading()) << "the sign-out leaves loading to the refresh";
    // The refresh now goes on with a complete set of answers for an account that has left, and
    // must drop them while still ending its loading state.
    releaseWallet();
    runTask(std::move(refreshing));
    expectEmptyWithoutError("the refresh ended after the sign-out");
    EXPECT_GT(notifications, 0) << "and told its listeners that loading ended";

    // A reload held the same way.
    refreshWith(QJsonObject{{"balance", 300}, {"transactions", someHistory()}});
    ASSERT_EQ(walletStore()->bills().size(), 3);
    holdWallet(kTransactions, QJsonObject{{"category", "TRANSFER"}});
    auto reloading = walletStore()->reloadTransactions();
    ASSERT_TRUE(waitHeld(1));
    runTask(resetSubsystemSessions(), std::chrono::seconds(20));
    releaseWallet();
    runTask(std::move(reloading));
    // A reload that wrote its late pages would put the previous account's bills back into an empty
    // store.
    EXPECT_TRUE(walletStore()->bills().isEmpty());
    EXPECT_FALSE(walletStore()->summary());

    // The next account sees only its own wallet.
    signInFreshUser();
    // The new wallet has no history, so a bill left over from the earlier account would show in
    // the list.
    refreshWith(QJsonObject{{"balance", 42}});
    EXPECT_EQ(walletStore()->summary()->balance, 42);
    EXPECT_TRUE(walletStore()->bills().isEmpty());
}

}  // namespace
}  // namespace quillo::testing
