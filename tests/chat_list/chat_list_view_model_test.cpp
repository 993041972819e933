/*
 * Runs a chat list view model as alice on top of the fixture's client stack and checks its rows,
 * notices, flags and the HTTP requests it causes. A test fills the shared world or seeds rows
 * directly, loads the list, then pushes socket events through the realtime admin channel or calls
 * an action. Server answers can be replaced with respond or delayed with hold, which makes
 * failures and overlapping calls repeatable. Delayed work hangs on a clock that tests advance by
 * hand. Events arrive asynchronously, so checks wait for a condition first, and checks that
 * nothing happened come after a later marker event or a settle.
 */
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/repository_errors.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace quillo::testing {
namespace {

constexpr auto kLong = std::chrono::seconds(15);
const QString kConversations = QStringLiteral("/api/conversations");

class ChatListViewModelTest : public TwoClientChatTest {
protected:
    // The list shares the client's own stores and badge, so a test that sets a remark or reads the
    // badge through the client works on the same objects as the view model. The friends, block and
    // group repositories are created anew for each list, while wallpapers and clock belong to the
    // fixture.
    std::shared_ptr<ChatListViewModel> newList(ChatClient& client)
    {
        ChatListServices services;
        services.conversationRepository = client.conversations;
        services.chatRepository = client.chat;
        services.friendsRepository = std::make_shared<FriendsRepository>(client.api, client.remarks);
        services.blockRepository = std::make_shared<BlockRepository>(client.api);
        services.appIconBadge = client.badge;
        services.wallpaperCache = wallpapers;
        services.remarkStore = client.remarks;
        services.groupRepository = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        // A plain pointer to a fixture member: the fixture keeps ownership, so the clock has to
        // outlive the list's use of it.
        services.clock = &clock;
        auto vm = std::make_shared<ChatListViewModel>(std::move(services));
        // Kept here so that TearDown can dispose the list even when a failed ASSERT leaves the
        // test early.
        lists.push_back(vm);
        return vm;
    }
    void TearDown() override
    {
        // The order matters: dispose first, let work still in flight run out while the objects
        // exist, then drop the references, and only then tear down the base fixture they depend
        // on.
        for (auto& vm : lists)
            vm->dispose();
        settle();
        lists.clear();
        TwoClientChatTest::TearDown();
    }
    // Adds a group with both users as members and alice as owner, and returns the id that tests
    // use in request paths and event payloads.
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
    // Tests read the last entry to inspect the newest list request, or remember the size and
    // compare it later to see how many were added.
    QJsonArray listRequests() { return admin.requestsTo(scope, kConversations); }
    void loaded(ChatListViewModel& vm)
    {
        // ASSERT_TRUE needs a void function, and its failure returns from this helper, not from
        // the calling test.
        runTask(vm.load(), kLong);
        ASSERT_TRUE(vm.hasLoadedOnce());
    }
    void emitTo(const QString& userId, const QString& event, const QJsonObject& payload)
    {
        realtime.admin(QStringLiteral("emit"), {{"userId", userId}, {"event", event}, {"payload", payload}});
    }
    // A socket message of `sender` in the conversation.
    QJsonObject messagePayload(const QString& conversationId, const QString& sender, const QString& id,
                               const QString& clientId, const QString& content)
    {
        // The creation time is fixed, so two payloads differ only by conversation, sender, ids and
        // text.
        return QJsonObject{{"conversationId", conversationId},
                           {"message", QJsonObject{{"id", id},
                                                   {"clientId", clientId},
                                                   {"senderId", sender},
                                                   {"content", content},
                                                   {"createdAt", "2026-12-31T12:00:00Z"}}}};
    }
    // Builds a row without messages purely on the client side. It is meant for seedRows, so the
    // server need not know the id, and tests that seed such rows supply answers for it where they
    // need them.
    DirectConversation directRow(const QString& id, const QString& peerId = QStringLiteral("peer"))
    {
        DirectConversation::Fields f;
        f.id = id;
        UserSummary::Fields peer;
        peer.id = peerId;
        peer.displayName = QStringLiteral("Peer");
        f.peer = UserSummary(peer);
        return DirectConversation(f);
    }

    // Shared by the lists of one test; the first-page test counts how often it was persisted.
    std::shared_ptr<ChatWallpaperCache> wallpapers = std::make_shared<ChatWallpaperCache>();
    std::vector<std::shared_ptr<ChatListViewModel>> lists;
};

// Thirteen conversations, twelve direct and one group, are split into a page of ten and a page of
// three, so both the first load and the continuation are covered.
TEST_F(ChatListViewModelTest, LoadsTheFirstPageWithWallpapersBadgeAndOwnMessages)
{
    // The sender alternates: m0 is from bob, m1 from alice, and so on. That way the isMine check
    // below meets messages of both kinds.
    for (int i = 0; i < 12; ++i)
        addDirectConversation({says(i % 2 ? aliceId : bobId, QStringLiteral("m%1").arg(i))});
    const QString group = addGroup({says(bobId, QStringLiteral("hello team"))});
    auto vm = newList(*alice);
    loaded(*vm);
    EXPECT_EQ(vm->directConversations().size() + vm->groupConversations().size(), 10);
    EXPECT_TRUE(vm->hasMore());
    EXPECT_EQ(vm->currentUserId(), aliceId);
    EXPECT_EQ(vm->subscriptionCount(), 20);
    EXPECT_EQ(wallpapers->persistCount(), 1) << "one batch per page";
    EXPECT_FALSE(vm->isLoading());
    for (const auto& row : vm->directConversations()) {
        // Reading the last message is valid because each direct conversation was created with
        // exactly one.
        const auto& last = row->lastMessages.last();
        EXPECT_EQ(last->isMine, last->senderId == aliceId) << last->content.toStdString();
    }
    const QJsonObject query = listRequests().last().toObject().value("query").toObject();
    // Query values are recorded as text, hence the comparison with a string instead of a number.
    EXPECT_EQ(query.value("limit").toString(), "10");
    EXPECT_FALSE(query.contains("cursor"));

    runTask(vm->loadMore(), kLong);
    EXPECT_EQ(vm->directConversations().size() + vm->groupConversations().size(), 13);
    EXPECT_FALSE(vm->hasMore());
    EXPECT_EQ(listRequests().last().toObject().value("query").toObject().value("cursor").toString(), "10");
    Q_UNUSED(group);

    // Without a cursor nothing is asked.
    const int before = static_cast<int>(listRequests().size());
    runTask(vm->loadMore(), kLong);
    EXPECT_EQ(listRequests().size(), before);
}

// Two overlapping loads with different type filters: the later call wins even though its answer
// comes first, and the late answer of the earlier call must change neither the rows nor the
// loading flag.
TEST_F(ChatListViewModelTest, TwoQuickFilterChangesKeepOnlyTheSecondAnswer)
{
    addDirectConversation({says(bobId, QStringLiteral("direct"))});
    addGroup({says(bobId, QStringLiteral("group"))});
    auto vm = newList(*alice);
    runTask(alice->remarks->ensureLoaded(), kLong);
    QList<bool> loadingAtNotices;
    QList<int> directAtNotices;
    // Each notice records the loading flag and the number of direct rows at the same index of the
    // two lists, so a wrong state that lasts for just one notice is still caught.
    QObject::connect(vm.get(), &ViewModelBase::changed, [&] {
        loadingAtNotices.append(vm->isLoading());
        directAtNotices.append(static_cast<int>(vm->directConversations().size()));
    });
    // Only the first answer is held, so it arrives after the second.
    hold(QStringLiteral("GET"), kConversations, 300);
    // Both calls are made before either task is awaited; awaiting the first in between would leave
    // no overlap to test.
    auto first = vm->load(std::nullopt, QStringLiteral("DIRECT"));
    auto second = vm->load(std::nullopt, QStringLiteral("GROUP"));
    runTask(std::move(first), kLong);
    runTask(std::move(second), kLong);
    ASSERT_FALSE(vm->isLoading());
    EXPECT_EQ(vm->typeFilter(), QStringLiteral("GROUP"));
    EXPECT_TRUE(vm->directConversations().isEmpty()) << "the direct answer was dropped";
    EXPECT_EQ(vm->groupConversations().size(), 1);
    // indexOf gives -1 when no idle notice was seen, so the assertion below guards the at() call.
    // Had the direct answer ended the loading with its row in place, the value at this index would
    // be 1 and not 0.
    const int firstIdle = static_cast<int>(loadingAtNotices.indexOf(false));
    ASSERT_GE(firstIdle, 0);
    EXPECT_EQ(directAtNotices.at(firstIdle), 0) << "isLoading ends only with the second load";
}

// Friend requests are a side part of the load: when their endpoint answers 500, the load still
// counts as done, the request list stays empty and neither error field is set.
TEST_F(ChatListViewModelTest, FailedFriendRequestsGiveRowsWithoutError)
{
    addDirectConversation({says(bobId, QStringLiteral("hi"))});
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/friends/requests"), 500,
                  QJsonObject{{"message", "boom"}});
    auto vm = newList(*alice);
    loaded(*vm);
    EXPECT_EQ(vm->directConversations().size(), 1);
    EXPECT_TRUE(vm->incomingFriendRequests().isEmpty());
    EXPECT_FALSE(vm->errorKey().has_value());
    EXPECT_FALSE(vm->loadError().has_value());
}

TEST_F(ChatListViewModelTest, AFailedLoadKeepsTheRowsAndNamesTheError)
{
    addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    loaded(*vm);
    // Set up after a good load, so that there is a row to keep when the second load fails.
    admin.respond(scope, QStringLiteral("GET"), kConversations, 503, QJsonObject{{"message", "down"}});
    runTask(vm->load(), kLong);
    // The failure is kept in two forms: a key that names the message, and the error itself with
    // its HTTP status.
    EXPECT_EQ(vm->errorKey(), QStringLiteral("conversationsLoadError"));
    ASSERT_TRUE(vm->loadError().has_value());
    EXPECT_EQ(vm->loadError()->statusCode(), 503);
    EXPECT_EQ(vm->directConversations().size(), 1);
    EXPECT_FALSE(vm->isLoading());
}

// A refresh asks for the number of listed rows, held between 10 and 50: 3 rows ask for 10, 37 for
// 37 and 80 for 50.
TEST_F(ChatListViewModelTest, RefreshAsksForAsManyRowsAsListedWithinLimits)
{
    auto vm = newList(*alice);
    loaded(*vm);
    const struct {
        int listed;
        QString limit;
    } cases[] = {{3, "10"}, {37, "37"}, {80, "50"}};
    for (const auto& c : cases) {
        QList<DirectConversation> rows;
        for (int i = 0; i < c.listed; ++i)
            rows.append(directRow(QStringLiteral("seed-%1").arg(i)));
        // Seeding replaces the rows without a request, which sets the exact count for this pass
        // whatever the refresh of the previous pass left behind.
        vm->seedRows(rows, {});
        EXPECT_TRUE(runTask(vm->refresh(), kLong));
        EXPECT_EQ(listRequests().last().toObject().value("query").toObject().value("limit").toString(), c.limit)
            << c.listed;
    }
}

TEST_F(ChatListViewModelTest, AFilteredPageAsksTheBadgeToRecount)
{
    addDirectConversation({says(bobId, QStringLiteral("unread"))});
    auto vm = newList(*alice);
    // The first argument of load is the filter; the type filter used in other tests is the second.
    // The conversation is unread for alice, so it passes the filter.
    runTask(vm->load(QStringLiteral("UNREAD")), kLong);
    EXPECT_EQ(vm->directConversations().size(), 1);
    // A pending debounce means that the recount is scheduled, not that it has run.
    EXPECT_TRUE(alice->badge->hasPendingDebounce()) << "a filtered page recounts instead of taking totalUnread";
}

TEST_F(ChatListViewModelTest, RemarksAreHarvestedAndFollowTheStore)
{
    addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    loaded(*vm);
    ASSERT_EQ(vm->directConversations().size(), 1);
    // The rows are checked right after the store changes, without a wait or a reload, so the view
    // model has to pass a remark on synchronously. Setting nullopt must clear it on the row as
    // well.
    alice->remarks->setRemark(bobId, QStringLiteral("Bobby"));
    EXPECT_EQ(vm->directConversations().first()->peer->remark, QStringLiteral("Bobby"));
    alice->remarks->setRemark(bobId, std::nullopt);
    EXPECT_FALSE(vm->directConversations().first()->peer->remark.has_value());
}

TEST_F(ChatListViewModelTest, DisposingDuringALoadNotifiesNobody)
{
    addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    hold(QStringLiteral("GET"), kConversations, 200);
    auto loading = vm->load();
    // Attached after the load has started, so its opening notice is not counted; what counts is
    // everything from dispose to the arrival of the held answer.
    QSignalSpy changes(vm.get(), &ViewModelBase::changed);
    vm->dispose();
    // The task must still finish after dispose, only without a notice.
    runTask(std::move(loading), kLong);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ChatListViewModelTest, ALiveMessageIsAppendedAndCountedOnce)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("first"))});
    auto vm = newList(*alice);
    loaded(*vm);
    // Taken after the load because bob's first message may already count as unread; the test is
    // about the difference.
    const qint64 unread = vm->directConversations().first()->unreadCount;
    const QJsonObject payload = messagePayload(id, bobId, QStringLiteral("m-live"), QStringLiteral("c-live"), "live");
    // The same message comes under two event names. It must be appended once and raise the unread
    // count by one, not by two.
    emitTo(aliceId, QStringLiteral("message:incoming"), payload);
    emitTo(aliceId, QStringLiteral("message:new"), payload);
    ASSERT_TRUE(
        waitUntil([&] { return vm->directConversations().first()->lastMessages.last()->content == "live"; }, kLong));
    // The message carries both an id and a clientId, and the count of seen keys stays at two after
    // both copies.
    ASSERT_TRUE(waitUntil([&] { return vm->seenMessageKeyCount() == 2; }, kLong));
    QCoreApplication::processEvents();
    EXPECT_EQ(vm->directConversations().first()->unreadCount, unread + 1);
    const auto& messages = vm->directConversations().first()->lastMessages;
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const ChatMessage& m) { return m->id == "m-live"; }),
              1);

    // Seen before but no longer among the row's messages: not appended again.
    vm->seedRows({directRow(id, bobId)}, {});
    emitTo(aliceId, QStringLiteral("message:new"), payload);
    // The typing event serves as a marker: it is sent after the repeated message, so once it
    // shows, the message is taken as handled and the empty list means that it was ignored.
    emitTo(aliceId, QStringLiteral("typing"), QJsonObject{{"conversationId", id}, {"isTyping", true}});
    ASSERT_TRUE(waitUntil([&] { return vm->isTyping(id); }, kLong));
    EXPECT_TRUE(vm->directConversations().first()->lastMessages.isEmpty());
}

