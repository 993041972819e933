// The contact, user, group and auth repositories against the reference server.
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/auth_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/repository_errors.h"
#include "tests/support/run_task.h"
#include "tests/transport/repositories/chat_world.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

GroupConversation groupDetailToConversationForTest(const ConversationDetailDto& detail, const QString& ownUserId)
{
    return groupDetailToConversation(detail, ownUserId, QStringLiteral("https://api.test/"));
}

// Counts the requests of the client to one path, whatever became of them.
class PathCounter : public HttpInterceptor {
public:
    explicit PathCounter(QString path) : path_(std::move(path)) {}
    // Counts first and then returns nullopt, which lets the request go on to the server. A try
    // that later times out has therefore been counted already. The path must match exactly.
    QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override
    {
        if (options.path == path_)
            ++count;
        co_return std::nullopt;
    }
    int count = 0;

private:
    QString path_;
};

// Keeps each merge as an entry of its own, so a test can tell one call for two friends from two
// calls. The optional value also separates a friend listed without a remark from a friend who was
// not listed.
class RecordingRemarks : public FriendRemarkSink {
public:
    QCoro::Task<void> mergeRemarks(QMap<QString, std::optional<QString>> remarks) override
    {
        merged.append(remarks);
        co_return;
    }
    QList<QMap<QString, std::optional<QString>>> merged;
};

class ContactRepositoriesTest : public ChatWorldTest {
protected:
    // The base setup has to run first, because it creates the api that both repositories are built
    // on. The remark sink already exists by then through its member initializer.
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        friends = std::make_unique<FriendsRepository>(api, remarks);
        groups = std::make_unique<GroupRepository>(api, client, store);
    }

    // The newest recorded request to the path. last() needs a list that is not empty, so call this
    // after the request has been made.
    QJsonObject lastTo(const QString& path) { return admin.requestsTo(scope, path).last().toObject(); }
    // Seeds a group and returns its id. Without features the key is left out of the spec
    // altogether, rather than sent as an empty object.
    QString groupOf(const QStringList& members, const QJsonObject& features = {})
    {
        QJsonObject spec{{QStringLiteral("type"), QStringLiteral("GROUP")},
                         {QStringLiteral("name"), QStringLiteral("Crew")},
                         {QStringLiteral("members"), QJsonArray::fromStringList(members)}};
        if (!features.isEmpty())
            spec.insert(QStringLiteral("features"), features);
        return world.addConversation(spec).id;
    }

    std::shared_ptr<RecordingRemarks> remarks = std::make_shared<RecordingRemarks>();
    std::unique_ptr<FriendsRepository> friends;
    std::unique_ptr<GroupRepository> groups;
};

// Covers one friends page from seeding to display: a remark replaces the display name, and the
// same page is passed on to the remark sink.
TEST_F(ContactRepositoriesTest, FriendsPagesSyncRemarksAndBecomeSummaries)
{
    const QStringList others = world.addUsers({QStringLiteral("Ann"), QStringLiteral("Bob")});
    // Me is side "a" of both friendships, so remarkOfA is the name me gave Ann. Bob's entry
    // carries no remark.
    world.seed(QJsonObject{{QStringLiteral("friends"),
                            QJsonArray{QJsonObject{{QStringLiteral("a"), me},
                                                   {QStringLiteral("b"), others[0]},
                                                   {QStringLiteral("remarkOfA"), QStringLiteral("Annie")}},
                                       QJsonObject{{QStringLiteral("a"), me}, {QStringLiteral("b"), others[1]}}}}});
    const FriendsPageResult page = runTask(friends->listFriends());
    ASSERT_EQ(page.friends.size(), 2);
    EXPECT_EQ(userDisplayName(page.friends[0], TextLanguage::English), QStringLiteral("Annie"));
    EXPECT_EQ(userDisplayName(page.friends[1], TextLanguage::English), QStringLiteral("Bob"));
    // Two friends fit in the page of 50 that is asked for, so there is no next cursor.
    EXPECT_EQ(page.nextCursor, std::nullopt);
    ASSERT_EQ(remarks->merged.size(), 1);
    EXPECT_EQ(remarks->merged[0].value(others[0]), QStringLiteral("Annie"));
    // contains() is checked first because value() gives nullopt for a missing key as well.
    // Together the two lines show that Bob was merged with an explicit "no remark".
    EXPECT_TRUE(remarks->merged[0].contains(others[1]));
    EXPECT_EQ(remarks->merged[0].value(others[1]), std::nullopt);
    EXPECT_EQ(lastTo(QStringLiteral("/api/friends")).value(QStringLiteral("search")).toString(),
              QStringLiteral("?limit=50"));

    RecordingRemarks direct;
    FriendItem blank;
    blank.user.id = QStringLiteral("  ");
    blank.remark = QStringLiteral("x");
    // The sink lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local variable. The repository is a temporary and is gone before
    // the sink.
    FriendsRepository(api, std::shared_ptr<FriendRemarkSink>(&direct, [](FriendRemarkSink*) {})).syncRemarks({blank});
    EXPECT_TRUE(direct.merged.value(0).isEmpty()) << "items without a user id are skipped";
}

