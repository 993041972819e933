// The endpoint rows of conversations, messages and search.
#include "lib/models/json_reader.h"
#include "tests/support/run_task.h"
#include "tests/transport/api/endpoint_table.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

using Call = std::function<QCoro::Task<void>(ApiClient&)>;

// Marks the rows whose method sends "en" whatever the UI language is. Most message rows name
// kUiLanguage instead and expect "zh-CN".
const QString kEn = QStringLiteral("en");

// Sets only the client id and leaves every other field at its default. It serves the tests that
// look at the answer or the error, where the content sent does not matter.
SendMessageRequest textRequest(const QString& clientId)
{
    SendMessageRequest request;
    request.clientId = clientId;
    return request;
}

// Every field but the id is the same for each message, so tests can tell two messages apart only
// by id. The id is read as Latin-1, so keep it to plain ASCII.
QJsonObject message(const char* id)
{
    return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                       {QStringLiteral("seq"), 3},
                       {QStringLiteral("type"), QStringLiteral("TEXT")},
                       {QStringLiteral("content"), QStringLiteral("hi")}};
}

// Shares the base fixture's set-up unchanged. GoogleTest builds a new fixture object for each
// test, so the client and the session are set up again each time.
class ConversationEndpointsTest : public EndpointTableTest {};

