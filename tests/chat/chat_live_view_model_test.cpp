// Two signed-in clients chatting in real time through both chat view models:
// the merge of their messages in every arrival order, history mode, and the
// live changes (edits, deletions, reactions, pins, money statuses, typing,
// read receipts and the peer's friendship and block state).
#include "lib/transport/repositories/contact_repositories.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Each test opens one or two chats, causes a change on one side and waits until the other side's
// view model shows it. Changes take two routes: real calls through a client's view model, chat
// service or repositories, and hand-made socket events pushed to one user. A change that should
// show is awaited with a time limit. One that should do nothing gives no signal to wait for, so
// the tests let things settle and then count change notices or requests. Those counts hold only if
// spies and baselines are set up after the opening traffic has gone quiet.
constexpr auto kLong = std::chrono::seconds(15);

class ChatLiveTest : public TwoClientChatTest {
protected:
    // Returns a chat that is ready for live events: the first page is in, the user's own id is
    // known and the socket is up. A test that pushed an event before this point could lose it or
    // see it mixed with the initial load. An empty relationship keeps whatever the new
    // conversation starts with.
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id, const QString& relationship = {})
    {
        DirectConversation target = newDirectConversationWith(peer.asPeer(peerName));
        if (!relationship.isEmpty()) {
            DirectConversation::Changes changes;
            changes.relationship = relationship;
            target = target.copyWith(changes);
        }
        auto vm = client.newDirectChat();
        vm->open(target, id, std::nullopt);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so do not compile in a function that returns one. After a timeout the failure is
        // recorded and the chat is still returned.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    std::shared_ptr<GroupChatViewModel> openGroup(ChatClient& client, const QString& id)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        auto vm = client.newGroupChat(GroupConversation(std::move(f)));
        vm->open();
        // Unlike the direct chat, this also waits for the pinned list. A first pin load that
        // finished late would add its own GET and change notice to the ones the group test counts.
        EXPECT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    QString addGroup()
    {
        return world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", "Team"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
            .id;
    }
    // Pushes an event straight to one user's socket, with no client making the matching REST call.
    // This lets a test send what an ordinary action would not, such as a status that has not
    // changed or a pin of an unknown message.
    void emitTo(const QString& userId, const QString& event, const QJsonObject& payload)
    {
        realtime.admin(QStringLiteral("emit"), {{"userId", userId}, {"event", event}, {"payload", payload}});
    }
    // Numbers must rise strictly from at least 1, but gaps are allowed: 1, 3, 4 passes, while 1,
    // 2, 2 fails at the third message. An empty list passes. A message still without a number
    // fails, so call this once the sends have been answered.
    static bool orderedBySeqWithoutDuplicates(const QList<ChatMessage>& messages)
    {
        QSet<QString> ids;
        qint64 last = 0;
        for (const ChatMessage& m : messages) {
            // The missing number is tested first because the next test dereferences it.
            if (!m->seq || *m->seq <= last || ids.contains(m->id))
                return false;
            last = *m->seq;
            ids.insert(m->id);
        }
        return true;
    }
};