TEST_F(ChatListViewModelTest, MyOwnAndUnlistedMessages)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("first"))});
    auto vm = newList(*alice);
    loaded(*vm);
    settle();
    // Lets delayed work left over from the load run out, so that the later check for no pending
    // recount concerns alice's own message alone.
    clock.advance(std::chrono::seconds(1));
    const qint64 unread = vm->directConversations().first()->unreadCount;
    // A message that alice sent, for example from another device, is appended as hers but raises
    // neither the unread count nor a badge recount.
    emitTo(aliceId, QStringLiteral("message:new"), messagePayload(id, aliceId, "m-mine", "c-mine", "mine"));
    ASSERT_TRUE(
        waitUntil([&] { return vm->directConversations().first()->lastMessages.last()->id == "m-mine"; }, kLong));
    EXPECT_EQ(vm->directConversations().first()->unreadCount, unread);
    EXPECT_TRUE(vm->directConversations().first()->lastMessages.last()->isMine);
    EXPECT_FALSE(alice->badge->hasPendingDebounce());

    const int before = static_cast<int>(listRequests().size());
    // For a conversation that is not listed, no row is made from the payload. The badge recounts
    // and the list is reloaded after the reload delay.
    emitTo(aliceId, QStringLiteral("message:new"), messagePayload("elsewhere", bobId, "m-x", "c-x", "x"));
    ASSERT_TRUE(waitUntil([&] { return alice->badge->hasPendingDebounce(); }, kLong));
    EXPECT_EQ(vm->directConversations().size(), 1);
    // The wait above has to come first: the clock may move only after the event has scheduled the
    // reload, since time advanced earlier would not count towards the delay.
    clock.advance(ChatListViewModel::kReloadDelay);
    ASSERT_TRUE(waitUntil([&] { return static_cast<int>(listRequests().size()) == before + 1; }, kLong));
}