// Covers the calls on a conversation as a whole. The rows run in order on one client, and a call
// that throws is reported without stopping the rows after it.
TEST_F(ConversationEndpointsTest, ConversationRowsSendWhatTheTableFixes)
{
    // An empty item list is enough here, because these rows check the request and need the answer
    // only to be readable.
    const QJsonObject page{{QStringLiteral("items"), QJsonArray{}}, {QStringLiteral("totalUnread"), 2}};
    // Answers both the full read and the summary read of a conversation, so it has to stay
    // acceptable to both readers.
    const QJsonObject detail{{QStringLiteral("id"), QStringLiteral("c1")},
                             {QStringLiteral("type"), QStringLiteral("GROUP")}};
    // Only the pin and mute rows get a time stamp. Their undo rows are answered with an empty
    // object, so those readers must accept an answer without the key.
    const QJsonObject pin{{QStringLiteral("pinnedAt"), QStringLiteral("2024-05-01T10:00:00Z")}};
    const QJsonObject mute{{QStringLiteral("mutedUntil"), QStringLiteral("2024-05-01T11:00:00Z")}};
    checkRows({
        {"listConversations", "GET", "/api/conversations", "cursor=20&limit=20&type=GROUP&filter=unread",
         QStringLiteral("zh-CN"), QJsonValue::Undefined, page,
         [](ApiClient& api) {
             // The language is the last argument and ends up in the header, not in the query. The
             // query keys come out as cursor, limit, type, filter, and that order is part of the
             // check.
             return discard(api.listConversations(QStringLiteral("20"), 20, QStringLiteral("GROUP"),
                                                  QStringLiteral("unread"), QStringLiteral("zh-CN")));
         }},
        {"listConversations without optional keys and without lang", "GET", "/api/conversations", "limit=1",
         kUiLanguage, QJsonValue::Undefined, page,
         [](ApiClient& api) {
             // Each unset optional drops its key altogether, which leaves "limit=1" and no empty
             // "cursor=". With no language given, the header falls back to the UI language.
             return discard(api.listConversations(std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt));
         }},
        {"getConversation", "GET", "/api/conversations/c1", "", kEn, QJsonValue::Undefined, detail,
         [](ApiClient& api) { return discard(api.getConversation(QStringLiteral("c1"))); }},
        {"getConversationSummary", "GET", "/api/conversations/c1/summary", "", kEn, QJsonValue::Undefined, detail,
         [](ApiClient& api) { return discard(api.getConversationSummary(QStringLiteral("c1"))); }},
        {"openDirectConversation", "POST", "/api/conversations/direct", "", kEn,
         QJsonObject{{QStringLiteral("userId"), QStringLiteral("u9")}},
         QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")}},
         [](ApiClient& api) { return discard(api.openDirectConversation(UserIdRequest{QStringLiteral("u9")})); }},
        {"pinConversation", "PUT", "/api/conversations/c1/pin", "", kEn, QJsonValue::Undefined, pin,
         [](ApiClient& api) { return discard(api.pinConversation(QStringLiteral("c1"))); }},
        {"unpinConversation", "DELETE", "/api/conversations/c1/pin", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return discard(api.unpinConversation(QStringLiteral("c1"))); }},
        {"muteConversation", "PUT", "/api/conversations/c1/mute", "", kEn,
         QJsonObject{{QStringLiteral("duration"), QStringLiteral("EIGHT_HOURS")}}, mute,
         [](ApiClient& api) {
             // The enum value has to be written as the text "EIGHT_HOURS". A number or another
             // spelling would fail the body comparison.
             return discard(api.muteConversation(QStringLiteral("c1"), MuteRequest{MuteDuration::EightHours}));
         }},
        {"unmuteConversation", "DELETE", "/api/conversations/c1/mute", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return discard(api.unmuteConversation(QStringLiteral("c1"))); }},
        {"deleteConversation", "DELETE", "/api/conversations/c1", "", kEn, QJsonValue::Undefined,
         QJsonObject{{QStringLiteral("outcome"), QStringLiteral("left")}},
         [](ApiClient& api) { return discard(api.deleteConversation(QStringLiteral("c1"))); }},
        {"setConversationWallpaper", "PUT", "/api/conversations/c1/wallpaper", "", kEn,
         QJsonObject{{QStringLiteral("wallpaperId"), QStringLiteral("wp-1")}},
         QJsonObject{{QStringLiteral("wallpaperId"), QStringLiteral("wp-1")}},
         [](ApiClient& api) {
             // The selection's id is set here and goes out as a string.
             // AnswersAreReadByTheirRecords covers the empty selection, which is sent as null.
             return discard(
                 api.setConversationWallpaper(QStringLiteral("c1"), ChatWallpaperSelection{QStringLiteral("wp-1")}));
         }},
        {"markConversationRead", "POST", "/api/conversations/c1/read", "", kEn,
         QJsonObject{{QStringLiteral("messageId"), QStringLiteral("m7")}},
         QJsonObject{{QStringLiteral("unreadCount"), 0}},
         [](ApiClient& api) {
             // The conversation goes into the path and the last read message into the body, so
             // swapping the two ids would fail both checks.
             return discard(api.markConversationRead(QStringLiteral("c1"), ReadReceiptRequest{QStringLiteral("m7")}));
         }},
    });
}

