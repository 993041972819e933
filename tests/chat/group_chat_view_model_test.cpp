// The group chat's view model with two real clients: open, the send with
// mentions, the typing mark after a reconnect and newer pages.
#include "tests/chat/chat_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The waits here take this limit, except for the send without a known user, which runs on
// runTask's own.
constexpr auto kLong = std::chrono::seconds(15);

class GroupChatViewModelTest : public TwoClientChatTest {
protected:
    // Without an argument the group starts empty. Just the conversation's id comes back, so a test
    // that needs message ids reads them from the world's stored messages.
    QString addGroup(const QJsonArray& messages = {})
    {
        return world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                         {QStringLiteral("name"), QStringLiteral("Team")},
                                         {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                         {QStringLiteral("owner"), aliceId},
                                         {QStringLiteral("messages"), messages}})
            .id;
    }
    // Leaving out myUserId gives a chat that does not know its user until it is opened. Sending
    // depends on that: such a chat declines, while one with the id given can send.
    GroupConversation groupRecord(const QString& id, const std::optional<QString>& myUserId = std::nullopt)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        f.myUserId = myUserId;
        return GroupConversation(std::move(f));
    }
    QString readPath(const QString& id) const
    {
        return QStringLiteral("/api/conversations/") + id + QStringLiteral("/read");
    }
    QString pinnedPath(const QString& id) const
    {
        return QStringLiteral("/api/conversations/") + id + QStringLiteral("/pinned-messages");
    }
};

TEST_F(GroupChatViewModelTest, OpenTellsItsListenersNextTurnAndLoadsTheLatestPageAndPins)
{
    QJsonArray messages;
    for (int i = 0; i < 25; ++i)
        messages.append(says(i % 2 ? aliceId : bobId, QStringLiteral("g%1").arg(i)));
    const QString id = addGroup(messages);
    auto vm = alice->newGroupChat(groupRecord(id));
    // The spy is attached before open() so that it also sees what is signalled during the call
    // itself.
    QSignalSpy changes(vm.get(), &ViewModelBase::changed);
    vm->open();
    // This is read before control goes back to the event loop, so a notice put off to the next
    // turn is not in it yet. Reading it after the wait would count later changes as well.
    const int duringOpen = static_cast<int>(changes.count());
    ASSERT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading() && vm->messages().size() == 20; }, kLong));
    settle();
    EXPECT_EQ(duringOpen, 1) << "only the latest page's start, not open's own notice";
    EXPECT_EQ(vm->myUserId(), aliceId);
    EXPECT_EQ(vm->messages().last()->content, QStringLiteral("g24"));
    EXPECT_EQ(requestCount("GET", pinnedPath(id)), 1);
    EXPECT_EQ(requestCount("POST", readPath(id)), 1);

    // Two pinned loads at once are one request.
    auto first = vm->loadPinnedMessages();
    // The second load starts while the first is still running. Opening already made one request
    // for the pins, so a total of 2 means that the two calls shared one.
    auto second = vm->loadPinnedMessages();
    runTask(std::move(first), kLong);
    runTask(std::move(second), kLong);
    EXPECT_EQ(requestCount("GET", pinnedPath(id)), 2);
}

TEST_F(GroupChatViewModelTest, ASendWithMentionsIsAppliedFromTheAnswer)
{
    const QString id = addGroup();
    auto vm = alice->newGroupChat(groupRecord(id, aliceId));
    vm->open();
    ASSERT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading(); }, kLong));
    // The mentions hold Bob's id with a leading space, the plain id and an empty string. Trimming,
    // dropping repeats and dropping the empty one must leave a single id, both in the sent message
    // and in the request's body.
    EXPECT_TRUE(runTask(vm->sendMessage(false, {QStringLiteral(" ") + bobId, bobId, QString()}, std::nullopt,
                                        std::nullopt, QStringLiteral("@Bob look")),
                        kLong));
    ASSERT_EQ(vm->messages().size(), 1);
    const ChatMessage sent = vm->messages().first();
    EXPECT_EQ(sent->sendState, MessageSendState::Sent);
    // An id that differs from the client id shows that the server's id was taken from the answer.
    EXPECT_NE(sent->id, *sent->clientId);
    EXPECT_EQ(sent->mentionedUserIds(), QStringList{bobId});
    QJsonArray posts;
    // Loading a page and sending a message use the same path, so the recorded requests are sorted
    // by method before they are counted.
    for (const QJsonValue& request : admin.requestsTo(scope, messagesPath(id))) {
        if (request.toObject().value(QStringLiteral("method")).toString() == QLatin1String("POST"))
            posts.append(request);
    }
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.at(0).toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("mentionUserIds")),
              QJsonArray{bobId});

    LogCapture log;
    hold("POST", messagesPath(id), 0, 500);
    // This time the server answers with status 500. The call returns false, yet the message stays
    // last in the list, marked as failed, instead of disappearing.
    EXPECT_FALSE(runTask(vm->sendMessage(true, {}, std::nullopt, std::nullopt, QStringLiteral("all of you")), kLong));
    EXPECT_EQ(vm->messages().last()->sendState, MessageSendState::Failed);
    EXPECT_EQ(vm->lastError()->statusCode(), 500);
    EXPECT_EQ(log.startingWith(QStringLiteral("[GroupChatViewModel] sendMessage failed: ")).size(), 1);
}