TEST_F(ChatListViewModelTest, SystemMessagesWithoutSenderAreKeptAndTextsDropped)
{
    const QString id = addGroup();
    auto vm = newList(*alice);
    loaded(*vm);
    // Neither message has a sender. The text is sent first, so when the system message is last in
    // the row, the text has already been dropped.
    QJsonObject text{{"conversationId", id}, {"message", QJsonObject{{"id", "t1"}, {"content", "no sender"}}}};
    QJsonObject system{{"conversationId", id},
                       {"message", QJsonObject{{"id", "s1"}, {"type", "SYSTEM"}, {"content", "joined"}}}};
    emitTo(aliceId, QStringLiteral("message:new"), text);
    emitTo(aliceId, QStringLiteral("message:new"), system);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& m = vm->groupConversations().first()->lastMessages;
            return !m.isEmpty() && m.last()->id == "s1";
        },
        kLong));
    const auto& messages = vm->groupConversations().first()->lastMessages;
    // In Qt a null QString equals an empty one, so either form of a missing sender passes.
    EXPECT_EQ(messages.last()->senderId, QString());
    for (const auto& m : messages)
        EXPECT_NE(m->id, QStringLiteral("t1"));
}

TEST_F(ChatListViewModelTest, TypingAndPresenceMarks)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    loaded(*vm);
    // The event for an unlisted id goes first; once the listed row shows typing, the unlisted one
    // has been handled too.
    emitTo(aliceId, QStringLiteral("typing"), QJsonObject{{"conversationId", "unlisted"}, {"isTyping", true}});
    emitTo(aliceId, QStringLiteral("typing"), QJsonObject{{"conversationId", id}, {"isTyping", true}});
    ASSERT_TRUE(waitUntil([&] { return vm->isTyping(id); }, kLong));
    EXPECT_FALSE(vm->isTyping("unlisted"));
    // Advancing by exactly the typing duration is enough to end the mark, without any further
    // event.
    clock.advance(ChatListViewModel::kTypingDuration);
    EXPECT_FALSE(vm->isTyping(id)) << "a mark ends after 5 s";

    // The mark is set again so that this time an explicit isTyping false ends it, with the clock
    // standing still.
    emitTo(aliceId, QStringLiteral("typing"), QJsonObject{{"conversationId", id}, {"isTyping", true}});
    ASSERT_TRUE(waitUntil([&] { return vm->isTyping(id); }, kLong));
    emitTo(aliceId, QStringLiteral("typing"), QJsonObject{{"conversationId", id}, {"isTyping", false}});
    ASSERT_TRUE(waitUntil([&] { return !vm->isTyping(id); }, kLong));

    const bool online = vm->directConversations().first()->peer->online;
    // The first update carries text where a bool belongs; the valid one after it must still get
    // through and flip the value.
    emitTo(aliceId, QStringLiteral("presence:update"), QJsonObject{{"userId", bobId}, {"online", "yes"}});
    emitTo(aliceId, QStringLiteral("presence:update"), QJsonObject{{"userId", bobId}, {"online", !online}});
    ASSERT_TRUE(waitUntil([&] { return vm->directConversations().first()->peer->online != online; }, kLong));
}