// Walks requests through accept, remove and decline. All users share one api, so the stored
// session decides who is acting, and each signInAs has to come before the calls made in that
// user's name.
TEST_F(ContactRepositoriesTest, RequestsShowTheOtherPartyAndCanBeAnswered)
{
    const QString ann = world.addUsers({QStringLiteral("Ann")}).value(0);
    signInAs(ann);
    const FriendRequest sent = runTask(api->sendFriendRequest(FriendRequestBody{me, QStringLiteral("hi")}));
    // Back to me before listing, since Ann's request is incoming only from the receiver's side.
    signInAs(me);
    const QList<FriendRequestEntry> incoming = runTask(friends->listRequests(FriendRequestDirection::Incoming));
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming[0].id, sent.id);
    EXPECT_EQ(incoming[0].user->id, ann) << "the sender of an incoming request";
    EXPECT_EQ(incoming[0].message, QStringLiteral("hi"));
    EXPECT_EQ(lastTo(QStringLiteral("/api/friends/requests")).value(QStringLiteral("search")).toString(),
              QStringLiteral("?direction=incoming"));
    // The id Ann got when sending is the one me accepts by, so both sides refer to the same
    // request.
    EXPECT_EQ(runTask(friends->acceptRequest(sent.id)).status, QStringLiteral("ACCEPTED"));
    EXPECT_EQ(runTask(friends->listFriends()).friends.value(0)->id, ann);
    runTask(friends->removeFriend(ann));
    EXPECT_TRUE(runTask(friends->listFriends()).friends.isEmpty());

    const QString bob = world.addUsers({QStringLiteral("Bob")}).value(0);
    runTask(api->sendFriendRequest(FriendRequestBody{bob, std::nullopt}));
    const QList<FriendRequestEntry> outgoing = runTask(friends->listRequests(FriendRequestDirection::Outgoing));
    ASSERT_EQ(outgoing.size(), 1);
    EXPECT_EQ(outgoing[0].user->id, bob) << "the receiver of an outgoing request";
    // The receiver is the one who answers, so Bob has to be signed in before the request is
    // declined.
    signInAs(bob);
    runTask(friends->declineRequest(outgoing[0].id));
    EXPECT_THROW(runTask(friends->acceptRequest(outgoing[0].id)), HttpError) << "already answered";
}

// Checks blocking, then the common groups twice: once from seeded data, and once from a canned
// answer holding items that the seeded groups do not produce.
TEST_F(ContactRepositoriesTest, BlockAndCommonGroups)
{
    const QString ann = world.addUsers({QStringLiteral("Ann")}).value(0);
    runTask(BlockRepository(api).block(ann));
    EXPECT_EQ(runTask(UsersRepository(api).getUser(ann)).user.relationship, QStringLiteral("BLOCKED"));

    const QString shared = groupOf({me, ann});
    // A group without me. It must stay out of the result, which is why one group and a total of 1
    // are expected below.
    groupOf({ann});
    const CommonGroupsResult common = runTask(UsersRepository(api).listCommonGroups(ann));
    ASSERT_EQ(common.groups.size(), 1);
    EXPECT_EQ(common.groups[0]->id, shared);
    EXPECT_EQ(common.total, 1);

    // Three items of which one survives: "group" matches in lower case too, while "DIRECT" and the
    // item without a type are dropped.
    const QJsonArray items{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("g1")}, {QStringLiteral("type"), QStringLiteral("group")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}, {QStringLiteral("type"), QStringLiteral("DIRECT")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("x1")}}};
    admin.respond(scope, "GET", QStringLiteral("/api/users/") + ann + QStringLiteral("/common-groups"), 200,
                  QJsonObject{{QStringLiteral("items"), items},
                              {QStringLiteral("total"), 9},
                              {QStringLiteral("nextCursor"), QStringLiteral("n")}});
    const CommonGroupsResult canned = runTask(UsersRepository(api).listCommonGroups(ann, QStringLiteral("c"), 5));
    ASSERT_EQ(canned.groups.size(), 1) << "only items of type GROUP";
    EXPECT_EQ(canned.groups[0]->id, QStringLiteral("g1"));
    // The total is the server's figure and is not recounted after filtering: 9 is kept although
    // one group is left.
    EXPECT_EQ(canned.total, 9);
    EXPECT_EQ(canned.nextCursor, QStringLiteral("n"));
}

