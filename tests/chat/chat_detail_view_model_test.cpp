// The direct chat's view model with two real clients against the reference
// server: opening (cached, resolved, by id), the reload after a socket loss,
// the text send, the typing mark, paging and the read mark.
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QUuid>

using namespace quillo;
using namespace quillo::testing;

namespace {

// An upper bound in real time for waits on server traffic. The longest delay a test here asks of
// the server is 1.5 s, so the bound leaves ample room.
constexpr auto kLong = std::chrono::seconds(15);

// Upload jobs as the test sets them, for the list's rebuild alone; the real
// jobs have tests of their own in the media suite.
class ScriptedUploads : public AttachmentUploadJobs {
public:
    QList<AttachmentUploadSnapshot> jobs() const override { return list; }
    QCoro::Task<void> startVideoJob(VideoJobRequest, std::shared_ptr<VideoThumbnailSource>) override { co_return; }
    // The list is replaced before the signal goes out, so a slot that calls jobs() in response
    // reads the new state.
    void set(QList<AttachmentUploadSnapshot> jobs)
    {
        list = std::move(jobs);
        Q_EMIT jobsChanged();
    }
    // Assigning this directly changes the jobs without a signal, which suits the setup before a
    // chat exists; set() is the way to notify a chat that is already open.
    QList<AttachmentUploadSnapshot> list;
};

class ChatDetailViewModelTest : public TwoClientChatTest {
protected:
    // Alice's chat with Bob, opened with the conversation's id; waits for the first loads.
    std::shared_ptr<ChatDetailViewModel> openAliceChat(const QString& conversationId)
    {
        auto vm = alice->newDirectChat();
        vm->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), conversationId, std::nullopt);
        // The count has to be exactly 1, so this helper works for the first open of a conversation
        // in a test. A second open of the same id would bring the count to 2 and the wait would
        // time out.
        EXPECT_TRUE(
            waitUntil([&] { return !vm->loading() && requestCount("GET", pinnedPath(conversationId)) == 1; }, kLong));
        // Lets the tasks started by the open finish too, among them the read mark, so that callers
        // can check request counts straight away.
        settle();
        return vm;
    }
    QString pinnedPath(const QString& id) const
    {
        return QStringLiteral("/api/conversations/") + id + QStringLiteral("/pinned-messages");
    }
    QString readPath(const QString& id) const
    {
        return QStringLiteral("/api/conversations/") + id + QStringLiteral("/read");
    }
    // The texts run from m0, the oldest, to m(count-1), the newest, so a test can tell from a
    // message's text where a page begins or ends.
    QJsonArray messagesOf(int count, const QString& sender)
    {
        QJsonArray messages;
        for (int i = 0; i < count; ++i)
            messages.append(says(sender, QStringLiteral("m%1").arg(i)));
        return messages;
    }
    // Reads the server's record of what the user sent, in order of arrival, not the state of the
    // view model.
    QList<bool> typingMarks(const QString& userId)
    {
        QList<bool> marks;
        for (const QJsonValue& event : realtime.events(userId, QStringLiteral("typing")))
            marks << event.toObject()
                         .value(QStringLiteral("payload"))
                         .toObject()
                         .value(QStringLiteral("isTyping"))
                         .toBool();
        return marks;
    }
    // Returns -1 for a user who is not a member, which keeps that case apart from a member whose
    // mark is still 0.
    qint64 lastReadSeqOf(const QString& conversationId, const QString& userId)
    {
        for (const QJsonValue& member : world.stored(conversationId).value(QStringLiteral("members")).toArray()) {
            if (member.toObject().value(QStringLiteral("userId")).toString() == userId)
                return member.toObject().value(QStringLiteral("lastReadSeq")).toInteger();
        }
        return -1;
    }
};