TEST_F(ChatListViewModelTest, ReadEventsAndBurstsReloadOnceAfterTheLast)
{
    addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    loaded(*vm);
    settle();
    QObject context;
    int readEvents = 0;
    int newEvents = 0;
    // These listeners show when an event has reached the client, which the list itself does not
    // reveal for an event it ignores or merely schedules work for.
    alice->chat->listen(&SocketService::readPinBlockStream, &context, [&](const QJsonObject&) { ++readEvents; });
    alice->chat->listen(&SocketService::conversationNewStream, &context, [&](const QJsonObject&) { ++newEvents; });
    const int before = static_cast<int>(listRequests().size());

    // "message:read" alone never reloads.
    emitTo(aliceId, QStringLiteral("message:read"), QJsonObject{{"conversationId", "x"}});
    ASSERT_TRUE(waitUntil([&] { return readEvents == 1; }, kLong));
    // No pending timer means that no reload was scheduled.
    EXPECT_EQ(clock.pendingCount(), 0);

    emitTo(aliceId, QStringLiteral("conversation:read"), QJsonObject{{"conversationId", "x"}});
    ASSERT_TRUE(waitUntil([&] { return readEvents == 2; }, kLong));
    // Each event restarts the delay. After 300 ms the second event arrives; another 300 ms later,
    // 600 ms after the first but 300 ms after the second, nothing has been requested. The last 100
    // ms make 400 ms since the second event and release the one reload.
    clock.advance(std::chrono::milliseconds(300));
    emitTo(aliceId, QStringLiteral("conversation:new"), QJsonObject{{"id", "x"}});
    ASSERT_TRUE(waitUntil([&] { return newEvents == 1; }, kLong));
    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(listRequests().size(), before) << "the burst postponed the reload";
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitUntil([&] { return static_cast<int>(listRequests().size()) == before + 1; }, kLong));
    settle();
    clock.advance(std::chrono::seconds(2));
    settle();
    EXPECT_EQ(listRequests().size(), before + 1) << "one refresh for the burst";
}

