// The wallet's records and their presentation, without a server: the
// readers' defaults and type errors, the kind table, the bill's texts in both
// languages, its accent, the wallet zone and the error's text form.
#include "lib/app/app_localizations.h"
#include "lib/models/json_reader.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/wallet/points_bill.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_zone.h"
#include "tests/wallet/local_zone.h"

#include <QJsonDocument>
#include <QLocale>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::DefaultLocale;
using testing::LocalZone;

// Turns small JSON texts and hand-filled transactions into wallet records and bills, and compares
// each result with literal values. A text goes through json() and a fromJson reader into a record,
// and toBill then joins a transaction with a zone name to make the PointsBill whose texts, amount
// and accent are read. Tests that need to set or leave out a single field skip the reader and fill
// a WalletTransaction directly. Where a result could depend on the device's zone or on the default
// locale, a LocalZone or DefaultLocale object stands in the scope around the reads.
QJsonObject json(const char* text)
{
    // Malformed text gives a null document, and object() of that, or of a top-level array, is an
    // empty object. A slip in a literal therefore reads like {} and shows up as default values,
    // not as a parse error.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

WalletTransaction transaction(const char* text)
{
    return WalletTransaction::fromJson(json(text));
}

// Meant for texts whose kind has a bill; a kind that toBill drops ends the test. The zone defaults
// to UTC, so a caller that does not look at times need not name one.
PointsBill billOf(const char* text, const QString& zone = QStringLiteral("UTC"))
{
    const std::optional<PointsBill> bill = toBill(transaction(text), zone);
    // The fatal gtest assertions return without a value and do not compile in a function that
    // returns a PointsBill. An exception does the same job, since gtest reports one that escapes
    // as a failure of the running test.
    if (!bill)
        throw std::runtime_error("no bill");
    return *bill;
}

const AppLocalizations kEnglish = AppLocalizations::english();
const AppLocalizations kChinese = AppLocalizations::chinese();

// U+2212, built from its code point because it looks almost like the ASCII hyphen in source text.
const QString kMinus = QString(QChar(0x2212));

TEST(WalletSummaryReader, MissingAndNullKeysGiveTheDefaultsAndNumbersAreCutTowardZero)
{
    // An absent key and an explicit null must give the same record, so both texts share one set of
    // expectations. The second text does not name isInternal, so for that flag only absence is
    // covered.
    for (const char* text : {"{}", R"({"balance":null,"currency":null,"timezone":null,"canSendRedPackets":null})"}) {
        const WalletSummary summary = WalletSummary::fromJson(json(text));
        EXPECT_EQ(summary.balance, 0) << text;
        EXPECT_EQ(summary.currency, QStringLiteral("VND")) << text;
        EXPECT_EQ(summary.timezone, QStringLiteral("Asia/Shanghai")) << text;
        EXPECT_FALSE(summary.canSendRedPackets) << text;
        EXPECT_FALSE(summary.isInternal) << text;
    }
    // The two signs together settle the rule: rounding would give 13 and -13, flooring 12 and -13,
    // and only cutting toward zero gives 12 and -12.
    EXPECT_EQ(WalletSummary::fromJson(json(R"({"balance":12.9})")).balance, 12);
    EXPECT_EQ(WalletSummary::fromJson(json(R"({"balance":-12.9})")).balance, -12);
    // Each value here differs from its default, so a reader that skipped one of the keys would
    // fail.
    const WalletSummary full = WalletSummary::fromJson(json(
        R"({"balance":300,"currency":"POINTS","timezone":"Asia/Tokyo","canSendRedPackets":true,"isInternal":true})"));
    EXPECT_EQ(full.balance, 300);
    EXPECT_EQ(full.currency, QStringLiteral("POINTS"));
    EXPECT_EQ(full.timezone, QStringLiteral("Asia/Tokyo"));
    EXPECT_TRUE(full.canSendRedPackets);
    EXPECT_TRUE(full.isInternal);
}

TEST(WalletSummaryReader, WithBalanceCopiesAndKeepsTheBalanceWithoutOne)
{
    const WalletSummary summary = WalletSummary::fromJson(json(R"({"balance":5,"currency":"P","isInternal":true})"));
    const WalletSummary raised = summary.withBalance(1200);
    EXPECT_EQ(raised.balance, 1200);
    EXPECT_EQ(raised.currency, QStringLiteral("P"));
    EXPECT_TRUE(raised.isInternal);
    EXPECT_EQ(summary.balance, 5) << "the original is untouched";
    // No balance means unchanged, not zero: the copy still has 5 and compares equal to its source.
    EXPECT_EQ(summary.withBalance(std::nullopt), summary);
}

// Null and absence are forgiven, a present value of another type is not: the text "12" is never
// converted to the number 12.
TEST(WalletRecordReaders, AValueOfTheWrongKindFailsTheWholeRead)
{
    const char* summaries[] = {R"({"balance":"12"})", R"({"currency":1})", R"({"timezone":true})",
                               R"({"canSendRedPackets":"yes"})"};
    for (const char* text : summaries)
        EXPECT_THROW(WalletSummary::fromJson(json(text)), JsonFormatError) << text;
    // Each text has exactly one bad value, in an item, in a nested object or beside the list. The
    // second has a valid item before the number 3, so it also shows that no partial page comes
    // back.
    const char* pages[] = {
        R"({"items":[{"kind":"ADMIN_CREDIT","amount":"5"}]})",
        R"({"items":[{"kind":"ADMIN_CREDIT"},3]})",
        R"({"items":[{"kind":7}]})",
        R"({"items":[{"id":12}]})",
        R"({"items":[{"transfer":{"status":1}}]})",
        R"({"items":[{"counterparty":{"displayName":5}}]})",
        R"({"items":[{"createdAt":1700000000}]})",
        R"({"nextCursor":4})",
    };
    for (const char* text : pages)
        EXPECT_THROW(WalletTransactionPage::fromJson(json(text)), JsonFormatError) << text;
    EXPECT_THROW(pointsTotalsFromJson(json(R"({"totalIn":"3"})")), JsonFormatError);
}

TEST(WalletRecordReaders, ATransactionPageKeepsItsItemsInOrderWithTheirDefaults)
{
    // A full item, an empty one, and one whose nested parties have the wrong shape. All three must
    // survive, because an item without data is kept with defaults and not skipped.
    const WalletTransactionPage page = WalletTransactionPage::fromJson(json(R"({"items":[
        {"id":"t1","kind":"TRANSFER_IN","direction":"IN","amount":30.7,"createdAt":"2025-03-05T06:07:00Z",
         "counterparty":{"displayName":"Ann"},"conversation":{"name":"Team"},"note":"thanks","title":"T",
         "transfer":{"status":"ACCEPTED"}},
        {},
        {"counterparty":"Ann","conversation":[1]}
    ],"nextCursor":"c2"})"));
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    const WalletTransaction& first = page.items[0];
    EXPECT_EQ(first.kind, QStringLiteral("TRANSFER_IN"));
    EXPECT_EQ(first.direction, QStringLiteral("IN"));
    EXPECT_EQ(first.amount, 30);
    // QDateTime compares instants, so this holds whichever time specification the reader gives its
    // value.
    EXPECT_EQ(first.createdAt, QDateTime(QDate(2025, 3, 5), QTime(6, 7), Qt::UTC));
    EXPECT_EQ(first.counterpartyName, QStringLiteral("Ann"));
    EXPECT_EQ(first.conversationName, QStringLiteral("Team"));
    EXPECT_EQ(first.note, QStringLiteral("thanks"));
    EXPECT_EQ(first.title, QStringLiteral("T"));
    // The empty kind has no bill, so such an item stays in the page but never reaches a list of
    // bills.
    const WalletTransaction& empty = page.items[1];
    EXPECT_EQ(empty.kind, QString());
    EXPECT_EQ(empty.direction, QStringLiteral("NONE"));
    EXPECT_EQ(empty.amount, 0);
    EXPECT_EQ(empty.createdAt.toMSecsSinceEpoch(), 0);
    // These stay unset and do not become empty strings. PointsBill depends on the difference when
    // it chooses the party.
    EXPECT_FALSE(empty.counterpartyName || empty.conversationName || empty.note || empty.title);
    // The type check applies to displayName inside the object, where 5 fails the whole read. A
    // counterparty or conversation that is itself a string or an array simply counts as absent.
    EXPECT_FALSE(page.items[2].counterpartyName || page.items[2].conversationName)
        << "a party that is not an object is not read";

    const WalletTransactionPage none = WalletTransactionPage::fromJson(json(R"({"items":null})"));
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_FALSE(none.nextCursor);
    // Incoming comes first and outgoing second: 12.5 is cut to 12 and the missing outgoing total
    // is 0. The outer parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(pointsTotalsFromJson(json(R"({"totalIn":12.5})")), (PointsTotals{12, 0}));
}