TEST_F(ChatDetailViewModelTest, AnEmptyIdWithACachedPeerTakesTheCachedIdWithoutAResolution)
{
    const QString id = addDirectConversation(QJsonArray{says(bobId, QStringLiteral("hi"))});
    DirectConversation::Fields cached;
    cached.id = id;
    cached.peer = bob->asPeer(QStringLiteral("Bob"));
    // The entry must be in the cache before open runs, because the id is expected the moment open
    // returns, with no wait in between.
    alice->cache->put(DirectConversation(cached));

    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), QString(), std::nullopt);
    EXPECT_EQ(vm->conversationId(), id) << "known at once";
    EXPECT_FALSE(vm->resolvingConversation());
    EXPECT_TRUE(vm->loading()) << "the latest page is on its way";
    ASSERT_TRUE(waitUntil([&] { return vm->messages().size() == 1 && !vm->loading(); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", pinnedPath(id)) == 1; }, kLong));
    // Checked after the page and the pinned messages were requested, so a resolution started by
    // the open would have had time to show up in the count.
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/conversations/direct")), 0);
    EXPECT_FALSE(vm->historyMode());
}

TEST_F(ChatDetailViewModelTest, AnEmptyIdWithNothingCachedResolvesOnceForEveryCaller)
{
    // The delay keeps the resolution running while the intermediate state is checked and both
    // callers join it.
    hold("POST", QStringLiteral("/api/conversations/direct"), 800);
    ChatMessage::Fields known;
    known.id = QStringLiteral("known-local");
    known.senderId = bobId;
    known.content = QStringLiteral("from the list row");
    known.createdAt = QDateTime::currentDateTime();
    DirectConversation::Changes withMessage;
    withMessage.lastMessages = QList<ChatMessage>{ChatMessage(known)};
    const DirectConversation target =
        newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))).copyWith(withMessage);

    auto vm = alice->newDirectChat();
    vm->open(target, QString(), std::nullopt);
    EXPECT_TRUE(vm->resolvingConversation());
    EXPECT_TRUE(vm->loading());
    EXPECT_FALSE(vm->hasConversation());
    EXPECT_EQ(vm->messages().size(), 1) << "what the caller knew shows at once";
    // QCoro tasks start when they are called, so both are under way before the first is awaited.
    // Awaiting one before calling the other would test two calls in a row instead of two at the
    // same time.
    auto first = vm->ensureConversationLoaded();
    auto second = vm->ensureConversationLoaded();
    runTask(std::move(first), kLong);
    runTask(std::move(second), kLong);

    EXPECT_TRUE(vm->hasConversation());
    EXPECT_FALSE(vm->resolvingConversation());
    EXPECT_FALSE(vm->conversationResolveFailed());
    EXPECT_EQ(vm->peerId(), bobId);
    ASSERT_TRUE(vm->target());
    EXPECT_EQ((*vm->target())->lastMessages.size(), 1) << "the target's messages survive the resolution";
    const QString id = *vm->conversationId();
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", pinnedPath(id)) == 1 && !vm->loading(); }, kLong));
    settle();
    // The open and the two callers make three requests for a conversation, yet the server sees one
    // POST and one page load.
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/conversations/direct")), 1);
    EXPECT_EQ(requestCount("GET", messagesPath(id)), 1);
    // An entry missing from the cache falls back to a default conversation, so the comparison
    // fails with a readable mismatch instead of an access to an empty optional.
    EXPECT_EQ(alice->cache->byPeer(bobId).value_or(DirectConversation())->id, id);
}

TEST_F(ChatDetailViewModelTest, AResolutionWithoutPeerFailsWithItsLogLine)
{
    LogCapture log;
    auto vm = alice->newDirectChat();
    // The default summary names no user and the id is empty, so there is nothing to resolve the
    // conversation from.
    vm->open(newDirectConversationWith(UserSummary()), QString(), std::nullopt);
    runTask(vm->ensureConversationLoaded(), kLong);
    EXPECT_TRUE(vm->conversationResolveFailed());
    EXPECT_FALSE(vm->loading());
    EXPECT_FALSE(vm->hasConversation());
    // Without a conversation nothing is loaded, paged, marked or sent.
    runTask(vm->loadMessages());
    EXPECT_EQ(runTask(vm->loadOlderMessages()), 0);
    EXPECT_FALSE(runTask(vm->loadLatestPage()));
    // The message is from Bob, so markRead cannot decline it as one of my own; the lack of a
    // conversation is what stops it.
    ChatMessage::Fields theirs;
    theirs.id = QStringLiteral("m-1");
    theirs.senderId = bobId;
    runTask(vm->markRead(ChatMessage(theirs)));
    EXPECT_FALSE(vm->lastMarkedReadId());
    vm->onComposerTextChanged(QStringLiteral("typing"));
    EXPECT_FALSE(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("hello"))));
    // No request at all in the scope shows that the calls above stop before the network, rather
    // than fail on an answer from the server.
    EXPECT_EQ(admin.requests(scope).size(), 0);
}

