// The endpoint rows of friends, blocks and users.
#include "lib/models/json_reader.h"
#include "tests/support/run_task.h"
#include "tests/transport/api/endpoint_table.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Rows with this value expect the header "en" although the fixture's UI language is "zh-CN", so
// they show that the method sets a language of its own. Rows that follow the UI language name
// kUiLanguage instead.
const QString kEn = QStringLiteral("en");

// Adds nothing to the fixture. It gives these tests a suite name of their own, while the signed-in
// client, checkRows and lastTo come from the base.
class ContactEndpointsTest : public EndpointTableTest {};

// Each answer must satisfy the reader of the method under test, because checkRows reports an
// exception from the call as a failure before it compares anything.
TEST_F(ContactEndpointsTest, RowsSendWhatTheTableFixes)
{
    // Answers the send and accept rows as it stands and the list row wrapped in an array, so one
    // object has to satisfy both the single reader and the list reader.
    const QJsonObject request{{QStringLiteral("id"), QStringLiteral("r1")},
                              {QStringLiteral("status"), QStringLiteral("PENDING")}};
    const QJsonArray users{QJsonObject{{QStringLiteral("id"), QStringLiteral("u2")}}};
    // The fields are filled by position: name, method, path, query, lang, body, answer, invoke.
    // Body and answer are both JSON values, so swapping them still compiles. The query is compared
    // as text, so "q=an&cursor=50&limit=50" fails if the same keys arrive in another order. An
    // Undefined body means that the server must log no body.
    checkRows({
        {"listFriends", "GET", "/api/friends", "q=an&cursor=50&limit=50", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return discard(api.listFriends(QStringLiteral("an"), QStringLiteral("50"), 50)); }},
        {"listFriends without a query", "GET", "/api/friends", "limit=50", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return discard(api.listFriends(std::nullopt, std::nullopt, 50)); }},
        {"listFriendRequests", "GET", "/api/friends/requests", "direction=outgoing", kEn, QJsonValue::Undefined,
         QJsonArray{request},
         [](ApiClient& api) { return discard(api.listFriendRequests(QStringLiteral("outgoing"))); }},
        {"sendFriendRequest", "POST", "/api/friends/requests", "", kEn,
         QJsonObject{{QStringLiteral("userId"), QStringLiteral("u2")}, {QStringLiteral("message"), QJsonValue::Null}},
         request,
         [](ApiClient& api) {
             // The unset message is sent as an explicit null, not left out. Dropping the key would
             // turn {"message":null,"userId":"u2"} into {"userId":"u2"} and fail the row.
             return discard(api.sendFriendRequest(FriendRequestBody{QStringLiteral("u2"), std::nullopt}));
         }},
        {"acceptFriendRequest", "POST", "/api/friends/requests/r1/accept", "", kEn, QJsonValue::Undefined, request,
         [](ApiClient& api) { return discard(api.acceptFriendRequest(QStringLiteral("r1"))); }},
        {"declineFriendRequest", "POST", "/api/friends/requests/r1/decline", "", kEn, QJsonValue::Undefined,
         QJsonObject{}, [](ApiClient& api) { return api.declineFriendRequest(QStringLiteral("r1")); }},
        {"cancelFriendRequest", "DELETE", "/api/friends/requests/r1", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return api.cancelFriendRequest(QStringLiteral("r1")); }},
        {"removeFriend", "DELETE", "/api/friends/u2", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return api.removeFriend(QStringLiteral("u2")); }},
        {"setFriendRemark", "PUT", "/api/friends/u2/remark", "", kUiLanguage,
         QJsonObject{{QStringLiteral("remark"), QStringLiteral("Bo")}},
         QJsonObject{{QStringLiteral("userId"), QStringLiteral("u2")},
                     {QStringLiteral("remark"), QStringLiteral("Bo")}},
         [](ApiClient& api) {
             // Unlike the friend rows around it, this call is expected to carry the UI language,
             // "zh-CN".
             return discard(api.setFriendRemark(QStringLiteral("u2"), RemarkBody{QStringLiteral("Bo")}));
         }},
        {"blockUser", "PUT", "/api/blocks/u2", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return api.blockUser(QStringLiteral("u2")); }},
        {"unblockUser", "DELETE", "/api/blocks/u2", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return api.unblockUser(QStringLiteral("u2")); }},
        {"getUser", "GET", "/api/users/u2", "", kEn, QJsonValue::Undefined,
         QJsonObject{{QStringLiteral("id"), QStringLiteral("u2")}},
         [](ApiClient& api) { return discard(api.getUser(QStringLiteral("u2"))); }},
        {"findUsers never sends a null country", "GET", "/api/users/find", "q=138&limit=20", kEn, QJsonValue::Undefined,
         users, [](ApiClient& api) { return discard(api.findUsers(QStringLiteral("138"))); }},
        {"getCustomerService", "GET", "/api/users/customer-service", "", kEn, QJsonValue::Undefined, users,
         [](ApiClient& api) { return discard(api.getCustomerService()); }},
        {"listCommonGroups", "GET", "/api/users/u2/common-groups", "cursor=c&limit=10", kEn, QJsonValue::Undefined,
         QJsonObject{},
         [](ApiClient& api) { return discard(api.listCommonGroups(QStringLiteral("u2"), QStringLiteral("c"), 10)); }},
        {"reportUser trims the description", "POST", "/api/reports", "", kUiLanguage,
         QJsonObject{{QStringLiteral("targetUserId"), QStringLiteral("u2")},
                     {QStringLiteral("reason"), QStringLiteral("SPAM")},
                     {QStringLiteral("description"), QStringLiteral("ads all day")}},
         QJsonObject{},
         [](ApiClient& api) {
             // The arguments run id, description, reason, while the expected body names the reason
             // before the description. All three are strings, so a swapped pair compiles and only
             // the body check catches it. The outer spaces and the newline go, and the spaces
             // between the words stay.
             return api.reportUser(QStringLiteral("u2"), QStringLiteral("  ads all day \n"), QStringLiteral("SPAM"));
         }},
        {"reportGroup leaves a blank description out", "POST", "/api/reports/groups", "", kUiLanguage,
         QJsonObject{{QStringLiteral("conversationId"), QStringLiteral("g1")},
                     {QStringLiteral("reason"), QStringLiteral("FRAUD")}},
         QJsonObject{},
         [](ApiClient& api) {
             // Three spaces trim to nothing, and then the key itself must be missing. A body with
             // "description":"" would not match the two expected keys.
             return api.reportGroup(QStringLiteral("g1"), QStringLiteral("   "), QStringLiteral("FRAUD"));
         }},
    });
}