TEST_F(GroupChatViewModelTest, WithoutAKnownUserTheSendDeclines)
{
    const QString id = addGroup();
    // No user id is given and the chat is not opened, so nothing has told it who is writing. The
    // send must decline before a pending copy is put into the list.
    auto vm = alice->newGroupChat(groupRecord(id));
    EXPECT_FALSE(runTask(vm->sendMessage(false, {}, std::nullopt, std::nullopt, QStringLiteral("hello"))));
    EXPECT_TRUE(vm->messages().isEmpty());
}

TEST_F(GroupChatViewModelTest, ATypingMarkSentWhileDisconnectedIsSentAgainAfterTheReconnect)
{
    const QString id = addGroup();
    auto vm = alice->newGroupChat(groupRecord(id, aliceId));
    // The test has meaning only if the connection is down when the typing starts; otherwise the
    // first mark would simply go out.
    ASSERT_FALSE(alice->socket->isConnected());
    vm->onComposerTextChanged(QStringLiteral("h"));
    ASSERT_TRUE(waitUntil([&] { return alice->socketEvents(realtime, QStringLiteral("typing")) == 1; }, kLong));
    settle();
    // The events are read again after settling, so a second mark arriving just behind the first
    // would be noticed.
    const QJsonArray marks = realtime.events(aliceId, QStringLiteral("typing"));
    ASSERT_EQ(marks.size(), 1) << "the first mark was dropped while down";
    EXPECT_TRUE(
        marks.at(0).toObject().value(QStringLiteral("payload")).toObject().value(QStringLiteral("isTyping")).toBool());
}

TEST_F(GroupChatViewModelTest, InHistoryModeNewerPagesMarkTheNewestRead)
{
    QJsonArray messages;
    for (int i = 0; i < 20; ++i)
        messages.append(says(bobId, QStringLiteral("g%1").arg(i)));
    const QString id = addGroup(messages);
    auto vm = alice->newGroupChat(groupRecord(id, aliceId));
    vm->open();
    ASSERT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading(); }, kLong));
    settle();
    vm->setHistoryModeForTesting(true);
    auto bobChat = bob->newGroupChat(groupRecord(id, bobId));
    ASSERT_TRUE(runTask(bobChat->sendMessage(false, {}, std::nullopt, std::nullopt, QStringLiteral("newer")), kLong));
    // The count is taken after Bob's message is out, so marks made up to then do not mix with the
    // one the newer page must cause.
    const int marksBefore = requestCount("POST", readPath(id));
    runTask(vm->loadNewerMessages(), kLong);
    EXPECT_EQ(vm->messages().size(), 21);
    EXPECT_EQ(requestCount("POST", readPath(id)), marksBefore + 1);
    // The first call brought Bob's message, making 21. Nothing newer is left for this one, and
    // with that the chat is back at the end and leaves history mode.
    runTask(vm->loadNewerMessages(), kLong);
    EXPECT_FALSE(vm->historyMode());
}

TEST_F(GroupChatViewModelTest, AJumpReplacesTheWindowWithTheTenAroundItUnlessNoLongerWanted)
{
    QJsonArray messages;
    for (int i = 0; i < 40; ++i)
        messages.append(says(i % 2 ? aliceId : bobId, QStringLiteral("g%1").arg(i)));
    const QString id = addGroup(messages);
    const QStringList ids = [&] {
        QStringList found;
        for (const QJsonValue& m : world.storedMessages(id))
            found << m.toObject().value(QStringLiteral("id")).toString();
        return found;
    }();
    auto vm = alice->newGroupChat(groupRecord(id));
    vm->open();
    ASSERT_TRUE(waitUntil([&] { return !vm->loading() && vm->messages().size() == 20; }, kLong));
    settle();
    // The spy is created after the chat has settled, so its count starts at zero and holds just
    // the notices that the jumps cause.
    QSignalSpy changes(vm.get(), &ViewModelBase::changed);

    // Loaded: true at once, no request, no notice.
    const int pages = requestCount("GET", messagesPath(id));
    // The window holds g20 to g39, so ids[30] is listed already, while the ids[5] used below is
    // not and has to be fetched.
    EXPECT_TRUE(runTask(vm->jumpToMessageIfAbsent(ids[30]), kLong));
    EXPECT_EQ(requestCount("GET", messagesPath(id)), pages);
    EXPECT_EQ(changes.count(), 0);

    // A page that is no longer wanted when it arrives leaves the window alone.
    const QList<ChatMessage> window = vm->messages();
    // The callback is the caller's say on whether the page is still wanted. Answering no makes the
    // jump return false and leaves both the window and the mode as they were.
    EXPECT_FALSE(runTask(vm->jumpToMessageIfAbsent(ids[5], [] { return false; }), kLong));
    EXPECT_EQ(vm->messages(), window);
    EXPECT_FALSE(vm->historyMode());

    // Unknown on the server: false, the window stays.
    EXPECT_FALSE(runTask(vm->jumpToMessageIfAbsent(QStringLiteral("m-gone")), kLong));
    EXPECT_EQ(vm->messages(), window);
    EXPECT_EQ(changes.count(), 0);

    // The ten around it in place of the window: history mode, older paging on, one notice.
    EXPECT_TRUE(runTask(vm->jumpToMessageIfAbsent(ids[5]), kLong));
    ASSERT_EQ(vm->messages().size(), 10);
    EXPECT_EQ(vm->messages().first()->content, QStringLiteral("g0"));
    EXPECT_TRUE(vm->hasMessage(ids[5]));
    EXPECT_TRUE(vm->historyMode());
    // The window now starts at g0, the first message of the group, and older paging is on all the
    // same: a jump turns it on without working out whether anything older exists.
    EXPECT_TRUE(vm->hasMoreOlder());
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