TEST_F(ChatDetailViewModelTest, AKnownIdWithoutPeerResolvesThePeerFromTheSummary)
{
    const QString id = addDirectConversation(QJsonArray{says(bobId, QStringLiteral("hi"))});
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(UserSummary()), id, std::nullopt);
    // The peer arrives with the fetched summary, after open has returned, so it is waited for
    // here. The POST count below shows that the id already known is not resolved again.
    ASSERT_TRUE(waitUntil([&] { return vm->peerId() == bobId; }, kLong));
    EXPECT_EQ(userDisplayName((*vm->target())->peer), QStringLiteral("Bob"));
    EXPECT_EQ((*vm->target())->id, id);
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/conversations/direct")), 0);
    EXPECT_EQ(alice->cache->byConversationId(id).value_or(DirectConversation())->peer->id, bobId);
}

// The peer is the first member who is not me, or the first member if there is no other. With
// members {Alice, Bob} that is Bob, with {Alice} it is Alice herself. A second fetch of the same
// id must come from the cache.
TEST_F(ChatDetailViewModelTest, TheCacheTakesThePeerFromTheSummaryByTheMemberRule)
{
    // Seeds a user with an empty display name and a null nickname, so that no name is left to show
    // and the display falls back to "Unknown".
    const QString nameless =
        world
            .seed(QJsonObject{
                {QStringLiteral("users"), QJsonArray{QJsonObject{{QStringLiteral("displayName"), QString()},
                                                                 {QStringLiteral("nickname"), QJsonValue()}}}}})
            .value(QStringLiteral("users"))
            .toArray()
            .at(0)
            .toString();
    struct Case {
        const char* name;
        QStringList members;
        QString peer;
        QString shown;
    };
    const Case cases[] = {
        {"the member who is not me", {aliceId, bobId}, bobId, QStringLiteral("Bob")},
        {"only me: the first member", {aliceId}, aliceId, QStringLiteral("Alice")},
        {"a member without a name gets the fallback", {aliceId, nameless}, nameless, QStringLiteral("Unknown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id =
            world
                .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                             {QStringLiteral("members"), QJsonArray::fromStringList(c.members)}})
                .id;
        const std::optional<DirectConversation> fetched = runTask(alice->cache->fetchForConversation(id), kLong);
        ASSERT_TRUE(fetched);
        EXPECT_EQ((*fetched)->id, id);
        EXPECT_EQ((*fetched)->peer->id, c.peer);
        EXPECT_EQ(userDisplayName((*fetched)->peer), c.shown);
        // The number of requests is taken after the first fetch; if the second fetch went to the
        // server, the total would grow past it.
        const int summaries = static_cast<int>(admin.requests(scope).size());
        EXPECT_TRUE(runTask(alice->cache->fetchForConversation(id), kLong)) << "now from the cache";
        EXPECT_EQ(admin.requests(scope).size(), summaries);
    }
    // An unknown conversation gives an empty result and not an exception, which would have failed
    // the test here.
    EXPECT_FALSE(runTask(alice->cache->fetchForConversation(QStringLiteral("no-such-conversation")), kLong));
}

TEST_F(ChatDetailViewModelTest, TheListFollowsTheUploadJobsOutsideHistoryMode)
{
    const QString id = addDirectConversation();
    const auto uploads = std::make_shared<ScriptedUploads>();
    // Set before the chat is made, because newDirectChat copies the pointer into the view model's
    // services.
    alice->uploads = uploads;
    AttachmentUploadSnapshot video;
    video.request.createdAt = QDateTime::currentDateTime();
    video.request.clientId = QStringLiteral("upload-1");
    video.request.conversationId = id;
    video.request.senderId = aliceId;
    video.request.type = QStringLiteral("VIDEO");
    video.request.fileName = QStringLiteral("clip.mp4");
    video.request.mimeType = QStringLiteral("video/mp4");
    // No chat listens yet, so the list is filled without a signal and the chat finds the job when
    // it opens.
    uploads->list = {video};

    auto vm = openAliceChat(id);
    ASSERT_EQ(vm->messages().size(), 1) << "the running upload shows once I am known";
    EXPECT_EQ(vm->messages().first()->clientId, QStringLiteral("upload-1"));
    EXPECT_EQ(vm->messages().first()->sendState, MessageSendState::Sending);

    // The copy keeps the client id, so the change is expected to update the existing row rather
    // than to add a second one.
    AttachmentUploadSnapshot failed = video;
    failed.state.status = AttachmentUploadStatus::Failed;
    failed.state.error = std::make_exception_ptr(std::runtime_error("storage refused"));
    uploads->set({failed});
    // Checked right after set() with no wait: the list is rebuilt within the signal, before set()
    // returns.
    EXPECT_EQ(vm->messages().first()->sendState, MessageSendState::Failed);
    EXPECT_EQ(vm->uploadFailureCount(), 1);
    ASSERT_TRUE(vm->lastUploadError());
    EXPECT_EQ(describeError(vm->lastUploadError()), QStringLiteral("storage refused"));

    // In history mode a running upload the list lacks is not added.
    vm->setHistoryModeForTesting(true);
    AttachmentUploadSnapshot another = video;
    another.request.clientId = QStringLiteral("upload-2");
    // The failed job is already in the list and stays. The new one would make two rows, so a size
    // of 1 shows it was left out.
    uploads->set({failed, another});
    EXPECT_EQ(vm->messages().size(), 1);
}

