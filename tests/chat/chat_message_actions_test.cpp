// The actions on one message in both chat view models, with two signed-in
// clients against the reference server: edit, delete, pin, reactions and
// forward, each with its refusals and failures.
#include "lib/chat/chat_forwarding.h"
#include "lib/chat/chat_message_actions.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Each action is checked from up to three sides: the result it returns, the acting client's own
// list, and what the other client's view model shows afterwards. The client tests put a
// conversation on the reference server with addDirectConversation or addGroup, open it with
// openDirect or openGroup, and take the messages from the opened view model, since the ids in the
// request paths are theirs. Request counts tell a refusal made in the client from one made by the
// server, and failNext prepares a failing answer. The reaction rule itself is tested first, on
// plain lists with no client.
constexpr auto kLong = std::chrono::seconds(15);
const QString kThumb = QStringLiteral("👍");
const QString kHeart = QStringLiteral("❤️");

// The id matters to the callers: applyReactionChange finds its message by it, "absent" stands for
// a message outside the list, and an empty id gives a message the server never named.
ChatMessage withReactions(const QList<ReactionSummary>& reactions, const QString& id = QStringLiteral("m1"))
{
    ChatMessage::Fields f;
    f.id = id;
    f.senderId = QStringLiteral("someone");
    f.content = QStringLiteral("hi");
    f.setReactions(reactions);
    return ChatMessage(std::move(f));
}

TEST(ReactionChangeTest, AUserKeepsAtMostOneReaction)
{
    struct Case {
        const char* what;
        QList<ReactionSummary> before;
        std::optional<QString> emoji;
        QList<ReactionSummary> after;
    };
    // The entry that carries the own mark goes as a whole, count included: thumb 3 with my mark
    // becomes heart 1, not thumb 2 and heart 1. Joining an entry without my mark adds one, so 2
    // becomes 3, and choosing the emoji that is already mine leaves 3 at 3. No emoji
    // (std::nullopt) means removal. The order counts too, because the lists are compared entry by
    // entry.
    const QList<Case> cases{
        {"joins others", {{kThumb, 2, false}}, kThumb, {{kThumb, 3, true}}},
        {"another emoji replaces mine", {{kThumb, 3, true}}, kHeart, {{kHeart, 1, true}}},
        {"the same emoji again changes nothing", {{kThumb, 3, true}}, kThumb, {{kThumb, 3, true}}},
        {"removal drops only mine", {{kThumb, 3, true}, {kHeart, 1, false}}, std::nullopt, {{kHeart, 1, false}}},
        {"a new emoji goes last", {{kHeart, 1, false}}, kThumb, {{kHeart, 1, false}, {kThumb, 1, true}}},
        {"removal without mine", {{kHeart, 2, false}}, std::nullopt, {{kHeart, 2, false}}},
    };
    for (const Case& c : cases) {
        // A neighbour in front of the changed message makes it visible when the change touches
        // more than its target.
        const ChatMessage other = withReactions({}, QStringLiteral("other"));
        const QList<ChatMessage> list{other, withReactions(c.before)};
        const QList<ChatMessage> changed = applyReactionChange(list, c.emoji, list.at(1));
        EXPECT_EQ(changed.at(1)->reactions(), c.after) << c.what;
        // Sharing data is stricter than being equal: the neighbour must be the same implicitly
        // shared object, not a rebuilt copy.
        EXPECT_TRUE(changed.at(0).sharesDataWith(other)) << c.what;
        EXPECT_EQ(list.at(1)->reactions(), c.before) << c.what << ": the old list is not changed";
    }
    const QList<ChatMessage> list{withReactions({{kThumb, 1, false}})};
    const QList<ChatMessage> unchanged = applyReactionChange(list, kThumb, withReactions({}, QStringLiteral("absent")));
    EXPECT_TRUE(unchanged.first().sharesDataWith(list.first())) << "a message not in the list changes nothing";
}

