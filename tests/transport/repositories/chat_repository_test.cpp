// The chat repository against the reference server: the send pipeline over
// REST and the socket, and the message operations.
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/models/timestamp.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/support/run_task.h"
#include "tests/transport/repositories/chat_world.h"
#include "tests/transport/socket/realtime_server.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Gives the repository the test server's address without any look-up, so the coroutine finishes
// without suspending.
class FixedBaseUrl : public ApiBaseUrlSource {
public:
    explicit FixedBaseUrl(QString url) : url_(std::move(url)) {}
    QCoro::Task<QString> apiBaseUrl() override { co_return url_; }

private:
    QString url_;
};

// A send whose end the test watches while it runs.
struct Outcome {
    // Set last by watch, so once it is true either the message or the error is in place.
    bool done = false;
    std::optional<ChatMessage> message;
    std::exception_ptr error;
};

// Both parameters are taken by value because the coroutine outlives the call that starts it;
// references to the caller's variables would dangle. Any exception is stored in the outcome, so a
// failed send does not surface before the test asks for it.
QCoro::Task<void> watch(QCoro::Task<ChatMessage> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->message = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Adds one peer, one direct conversation, a socket and a repository to the world of the base
// fixture. The socket is not connected by SetUp, so a test chooses whether its send starts with a
// connection or without one.
class ChatRepositoryTest : public ChatWorldTest {
protected:
    // The base class must come first: the user, the client, the api, the store and the sessions
    // used below are not declared here and come from it.
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        peer = world.addUsers({QStringLiteral("Peer")}).value(0);
        conversationId = world
                             .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                                          {QStringLiteral("members"), QJsonArray{me, peer}}})
                             .id;
        // Shared by the repository and the test, so a test can ask about the connection that the
        // repository opened.
        socket = std::make_shared<SocketService>(tokenRefresherOf(*client), store, sessions);
        // The id generator counts up from generated-1, which lets a test foretell the client id of
        // a message for which it passes none.
        repository =
            std::make_shared<ChatRepository>(socket, api, store, std::make_shared<FixedBaseUrl>(admin.urlText()),
                                             [this] { return QStringLiteral("generated-%1").arg(++generatedIds); });
        // Collects the messages the server pushes back over the socket, so that tests can wait for
        // the echo of their own send.
        repository->listen(&SocketService::messageNewStream, &context, [this](const QJsonObject& m) { echoes << m; });
    }

    // A send may leave a reconnect or an emit running after its result is known. Those tasks use
    // the socket, so they must have ended before it is reset and the world is taken down. The
    // check is not fatal, so the clean-up runs even when the wait fails.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
        socket->reset();
        ChatWorldTest::TearDown();
    }

    // The ASSERT leaves just this helper and not the calling test, but the failure is still
    // recorded.
    void connectSocket()
    {
        runTask(repository->ensureSocketConnected(), std::chrono::seconds(15));
        ASSERT_TRUE(socket->isConnected());
    }
    // The server holds the REST post of a message for `ms` before it handles it.
    void holdPost(int ms, std::optional<int> failWith = std::nullopt)
    {
        // The rule matches the method as well as the path, so fetching messages from the same
        // address is not delayed.
        QJsonObject rule{{QStringLiteral("method"), QStringLiteral("POST")},
                         {QStringLiteral("path"), messagesPath()},
                         {QStringLiteral("delayMs"), ms}};
        // Without a status the server handles the post normally after the delay. With one it
        // answers with the canned error, and the post stores no message.
        if (failWith)
            rule.insert(
                QStringLiteral("respond"),
                QJsonObject{{QStringLiteral("status"), *failWith},
                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("code"), QStringLiteral("BOOM")}}}});
        admin.addRule(scope, rule);
    }
    // Put together on each call, since the conversation gets its id in SetUp.
    QString messagesPath() const
    {
        return QStringLiteral("/api/conversations/") + conversationId + QStringLiteral("/messages");
    }
    // Counts what the server received from this user, so an emit that never left the client does
    // not count.
    int socketSends() { return static_cast<int>(realtime.events(me, QStringLiteral("message:send")).size()); }
    // One entry for each stored message, naming the way that created it. Comparing the whole list
    // checks the number of messages and their origin at once, so a duplicate would show up as a
    // second entry.
    QStringList storedVia()
    {
        QStringList via;
        for (const QJsonValue& m : world.storedMessages(conversationId))
            via << m.toObject().value(QStringLiteral("via")).toString();
        return via;
    }
    // Starts the send and returns at once, so the test can watch the server while the send is
    // under way. The task is kept in running, and its result is read through the outcome.
    std::shared_ptr<Outcome> startSend(const QString& clientId, const QString& content, ChatSendOptions options = {})
    {
        auto outcome = std::make_shared<Outcome>();
        running.push_back(
            watch(repository->sendMessage(clientId, content, conversationId, std::nullopt, me, options), outcome));
        return outcome;
    }
    // Waits up to 15 seconds and throws the stored exception again, so a test can catch an
    // HttpError as if it had awaited the send itself.
    ChatMessage finish(const std::shared_ptr<Outcome>& outcome)
    {
        EXPECT_TRUE(waitUntil([&] { return outcome->done; }, std::chrono::seconds(15)));
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return *outcome->message;
    }

    RealtimeServer realtime;
    QString peer;
    QString conversationId;
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<ChatRepository> repository;
    int generatedIds = 0;
    // Context object of the subscription made in SetUp, whose callback appends to echoes.
    QObject context;
    QList<QJsonObject> echoes;
    // Declared last and therefore destroyed first, before the repository and the socket that the
    // tasks work with.
    std::vector<QCoro::Task<void>> running;
};

