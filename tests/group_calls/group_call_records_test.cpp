// The group call's participant model over call records, its invitation
// expiry on the manual clock, the lists it derives, the record participant's
// summary and the full-call test of failed requests.

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"
#include "lib/transport/http/http_error.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;

// Drives GroupCall through hand-built call records, with no server and no room behind it. entry
// and record build the input, the fixture's makeCall creates a call on a shared ManualClock, and
// the tests apply records or advance that clock and then read the statuses, the settled users, the
// pending invitations and the lists made from them. Invitation ages are counted back from kNow,
// which SetUp also puts on the clock, so both must keep the same start. TearDown disposes the
// calls and waits for their background tasks. The tests at the end check free functions and need
// no fixture.
const QString kMe = QStringLiteral("me");
// The tests' wall time.
constexpr std::chrono::microseconds kNow = std::chrono::hours(24 * 365 * 50);

// Without an age the participant has no invitedAt at all. With one, the time is kNow minus the
// age: 46s gives an invitation already past its 45 s, 10s one with 35 s left.
CallParticipant entry(const QString& userId, const QString& status, std::optional<std::chrono::seconds> age = {})
{
    CallParticipant participant;
    participant.userId = userId;
    participant.status = status;
    if (age) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(kNow - *age);
        participant.invitedAt = QDateTime::fromMSecsSinceEpoch(at.count(), Qt::UTC);
    }
    return participant;
}

// Every record carries the same call id, so records applied one after another are read as
// successive states of one call.
CallRecord record(QList<CallParticipant> participants)
{
    CallRecord call;
    call.id = QStringLiteral("call-1");
    call.mode = QStringLiteral("SFU");
    call.status = QStringLiteral("ONGOING");
    call.participants = std::move(participants);
    return call;
}

QStringList ids(const QList<UserSummary>& users)
{
    QStringList result;
    for (const UserSummary& user : users)
        result.append(user->id);
    return result;
}

QCoro::Task<std::optional<QString>> me()
{
    co_return kMe;
}

QCoro::Task<std::optional<QString>> renamed()
{
    co_return QStringLiteral("  Night shift ");
}

QCoro::Task<std::optional<QString>> blank()
{
    co_return std::nullopt;
}

// The co_return after the throw is never reached, but it makes the function a coroutine. Without
// it the exception would leave the plain function call itself; with it the error is kept in the
// task and comes out where the loader's result is awaited.
QCoro::Task<std::optional<QString>> unreachable()
{
    throw std::runtime_error("offline");
    co_return std::nullopt;
}

class GroupCallRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { clock->setWallNow(kNow); }

    std::shared_ptr<GroupCall> makeCall(QStringList invitees = {QStringLiteral("bob"), QStringLiteral("carol")})
    {
        GroupCallDependencies deps;
        deps.sfu = sfu;
        deps.clock = clock;
        deps.currentUserId = &me;
        GroupCallArgs args;
        args.conversationId = QStringLiteral("group-1");
        args.inviteeIds = invitees;
        auto call = GroupCall::create(deps, args);
        // The user id comes from a coroutine, so pending events are run before it is checked. The
        // merge results depend on it: the local user is listed among the participants but has no
        // entry in the expected statuses.
        QCoreApplication::processEvents();
        EXPECT_EQ(call->myUserId(), kMe);
        calls.push_back(call);
        return call;
    }

    void TearDown() override
    {
        // A test may have disposed its call already, as the ring-out test does, so dispose has to
        // bear a second run.
        for (const auto& call : calls)
            call->dispose();
        // The room's teardown asks the audio route in turn, one queued reply
        // after another; a test that ended before them would leave them
        // suspended.
        EXPECT_TRUE(testing::waitUntil([] { return runningDetachedTasks() == 0; }));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The factory hands out no connection. That is enough here because the fixture's tests apply
    // records and never start or join a call.
    std::shared_ptr<SfuRoomService> sfu = std::make_shared<SfuRoomService>(
        [] { return std::unique_ptr<SfuRoomConnection>(); }, std::make_shared<CallAudio>());
    std::vector<std::shared_ptr<GroupCall>> calls;
};