TEST(WalletZone, KnownZonesUseTheirFixedOffsetAndOthersTheLocalTime)
{
    // Late on the last day of the year, so an offset to the east changes the day, the month and
    // the year: 20:30 plus 9 hours is 05:30 on January 1.
    const QDateTime instant(QDate(2024, 12, 31), QTime(20, 30), Qt::UTC);
    const QDateTime tokyo = toWalletZoneTime(instant, QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(tokyo.date(), QDate(2025, 1, 1));
    EXPECT_EQ(tokyo.time(), QTime(5, 30));
    EXPECT_EQ(tokyo.toUTC(), instant) << "the same instant";
    // Five and a half hours ahead, 20:30 becomes 02:00, so an offset table in whole hours would
    // not do.
    EXPECT_EQ(toWalletZoneTime(instant, QStringLiteral("Asia/Kolkata")).time(), QTime(2, 0));
    EXPECT_EQ(toWalletZoneTime(instant, QStringLiteral("UTC")).time(), QTime(20, 30));
    // The summer half of the year moves no offset.
    EXPECT_EQ(toWalletZoneTime(QDateTime(QDate(2025, 7, 1), QTime(0, 0), Qt::UTC), QStringLiteral("Asia/Dubai")).time(),
              QTime(4, 0));
    // Adding a zone to the table or removing one fails here until the number is changed with it.
    EXPECT_EQ(walletZoneOffsets().size(), 13);

    struct Case {
        const char* deviceZone;
        QDate date;
        QTime time;
    };
    // One device zone on each side of UTC, so a fallback to UTC or to any one fixed zone would
    // fail in at least one round.
    for (const Case& c : {Case{"Asia/Tokyo", QDate(2025, 1, 1), QTime(5, 30)},
                          Case{"America/New_York", QDate(2024, 12, 31), QTime(15, 30)}}) {
        // Built before the inner loop, so both the conversion and the reads of its date and time
        // happen while this device zone is in force.
        const LocalZone zone(c.deviceZone);
        // An empty name, a zone outside the table, a wrong case and a trailing space: the lookup
        // is exact. On a Tokyo device a lenient match of "asia/tokyo" would give the same 05:30,
        // so it is the New York round, which expects 15:30, that tells the two apart.
        for (const char* name : {"", "Europe/Paris", "asia/tokyo", "Asia/Tokyo "}) {
            const QDateTime shown = toWalletZoneTime(instant, QString::fromLatin1(name));
            EXPECT_EQ(shown.date(), c.date) << c.deviceZone << " / '" << name << "'";
            EXPECT_EQ(shown.time(), c.time) << c.deviceZone << " / '" << name << "'";
        }
    }
}

TEST(WalletZone, TheMonthKeyHasTwoDigits)
{
    // The day is dropped and the month padded, so March 1 gives "2025-03" and not "2025-3". The
    // repository sends the month to the server in this form.
    EXPECT_EQ(walletMonthKey(QDate(2025, 3, 1)), QStringLiteral("2025-03"));
    EXPECT_EQ(walletMonthKey(QDate(2025, 11, 30)), QStringLiteral("2025-11"));
}

TEST(PointsBill, TheKindTableMapsEveryHistoryKindAndDropsTheRest)
{
    // Eight wire names map onto seven kinds. Credit and debit both become admin, so the kind alone
    // cannot tell whether points came in or went out; the direction has to.
    const std::vector<std::pair<const char*, BillKind>> kinds = {
        {"RED_PACKET_RECEIVED", BillKind::redPacketReceived},
        {"RED_PACKET_REFUNDED", BillKind::redPacketRefunded},
        {"ADMIN_CREDIT", BillKind::admin},
        {"ADMIN_DEBIT", BillKind::admin},
        {"RED_PACKET_SENT", BillKind::redPacketSent},
        {"TRANSFER_IN", BillKind::transferIn},
        {"TRANSFER_OUT", BillKind::transferOut},
        {"TRANSFER_REFUNDED", BillKind::transferRefunded},
    };
    for (const auto& [wire, kind] : kinds) {
        // Only the kind is set, which shows that no other field is needed for a bill to exist.
        WalletTransaction item;
        item.kind = QString::fromLatin1(wire);
        const std::optional<PointsBill> bill = toBill(item, QString());
        ASSERT_TRUE(bill) << wire;
        EXPECT_EQ(bill->kind(), kind) << wire;
    }
    // Names are matched exactly, without trimming or case folding, and an unknown one gives no
    // bill instead of a general kind.
    for (const char* wire : {"", "GIFT", "admin_credit", "TRANSFER_IN "}) {
        WalletTransaction item;
        item.kind = QString::fromLatin1(wire);
        EXPECT_FALSE(toBill(item, QString())) << "'" << wire << "'";
    }
    EXPECT_EQ(billKindText(BillKind::redPacketReceived), QStringLiteral("BillKind.redPacketReceived"));
    EXPECT_EQ(billKindText(BillKind::transferRefunded), QStringLiteral("BillKind.transferRefunded"));
    EXPECT_EQ(billKindText(BillKind::admin), QStringLiteral("BillKind.admin"));
}

TEST(PointsBill, PartyDetailAndTimeComeFromTheTransaction)
{
    // With everything present, the counterparty wins over the conversation as the party, and the
    // conversation wins over the note as the detail.
    const PointsBill both = billOf(R"({"kind":"TRANSFER_OUT","counterparty":{"displayName":"Ann"},
        "conversation":{"name":"Team"},"note":"n","createdAt":"2025-03-05T06:07:00Z"})",
                                   QStringLiteral("Asia/Shanghai"));
    EXPECT_EQ(both.party(), QStringLiteral("Ann"));
    EXPECT_EQ(both.detail(), QStringLiteral("Team"));
    // 06:07 UTC plus 8 hours.
    EXPECT_EQ(both.time().time(), QTime(14, 7));
    // Without a counterparty the conversation's name takes its place.
    const PointsBill conversationOnly = billOf(R"({"kind":"RED_PACKET_SENT","conversation":{"name":"Team"}})");
    EXPECT_EQ(conversationOnly.party(), QStringLiteral("Team"));
    // The fallback to the conversation depends on absence, not on emptiness, so a name that is
    // present but empty hides "Team".
    const PointsBill emptyName =
        billOf(R"({"kind":"TRANSFER_IN","counterparty":{"displayName":""},"conversation":{"name":"Team"}})");
    EXPECT_EQ(emptyName.party(), QString()) << "a present empty name is not replaced";
    // The note serves as the detail only because there is no conversation, and it never serves as
    // the party.
    const PointsBill noteOnly = billOf(R"({"kind":"ADMIN_CREDIT","note":"bonus"})");
    EXPECT_EQ(noteOnly.party(), QString());
    EXPECT_EQ(noteOnly.detail(), QStringLiteral("bonus"));

    // No date, or no readable one: the epoch, 08:00 in Shanghai.
    for (const char* text : {R"({"kind":"ADMIN_CREDIT"})", R"({"kind":"ADMIN_CREDIT","createdAt":"soon"})"}) {
        // "soon" is a string, so it passes the reader's type check and only fails as a date. That
        // falls back to the epoch, whereas a number under createdAt fails the read.
        const PointsBill bill = billOf(text, QStringLiteral("Asia/Shanghai"));
        EXPECT_EQ(bill.time().date(), QDate(1970, 1, 1)) << text;
        EXPECT_EQ(bill.time().time(), QTime(8, 0)) << text;
    }
}