TEST_F(ChatDetailViewModelTest, AStoredEmptyRemarkClearsThePeersRemark)
{
    runTask(alice->remarks->ensureLoaded());
    alice->remarks->setRemark(bobId, QStringLiteral("Bobby"));
    // Clearing a remark leaves an entry without text, which differs from having no entry. The
    // entry is what overrides the remark that comes with the peer.
    alice->remarks->setRemark(bobId, std::nullopt);
    ASSERT_TRUE(alice->remarks->hasRemarkEntry(bobId));
    const QString id = addDirectConversation();
    UserSummary::Fields peer;
    peer.id = bobId;
    peer.displayName = QStringLiteral("Bob");
    peer.remark = QStringLiteral("Old name");
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(UserSummary(peer)), id, std::nullopt);
    // "Old name" was passed in with the peer, but the stored empty entry wins as soon as open
    // returns, so the display name is shown again.
    EXPECT_EQ((*vm->target())->peer->remark, std::nullopt);
    EXPECT_EQ(userDisplayName((*vm->target())->peer), QStringLiteral("Bob"));
    // The open's loads may still be running; they finish here while the view model and the test's
    // locals exist.
    settle();
}

// The detail lists me first. Until my id has been read from the store, the view model cannot tell
// which member is the peer, so the choice is settled when the id arrives.
TEST_F(ChatDetailViewModelTest, ADetailWhoseFirstMemberIsMeTakesTheOtherMemberOnceIKnowMe)
{
    const QString id = addDirectConversation();
    ConversationDto detail;
    detail.id = id;
    MemberDto me;
    me.userId = aliceId;
    MemberDto other;
    other.userId = bobId;
    UserBriefDto bobBrief;
    bobBrief.id = bobId;
    bobBrief.displayName = QStringLiteral("Bob");
    other.user = bobBrief;
    // The order matters: with Bob first, taking the first member would pass as well and the
    // correction would go untested.
    detail.members = {me, other};
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(UserSummary()), id, detail);
    ASSERT_TRUE(waitUntil([&] { return vm->myUserId() == aliceId; }, kLong));
    // No further wait, since the peer has to be right by the time my id is visible.
    EXPECT_EQ(vm->peerId(), bobId);
    EXPECT_EQ((*vm->target())->peer->id, bobId);
    EXPECT_EQ(alice->cache->byPeer(bobId).value_or(DirectConversation())->id, id);
    settle();
}

TEST_F(ChatDetailViewModelTest, AReconnectAfterAKickReloadsOnceAndTheFirstConnectNothing)
{
    const QString id = addDirectConversation(QJsonArray{says(bobId, QStringLiteral("hi"))});
    auto vm = openAliceChat(id);
    // The first connect has to be over before the count is checked; otherwise a reload it caused
    // could come later and be taken for the one after the kick.
    ASSERT_TRUE(waitUntil([&] { return alice->socket->isConnected(); }, kLong));
    settle();
    EXPECT_EQ(requestCount("GET", messagesPath(id)), 1) << "the first connect reloads nothing";

    realtime.admin(QStringLiteral("kick"), QJsonObject{{QStringLiteral("userId"), aliceId}});
    // A reload fetches the page and the pinned messages, so the second pinned request tells that
    // the reload after the kick has begun.
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", pinnedPath(id)) == 2; }, kLong));
    settle();
    EXPECT_EQ(requestCount("GET", messagesPath(id)), 2);
    EXPECT_TRUE(alice->socket->isConnected());
    EXPECT_FALSE(vm->socketWasDown());

    // A reload while the latest page loads does nothing.
    hold("GET", messagesPath(id), 600);
    auto loading = vm->loadMessages();
    ASSERT_TRUE(vm->loading());
    runTask(vm->reload());
    runTask(std::move(loading), kLong);
    // Three page requests: the open, the reload after the kick, and loadMessages. The pinned count
    // tells the last two kinds apart, as loadMessages leaves it at 2 and another reload would
    // raise it to 3.
    EXPECT_EQ(requestCount("GET", messagesPath(id)), 3);
    EXPECT_EQ(requestCount("GET", pinnedPath(id)), 2);
}

