// The wallet repository against the reference server: what each call asks
// for, how failures arrive (an HTTP failure as a WalletException, a
// reader's type error unchanged), and the feature flags it serves the
// account feature store.
#include "lib/models/json_reader.h"
#include "lib/transport/api/api_client.h"
#include "lib/wallet/wallet_exception.h"
#include "tests/wallet/wallet_fixture.h"

#include <QJsonDocument>

#include <stdexcept>

namespace quillo::testing {
namespace {

using WalletRepositoryTest = WalletTest;

// Runs the repository's calls against the reference server and checks both ends of each exchange.
// A test first seeds the wallet or arms a failure or a fixed answer, then drives the repository's
// coroutine to its end with runTask. The returned record or the thrown error shows how the answer
// was read, and the requests the server recorded for the test's scope show what was asked. Arming
// has to come before the call it is meant for, and the recorded requests are read after the calls.
const QString kTransactions = QStringLiteral("/api/wallet/transactions");

// Success gives nullopt, so a caller's check of the optional also proves that the call failed.
// Only a WalletException is caught; any other type escapes and fails the test.
template <typename T> std::optional<WalletException> walletFailureOf(QCoro::Task<T> task)
{
    try {
        // A Task can only be moved, so the caller's task is used up here.
        runTask(std::move(task));
    } catch (const WalletException& error) {
        return error;
    }
    return std::nullopt;
}

TEST_F(WalletRepositoryTest, TheSummaryIsReadAndNoWalletIsNone)
{
    seedWallet(QJsonObject{{"balance", 1500}, {"timezone", "Asia/Tokyo"}, {"currency", QJsonValue()}});
    const std::optional<WalletSummary> summary = runTask(repository()->fetchSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->balance, 1500);
    EXPECT_EQ(summary->timezone, QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(summary->currency, QStringLiteral("VND")) << "a currency the server leaves out";
    // The seed does not name this flag and the reader's default is false, so the true must come
    // from the server's answer.
    EXPECT_TRUE(summary->canSendRedPackets);

    seedWallet(QJsonObject{{"noWallet", true}});
    // Having no wallet is an ordinary result here, an empty optional, and must not throw as the
    // other HTTP failures do.
    EXPECT_FALSE(runTask(repository()->fetchSummary())) << "404: the user has no wallet";
    const QJsonArray asked = admin.requestsTo(scope, QStringLiteral("/api/wallet"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1]["status"].toInt(), 404);
    EXPECT_EQ(asked[1]["headers"]["lang"].toString(), QStringLiteral("en")) << "the language step's UI language";
}

TEST_F(WalletRepositoryTest, EveryOtherHttpFailureIsAWalletExceptionOverItsApiError)
{
    seedWallet(QJsonObject{{"balance", 1}});
    struct Case {
        int status;
        bool forbidden;
    };
    for (const Case& c : {Case{500, false}, Case{403, true}, Case{400, false}}) {
        // Armed for one request, which the single fetch below uses up, so each round starts from a
        // working server.
        failWallet(QStringLiteral("/api/wallet"), {}, c.status, 1);
        const std::optional<WalletException> failure = walletFailureOf(repository()->fetchSummary());
        ASSERT_TRUE(failure) << c.status;
        EXPECT_EQ(failure->statusCode(), c.status);
        EXPECT_EQ(failure->isForbidden(), c.forbidden);
        EXPECT_EQ(failure->isBadRequest(), c.status == 400);
        EXPECT_EQ(failure->error().code(), QStringLiteral("HTTP_%1").arg(c.status));
        EXPECT_EQ(failure->error().message(), QStringLiteral("Wallet request failed"));
        // One arg call replaces both %1 markers, so 500 gives "WalletException(500, HTTP_500)".
        EXPECT_EQ(failure->toString(), QStringLiteral("WalletException(%1, HTTP_%1)").arg(c.status));
    }
    EXPECT_TRUE(stored(session_key::kAccessToken)) << "a refusal with a message does not sign the user out";

    // No answer at all: a server that does not listen.
    auto unreachable = std::make_shared<HttpClient>();
    unreachable->setBaseUrl(QStringLiteral("http://127.0.0.1:9"));
    // Has its own HttpClient, so the fixture's repository keeps its server address.
    WalletRepository offline(std::make_shared<HttpApiClient>(unreachable));
    const std::optional<WalletException> failure = walletFailureOf(offline.fetchTransactions(QStringLiteral("ADMIN")));
    ASSERT_TRUE(failure);
    // Without an answer there is no status, yet the failure is still a WalletException, so callers
    // handle one type.
    EXPECT_FALSE(failure->statusCode());
    EXPECT_TRUE(failure->error().code()) << "the transport's code";
}

TEST_F(WalletRepositoryTest, ReaderTypeErrorsAndOtherFailuresPassUnchanged)
{
    seedWallet(QJsonObject{{"balance", 1}});
    // Both bodies arrive with status 200. The request succeeded and only the reading fails, so the
    // reader's error must not be wrapped in a WalletException.
    const char* bodies[] = {R"({"items":[{"kind":"ADMIN_CREDIT","amount":"50"}]})", R"({"items":[5]})"};
    for (const char* body : bodies) {
        admin.respond(scope, "GET", kTransactions, 200, QJsonDocument::fromJson(body).object());
        EXPECT_THROW(runTask(repository()->fetchTransactions(QStringLiteral("ADMIN"))), JsonFormatError) << body;
    }
    admin.respond(scope, "GET", QStringLiteral("/api/wallet"), 200, QJsonObject{{"balance", "12"}});
    EXPECT_THROW(runTask(repository()->fetchSummary()), JsonFormatError);

    std::function<QCoro::Task<int>()> broken = []() -> QCoro::Task<int> {
        throw std::logic_error("caller's own fault");
        // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
        // task and rethrown to the one who awaits it, and not thrown by the call itself.
        co_return 0;
    };
    EXPECT_THROW(runTask(runWalletRequest<int>(broken)), std::logic_error);
    std::function<QCoro::Task<int>()> fine = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(runTask(runWalletRequest<int>(fine)), 7);
}

TEST_F(WalletRepositoryTest, TransactionsAskForTheirCategoryMonthCursorAndPagesOf30)
{
    QJsonArray transactions;
    // Two entries more than a page holds. Amounts run from 1 to 32, one minute apart, so an amount
    // identifies its entry: 32 is the newest and 1 the oldest.
    for (int i = 0; i < 32; ++i)
        transactions.append(
            entry(QStringLiteral("TRANSFER_IN"), i + 1,
                  QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60).toString(Qt::ISODate),
                  QJsonObject{{"counterparty", QJsonObject{{"displayName", "Ann"}}}}));
    transactions.append(entry(QStringLiteral("ADMIN_CREDIT"), 500, QStringLiteral("2025-02-28T17:00:00Z")));
    seedWallet(QJsonObject{{"timezone", "Asia/Shanghai"}, {"transactions", transactions}});

    const WalletTransactionPage first = runTask(repository()->fetchTransactions(QStringLiteral("TRANSFER")));
    ASSERT_EQ(first.items.size(), 30);
    EXPECT_EQ(first.items[0].amount, 32) << "newest first";
    ASSERT_TRUE(first.nextCursor);
    // The cursor continues after the first 30 entries, which leaves the amounts 2 and 1. The day
    // in the date does not matter: March 17 asks for "2025-03".
    const WalletTransactionPage older =
        runTask(repository()->fetchTransactions(QStringLiteral("TRANSFER"), first.nextCursor, QDate(2025, 3, 17)));
    ASSERT_EQ(older.items.size(), 2);
    EXPECT_EQ(older.items[1].amount, 1);
    EXPECT_FALSE(older.nextCursor);
    // 17:00 UTC on February 28 is already March 1 in Shanghai.
    const WalletTransactionPage march =
        runTask(repository()->fetchTransactions(QStringLiteral("ADMIN"), std::nullopt, QDate(2025, 3, 1)));
    ASSERT_EQ(march.items.size(), 1);
    EXPECT_EQ(march.items[0].amount, 500);

    const QJsonArray asked = admin.requestsTo(scope, kTransactions);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0]["query"].toObject(), (QJsonObject{{"category", "TRANSFER"}, {"limit", "30"}}))
        << "keys without a value are left out";
    // The cursor goes back to the server unchanged under "before", and the limit is compared as
    // text because query values are strings.
    EXPECT_EQ(
        asked[1]["query"].toObject(),
        (QJsonObject{{"category", "TRANSFER"}, {"month", "2025-03"}, {"before", *first.nextCursor}, {"limit", "30"}}));
    EXPECT_EQ(asked[2]["query"]["month"].toString(), QStringLiteral("2025-03"));
}