TEST(PointsBill, TitlesInBothLanguages)
{
    struct Case {
        const char* kind;
        const char* party;  // the counterparty's name; null for none
        const char* title;  // the server's title; null for none
        const char* english;
        const char* chinese;
    };
    // Packets sent or received and the three transfer kinds build their title from the party, and
    // an empty name selects the same nameless wording as a missing one. Refunded packets and admin
    // entries show the server's title instead, unchanged in both languages, and an empty title
    // counts as none. A refunded packet without a title ignores the party: "Ann" still gives
    // "Points earned".
    const Case cases[] = {
        {"RED_PACKET_RECEIVED", "Ann", nullptr, "Red packet from Ann", "来自Ann的红包"},
        {"RED_PACKET_RECEIVED", "", nullptr, "Red packet", "红包"},
        {"RED_PACKET_SENT", "Ann", nullptr, "Sent red packet to Ann", "发给Ann的红包"},
        {"RED_PACKET_SENT", nullptr, nullptr, "Red packet", "红包"},
        {"TRANSFER_IN", "Ann", nullptr, "Points gifted by Ann", "来自Ann的积分转赠"},
        {"TRANSFER_IN", "", nullptr, "Points gift", "积分转赠"},
        {"TRANSFER_OUT", "Ann", nullptr, "Points gifted to Ann", "转赠积分给Ann"},
        {"TRANSFER_OUT", "", nullptr, "Points gift", "积分转赠"},
        {"TRANSFER_REFUNDED", "Ann", nullptr, "Points gifted to Ann returned", "给Ann的积分已退回"},
        {"TRANSFER_REFUNDED", "", nullptr, "Points gift", "积分转赠"},
        {"RED_PACKET_REFUNDED", "Ann", "Expired packet", "Expired packet", "Expired packet"},
        {"RED_PACKET_REFUNDED", "Ann", nullptr, "Points earned", "获得积分"},
        {"RED_PACKET_REFUNDED", "", "", "Points earned", "获得积分"},
        {"ADMIN_CREDIT", "", "Welcome bonus", "Welcome bonus", "Welcome bonus"},
        {"ADMIN_DEBIT", "Ann", nullptr, "Points adjustment", "积分调整"},
        {"ADMIN_DEBIT", "", "", "Points adjustment", "积分调整"},
    };
    for (const Case& c : cases) {
        WalletTransaction item;
        item.kind = QString::fromLatin1(c.kind);
        // A null leaves the optional unset while "" sets it to an empty name, so the table can
        // express both.
        if (c.party)
            item.counterpartyName = QString::fromUtf8(c.party);
        if (c.title)
            item.title = QString::fromUtf8(c.title);
        const std::optional<PointsBill> bill = toBill(item, QString());
        ASSERT_TRUE(bill) << c.kind;
        // The party may be null here; gtest's message stream prints a null pointer as (null) and
        // does not read through it.
        EXPECT_EQ(bill->titleText(kEnglish), QString::fromUtf8(c.english)) << c.kind << " / " << c.party;
        EXPECT_EQ(bill->titleText(kChinese), QString::fromUtf8(c.chinese)) << c.kind << " / " << c.party;
    }
}

