// The participants source of a group chat's ongoing-call banner: the joined
// people of a record, and the source following calls that the reference
// server holds (over the sealed transport): terminal records, a ringing call
// nobody joined, the last one leaving, overlapping reloads, a failed reload
// and the dispose.

#include "lib/base/service_locator.h"
#include "lib/calls/call_repository.h"
#include "lib/group_calls/group_calls_registration.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Tests the source behind the ongoing-call banner, first its rule for who counts as joined and
// then its life against the reference server. A test seeds a call record, points the source at it
// with setCall(), changes the record on the server and runs refresh(). The outcome is read from
// callId(), participants(), seenJoined() and generation(), while a signal spy counts how often the
// owner is told. Several tests compare counts taken before and after a step, so the order of
// reading a count and acting matters. This limit bounds the waits for the server and the reloads.
constexpr auto kLong = std::chrono::seconds(15);

// A null pointer leaves the field unset while an empty string sets it to empty, so the tests can
// tell a missing id from a blank one.
CallParticipant participant(const char* userId, const char* status, std::optional<UserBriefDto> user = std::nullopt)
{
    CallParticipant entry;
    if (userId)
        entry.userId = QString::fromUtf8(userId);
    if (status)
        entry.status = QString::fromUtf8(status);
    entry.user = std::move(user);
    return entry;
}

// Here too nullopt means the field is absent and QString() means it is present but empty. A
// deleted person is one whose deletedAt is set; the moment itself is not checked.
UserBriefDto brief(std::optional<QString> displayName, std::optional<QString> nickname,
                   std::optional<QString> avatarUrl = std::nullopt, bool deleted = false)
{
    UserBriefDto user;
    user.displayName = std::move(displayName);
    user.nickname = std::move(nickname);
    user.avatarUrl = std::move(avatarUrl);
    if (deleted)
        user.deletedAt = QDateTime::currentDateTimeUtc();
    return user;
}

// The name is the display name, else the nickname, else the user id, and an empty string counts as
// absent. So u2 with an empty display name becomes "bobby", and u3 with no display name and an
// empty nickname becomes "u3". A deleted person stays in the list but loses name and picture: u8
// goes in as "Deleted" with d.png and comes out with both empty.
TEST(OngoingCallParticipantsRules, OnlyJoinedPeopleWithAnIdInRecordOrderNamedByTheirOwnName)
{
    CallRecord call;
    call.participants = {
        participant("u1", "JOINED", brief(QStringLiteral("Ann"), QStringLiteral("annie"), QStringLiteral("a.png"))),
        participant("u2", "joined", brief(QString(), QStringLiteral("bobby"))),
        participant("u3", "JOINED", brief(std::nullopt, QString())),
        participant("u4", "JOINED"),
        participant("u5", "INVITED", brief(QStringLiteral("Invited"), std::nullopt)),
        participant("u6", "LEFT", brief(QStringLiteral("Gone"), std::nullopt)),
        participant("", "JOINED", brief(QStringLiteral("No id"), std::nullopt)),
        participant(nullptr, "JOINED", brief(QStringLiteral("Missing id"), std::nullopt)),
        participant("u7", nullptr, brief(QStringLiteral("No status"), std::nullopt)),
        participant("u8", "JOINED", brief(QStringLiteral("Deleted"), std::nullopt, QStringLiteral("d.png"), true)),
    };
    struct Expected {
        const char* id;
        const char* name;
        const char* avatar;
        bool deleted;
    };
    // Five of the ten entries remain. INVITED, LEFT, a missing status, an empty id and a missing
    // id each remove one, while the lower case "joined" of u2 still counts.
    const QList<Expected> expected = {
        {"u1", "Ann", "a.png", false}, {"u2", "bobby", "", false}, {"u3", "u3", "", false},
        {"u4", "u4", "", false},       {"u8", "", "", true},
    };
    const QList<UserSummary> joined = OngoingCallParticipants::joinedParticipantsOf(call);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(joined.size(), expected.size());
    for (qsizetype i = 0; i < joined.size(); ++i) {
        const UserSummary& user = joined.at(i);
        EXPECT_EQ(user->id, expected.at(i).id) << i;
        EXPECT_EQ(user->displayName, expected.at(i).name) << i;
        EXPECT_EQ(user->avatarUrl, expected.at(i).avatar) << i;
        EXPECT_EQ(user->deleted, expected.at(i).deleted) << i;
        EXPECT_FALSE(user->online) << i;
        EXPECT_FALSE(user->remark.has_value()) << i;
        EXPECT_FALSE(user->relationship.has_value()) << i << ": nobody is a friend here";
    }
}