TEST_F(ContactEndpointsTest, RecordsReadTheirAnswers)
{
    // The remark and the online flag sit beside the user object, not inside it, so the summary has
    // to be put together from both levels.
    admin.respond(
        scope, "GET", "/api/friends", 200,
        QJsonObject{{QStringLiteral("items"),
                     QJsonArray{QJsonObject{
                         {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u2")},
                                                              {QStringLiteral("displayName"), QStringLiteral("Bo")}}},
                         {QStringLiteral("online"), true},
                         {QStringLiteral("remark"), QStringLiteral("Bobby")}}}},
                    {QStringLiteral("nextCursor"), QStringLiteral("n")}});
    // Called with the default arguments, since this test looks at the parsed answer and not at the
    // request.
    const FriendsPage page = runTask(api->listFriends());
    // Must be an ASSERT: the next line reads items[0], which would be out of range on an empty
    // page.
    ASSERT_EQ(page.items.size(), 1);
    const UserSummary friendUser = userSummaryFromFriendItem(page.items[0]);
    EXPECT_EQ(friendUser->id, QStringLiteral("u2"));
    EXPECT_EQ(friendUser->remark, QStringLiteral("Bobby"));
    EXPECT_TRUE(friendUser->online);
    // The user has the display name "Bo" and the remark "Bobby", and the remark wins.
    EXPECT_EQ(userDisplayName(friendUser, TextLanguage::English), QStringLiteral("Bobby"));
    EXPECT_EQ(page.nextCursor, QStringLiteral("n"));

    // The second entry is a bare string where a request object belongs. The whole call has to
    // throw, and must not return a list shortened to the entries that could be read.
    admin.respond(scope, "GET", "/api/friends/requests", 200,
                  QJsonArray{QJsonObject{{QStringLiteral("id"), 7}}, QStringLiteral("x")});
    EXPECT_THROW(runTask(api->listFriendRequests(QStringLiteral("incoming"))), JsonFormatError);
}

}  // namespace