// With 44 seeded users plus me the group has 45 members, which takes pages of 20, 20 and 5.
TEST_F(ContactRepositoriesTest, AllMembersOverPagesOfTwenty)
{
    QStringList names;
    for (int i = 0; i < 44; ++i)
        names << QStringLiteral("M%1").arg(i);
    QStringList members = world.addUsers(names);
    members.prepend(me);
    const QString group = groupOf(members);
    const QSet<QString> ids = runTask(groups->listAllMembers(group));
    EXPECT_EQ(ids.size(), 45);
    // Comparing sets ignores the order in which the pages delivered the members, and shows that no
    // id was lost or made up.
    EXPECT_EQ(ids, QSet<QString>(members.begin(), members.end()));
    const QJsonArray pages =
        admin.requestsTo(scope, QStringLiteral("/api/groups/") + group + QStringLiteral("/members"));
    // Exactly three requests: the first has no cursor, and the next two carry 20 and 40. A fourth
    // would mean the loop went on after the last page.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].toObject().value(QStringLiteral("search")).toString(), QStringLiteral("?limit=20"));
    EXPECT_EQ(pages[1].toObject().value(QStringLiteral("search")).toString(), QStringLiteral("?cursor=20&limit=20"));
    EXPECT_EQ(pages[2].toObject().value(QStringLiteral("search")).toString(), QStringLiteral("?cursor=40&limit=20"));
    EXPECT_EQ(pages[0].toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("en"));
}