TEST_F(ChatLiveTest, BothSidesSeeEveryMessageOnceInSeqOrderWhateverArrivesFirst)
{
    const QString id = addDirectConversation();
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    // Opening a chat may already post read marks, so the check at the end compares with this count
    // instead of with zero.
    const int readsAtOpen = requestCount("POST", QStringLiteral("/api/conversations/") + id + "/read");

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool restSucceeds;
    };
    // The second case holds back the reply to the POST, so the socket echo reaches Alice while her
    // send is still waiting. The echo and the late reply must then end up as one message.
    const Case cases[] = {
        {"REST and echo as they come", [] {}, true},
        {"echo before the REST reply", [&] { hold("POST", messagesPath(id), 1500); }, true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const bool answered =
            runTask(aliceChat->sendMessage(std::nullopt, std::nullopt, QString::fromLatin1(c.name)), kLong);
        EXPECT_EQ(answered, c.restSucceeds);
        ++expected;
        // The size must match exactly. If the pending copy and the echo both stayed, Alice would
        // list 2 messages where 1 is expected, and the wait would time out. The size is also
        // checked before last() is called, which must not be used on an empty list.
        ASSERT_TRUE(waitUntil(
            [&] {
                return aliceChat->messages().size() == expected && bobChat->messages().size() == expected &&
                       aliceChat->messages().last()->sendState == MessageSendState::Sent &&
                       aliceChat->messages().last()->seq;
            },
            kLong));
        EXPECT_EQ(aliceChat->messages().last()->id, bobChat->messages().last()->id) << "the server's id on both";
        EXPECT_TRUE(aliceChat->messages().last()->isMine);
        EXPECT_FALSE(bobChat->messages().last()->isMine);
    }
    // Bob answers: both lists stay ordered by seq without duplicates.
    EXPECT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("got them")), kLong));
    ++expected;
    ASSERT_TRUE(waitUntil(
        [&] { return aliceChat->messages().size() == expected && bobChat->messages().size() == expected; }, kLong));
    // The sizes may already match while a late echo is still on its way. Settling first gives a
    // duplicate the chance to appear before the lists are checked.
    settle();
    EXPECT_TRUE(orderedBySeqWithoutDuplicates(aliceChat->messages()));
    EXPECT_TRUE(orderedBySeqWithoutDuplicates(bobChat->messages()));
    EXPECT_EQ(world.storedMessages(id).size(), expected);
    EXPECT_GT(requestCount("POST", QStringLiteral("/api/conversations/") + id + "/read"), readsAtOpen)
        << "a merge marks the chat read";
}

TEST_F(ChatLiveTest, InHistoryModeOthersMessagesAreCountedAndChangesStillApply)
{
    const QString id = addDirectConversation({says(aliceId, QStringLiteral("old"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    // Set after the chat has opened, so the page with "old" is loaded and what follows arrives in
    // history mode.
    bobChat->setHistoryModeForTesting(true);

    EXPECT_TRUE(runTask(aliceChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("one")), kLong));
    EXPECT_TRUE(runTask(aliceChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("two")), kLong));
    ASSERT_TRUE(waitUntil([&] { return bobChat->unseenWhileInHistory() == 2; }, kLong));
    EXPECT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("mine")), kLong));
    // Alice is not in history mode, so she lists all four: old, one, two and mine. Her fourth
    // message shows that Bob's send went through, and settling leaves time for his own echo, which
    // would raise his count to 3 if it were counted.
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().size() == 4; }, kLong));
    settle();
    EXPECT_EQ(bobChat->unseenWhileInHistory(), 2) << "my own messages are not counted";
    QStringList texts;
    for (const ChatMessage& m : bobChat->messages())
        texts.append(m->content);
    EXPECT_EQ(texts, (QStringList{"old", "mine"})) << "only my own send's pending copy joins the page";

    // Edits and deletions still reach the loaded page.
    const QString oldId = bobChat->messages().first()->id;
    runTask(alice->chat->editMessage(QStringLiteral("old, edited"), oldId), kLong);
    ASSERT_TRUE(
        waitUntil([&] { return bobChat->messages().first()->content == QStringLiteral("old, edited"); }, kLong));
    // A deleted message keeps its place in the list and is flagged, so first() still finds it
    // afterwards.
    runTask(alice->chat->deleteMessage(oldId), kLong);
    ASSERT_TRUE(waitUntil([&] { return bobChat->messages().first()->isDeleted; }, kLong));
}