// A send goes two ways at once, by REST and by socket, under one client id. Holding the post for
// 1500 ms makes the emit arrive first, so the server creates the message from it and the later
// post finds it.
TEST_F(ChatRepositoryTest, WithTheSocketConnectedTheEmitGoesOutBeforeTheRestAnswer)
{
    connectSocket();
    holdPost(1500);
    const auto outcome = startSend(QStringLiteral("c-1"), QStringLiteral("hello"));
    // The emit must be seen while the post is held; a client that waited for the REST answer would
    // still have sent nothing.
    ASSERT_TRUE(waitUntil([&] { return socketSends() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(outcome->done) << "the REST answer is still on its way";
    const ChatMessage sent = finish(outcome);

    EXPECT_EQ(sent->sendState, MessageSendState::Sent);
    EXPECT_TRUE(sent->isMine);
    EXPECT_FALSE(sent->id.isEmpty());
    // The server gives the message its own id, and the client's id lives on in clientId, which
    // ties the answer to the local message.
    EXPECT_NE(sent->id, QStringLiteral("c-1"));
    EXPECT_EQ(sent->clientId, QStringLiteral("c-1"));
    EXPECT_EQ(sent->seq, 1);
    EXPECT_EQ(sent->senderId, me);
    EXPECT_EQ(sent->content, QStringLiteral("hello"));
    EXPECT_EQ(storedVia(), QStringList{QStringLiteral("socket")})
        << "one message, made by the emit the REST post then found";
    const QJsonObject emitted = realtime.events(me, QStringLiteral("message:send")).first().toObject();
    EXPECT_TRUE(emitted.value(QStringLiteral("sealed")).toBool());
    EXPECT_TRUE(emitted.value(QStringLiteral("ack")).toBool());
    // The whole payload is compared, so an additional key, such as empty mention fields, would
    // fail the test.
    EXPECT_EQ(emitted.value(QStringLiteral("payload")).toObject(),
              (QJsonObject{{QStringLiteral("conversationId"), conversationId},
                           {QStringLiteral("clientId"), QStringLiteral("c-1")},
                           {QStringLiteral("type"), QStringLiteral("TEXT")},
                           {QStringLiteral("content"), QStringLiteral("hello")}}));
    // The push to the sender is independent of the REST answer and may come after the send has
    // finished, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !echoes.isEmpty(); }));
    EXPECT_EQ(echoes.first().value(QStringLiteral("clientId")).toString(), QStringLiteral("c-1"));
}

// The socket side is delayed by 1500 ms, so the REST answer wins. By the time the connection
// stands the message has been stored, and an emit would be pointless.
TEST_F(ChatRepositoryTest, WithTheSocketDownAndTheRestAnswerFirstNothingIsEmitted)
{
    realtime.admin(QStringLiteral("rule"),
                   QJsonObject{{QStringLiteral("userId"), me}, {QStringLiteral("delayMs"), 1500}});
    const ChatMessage sent = finish(startSend(QStringLiteral("c-2"), QStringLiteral("quick")));
    EXPECT_EQ(sent->clientId, QStringLiteral("c-2"));
    ASSERT_TRUE(waitUntil([&] { return socket->isConnected(); }, std::chrono::seconds(10)))
        << "the send still reconnects";
    // The emit would come from a background task, so a count of zero means something only after
    // all of those have ended.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(socketSends(), 0);
    EXPECT_EQ(storedVia(), QStringList{QStringLiteral("rest")});
}

// The reverse of the previous race: the post is held for 1500 ms and the socket connects in the
// meantime, so the emit still has a purpose and creates the message.
TEST_F(ChatRepositoryTest, WithTheSocketDownAndTheConnectionFirstTheEmitGoesOut)
{
    holdPost(1500);
    const auto outcome = startSend(QStringLiteral("c-3"), QStringLiteral("later"));
    ASSERT_TRUE(waitUntil([&] { return socketSends() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(finish(outcome)->clientId, QStringLiteral("c-3"));
    EXPECT_EQ(storedVia(), QStringList{QStringLiteral("socket")});
}

// The REST answer decides the result of a send. Here the emit has already stored the message when
// the post fails, and the caller is still told of the failure.
TEST_F(ChatRepositoryTest, ARestFailureFailsTheSendEvenThoughTheEmitWentOut)
{
    connectSocket();
    // The first number is the delay in milliseconds, the second the status of the answer.
    holdPost(500, 500);
    const auto outcome = startSend(QStringLiteral("c-4"), QStringLiteral("doomed"));
    try {
        finish(outcome);
        FAIL() << "the send succeeded";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    EXPECT_EQ(socketSends(), 1) << "the emit is not recalled";
    EXPECT_EQ(storedVia(), QStringList{QStringLiteral("socket")}) << "both legs carry one client id: still one message";
}

// The counterpart of the test before it: trouble with the socket stays in the background and the
// REST answer alone makes the send succeed.
TEST_F(ChatRepositoryTest, ASocketFailureNeverFailsTheSend)
{
    // The rejection is set up for three attempts, so retries by the client are turned away too.
    realtime.admin(QStringLiteral("rule"), QJsonObject{{QStringLiteral("userId"), me},
                                                       {QStringLiteral("reject"), QStringLiteral("SERVER_BUSY")},
                                                       {QStringLiteral("times"), 3}});
    const ChatMessage sent = finish(startSend(QStringLiteral("c-5"), QStringLiteral("still")));
    EXPECT_EQ(sent->content, QStringLiteral("still"));
    // The attempts to connect go on after the send has returned; checking earlier could catch the
    // socket in the middle of one.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
    EXPECT_FALSE(socket->isConnected());
    EXPECT_EQ(socketSends(), 0);
    EXPECT_EQ(storedVia(), QStringList{QStringLiteral("rest")});
}

TEST_F(ChatRepositoryTest, MentionsTravelOnlyWhenThereAreAny)
{
    connectSocket();
    struct Case {
        const char* name;
        QStringList mentions;
        bool all;
        // Undefined differs from an empty array: the first demands that both mention keys are
        // missing, the second that they are sent with an empty list.
        QJsonValue expectedIds;  // undefined: no keys at all
    };
    // In the last case the blank id is dropped, " " + peer is trimmed to peer, and the repeats are
    // merged, so four entries become one. Mentioning everyone sends both keys even though the list
    // is empty.
    const std::vector<Case> cases{
        {"none", {}, false, QJsonValue::Undefined},
        {"mention-all with an empty list", {}, true, QJsonArray{}},
        {"blank and repeated ids dropped",
         {QStringLiteral(" "), peer, QStringLiteral(" ") + peer, peer},
         false,
         QJsonArray{peer}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatSendOptions options;
        options.mentionUserIds = c.mentions;
        options.mentionAll = c.all;
        // The counter gives each send its own client id, m-1 to m-3, and is also the number of
        // emits the server must have seen by then.
        const QString clientId = QStringLiteral("m-%1").arg(++n);
        const ChatMessage sent = finish(startSend(clientId, QStringLiteral("hi"), options));
        const QJsonObject body =
            admin.requestsTo(scope, messagesPath()).last().toObject().value(QStringLiteral("body")).toObject();
        // Waiting for the n-th emit ensures that the last event read below belongs to this case
        // and not to the one before.
        ASSERT_TRUE(waitUntil([&] { return socketSends() == n; }));
        const QJsonObject emitted = realtime.events(me, QStringLiteral("message:send"))
                                        .last()
                                        .toObject()
                                        .value(QStringLiteral("payload"))
                                        .toObject();
        // Both ways must carry the same mentions, since either of them may be the one that creates
        // the message.
        for (const QJsonObject& json : {body, emitted}) {
            EXPECT_EQ(json.contains(QStringLiteral("mentionUserIds")), !c.expectedIds.isUndefined());
            EXPECT_EQ(json.contains(QStringLiteral("mentionAll")), !c.expectedIds.isUndefined());
            if (!c.expectedIds.isUndefined()) {
                EXPECT_EQ(json.value(QStringLiteral("mentionUserIds")), c.expectedIds);
                EXPECT_EQ(json.value(QStringLiteral("mentionAll")).toBool(), c.all);
            }
        }
        EXPECT_EQ(body.value(QStringLiteral("clientId")).toString(), clientId);
        EXPECT_FALSE(body.contains(QStringLiteral("conversationId"))) << "the path carries it";
        EXPECT_EQ(sent->mentionsAll, c.all);
    }
}

// The canned answers leave out different fields, and each missing one is filled from the request:
// the id from the client id, the text, the sender and the attachment from what was sent, and the
// time from the clock.
TEST_F(ChatRepositoryTest, AnAnswerWithoutFieldsFallsBackToWhatWasSent)
{
    struct Case {
        const char* name;
        QJsonObject answer;
        QString id;
        QString content;
        std::optional<QString> mimeType;
        std::optional<qint64> size;
    };
    const QJsonObject file{{QStringLiteral("mimeType"), QStringLiteral("image/png")}, {QStringLiteral("size"), 2048}};
    // In the second case the attachment is a plain string, which must be ignored without an error,
    // so type and size stay empty. In the third the server's own text and file details win over
    // what was sent.
    const std::vector<Case> cases{
        {"empty answer", QJsonObject{}, QStringLiteral("fb-1"), QStringLiteral("sent text"), std::nullopt,
         std::nullopt},
        {"attachment not an object",
         QJsonObject{{QStringLiteral("id"), QStringLiteral("s2")},
                     {QStringLiteral("attachment"), QStringLiteral("f9")}},
         QStringLiteral("s2"), QStringLiteral("sent text"), std::nullopt, std::nullopt},
        {"attachment object",
         QJsonObject{{QStringLiteral("id"), QStringLiteral("s3")},
                     {QStringLiteral("content"), QStringLiteral("server text")},
                     {QStringLiteral("attachment"), file}},
         QStringLiteral("s3"), QStringLiteral("server text"), QStringLiteral("image/png"), 2048},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.respond(scope, QStringLiteral("POST"), messagesPath(), 200, c.answer);
        ChatSendOptions options;
        // Sent as IMAGE but expected back as TEXT, so the type is the one field here that does not
        // fall back to the request.
        options.type = QStringLiteral("IMAGE");
        options.attachmentId = QStringLiteral("f9");
        options.durationMs = 1200;
        const QDateTime before = QDateTime::currentDateTime();
        const ChatMessage sent =
            finish(startSend(QStringLiteral("fb-%1").arg(++n), QStringLiteral("sent text"), options));
        EXPECT_EQ(sent->id, c.id);
        EXPECT_EQ(sent->content, c.content);
        EXPECT_EQ(sent->senderId, me);
        EXPECT_EQ(sent->clientId, QStringLiteral("fb-%1").arg(n));
        EXPECT_EQ(sent->attachmentId(), QStringLiteral("f9"));
        EXPECT_EQ(sent->durationMs(), 1200);
        EXPECT_EQ(sent->type, QStringLiteral("TEXT")) << "the answer's type, which reads TEXT when absent";
        EXPECT_EQ(sent->mimeType(), c.mimeType);
        EXPECT_EQ(sent->fileSize(), c.size);
        // One second of slack allows for a time that was cut to whole seconds.
        EXPECT_GE(sent->createdAt, before.addSecs(-1));
        EXPECT_EQ(sent->sendState, MessageSendState::Sent);
    }
}

// Four senders cover the avatar rules: a path on the server is made absolute, an https address is
// kept, a local file address is dropped, and a deleted sender has none even if the server names
// one.
TEST_F(ChatRepositoryTest, HistoryIsOrderedBySeqWithAbsoluteAvatarsOfLiveSendersOnly)
{
    const QJsonObject seeded = world.seed(
        QJsonObject{{QStringLiteral("users"),
                     QJsonArray{QJsonObject{{QStringLiteral("avatarUrl"), QStringLiteral("/avatars/a.png")}},
                                QJsonObject{{QStringLiteral("avatarUrl"), QStringLiteral("https://cdn.test/b.png")}},
                                QJsonObject{{QStringLiteral("avatarUrl"), QStringLiteral("file:///etc/passwd")}},
                                QJsonObject{{QStringLiteral("avatarUrl"), QStringLiteral("/avatars/gone.png")},
                                            {QStringLiteral("deleted"), true}}}}});
    QStringList users;
    for (const QJsonValue& id : seeded.value(QStringLiteral("users")).toArray())
        users << id.toString();
    // One message from each user and then one of mine, so the index in the list plus one is the
    // expected seq.
    QJsonArray messages;
    for (const QString& user : users)
        messages.append(textMessage(user, QStringLiteral("from ") + user));
    messages.append(textMessage(me, QStringLiteral("mine")));
    const auto group = world.addConversation(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                    {QStringLiteral("name"), QStringLiteral("G")},
                    {QStringLiteral("members"), QJsonArray{me, users[0], users[1], users[2], users[3]}},
                    {QStringLiteral("messages"), messages}});

    const QList<ChatMessage> page = runTask(repository->fetchMessages(group.id, 20));
    ASSERT_EQ(page.size(), 5);
    for (int i = 0; i < page.size(); ++i)
        EXPECT_EQ(page[i]->seq, i + 1);
    EXPECT_EQ(page[0]->senderAvatarUrl, admin.urlText() + QStringLiteral("/avatars/a.png"));
    EXPECT_EQ(page[1]->senderAvatarUrl, QStringLiteral("https://cdn.test/b.png"));
    EXPECT_EQ(page[2]->senderAvatarUrl, std::nullopt) << "a local file named by the server is not taken";
    EXPECT_EQ(page[3]->senderAvatarUrl, std::nullopt) << "a deleted sender's avatar is never taken";
    EXPECT_TRUE(page[3]->senderDeleted);
    EXPECT_TRUE(page[4]->isMine);
    EXPECT_FALSE(page[0]->isMine);

    // The cursor is the fourth message and is itself excluded, so with a limit of 2 the page holds
    // the second and third messages, oldest first.
    const QList<ChatMessage> older = runTask(repository->fetchMessages(group.id, 2, group.messageIds[3]));
    ASSERT_EQ(older.size(), 2);
    EXPECT_EQ(older[0]->id, group.messageIds[1]);
    const QJsonObject request =
        admin.requestsTo(scope, QStringLiteral("/api/conversations/") + group.id + QStringLiteral("/messages"))
            .last()
            .toObject();
    // The query is compared as text, which fixes the order of the parameters as well as their
    // values.
    EXPECT_EQ(request.value(QStringLiteral("search")).toString(),
              QStringLiteral("?before=") + group.messageIds[3] + QStringLiteral("&limit=2"));
}

// Ordering by seq is the default; passing false keeps the order given, which lists with an order
// of their own, such as pinned messages, depend on.
TEST_F(ChatRepositoryTest, ToChatMessagesOrdersOnlyWhenAsked)
{
    MessageDto later;
    later.id = QStringLiteral("b");
    later.seq = 2;
    MessageDto earlier;
    earlier.id = QStringLiteral("a");
    earlier.seq = 1;
    const QList<ChatMessage> ordered = runTask(repository->toChatMessages({later, earlier}));
    EXPECT_EQ(ordered[0]->id, QStringLiteral("a"));
    const QList<ChatMessage> asGiven = runTask(repository->toChatMessages({later, earlier}, false));
    EXPECT_EQ(asGiven[0]->id, QStringLiteral("b"));
}

// Walks one conversation through the operations in sequence, so later steps rely on earlier ones:
// the forward expects the edited text, and the read and delete steps expect the three seeded
// messages.
TEST_F(ChatRepositoryTest, EditForwardReactionsPinsAndMarkReadAgainstTheServer)
{
    const auto seeded = world.addConversation(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                    {QStringLiteral("members"), QJsonArray{me, peer}},
                    {QStringLiteral("messages"),
                     QJsonArray{textMessage(me, QStringLiteral("draft")), textMessage(peer, QStringLiteral("two")),
                                textMessage(peer, QStringLiteral("three"))}}});
    const QString mine = seeded.messageIds[0];

    ChatEditOptions mentions;
    // The same id is given twice, and a single one must reach the server.
    mentions.mentionUserIds = {peer, peer};
    mentions.includeMentions = true;
    const ChatMessage edited = runTask(repository->editMessage(QStringLiteral("final"), mine, mentions));
    EXPECT_EQ(edited->id, mine);
    EXPECT_EQ(edited->content, QStringLiteral("final"));
    EXPECT_TRUE(edited->editedAt().has_value());
    EXPECT_EQ(edited->mentionedUserIds(), QStringList{peer});
    EXPECT_EQ(admin.requestsTo(scope, QStringLiteral("/api/messages/") + mine)
                  .last()
                  .toObject()
                  .value(QStringLiteral("body"))
                  .toObject(),
              (QJsonObject{{QStringLiteral("content"), QStringLiteral("final")},
                           {QStringLiteral("mentionUserIds"), QJsonArray{peer}},
                           {QStringLiteral("mentionAll"), false}}));

    // Forwards into the fixture's own conversation and not the seeded one. The original now
    // mentions the peer, but the copy must carry no mention.
    const ChatMessage forwarded = runTask(repository->forwardMessage(conversationId, mine));
    // The first id taken from the generator, so none of the steps before this one used it up.
    EXPECT_EQ(forwarded->clientId, QStringLiteral("generated-1"));
    EXPECT_EQ(forwarded->content, QStringLiteral("final"));
    EXPECT_TRUE(forwarded.isForwarded());
    EXPECT_EQ(forwarded->senderId, me);
    EXPECT_TRUE(forwarded->mentionedUserIds().isEmpty());
    // The fixture's conversation was empty, so the forwarded copy is the one message in it.
    EXPECT_EQ(world.storedMessages(conversationId).size(), 1);

    EXPECT_EQ(runTask(repository->addReaction(QStringLiteral("🎉"), seeded.messageIds[1])).value(0).count, 1);
    const QList<ReactionDetail> who = runTask(repository->listReactions(seeded.messageIds[1]));
    ASSERT_EQ(who.size(), 1);
    EXPECT_EQ(who[0].user.id, me);
    EXPECT_TRUE(who[0].reactedAt.has_value());
    // The returned list is what remains after the removal; mine was the sole reaction, so nothing
    // is left.
    EXPECT_TRUE(runTask(repository->removeReaction(seeded.messageIds[1])).isEmpty());

    // Pins the second message and then the third. Sorting by seq would put the second first, so
    // the check below tells the two orders apart.
    runTask(repository->setMessagePinned(seeded.messageIds[1], true));
    const QList<ChatMessage> pinned = runTask(repository->setMessagePinned(seeded.messageIds[2], true));
    ASSERT_EQ(pinned.size(), 2);
    EXPECT_EQ(pinned[0]->id, seeded.messageIds[2]) << "the server's order (newest pin first), not seq order";
    EXPECT_EQ(runTask(repository->listPinned(seeded.id)).value(0)->id, seeded.messageIds[2]);
    // Unpinning returns the pins that remain, here the second message.
    EXPECT_EQ(runTask(repository->setMessagePinned(seeded.messageIds[2], false)).size(), 1);

    // The result is the number of messages still unread. The peer sent two: reading up to the
    // first of them leaves 1, and reading up to the second leaves 0.
    EXPECT_EQ(runTask(repository->markRead(seeded.id, seeded.messageIds[1])), 1);
    EXPECT_EQ(runTask(repository->markRead(seeded.id, seeded.messageIds[2])), 0);
    runTask(repository->deleteMessage(mine));
    // A deleted message keeps its place in the conversation, and its content becomes null.
    EXPECT_EQ(world.storedMessages(seeded.id).at(0).toObject().value(QStringLiteral("content")),
              QJsonValue(QJsonValue::Null));
    EXPECT_THROW(runTask(repository->deleteMessage(seeded.messageIds[1])), HttpError)
        << "the peer's message is not mine to delete";
    // Picks out two of the paths used above and checks that the language header is sent on them
    // too, not just on the sends.
    for (const char* path : {"/read", "/pinned-messages"}) {
        const QJsonObject request =
            admin.requestsTo(scope, QStringLiteral("/api/conversations/") + seeded.id + QLatin1String(path))
                .last()
                .toObject();
        EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
                  QStringLiteral("en"));
    }
}

// The search repository shares the fixture's api, so its requests land in the same scope and log.
TEST_F(ChatRepositoryTest, MessageSearchPagesThroughHits)
{
    const auto seeded = world.addConversation(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                    {QStringLiteral("members"), QJsonArray{me, peer}},
                    {QStringLiteral("messages"), QJsonArray{textMessage(peer, QStringLiteral("tea time")),
                                                            textMessage(me, QStringLiteral("coffee")),
                                                            textMessage(peer, QStringLiteral("green tea"))}}});
    MessageSearchRepository search(api);
    const MessageSearchResult first = runTask(search.searchMessages(seeded.id, QStringLiteral("tea")));
    // Two of the three messages contain "tea", and the newest comes first. Both fit on one page,
    // so there is no next cursor.
    ASSERT_EQ(first.hits.size(), 2);
    EXPECT_EQ(first.hits[0].content, QStringLiteral("green tea"));
    EXPECT_EQ(first.hits[0].conversationId, seeded.id);
    EXPECT_EQ(first.hits[0].senderName, QStringLiteral("Peer"));
    EXPECT_EQ(first.nextCursor, std::nullopt);
    // With the newer hit as the cursor just the older one, "tea time", is left. The request also
    // shows the default limit of 20.
    EXPECT_TRUE(runTask(search.searchMessages(seeded.id, QStringLiteral("tea"), first.hits[0].messageId)).hits.size() ==
                1);
    const QJsonObject request = admin.requestsTo(scope, QStringLiteral("/api/search/messages")).last().toObject();
    EXPECT_EQ(request.value(QStringLiteral("search")).toString(),
              QStringLiteral("?q=tea&conversationId=") + seeded.id + QStringLiteral("&before=") +
                  first.hits[0].messageId + QStringLiteral("&limit=20"));
}

// A signed address names the user it was made for, so a cached one must not be handed out after
// the account has changed.
TEST_F(ChatRepositoryTest, SignedFileUrlsAreCachedPerAccountAndClearedWithTheSession)
{
    const QJsonObject seeded = world.seed(QJsonObject{
        {QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("fileName"), QStringLiteral("a.pdf")}}}}});
    const QString file = seeded.value(QStringLiteral("files")).toArray().at(0).toString();
    const QString path = QStringLiteral("/api/files/") + file + QStringLiteral("/url");

    const std::optional<QString> first = runTask(repository->signedFileUrl(file));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith(admin.urlText() + QStringLiteral("/files/") + file));
    EXPECT_TRUE(first->contains(QStringLiteral("user=") + me));
    // Compares the whole address: a fresh request might bring a different one, so equality and the
    // count together show that the cache answered.
    EXPECT_EQ(runTask(repository->signedFileUrl(file)), first);
    EXPECT_EQ(countOf(path), 1) << "the second look-up comes from the cache";
    const QJsonObject request = admin.requestsTo(scope, path).first().toObject();
    EXPECT_TRUE(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString() ==
                QStringLiteral("en"));

    // Another account never gets the previous one's addresses.
    signInAs(peer);
    // The file id is unchanged, so a cache that looked at the id alone would return the first
    // user's address and send no second request.
    const std::optional<QString> theirs = runTask(repository->signedFileUrl(file));
    EXPECT_EQ(countOf(path), 2);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->contains(QStringLiteral("user=") + peer));

    repository->clearSignedFileUrls();
    runTask(repository->signedFileUrl(file));
    // The count goes from 2 to 3 although the same account asked for the same file a moment
    // before.
    EXPECT_EQ(countOf(path), 3) << "a cleared cache asks again";
}