TEST(PointsBill, AmountSignAndAccentFollowTheDirection)
{
    struct Case {
        const char* kind;
        const char* direction;
        // A magnitude without a sign: 50 with OUT is shown as minus 50, and 0 with IN still gets
        // its plus.
        qint64 amount;
        QString text;
        BillIcon icon;
        QColor accent;
        // True means amountColor must hold kBillGreen, false that it must hold nothing, which
        // leaves the choice of colour to the caller.
        bool greenAmount;
    };
    // IN gives a plus, OUT a minus and NONE no sign. Red packet rows have the gift box and red
    // whatever the direction; the others are blue for OUT and green for IN or NONE. The amount
    // itself is green for IN only, so the admin credit of 7 with NONE has a green accent and an
    // uncoloured amount.
    const Case cases[] = {
        {"ADMIN_DEBIT", "OUT", 50, kMinus + QStringLiteral("50"), BillIcon::opposedArrows, kBillBlue, false},
        {"ADMIN_CREDIT", "IN", 1500, QStringLiteral("+1,500"), BillIcon::incomingArrow, kBillGreen, true},
        {"ADMIN_CREDIT", "NONE", 7, QStringLiteral("7"), BillIcon::incomingArrow, kBillGreen, false},
        {"TRANSFER_OUT", "OUT", 1234567, kMinus + QStringLiteral("1,234,567"), BillIcon::opposedArrows, kBillBlue,
         false},
        {"TRANSFER_IN", "IN", 20, QStringLiteral("+20"), BillIcon::opposedArrows, kBillGreen, true},
        {"TRANSFER_REFUNDED", "NONE", 20, QStringLiteral("20"), BillIcon::opposedArrows, kBillGreen, false},
        {"RED_PACKET_SENT", "OUT", 100, kMinus + QStringLiteral("100"), BillIcon::giftBox, kBillRed, false},
        {"RED_PACKET_RECEIVED", "IN", 3, QStringLiteral("+3"), BillIcon::giftBox, kBillRed, true},
        {"RED_PACKET_REFUNDED", "IN", 0, QStringLiteral("+0"), BillIcon::giftBox, kBillRed, true},
    };
    for (const Case& c : cases) {
        WalletTransaction item;
        item.kind = QString::fromLatin1(c.kind);
        item.direction = QString::fromLatin1(c.direction);
        item.amount = c.amount;
        const std::optional<PointsBill> bill = toBill(item, QString());
        ASSERT_TRUE(bill) << c.kind;
        EXPECT_EQ(bill->amountText(), c.text) << c.kind << " " << c.direction;
        EXPECT_EQ(bill->accent(), (BillAccent{c.icon, c.accent})) << c.kind << " " << c.direction;
        EXPECT_EQ(bill->amountColor().has_value(), c.greenAmount) << c.kind << " " << c.direction;
        if (c.greenAmount) {
            EXPECT_EQ(*bill->amountColor(), kBillGreen);
        }
    }
    EXPECT_FALSE(QStringLiteral("+1,500").contains(QLatin1Char('-')));
    // The expected texts are built from kMinus, so a hyphen in both kMinus and the bill would pass
    // the comparisons above and be caught only here. It reads the first row, which must therefore
    // stay an outgoing one.
    EXPECT_FALSE(cases[0].text.contains(QLatin1Char('-'))) << "the minus sign, not a hyphen";
}