// Covers the calls on single messages, reactions, shared content and search. The two request
// structs are built up front because they need more than one field set.
TEST_F(ConversationEndpointsTest, MessageAndSearchRowsSendWhatTheTableFixes)
{
    // Also answers the pin and unpin rows, since those methods return a page of messages and not a
    // single message.
    const QJsonObject page{{QStringLiteral("items"), QJsonArray{message("m1")}}};
    // The answer for adding and for removing a reaction, which both wrap the list in an object.
    // The reaction list row is answered with a bare array instead.
    const QJsonObject reactions{
        {QStringLiteral("reactions"),
         QJsonArray{QJsonObject{{QStringLiteral("emoji"), QStringLiteral("👍")}, {QStringLiteral("count"), 1}}}}};
    // The type is left at its default, and the expected body shows that it is still sent, as
    // "TEXT". The lambda of the sendMessage row captures this struct by copy.
    SendMessageRequest send;
    send.clientId = QStringLiteral("cid");
    send.content = QStringLiteral("hello");
    send.replyToId = QStringLiteral("m0");
    // Four entries come down to two on the wire: " u2 " is trimmed to "u2", the empty one is
    // dropped, the second "u2" is a duplicate and "u3" stays. The expected array is therefore
    // ["u2","u3"], in order of first appearance.
    send.mentionUserIds = {QStringLiteral(" u2 "), QString(), QStringLiteral("u2"), QStringLiteral("u3")};
    MessageEditRequest edit;
    edit.content = QStringLiteral("new");
    edit.mentionUserIds = {QStringLiteral("u4")};
    // With this flag set, the body carries both mentionUserIds and mentionAll, the latter as
    // false. The flag itself is not among the expected keys.
    edit.includeMentions = true;
    checkRows({
        {"getMessages with only a limit", "GET", "/api/conversations/c1/messages", "limit=15", kUiLanguage,
         QJsonValue::Undefined, page,
         [](ApiClient& api) {
             // The three unset arguments are before, after and around, in that order. None of them
             // may leave an empty key in the query.
             return discard(api.getMessages(QStringLiteral("c1"), std::nullopt, std::nullopt, std::nullopt, 15));
         }},
        {"getMessages with every key", "GET", "/api/conversations/c1/messages", "before=m9&after=m1&around=m5&limit=20",
         kUiLanguage, QJsonValue::Undefined, page,
         [](ApiClient& api) {
             // Three different ids make a mix-up visible: m9 must arrive as before, m1 as after
             // and m5 as around.
             return discard(api.getMessages(QStringLiteral("c1"), QStringLiteral("m9"), QStringLiteral("m1"),
                                            QStringLiteral("m5"), 20));
         }},
        {"sendMessage", "POST", "/api/conversations/c1/messages", "", kUiLanguage,
         QJsonObject{{QStringLiteral("clientId"), QStringLiteral("cid")},
                     {QStringLiteral("type"), QStringLiteral("TEXT")},
                     {QStringLiteral("content"), QStringLiteral("hello")},
                     {QStringLiteral("replyToId"), QStringLiteral("m0")},
                     {QStringLiteral("mentionUserIds"), QJsonArray{QStringLiteral("u2"), QStringLiteral("u3")}},
                     {QStringLiteral("mentionAll"), false}},
         message("m2"), [send](ApiClient& api) { return discard(api.sendMessage(QStringLiteral("c1"), send)); }},
        {"forwardMessage", "POST", "/api/conversations/c2/messages/forward", "", kEn,
         QJsonObject{{QStringLiteral("clientId"), QStringLiteral("f1")},
                     {QStringLiteral("messageId"), QStringLiteral("m1")}},
         message("m3"),
         [](ApiClient& api) {
             // The path names the conversation that receives the copy, c2. The struct is filled by
             // position, client id first and message id second, and since both are strings only
             // the body check would notice a swap.
             return discard(api.forwardMessage(QStringLiteral("c2"),
                                               ClientMessageRef{QStringLiteral("f1"), QStringLiteral("m1")}));
         }},
        {"listPinnedMessages", "GET", "/api/conversations/c1/pinned-messages", "", kUiLanguage, QJsonValue::Undefined,
         page, [](ApiClient& api) { return discard(api.listPinnedMessages(QStringLiteral("c1"))); }},
        {"editMessage", "PATCH", "/api/messages/m1", "", kUiLanguage,
         QJsonObject{{QStringLiteral("content"), QStringLiteral("new")},
                     {QStringLiteral("mentionUserIds"), QJsonArray{QStringLiteral("u4")}},
                     {QStringLiteral("mentionAll"), false}},
         message("m1"), [edit](ApiClient& api) { return discard(api.editMessage(QStringLiteral("m1"), edit)); }},
        {"deleteMessage", "DELETE", "/api/messages/m1", "", kEn, QJsonValue::Undefined,
         QJsonObject{{QStringLiteral("ok"), true}},
         [](ApiClient& api) { return api.deleteMessage(QStringLiteral("m1")); }},
        {"pinMessage", "PUT", "/api/messages/m1/pin", "", kUiLanguage, QJsonValue::Undefined, page,
         [](ApiClient& api) { return discard(api.pinMessage(QStringLiteral("m1"))); }},
        {"unpinMessage", "DELETE", "/api/messages/m1/pin", "", kUiLanguage, QJsonValue::Undefined, page,
         [](ApiClient& api) { return discard(api.unpinMessage(QStringLiteral("m1"))); }},
        {"listMessageReactions", "GET", "/api/messages/m1/reactions", "", kEn, QJsonValue::Undefined,
         QJsonArray{QJsonObject{{QStringLiteral("emoji"), QStringLiteral("👍")}}},
         [](ApiClient& api) { return discard(api.listMessageReactions(QStringLiteral("m1"))); }},
        {"addMessageReaction", "PUT", "/api/messages/m1/reactions", "", kEn,
         QJsonObject{{QStringLiteral("emoji"), QStringLiteral("👍")}}, reactions,
         [](ApiClient& api) {
             // The emoji lies outside ASCII, so the row also shows that it survives the trip
             // through the JSON body intact.
             return discard(api.addMessageReaction(QStringLiteral("m1"), ReactionRequest{QStringLiteral("👍")}));
         }},
        {"removeMessageReaction", "DELETE", "/api/messages/m1/reactions", "", kEn, QJsonValue::Undefined, reactions,
         [](ApiClient& api) { return discard(api.removeMessageReaction(QStringLiteral("m1"))); }},
        {"listSharedContent", "GET", "/api/conversations/c1/shared", "kind=FILES&before=m4&limit=20", kUiLanguage,
         QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) {
             // The kind is a plain string argument that goes into the query unchanged, ahead of
             // the cursor and the limit.
             return discard(
                 api.listSharedContent(QStringLiteral("c1"), QStringLiteral("FILES"), QStringLiteral("m4"), 20));
         }},
        {"listSharedContent without a cursor", "GET", "/api/conversations/c1/shared", "kind=MEDIA&limit=20",
         kUiLanguage, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) {
             // Without a cursor the before key is gone, and the kind and the limit stay.
             return discard(api.listSharedContent(QStringLiteral("c1"), QStringLiteral("MEDIA"), std::nullopt, 20));
         }},
        {"getSharedCounts", "GET", "/api/conversations/c1/shared/counts", "", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return discard(api.getSharedCounts(QStringLiteral("c1"))); }},
        {"search always asks for 10", "GET", "/api/search", "q=ann&limit=10", kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) { return discard(api.search(QStringLiteral("ann"))); }},
        {"searchMessages always asks for 20", "GET", "/api/search/messages", "q=&conversationId=c1&before=m4&limit=20",
         kEn, QJsonValue::Undefined, QJsonObject{},
         [](ApiClient& api) {
             // An empty search text still sends "q=", because the text is a required argument.
             // Only the optional conversation and cursor disappear when they are not given, as the
             // next row shows with "q=x&limit=20".
             return discard(api.searchMessages(QString(), QStringLiteral("c1"), QStringLiteral("m4")));
         }},
        {"searchMessages without a cursor", "GET", "/api/search/messages", "q=x&limit=20", kEn, QJsonValue::Undefined,
         QJsonObject{}, [](ApiClient& api) { return discard(api.searchMessages(QStringLiteral("x"))); }},
    });
}

