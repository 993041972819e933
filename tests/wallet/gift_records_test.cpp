/*
 * Checks the plain functions and readers behind sending points: JSON answers become receipts and
 * recent recipients, users and group members become GiftTarget values, and a target with an amount
 * and a note becomes a GiftPointsRequest. Which optionals a target holds, a group or a
 * conversation, is what later decides how many pages the request closes, so the builder tests look
 * at those optionals closely. No server or view model is started here. The one piece of shared
 * state is the app clock, which the first test replaces and puts back before it ends.
 */
#include "lib/base/clock.h"
#include "lib/models/json_reader.h"
#include "lib/wallet/gift_recipient_picker_view_model.h"
#include "lib/wallet/gift_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>

namespace quillo {
namespace {

// The texts passed in end in Z, so each is read as UTC whatever zone the machine runs in. A
// malformed text would give an invalid QDateTime without any failure at this point.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

TEST(TransferReceiptReader, FillsEveryMissingFieldAndKeepsTheAnswersOwn)
{
    const auto clock = std::make_shared<ManualClock>();
    // A clock that stands still lets the "now" filled in for a missing createdAt be compared for
    // equality.
    clock->setWallNow(std::chrono::milliseconds(utc("2026-05-01T08:00:00Z").toMSecsSinceEpoch()));
    setAppClock(clock);
    const TransferReceipt empty = transferReceiptFromJson(QJsonObject{});
    EXPECT_EQ(empty.reference, QString());
    EXPECT_EQ(empty.balance, 0);
    EXPECT_EQ(empty.createdAt, utc("2026-05-01T08:00:00Z")) << "now when missing";
    EXPECT_EQ(empty.status, TransferStatus::accepted);
    EXPECT_EQ(empty.expiresAt, std::nullopt);
    // A text that is no date is treated like a missing one: createdAt becomes now and expiresAt
    // stays none. A null status must not throw either, unlike the number tried under the same key
    // further down.
    const TransferReceipt notADate = transferReceiptFromJson(
        QJsonObject{{"createdAt", "yesterday"}, {"expiresAt", "soon"}, {"status", QJsonValue::Null}});
    EXPECT_EQ(notADate.createdAt, utc("2026-05-01T08:00:00Z"));
    EXPECT_EQ(notADate.expiresAt, std::nullopt);

    const TransferReceipt full = transferReceiptFromJson(QJsonObject{{"transactionId", "tx1"},
                                                                     {"reference", "TR9"},
                                                                     {"balance", 60},
                                                                     {"conversationId", "c1"},
                                                                     {"createdAt", "2026-03-01T10:00:00.000Z"},
                                                                     {"transferId", "tr1"},
                                                                     {"status", "PENDING"},
                                                                     {"expiresAt", "2026-03-02T10:00:00.000Z"},
                                                                     {"messageId", "m1"}});
    EXPECT_EQ(full.reference, QStringLiteral("TR9"));
    EXPECT_EQ(full.balance, 60);
    // The fraction .000 in the answer makes no difference, since the two values are compared as
    // moments and not as texts.
    EXPECT_EQ(full.createdAt, utc("2026-03-01T10:00:00Z"));
    EXPECT_EQ(full.status, TransferStatus::pending);
    EXPECT_EQ(full.expiresAt, utc("2026-03-02T10:00:00Z"));
    // The clock is set for the whole process, so it has to be given back. The checks above are
    // EXPECT and not ASSERT, so a failed one still reaches this line.
    setAppClock(nullptr);
}

TEST(TransferReceiptReader, StatusIsExactAndEverythingElseCountsAsAccepted)
{
    // The last two rows pin the exact match: neither the case nor a leading space is forgiven, and
    // both fall through to accepted instead of throwing.
    const std::pair<QJsonValue, TransferStatus> cases[] = {
        {QStringLiteral("PENDING"), TransferStatus::pending},   {QStringLiteral("DECLINED"), TransferStatus::declined},
        {QStringLiteral("REFUNDED"), TransferStatus::refunded}, {QStringLiteral("ACCEPTED"), TransferStatus::accepted},
        {QStringLiteral("pending"), TransferStatus::accepted},  {QStringLiteral(" PENDING"), TransferStatus::accepted},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(status.toString().toStdString());
        EXPECT_EQ(transferReceiptFromJson(QJsonObject{{"status", status}}).status, expected);
    }
}

TEST(TransferReceiptReader, AWrongKindUnderATextKeyOrTheBalanceFailsTheRead)
{
    // Each object holds just the one bad key. Missing keys are filled in, as the first test shows,
    // so a throw can come from nothing but the kind of that value.
    for (const char* key : {"transactionId", "reference", "conversationId", "createdAt", "transferId", "status",
                            "expiresAt", "messageId"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(transferReceiptFromJson(QJsonObject{{QLatin1String(key), 7}}), JsonFormatError);
    }
    // Digits in a text are not converted: "60" fails where the number 60 is read.
    EXPECT_THROW(transferReceiptFromJson(QJsonObject{{"balance", "60"}}), JsonFormatError);
}

TEST(RecentGiftRecipientReader, TextsAreStrictAndTheNameFallsBackToTheNickname)
{
    const RecentGiftRecipient nick = recentGiftRecipientFromJson(QJsonObject{{"id", "u1"}, {"nickname", "nick"}});
    EXPECT_EQ(nick.id, QStringLiteral("u1"));
    EXPECT_EQ(nick.displayName, QStringLiteral("nick"));
    EXPECT_EQ(nick.avatarUrl, std::nullopt);
    EXPECT_EQ(recentGiftRecipientFromJson(QJsonObject{}), (RecentGiftRecipient{QString(), QString(), std::nullopt}));
    // The nickname is tried without a displayName beside it, so the fallback is held to the same
    // strictness as the main key.
    for (const char* key : {"id", "displayName", "nickname", "avatarUrl"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(recentGiftRecipientFromJson(QJsonObject{{QLatin1String(key), 42}}), JsonFormatError);
    }
    const GiftTarget target = giftTargetOfRecent(
        RecentGiftRecipient{QStringLiteral("u2"), QStringLiteral("Dee"), QStringLiteral("https://a/x.png")});
    EXPECT_EQ(target.userId, QStringLiteral("u2"));
    EXPECT_EQ(target.displayName, QStringLiteral("Dee"));
    EXPECT_EQ(target.avatarUrl, QStringLiteral("https://a/x.png"));
    // Both optionals must be empty. Such a target is the "wallet" case further down, which closes
    // no pages.
    EXPECT_FALSE(target.group || target.conversationId);
}

// The avatar is an empty text by default, not an absent one. The builders differ in what they make
// of that, so the tests below rely on it.
UserSummary user(const QString& id, const QString& name, const QString& avatar = {})
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    fields.avatarUrl = avatar;
    return UserSummary(std::move(fields));
}

TEST(GiftTargetBuilders, FriendAndPeerUseTheDisplayNameRules)
{
    UserSummary::Fields remarked;
    remarked.id = QStringLiteral("u1");
    remarked.displayName = QStringLiteral("Robert");
    remarked.remark = QStringLiteral("  Bob  ");
    // The remark "  Bob  " wins over "Robert" and loses its outer spaces on the way.
    const GiftTarget friendTarget = giftTargetOfFriend(UserSummary(remarked));
    EXPECT_EQ(friendTarget.displayName, QStringLiteral("Bob")) << "the remark when one is set";
    // Equality with QString() needs the optional to hold a value, so the empty avatar is passed on
    // here, whereas a group member's empty avatar turns into none.
    EXPECT_EQ(friendTarget.avatarUrl, QString()) << "the avatar as held";
    EXPECT_FALSE(friendTarget.conversationId);
    const GiftTarget peer = giftTargetOfPeer(user(QStringLiteral("u2"), QString()), QString());
    EXPECT_EQ(peer.displayName, QStringLiteral("Unknown"));
    EXPECT_EQ(peer.conversationId, QString()) << "a chat without a conversation yet still counts as a chat";
    // One page closes because conversationId holds a value, even though that value is an empty
    // text. Testing the text for emptiness instead would give 0.
    EXPECT_EQ(giftPointsRequestFor(peer, 5, QString()).pagesToClose, 1);
}

TEST(GiftMemberEntries, SkipTheUserAndMarkTheOwnerAndAdminsByTheRolesElseTheRecord)
{
    GroupConversation::Fields fields;
    fields.id = QStringLiteral("g1");
    fields.name = QStringLiteral("Team");
    fields.myUserId = QStringLiteral("me");
    fields.ownerId = QStringLiteral("owner");
    const GroupConversation group(std::move(fields));
    const QList<UserSummary> users{user(QStringLiteral("owner"), QStringLiteral("Olga")),
                                   user(QStringLiteral("me"), QStringLiteral("Me")),
                                   user(QStringLiteral("m1"), QStringLiteral("Max"), QStringLiteral("https://a/m.png")),
                                   user(QStringLiteral("a1"), QStringLiteral("Ada"))};
    // The order of the users is kept and "me" drops out, so the indexes below are 0 for owner, 1
    // for m1 and 2 for a1.
    const QList<GiftMemberEntry> plain = buildGiftMemberEntries(group, users, 9);
    ASSERT_EQ(plain.size(), 3) << "never the user";
    EXPECT_EQ(plain[0].target.userId, QStringLiteral("owner"));
    EXPECT_TRUE(plain[0].isAdmin) << "the record's owner counts as admin";
    EXPECT_FALSE(plain[1].isAdmin);
    EXPECT_EQ(plain[1].target.avatarUrl, QStringLiteral("https://a/m.png"));
    EXPECT_EQ(plain[2].target.avatarUrl, std::nullopt) << "an empty avatar is none";
    EXPECT_EQ(plain[0].target.group, (GiftGroupContext{QStringLiteral("g1"), QStringLiteral("Team"), 9}));
    EXPECT_FALSE(plain[0].target.conversationId);

    // The map contradicts the record on purpose: it makes the record's owner a plain member and a1
    // an admin, and it leaves m1 out to reach the fallback.
    const QHash<QString, GroupRole> roles{{QStringLiteral("a1"), GroupRole::Admin},
                                          {QStringLiteral("owner"), GroupRole::Member}};
    const QList<GiftMemberEntry> mapped = buildGiftMemberEntries(group, users, 9, roles);
    EXPECT_FALSE(mapped[0].isAdmin) << "the roles map wins over the record";
    EXPECT_FALSE(mapped[1].isAdmin) << "without an entry: the record's roleOf";
    EXPECT_TRUE(mapped[2].isAdmin);
}

TEST(GiftPointsRequests, CloseThePagesByTheTargetsKindAndTrimTheNote)
{
    GiftTarget wallet{QStringLiteral("u1"), QStringLiteral("Bob"), std::nullopt, std::nullopt, std::nullopt};
    GiftTarget direct = wallet;
    direct.conversationId = QStringLiteral("d1");
    GiftTarget inGroup = wallet;
    inGroup.group = GiftGroupContext{QStringLiteral("g1"), QStringLiteral("Team"), 4};
    struct Case {
        const char* name;
        GiftTarget target;
        int pages;
        std::optional<QString> conversationId;
    };
    // The conversation of a group gift is the group's own id, g1, although the target has no
    // conversationId set.
    const Case cases[] = {{"wallet", wallet, 0, std::nullopt},
                          {"direct", direct, 1, QStringLiteral("d1")},
                          {"group", inGroup, 2, QStringLiteral("g1")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GiftPointsRequest request = giftPointsRequestFor(c.target, 50, QStringLiteral("  thanks  "));
        EXPECT_EQ(request.pagesToClose, c.pages);
        EXPECT_EQ(request.conversationId, c.conversationId);
        EXPECT_EQ(request.toUserId, QStringLiteral("u1"));
        EXPECT_EQ(request.recipientName, QStringLiteral("Bob"));
        EXPECT_EQ(request.amount, 50);
        EXPECT_EQ(request.note, QStringLiteral("thanks"));
    }
    // Trimming comes before the test for emptiness, so three spaces end as no note at all and not
    // as an empty one.
    EXPECT_EQ(giftPointsRequestFor(wallet, 1, QStringLiteral("   ")).note, std::nullopt) << "spaces are no note";
    EXPECT_EQ(transferIssueName(TransferIssue::insufficient), QStringLiteral("TransferIssue.insufficient"));
}

TEST(GiftTargetFilter, MatchesTheDisplayNameInAnyCaseAndKeepsTheOrder)
{
    const QList<GiftTarget> targets{
        GiftTarget{QStringLiteral("1"), QStringLiteral("Alice"), std::nullopt, std::nullopt, std::nullopt},
        GiftTarget{QStringLiteral("2"), QStringLiteral("bob"), std::nullopt, std::nullopt, std::nullopt},
        GiftTarget{QStringLiteral("3"), QStringLiteral("ALINA"), std::nullopt, std::nullopt, std::nullopt}};
    // Reducing the targets to their ids lets one comparison check both which targets are left and
    // their order.
    const auto ids = [](const QList<GiftTarget>& shown) {
        QStringList list;
        for (const GiftTarget& target : shown)
            list << target.userId;
        return list;
    };
    // "AL" finds Alice and ALINA but not bob, so case is ignored in the names as well as in the
    // query.
    EXPECT_EQ(ids(filterGiftTargets(targets, QStringLiteral("AL"))), (QStringList{"1", "3"}));
    // A query of spaces counts as no query and keeps the whole list.
    EXPECT_EQ(ids(filterGiftTargets(targets, QStringLiteral("   "))), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ids(filterGiftTargets(targets, QStringLiteral("x"))), QStringList());
}

}  // namespace
}  // namespace quillo