// A look-up that fails yields no address and no exception, and neither a failure nor an address
// close to its end may be served from the cache.
TEST_F(ChatRepositoryTest, SignedFileUrlLookupsThatFailOrExpireGiveNoneOrAskAgain)
{
    EXPECT_EQ(runTask(repository->signedFileUrl(QStringLiteral("missing"))), std::nullopt) << "a 404";
    struct Case {
        const char* name;
        QJsonObject answer;
        std::optional<QString> expected;
    };
    // Ten seconds ahead lies inside the 30-second margin, so the address is handed out once but
    // not reused.
    const QString soon = timestampToIsoText(QDateTime::currentDateTimeUtc().addSecs(10));
    // The cases share one file id on purpose: had any result been kept, the next case would get it
    // instead of its own answer.
    const std::vector<Case> cases{
        {"a local file named by the server", QJsonObject{{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}},
         std::nullopt},
        {"no url", QJsonObject{{QStringLiteral("expiresAt"), soon}}, std::nullopt},
        {"about to expire",
         QJsonObject{{QStringLiteral("url"), QStringLiteral("https://files.test/x")},
                     {QStringLiteral("expiresAt"), soon}},
         QStringLiteral("https://files.test/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.respond(scope, "GET", "/api/files/x/url", 200, c.answer);
        EXPECT_EQ(runTask(repository->signedFileUrl(QStringLiteral("x"))), c.expected);
    }
    admin.respond(scope, "GET", "/api/files/x/url", 200,
                  QJsonObject{{QStringLiteral("url"), QStringLiteral("https://files.test/y")}});
    EXPECT_EQ(runTask(repository->signedFileUrl(QStringLiteral("x"))), QStringLiteral("https://files.test/y"))
        << "an address within 30 s of its end is fetched again";
    // Three cases and the final look-up make four requests, one for each call, so none came from
    // the cache. The 404 at the top went to another path and does not count.
    EXPECT_EQ(countOf(QStringLiteral("/api/files/x/url")), 4);
}

// The app's clock replaced by a manual one for one test.
class ManualAppClock {
public:
    ManualAppClock() { setAppClock(clock); }
    // Runs even when an ASSERT leaves the test early, so the manual clock does not stay installed
    // for later tests.
    ~ManualAppClock() { setAppClock(nullptr); }
    // Its initialiser runs before the constructor's body, so the clock exists when it is
    // installed.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Moves the app's clock by hand, so an hour of validity is tested without waiting.
TEST_F(ChatRepositoryTest, SignedFileUrlsGoStaleOnTheClock)
{
    using namespace std::chrono;
    struct Case {
        const char* name;
        // No value leaves expiresAt out of the answer, and the cache then has to use its own
        // limit.
        std::optional<seconds> expiresIn;
        seconds stillFresh;  // since the fetch
        // Counted from the fetch like stillFresh, not from the moment of the previous check.
        seconds stale;
    };
    // An address valid for 3600 s may be used until 3570 s because of the 30-second margin, so
    // after 3580 s it is fetched again. Without an expiry it still holds after 54 minutes and is
    // stale at exactly 55.
    const std::vector<Case> cases{
        {"an hour of validity, asked again 20 s before its end", hours(1), minutes(1), hours(1) - seconds(20)},
        {"no expiry: 55 minutes", std::nullopt, minutes(54), minutes(55)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before the first fetch, so that the cache entry is stored in
        // manual time.
        ManualAppClock time;
        const QString id = QStringLiteral("clocked-%1").arg(++index);
        const QString path = QStringLiteral("/api/files/") + id + QStringLiteral("/url");
        QJsonObject answer{{QStringLiteral("url"), QStringLiteral("https://files.test/") + id}};
        // Built from the system's time, which the manual clock does not move, so the validity is
        // right at the moment of the fetch.
        if (c.expiresIn)
            answer.insert(QStringLiteral("expiresAt"),
                          timestampToIsoText(QDateTime::currentDateTimeUtc().addSecs(c.expiresIn->count())));
        // The last argument keeps the answer in force, since the second fetch after the address
        // goes stale needs it too.
        admin.respond(scope, "GET", path, 200, answer, -1);

        ASSERT_EQ(runTask(repository->signedFileUrl(id)), QStringLiteral("https://files.test/") + id);
        time.clock->advance(duration_cast<milliseconds>(c.stillFresh));
        EXPECT_TRUE(runTask(repository->signedFileUrl(id)));
        EXPECT_EQ(countOf(path), 1) << "still fresh";
        // Advances by the difference because the clock has already moved: in the first case by
        // 3580 - 60 = 3520 s.
        time.clock->advance(duration_cast<milliseconds>(c.stale - c.stillFresh));
        EXPECT_TRUE(runTask(repository->signedFileUrl(id)));
        EXPECT_EQ(countOf(path), 2) << "stale, fetched again";
    }
}

// Entries leave the cache in the order in which they were stored. Reading one does not renew its
// place: the second id is read from the cache below and is still the next to go.
TEST_F(ChatRepositoryTest, SignedFileUrlCacheKeepsTheNewest200Ids)
{
    QJsonArray files;
    // Runs up to and including the limit, which makes 201 files, one more than the cache holds.
    for (int i = 0; i <= ChatRepository::kSignedFileUrlLimit; ++i)
        files.append(QJsonObject{{QStringLiteral("fileName"), QStringLiteral("f%1.pdf").arg(i)}});
    const QJsonArray ids =
        world.seed(QJsonObject{{QStringLiteral("files"), files}}).value(QStringLiteral("files")).toArray();
    ASSERT_EQ(ids.size(), 201);
    const auto pathOf = [&](int i) {
        return QStringLiteral("/api/files/") + ids.at(i).toString() + QStringLiteral("/url");
    };
    // Fetched one after the other, so the first id is the oldest entry and the last id pushes it
    // out.
    for (const QJsonValue& id : ids)
        ASSERT_TRUE(runTask(repository->signedFileUrl(id.toString())));

    // Checked before the first id is fetched again, because that fetch stores an entry and drops
    // this one.
    runTask(repository->signedFileUrl(ids.at(1).toString()));
    EXPECT_EQ(countOf(pathOf(1)), 1) << "the second stored is still cached";
    runTask(repository->signedFileUrl(ids.at(200).toString()));
    EXPECT_EQ(countOf(pathOf(200)), 1) << "the newest is cached";
    runTask(repository->signedFileUrl(ids.at(0).toString()));
    EXPECT_EQ(countOf(pathOf(0)), 2) << "the 201st id dropped the oldest";
    // Storing the first again dropped the then oldest, the second; storing
    // that one again dropped the third.
    runTask(repository->signedFileUrl(ids.at(1).toString()));
    EXPECT_EQ(countOf(pathOf(1)), 2);
    // After the 201st store and two more, the ids at indexes 0, 1 and 2 have each been dropped
    // once, and 0 and 1 are back. Index 3 is now the oldest entry left, and finding it shows that
    // no more than one entry goes for each one stored.
    runTask(repository->signedFileUrl(ids.at(3).toString()));
    EXPECT_EQ(countOf(pathOf(3)), 1) << "200 remain: the third stored is still cached";
}

}  // namespace
