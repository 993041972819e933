/*
 * Drives the gift pickers, the gift form and the wallet store against a server, then checks both
 * the state they show and the requests they sent. A test seeds users, friendships, groups or a
 * balance through `admin`, runs a load, a query or a gift, and reads the recorded requests back by
 * `scope` and path. Failing or held answers are armed before the step they must hit, so their
 * place in a test matters. Work can go on after a call such as setQuery() returns, so settled() or
 * waitUntil() comes before checks on its later effects.
 */
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/models/direct_conversation.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/wallet/gift_points_view_model.h"
#include "lib/wallet/gift_recipient_picker_view_model.h"
#include "lib/wallet/select_member_view_model.h"
#include "lib/wallet/wallet_exception.h"
#include "lib/wallet/wallet_registration.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace quillo::testing {
namespace {

// These paths serve two ends: arming failed or held answers, and finding the recorded requests
// afterwards.
const QString kTransfers = QStringLiteral("/api/wallet/transfers");
const QString kRecents = QStringLiteral("/api/wallet/transfers/recent-recipients");
const QString kFriends = QStringLiteral("/api/friends");

// Lets a test start a gift detached and poll `into` until it has a value. `into` must outlive the
// coroutine, and it stays empty if the gift throws, since the assignment is then never reached.
QCoro::Task<void> answerInto(QCoro::Task<GiftPointsResult> gifting, std::optional<GiftPointsResult>* into)
{
    *into = co_await std::move(gifting);
}

// Point gifts between real clients of the reference server: the wired app's
// user (its view models and store from the locator) and further users, each
// with a client of their own where something reaches them live.
class GiftPointsTest : public RedPacketTest {
protected:
    // `count` friends of the wired user named "Friend 001" …, the ids in order.
    QStringList addFriends(int count, const QString& prefix = QStringLiteral("Friend"))
    {
        // Numbers are padded to three digits, so i = 7 gives "Friend 007". The padding keeps text
        // order equal to number order and makes queries such as "00" match a known set.
        QJsonArray users;
        for (int i = 1; i <= count; ++i)
            users.append(
                QJsonObject{{"displayName", QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'))}});
        // The friendships need the ids that this first seeding returns, hence two calls. Index n
        // of the returned list is the friend numbered n + 1.
        const QJsonArray ids = admin.seedChat(QJsonObject{{"users", users}}).value("users").toArray();
        QJsonArray friends;
        QStringList list;
        for (const QJsonValue& id : ids) {
            friends.append(QJsonObject{{"a", userId}, {"b", id}});
            list << id.toString();
        }
        admin.seedChat(QJsonObject{{"friends", friends}});
        return list;
    }
    // A gift from the wired user straight through the server.
    void giftThroughServer(const QString& to, qint64 amount = 1)
    {
        // Uses the repository directly, without the store's giftPoints(), so the gift leaves a
        // recent recipient on the server with no form or picker involved.
        runTask(repository()->createTransfer(to, amount, std::nullopt, std::nullopt));
    }
    std::shared_ptr<GiftRecipientPickerViewModel> picker()
    {
        return ServiceLocator::instance().get<GiftRecipientPickerViewModel>();
    }
    // The cursor of each recorded friends request, in the order of the record. A request without a
    // cursor adds an empty string, so the size of the list is also the number of pages asked for.
    QStringList friendCursors()
    {
        QStringList cursors;
        for (const QJsonValue& request : admin.requestsTo(scope, kFriends))
            cursors << request.toObject().value("query").toObject().value("cursor").toString();
        return cursors;
    }
    static QStringList names(const QList<GiftTarget>& targets)
    {
        QStringList list;
        for (const GiftTarget& target : targets)
            list << target.displayName;
        return list;
    }
};

TEST_F(GiftPointsTest, TheFriendPickerPagesByFiftyAndAQueryFetchesEveryRemainingPageInTurn)
{
    seedWallet(QJsonObject{{"balance", 100}});
    const QStringList friends = addFriends(120);
    // Index 6 is Friend 007 and index 110 is Friend 111. The second lies beyond the first page of
    // 50, so its showing up among the recents can't come from the friends loaded so far.
    giftThroughServer(friends.at(6));
    giftThroughServer(friends.at(110));
    const auto vm = picker();
    runTask(vm->load());
    EXPECT_FALSE(vm->loading());
    EXPECT_FALSE(vm->hasError());
    EXPECT_EQ(names(vm->recentRecipients()), (QStringList{"Friend 111", "Friend 007"})) << "newest first";
    EXPECT_EQ(vm->friends().size(), 50);
    EXPECT_EQ(vm->friendsCursor(), QStringLiteral("50"));
    EXPECT_EQ(admin.requestsTo(scope, kRecents).first().toObject().value("query").toObject().value("limit").toString(),
              QStringLiteral("10"));

    // Spaces keep both lists whole and fetch nothing.
    vm->setQuery(QStringLiteral("   "));
    ASSERT_TRUE(settled());
    EXPECT_EQ(vm->query(), QString());
    EXPECT_EQ(vm->visibleFriends().size(), 50);
    EXPECT_EQ(vm->visibleRecent().size(), 2);
    EXPECT_EQ(friendCursors().size(), 1);

    // Two letters in any case: the two remaining pages, one after the other.
    vm->setQuery(QStringLiteral(" 11"));
    ASSERT_TRUE(settled());
    // The first request carries no cursor, and each later one carries the cursor its predecessor
    // returned. That dependency is why the pages must run in turn.
    EXPECT_EQ(friendCursors(), (QStringList{"", "50", "100"}));
    EXPECT_EQ(vm->friends().size(), 120);
    EXPECT_EQ(vm->friendsCursor(), std::nullopt);
    EXPECT_EQ(names(vm->visibleFriends()),
              (QStringList{"Friend 011", "Friend 110", "Friend 111", "Friend 112", "Friend 113", "Friend 114",
                           "Friend 115", "Friend 116", "Friend 117", "Friend 118", "Friend 119"}));
    EXPECT_EQ(names(vm->visibleRecent()), QStringList{"Friend 111"}) << "a recent friend is in both sections";
    // Matches 001 to 009: "Friend 010" has "01" after the space, and "Friend 100" has "10". The
    // checks come before settled() because filtering what is already loaded happens within
    // setQuery().
    vm->setQuery(QStringLiteral("FRIEND 00"));
    EXPECT_EQ(vm->query(), QStringLiteral("friend 00"));
    EXPECT_EQ(vm->visibleFriends().size(), 9);
    EXPECT_EQ(names(vm->visibleRecent()), QStringList{"Friend 007"});
    ASSERT_TRUE(settled());
    EXPECT_EQ(friendCursors().size(), 3) << "nothing left to fetch";
}

TEST_F(GiftPointsTest, TheFriendPickerSearchesTheRemarkWhenOneIsSet)
{
    const QStringList friends = addFriends(2);
    // The wired user is side `a` of the pair, so this is the remark they gave the second friend.
    // It takes the place of "Friend 002" as the name shown.
    admin.seedChat(
        QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", userId}, {"b", friends.at(1)}, {"remarkOfA", "Zed"}}}}});
    const auto vm = picker();
    runTask(vm->load());
    vm->setQuery(QStringLiteral("zE"));
    EXPECT_EQ(names(vm->visibleFriends()), QStringList{"Zed"});
    vm->setQuery(QStringLiteral("friend 002"));
    EXPECT_TRUE(vm->visibleFriends().isEmpty()) << "only the name shown is searched";
    // isEmpty() judges the filtered lists: two friends are loaded here, yet none matches.
    EXPECT_TRUE(vm->isEmpty());
    ASSERT_TRUE(settled());
}

TEST_F(GiftPointsTest, FailedRecentsAreLeftOutQuietlyAndAFailedFirstPageKeepsTheLists)
{
    seedWallet(QJsonObject{{"balance", 100}});
    const QStringList friends = addFriends(3);
    giftThroughServer(friends.at(0));
    // The failure is used up by the first load, so the second load below gets the recent
    // recipient. That gives the later friends failure a filled list to preserve.
    failWallet(kRecents, {}, 500, 1);
    const auto vm = picker();
    runTask(vm->load());
    EXPECT_FALSE(vm->hasError());
    EXPECT_TRUE(vm->recentRecipients().isEmpty());
    EXPECT_EQ(vm->friends().size(), 3);

    runTask(vm->load());
    ASSERT_EQ(vm->recentRecipients().size(), 1);
    // Armed after two good loads, because the point is what a failure does to lists that already
    // hold data. The recents request isn't touched this time.
    admin.respond(scope, "GET", kFriends, 500, QJsonObject{{"code", "BOOM"}, {"message", "Friends are down"}});
    // Loading is over again by the time runTask() returns, so the flag has to be caught from the
    // change signal while the load runs.
    bool sawLoading = false;
    QObject::connect(vm.get(), &ViewModelBase::changed, vm.get(), [&] { sawLoading = sawLoading || vm->loading(); });
    runTask(vm->load());
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(vm->hasError());
    ASSERT_TRUE(vm->error());
    EXPECT_EQ(vm->error()->message(), QStringLiteral("Friends are down"));
    EXPECT_EQ(vm->friends().size(), 3) << "the lists stay";
    EXPECT_EQ(vm->recentRecipients().size(), 1);
    EXPECT_FALSE(vm->isEmpty());
}

TEST_F(GiftPointsTest, AFailedFurtherPageIsDroppedAndKeepsTheCursor)
{
    // Sixty friends make a full page of 50 and a second one of 10, so there is exactly one further
    // page to fail.
    addFriends(60);
    const auto vm = picker();
    runTask(vm->load());
    // Must follow the first load, or the failure would hit the first page, which does report an
    // error. This answer is spent on one request, which lets loadMore() succeed at the end.
    admin.respond(scope, "GET", kFriends, 500, QJsonObject{{"message", "later"}});
    vm->setQuery(QStringLiteral("friend"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(vm->hasError());
    EXPECT_FALSE(vm->loadingMore());
    // The kept cursor is what allows a retry: loadMore() asks for the same page again and brings
    // the list from 50 to 60. Since the cursor stays set, the search has to stop on the failure
    // itself and can't rely on running out of pages.
    EXPECT_EQ(vm->friendsCursor(), QStringLiteral("50"));
    EXPECT_EQ(friendCursors(), (QStringList{"", "50"})) << "a failed page stops the search's paging";
    runTask(vm->loadMore());
    EXPECT_EQ(vm->friends().size(), 60);
    EXPECT_EQ(vm->friendsCursor(), std::nullopt);
}

// --- member picker

class SelectMemberTest : public GiftPointsTest {
protected:
    // Builds the group as the client knows it before asking the server. Ids and names in `users`
    // may differ from the server's, which lets a test tell the two sources apart.
    GroupConversation record(const QString& id, const QList<UserSummary>& users = {})
    {
        GroupConversation::Fields fields;
        fields.id = id;
        fields.name = QStringLiteral("Lucky");
        fields.myUserId = userId;
        fields.memberUsers = users;
        return GroupConversation(std::move(fields));
    }
    // Takes the group record as an argument and hides the friend picker's picker() of the base
    // fixture, so tests in this class get the member picker by this name.
    std::shared_ptr<SelectMemberViewModel> picker(const GroupConversation& group)
    {
        return std::make_shared<SelectMemberViewModel>(group, ServiceLocator::instance().get<GroupRepository>());
    }
    QString membersPath(const QString& group) const
    {
        return QStringLiteral("/api/groups/") + group + QStringLiteral("/members");
    }
};

TEST_F(SelectMemberTest, TheServersMembersReplaceTheRecordsWithoutTheUserAndWithTheOwnerAsAdmin)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    ChatClient& carol = addMember(QStringLiteral("Carol"));
    const QString group = addGroup({&bob, &carol});
    // The record knows Bob as "Bobby" and lacks Carol. Both differences must vanish after load(),
    // which shows that the server's list replaces the record's and isn't merged into it.
    UserSummary::Fields me;
    me.id = userId;
    me.displayName = QStringLiteral("Me");
    UserSummary::Fields early;
    early.id = bob.userId;
    early.displayName = QStringLiteral("Bobby");
    const auto vm = picker(record(group, {UserSummary(me), UserSummary(early)}));
    ASSERT_EQ(vm->entries().size(), 1) << "the record's members at once, never the user";
    EXPECT_EQ(vm->entries().first().target.displayName, QStringLiteral("Bobby"));
    // The count includes the wired user, who is left out of the entries: two people in the record
    // but one entry, later three members but two entries.
    EXPECT_EQ(vm->memberCount(), 2);
    runTask(vm->load());
    EXPECT_FALSE(vm->hasError());
    ASSERT_EQ(vm->entries().size(), 2);
    EXPECT_EQ(vm->entries()[0].target.displayName, QStringLiteral("Bob"));
    EXPECT_TRUE(vm->entries()[0].isAdmin) << "the owner carries Admin";
    EXPECT_EQ(vm->entries()[1].target.displayName, QStringLiteral("Carol"));
    EXPECT_FALSE(vm->entries()[1].isAdmin);
    EXPECT_EQ(vm->memberCount(), 3);
    EXPECT_EQ(vm->groupContext(), (GiftGroupContext{group, QStringLiteral("Lucky"), 3}));
    const QJsonObject query = admin.requestsTo(scope, membersPath(group)).first().toObject().value("query").toObject();
    EXPECT_EQ(query.value("limit").toString(), QStringLiteral("100"));
    EXPECT_FALSE(query.contains("q"));
    // The query is kept as typed, unlike the friend picker's, which stores it trimmed and in lower
    // case. Matching still ignores the outer spaces and the case, so "  CAR " finds Carol.
    vm->setQuery(QStringLiteral("  CAR "));
    EXPECT_EQ(vm->query(), QStringLiteral("  CAR "));
    ASSERT_EQ(vm->visibleEntries().size(), 1);
    EXPECT_EQ(vm->visibleEntries().first().target.userId, carol.userId);
    vm->dispose();
}

TEST_F(SelectMemberTest, MembersWithoutIdsAreLeftOutAndTheNameFallsBackToTheUserId)
{
    const QString group = addGroup({});
    // Traced in order: "Ghost" has neither id and is dropped; "legacy-1" has a blank nickname and
    // shows its id; "u-bare" has no user object at all; "u-nick" skips the blank display name for
    // the trimmed nickname; the last is the wired user, counted but not listed.
    const QJsonArray items{
        QJsonObject{{"role", "ADMIN"}, {"user", QJsonObject{{"displayName", "Ghost"}}}},
        QJsonObject{{"id", "legacy-1"}, {"role", "admin"}, {"user", QJsonObject{{"nickname", "  "}}}},
        QJsonObject{{"userId", "u-bare"}},
        QJsonObject{{"userId", "u-nick"}, {"user", QJsonObject{{"displayName", " "}, {"nickname", " Nicky "}}}},
        QJsonObject{{"userId", userId}, {"role", "OWNER"}, {"user", QJsonObject{{"displayName", "Me"}}}}};
    admin.respond(scope, "GET", membersPath(group), 200,
                  QJsonObject{{"items", items}, {"total", 2}, {"nextCursor", QJsonValue::Null}});
    const auto vm = picker(record(group));
    runTask(vm->load());
    ASSERT_EQ(vm->entries().size(), 3);
    EXPECT_EQ(vm->entries()[0].target.userId, QStringLiteral("legacy-1")) << "the item's id when no userId";
    EXPECT_EQ(vm->entries()[0].target.displayName, QStringLiteral("legacy-1"));
    EXPECT_TRUE(vm->entries()[0].isAdmin) << "roles are upper-cased";
    EXPECT_EQ(vm->entries()[1].target.displayName, QStringLiteral("u-bare"));
    EXPECT_EQ(vm->entries()[2].target.displayName, QStringLiteral("Nicky"));
    // Three entries plus the wired user make 4, which beats the reported total of 2.
    EXPECT_EQ(vm->memberCount(), 4) << "the larger of the users collected and the total";
}

TEST_F(SelectMemberTest, AGroupOf2150ReadsTwentyPagesAndCountsTheLastPagesTotal)
{
    QJsonArray users;
    for (int i = 0; i < 2150; ++i)
        users.append(QJsonObject{{"displayName", QStringLiteral("M%1").arg(i)}});
    QJsonArray ids = admin.seedChat(QJsonObject{{"users", users}}).value("users").toArray();
    // The wired user goes last, past the members that get read. All 2000 read are therefore
    // listed; had the user been among them, there would be 1999 entries.
    ids.append(userId);
    const QString group =
        admin
            .seedChat(QJsonObject{
                {"conversations", QJsonArray{QJsonObject{
                                      {"type", "GROUP"}, {"name", "Huge"}, {"members", ids}, {"owner", ids.first()}}}}})
            .value("conversations")
            .toArray()
            .first()
            .toObject()
            .value("id")
            .toString();
    const auto vm = picker(record(group));
    // Twenty pages are fetched in this one load, so it gets a longer limit.
    runTask(vm->load(), std::chrono::seconds(30));
    EXPECT_FALSE(vm->hasError());
    // Twenty pages of 100 are the ceiling: reading stops at 2000 members though 151 remain. The
    // count must then come from the server's total, 2150 seeded users plus the wired one.
    EXPECT_EQ(admin.requestsTo(scope, membersPath(group)).size(), 20);
    EXPECT_EQ(vm->entries().size(), 2000);
    EXPECT_EQ(vm->memberCount(), 2151);
    EXPECT_EQ(vm->groupContext().memberCount, 2151);
    // The count is also carried inside the target of an entry, so it has to be the final total
    // there too, not the number read.
    EXPECT_EQ(vm->entries().first().target.group->memberCount, 2151);
}

TEST_F(SelectMemberTest, AFailedLoadKeepsTheRecordsMembersAndLogs)
{
    const QString group = addGroup({});
    UserSummary::Fields early;
    // This id exists in the record alone, so finding one entry after the failed load shows that
    // the record's members were kept.
    early.id = QStringLiteral("u-early");
    early.displayName = QStringLiteral("Early");
    const auto vm = picker(record(group, {UserSummary(early)}));
    admin.respond(scope, "GET", membersPath(group), 500, QJsonObject{{"message", "Members are down"}});
    QStringList lines;
    // The sink writes to the local `lines` by reference, so it must be removed before that list
    // goes out of scope.
    const int sink = addLogSink([&](const QString& line) { lines << line; });
    runTask(vm->load());
    removeLogSink(sink);
    EXPECT_TRUE(vm->hasError());
    EXPECT_EQ(vm->error()->message(), QStringLiteral("Members are down"));
    ASSERT_EQ(vm->entries().size(), 1);
    EXPECT_EQ(vm->memberCount(), 1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("[SelectMemberViewModel] load failed: "));
    })) << lines.join(QStringLiteral(" | ")).toStdString();
}

// --- the gift

class GiftStoreTest : public GiftPointsTest {
protected:
    // Leaves the store holding a balance of 100, the figure the amounts in these tests are
    // measured against. The refresh comes last because it reads what seedWallet() has just set,
    // and tests dereference summary() straight away.
    void SetUp() override
    {
        GiftPointsTest::SetUp();
        bob = &addMember(QStringLiteral("Bob"));
        const QJsonObject seeded = admin.seedChat(
            QJsonObject{{"conversations",
                         QJsonArray{QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{userId, bob->userId}}}}}});
        direct = seeded.value("conversations").toArray().first().toObject().value("id").toString();
        seedWallet(QJsonObject{{"balance", 100}, {"features", QJsonObject{{"wallet", true}}}});
        runTask(walletStore()->refresh());
    }
    // A target as picked from within the direct chat. Its last field is the conversation id, which
    // ends up as `conversationId` in the request.
    GiftTarget bobInChat() const
    {
        return GiftTarget{bob->userId, QStringLiteral("Bob"), std::nullopt, std::nullopt, direct};
    }
    ChatClient* bob = nullptr;
    QString direct;
};

TEST_F(GiftStoreTest, AGiftInADirectChatTakesTheReceiptsBalanceAndReachesBothClients)
{
    // Both clients connect and finish opening the chat before the gift is sent, so the transfer
    // message has to reach them live and can't arrive with the initial load.
    connectSocket();
    connectMember(*bob);
    const auto mine = ServiceLocator::instance().get<ChatDetailViewModel>();
    mine->open(newDirectConversationWith(bob->asPeer(QStringLiteral("Bob"))), direct, std::nullopt);
    const auto theirs = bob->newDirectChat();
    UserSummary::Fields me;
    me.id = userId;
    me.displayName = QStringLiteral("Me");
    theirs->open(newDirectConversationWith(UserSummary(me)), direct, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !mine->loading() && !theirs->loading(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(settled());

    const auto form = ServiceLocator::instance().get<GiftPointsViewModel>(bobInChat());
    ASSERT_TRUE(settled());
    form->setAmountText(QStringLiteral("50"));
    form->setNote(QStringLiteral("  lunch  "));
    const std::optional<GiftPointsResult> result = runTask(form->submit());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->request.pagesToClose, 1);
    EXPECT_EQ(result->receipt.balance, 50);
    EXPECT_EQ(result->receipt.status, TransferStatus::pending);
    EXPECT_EQ(walletStore()->summary()->balance, 50) << "the sender's balance drops at once";
    EXPECT_EQ(walletStore()->lastGift(), result);
    const QJsonObject body = admin.requestsTo(scope, kTransfers).first().toObject().value("body").toObject();
    EXPECT_EQ(body,
              (QJsonObject{{"toUserId", bob->userId}, {"amount", 50}, {"note", "lunch"}, {"conversationId", direct}}));

    // Returns a copy of the first transfer's metadata, or nothing while no such message is there,
    // so it works both as the waiting condition and as the reader afterwards.
    const auto transferOf = [](const ChatSessionViewModel& chat) -> std::optional<QJsonObject> {
        for (const ChatMessage& message : chat.messages()) {
            if (message->type == QLatin1String("TRANSFER") && message->metadata())
                return *message->metadata();
        }
        return std::nullopt;
    };
    // The casts bring the two chats to their common base, since a braced list in a range-for needs
    // elements of one type.
    for (ChatSessionViewModel* chat :
         {static_cast<ChatSessionViewModel*>(mine.get()), static_cast<ChatSessionViewModel*>(theirs.get())}) {
        ASSERT_TRUE(waitUntil([&] { return transferOf(*chat).has_value(); }, std::chrono::seconds(10)));
        const QJsonObject metadata = *transferOf(*chat);
        EXPECT_EQ(metadata.value("reference").toString(), result->receipt.reference);
        EXPECT_EQ(metadata.value("amount").toInt(), 50);
        EXPECT_EQ(metadata.value("status").toString(), QStringLiteral("PENDING"));
        EXPECT_EQ(metadata.value("currency").toString(), QStringLiteral("POINTS"));
        EXPECT_EQ(metadata.value("note").toString(), QStringLiteral("lunch"));
        EXPECT_EQ(metadata.value("recipient").toObject().value("displayName").toString(), QStringLiteral("Bob"));
        EXPECT_FALSE(metadata.value("transferId").toString().isEmpty());
    }
    // Checked again once the live messages have been handled: the gift must not be taken off
    // twice, which would leave 0 instead of 50.
    ASSERT_TRUE(settled());
    EXPECT_EQ(walletStore()->summary()->balance, 50);
    form->dispose();
    mine->dispose();
    theirs->dispose();
    settle();
}

TEST_F(GiftStoreTest, TheFormFollowsTheBalanceAndRefusesWhatItCannotSend)
{
    const auto form = ServiceLocator::instance().get<GiftPointsViewModel>(bobInChat());
    ASSERT_TRUE(settled());
    // `amount` is what the text parses to, empty when it isn't a whole number above zero.
    // `insufficient` expects an issue, which arises only from a valid amount above the balance:
    // 100 of 100 passes, 101 does not. Unusable text raises no issue, yet still blocks submitting.
    struct Case {
        const char* text;
        std::optional<qint64> amount;
        bool insufficient;
    };
    const Case cases[] = {{"", std::nullopt, false},    {"0", std::nullopt, false},  {"000", std::nullopt, false},
                          {"1.5", std::nullopt, false}, {"-3", std::nullopt, false}, {"100", 100, false},
                          {"1,000,000", 1000000, true}, {"101", 101, true},          {" 42 ", 42, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->setAmountText(QString::fromLatin1(c.text));
        EXPECT_EQ(form->amount(), c.amount);
        EXPECT_EQ(form->issue().has_value(), c.insufficient);
        EXPECT_EQ(form->canSubmit(), c.amount.has_value() && !c.insufficient);
    }
    form->setAmountText(QStringLiteral("0"));
    // submit() applies the same check itself and returns nothing, without sending a request.
    EXPECT_EQ(runTask(form->submit()), std::nullopt);
    EXPECT_EQ(requestsTo(kTransfers), 0);
    // The balance moves: the issue follows.
    form->setAmountText(QStringLiteral("150"));
    EXPECT_TRUE(form->issue());
    // 100 + 50 makes 150, just enough for the amount already typed. The refresh alone clears the
    // issue; the text isn't set again.
    adjustPoints(QStringLiteral("ADMIN_CREDIT"), 50);
    runTask(walletStore()->refresh());
    EXPECT_FALSE(form->issue());
    form->dispose();
}

TEST_F(GiftStoreTest, AGiftAnsweredAfterASignOutLeavesNoLastGiftAndTheNewBalance)
{
    // Holding the transfer fixes the order: the gift is under way, the session changes, and then
    // the answer arrives.
    holdWallet(kTransfers);
    GiftPointsRequest request = giftPointsRequestFor(bobInChat(), 30, QString());
    std::optional<GiftPointsResult> answered;
    // Started detached because runTask() would wait for an answer that is held until
    // releaseWallet() below.
    startDetached(answerInto(walletStore()->giftPoints(request), &answered), QStringLiteral("test"),
                  QStringLiteral("gift"));
    ASSERT_TRUE(waitHeld(1));
    // Sign-out's place for the wallet, then another account signs in.
    resetWalletSession();
    signInFreshUser();
    seedWallet(QJsonObject{{"balance", 7}, {"features", QJsonObject{{"wallet", true}}}});
    runTask(features()->reloadForAccount());
    runTask(walletStore()->refresh());
    ASSERT_EQ(walletStore()->summary()->balance, 7);
    // Released only after the store shows the new account's 7, so a late write of the old
    // account's balance would be visible.
    releaseWallet();
    ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }, std::chrono::seconds(10)));
    // 100 - 30 = 70 belongs to the account that sent the gift. The caller gets it, while the store
    // must ignore it for the account now signed in.
    EXPECT_EQ(answered->receipt.balance, 70) << "the caller still hears the answer";
    EXPECT_EQ(walletStore()->lastGift(), std::nullopt);
    EXPECT_EQ(walletStore()->summary()->balance, 7) << "the new account's balance as fetched";
    ASSERT_TRUE(settled());
    EXPECT_EQ(walletStore()->summary()->balance, 7);
}

TEST_F(GiftStoreTest, AFailedGiftChangesNothingAndAResetClearsTheLastGift)
{
    // Goes straight to the store, past the form's own balance check, so the refusal surfaces as an
    // exception. Neither the balance nor the last gift may have changed by then.
    GiftPointsRequest tooMuch = giftPointsRequestFor(bobInChat(), 500, QString());
    EXPECT_THROW(runTask(walletStore()->giftPoints(tooMuch)), WalletException);
    EXPECT_EQ(walletStore()->summary()->balance, 100);
    EXPECT_EQ(walletStore()->lastGift(), std::nullopt);
    // A gift that succeeds is needed first, otherwise the reset would have no last gift to clear.
    runTask(walletStore()->giftPoints(giftPointsRequestFor(bobInChat(), 5, QString())));
    ASSERT_TRUE(walletStore()->lastGift());
    walletStore()->reset();
    EXPECT_EQ(walletStore()->lastGift(), std::nullopt);
    ASSERT_TRUE(settled());
}

}  // namespace
}  // namespace quillo::testing