TEST_F(ChatLiveTest, ReactionsAndPinsFollowTheSocketOnBothSides)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("react to me"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    const QString messageId = aliceChat->messages().first()->id;

    // Sent through the chat service and not through Alice's view model, so her own list has to
    // pick the reaction up as well. That is why both sides are awaited.
    runTask(alice->chat->addReaction(QStringLiteral("👍"), messageId), kLong);
    ASSERT_TRUE(waitUntil([&] { return !bobChat->messages().first()->reactions().isEmpty(); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return !aliceChat->messages().first()->reactions().isEmpty(); }, kLong));
    // The same single reaction seen by each side: the count is 1 for both, and the last field is
    // true only for the user who reacted.
    const QList<ReactionSummary> theirs{{QStringLiteral("👍"), 1, false}};
    const QList<ReactionSummary> mine{{QStringLiteral("👍"), 1, true}};
    EXPECT_EQ(bobChat->messages().first()->reactions(), theirs);
    EXPECT_EQ(aliceChat->messages().first()->reactions(), mine) << "mine comes from reactedBy";

    QSignalSpy bobChanges(bobChat.get(), &ViewModelBase::changed);
    runTask(alice->chat->setMessagePinned(messageId, true), kLong);
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().size() == 1; }, kLong));
    EXPECT_EQ(bobChat->pinnedMessages().first()->id, messageId);

    // A pin of a message this chat never loaded reloads the pinned list.
    settle();
    const int pinnedLoads = requestCount("GET", QStringLiteral("/api/conversations/") + id + "/pinned-messages");
    emitTo(bobId, QStringLiteral("message:pinned"),
           {{"conversationId", id}, {"messageId", "elsewhere"}, {"pinned", true}});
    ASSERT_TRUE(waitUntil(
        [&] {
            return requestCount("GET", QStringLiteral("/api/conversations/") + id + "/pinned-messages") ==
                   pinnedLoads + 1;
        },
        kLong));
    // Lets the reload finish before the unpin, so the two do not race. The list must then become
    // empty, which also shows that "elsewhere" was not left in it.
    settle();
    runTask(alice->chat->setMessagePinned(messageId, false), kLong);
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().isEmpty(); }, kLong));
}

TEST_F(ChatLiveTest, TheTypingMarkLastsFiveSecondsAfterTheLastEventAndEndsWithAMessage)
{
    const QString id = addDirectConversation();
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);

    bob->chat->sendTyping(id, true);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->typingUserId() == bobId; }, kLong));
    // The test clock is moved by hand, so no real time is spent: 4000 ms is still inside the five
    // seconds that the first event allows.
    clock.advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(aliceChat->typingUserId(), bobId);
    emitTo(aliceId, QStringLiteral("typing"), {{"conversationId", id}, {"userId", bobId}, {"isTyping", true}});
    clock.advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(aliceChat->typingUserId(), bobId) << "renewed: 5 s from the second event";
    // 4000 + 1001 makes 5001 ms since the second event, just past the limit. The check before this
    // one stood at 8000 ms after the first event, so the mark could only have lasted that long by
    // being renewed.
    clock.advance(std::chrono::milliseconds(1001));
    EXPECT_FALSE(aliceChat->typingUserId());

    // My own typing from another device is ignored.
    emitTo(aliceId, QStringLiteral("typing"), {{"conversationId", id}, {"userId", aliceId}, {"isTyping", true}});
    emitTo(aliceId, QStringLiteral("typing"), {{"conversationId", id}, {"userId", bobId}, {"isTyping", true}});
    ASSERT_TRUE(waitUntil([&] { return aliceChat->typingUserId() == bobId; }, kLong));
    // The clock does not move from here on, so the mark cannot run out by itself and its end must
    // come from the message.
    EXPECT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("done typing")), kLong));
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().size() == 1; }, kLong));
    EXPECT_FALSE(aliceChat->typingUserId()) << "a message from the typing user ends the mark";
}