// Here the interest lies in what the methods make of unusual answers, so each step sets its own
// answer just before the call that consumes it.
TEST_F(ConversationEndpointsTest, AnswersAreReadByTheirRecords)
{
    // The call pins m1, but the answer lists m0 as well. Finding m0 at index 1 shows that the
    // method hands back the server's list in the server's order.
    admin.respond(scope, "PUT", "/api/messages/m1/pin", 200,
                  QJsonObject{{QStringLiteral("items"), QJsonArray{message("m1"), message("m0")}}});
    const MessagePage pinned = runTask(api->pinMessage(QStringLiteral("m1")));
    ASSERT_EQ(pinned.items.size(), 2) << "the whole pinned list, not the changed message";
    EXPECT_EQ(pinned.items.at(1).value(QStringLiteral("id")).toString(), QStringLiteral("m0"));

    // The outcome has a space on each side and must still be recognised, so it is trimmed before
    // it is matched.
    admin.respond(scope, "DELETE", "/api/conversations/c1", 200,
                  QJsonObject{{QStringLiteral("outcome"), QStringLiteral(" dissolved ")}});
    EXPECT_EQ(runTask(api->deleteConversation(QStringLiteral("c1"))).outcome, DeleteConversationOutcome::Dissolved);
    // Registering the same method and path again replaces the earlier answer. An answer without an
    // outcome counts as Cleared and does not throw.
    admin.respond(scope, "DELETE", "/api/conversations/c1", 200, QJsonObject{});
    EXPECT_EQ(runTask(api->deleteConversation(QStringLiteral("c1"))).outcome, DeleteConversationOutcome::Cleared);

    // A successful answer with nearly everything missing or of the wrong type. The message must
    // still be returned: the attachment is a string, mentionsAll is the text "true", and id and
    // type are absent.
    admin.respond(scope, "POST", "/api/conversations/c1/messages", 200,
                  QJsonObject{{QStringLiteral("attachment"), QStringLiteral("not an object")},
                              {QStringLiteral("mentionsAll"), QStringLiteral("true")},
                              {QStringLiteral("metadata"),
                               QJsonObject{{QStringLiteral("localMediaPath"), QStringLiteral("/etc/passwd")}}}});
    const ServerMessage sent = runTask(api->sendMessage(QStringLiteral("c1"), textRequest(QStringLiteral("c"))));
    // A missing id reads as empty text and a missing type as "TEXT". Code that uses a sent message
    // therefore cannot take a non-empty id for granted.
    EXPECT_EQ(sent.id, QString());
    EXPECT_EQ(sent.type, QStringLiteral("TEXT"));
    EXPECT_FALSE(sent.mentionsAll) << "only the literal true counts";
    EXPECT_EQ(sent.metadata, QJsonObject()) << "local file paths never come from the server";

    // The id comes as a number and the address points at a local file, so one answer tests the
    // lenient field and the strict one together.
    admin.respond(scope, "PUT", "/api/conversations/c1/wallpaper", 200,
                  QJsonObject{{QStringLiteral("wallpaperId"), 7},
                              {QStringLiteral("wallpaperUrl"), QStringLiteral("file:///etc/passwd")}});
    // A default selection holds no wallpaper id. The last check of this test shows that it is sent
    // as an explicit null, not as an empty object.
    const ConversationWallpaperChange change =
        runTask(api->setConversationWallpaper(QStringLiteral("c1"), ChatWallpaperSelection{}));
    EXPECT_EQ(change.wallpaperId, QStringLiteral("7"));
    EXPECT_EQ(change.wallpaperUrl, std::nullopt) << "a local file named by the server is not taken";
    // The extra parentheses around the expected object are needed: the preprocessor does not see
    // braces as grouping, so the comma inside them would split the macro argument.
    EXPECT_EQ(lastTo(QStringLiteral("/api/conversations/c1/wallpaper")).value(QStringLiteral("body")).toObject(),
              (QJsonObject{{QStringLiteral("wallpaperId"), QJsonValue::Null}}));
}