// Gives each test a group of Alice and Bob and a source that reads calls through Alice's api. The
// helpers change the call on the server and count the source's requests for it.
class OngoingCallParticipantsTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        groupId = world
                      .addConversation(QJsonObject{{"type", "GROUP"},
                                                   {"name", "Climbers"},
                                                   {"members", QJsonArray{aliceId, bobId}},
                                                   {"owner", aliceId}})
                      .id;
        source = std::make_shared<OngoingCallParticipants>(std::make_shared<CallRepository>(alice->api));
        // The spy is attached before any call is set, so its count includes the very first change.
        changes = std::make_unique<QSignalSpy>(source.get(), &ViewModelBase::changed);
    }
    void TearDown() override
    {
        // The spy goes before the object it watches, and the source is disposed and released
        // before the base class takes down the clients whose api it uses.
        changes.reset();
        source->dispose();
        source.reset();
        TwoClientChatTest::TearDown();
    }

    // Seeds one call in the group and returns the id the server gave it. A participant written
    // without a status counts as joined, which the tests use as the short form.
    QString seedCall(const QJsonArray& participants, const QString& status = QStringLiteral("ACTIVE"))
    {
        const QJsonObject call{{"conversationId", groupId}, {"status", status}, {"participants", participants}};
        return admin.call("POST", "/__admin/calls-meetings/seed", QJsonObject{{"calls", QJsonArray{call}}})
            .toObject()
            .value("calls")
            .toArray()
            .first()
            .toString();
    }
    // Changes the record on the server alone; a test then runs refresh() to have the source read
    // it.
    void changeCall(const QString& id, const QJsonObject& changes)
    {
        admin.call("POST", "/__admin/calls/" + id, changes);
    }
    int reads(const QString& id) { return requestCount("GET", "/api/calls/" + id); }
    // Follows the call and waits for the first reload's answer.
    void follow(const QString& id)
    {
        // The count is taken before setCall(), since that starts the request. Seeing the request
        // at the server does not yet mean that its answer was applied, so settle() follows.
        const int before = reads(id);
        source->setCall(id);
        ASSERT_TRUE(waitUntil([&] { return reads(id) == before + 1; }, kLong));
        settle();
    }
    QStringList ids() const
    {
        QStringList found;
        for (const UserSummary& user : source->participants())
            found << user->id;
        return found;
    }

    QString groupId;
    std::shared_ptr<OngoingCallParticipants> source;
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(OngoingCallParticipantsTest, ATerminalRecordDropsTheCallAtOnceWhateverItsCase)
{
    // The mixed spellings show that the status is compared without regard to case. One source
    // serves all four rounds, each starting after the previous call was dropped.
    for (const char* status : {"CANCELLED", "ended", "Missed", "REJECTED"}) {
        const QString id = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}}}, QString::fromUtf8(status));
        // Cleared per round, so that the two changes expected below belong to this call alone.
        changes->clear();
        source->setCall(id);
        // The id is there as soon as setCall() returns, before the server has answered; the
        // terminal status in the answer then removes it.
        EXPECT_EQ(source->callId(), id) << status;
        ASSERT_TRUE(waitUntil([&] { return !source->callId().has_value(); }, kLong)) << status;
        EXPECT_TRUE(source->participants().isEmpty()) << status;
        EXPECT_EQ(changes->count(), 2) << status << ": the new call, then its end";
    }
}