TEST(PointsBill, TheSubtitleIsTheZoneDateAndTimeThenTheDetail)
{
    // Keeps the device far from the wallet's zone: 06:07 UTC is 01:07 in New York and 14:07 in
    // Shanghai, so a subtitle in device time cannot match.
    const LocalZone zone("America/New_York");
    struct Case {
        const char* json;
        const char* english;
        const char* chinese;
    };
    // The first row has a conversation and a note, and only the conversation is shown. An empty
    // note must leave no dangling separator behind the time.
    const Case cases[] = {
        {R"({"kind":"TRANSFER_IN","createdAt":"2025-03-05T06:07:00Z","conversation":{"name":"Team"},"note":"n"})",
         "Mar 5 14:07 · Team", "3月5日 14:07 · Team"},
        {R"({"kind":"ADMIN_CREDIT","createdAt":"2025-03-05T06:07:00Z","note":"bonus"})", "Mar 5 14:07 · bonus",
         "3月5日 14:07 · bonus"},
        {R"({"kind":"ADMIN_CREDIT","createdAt":"2025-03-05T06:07:00Z","note":""})", "Mar 5 14:07", "3月5日 14:07"},
        {R"({"kind":"ADMIN_CREDIT","createdAt":"2025-03-05T06:07:00Z"})", "Mar 5 14:07", "3月5日 14:07"},
        // Just after midnight in the zone, still the day before in the device's.
        {R"({"kind":"ADMIN_CREDIT","createdAt":"2025-03-04T16:01:00Z"})", "Mar 5 00:01", "3月5日 00:01"},
    };
    for (const Case& c : cases) {
        // Built once, before either locale is set, so the language has to be read when
        // subtitleText is called and cannot be stored in the bill.
        const PointsBill bill = billOf(c.json, QStringLiteral("Asia/Shanghai"));
        {
            // Unlike titleText, subtitleText takes no localizations and follows the default
            // locale. The braces end this locale before the next one is set.
            const DefaultLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
            EXPECT_EQ(bill.subtitleText(), QString::fromUtf8(c.english)) << c.json;
        }
        {
            const DefaultLocale locale(QLocale(QLocale::Chinese, QLocale::China));
            EXPECT_EQ(bill.subtitleText(), QString::fromUtf8(c.chinese)) << c.json;
        }
    }
}