TEST_F(ChatListViewModelTest, MeetingInvitationFetchesAnUnlistedGroupAndEndsWithTheMeeting)
{
    const QString group = addGroup();
    auto vm = newList(*alice);
    // Loading direct chats only leaves the group unlisted, so the invitation has to fetch it.
    runTask(vm->load(std::nullopt, QStringLiteral("DIRECT")), kLong);
    ASSERT_TRUE(vm->groupConversations().isEmpty());
    emitTo(aliceId, QStringLiteral("meeting:me"),
           QJsonObject{{"action", "invited"},
                       {"conversationId", group},
                       {"meetingId", "meet-1"},
                       {"invitedBy", QJsonObject{{"displayName", " Bob "}}}});
    ASSERT_TRUE(waitUntil([&] { return vm->groupConversations().size() == 1; }, kLong));
    ASSERT_TRUE(vm->invitationFor(group).has_value());
    EXPECT_EQ(vm->invitationFor(group)->inviterName, QStringLiteral("Bob"));

    emitTo(aliceId, QStringLiteral("meeting:ended"), QJsonObject{{"conversationId", group}});
    ASSERT_TRUE(waitUntil([&] { return !vm->invitationFor(group).has_value(); }, kLong))
        << "an end without meetingId drops the invitation";
}