// Runs listAllMembers over canned pages. The number of distinct ids has to reach the total given
// by the first page, or the call fails instead of returning part of the list.
TEST_F(ContactRepositoriesTest, AllMembersStopsOnARepeatedCursorAndFailsShort)
{
    // Builds one list item with its id under "userId" or, when asUserId is false, under "id".
    auto member = [](const char* id, bool asUserId = true) {
        return asUserId ? QJsonObject{{QStringLiteral("userId"), QString::fromLatin1(id)}}
                        : QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)}};
    };
    struct Case {
        const char* name;
        QList<QJsonObject> pages;
        // The expected number of distinct ids; nullopt means a StateError is expected.
        std::optional<int> ids;  // none: fails
    };
    // In the first case " x " counts as the "x" already used, so loading ends with a, b and c: 3
    // ids against a total of 4, a failure. In the second, a, a and b make 2 distinct ids against
    // 3, also a failure. In the third, a and b meet the first total of 2; the blank id adds
    // nothing, and the 50 on the second page must not turn success into failure.
    const std::vector<Case> cases{
        {"a repeated cursor ends the loop",
         {QJsonObject{{QStringLiteral("items"), QJsonArray{member("a"), member("b")}},
                      {QStringLiteral("total"), 4},
                      {QStringLiteral("nextCursor"), QStringLiteral("x")}},
          QJsonObject{{QStringLiteral("items"), QJsonArray{member("c")}},
                      {QStringLiteral("total"), 9},
                      {QStringLiteral("nextCursor"), QStringLiteral(" x ")}}},
         std::nullopt},
        {"duplicates count once",
         {QJsonObject{{QStringLiteral("items"), QJsonArray{member("a"), member("a"), member(" b ", false)}},
                      {QStringLiteral("total"), 3}}},
         std::nullopt},
        {"ids from userId, else id, blanks skipped; later totals ignored",
         {QJsonObject{{QStringLiteral("items"), QJsonArray{member("a"), member("b", false), member("  ")}},
                      {QStringLiteral("total"), 2},
                      {QStringLiteral("nextCursor"), QStringLiteral("y")}},
          QJsonObject{{QStringLiteral("items"), QJsonArray{}}, {QStringLiteral("total"), 50}}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pages are registered before the call, in the order in which the client is to fetch
        // them.
        for (const QJsonObject& page : c.pages)
            admin.respond(scope, "GET", "/api/groups/g1/members", 200, page);
        try {
            const QSet<QString> ids = runTask(groups->listAllMembers(QStringLiteral("g1")));
            // Asserted rather than expected, because the next line dereferences the optional. By
            // default a failed assertion returns from the test body and does not throw, so the
            // catch below does not see it.
            ASSERT_TRUE(c.ids.has_value()) << "the list did not fail";
            EXPECT_EQ(ids.size(), *c.ids);
        } catch (const StateError& error) {
            EXPECT_FALSE(c.ids.has_value());
            EXPECT_STREQ(error.what(), "Could not load the complete group member list.");
        }
    }
}

// A flag is kept when its entry is an object whose "effective" is a real boolean; other shapes are
// dropped and do not count as false.
TEST_F(ContactRepositoriesTest, FeaturesKeepOnlyEffectiveTruthValues)
{
    // Of four entries two remain. "wallet" is true although "granted" is false, and "calls" stays
    // as an explicit false. "bare" is not an object, and "texty" holds the string "true" rather
    // than a boolean.
    const QJsonObject features{
        {QStringLiteral("wallet"),
         QJsonObject{{QStringLiteral("effective"), true}, {QStringLiteral("granted"), false}}},
        {QStringLiteral("calls"), QJsonObject{{QStringLiteral("effective"), false}}},
        {QStringLiteral("bare"), true},
        {QStringLiteral("texty"), QJsonObject{{QStringLiteral("effective"), QStringLiteral("true")}}}};
    const QString group = groupOf({me}, features);
    const QMap<QString, bool> flags = runTask(groups->getFeatures(group));
    EXPECT_EQ(flags, (QMap<QString, bool>{{QStringLiteral("wallet"), true}, {QStringLiteral("calls"), false}}));
    const QJsonObject request = lastTo(QStringLiteral("/api/groups/") + group + QStringLiteral("/features"));
    EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("en"))
        << "the UI language, from the language step";

    // No "features" key, "features" as an array, and an array as the whole answer: each reads as
    // no flags and not as an error.
    for (const QJsonValue& answer :
         {QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{QStringLiteral("features"), QJsonArray{}}}),
          QJsonValue(QJsonArray{})}) {
        // The canned path is the encoded one. An unencoded "g/1" would give the path one more
        // segment and miss this answer.
        admin.respond(scope, "GET", "/api/groups/g%2F1/features", 200, answer);
        EXPECT_TRUE(runTask(groups->getFeatures(QStringLiteral("g/1"))).isEmpty());
    }
    EXPECT_EQ(countOf(QStringLiteral("/api/groups/g%2F1/features")), 3) << "the id stays one segment";
    // Percent-encoding leaves dots as they are, so ".." would still mean the parent segment in a
    // path. It is refused with an exception instead.
    EXPECT_THROW(runTask(groups->getFeatures(QStringLiteral(".."))), std::invalid_argument);
}