TEST_F(ChatLiveTest, ThePeersReadMarkTurnsMySentMessagesSeen)
{
    const QString id = addDirectConversation();
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    EXPECT_TRUE(runTask(aliceChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("read me")), kLong));
    ASSERT_EQ(aliceChat->messages().size(), 1);
    const QDateTime created = aliceChat->messages().first()->createdAt;

    // A read before the message was written, and my own read elsewhere, change nothing.
    QSignalSpy changes(aliceChat.get(), &ViewModelBase::changed);
    // Bob is the right reader here, but the time is 60 s too early. The next event is the reverse:
    // late enough, but from Alice herself. Each fails on one condition alone, and the wide margin
    // makes the milliseconds dropped by Qt::ISODate irrelevant.
    emitTo(aliceId, QStringLiteral("message:read"),
           {{"conversationId", id}, {"userId", bobId}, {"readAt", created.addSecs(-60).toUTC().toString(Qt::ISODate)}});
    emitTo(
        aliceId, QStringLiteral("message:read"),
        {{"conversationId", id}, {"userId", aliceId}, {"readAt", created.addSecs(60).toUTC().toString(Qt::ISODate)}});
    // Neither event should change anything, so there is nothing to wait for. Without this pause
    // they could still be under way when Bob's real read arrives.
    settle();

    // Bob opens the chat: his read mark reaches Alice.
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().first()->sendState == MessageSendState::Seen; }, kLong));
    EXPECT_EQ(changes.count(), 1) << "only the real read notified";
}

TEST_F(ChatLiveTest, ThePeersRelationshipFollowsBlockAndFriendEvents)
{
    world.seed({{"friends", QJsonArray{QJsonObject{{"a", aliceId}, {"b", bobId}}}}});
    const QString id = addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("FRIEND"));
    // Reads the target afresh on each call, so the waits see the current relationship and not a
    // copy taken at the start.
    const auto relationship = [&] { return (*vm->target())->relationship.value_or(QString()); };

    // An unblock of a friend leaves the friend.
    emitTo(aliceId, QStringLiteral("block:updated"), {{"userId", bobId}, {"blocked", false}});
    BlockRepository blocks(alice->api);
    runTask(blocks.block(bobId), kLong);
    ASSERT_TRUE(waitUntil([&] { return relationship() == QStringLiteral("BLOCKED"); }, kLong));
    // Lifting a real block leads to NONE and does not bring back the earlier FRIEND.
    runTask(blocks.unblock(bobId), kLong);
    ASSERT_TRUE(waitUntil([&] { return relationship() == QStringLiteral("NONE"); }, kLong));

    // A declined request about anyone resets a pending one (the peer is not compared).
    vm->setPeerRelationship(QStringLiteral("OUTGOING_REQUEST"));
    emitTo(aliceId, QStringLiteral("friend:request-declined"), {{"userId", "someone-else"}});
    ASSERT_TRUE(waitUntil([&] { return relationship() == QStringLiteral("NONE"); }, kLong));

    // Friends again: the remark is stored, the latest page and the pins reload.
    settle();
    const int pages = requestCount("GET", messagesPath(id));
    emitTo(aliceId, QStringLiteral("friend:added"),
           {{"user", QJsonObject{{"id", bobId}, {"displayName", "Bob"}}}, {"remark", "Bobby"}});
    ASSERT_TRUE(waitUntil([&] { return relationship() == QStringLiteral("FRIEND"); }, kLong));
    EXPECT_EQ((*vm->target())->peer->remark, QStringLiteral("Bobby"));
    EXPECT_EQ(alice->remarks->remarkOf(bobId), QStringLiteral("Bobby"));
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", messagesPath(id)) == pages + 1; }, kLong));

    // Removed by the peer on the server: the remark goes, the peer is a stranger.
    FriendsRepository friends(bob->api, bob->remarks);
    // Bob's client makes this call, so Alice's view model can learn of it only through the socket.
    runTask(friends.removeFriend(aliceId), kLong);
    ASSERT_TRUE(waitUntil([&] { return relationship() == QStringLiteral("NONE"); }, kLong));
    EXPECT_FALSE((*vm->target())->peer->remark);
}