// The group's answer is held while the meeting ends. A group fetched for an invitation may be
// listed only if that invitation still stands when the answer arrives.
TEST_F(ChatListViewModelTest, AReplacedInvitationDoesNotListTheGroup)
{
    const QString group = addGroup();
    auto vm = newList(*alice);
    runTask(vm->load(std::nullopt, QStringLiteral("DIRECT")), kLong);
    hold(QStringLiteral("GET"), kConversations + QStringLiteral("/") + group, 400);
    emitTo(aliceId, QStringLiteral("meeting:me"),
           QJsonObject{{"action", "INVITED"}, {"conversationId", group}, {"meetingId", "meet-1"}});
    emitTo(aliceId, QStringLiteral("meeting:ended"), QJsonObject{{"conversationId", group}, {"meetingId", "meet-1"}});
    ASSERT_TRUE(waitUntil([&] { return !vm->invitationFor(group).has_value(); }, kLong));
    settle();
    EXPECT_TRUE(vm->groupConversations().isEmpty());
}

// Without a message there is nothing to report as read, so the count is cleared locally and the
// badge recounts, but no POST is sent.
TEST_F(ChatListViewModelTest, MarkingReadARowWithoutMessagesMakesNoCall)
{
    auto vm = newList(*alice);
    loaded(*vm);
    DirectConversation::Changes unread;
    unread.unreadCount = 4;
    vm->seedRows({directRow("empty-row").copyWith(unread)}, {});
    runTask(vm->markConversationRead("empty-row"), kLong);
    EXPECT_EQ(vm->directConversations().first()->unreadCount, 0);
    EXPECT_TRUE(alice->badge->hasPendingDebounce());
    EXPECT_EQ(requestCount("POST", "/api/conversations/empty-row/read"), 0);
}

TEST_F(ChatListViewModelTest, FirstConnectDoesNotReloadAKickedSocketReloadsOnce)
{
    addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    loaded(*vm);
    settle();
    EXPECT_EQ(clock.pendingCount(), 0) << "no reload at the first connect";
    const int before = static_cast<int>(listRequests().size());
    realtime.admin(QStringLiteral("kick"), {{"userId", aliceId}});
    // Both conditions are needed before the clock moves: the reload must be scheduled and the
    // socket connected again.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() > 0 && alice->socket->isConnected(); }, kLong));
    clock.advance(ChatListViewModel::kReloadDelay);
    ASSERT_TRUE(waitUntil([&] { return static_cast<int>(listRequests().size()) == before + 1; }, kLong));
}

