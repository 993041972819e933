// The readers of call answers and the rules on call records: malformed
// parts read as empty, the peer of a call, the freshness of an invitation
// on the clock and the caller's summary.

#include "lib/base/clock.h"
#include "lib/calls/call_record_rules.h"
#include "lib/transport/api/call_meeting_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// A text that is no JSON object gives an empty object here, not an error, so a slip in one of the
// raw literals below shows up as an empty answer in the checks.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Sets the two fields every case needs and leaves the rest unset; the tests add invitedAt or user
// to the entry afterwards.
CallParticipant participant(const QString& userId, const QString& status)
{
    CallParticipant entry;
    entry.userId = userId;
    entry.status = status;
    return entry;
}

TEST(IceServerReadingTest, MalformedPartsReadAsEmptyAndNeverFail)
{
    // firstUrls, firstUsername and written describe the first server and are not compared when
    // servers is 0. The field written is the JSON that toJson must give back.
    struct Case {
        const char* name;
        const char* answer;
        int servers;
        QStringList firstUrls;
        std::optional<QString> firstUsername;
        QJsonObject written;
    };
    // The third case traced: 7 and "x" are no objects and drop out, so one server is left; the 5
    // drops out of its urls; the numeric username reads as none, yet the credential is still
    // written. In the first case a single text becomes a list of one, and toJson writes the list
    // form.
    const Case cases[] = {
        {"urls as one text",
         R"({"iceServers":[{"urls":"stun:a"}]})",
         1,
         {"stun:a"},
         std::nullopt,
         parse(R"({"urls":["stun:a"]})")},
        {"no username: no username or credential written",
         R"({"iceServers":[{"urls":["turn:b"],"credential":"c"}]})",
         1,
         {"turn:b"},
         std::nullopt,
         parse(R"({"urls":["turn:b"],"credential":"c"})")},
        {"a non-object entry skipped, a numeric username none",
         R"({"iceServers":[7,"x",{"urls":["turn:c",5],"username":42,"credential":"k"}]})",
         1,
         {"turn:c"},
         std::nullopt,
         parse(R"({"urls":["turn:c"],"credential":"k"})")},
        {"everything given",
         R"({"iceServers":[{"urls":["turn:d"],"username":"u","credential":"p"}]})",
         1,
         {"turn:d"},
         QStringLiteral("u"),
         parse(R"({"urls":["turn:d"],"username":"u","credential":"p"})")},
        {"no list", R"({"iceServers":{"urls":"stun:e"}})", 0, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IceServers servers;
        // The assignment stands inside the macro so that a throw fails the test at this point,
        // with the case's name in the trace.
        ASSERT_NO_THROW(servers = iceServersFromJson(parse(c.answer)));
        // Fatal on purpose: the checks below index the first server, which must exist.
        ASSERT_EQ(servers.iceServers.size(), c.servers);
        // With no server read there is no entry 0 to compare.
        if (c.servers == 0)
            continue;
        EXPECT_EQ(servers.iceServers[0].urls, c.firstUrls);
        EXPECT_EQ(servers.iceServers[0].username, c.firstUsername);
        EXPECT_EQ(servers.iceServers[0].toJson(), c.written);
    }
}

TEST(IceServerReadingTest, TheConnectionKeepsItsObjectEntriesAsTheyStand)
{
    // Of the three entries the 3 and the null are no objects, so one map remains.
    const QJsonObject answer =
        parse(R"({"call":{"id":"k1"},"connection":{"iceServers":[{"urls":"stun:a","extra":1},3,null]}})");
    const CallJoinResponse response = CallJoinResponse::fromJson(answer);
    const QList<QVariantMap> servers = iceServersFromConnection(response.connection);
    ASSERT_EQ(servers.size(), 1);
    // Unlike iceServersFromJson, this reader does not reshape the entry: the single text stays a
    // text and the unknown key "extra" survives.
    EXPECT_EQ(servers[0].value("urls").toString(), "stun:a");
    EXPECT_EQ(servers[0].value("extra").toInt(), 1);
    // Three connections without a usable list: a number, an object whose iceServers is a text, and
    // a null value. Each must read as an empty list.
    EXPECT_TRUE(iceServersFromConnection(QJsonValue(5)).isEmpty());
    EXPECT_TRUE(iceServersFromConnection(parse(R"({"iceServers":"stun:a"})")).isEmpty());
    EXPECT_TRUE(iceServersFromConnection(QJsonValue()).isEmpty());
}

TEST(CallJoinResponseTest, ACallThatIsNoObjectGivesAnEmptyRecord)
{
    // The call is in turn a number, a text, absent and null; each must give a record with an empty
    // id and no participants.
    for (const char* answer : {R"({"call":5})", R"({"call":"k"})", R"({})", R"({"call":null})"}) {
        SCOPED_TRACE(answer);
        CallJoinResponse response;
        ASSERT_NO_THROW(response = CallJoinResponse::fromJson(parse(answer)));
        EXPECT_TRUE(response.call.id.isEmpty());
        EXPECT_TRUE(response.call.participants.isEmpty());
    }
    // The counterpart of the loop: an object with just an id and a status is enough to be read, so
    // the empty records above come from the shape of the answer.
    EXPECT_EQ(CallJoinResponse::fromJson(parse(R"({"call":{"id":"k2","status":"RINGING"}})")).call.id, "k2");
}

TEST(FindPeerUserIdTest, SkipsMeAndTheEntriesThatLeftOrRejected)
{
    // An unset me means that my own id is unknown; an unset peer means that nobody is expected to
    // be found.
    struct Case {
        const char* name;
        QList<CallParticipant> participants;
        std::optional<QString> me;
        std::optional<QString> peer;
    };
    // In the second case a has left and b has rejected, so the search goes on to c. The lower-case
    // "joined" gives no peer, because this search compares statuses letter for letter, whereas
    // isClosedCallStatus and isInvited below accept other letter cases. With my id unknown there
    // is nobody to skip, so even "me" is returned.
    const Case cases[] = {
        {"my entry skipped",
         {participant("me", "JOINED"), participant("bob", "INVITED")},
         QStringLiteral("me"),
         QStringLiteral("bob")},
        {"LEFT and REJECTED skipped",
         {participant("a", "LEFT"), participant("b", "REJECTED"), participant("c", "JOINED")},
         QStringLiteral("me"),
         QStringLiteral("c")},
        {"statuses exactly as written", {participant("a", "joined")}, QStringLiteral("me"), std::nullopt},
        {"an empty id skipped",
         {participant("", "JOINED"), participant("d", "JOINED")},
         QStringLiteral("me"),
         QStringLiteral("d")},
        {"any id when mine is unknown", {participant("me", "JOINED")}, std::nullopt, QStringLiteral("me")},
        {"nobody", {participant("me", "JOINED")}, QStringLiteral("me"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findPeerUserId(c.participants, c.me), c.peer);
        // The same entries are written again as JSON objects for the overload that takes an array;
        // both forms must choose the same peer. The dereferences hold because participant() sets
        // both fields.
        QJsonArray maps;
        for (const CallParticipant& p : c.participants)
            maps.append(QJsonObject{{"userId", *p.userId}, {"status", *p.status}});
        EXPECT_EQ(findPeerUserId(maps, c.me), c.peer) << "maps are read by the same keys";
    }
}

TEST(CallRecordRulesTest, PayloadsStatusesAndInvitations)
{
    // A payload holds its record either under "call" or as the object itself; both shapes must be
    // read.
    EXPECT_EQ(callRecordFromPayload(parse(R"({"call":{"id":"k1"}})"))->id, "k1");
    EXPECT_EQ(callRecordFromPayload(parse(R"({"id":"k2","status":"RINGING"})"))->id, "k2");
    // A record needs an id, so a nested call with a status alone gives none. The text payload and
    // the participant list with a number in it give none either.
    EXPECT_FALSE(callRecordFromPayload(parse(R"({"call":{"status":"RINGING"}})")));
    EXPECT_FALSE(callRecordFromPayload(QJsonValue(QStringLiteral("k3"))));
    EXPECT_FALSE(callRecordFromPayload(parse(R"({"id":"k4","participants":[1]})"))) << "unreadable: none";

    // Letter case does not matter here: "missed" and "Rejected" count like the upper-case forms.
    for (const char* status : {"ENDED", "missed", "Rejected", "CANCELLED"})
        EXPECT_TRUE(isClosedCallStatus(QString::fromLatin1(status))) << status;
    // FAILED and the empty status are not among the closed ones, just like the two running states.
    for (const char* status : {"RINGING", "ONGOING", "FAILED", ""})
        EXPECT_FALSE(isClosedCallStatus(QString::fromLatin1(status))) << status;

    CallRecord call;
    CallParticipant invited = participant("me", "invited");
    invited.invitedAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    // The same user stands in the list twice, first as LEFT and then as invited. The search must
    // go past the first entry, or a user who was invited again would not count as invited.
    call.participants = {participant("me", "LEFT"), invited};
    EXPECT_TRUE(isInvited(call, "me"));
    // The time comes from the invited entry; the LEFT entry has none.
    EXPECT_EQ(invitedAtOf(call, "me"), invited.invitedAt);
    EXPECT_FALSE(isInvited(call, "bob"));
    EXPECT_FALSE(invitedAtOf(call, "bob"));
}

TEST(CallRecordRulesTest, AnInvitationIsFreshForLessThan45SecondsOnTheClock)
{
    // The wall time is set by hand, so the ages below are exact and the case at the limit does not
    // depend on how fast the test runs.
    ManualClock clock;
    const qint64 now = 1'700'000'000'000;
    clock.setWallNow(std::chrono::milliseconds(now));
    // The times are ages in milliseconds before now. A negative age lies in the future, and an
    // unset one leaves the field of the record unset.
    struct Case {
        const char* name;
        std::optional<qint64> invitedAgoMs;
        std::optional<qint64> createdAgoMs;
        bool fresh;
    };
    // The limit itself is out: 44,000 ms is fresh, 45,000 ms is not. The invitation time wins
    // whenever there is one: in the fifth case it is 50 s old, so the invitation is stale although
    // the call was created 1 s ago. The creation time counts just when the invitation time is
    // missing, and with neither the invitation is not fresh.
    const Case cases[] = {
        {"44 s old", 44'000, std::nullopt, true},
        {"45 s old", 45'000, std::nullopt, false},
        {"in the future", -5'000, std::nullopt, true},
        {"the call's creation when no invitation time", std::nullopt, 10'000, true},
        {"the invitation time before the creation", 50'000, 1'000, false},
        {"neither", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecord call;
        CallParticipant mine = participant("me", "INVITED");
        if (c.invitedAgoMs)
            mine.invitedAt = QDateTime::fromMSecsSinceEpoch(now - *c.invitedAgoMs, Qt::UTC);
        if (c.createdAgoMs)
            call.createdAt = QDateTime::fromMSecsSinceEpoch(now - *c.createdAgoMs, Qt::UTC);
        EXPECT_EQ(hasFreshInvite(call, mine, clock), c.fresh);
    }
}

TEST(CallRecordRulesTest, TheCallersSummary)
{
    // Three kinds of embedded user: ann is complete, gone has the same fields plus a deletion
    // time, and nick has a nickname but no id of its own.
    UserBriefDto ann;
    ann.id = QStringLiteral("ann");
    ann.displayName = QStringLiteral("Ann");
    ann.avatarUrl = QStringLiteral("https://a/ann.png");
    UserBriefDto gone;
    gone.id = QStringLiteral("gone");
    gone.displayName = QStringLiteral("Gone");
    gone.avatarUrl = QStringLiteral("https://a/gone.png");
    gone.deletedAt = QDateTime::fromMSecsSinceEpoch(5, Qt::UTC);
    UserBriefDto nick;
    nick.nickname = QStringLiteral("Nicky");

    // An unset user gives a participant without an embedded user, which is what sends the summary
    // to its fallbacks.
    auto with = [](const QString& userId, std::optional<UserBriefDto> user) {
        CallParticipant entry = participant(userId, "JOINED");
        entry.user = std::move(user);
        return entry;
    };
    struct Case {
        const char* name;
        std::optional<QString> initiator;
        QList<CallParticipant> participants;
        QString id;
        QString displayName;
        QString avatarUrl;
    };
    // In the third case ann's entry has no user, so the name comes from bob's, the first entry
    // with one: "Nicky". The id stays the initiator's, "ann", so id and name come from different
    // entries. Without any embedded user the initiator's id also serves as the name, and without
    // an initiator the name is "Unknown". A deleted initiator keeps the id and loses name and
    // picture.
    const Case cases[] = {
        {"the initiator with a user",
         QStringLiteral("ann"),
         {with("bob", nick), with("ann", ann)},
         "ann",
         "Ann",
         "https://a/ann.png"},
        {"a deleted initiator", QStringLiteral("gone"), {with("gone", gone)}, "gone", "", ""},
        {"the first with a user, its nickname, the initiator id",
         QStringLiteral("ann"),
         {with("ann", std::nullopt), with("bob", nick)},
         "ann",
         "Nicky",
         ""},
        {"no embedded user with an initiator", QStringLiteral("ann"), {with("ann", std::nullopt)}, "ann", "ann", ""},
        {"none at all", std::nullopt, {}, "", "Unknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecord call;
        call.initiatorId = c.initiator;
        call.participants = c.participants;
        const UserSummary summary = memberSummaryById(call);
        EXPECT_EQ(summary.fields().id, c.id);
        EXPECT_EQ(summary.fields().displayName, c.displayName);
        EXPECT_EQ(summary.fields().avatarUrl, c.avatarUrl);
    }
    EXPECT_EQ(participantUserSummary(with("cy", std::nullopt)).fields().displayName, "cy");
    // The embedded user nick has no id, so the id of the summary comes from the participant entry.
    EXPECT_EQ(participantUserSummary(with("bob", nick)).fields().id, "bob");
    EXPECT_TRUE(participantUserSummary(with("gone", gone)).fields().deleted);
}

}  // namespace
}  // namespace quillo