// Draws the line between two kinds of methods. One that returns nothing ignores the body, whatever
// its shape, and one that returns a record throws when the shape is wrong.
TEST_F(ConversationEndpointsTest, ShapeFaultsFailTheCallAndIgnoredAnswersDoNot)
{
    struct Case {
        const char* name;
        int status;
        QJsonValue body;
    };
    // One call meets three successful answers: no content, an object and a list. The list's
    // backing array lives until the loop ends, so holding each case by reference is valid.
    for (const Case& c :
         {Case{"a 204", 204, QJsonValue::Null}, Case{"an object", 200, QJsonObject{{QStringLiteral("x"), 1}}},
          Case{"a list", 200, QJsonArray{1, 2}}}) {
        // Adds the case name to a failure message. All three cases share the same assertion line
        // and could not be told apart without it.
        SCOPED_TRACE(c.name);
        admin.respond(scope, "DELETE", "/api/messages/m1", c.status, c.body);
        EXPECT_NO_THROW(runTask(api->deleteMessage(QStringLiteral("m1"))));
    }
    // The number 3 is not an object, and it spoils the whole list even though another entry comes
    // before it.
    admin.respond(scope, "GET", "/api/messages/m1/reactions", 200, QJsonArray{QJsonObject{}, 3});
    EXPECT_THROW(runTask(api->listMessageReactions(QStringLiteral("m1"))), JsonFormatError);
    // A 204 is a success status, but it carries no body, and a conversation cannot be read from
    // nothing.
    admin.respond(scope, "GET", "/api/conversations/c1", 204);
    EXPECT_THROW(runTask(api->getConversation(QStringLiteral("c1"))), JsonFormatError);
    // The page itself is a proper object here. The fault is one level down, where an item is a
    // string and not a message object.
    admin.respond(scope, "GET", "/api/conversations/c1/messages", 200,
                  QJsonObject{{QStringLiteral("items"), QJsonArray{QStringLiteral("m")}}});
    EXPECT_THROW(runTask(api->getMessages(QStringLiteral("c1"))), JsonFormatError);
}