// ---------------------------------------------------------------- actions

TEST_F(ChatListViewModelTest, PinAnswersDecideThePinAndMuteDefaultsToOneHour)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("hi"))});
    auto vm = newList(*alice);
    loaded(*vm);
    const QString pinPath = kConversations + "/" + id + "/pin";
    // An empty but successful answer: the call returns true, yet the row stays unpinned because
    // the pin state is taken from the answer and not from the request.
    admin.respond(scope, QStringLiteral("PUT"), pinPath, 200, QJsonObject{});
    EXPECT_TRUE(runTask(vm->togglePin(vm->directConversations().first()), kLong));
    EXPECT_FALSE(vm->directConversations().first()->pinned) << "no pinnedAt in the answer";

    // The two pin fields disagree here. The toggle must treat the row as pinned and send DELETE
    // instead of PUT.
    DirectConversation::Changes pinTimeOnly;
    pinTimeOnly.pinnedAt = QDateTime::currentDateTime();
    pinTimeOnly.pinned = false;
    vm->seedRows({vm->directConversations().first().copyWith(pinTimeOnly)}, {});
    EXPECT_TRUE(runTask(vm->togglePin(vm->directConversations().first()), kLong));
    EXPECT_EQ(requestCount("DELETE", pinPath), 1) << "a pin time counts as pinned";

    // No duration is passed, so the body shows the default.
    EXPECT_TRUE(runTask(vm->toggleMute(vm->directConversations().first()), kLong));
    const QJsonArray mutes = admin.requestsTo(scope, kConversations + "/" + id + "/mute");
    ASSERT_FALSE(mutes.isEmpty());
    EXPECT_EQ(mutes.last().toObject().value("body").toObject().value("duration").toString(), "ONE_HOUR");
    EXPECT_TRUE(vm->directConversations().first()->muted);
}

TEST_F(ChatListViewModelTest, FailedActionsUndoTheirChange)
{
    const QString first = addDirectConversation({says(bobId, QStringLiteral("one"))});
    auto vm = newList(*alice);
    loaded(*vm);
    // The real conversation sits between two seeded rows, so a row put back at the front or at the
    // end would not pass for one put back at index 1.
    QList<DirectConversation> rows{directRow("a", "pa"), vm->directConversations().first(), directRow("c", "pc")};
    vm->seedRows(rows, {});

    admin.respond(scope, "PUT", kConversations + "/" + first + "/mute", 500, QJsonObject{{"message", "no mute"}});
    EXPECT_FALSE(runTask(vm->toggleMute(vm->directConversations().at(1)), kLong));
    EXPECT_FALSE(vm->directConversations().at(1)->muted);
    ASSERT_TRUE(vm->actionError().has_value());
    EXPECT_EQ(vm->actionError()->message(), QStringLiteral("no mute"));

    admin.respond(scope, "DELETE", kConversations + "/" + first, 500);
    const auto outcome = runTask(vm->deleteConversation(vm->directConversations().at(1)), kLong);
    // A failed delete gives an empty outcome, and the row that was taken out returns.
    EXPECT_FALSE(outcome.has_value());
    ASSERT_EQ(vm->directConversations().size(), 3);
    EXPECT_EQ(vm->directConversations().at(1)->id, first) << "back at its place";

    admin.respond(scope, "PUT", "/api/blocks/" + bobId, 500);
    hold("PUT", "/api/blocks/" + bobId, 200);
    auto blocking = vm->blockPeer(vm->directConversations().at(1));
    // The list is replaced while the block request is held, and the new one lacks the row. On
    // failure its old index, 1, equals the size of the shorter list, so it goes last.
    vm->seedRows({vm->directConversations().at(0)}, {});
    EXPECT_FALSE(runTask(std::move(blocking), kLong));
    ASSERT_EQ(vm->directConversations().size(), 2);
    EXPECT_EQ(vm->directConversations().last()->id, first) << "a shorter list takes it at the end";

    // A rollback does not bring back a row that went meanwhile.
    admin.respond(scope, "DELETE", "/api/blocks/" + bobId, 500);
    hold("DELETE", "/api/blocks/" + bobId, 200);
    auto unblocking = vm->unblockPeer(vm->directConversations().last());
    vm->removeDirectConversation(first);
    EXPECT_FALSE(runTask(std::move(unblocking), kLong));
    EXPECT_EQ(vm->directConversations().size(), 1);
}