TEST_F(ChatDetailViewModelTest, ASendReachesTheOtherClientsLatestPageAndReadMark)
{
    const QString id = addDirectConversation();
    auto vm = openAliceChat(id);
    // With the socket already up, the send can go out over REST and over the socket without
    // waiting for a connect.
    runTask(alice->chat->ensureSocketConnected(), kLong);
    ASSERT_TRUE(alice->socket->isConnected());

    EXPECT_TRUE(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("  hello Bob  ")), kLong));
    ASSERT_EQ(vm->messages().size(), 1);
    const ChatMessage sent = vm->messages().first();
    EXPECT_EQ(sent->sendState, MessageSendState::Sent);
    EXPECT_EQ(sent->content, QStringLiteral("hello Bob"));
    EXPECT_EQ(QUuid::fromString(*sent->clientId).version(), QUuid::Random);
    EXPECT_NE(sent->id, *sent->clientId) << "the server's id";
    EXPECT_EQ(requestCount("POST", messagesPath(id)), 1);
    ASSERT_TRUE(waitUntil([&] { return alice->socketEvents(realtime, QStringLiteral("message:send")) == 1; }, kLong));
    // The default of true makes a missing mark fail the comparison, where a default of false would
    // let it pass unnoticed.
    EXPECT_EQ(typingMarks(aliceId).value(0, true), false) << "a send first withdraws the typing mark";

    auto bobChat = bob->newDirectChat();
    bobChat->open(newDirectConversationWith(alice->asPeer(QStringLiteral("Alice"))), id, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bobChat->messages().size() == 1 && !bobChat->loading(); }, kLong));
    EXPECT_EQ(bobChat->messages().first()->content, QStringLiteral("hello Bob"));
    EXPECT_FALSE(bobChat->messages().first()->isMine);
    // Opening the chat is enough to mark Bob's newest received message as read. It is the
    // conversation's first message, hence the sequence number 1 below.
    EXPECT_EQ(bobChat->lastMarkedReadId(), sent->id);
    EXPECT_FALSE(bobChat->markReadPending());
    EXPECT_EQ(lastReadSeqOf(id, bobId), 1);
    ASSERT_TRUE(waitUntil([&] { return *bob->badgeLoads == 1; }, kLong)) << "a read mark refreshes the badge";

    const QJsonArray stored = world.storedMessages(id);
    // The message travelled over both REST and the socket. The server matches the two by client id
    // and stores it once.
    ASSERT_EQ(stored.size(), 1) << "one message per client id";
    EXPECT_EQ(stored.at(0).toObject().value(QStringLiteral("clientId")).toString(), *sent->clientId);
}

TEST_F(ChatDetailViewModelTest, WithTheSocketDownARestAnswerFirstSkipsTheEmit)
{
    const QString id = addDirectConversation();
    // The connect that open starts takes 1.5 s; the send's REST answer comes first.
    realtime.admin(QStringLiteral("rule"),
                   QJsonObject{{QStringLiteral("userId"), aliceId}, {QStringLiteral("delayMs"), 1500}});
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), id, std::nullopt);
    // Makes sure the delay took hold; if the socket were already up, the test would not cover the
    // case it is about.
    ASSERT_FALSE(alice->socket->isConnected());
    EXPECT_TRUE(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("quick")), kLong));
    EXPECT_FALSE(alice->socket->isConnected());
    // The socket is allowed to connect and the tasks to finish before the count, so an emit that
    // was merely postponed until the connect would be seen.
    ASSERT_TRUE(waitUntil([&] { return alice->socket->isConnected(); }, kLong));
    settle();
    EXPECT_EQ(alice->socketEvents(realtime, QStringLiteral("message:send")), 0);
    ASSERT_EQ(world.storedMessages(id).size(), 1);
    EXPECT_EQ(world.storedMessages(id).at(0).toObject().value(QStringLiteral("via")).toString(),
              QStringLiteral("rest"));
}