TEST_F(ChatLiveTest, MoneyStatusesNotifyOnlyOnAChange)
{
    const QString id = addDirectConversation();
    auto vm = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    for (const char* type : {"TRANSFER", "RED_PACKET"}) {
        emitTo(aliceId, QStringLiteral("message:new"),
               {{"message", QJsonObject{{"conversationId", id},
                                        {"id", QStringLiteral("m-") + type},
                                        {"type", type},
                                        {"senderId", bobId},
                                        {"seq", vm->messages().size() + 1},
                                        {"metadata", QJsonObject{{"status", "PENDING"}, {"redPacketId", "rp"}}}}}});
    }
    ASSERT_TRUE(waitUntil([&] { return vm->messages().size() == 2; }, kLong));
    // Lets the notices of the two new messages pass before the spy is attached, or they would be
    // counted too.
    settle();
    QSignalSpy changes(vm.get(), &ViewModelBase::changed);
    // The transfer is found by its message id and already has this status. The red packet below is
    // found by redPacketId and goes from PENDING to EMPTY, which accounts for the one expected
    // notice.
    emitTo(aliceId, QStringLiteral("transfer:updated"),
           {{"conversationId", id}, {"messageId", "m-TRANSFER"}, {"status", "PENDING"}});
    emitTo(aliceId, QStringLiteral("red-packet:updated"),
           {{"conversationId", id}, {"redPacketId", "rp"}, {"status", "EMPTY"}});
    ASSERT_TRUE(waitUntil(
        [&] { return vm->messages().at(1)->metadata()->value("status") == QJsonValue(QStringLiteral("EMPTY")); },
        kLong));
    EXPECT_EQ(changes.count(), 1) << "the unchanged transfer status stayed silent";
}

TEST_F(ChatLiveTest, TheGroupMergesLiveAndPinsSilentlyWhenNothingChanges)
{
    const QString id = addGroup();
    auto aliceGroup = openGroup(*alice, id);
    auto bobGroup = openGroup(*bob, id);

    EXPECT_TRUE(
        runTask(bobGroup->sendMessage(false, {}, std::nullopt, std::nullopt, QStringLiteral("hello team")), kLong));
    ASSERT_TRUE(waitUntil([&] { return aliceGroup->messages().size() == 1; }, kLong));
    const QString messageId = aliceGroup->messages().first()->id;
    EXPECT_EQ(messageId, bobGroup->messages().first()->id);

    runTask(bob->chat->setMessagePinned(messageId, true), kLong);
    ASSERT_TRUE(waitUntil([&] { return aliceGroup->pinnedMessages().size() == 1; }, kLong));
    settle();
    QSignalSpy changes(aliceGroup.get(), &ViewModelBase::changed);
    const int pinnedLoads = requestCount("GET", QStringLiteral("/api/conversations/") + id + "/pinned-messages");
    // This message is already in Alice's pinned list, so the event must cause neither a notice nor
    // a reload. The unknown id that follows must cause one reload, which is why the GET count may
    // rise by just 1 for the two events.
    emitTo(aliceId, QStringLiteral("message:pinned"),
           {{"conversationId", id}, {"messageId", messageId}, {"pinned", true}});
    emitTo(aliceId, QStringLiteral("message:pinned"),
           {{"conversationId", id}, {"messageId", "unknown"}, {"pinned", true}});
    ASSERT_TRUE(waitUntil(
        [&] {
            return requestCount("GET", QStringLiteral("/api/conversations/") + id + "/pinned-messages") ==
                   pinnedLoads + 1;
        },
        kLong));
    settle();
    EXPECT_EQ(changes.count(), 1) << "only the reload's own notice";

    // An edit reaches the list and the pinned message.
    runTask(bob->chat->editMessage(QStringLiteral("hello all"), messageId), kLong);
    ASSERT_TRUE(waitUntil(
        [&] {
            return aliceGroup->messages().first()->content == QStringLiteral("hello all") &&
                   aliceGroup->pinnedMessages().first()->content == QStringLiteral("hello all");
        },
        kLong));
}

}  // namespace