// The open helpers return only once the view model knows its own user id and the socket connect
// has run. Tests that skip them, by calling newDirectChat or newGroupChat themselves, do so to get
// a view model without that id.
class MessageActionsTest : public TwoClientChatTest {
protected:
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id)
    {
        auto vm = client.newDirectChat();
        vm->open(newDirectConversationWith(peer.asPeer(peerName)), id, std::nullopt);
        // Ownership checks depend on myUserId, so waiting for the end of loading alone would not
        // be enough. EXPECT_TRUE does not stop the test, so after a timeout the view model is
        // still returned and later checks fail as well.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        // The peer's edits, deletes, pins and reactions are expected without a reload, so the
        // socket has to be up before the other client acts.
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // Without me the record carries no own id, and the view model has to learn it by opening.
    // Passing me gives the id to a view model that is never opened.
    GroupConversation groupRecord(const QString& id, const std::optional<QString>& me = std::nullopt)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        f.myUserId = me;
        return GroupConversation(std::move(f));
    }
    std::shared_ptr<GroupChatViewModel> openGroup(ChatClient& client, const QString& id)
    {
        auto vm = client.newGroupChat(groupRecord(id));
        vm->open();
        // The group also waits for its pinned list, so that a pin test does not start while the
        // first load could still replace that list.
        EXPECT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // Alice owns the group and Bob is a plain member. With no messages given the group starts
    // empty, which the forward tests use as a fresh target.
    QString addGroup(const QJsonArray& messages = {})
    {
        return world
            .addConversation(QJsonObject{{"type", "GROUP"},
                                         {"name", "Team"},
                                         {"members", QJsonArray{aliceId, bobId}},
                                         {"owner", aliceId},
                                         {"messages", messages}})
            .id;
    }
    // Returns the first match, so the texts within one conversation must differ. ADD_FAILURE
    // records the miss but does not end the test, hence the empty message at the end as a return
    // value.
    static ChatMessage byContent(const QList<ChatMessage>& messages, const QString& content)
    {
        for (const ChatMessage& m : messages) {
            if (m->content == content)
                return m;
        }
        ADD_FAILURE() << "no message " << content.toStdString();
        return ChatMessage();
    }
    // The tail is appended as it stands and must bring its own slash, as "/pin" does.
    static QString messagePath(const QString& id, const char* tail = "")
    {
        return QStringLiteral("/api/messages/") + id + QLatin1String(tail);
    }
    // Prepares a 500 for one request with this method and path; the tests repeat the same call
    // afterwards and expect it to succeed. A delay keeps the answer back, which leaves time for
    // other events to arrive while the request is open.
    void failNext(const QString& method, const QString& path, int delayMs = 0)
    {
        hold(method, path, delayMs, 500,
             QJsonObject{{"code", "INTERNAL_ERROR"}, {"message", "the server could not do it"}});
    }
};