TEST(WalletException, ReadsTheStatusAndWritesNullForWhatIsMissing)
{
    ApiError::Fields forbidden;
    forbidden.statusCode = 403;
    forbidden.code = QStringLiteral("WALLET_FORBIDDEN");
    // The braces matter: with parentheses the line would declare a function named refused that
    // takes an ApiError.
    const WalletException refused{ApiError(forbidden)};
    EXPECT_EQ(refused.toString(), QStringLiteral("WalletException(403, WALLET_FORBIDDEN)"));
    EXPECT_STREQ(refused.what(), "WalletException(403, WALLET_FORBIDDEN)");
    EXPECT_TRUE(refused.isForbidden());
    EXPECT_FALSE(refused.isBadRequest());
    EXPECT_EQ(toApiError(refused), ApiError(forbidden)) << "it carries its ApiError";

    ApiError::Fields bad;
    bad.statusCode = 400;
    const WalletException badRequest{ApiError(bad)};
    // A missing code is written as the word null, and isBadRequest still holds because it goes by
    // the status alone.
    EXPECT_EQ(badRequest.toString(), QStringLiteral("WalletException(400, null)"));
    EXPECT_TRUE(badRequest.isBadRequest());
    const WalletException unknown{ApiError::withCode(QStringLiteral("NETWORK_ERROR"))};
    EXPECT_EQ(unknown.toString(), QStringLiteral("WalletException(null, NETWORK_ERROR)"));
    EXPECT_FALSE(unknown.statusCode());
    // With no status the failure is neither of the two. The store relies on that, since a
    // forbidden answer empties it while other wallet errors keep its data.
    EXPECT_FALSE(unknown.isForbidden() || unknown.isBadRequest());
}

}  // namespace
}  // namespace quillo