TEST_F(OngoingCallParticipantsTest, NobodyJoinedKeepsTheCallUntilSomebodyJoinedAndLeft)
{
    const QString id = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}, {"status", "INVITED"}},
                                           QJsonObject{{"userId", bobId}, {"status", "INVITED"}}});
    follow(id);
    EXPECT_EQ(source->callId(), id) << "a ringing call stays";
    EXPECT_TRUE(source->participants().isEmpty());
    EXPECT_FALSE(source->seenJoined());
    // One change comes from setCall() and one from the first answer, although that answer leaves
    // the list as empty as it was.
    EXPECT_EQ(changes->count(), 2) << "told, so that the banner shows its empty stack";

    // Bob joins: the source shows him with the server's name.
    changeCall(id, {{"participants", QJsonArray{QJsonObject{{"userId", aliceId}, {"status", "INVITED"}},
                                                QJsonObject{{"userId", bobId}, {"status", "JOINED"}}}}});
    runTask(source->refresh(), kLong);
    EXPECT_EQ(ids(), QStringList{bobId});
    EXPECT_TRUE(source->seenJoined());
    EXPECT_FALSE(source->participants().first()->displayName.isEmpty());

    // He leaves, and the reload finds nobody: the call is over here.
    changeCall(id, {{"participants", QJsonArray{QJsonObject{{"userId", aliceId}, {"status", "INVITED"}},
                                                QJsonObject{{"userId", bobId}, {"status", "LEFT"}}}}});
    // The same empty list that kept the call at first now ends it, because seenJoined() was true
    // when the answer came. The flag falls back to false together with the call, so that an
    // earlier call cannot end the next one.
    runTask(source->refresh(), kLong);
    EXPECT_FALSE(source->callId().has_value());
    EXPECT_TRUE(source->participants().isEmpty());
    EXPECT_FALSE(source->seenJoined());

    // A new call starts over: its first empty answer keeps it.
    const QString next = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}, {"status", "INVITED"}}});
    follow(next);
    EXPECT_EQ(source->callId(), next);
}

TEST_F(OngoingCallParticipantsTest, TheSameCallIsNotReloadedAndNoneStopsFollowing)
{
    const QString id = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}}, QJsonObject{{"userId", bobId}}});
    follow(id);
    EXPECT_EQ(ids(), (QStringList{aliceId, bobId}));
    // Both numbers are taken once the first reload has settled, so a repeated setCall() with the
    // same id has to leave them exactly as they are.
    const int generation = source->generation();
    const int changed = changes->count();
    source->setCall(id);
    settle();
    EXPECT_EQ(reads(id), 1);
    EXPECT_EQ(source->generation(), generation);
    EXPECT_EQ(changes->count(), changed);

    source->setCall(std::nullopt);
    EXPECT_TRUE(source->participants().isEmpty());
    // Stopping is told once. The list is emptied without asking the server, and the refresh() that
    // follows finds no call and sends nothing.
    EXPECT_EQ(changes->count(), changed + 1);
    runTask(source->refresh(), kLong);
    EXPECT_EQ(reads(id), 1) << "nothing is followed, nothing loads";
    source->setCall(std::nullopt);
    EXPECT_EQ(changes->count(), changed + 1) << "none again changes nothing";
}

TEST_F(OngoingCallParticipantsTest, OfTwoOverlappingReloadsOnlyTheSecondAnswerApplies)
{
    const QString id = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}}});
    follow(id);
    ASSERT_EQ(ids(), QStringList{aliceId});

    // The first reload reads the call as it is now but answers late; Bob
    // joins before the second one reads it.
    admin.addRule(scope, QJsonObject{{"method", "GET"}, {"path", "/api/calls/" + id}, {"holdAnswerMs", 900}});
    // A QCoro task starts running when it is called, so the request goes out here while the handle
    // is kept to be awaited later.
    auto first = source->refresh();
    // follow() made the first read and this reload makes the second. Waiting for it ensures that
    // the held answer was made with Alice alone, before Bob is added.
    ASSERT_TRUE(waitUntil([&] { return reads(id) == 2; }, kLong));
    changeCall(id, {{"participants", QJsonArray{QJsonObject{{"userId", aliceId}}, QJsonObject{{"userId", bobId}}}}});
    runTask(source->refresh(), kLong);
    EXPECT_EQ(ids(), (QStringList{aliceId, bobId}));
    // Taken after the newer answer was applied, so that a change caused by the late one would
    // show.
    const int changed = changes->count();
    // Awaiting the older reload to its end proves that its answer arrived and was ignored, not
    // that it was still on its way.
    runTask(std::move(first), kLong);
    EXPECT_EQ(ids(), (QStringList{aliceId, bobId})) << "the older answer is dropped";
    EXPECT_EQ(changes->count(), changed);

    // An answer for a call no longer followed is dropped as well.
    const QString other = seedCall(QJsonArray{QJsonObject{{"userId", bobId}}});
    // The answer for the first call is held while the source moves on to another one. If it were
    // applied, it would put Alice in place of Bob.
    admin.addRule(scope, QJsonObject{{"method", "GET"}, {"path", "/api/calls/" + id}, {"holdAnswerMs", 600}});
    auto late = source->refresh();
    follow(other);
    runTask(std::move(late), kLong);
    EXPECT_EQ(source->callId(), other);
    EXPECT_EQ(ids(), QStringList{bobId});
}