// Checks the mapping of a group twice: from a seeded conversation through the server, then from a
// hand-built DTO for combinations of role and creator.
TEST_F(ContactRepositoriesTest, DetailBuildsTheGroupWithRolesAndOwner)
{
    const QStringList others = world.addUsers({QStringLiteral("Ann"), QStringLiteral("Bob")});
    // The order of the members matters: the first one, Ann, is expected as owner below. Me is made
    // admin by the separate list, and the blank name forces the fallback.
    const QString group =
        world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                         {QStringLiteral("name"), QStringLiteral("  ")},
                                         {QStringLiteral("members"), QJsonArray{others[0], me, others[1]}},
                                         {QStringLiteral("admins"), QJsonArray{me}}})
            .id;
    const GroupConversation detail = runTask(groups->getDetail(group, QStringLiteral("zh-CN")));
    EXPECT_EQ(detail->id, group);
    // The fallback name is "Group" even though the request asks for zh-CN.
    EXPECT_EQ(detail->name, QStringLiteral("Group"));
    EXPECT_EQ(detail->ownerId, others[0]);
    EXPECT_EQ(detail.myRole(), GroupRole::Admin);
    EXPECT_EQ(detail.roleOf(others[1]), GroupRole::Member);
    EXPECT_EQ(detail->members.size(), 3);
    EXPECT_EQ(detail->memberCount, 3);
    EXPECT_TRUE(detail->settings.historyVisibleToNewMembers);
    EXPECT_EQ(detail->settings.editInfo, GroupPermission::Admins);
    EXPECT_EQ(detail->settings.redPackets, GroupPermission::Admins) << "none reads as admins";
    EXPECT_EQ(lastTo(QStringLiteral("/api/conversations/") + group)
                  .value(QStringLiteral("headers"))
                  .toObject()
                  .value(QStringLiteral("lang"))
                  .toString(),
              QStringLiteral("zh-CN"));

    ConversationDetailDto canned;
    canned.id = QStringLiteral("g");
    canned.myRole = QStringLiteral("OWNER");
    canned.createdById = QStringLiteral("someone");
    canned.avatarUrl = QStringLiteral("/g.png");
    // A mute end that is set, here to the current moment, is enough for the group to read as muted
    // below.
    canned.mutedUntil = QDateTime::currentDateTimeUtc();
    // The role decides over the creator: with OWNER the owner is me, although createdById names
    // someone else.
    EXPECT_EQ(groupDetailToConversationForTest(canned, me)->ownerId, me);
    canned.myRole = QStringLiteral("MEMBER");
    // The reverse case: the creator is me but the role says MEMBER, so the owner id is left empty
    // rather than guessed.
    canned.createdById = me;
    const GroupConversation notOwner = groupDetailToConversationForTest(canned, me);
    EXPECT_EQ(notOwner->ownerId, QString()) << "named owner but told another role";
    EXPECT_EQ(notOwner->avatarUrl, QStringLiteral("https://api.test/g.png"));
    EXPECT_TRUE(notOwner->muted);
}

// Each option is set to a value of its own, so a mix-up between parameters would show in the
// recorded request.
TEST_F(ContactRepositoriesTest, MemberQueriesSendTheCallersChoices)
{
    admin.respond(scope, "GET", "/api/groups/g1/members", 200, QJsonObject{{QStringLiteral("total"), 0}});
    MemberListOptions options;
    options.notInCall = QStringLiteral("call-1");
    options.online = true;
    options.q = QStringLiteral("an");
    options.lang = QStringLiteral("zh-CN");
    options.limit = 40;
    // The cursor comes first and the group id second. Both are strings, so the compiler would not
    // notice a swap.
    runTask(groups->memberListQuery(QStringLiteral("c9"), QStringLiteral("g1"), options));
    const QJsonObject request = lastTo(QStringLiteral("/api/groups/g1/members"));
    // Comparing the whole string also fixes the order of the parameters. The language is missing
    // from it because it travels in the header checked next.
    EXPECT_EQ(request.value(QStringLiteral("search")).toString(),
              QStringLiteral("?q=an&notInCall=call-1&online=true&cursor=c9&limit=40"));
    EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("zh-CN"));
}

// A list call makes up to three tries when the answer is late. The counter adds up over the whole
// test, so the expected values run 3, 6 and 7.
TEST_F(ContactRepositoriesTest, CountriesRetryTimeOutsTwiceAndFailOnTheThird)
{
    // The server's delay of 1000 ms is longer than the 250 ms limit but well below the 2000 ms
    // ones, so a slow answer ends as a receive timeout.
    client->setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                        std::chrono::milliseconds(250));
    auto calls = std::make_shared<PathCounter>(QStringLiteral("/api/auth/countries"));
    // Added to the client beneath api, so it sees the repository's repeated tries one by one and
    // not just the outer call.
    client->addInterceptor(calls);
    AuthRepository auth(api);
    // Delays the next answers to the countries path; "times" sets how many requests the rule
    // covers.
    const auto slow = [&](int times) {
        admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                         {QStringLiteral("path"), QStringLiteral("/api/auth/countries")},
                                         {QStringLiteral("delayMs"), 1000},
                                         {QStringLiteral("times"), times}});
    };
    // Two tries time out and the third is answered at once: 3 requests and a filled list.
    slow(2);
    const QList<CountryDto> countries = runTask(auth.listCountries(QStringLiteral("zh-CN")));
    EXPECT_FALSE(countries.isEmpty());
    EXPECT_EQ(calls->count, 3);

    // Now all three tries are late, so the last timeout reaches the caller and the count goes from
    // 3 to 6.
    slow(3);
    try {
        runTask(auth.listCountries(QStringLiteral("en")));
        FAIL() << "the list arrived";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpFailureKind::ReceiveTimeout);
    }
    EXPECT_EQ(calls->count, 6);

    admin.respond(scope, "GET", "/api/auth/countries", 500, QJsonObject{});
    EXPECT_THROW(runTask(auth.listCountries(QStringLiteral("en"))), HttpError);
    EXPECT_EQ(calls->count, 7) << "an error answer is not tried again";
}