TEST_F(ConversationEndpointsTest, IdsFillExactlyOnePathSegment)
{
    // Holds the characters that would change the meaning of a URL: a slash, a question mark, a
    // space and a hash. Unescaped, the path would gain a segment and the rest of the id would turn
    // into a query and a fragment.
    const QString id = QStringLiteral("a/b?c d#e");
    // The answer is registered under the escaped path: "/" becomes %2F, "?" becomes %3F, the space
    // %20 and "#" %23. An id escaped in any other way would not match this path.
    admin.respond(scope, "GET", "/api/conversations/a%2Fb%3Fc%20d%23e/summary", 200,
                  QJsonObject{{QStringLiteral("id"), id}});
    EXPECT_EQ(runTask(api->getConversationSummary(id)).id, id);
    // Ids a URL parser would drop or resolve fail before anything is sent.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // The empty id gives an empty trace line, so a failure that shows no id refers to that
        // case.
        SCOPED_TRACE(bad.toStdString());
        // The exception is std::invalid_argument and not a JSON or HTTP error, since the id is
        // refused while the path is being built.
        EXPECT_THROW(runTask(api->removeMessageReaction(bad)), std::invalid_argument);
        EXPECT_THROW(runTask(api->getConversation(bad)), std::invalid_argument);
    }
    // These are the paths that bad ids would collapse to. With "..", /api/messages/../reactions
    // resolves to /api/reactions, and with "." it becomes /api/messages/reactions. A count of zero
    // shows that neither was requested.
    EXPECT_EQ(countOf(QStringLiteral("/api/reactions")), 0);
    EXPECT_EQ(countOf(QStringLiteral("/api/messages/reactions")), 0);
}

TEST_F(ConversationEndpointsTest, ServerErrorsReachTheCallerUnchanged)
{
    // The error answer has a JSON body, so the test can check that the status and the body both
    // reach the caller.
    admin.respond(scope, "POST", "/api/conversations/c1/messages", 403,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("NOT_MEMBER")},
                              {QStringLiteral("message"), QStringLiteral("no")}});
    try {
        // The returned message is dropped on purpose, as only the exception matters here.
        runTask(api->sendMessage(QStringLiteral("c1"), textRequest(QStringLiteral("c"))));
        // Without this line a call that wrongly succeeded would skip the handler and the test
        // would pass with nothing checked.
        FAIL() << "the call succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.statusCode(), 403);
        // The server's own code is read from the error's data, so a caller can tell one 403 from
        // another by it.
        EXPECT_EQ(error.data().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("NOT_MEMBER"));
    }
}

}  // namespace