// Both deletes get the same 409 body. For the group the error is thrown to the caller, who can
// then react to it; for the direct chat it becomes an empty outcome. In both cases the row stays
// listed.
TEST_F(ChatListViewModelTest, OwnerMustTransferReachesOnlyTheGroupCaller)
{
    const QString group = addGroup();
    const QString direct = addDirectConversation();
    auto vm = newList(*alice);
    loaded(*vm);
    const QJsonObject body{{"code", "OWNER_MUST_TRANSFER"}, {"message", "transfer first"}};
    admin.respond(scope, "DELETE", kConversations + "/" + group, 409, body);
    admin.respond(scope, "DELETE", kConversations + "/" + direct, 409, body);
    ASSERT_EQ(vm->groupConversations().size(), 1);
    EXPECT_THROW(runTask(vm->deleteConversation(vm->groupConversations().first()), kLong), OwnerMustTransferError);
    EXPECT_EQ(vm->groupConversations().size(), 1);
    ASSERT_EQ(vm->directConversations().size(), 1);
    EXPECT_FALSE(runTask(vm->deleteConversation(vm->directConversations().first()), kLong).has_value());
    EXPECT_EQ(vm->directConversations().size(), 1);
}

TEST_F(ChatListViewModelTest, GuardedActionsSendNothing)
{
    auto vm = newList(*alice);
    loaded(*vm);
    DirectConversation::Changes blocked;
    // A peer who is already blocked makes blockPeer return false before any request.
    blocked.relationship = QStringLiteral("blocked");
    vm->seedRows({directRow("b", bobId).copyWith(blocked)}, {});
    EXPECT_FALSE(runTask(vm->blockPeer(vm->directConversations().first()), kLong));
    EXPECT_EQ(requestCount("PUT", "/api/blocks/" + bobId), 0);

    FriendRequestEntry request;
    request.id = QStringLiteral("req-1");
    // Holding the answer keeps the first accept running when the second one is called. The second
    // returns false, and just one POST goes out.
    hold("POST", "/api/friends/requests/req-1/accept", 200, 200, QJsonObject{});
    auto firstTap = vm->acceptFriendRequest(request);
    EXPECT_FALSE(runTask(vm->acceptFriendRequest(request), kLong));
    runTask(std::move(firstTap), kLong);
    EXPECT_EQ(requestCount("POST", "/api/friends/requests/req-1/accept"), 1);
}

TEST_F(ChatListViewModelTest, DeleteOutcomes)
{
    // The outcome is matched regardless of case, as "left" and "DISSOLVED" show. An unknown text
    // or a missing field counts as Cleared, since the delete itself succeeded.
    const struct {
        QJsonValue outcome;
        DeleteConversationOutcome expected;
    } cases[] = {{"left", DeleteConversationOutcome::Left},
                 {"DISSOLVED", DeleteConversationOutcome::Dissolved},
                 {"strange", DeleteConversationOutcome::Cleared},
                 {QJsonValue(QJsonValue::Undefined), DeleteConversationOutcome::Cleared}};
    auto vm = newList(*alice);
    loaded(*vm);
    for (const auto& c : cases) {
        // Seeded for each case because a successful delete removes the row.
        vm->seedRows({directRow("gone", bobId)}, {});
        QJsonObject body;
        // Undefined stands for an answer without the field, so the key is left out of the body.
        if (!c.outcome.isUndefined())
            body.insert("outcome", c.outcome);
        admin.respond(scope, "DELETE", kConversations + "/gone", 200, body);
        // An optional without a value is unequal to any outcome, so a failed delete would fail
        // this check too.
        EXPECT_EQ(runTask(vm->deleteConversation(vm->directConversations().first()), kLong), c.expected)
            << c.outcome.toString().toStdString();
        EXPECT_TRUE(vm->directConversations().isEmpty());
    }
}

}  // namespace
}  // namespace quillo::testing