// Follows failures through the auth and recovery repositories: HTTP errors become
// AuthRequestError, with the server's message if there is one and a fixed text otherwise.
TEST_F(ContactRepositoriesTest, AuthCallsTurnHttpErrorsIntoAuthRequestErrors)
{
    // A full refusal, with a code, a message for the user and one error tied to a field. The
    // checks below find each part again on the thrown error.
    const QJsonObject refusal{
        {QStringLiteral("code"), QStringLiteral("VALIDATION_ERROR")},
        {QStringLiteral("message"), QStringLiteral("Check the number")},
        {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("phoneNumber")},
                                                          {QStringLiteral("message"), QStringLiteral("too short")}}}}};
    admin.respond(scope, "POST", "/api/auth/login", 400, refusal);
    AuthRepository auth(api);
    try {
        runTask(auth.login(
            LoginRequest{QStringLiteral("CN"), QStringLiteral("1"), QStringLiteral("pw"), std::nullopt, std::nullopt}));
        FAIL() << "signed in";
    } catch (const AuthRequestError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Check the number"));
        EXPECT_EQ(error.fieldErrors().value(QStringLiteral("phoneNumber")), QStringLiteral("too short"));
        EXPECT_EQ(error.apiError()->statusCode(), 400);
        EXPECT_EQ(toApiError(error)->code(), QStringLiteral("VALIDATION_ERROR"));
    }
    // The body is empty, so there is no server message to show and the repository's fallback text
    // is used.
    admin.respond(scope, "POST", "/api/auth/login", 503, QJsonObject{});
    try {
        runTask(auth.login(LoginRequest{}));
        FAIL() << "signed in";
    } catch (const AuthRequestError& error) {
        EXPECT_EQ(error.message(), AuthRepository::kFallbackMessage);
    }
    // The status is 200 but the body lacks the rest of a login answer, so reading it fails. That
    // is not an HTTP error and is therefore not wrapped.
    admin.respond(scope, "POST", "/api/auth/login", 200,
                  QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("d")}});
    EXPECT_THROW(runTask(auth.login(LoginRequest{})), JsonFormatError) << "a reader's failure passes unchanged";

    PasswordRecoveryRepository recovery(api);
    admin.respond(scope, "POST", "/api/auth/password/forgot", 200,
                  QJsonObject{{QStringLiteral("expiresInSeconds"), 300}, {QStringLiteral("resendAfterSeconds"), 60}});
    // Four strings in a row: country, language, phone number and tenant code. The second goes into
    // the lang header, which is why the exact comparison of the body below has three keys.
    EXPECT_EQ(runTask(recovery.forgotPassword(QStringLiteral("CN"), QStringLiteral("zh-CN"), QStringLiteral("138"),
                                              QStringLiteral("T")))
                  .expiresInSeconds,
              300);
    const QJsonObject forgot = lastTo(QStringLiteral("/api/auth/password/forgot"));
    EXPECT_EQ(forgot.value(QStringLiteral("body")).toObject(),
              (QJsonObject{{QStringLiteral("country"), QStringLiteral("CN")},
                           {QStringLiteral("phoneNumber"), QStringLiteral("138")},
                           {QStringLiteral("tenantCode"), QStringLiteral("T")}}));
    EXPECT_EQ(forgot.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("zh-CN"));
    // Password recovery has a fallback text of its own, so the empty answer is checked against
    // that constant and not the one for login.
    admin.respond(scope, "POST", "/api/auth/password/reset", 422, QJsonObject{});
    try {
        runTask(recovery.resetPassword(ResetPasswordRequest{}));
        FAIL() << "reset";
    } catch (const AuthRequestError& error) {
        EXPECT_EQ(error.message(), PasswordRecoveryRepository::kFallbackMessage);
    }
}

}  // namespace