TEST_F(GroupCallRecordsTest, RecordsMergeByTheSettledRules)
{
    struct Case {
        const char* name;
        QList<QList<CallParticipant>> records;
        QString leftBefore;  // a participant-left before the last record
        QHash<QString, QString> statuses;
        QStringList participants;
        QStringList settled;
        QStringList pending;
    };
    // Two cases differ in one point that is easy to lose. After a later JOINED entry a user who
    // left stays out of the participants, while a user who rejected is listed there again; both
    // keep their settled status, so neither becomes JOINED in the statuses.
    const Case cases[] = {
        {"joined and ringing",
         {{entry(kMe, "JOINED"), entry("bob", "JOINED"), entry("carol", "INVITED", 10s)}},
         {},
         {{"bob", "JOINED"}, {"carol", "INVITED"}},
         {"me", "bob"},
         {},
         {"carol"}},
        {"a left user stays out of a later record that lists them JOINED",
         {{entry(kMe, "JOINED"), entry("bob", "JOINED")}, {entry(kMe, "JOINED"), entry("bob", "JOINED")}},
         "bob",
         {{"bob", "LEFT"}},
         {"me"},
         {"bob"},
         {}},
        {"an invitation 46 s old is missed at once",
         {{entry(kMe, "JOINED"), entry("bob", "INVITED", 46s)}},
         {},
         {{"bob", "MISSED"}},
         {"me"},
         {"bob"},
         {}},
        {"a later REJECTED settles a missed user as REJECTED",
         {{entry(kMe, "JOINED"), entry("bob", "INVITED", 46s)}, {entry(kMe, "JOINED"), entry("bob", "REJECTED")}},
         {},
         {{"bob", "REJECTED"}},
         {"me"},
         {"bob"},
         {}},
        {"no record moves a settled user to JOINED",
         {{entry(kMe, "JOINED"), entry("bob", "REJECTED")}, {entry(kMe, "JOINED"), entry("bob", "JOINED")}},
         {},
         {{"bob", "REJECTED"}},
         {"me", "bob"},
         {"bob"},
         {}},
        {"a new invitation revives a settled user",
         {{entry(kMe, "JOINED"), entry("bob", "REJECTED")}, {entry(kMe, "JOINED"), entry("bob", "INVITED", 1s)}},
         {},
         {{"bob", "INVITED"}},
         {"me"},
         {},
         {"bob"}},
        {"someone not picked shows only once invited",
         {{entry(kMe, "JOINED"), entry("dave", "JOINED")}},
         {},
         {},
         {"me", "dave"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = makeCall();
        for (qsizetype i = 0; i < c.records.size(); ++i) {
            // The departure goes in just before the last record, so with two records the order is:
            // bob joined, bob left, then a record that still lists him. That is how a record
            // overtaken by the event arrives.
            if (i == c.records.size() - 1 && !c.leftBefore.isEmpty())
                call->markUserLeft(c.leftBefore);
            call->applyCallRecord(record(c.records[i]));
        }
        // The whole hash is compared, which also proves absences: dave joined without being picked
        // or invited and must have no status.
        EXPECT_EQ(call->statuses(), c.statuses);
        EXPECT_EQ(ids(call->participants()), c.participants);
        EXPECT_EQ(call->settledUsers(), QSet<QString>(c.settled.begin(), c.settled.end()));
        // The keys of a hash come in no fixed order, so they are sorted before the comparison.
        QStringList pending = call->pendingInvites().keys();
        pending.sort();
        EXPECT_EQ(pending, c.pending);
    }
}

TEST_F(GroupCallRecordsTest, AnInvitationRingsOutFortyFiveSecondsAfterItWasSent)
{
    auto call = makeCall();
    int changes = 0;
    QObject::connect(call.get(), &GroupCall::changed, [&] { ++changes; });
    call->applyCallRecord(record({entry(kMe, "JOINED"), entry("bob", "INVITED", 40s), entry("carol", "INVITED", 10s)}));
    EXPECT_TRUE(call->expiryTimerRunning());
    // Bob was invited 40 s ago and has 5 s left, carol 10 s ago and has 35 s. One timer serves
    // both and is set for the earlier; after bob's expiry it is set again for the remaining 30 s.
    EXPECT_EQ(clock->nextDue(), 5000ms) << "the earliest invitation's 45 s";
    clock->advance(4999ms);
    EXPECT_EQ(call->statuses().value("bob"), "INVITED");
    // Reset here so that the count covers the expiry alone: status, settled set and pending set
    // change together under one signal.
    changes = 0;
    clock->advance(1ms);
    EXPECT_EQ(call->statuses().value("bob"), "MISSED");
    EXPECT_TRUE(call->settledUsers().contains("bob"));
    EXPECT_FALSE(call->pendingInvites().contains("bob"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(call->statuses().value("carol"), "INVITED");
    EXPECT_EQ(clock->nextDue(), 30000ms);
    clock->advance(30000ms);
    EXPECT_EQ(call->statuses().value("carol"), "MISSED");
    EXPECT_FALSE(call->expiryTimerRunning());

    // The lists: in the call, and invited without joining.
    call->applyCallRecord(
        record({entry(kMe, "JOINED"), entry("bob", "INVITED", 1s), entry("carol", "JOINED"), entry("dave", "LEFT")}));
    // The ages still count from kNow although the clock has moved on by 35 s, so bob's new
    // invitation is 36 s old, short of 45, and revives him. Carol's JOINED entry brings her into
    // the participants, but her earlier miss keeps her out of the users in the call. Dave, never
    // invited, appears in none of the lists.
    EXPECT_EQ(ids(call->inCallUsers()), (QStringList{"me"})) << "carol missed: settled, not in the call";
    EXPECT_EQ(ids(call->participants()), (QStringList{"me", "carol"}));
    EXPECT_EQ(ids(call->notJoinedUsers()), (QStringList{"bob"}));
    call->dispose();
    // A pending invitation like this one would set the timer on a live call.
    call->applyCallRecord(record({entry(kMe, "JOINED"), entry("bob", "INVITED", 1s)}));
    EXPECT_FALSE(call->expiryTimerRunning()) << "no timer after the disposal";
}

// The not-joined users come in the order they were first invited, whatever
// order the hash of statuses keeps.
TEST_F(GroupCallRecordsTest, NotJoinedUsersKeepTheOrderOfTheirInvitations)
{
    const QStringList invited{"zoe", "amy", "mia", "bob", "kai", "eve", "lin", "ned"};
    // No invitees are picked at creation, so the order can come from the records alone.
    auto call = makeCall({});
    // The local user takes index 0, which puts bob, fourth among the invited, at index 4; the
    // replacement below relies on that.
    QList<CallParticipant> entries{entry(kMe, "JOINED")};
    for (const QString& id : invited)
        entries << entry(id, "INVITED", 1s);
    call->applyCallRecord(record(entries));
    EXPECT_EQ(ids(call->notJoinedUsers()), invited);
    // One joins, one more is invited later: the rest keep their places.
    entries[4] = entry("bob", "JOINED");
    entries << entry("abe", "INVITED", 1s);
    call->applyCallRecord(record(entries));
    EXPECT_EQ(ids(call->notJoinedUsers()), (QStringList{"zoe", "amy", "mia", "kai", "eve", "lin", "ned", "abe"}));
}

TEST_F(GroupCallRecordsTest, ARecordParticipantsSummary)
{
    struct Case {
        const char* name;
        std::optional<UserBriefDto> user;
        QString id;
        QString name_;
        QString avatar;
        bool deleted;
    };
    auto brief = [](std::optional<QString> id, std::optional<QString> nickname, std::optional<QString> displayName,
                    bool deleted) {
        UserBriefDto user;
        user.id = id;
        user.nickname = nickname;
        user.displayName = displayName;
        // The picture is set even for a deleted user, so the empty avatar expected there shows
        // that the summary drops it.
        user.avatarUrl = QStringLiteral("https://a/p.png");
        if (deleted)
            user.deletedAt = QDateTime::currentDateTimeUtc();
        return user;
    };
    const Case cases[] = {
        {"display name", brief("u1", "nick", "Dana", false), "u1", "Dana", "https://a/p.png", false},
        {"nickname", brief("u1", "nick", std::nullopt, false), "u1", "nick", "https://a/p.png", false},
        {"the user's id", brief("u1", std::nullopt, std::nullopt, false), "u1", "u1", "https://a/p.png", false},
        {"the userId", brief(std::nullopt, std::nullopt, std::nullopt, false), "uid", "uid", "https://a/p.png", false},
        {"deleted", brief("u1", "nick", "Dana", true), "u1", "", "", true},
        {"no user", std::nullopt, "uid", "uid", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer id is "uid" in every case. An expected "u1" therefore shows that the nested
        // user's id wins, and "uid" that the outer one stands in when the nested user or its id is
        // missing.
        CallParticipant participant = entry("uid", "JOINED");
        participant.user = c.user;
        const UserSummary summary = groupCallParticipantSummary(participant);
        EXPECT_EQ(summary->id, c.id);
        EXPECT_EQ(summary->displayName, c.name_);
        EXPECT_EQ(summary->avatarUrl, c.avatar);
        EXPECT_EQ(summary->deleted, c.deleted);
        EXPECT_FALSE(summary->online);
    }
}

TEST_F(GroupCallRecordsTest, TheTitleFollowsTheGroupsCurrentName)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<std::optional<QString>>()> loader;
        QString title;
        bool unavailableLine;
    };
    const Case cases[] = {
        {"a new name", &renamed, "Night shift", false},
        {"no name", &blank, "Team", false},
        {"no answer", &unreachable, "Team", true},
        {"no loader", {}, "Team", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::LogCapture log;
        GroupCallDependencies deps;
        deps.sfu = sfu;
        deps.clock = clock;
        GroupCallArgs args;
        args.conversationId = QStringLiteral("group-1");
        args.title = QStringLiteral(" Team ");
        args.groupNameLoader = c.loader;
        auto call = GroupCall::create(deps, args);
        calls.push_back(call);
        // The loader's answer arrives through the event loop. A usable name replaces the given
        // title and is trimmed; with none, the given " Team " is used, trimmed as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(call->title(), c.title);
        EXPECT_EQ(call->myUserId(), std::nullopt) << "no user service";
        // A loader that answers with no name is a normal result and logs nothing; the line belongs
        // to the one that throws.
        EXPECT_EQ(log.contains("[GroupCall] Group name unavailable: offline"), c.unavailableLine)
            << log.lines().join('|').toStdString();
    }
}

TEST(GroupCallFullTest, TheFullCallTestReadsEveryPlaceOfTheBody)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool full;
    };
    // The marker counts in the known places, in any letter case and inside a longer text. Under
    // "details" it does not count, so a body that parses as an object is not simply searched as
    // text.
    const Case cases[] = {
        {"code", R"({"code":"CALL_FULL"})", true},
        {"code in lower case", R"({"code":"call_full"})", true},
        {"error text", R"({"error":"Call_Full now"})", true},
        {"message", R"({"message":"the call_full limit"})", true},
        {"error map code", R"({"error":{"code":"call_full"}})", true},
        {"error map message", R"({"error":{"message":"CALL_FULL"}})", true},
        {"other code", R"({"code":"CALL_RUNNING","message":"busy"})", false},
        {"a nested code elsewhere", R"({"details":{"code":"CALL_FULL"}})", false},
        {"a text body", R"("CALL_FULL")", true},
        {"plain text", "call_full", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpError error(HttpFailureKind::BadResponse);
        QJsonParseError parse;
        // Qt's parser takes an object or an array at the top level, so the body is wrapped in
        // brackets and read back as element 0; this lets the bare string "CALL_FULL" parse. The
        // text call_full without quotes fails to parse and leaves the data undefined, so the raw
        // body has to decide. An empty body is kept undefined explicitly, because "[]" would parse
        // without an error.
        const QJsonDocument document = QJsonDocument::fromJson("[" + c.body + "]", &parse);
        const QJsonValue data = parse.error == QJsonParseError::NoError && !c.body.isEmpty()
                                    ? document.array().at(0)
                                    : QJsonValue(QJsonValue::Undefined);
        error.withResponse(403, c.body, data, {});
        EXPECT_EQ(isCallFullError(error), c.full);
        // The overload for a caught exception must agree with the one for the error itself.
        EXPECT_EQ(isCallFullError(std::make_exception_ptr(error)), c.full);
    }
    EXPECT_FALSE(isCallFullError(std::make_exception_ptr(std::runtime_error("CALL_FULL"))))
        << "only a failed request's body counts";
}

TEST(GroupCallStatusTest, StatusNames)
{
    EXPECT_EQ(toString(GroupCallStatus::idle), "GroupCallStatus.idle");
    EXPECT_EQ(toString(GroupCallStatus::requestingPermission), "GroupCallStatus.requestingPermission");
    EXPECT_EQ(toString(GroupCallStatus::failed), "GroupCallStatus.failed");
    EXPECT_EQ(toString(GroupConnectionQuality::reconnecting), "GroupConnectionQuality.reconnecting");
}

}  // namespace
}  // namespace quillo