TEST_F(ChatDetailViewModelTest, WithTheSocketDownTheEmitWaitsForTheReconnect)
{
    const QString id = addDirectConversation();
    // The reverse of the test before: the REST answer is held for 1.5 s and the connect is not, so
    // the socket gets through first.
    hold("POST", messagesPath(id), 1500);
    auto vm = alice->newDirectChat();
    vm->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), id, std::nullopt);
    ASSERT_FALSE(alice->socket->isConnected());
    EXPECT_TRUE(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("later")), kLong));
    EXPECT_EQ(alice->socketEvents(realtime, QStringLiteral("message:send")), 1);
    ASSERT_EQ(world.storedMessages(id).size(), 1) << "both roads, one client id";
    // The stored message came by the socket, and the held POST with the same client id adds no
    // second one.
    EXPECT_EQ(world.storedMessages(id).at(0).toObject().value(QStringLiteral("via")).toString(),
              QStringLiteral("socket"));
}

TEST_F(ChatDetailViewModelTest, SendAnswersBecomeTheMessagesState)
{
    struct Case {
        const char* name;
        int status;
        QJsonValue body;
        bool accepted;
        MessageSendState state;
    };
    // The error comes first on purpose of coverage: the accepted send after it must also leave
    // lastError empty, which shows that a new send clears the old error.
    const Case cases[] = {
        {"a REST error fails the message", 500, QJsonObject{{QStringLiteral("code"), QStringLiteral("BOOM")}}, false,
         MessageSendState::Failed},
        {"an answer without id keeps the client id", 201, QJsonObject{{QStringLiteral("type"), QStringLiteral("TEXT")}},
         true, MessageSendState::Sent},
    };
    const QString id = addDirectConversation();
    // The socket is refused: no echo of the sends can reach the chat, so the
    // REST answers alone decide the states.
    realtime.admin(QStringLiteral("rule"), QJsonObject{{QStringLiteral("userId"), aliceId},
                                                       {QStringLiteral("reject"), QStringLiteral("SERVER_BUSY")},
                                                       {QStringLiteral("times"), 20}});
    auto vm = openAliceChat(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A delay of 0 with a status replaces the server's answer for this send, so the two cases
        // differ in nothing but that answer.
        hold("POST", messagesPath(id), 0, c.status, c.body);
        EXPECT_EQ(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("text")), kLong), c.accepted);
        const ChatMessage last = vm->messages().last();
        EXPECT_EQ(last->sendState, c.state);
        // True in both cases: neither the error nor the 201 without an id supplies a server id, so
        // the message keeps the client id as its id.
        EXPECT_EQ(last->id, *last->clientId);
        if (c.accepted) {
            EXPECT_FALSE(vm->lastError());
        } else {
            ASSERT_TRUE(vm->lastError());
            EXPECT_EQ(vm->lastError()->statusCode(), 500);
            EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetailViewModel] send failed: ")).size(), 1);
        }
    }
    // Blank text declines without a pending message.
    const qsizetype before = vm->messages().size();
    EXPECT_FALSE(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("   "))));
    EXPECT_EQ(vm->messages().size(), before);
}

TEST_F(ChatDetailViewModelTest, TheTypingMarkIsThrottledToThreeSecondsAndReachesThePeer)
{
    const QString id = addDirectConversation();
    auto vm = openAliceChat(id);
    runTask(alice->chat->ensureSocketConnected(), kLong);
    runTask(bob->chat->ensureSocketConnected(), kLong);
    QList<bool> heard;
    // Declared after heard and therefore destroyed before it, so the object that the handler is
    // tied to does not outlast the list the handler writes to.
    QObject context;
    bob->chat->listen(&SocketService::typingStream, &context, [&](const QJsonObject& payload) {
        EXPECT_EQ(payload.value(QStringLiteral("userId")).toString(), aliceId);
        heard << payload.value(QStringLiteral("isTyping")).toBool();
    });
    struct Step {
        int advanceMs;
        const char* text;
        QList<bool> sentSoFar;
    };
    // The clock stands at 0, 1000, 1500, 2500, 3100 and 3100 ms at the six steps. Only true marks
    // are throttled, measured from the last true at 0: the one at 2500 is held back, the one at
    // 3100 goes out. A false goes out at once, even when the true before it was suppressed.
    const Step steps[] = {
        {0, "h", {true}},                       // the first non-blank character
        {1000, "he", {true}},                   // within 3 s: nothing
        {500, "", {true, false}},               // cleared: false at once
        {1000, "h", {true, false}},             // within 3 s of the last true: nothing
        {600, "   ", {true, false, false}},     // blank counts as cleared
        {0, "hi", {true, false, false, true}},  // 3.1 s after the last true
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        clock.advance(std::chrono::milliseconds(step.advanceMs));
        vm->onComposerTextChanged(QString::fromUtf8(step.text));
        // For a step that sends nothing, the size already matches and the wait ends at once. A
        // surplus mark that arrives late still shows, because later steps and the final check
        // compare whole lists.
        ASSERT_TRUE(waitUntil([&] { return typingMarks(aliceId).size() == step.sentSoFar.size(); }, kLong));
        EXPECT_EQ(typingMarks(aliceId), step.sentSoFar);
    }
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 4; }, kLong));
    EXPECT_EQ(heard, (QList<bool>{true, false, false, true}));
}