TEST_F(WalletRepositoryTest, MonthlyTotalsAskForTheMonthAndAnOptionalCategory)
{
    // The last entry is one minute before November in UTC, so it must count for October only.
    seedWallet(QJsonObject{{"timezone", "UTC"},
                           {"transactions", QJsonArray{entry("ADMIN_CREDIT", 40, "2025-11-03T10:00:00Z"),
                                                       entry("TRANSFER_OUT", 15, "2025-11-04T10:00:00Z"),
                                                       entry("TRANSFER_IN", 5, "2025-10-31T23:59:00Z")}}});
    // No category means all of them: 40 came in as a credit and 15 went out as a transfer, and the
    // 5 from October is left out.
    EXPECT_EQ(runTask(repository()->fetchMonthlyTotals(std::nullopt, QDate(2025, 11, 20))), (PointsTotals{40, 15}));
    EXPECT_EQ(runTask(repository()->fetchMonthlyTotals(QStringLiteral("TRANSFER"), QDate(2025, 10, 1))),
              (PointsTotals{5, 0}));
    const QJsonArray asked = admin.requestsTo(scope, QStringLiteral("/api/wallet/transactions/summary"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0]["query"].toObject(), (QJsonObject{{"month", "2025-11"}}));
    EXPECT_EQ(asked[1]["query"].toObject(), (QJsonObject{{"month", "2025-10"}, {"category", "TRANSFER"}}));
}