TEST_F(MessageActionsTest, AnEditReachesThePeerAndIsRefusedWithoutARequestWhenNotAllowed)
{
    const QString id =
        addDirectConversation({says(aliceId, QStringLiteral("mine")), says(bobId, QStringLiteral("theirs"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    const ChatMessage mine = byContent(aliceChat->messages(), QStringLiteral("mine"));
    const ChatMessage theirs = byContent(aliceChat->messages(), QStringLiteral("theirs"));

    // Starts from Alice's own editable message and alters one field, so each refusal built with it
    // has a single possible cause.
    auto changed = [&](auto apply) {
        ChatMessage::Changes c;
        apply(c);
        return mine.copyWith(c);
    };
    struct Refusal {
        const char* what;
        ChatMessage message;
        QString text;
    };
    // The last two rows use unaltered messages: Bob's, where only the sender is wrong, and
    // Alice's, where only the new text is, being nothing but whitespace.
    const QList<Refusal> refusals{
        {"sending", changed([](auto& c) { c.sendState = MessageSendState::Sending; }), "new"},
        {"failed", changed([](auto& c) { c.sendState = MessageSendState::Failed; }), "new"},
        {"forwarded", changed([](auto& c) { c.forwarded = true; }), "new"},
        {"deleted", changed([](auto& c) { c.isDeleted = true; }), "new"},
        {"not text", changed([](auto& c) { c.type = QStringLiteral("IMAGE"); }), "new"},
        {"another user's", theirs, "new"},
        {"blank text", mine, " \n\t "},
    };
    for (const Refusal& r : refusals)
        EXPECT_FALSE(runTask(aliceChat->editMessage(r.message, r.text), kLong)) << r.what;
    // A false result alone could also come from the server. Zero PATCH requests on both ids shows
    // that the client refused by itself; the altered copies keep the id of mine, so one count
    // covers them.
    EXPECT_EQ(requestCount("PATCH", messagePath(mine->id)), 0);
    EXPECT_EQ(requestCount("PATCH", messagePath(theirs->id)), 0);

    // The spaces around the text are cut off before it is stored, as both clients then show "mine,
    // edited".
    EXPECT_TRUE(runTask(aliceChat->editMessage(mine, QStringLiteral("  mine, edited  ")), kLong));
    const ChatMessage edited = byContent(aliceChat->messages(), QStringLiteral("mine, edited"));
    EXPECT_TRUE(edited->editedAt().has_value());
    EXPECT_FALSE(aliceChat->editing());
    ASSERT_TRUE(
        waitUntil([&] { return bobChat->messages().first()->content == QStringLiteral("mine, edited"); }, kLong))
        << "the peer gets message:edited";

    // The server keeps its own five-minute window; the client then keeps the text.
    admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"advanceSeconds", 360}});
    // 360 seconds is one minute past the window of 300. The error code proves that this refusal
    // came from the server, unlike the ones above, so editMessage does send the request here.
    EXPECT_FALSE(runTask(aliceChat->editMessage(edited, QStringLiteral("too late")), kLong));
    ASSERT_TRUE(aliceChat->lastError().has_value());
    EXPECT_EQ(aliceChat->lastError()->code(), QStringLiteral("EDIT_WINDOW_EXPIRED"));
    // The list must still hold the last accepted text, not the rejected one, and the editing flag
    // must be down after a failure just as after a success.
    EXPECT_EQ(aliceChat->messages().first()->content, QStringLiteral("mine, edited"));
    EXPECT_FALSE(aliceChat->editing());
}

TEST_F(MessageActionsTest, AGroupEditReachesTheOtherMemberInPlace)
{
    const QString group = addGroup({says(aliceId, QStringLiteral("first")), says(bobId, QStringLiteral("second")),
                                    says(aliceId, QStringLiteral("to edit")), says(bobId, QStringLiteral("last"))});
    auto aliceChat = openGroup(*alice, group);
    auto bobChat = openGroup(*bob, group);
    // This snapshot has to be taken before the edit, because the check at the end compares the
    // shared data of the untouched messages with it.
    const QList<ChatMessage> before = bobChat->messages();
    ASSERT_EQ(before.size(), 4);
    const ChatMessage mine = byContent(aliceChat->messages(), QStringLiteral("to edit"));
    // The group's editMessage takes two more arguments than the direct one; false and an empty
    // list stand for an edit that mentions nobody.
    EXPECT_TRUE(runTask(aliceChat->editMessage(mine, QStringLiteral("edited in the group"), false, {}), kLong));
    ASSERT_TRUE(
        waitUntil([&] { return bobChat->messages().at(2)->content == QStringLiteral("edited in the group"); }, kLong))
        << "the other member gets message:edited";
    const QList<ChatMessage> after = bobChat->messages();
    ASSERT_EQ(after.size(), 4);
    EXPECT_TRUE(after.at(2)->editedAt().has_value());
    EXPECT_EQ(after.at(2)->id, mine->id);
    // Index 2 is the edited message and is left out. The others must still share their data with
    // the snapshot, which a reload of the whole list would break.
    for (const int i : {0, 1, 3})
        EXPECT_TRUE(after.at(i).sharesDataWith(before.at(i))) << "only the edited message changes (" << i << ")";
}

TEST_F(MessageActionsTest, WithoutTheOwnIdTheDirectChatTrustsIsMineAndTheGroupRefuses)
{
    const QString direct = addDirectConversation({says(aliceId, QStringLiteral("mine"))});
    auto opened = openDirect(*alice, *bob, QStringLiteral("Bob"), direct);
    const ChatMessage mine = opened->messages().first();

    // A view model that is never opened has no own user id, so the sender cannot be compared and
    // the message's isMine flag decides.
    auto unknownId = alice->newDirectChat();
    ASSERT_FALSE(unknownId->myUserId().has_value());
    // The sender id stays Alice's and only the flag is cleared, so the refusal can come from
    // nothing but isMine.
    ChatMessage::Fields notMine = mine.fields();
    notMine.isMine = false;
    EXPECT_FALSE(runTask(unknownId->editMessage(ChatMessage(notMine), QStringLiteral("x")), kLong));
    EXPECT_EQ(requestCount("PATCH", messagePath(mine->id)), 0);
    EXPECT_TRUE(runTask(unknownId->editMessage(mine, QStringLiteral("by isMine")), kLong));
    // One request in total: the refused call above added none.
    EXPECT_EQ(requestCount("PATCH", messagePath(mine->id)), 1);

    const QString group = addGroup({says(aliceId, QStringLiteral("in the group"))});
    auto openedGroup = openGroup(*alice, group);
    const ChatMessage groupMessage = openedGroup->messages().first();
    ASSERT_TRUE(groupMessage->isMine);
    // The message has isMine set and the group still refuses, since neither the record nor an
    // opening has given this view model an id to compare with the sender.
    auto anonymous = alice->newGroupChat(groupRecord(group));
    EXPECT_FALSE(runTask(anonymous->editMessage(groupMessage, QStringLiteral("x"), false, {}), kLong));
    EXPECT_EQ(requestCount("PATCH", messagePath(groupMessage->id)), 0);
    auto byRecord = alice->newGroupChat(groupRecord(group, aliceId));
    EXPECT_TRUE(runTask(byRecord->editMessage(groupMessage, QStringLiteral("x"), false, {}), kLong))
        << "the group record's id is enough";
}

// canEdit only decides what the options offer and follows the client's clock, which the test moves
// by hand. The server's clock is not touched here.
TEST_F(MessageActionsTest, TheOptionsOfferEditOnlyForFiveMinutes)
{
    const QString id =
        addDirectConversation({says(aliceId, QStringLiteral("mine")), says(bobId, QStringLiteral("theirs"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    const ChatMessage mine = byContent(aliceChat->messages(), QStringLiteral("mine"));
    const ChatMessage theirs = byContent(aliceChat->messages(), QStringLiteral("theirs"));
    const qint64 sentAt = mine->createdAt.toMSecsSinceEpoch();

    // The step is an absolute time, the sending time in epoch milliseconds plus four minutes, so
    // it fits a test clock that starts at zero. Moving the clock earlier in the test would shift
    // both checks.
    clock.advance(std::chrono::milliseconds(sentAt + 4 * 60'000));
    EXPECT_TRUE(aliceChat->canEdit(mine)) << "at 4 minutes";
    EXPECT_FALSE(aliceChat->canEdit(theirs));
    ChatMessage::Changes blank;
    blank.content = QStringLiteral("   ");
    // Asked while the clock still stands at four minutes, so the blank content and not the age is
    // the reason for the refusal.
    EXPECT_FALSE(aliceChat->canEdit(mine.copyWith(blank)));
    // This step is relative: 4 + 2 = 6 minutes, past the limit of five.
    clock.advance(std::chrono::milliseconds(2 * 60'000));
    EXPECT_FALSE(aliceChat->canEdit(mine)) << "at 6 minutes";
}

TEST_F(MessageActionsTest, ADeleteShowsAtOnceAndAFailureTakesBackOnlyItsMark)
{
    const QString id =
        addDirectConversation({says(aliceId, QStringLiteral("first")), says(aliceId, QStringLiteral("second"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    const ChatMessage first = byContent(aliceChat->messages(), QStringLiteral("first"));
    const ChatMessage second = byContent(aliceChat->messages(), QStringLiteral("second"));

    // The task is kept instead of run to its end, so that the next line can look at the list while
    // the request is still open.
    auto deleting = aliceChat->deleteMessage(first);
    EXPECT_TRUE(byContent(aliceChat->messages(), QStringLiteral("first"))->isDeleted) << "before the answer";
    runTask(std::move(deleting), kLong);
    EXPECT_TRUE(byContent(aliceChat->messages(), QStringLiteral("first"))->isDeleted);
    ASSERT_TRUE(waitUntil([&] { return byContent(bobChat->messages(), QStringLiteral("first"))->isDeleted; }, kLong));

    // The 800 ms hold the failing answer back long enough for Bob's message to arrive first.
    failNext("DELETE", messagePath(second->id), 800);
    auto failing = aliceChat->deleteMessage(second);
    EXPECT_TRUE(byContent(aliceChat->messages(), QStringLiteral("second"))->isDeleted);
    EXPECT_TRUE(runTask(bobChat->sendMessage(std::nullopt, std::nullopt, QStringLiteral("meanwhile")), kLong));
    // Two messages plus the new one make three. The wait must come before the failing task is
    // finished, or the test would not show a change that arrives during the delete.
    ASSERT_TRUE(waitUntil([&] { return aliceChat->messages().size() == 3; }, kLong));
    runTask(std::move(failing), kLong);
    // Undoing by putting back the old list would also bring this mark down, but it would lose
    // "meanwhile". The checks that follow therefore look at the earlier delete and the new message
    // too.
    EXPECT_FALSE(byContent(aliceChat->messages(), QStringLiteral("second"))->isDeleted);
    EXPECT_TRUE(byContent(aliceChat->messages(), QStringLiteral("first"))->isDeleted);
    EXPECT_EQ(aliceChat->messages().last()->content, QStringLiteral("meanwhile")) << "what arrived meanwhile stays";
    // The server never carried out the delete, so Bob must not see a mark at any point.
    EXPECT_FALSE(byContent(bobChat->messages(), QStringLiteral("second"))->isDeleted);
}

TEST_F(MessageActionsTest, PinOrUnpinIsChosenLocallyAndTheAnswerReplacesThePinnedList)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("a")), says(bobId, QStringLiteral("b"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    const ChatMessage a = byContent(aliceChat->messages(), QStringLiteral("a"));
    const ChatMessage b = byContent(aliceChat->messages(), QStringLiteral("b"));

    EXPECT_TRUE(runTask(aliceChat->togglePin(a), kLong));
    EXPECT_TRUE(runTask(aliceChat->togglePin(b), kLong));
    // The caller does not say whether to pin or unpin. togglePin looks at the current pinned list:
    // a is not in it, so PUT is sent, and later, when it is, DELETE.
    EXPECT_EQ(requestCount("PUT", messagePath(a->id, "/pin")), 1);
    // The list is fetched separately from the server, so the comparison does not depend on a guess
    // about how two pins are ordered.
    const QList<ChatMessage> server = runTask(alice->chat->listPinned(id), kLong);
    ASSERT_EQ(aliceChat->pinnedMessages().size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(aliceChat->pinnedMessages().at(i)->id, server.at(i)->id) << "the server's order";
    EXPECT_TRUE(aliceChat->isMessagePinned(a->id));
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().size() == 2; }, kLong));

    EXPECT_TRUE(runTask(aliceChat->togglePin(a), kLong));
    EXPECT_EQ(requestCount("DELETE", messagePath(a->id, "/pin")), 1) << "a pinned message is unpinned";
    EXPECT_FALSE(aliceChat->isMessagePinned(a->id));
    // A default message has an empty id and there is nothing to pin, so the call returns false.
    EXPECT_FALSE(runTask(aliceChat->togglePin(ChatMessage()), kLong)) << "no id";

    // a was unpinned above, so this toggle chooses PUT again and meets the prepared failure. b
    // stays pinned, which is why one entry remains.
    failNext("PUT", messagePath(a->id, "/pin"));
    EXPECT_FALSE(runTask(aliceChat->togglePin(a), kLong));
    EXPECT_TRUE(aliceChat->lastError().has_value()) << "the direct chat records the failure";
    EXPECT_EQ(aliceChat->pinnedMessages().size(), 1);

    const QString group = addGroup({says(bobId, QStringLiteral("g"))});
    auto aliceGroup = openGroup(*alice, group);
    const ChatMessage g = aliceGroup->messages().first();
    failNext("PUT", messagePath(g->id, "/pin"));
    EXPECT_FALSE(runTask(aliceGroup->togglePin(g), kLong));
    EXPECT_FALSE(aliceGroup->lastError().has_value()) << "the group does not";
    EXPECT_TRUE(aliceGroup->pinnedMessages().isEmpty());
    // The failed attempt left nothing pinned, so the same call chooses PUT once more and now goes
    // through.
    EXPECT_TRUE(runTask(aliceGroup->togglePin(g), kLong));
    EXPECT_TRUE(aliceGroup->isMessagePinned(g->id));
}

TEST_F(MessageActionsTest, ReactionsReachThePeerAndFailuresFollowEachChatsRule)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("react"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    const ChatMessage message = aliceChat->messages().first();
    // The same reaction looks different on each side: Alice sees count 1 with her mark, Bob sees
    // count 1 without it.
    const QList<ReactionSummary> myThumb{{kThumb, 1, true}};

    runTask(aliceChat->toggleReaction(message, kThumb), kLong);
    EXPECT_EQ(aliceChat->messages().first()->reactions(), myThumb);
    const QList<ReactionSummary> theirThumb{{kThumb, 1, false}};
    // Bob's list is polled because the change reaches him on its own, while Alice's list can be
    // read as soon as her task has ended.
    ASSERT_TRUE(waitUntil([&] { return bobChat->messages().first()->reactions() == theirThumb; }, kLong));
    runTask(aliceChat->removeReaction(aliceChat->messages().first()), kLong);
    EXPECT_TRUE(aliceChat->messages().first()->reactions().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return bobChat->messages().first()->reactions().isEmpty(); }, kLong));
    settle();

    // Direct: a failure leaves the local change as it is.
    failNext("PUT", messagePath(message->id, "/reactions"));
    // Alice's list has no reaction at this point, so the thumb seen afterwards can only be the
    // local change that the failure left in place.
    runTask(aliceChat->toggleReaction(message, kThumb), kLong);
    EXPECT_EQ(aliceChat->messages().first()->reactions(), myThumb);
    failNext("DELETE", messagePath(message->id, "/reactions"));
    // Here too the local state stays: the server refuses the DELETE and the reaction is gone from
    // the list all the same.
    runTask(aliceChat->removeReaction(aliceChat->messages().first()), kLong);
    EXPECT_TRUE(aliceChat->messages().first()->reactions().isEmpty());

    // Group: a failed toggle takes the reaction back; a failed removal restores the first own one.
    const QString group = addGroup({says(bobId, QStringLiteral("g"))});
    auto aliceGroup = openGroup(*alice, group);
    const ChatMessage g = aliceGroup->messages().first();
    failNext("PUT", messagePath(g->id, "/reactions"));
    runTask(aliceGroup->toggleReaction(g, kHeart), kLong);
    // The same failure as in the direct chat above with the opposite result: the heart is taken
    // back and the list is empty again.
    EXPECT_TRUE(aliceGroup->messages().first()->reactions().isEmpty());
    // The prepared failure is used up, so this toggle succeeds and gives the removal below an own
    // reaction to restore.
    runTask(aliceGroup->toggleReaction(g, kHeart), kLong);
    const QList<ReactionSummary> myHeart{{kHeart, 1, true}};
    ASSERT_TRUE(waitUntil([&] { return aliceGroup->messages().first()->reactions() == myHeart; }, kLong));
    settle();
    failNext("DELETE", messagePath(g->id, "/reactions"));
    runTask(aliceGroup->removeReaction(aliceGroup->messages().first()), kLong);
    EXPECT_EQ(aliceGroup->messages().first()->reactions(), myHeart);
}

TEST_F(MessageActionsTest, ADirectReactionOnAMessageWithoutIdSendsNothing)
{
    const QString id = addDirectConversation();
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    const QString group = addGroup();
    auto aliceGroup = openGroup(*alice, group);
    const ChatMessage noId = withReactions({}, QString());
    // Counts by the end of the path over the requests in this test's scope, because a message
    // without an id has no path of its own to count by. The comparison gives true or false and
    // adds 1 or 0.
    auto reactionCalls = [&] {
        int count = 0;
        for (const QJsonValue& entry : admin.requests(scope))
            count += entry.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("/reactions"));
        return count;
    };

    runTask(aliceChat->toggleReaction(noId, kThumb), kLong);
    runTask(aliceChat->removeReaction(noId), kLong);
    EXPECT_EQ(reactionCalls(), 0);
    // The group hands it to the transport, which refuses a call without a
    // message id before anything goes out; the group's failure rule then runs.
    runTask(aliceGroup->toggleReaction(noId, kThumb), kLong);
    EXPECT_TRUE(aliceGroup->messages().isEmpty());
}

TEST_F(MessageActionsTest, AForwardReportsEachTarget)
{
    const QString source = addDirectConversation({says(bobId, QStringLiteral("pass it on"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), source);
    const ChatMessage message = aliceChat->messages().first();
    const QString group = addGroup();
    // Bob is the only member, so the server has a conversation that Alice may not forward to.
    const QString elsewhere = world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{bobId}}}).id;

    EXPECT_TRUE(runTask(aliceChat->forwardMessage(message->id, group), kLong));
    EXPECT_FALSE(aliceChat->lastError().has_value());
    // The request goes to the target conversation, not to the one the message comes from.
    EXPECT_EQ(requestCount("POST", messagesPath(group) + "/forward"), 1);
    EXPECT_EQ(aliceChat->messages().size(), 1) << "the current chat does not change";
    auto bobGroup = openGroup(*bob, group);
    ASSERT_TRUE(waitUntil([&] { return bobGroup->messages().size() == 1; }, kLong));
    EXPECT_TRUE(bobGroup->messages().first().isForwarded());

    EXPECT_FALSE(runTask(aliceChat->forwardMessage(message->id, elsewhere), kLong)) << "not a member there";
    EXPECT_TRUE(aliceChat->lastError().has_value());
    auto aliceGroup = openGroup(*alice, group);
    // The group forwards back into the direct chat, which Alice belongs to, so only the prepared
    // failure can make the first attempt fail.
    failNext("POST", messagesPath(source) + "/forward");
    EXPECT_FALSE(runTask(aliceGroup->forwardMessage(message->id, source), kLong));
    EXPECT_TRUE(aliceGroup->lastError().has_value());
    EXPECT_TRUE(runTask(aliceGroup->forwardMessage(message->id, source), kLong));
    EXPECT_FALSE(aliceGroup->lastError().has_value()) << "cleared by the next forward";
}

TEST_F(MessageActionsTest, AForwardToSeveralChatsGoesOneAtATimeAndReportsWhatSucceeded)
{
    const QString source = addDirectConversation({says(bobId, QStringLiteral("pass it on"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), source);
    const QString messageId = aliceChat->messages().first()->id;
    const QString first = addGroup();
    const QString second = addGroup();
    const QString notMine = world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{bobId}}}).id;
    // The lambda holds a plain pointer, so aliceChat has to outlive the tasks started with it. The
    // id is copied, and the target is taken by value so that the task has its own.
    auto forwardOne = [vm = aliceChat.get(), messageId](QString target) {
        return vm->forwardMessage(messageId, target);
    };

    // Four entries name three chats, since first stands in both sections. It is forwarded once, in
    // the direct section, and reported there although it is a group: the section decides, not the
    // type of the chat. The refusal of notMine does not stop second.
    const ForwardResult partly = runTask(forwardToTargets(forwardOne, {first, notMine}, {second, first}), kLong);
    EXPECT_EQ(partly.directSucceeded, QStringList{first});
    EXPECT_EQ(partly.groupSucceeded, QStringList{second});
    EXPECT_EQ(partly.targetCount, 3) << "each chat once";
    EXPECT_FALSE(partly.allSucceeded());
    QStringList order;
    for (const QJsonValue& entry : admin.requests(scope)) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        // The path starts with a slash, so field 0 is empty and field 3 is the third segment, the
        // id of the target conversation.
        if (path.endsWith(QLatin1String("/messages/forward")))
            order.append(path.section(QLatin1Char('/'), 3, 3));
    }
    EXPECT_EQ(order, (QStringList{first, notMine, second})) << "direct section first, one after another";
    const std::optional<QString> toast =
        forwardResultToast(partly, aliceChat->lastError(), false, AppLocalizations::english());
    ASSERT_TRUE(toast.has_value());
    EXPECT_NE(*toast, QStringLiteral("Message forwarded"));

    const ForwardResult none = runTask(forwardToTargets(forwardOne, {notMine}, {}), kLong);
    EXPECT_FALSE(none.anySucceeded()) << "nobody is told of a forward that reached no chat";
    const ForwardResult all = runTask(forwardToTargets(forwardOne, {}, {first}), kLong);
    EXPECT_EQ(forwardResultToast(all, std::nullopt, false, AppLocalizations::chinese()), QStringLiteral("消息已转发"));

    // An error marked as already presented yields no toast while the third argument is false, so
    // the user is not told twice. With true there is a toast, but with the general text instead of
    // the error's own message.
    ApiError::Fields shown;
    shown.message = QStringLiteral("shown in a dialog");
    shown.messagePresented = true;
    EXPECT_FALSE(forwardResultToast(partly, ApiError(shown), false, AppLocalizations::english()).has_value());
    EXPECT_EQ(forwardResultToast(partly, ApiError(shown), true, AppLocalizations::english()),
              QStringLiteral("Something went wrong. Please try again."));
}

}  // namespace