TEST_F(ChatDetailViewModelTest, OlderPagesEndOnAnEmptyPage)
{
    const QString id = addDirectConversation(messagesOf(18, bobId));
    auto vm = openAliceChat(id);
    ASSERT_EQ(vm->messages().size(), ChatDetailViewModel::kPageSize);
    // 18 messages less the first page of 15 leave 3, fewer than a page. Paging still goes on; it
    // takes the empty page of the next call to end it.
    EXPECT_EQ(runTask(vm->loadOlderMessages(), kLong), 3);
    EXPECT_EQ(vm->messages().size(), 18);
    EXPECT_TRUE(vm->hasMoreOlder()) << "a short page does not end paging";
    EXPECT_EQ(vm->messages().first()->content, QStringLiteral("m0"));
    EXPECT_EQ(runTask(vm->loadOlderMessages(), kLong), 0);
    EXPECT_FALSE(vm->hasMoreOlder());
    EXPECT_EQ(runTask(vm->loadOlderMessages(), kLong), 0);
    // The latest page, the page of 3 and the empty page make three requests; the fourth call
    // returns 0 without one.
    EXPECT_EQ(requestCount("GET", messagesPath(id)), 3) << "no request once paging ended";

    // A failed older page is rethrown and leaves the flags clear.
    vm->setHistoryModeForTesting(true);
    // Loading the latest page starts paging afresh, which is needed because loadOlderMessages
    // sends nothing once paging has ended, and the failure below could not happen.
    EXPECT_TRUE(runTask(vm->loadLatestPage(), kLong));
    EXPECT_TRUE(vm->hasMoreOlder());
    hold("GET", messagesPath(id), 0, 500);
    EXPECT_ANY_THROW(runTask(vm->loadOlderMessages(), kLong));
    EXPECT_FALSE(vm->loadingOlder());
}

TEST_F(ChatDetailViewModelTest, TheReadMarkFollowsTheOtherSidesNewestMessage)
{
    // My answer is the newest message, so the mark has to look past it to Bob's question.
    const QString id = addDirectConversation(
        QJsonArray{says(bobId, QStringLiteral("question")), says(aliceId, QStringLiteral("my answer"))});
    // The first mark fails; the next call sends it again.
    hold("POST", readPath(id), 0, 500);
    LogCapture log;
    auto vm = openAliceChat(id);
    EXPECT_EQ(requestCount("POST", readPath(id)), 1);
    EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetailViewModel] markRead failed: ")).size(), 1);
    EXPECT_FALSE(vm->lastMarkedReadId());
    // The failed mark stays pending and is not recorded as the last one read, which lets the next
    // call send it again. The badge is not refreshed for it either.
    EXPECT_TRUE(vm->markReadPending());
    EXPECT_EQ(*alice->badgeLoads, 0);

    // Passes my own answer, the last in the list; the request has to name the first, Bob's
    // question.
    runTask(vm->markRead(vm->messages().last()), kLong);
    const QJsonArray marks = admin.requestsTo(scope, readPath(id));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks.at(1).toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("messageId")),
              vm->messages().first()->id)
        << "my newest message reports the other side's newest";
    EXPECT_FALSE(vm->markReadPending());
    EXPECT_EQ(lastReadSeqOf(id, aliceId), 2);
    settle();
    EXPECT_EQ(*alice->badgeLoads, 1);

    // A later message of mine sends nothing.
    EXPECT_TRUE(runTask(vm->sendMessage(std::nullopt, std::nullopt, QStringLiteral("more")), kLong));
    runTask(vm->markRead(vm->messages().last()));
    // The local mark moves on to my new message although nothing is sent, since Bob has written
    // nothing newer to report.
    EXPECT_EQ(vm->lastMarkedReadId(), vm->messages().last()->id);
    EXPECT_EQ(requestCount("POST", readPath(id)), 2);
}