TEST_F(WalletRepositoryTest, TheFeatureStoreReadsTheFlagsThroughTheRepositoryAndOnlyLogsItsFailures)
{
    setFeatures(QJsonObject{{"wallet", true}, {"wallet.transfer", false}});
    const QJsonObject answer = runTask(repository()->getMyFeatures());
    EXPECT_EQ(answer["features"].toObject(), (QJsonObject{{"wallet", true}, {"wallet.transfer", false}}));

    const QJsonObject refusal{{"code", "HTTP_500"}, {"message", "down"}};
    admin.respond(scope, "GET", QStringLiteral("/api/me/features"), 500, refusal);
    // A direct caller gets the exception, while the feature store below swallows the same failure.
    EXPECT_TRUE(walletFailureOf(repository()->getMyFeatures())) << "its own call fails in one way";

    // The fixed answer above was used up by the direct call, so it is armed again for the store.
    admin.respond(scope, "GET", QStringLiteral("/api/me/features"), 500, refusal);
    EXPECT_NO_THROW(runTask(features()->ensureLoaded()));
    // A failed first load leaves the flags unset, which is not the same as a set in which each
    // flag is off.
    EXPECT_FALSE(features()->features());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[AccountFeatureStore] refresh failed: WalletException(500, HTTP_500)"))
                  .size(),
              1);
    // The second fixed answer is spent as well, so this reads the seeded flags and shows that a
    // failed load does not block a later one.
    runTask(features()->refresh());
    EXPECT_TRUE(features()->isEnabled(QStringLiteral("wallet")));
    EXPECT_FALSE(features()->isEnabled(QStringLiteral("wallet.transfer")));
}

}  // namespace
}  // namespace quillo::testing
