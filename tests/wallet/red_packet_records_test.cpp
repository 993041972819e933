// A red packet's records without a server: the readers' lenient rules (text
// forms, truncated integers, skipped claims, the defaults of a missing
// packet and of a claim's time) and their failures, the claim test of an
// open result, and the dialog's view state of outcome x myClaim x status.
#include "lib/base/clock.h"
#include "lib/models/json_reader.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/wallet/red_packet_view_state.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <memory>

namespace quillo {
namespace {

// Most tests parse a literal JSON text with this helper, pass it to a record's fromJson and check
// the fields or the thrown JsonFormatError; the last two build their records by hand and walk a
// table of cases. The helper reports a text that is no object but does not stop the test:
// QJsonDocument then hands back an empty object, which would read as a record of defaults. The
// only state shared beyond a single test is the application clock, which the claims test replaces
// and puts back.
QJsonObject json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

TEST(RedPacketReader, MissingAndNullKeysGiveTheDefaults)
{
    // Both texts go through the same expectations, so a key holding null must read exactly like an
    // absent key.
    for (const char* text :
         {"{}", R"({"id":null,"status":null,"sender":null,"greeting":null,"totalAmount":null,"count":null,)"
                R"("claimedCount":null,"myClaim":null,"claims":null})"}) {
        const RedPacket packet = RedPacket::fromJson(json(text));
        EXPECT_EQ(packet.id, QString()) << text;
        // With no claim and no open, ACTIVE maps to the ready state in the table at the end, so a
        // packet without a status is still shown as one to open.
        EXPECT_EQ(packet.status, QStringLiteral("ACTIVE")) << text;
        EXPECT_FALSE(packet.sender) << text;
        EXPECT_EQ(packet.greeting, QString()) << text;
        EXPECT_EQ(packet.totalAmount, 0) << text;
        EXPECT_EQ(packet.count, 0) << text;
        EXPECT_EQ(packet.claimedCount, 0) << text;
        EXPECT_FALSE(packet.myClaim) << text;
        EXPECT_TRUE(packet.claims.isEmpty()) << text;
    }
}

TEST(RedPacketReader, TextsTakeAnyValueAndIntegersAreCutTowardZero)
{
    // conversationId, cover, expiresAt and claimedAmount hold values of odd types on purpose. No
    // expectation reads them; the read only has to get past them without throwing.
    const RedPacket packet = RedPacket::fromJson(
        json(R"({"id":42,"status":"FINISHED","greeting":7,"totalAmount":100.9,"count":3.2,"claimedCount":-1.5,)"
             R"("sender":{"id":5,"displayName":""},"myClaim":{"user":{"id":"me"},"amount":12},"conversationId":{},)"
             R"("cover":[1],"expiresAt":false,"claimedAmount":"a lot"})"));
    EXPECT_EQ(packet.id, QStringLiteral("42"));
    EXPECT_EQ(packet.status, QStringLiteral("FINISHED"));
    EXPECT_EQ(packet.greeting, QStringLiteral("7"));
    EXPECT_EQ(packet.totalAmount, 100);
    EXPECT_EQ(packet.count, 3);
    // The negative value tells cutting from rounding down: -1.5 becomes -1, where a floor would
    // give -2. It also shows that a negative count is not raised to 0.
    EXPECT_EQ(packet.claimedCount, -1);
    ASSERT_TRUE(packet.sender);
    EXPECT_EQ(packet.sender->id, QStringLiteral("5"));
    EXPECT_EQ(packet.sender->displayName, QString()) << "an empty name stays empty; only a missing sender is nobody";
    ASSERT_TRUE(packet.myClaim);
    EXPECT_EQ(packet.myClaim->amount, 12);
    ASSERT_TRUE(packet.myClaim->user);
    EXPECT_EQ(packet.myClaim->user->displayName, QString());

    // A sender or myClaim of the wrong type counts as absent, unlike the redPacket of an open
    // result, where the same string or list fails the read.
    const RedPacket notObjects = RedPacket::fromJson(json(R"({"sender":"Ann","myClaim":[1]})"));
    EXPECT_FALSE(notObjects.sender);
    EXPECT_FALSE(notObjects.myClaim);
}

TEST(RedPacketReader, ClaimsSkipWhatIsNoObjectAndDefaultTheirTimeToNow)
{
    // A claim's default time is taken while the packet is read, so the fixed clock has to be
    // installed before fromJson; that makes an exact comparison possible.
    auto clock = std::make_shared<ManualClock>();
    clock->setWallNow(
        std::chrono::milliseconds(QDateTime::fromString("2026-03-04T05:06:07Z", Qt::ISODate).toMSecsSinceEpoch()));
    setAppClock(clock);
    const RedPacket packet = RedPacket::fromJson(json(
        R"({"claims":[1,null,{"user":{"id":"u1","displayName":"Ann"},"amount":5.7,"createdAt":"2026-01-02T03:04:05Z",)"
        R"("bestLuck":true},"x",{"user":"u2","bestLuck":"true","createdAt":"yesterday"},{"bestLuck":1},[]]})"));
    // The clock is reset before the first assertion because a failing ASSERT_EQ leaves the test at
    // once and would keep the manual clock in place for later tests. The packet already holds its
    // times.
    setAppClock(nullptr);
    // Of the seven entries, 1, null, "x" and [] are dropped and the three objects keep their
    // order, so indexes 0 to 2 below are the third, fifth and sixth entries.
    ASSERT_EQ(packet.claims.size(), 3);
    const RedPacketClaim& first = packet.claims.at(0);
    ASSERT_TRUE(first.user);
    EXPECT_EQ(first.user->displayName, QStringLiteral("Ann"));
    EXPECT_EQ(first.amount, 5);
    EXPECT_EQ(first.createdAt, QDateTime::fromString("2026-01-02T03:04:05Z", Qt::ISODate));
    EXPECT_TRUE(first.bestLuck);
    const RedPacketClaim& second = packet.claims.at(1);
    // The user "u2" is a string and reads as no user, yet the claim itself stays in the list.
    EXPECT_FALSE(second.user);
    EXPECT_EQ(second.amount, 0);
    EXPECT_EQ(second.createdAt, QDateTime::fromString("2026-03-04T05:06:07Z", Qt::ISODate))
        << "an invalid time is the current one";
    EXPECT_FALSE(second.bestLuck) << "only the literal true";
    EXPECT_FALSE(packet.claims.at(2).bestLuck);
    EXPECT_EQ(packet.claims.at(2).createdAt, QDateTime::fromString("2026-03-04T05:06:07Z", Qt::ISODate));
}

TEST(RedPacketReader, AnIntegerThatIsNoNumberOrClaimsThatAreNoListFailTheRead)
{
    // Leniency ends at a present value of the wrong type: a null totalAmount gives 0, but "12"
    // throws. The same goes for nested records, so one claim with the amount "5" fails the whole
    // packet instead of being skipped.
    for (const char* text :
         {R"({"totalAmount":"12"})", R"({"count":true})", R"({"claimedCount":[]})", R"({"claims":{}})",
          R"({"claims":"none"})", R"({"claims":[{"amount":"5"}]})", R"({"myClaim":{"amount":{}}})"}) {
        EXPECT_THROW(RedPacket::fromJson(json(text)), JsonFormatError) << text;
    }
}

TEST(RedPacketOpenResultReader, AMissingPacketIsTheEmptyOneAndTheOutcomeDefaultsToExpired)
{
    for (const char* text : {"{}", R"({"outcome":null,"amount":null,"redPacket":null})"}) {
        const RedPacketOpenResult result = RedPacketOpenResult::fromJson(json(text));
        EXPECT_EQ(result.outcome, QStringLiteral("EXPIRED")) << text;
        EXPECT_EQ(result.amount, 0) << text;
        EXPECT_EQ(result.redPacket.id, QString()) << text;
        EXPECT_EQ(result.redPacket.status, QStringLiteral("ACTIVE")) << text;
        EXPECT_FALSE(result.redPacket.sender) << text;
    }
    const RedPacketOpenResult claimed = RedPacketOpenResult::fromJson(
        json(R"({"outcome":"CLAIMED","amount":7.9,"redPacket":{"id":"p1","myClaim":{"amount":7}}})"));
    EXPECT_EQ(claimed.outcome, QStringLiteral("CLAIMED"));
    EXPECT_EQ(claimed.amount, 7);
    EXPECT_EQ(claimed.redPacket.id, QStringLiteral("p1"));

    for (const char* text :
         {R"({"redPacket":"p1"})", R"({"redPacket":[]})", R"({"amount":"7"})", R"({"redPacket":{"count":"x"}})"}) {
        EXPECT_THROW(RedPacketOpenResult::fromJson(json(text)), JsonFormatError) << text;
    }
    // The loop above already proves that this text throws, so this block looks only at the error:
    // a failure inside the nested packet must carry the outer key redPacket in its path.
    try {
        RedPacketOpenResult::fromJson(json(R"({"redPacket":{"count":"x"}})"));
    } catch (const JsonFormatError& error) {
        EXPECT_TRUE(error.path().contains(QStringLiteral("redPacket"))) << error.path().toStdString();
    }
}

TEST(RedPacketOpenResult, OnlyAClaimNowOrBeforeCountsAsClaimed)
{
    const struct {
        const char* outcome;
        bool claimed;
    } cases[] = {{"CLAIMED", true},  {"ALREADY_CLAIMED", true}, {"FINISHED", false},
                 {"EXPIRED", false}, {"claimed", false},        {"", false}};
    for (const auto& c : cases) {
        // Only the outcome is set and the rest keeps its defaults, so the answer must come from
        // the outcome alone, matched case and all: "claimed" does not count.
        RedPacketOpenResult result;
        result.outcome = QString::fromLatin1(c.outcome);
        EXPECT_EQ(isRedPacketClaimed(result), c.claimed) << c.outcome;
    }
}

TEST(RedPacketViewStateTable, TheLastOutcomeThenMyClaimThenTheStatus)
{
    using S = RedPacketViewState;
    // outcome: nullptr for no open yet.
    const struct {
        // A null pointer and an empty string are different cases. With status FINISHED and no
        // claim, no open gives tooSlow, while an open with the outcome "" gives expired.
        const char* outcome;
        bool myClaim;
        const char* status;
        S state;
    } cases[] = {
        {nullptr, false, "ACTIVE", S::ready},
        {nullptr, false, "finished", S::ready},  // compared exactly as written
        {nullptr, false, "", S::ready},
        {nullptr, false, "FINISHED", S::tooSlow},
        {nullptr, false, "REFUNDED", S::expired},
        {nullptr, true, "ACTIVE", S::got},
        {nullptr, true, "FINISHED", S::got},
        {nullptr, true, "REFUNDED", S::got},  // a claim stays the user's after the refund
        {"CLAIMED", false, "ACTIVE", S::got},
        {"CLAIMED", false, "REFUNDED", S::got},
        {"ALREADY_CLAIMED", true, "FINISHED", S::got},
        {"FINISHED", false, "ACTIVE", S::tooSlow},
        {"FINISHED", true, "ACTIVE", S::tooSlow},  // the open's answer wins over the packet
        {"EXPIRED", false, "ACTIVE", S::expired},
        {"EXPIRED", true, "FINISHED", S::expired},
        {"GONE", false, "ACTIVE", S::expired},  // an unknown outcome reads as expired
        {"", false, "FINISHED", S::expired},
    };
    for (const auto& c : cases) {
        RedPacket packet;
        packet.status = QString::fromLatin1(c.status);
        // The claim's amount, empty time and luck flag are mere filler; the table varies only
        // whether a claim is present.
        if (c.myClaim)
            packet.myClaim = RedPacketClaim{WalletUserRef{QStringLiteral("me"), QStringLiteral("Me")}, 5, {}, false};
        std::optional<RedPacketOpenResult> result;
        // The result stays empty for a null outcome, which lets myClaim and then the status
        // decide. Once it is filled, the outcome decides alone: EXPIRED with a claim and status
        // FINISHED is expired, though the same packet without an open is got.
        if (c.outcome) {
            result.emplace();
            result->outcome = QString::fromLatin1(c.outcome);
        }
        EXPECT_EQ(redPacketViewState(packet, result), c.state)
            << (c.outcome ? c.outcome : "(no open)") << " / myClaim " << c.myClaim << " / " << c.status;
    }
}

}  // namespace
}  // namespace quillo