TEST_F(OngoingCallParticipantsTest, AFailedReloadIsLoggedAndKeepsWhatIsShown)
{
    const QString id = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}}, QJsonObject{{"userId", bobId}}});
    follow(id);
    ASSERT_EQ(source->participants().size(), 2);
    LogCapture log;
    // No delay, just a 500 answer for the next reload. The error stays inside refresh(), so the
    // task below completes normally and the source keeps its call and both people.
    hold("GET", "/api/calls/" + id, 0, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "boom"}});
    const int changed = changes->count();
    runTask(source->refresh(), kLong);
    const QStringList failures = log.startingWith("[OngoingCallParticipants] refresh failed: ");
    ASSERT_EQ(failures.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_GT(failures.first().size(), QStringLiteral("[OngoingCallParticipants] refresh failed: ").size())
        << "the error follows";
    EXPECT_EQ(source->callId(), id);
    EXPECT_EQ(source->participants().size(), 2);
    EXPECT_EQ(changes->count(), changed);
}

TEST_F(OngoingCallParticipantsTest, TheDisposeDropsARunningReloadAndEndsEverything)
{
    const QString id = seedCall(QJsonArray{QJsonObject{{"userId", aliceId}}});
    // The held answer leaves time to dispose the source while its reload is still running.
    hold("GET", "/api/calls/" + id, 400);
    source->setCall(id);
    const int generation = source->generation();
    source->dispose();
    // The dispose raises the generation, so the running reload belongs to an older one when its
    // answer comes.
    EXPECT_GT(source->generation(), generation);
    // The request still reaches the server after the dispose, so the empty list below does not
    // come from a reload that was never sent.
    ASSERT_TRUE(waitUntil([&] { return reads(id) == 1; }, kLong));
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(source->participants().isEmpty()) << "the answer came after the dispose";
    const int changed = changes->count();
    // A disposed source stays silent: even a new id brings no change signal.
    source->setCall(QStringLiteral("another"));
    EXPECT_EQ(changes->count(), changed);
}

TEST_F(OngoingCallParticipantsTest, TheLocatorMakesOneSourcePerChatOverTheCallRepository)
{
    auto& locator = ServiceLocator::instance();
    // The repository is in the locator before a source is asked for, as the source made there
    // reads its calls through it.
    locator.registerSingleton<CallRepository>(std::make_shared<CallRepository>(alice->api));
    registerGroupCallsServices();
    const auto first = locator.get<OngoingCallParticipants>();
    const auto second = locator.get<OngoingCallParticipants>();
    // Two requests give two objects, so one chat setting its call does not disturb another's.
    EXPECT_NE(first, second);
    const QString id = seedCall(QJsonArray{QJsonObject{{"userId", bobId}}});
    first->setCall(id);
    ASSERT_TRUE(waitUntil([&] { return first->participants().size() == 1; }, kLong));
    EXPECT_EQ(first->participants().first()->id, bobId);
    // Each source is disposed by whoever asked for it, here before the shared locator is emptied
    // for the tests that follow.
    first->dispose();
    second->dispose();
    locator.reset();
}

}  // namespace
}  // namespace quillo::testing