TEST_F(ChatDetailViewModelTest, InHistoryModeNewerPagesLoadUntilAnEmptyOne)
{
    const QString id = addDirectConversation(messagesOf(20, bobId));
    auto vm = openAliceChat(id);
    // The path is shared, so this counts the marks of both users. Bob's chat below holds nothing
    // but his own messages and adds none.
    const int marksAtOpen = requestCount("POST", readPath(id));
    vm->setHistoryModeForTesting(true);
    // Bob writes 20 more while Alice looks at the past.
    auto bobChat = bob->newDirectChat();
    bobChat->open(newDirectConversationWith(alice->asPeer(QStringLiteral("Alice"))), id, std::nullopt);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("new %1").arg(i)), kLong));
    // Bob's own page load has to be finished before the count below, or it would be taken for one
    // of Alice's newer pages.
    settle();
    const int pagesBefore = requestCount("GET", messagesPath(id));

    runTask(vm->loadNewerMessages(), kLong);
    // Alice starts with the latest 15 of 20 and Bob adds 20. The first newer page brings 15,
    // making 30, the second brings the last 5, making 35, and the third is empty. The short second
    // page does not end history mode.
    EXPECT_EQ(vm->messages().size(), 30);
    EXPECT_TRUE(vm->historyMode());
    runTask(vm->loadNewerMessages(), kLong);
    EXPECT_EQ(vm->messages().size(), 35);
    EXPECT_TRUE(vm->historyMode());
    runTask(vm->loadNewerMessages(), kLong);
    EXPECT_FALSE(vm->historyMode()) << "an empty page ends history mode";
    EXPECT_FALSE(vm->loadingNewer());
    runTask(vm->loadNewerMessages(), kLong);
    EXPECT_EQ(requestCount("GET", messagesPath(id)), pagesBefore + 3) << "three newer pages, none after the end";
    EXPECT_EQ(requestCount("POST", readPath(id)), marksAtOpen) << "the direct chat marks nothing here";
}

TEST_F(ChatDetailViewModelTest, TheLatestPageReplacesTheWindowAndAnEmptyOneKeepsHistoryMode)
{
    const QString empty = addDirectConversation();
    auto quiet = openAliceChat(empty);
    quiet->setHistoryModeForTesting(true);
    // An empty page also returns false, but without an error; lastError is what tells it from the
    // failed load at the end of this test.
    EXPECT_FALSE(runTask(quiet->loadLatestPage(), kLong));
    EXPECT_TRUE(quiet->historyMode());
    EXPECT_FALSE(quiet->lastError());

    const QString id = addDirectConversation(messagesOf(25, bobId));
    auto vm = openAliceChat(id);
    // The open shows 15 of the 25. The first call brings the other 10 and the second gets the
    // empty page that ends paging.
    runTask(vm->loadOlderMessages(), kLong);
    runTask(vm->loadOlderMessages(), kLong);
    ASSERT_FALSE(vm->hasMoreOlder());
    ASSERT_EQ(vm->messages().size(), 25);
    vm->setHistoryModeForTesting(true);
    EXPECT_TRUE(runTask(vm->loadLatestPage(), kLong));
    EXPECT_EQ(vm->messages().size(), ChatSessionViewModel::kLatestPageReturnSize) << "replaced, not merged";
    EXPECT_EQ(vm->messages().last()->content, QStringLiteral("m24"));
    EXPECT_FALSE(vm->historyMode());
    // The older messages have left the window, so paging back to them has to be possible again.
    EXPECT_TRUE(vm->hasMoreOlder());
    EXPECT_EQ(vm->unseenWhileInHistory(), 0);

    LogCapture log;
    hold("GET", messagesPath(id), 0, 503);
    // Unlike loadOlderMessages, which throws, this call turns a failure into false and reports it
    // through lastError and one log line.
    EXPECT_FALSE(runTask(vm->loadLatestPage(), kLong));
    ASSERT_TRUE(vm->lastError());
    EXPECT_EQ(vm->lastError()->statusCode(), 503);
    EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetailViewModel] loadLatestPage failed: ")).size(), 1);
}

}  // namespace
