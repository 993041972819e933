/*
 * Checks sending a red packet at three levels: the plain rule functions, the form that applies
 * them, and the wallet store that sends the request and keeps the held balance. The form and store
 * tests run against a reference server, whose balance is seeded before a form opens or the store
 * refreshes. The timing tests follow one order: hold a request, start the work, wait until it is
 * held, change something, then release it. Follow-up requests are counted only after settled(),
 * and against a number taken beforehand, because the fixture's counter keeps growing through a
 * test.
 */
#include "lib/base/service_locator.h"
#include "lib/wallet/send_red_packet_rules.h"
#include "lib/wallet/send_red_packet_view_model.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_registration.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace quillo::testing {
namespace {

const QString kCreate = QStringLiteral("/api/red-packets");
const QString kPages = QStringLiteral("/api/wallet/transactions");

// Lets a test start a send without blocking on it and learn later that it ended. The task is taken
// by value, so the coroutine owns it while it is suspended. The flag belongs to the caller and
// must outlive the send. If the send throws, the flag stays false and the caller's wait runs out.
QCoro::Task<void> awaitInto(QCoro::Task<RedPacket> sending, bool* answered)
{
    co_await std::move(sending);
    *answered = true;
}

// --- the rules, without a server

TEST(SendRedPacketRules, ParsePointsAmountTakesGroupedDigitsOnly)
{
    struct Case {
        const char* text;
        std::optional<qint64> parsed;
    };
    // Spaces are dropped at the ends but refused between digits, and zero counts as no amount
    // however it is written. The last two cases sit on either side of the qint64 limit: the
    // largest value parses, and one more gives nullopt instead of wrapping.
    const Case cases[] = {
        {"1,000", 1000},
        {"1,234,567", 1234567},
        {" 42 ", 42},
        {"007", 7},
        {"0", std::nullopt},
        {"0,000", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
        {"12 3", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"5a", std::nullopt},
        {"1.5", std::nullopt},
        {"\u0665", std::nullopt},  // an Arabic-Indic five
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is read as UTF-8 because one case is not ASCII. That digit matters because
        // QChar::isDigit accepts it, so a parser built on that call would let it through.
        EXPECT_EQ(parsePointsAmount(QString::fromUtf8(c.text)), c.parsed);
    }
}

TEST(SendRedPacketRules, MaxRedPacketCountIsOneBelowTheMembersWithinOneAndAHundred)
{
    // The sender is not counted: 5 members give 4 and 101 give 100. A group of 1 would give 0 and
    // is raised to 1, while 102 would give 101 and is cut to 100. A missing, zero or negative
    // member count means unknown and falls back to 100.
    const std::pair<std::optional<qint64>, qint64> cases[] = {
        {std::nullopt, 100}, {0, 100}, {-3, 100}, {1, 1}, {2, 1}, {5, 4}, {101, 100}, {102, 100}, {5000, 100},
    };
    for (const auto& [members, most] : cases) {
        // -999 only labels the missing count in a failure message; it differs from every member
        // count in the table.
        SCOPED_TRACE(members ? *members : -999);
        EXPECT_EQ(maxRedPacketCount(members), most);
    }
}

TEST(SendRedPacketRules, TheCostIsTheTotalElseTheCountTimesTheAmountEach)
{
    CreateRedPacketRequest lucky;
    lucky.count = 5;
    lucky.totalAmount = 500;
    EXPECT_EQ(lucky.cost(), 500);
    CreateRedPacketRequest equal;
    equal.count = 5;
    equal.amountEach = 20;
    EXPECT_EQ(equal.cost(), 100);
    CreateRedPacketRequest none;
    none.count = 5;
    EXPECT_EQ(none.cost(), 0);
    // A huge amount each never wraps round to a small or negative cost.
    equal.amountEach = std::numeric_limits<qint64>::max() / 2 + 1;
    // The amount is 2^62, so three of them pass the qint64 limit and would wrap to -2^62, a cost
    // any balance could cover. The cost stops at the largest qint64 instead.
    equal.count = 3;
    EXPECT_EQ(equal.cost(), std::numeric_limits<qint64>::max());
}

// --- the form against the reference server

// The signed-in user's form over the locator's factory, with a wallet on the
// server; members and groups as further clients when a test needs them.
class SendRedPacketTest : public RedPacketTest {
protected:
    void TearDown() override
    {
        // Forms listen to the wallet store, so they are disposed before the base fixture takes its
        // own things down.
        for (const auto& form : forms)
            form->dispose();
        forms.clear();
        RedPacketTest::TearDown();
    }
    void seedBalance(qint64 balance)
    {
        seedWallet(QJsonObject{{"balance", balance}, {"features", QJsonObject{{"wallet", true}}}});
    }
    // A form whose construction's refresh has ended.
    SendRedPacketViewModel& openForm(SendRedPacketArgs args)
    {
        // The vector shares ownership, so the form lives until TearDown. The returned reference is
        // to the form and not to the vector's slot, so it stays valid when a later openForm makes
        // the vector grow.
        forms.push_back(ServiceLocator::instance().get<SendRedPacketViewModel>(args));
        // EXPECT is used because ASSERT needs a function returning void; after a failed wait the
        // test therefore goes on with the form as it is.
        EXPECT_TRUE(waitUntil([&] { return !walletStore()->loading(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(settled());
        return *forms.back();
    }
    static SendRedPacketArgs groupArgs(const QString& conversationId, qint64 members)
    {
        return SendRedPacketArgs{conversationId, true, members};
    }
    static SendRedPacketArgs directArgs(const QString& conversationId)
    {
        return SendRedPacketArgs{conversationId, false, std::nullopt};
    }
    // What the server received as the last create, and its text as sent.
    std::pair<QJsonObject, QString> lastCreateBody()
    {
        // Reads the server's request log through the admin client. With no create logged, both
        // halves of the pair are empty, so a comparison fails without a crash.
        const QJsonArray logged = admin.requestsTo(scope, kCreate);
        if (logged.isEmpty())
            return {};
        const QJsonObject request = logged.last().toObject();
        return {request.value("body").toObject(), request.value("bodyText").toString()};
    }
    // -1 stands for no summary, which keeps it apart from a real balance of 0.
    qint64 heldBalance() { return walletStore()->summary() ? walletStore()->summary()->balance : -1; }
    // Asks the server directly, past the store, so the two balances can be compared.
    qint64 serverBalance() { return runTask(ServiceLocator::instance().get<ApiClient>()->getWallet()).balance; }

    std::vector<std::shared_ptr<SendRedPacketViewModel>> forms;
};

TEST_F(SendRedPacketTest, TheCountIsFixedAtOneInADirectChatAndBoundByTheGroupElsewhere)
{
    seedBalance(1000);
    SendRedPacketViewModel& direct = openForm(directArgs(QStringLiteral("d1")));
    EXPECT_EQ(direct.maxCount(), 1);
    direct.setCount(QStringLiteral("3"));
    EXPECT_EQ(direct.count(), 1) << "held at the most";

    SendRedPacketViewModel& group = openForm(groupArgs(QStringLiteral("g1"), 5));
    EXPECT_EQ(group.maxCount(), 4);
    EXPECT_EQ(group.count(), 1);
    // With 5 members the most is 4, so "9" is held at 4. Text that is no count gives 0 and is not
    // raised to 1, which leaves the form unsendable until it is corrected.
    const std::pair<const char*, qint64> counts[] = {{"3", 3}, {"9", 4}, {"04", 4}, {"x", 0}, {"-2", 0}, {"", 0}};
    for (const auto& [text, count] : counts) {
        SCOPED_TRACE(text);
        group.setCount(QString::fromLatin1(text));
        EXPECT_EQ(group.count(), count);
    }
    // An amount of 10 is well within the balance of 1,000, so the count is the only thing left
    // that can block the send.
    group.setAmountText(QStringLiteral("10"));
    EXPECT_FALSE(group.canSubmit()) << "a count of 0 cannot be sent";
    EXPECT_FALSE(group.issue()) << "and no issue names it";
    group.setCount(QStringLiteral("2"));
    EXPECT_TRUE(group.canSubmit());

    SendRedPacketViewModel& unknown = openForm(SendRedPacketArgs{QStringLiteral("g2"), true, std::nullopt});
    EXPECT_EQ(unknown.maxCount(), 100);
}

TEST_F(SendRedPacketTest, TheFirstIssueWinsInOrder)
{
    // 99 lies just between the cases: 4 x 25 = 100 is one point too much, while 3 x 33 = 99 spends
    // the balance exactly and is allowed.
    seedBalance(99);
    struct Case {
        const char* name;
        bool lucky;
        const char* count;
        const char* amount;
        const char* min;
        const char* max;
        std::optional<RedPacketIssue> issue;
        qint64 bound;
        qint64 cost;
    };
    const auto range = [](RangeProblem problem) { return std::optional(RedPacketIssue::ofRange(problem)); };
    const auto kind = [](RedPacketIssue::Kind k) { return std::optional(RedPacketIssue::ofKind(k)); };
    // The suggested bound is the amount divided by the count, rounded down, except when the
    // maximum is too low. For 100 among 3, a maximum of 30 hands out 90 at most, so 34 is
    // suggested; a minimum of 40 needs 120, so 33 is. The case of 1,000 breaks both the range and
    // the balance, and the range is reported.
    const Case cases[] = {
        {"too small before the range", true, "5", "3", "50", "10", kind(RedPacketIssue::tooSmall), 0, 3},
        {"min above max", true, "3", "60", "50", "10", range(RangeProblem::minAboveMax), 20, 60},
        {"max too low", true, "3", "100", "", "30", range(RangeProblem::maxTooLow), 34, 100},
        {"min too high", true, "3", "100", "40", "", range(RangeProblem::minTooHigh), 33, 100},
        {"a range issue before the balance", true, "3", "1,000", "", "30", range(RangeProblem::maxTooLow), 334, 1000},
        {"equal split over the balance", false, "4", "25", "50", "10", kind(RedPacketIssue::insufficient), 6, 100},
        {"equal split ignores the range", false, "3", "33", "50", "10", std::nullopt, 11, 99},
        {"lucky within range and balance", true, "3", "90", "10", "40", std::nullopt, 30, 90},
        {"a huge equal split never wraps round", false, "2", "9,223,372,036,854,775,807", "", "",
         kind(RedPacketIssue::insufficient), std::numeric_limits<qint64>::max() / 2,
         std::numeric_limits<qint64>::max()},
        {"no amount, no issue", true, "3", "", "50", "10", std::nullopt, 0, 0},
        {"a zero amount, no issue", true, "3", "0", "", "", std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new form, so no text or mode carries over. A new form starts in lucky
        // mode, which is why only the equal split toggles.
        SendRedPacketViewModel& form = openForm(groupArgs(QStringLiteral("g1"), 10));
        if (!c.lucky)
            form.toggleMode();
        form.setCount(QString::fromLatin1(c.count));
        form.setAmountText(QString::fromLatin1(c.amount));
        form.setMinText(QString::fromLatin1(c.min));
        form.setMaxText(QString::fromLatin1(c.max));
        EXPECT_EQ(form.issue(), c.issue);
        EXPECT_EQ(form.suggestedBound(), c.bound);
        EXPECT_EQ(form.totalCost(), c.cost);
        // Having no issue is not enough to submit: the last two cases report none, yet their
        // amounts do not parse.
        EXPECT_EQ(form.canSubmit(), !c.issue && parsePointsAmount(form.amountText()).has_value());
    }
}

TEST_F(SendRedPacketTest, BeforeTheSummaryArrivesAnyAmountIsNotEnoughUntilTheStoreNotifies)
{
    seedBalance(1000);
    // The hold must be in place before the form exists, since its construction starts the refresh.
    // openForm cannot be used here, because it waits for that refresh to end.
    holdWallet(QStringLiteral("/api/wallet"));
    forms.push_back(ServiceLocator::instance().get<SendRedPacketViewModel>(directArgs(QStringLiteral("d1"))));
    SendRedPacketViewModel& form = *forms.back();
    int notified = 0;
    QObject::connect(&form, &ViewModelBase::changed, [&] { ++notified; });
    ASSERT_TRUE(waitHeld(1));
    form.setAmountText(QStringLiteral("10"));
    EXPECT_EQ(form.balance(), 0);
    EXPECT_EQ(form.issue(), RedPacketIssue::ofKind(RedPacketIssue::insufficient));
    EXPECT_FALSE(form.canSubmit());
    // Changing the amount may have notified already, so the count restarts and covers only what
    // follows the release.
    notified = 0;
    releaseWallet();
    ASSERT_TRUE(waitUntil([&] { return !walletStore()->loading(); }, std::chrono::seconds(10)));
    EXPECT_GT(notified, 0) << "the store's change reaches the form's listeners";
    EXPECT_EQ(form.balance(), 1000);
    EXPECT_FALSE(form.issue());
    EXPECT_TRUE(form.canSubmit());

    // Disposed, the form follows the store no more.
    form.dispose();
    notified = 0;
    runTask(walletStore()->refresh());
    EXPECT_EQ(notified, 0);
}

TEST_F(SendRedPacketTest, TheBodyCarriesOnlyWhatTheModeSendsAsIntegers)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    ChatClient& carol = addMember(QStringLiteral("Carol"));
    const QString group = addGroup({&bob, &carol});
    struct Case {
        const char* name;
        bool lucky;
        const char* count;  // null: the input left alone
        const char* amount;
        const char* min;
        const char* max;
        const char* greeting;
        // Holds just the keys that depend on the mode; the conversation and the cover are the same
        // in each case and are added before the comparison.
        QJsonObject body;
    };
    const Case cases[] = {
        {"untouched count, a greeting of spaces", true, nullptr, "1,500", "", "", "   ",
         QJsonObject{{"type", "LUCKY"}, {"count", 1}, {"totalAmount", 1500}}},
        {"lucky with its range and a trimmed greeting", true, "2", "100", "10", "90", "  Happy new year ",
         QJsonObject{{"type", "LUCKY"},
                     {"count", 2},
                     {"totalAmount", 100},
                     {"minAmount", 10},
                     {"maxAmount", 90},
                     {"greeting", "Happy new year"}}},
        {"equal split: the amount each, no total and no range", false, "2", "20", "10", "90", "",
         QJsonObject{{"type", "EQUAL"}, {"count", 2}, {"amountEach", 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedBalance(10000);
        SendRedPacketViewModel& form = openForm(groupArgs(group, 3));
        if (!c.lucky)
            form.toggleMode();
        // A null count differs from an empty one: setting "" would make the count 0, while leaving
        // the input alone keeps the starting 1.
        if (c.count)
            form.setCount(QString::fromLatin1(c.count));
        form.setAmountText(QString::fromLatin1(c.amount));
        form.setMinText(QString::fromLatin1(c.min));
        form.setMaxText(QString::fromLatin1(c.max));
        form.setGreeting(QString::fromUtf8(c.greeting));
        ASSERT_TRUE(form.canSubmit());
        const RedPacket packet = runTask(form.submit());
        EXPECT_FALSE(packet.id.isEmpty());
        QJsonObject expected = c.body;
        expected.insert(QStringLiteral("conversationId"), group);
        expected.insert(QStringLiteral("cover"), QStringLiteral("classic_red"));
        const auto [body, text] = lastCreateBody();
        // The parsed body cannot show how a number was written, since 20 and 20.0 are equal once
        // parsed, so the raw text is searched too. The search covers the whole body, so a greeting
        // added to the cases must not contain a full stop.
        EXPECT_EQ(body, expected) << text.toStdString();
        // Integers as sent, never reals.
        EXPECT_FALSE(text.contains(QLatin1Char('.'))) << text.toStdString();
        // The reload after a send must end before the next case seeds the wallet again.
        EXPECT_TRUE(settled());
    }
}

TEST_F(SendRedPacketTest, ASendDebitsTheHeldBalanceAtOnceAndReloads)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    const QString group = addGroup({&bob, &addMember(QStringLiteral("Carol")), &addMember(QStringLiteral("Dan")),
                                    &addMember(QStringLiteral("Eve")), &addMember(QStringLiteral("Fay"))});
    struct Case {
        const char* name;
        bool summaryHeld;
        CreateRedPacketRequest request;
        qint64 after;
    };
    CreateRedPacketRequest lucky;
    lucky.conversationId = group;
    lucky.type = CreateRedPacketRequest::kLucky;
    lucky.count = 3;
    lucky.totalAmount = 500;
    CreateRedPacketRequest equal = lucky;
    equal.type = CreateRedPacketRequest::kEqual;
    equal.count = 5;
    // The copied total has to go, because the cost prefers a total when there is one: the debit
    // would be 500 instead of 5 x 20 = 100.
    equal.totalAmount.reset();
    equal.amountEach = 20;
    const Case cases[] = {
        {"lucky 500", true, lucky, 500},
        {"equal 5 x 20", true, equal, 900},
        {"no summary held", false, lucky, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedBalance(1000);
        if (c.summaryHeld)
            runTask(walletStore()->refresh());
        else
            walletStore()->reset();
        ASSERT_EQ(heldBalance(), c.summaryHeld ? 1000 : -1);
        // Taken after the refresh, so that only page requests caused by the send are counted.
        const int reloadsBefore = requestsTo(kPages);
        int notified = 0;
        const QMetaObject::Connection watch =
            QObject::connect(walletStore().get(), &ViewModelBase::changed, [&] { ++notified; });
        const RedPacket packet = runTask(walletStore()->sendRedPacket(c.request));
        // The store outlives this round of the loop, but the lambda refers to this round's
        // counter, so the connection must end here.
        QObject::disconnect(watch);
        EXPECT_FALSE(packet.id.isEmpty());
        // With no summary held, the debit has nothing to subtract from and must not invent one, so
        // the balance still reads -1.
        EXPECT_EQ(heldBalance(), c.after) << "at once, before any reload";
        EXPECT_GE(notified, 1);
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo(kPages), reloadsBefore + 3) << "the three first pages again";
    }
}

TEST_F(SendRedPacketTest, ARefusedSendChangesNothingAndReachesTheCaller)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    const QString group = addGroup({&bob, &addMember(QStringLiteral("Carol"))});
    seedBalance(1000);
    SendRedPacketViewModel& form = openForm(groupArgs(group, 3));
    // The balance changes on the server meanwhile; the form still sees 1,000.
    adjustPoints(QStringLiteral("ADMIN_DEBIT"), 900);
    // 500 passes the form's check against the held 1,000, but the server has only 100 left. The
    // refusal thus comes from the server and not from the form.
    form.setAmountText(QStringLiteral("500"));
    ASSERT_TRUE(form.canSubmit());
    const int reloadsBefore = requestsTo(kPages);
    try {
        runTask(form.submit());
        ADD_FAILURE() << "the server refuses";
    } catch (const WalletException& error) {
        EXPECT_EQ(error.statusCode(), 400);
        EXPECT_EQ(error.error().message(), QStringLiteral("Not enough points"));
    }
    // The store keeps 1,000 although the server has 100: a refusal neither debits the held balance
    // nor fetches a new one.
    EXPECT_EQ(heldBalance(), 1000);
    EXPECT_TRUE(settled());
    EXPECT_EQ(requestsTo(kPages), reloadsBefore);
}

TEST_F(SendRedPacketTest, ASendAnsweredAfterASignOutLeavesTheNextAccountsBalanceAsFetched)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    const QString group = addGroup({&bob, &addMember(QStringLiteral("Carol"))});
    seedBalance(1000);
    runTask(walletStore()->refresh());
    CreateRedPacketRequest request;
    request.conversationId = group;
    request.type = CreateRedPacketRequest::kLucky;
    request.count = 2;
    request.totalAmount = 400;
    // Held before the send starts, so the create cannot be answered until the accounts have
    // changed.
    holdWallet(kCreate);
    auto sending = walletStore()->sendRedPacket(request);
    bool answered = false;
    startDetached(awaitInto(std::move(sending), &answered), QStringLiteral("test"), QStringLiteral("send"));
    ASSERT_TRUE(waitHeld(1));

    // Sign-out's place for the wallet, then another account signs in.
    resetWalletSession();
    signInFreshUser();
    seedBalance(300);
    runTask(features()->reloadForAccount());
    runTask(walletStore()->refresh());
    ASSERT_EQ(heldBalance(), 300);
    // The baseline and the watch are set after the new account's own refresh, so whatever they
    // record comes from the late answer.
    const int reloadsBefore = requestsTo(kPages);
    int notified = 0;
    const QMetaObject::Connection watch =
        QObject::connect(walletStore().get(), &ViewModelBase::changed, [&] { ++notified; });

    releaseWallet();
    ASSERT_TRUE(waitUntil([&] { return answered; }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    QObject::disconnect(watch);
    // Debiting the earlier account's 400 here would leave -100.
    EXPECT_EQ(heldBalance(), 300);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(requestsTo(kPages), reloadsBefore) << "no reload for the previous account";
}

TEST_F(SendRedPacketTest, ABalanceFromTheServerDuringTheSendIsNotDebitedAgain)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    const QString group = addGroup({&bob, &addMember(QStringLiteral("Carol"))});
    seedBalance(1000);
    runTask(walletStore()->refresh());
    CreateRedPacketRequest request;
    request.conversationId = group;
    request.type = CreateRedPacketRequest::kLucky;
    request.count = 2;
    request.totalAmount = 400;
    holdWallet(kCreate);
    auto sending = walletStore()->sendRedPacket(request);
    bool answered = false;
    startDetached(awaitInto(std::move(sending), &answered), QStringLiteral("test"), QStringLiteral("send"));
    ASSERT_TRUE(waitHeld(1));
    // The server's "wallet:updated" after the debit comes in before its answer.
    walletStore()->onWalletEvent(QJsonObject{{"balance", 600}});
    releaseWallet();
    ASSERT_TRUE(waitUntil([&] { return answered; }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldBalance(), 600);
    // The server's own figure confirms that 600 is the balance after one debit, not merely the
    // number the event carried.
    EXPECT_EQ(serverBalance(), 600);
}

}  // namespace
}  // namespace quillo::testing
