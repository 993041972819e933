/*
 * Tests points gifts beneath the page: first the JSON readers and the reading of a chat message,
 * without a server, then the detail view model against the reference server. There the wired app's
 * user and Ann, a second client, share a direct chat; gift() makes a pending gift, and mine() and
 * anns() wrap it in a view model for either side. Live updates travel over sockets, which a test
 * has to connect before the change it waits for. Balances and counts of logged requests show what
 * each action did.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/json_reader.h"
#include "lib/transport/api/api_client.h"
#include "lib/wallet/transfer_detail_view_model.h"
#include "lib/wallet/views/claim_points_page.h"
#include "lib/wallet/views/wallet_primary_button.h"
#include "lib/wallet/wallet_repository.h"
#include "tests/support/screen_support.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QSet>

namespace quillo::testing {
namespace {

const QString kTransfers = QStringLiteral("/api/wallet/transfers/");

// A transfer message with free choice of metadata. For a deleted sender the name is left unset
// even if one is passed, so the reader has to supply its own text.
ChatMessage transferMessage(QJsonObject metadata, const QString& senderName = QStringLiteral("Ann"),
                            bool senderDeleted = false, const QString& content = QString())
{
    ChatMessage::Fields fields;
    fields.id = QStringLiteral("m1");
    fields.type = QStringLiteral("TRANSFER");
    fields.senderId = QStringLiteral("u-ann");
    if (!senderDeleted)
        fields.senderName = senderName;
    fields.senderDeleted = senderDeleted;
    fields.content = content;
    fields.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::LocalTime);
    fields.setMetadata(std::move(metadata));
    return ChatMessage(std::move(fields));
}

// --- the readers

TEST(TransferRecordsTest, TheGiftReaderIsStrictOnTypesAndLenientOnTimesAndParties)
{
    // A complete gift with two oddities that must not fail: an amount with a fraction and a time
    // that is no date.
    const QJsonObject full{{"id", "tr1"},
                           {"reference", "TR1"},
                           {"status", "PENDING"},
                           {"amount", 30.9},
                           {"currency", "POINTS"},
                           {"note", "tea"},
                           {"sender", QJsonObject{{"id", "a"}, {"displayName", "Ann"}}},
                           {"recipient", QJsonObject{{"id", "b"}, {"displayName", "Bob"}}},
                           {"conversation", QJsonObject{{"name", "Lucky"}}},
                           {"acceptedAt", "not a date"},
                           {"refundedAt", "2026-03-02T10:00:00Z"},
                           {"createdAt", "2026-03-01T10:00:00Z"}};
    const PointsTransfer read = pointsTransferFromJson(full);
    EXPECT_EQ(read.id, QStringLiteral("tr1"));
    EXPECT_EQ(read.status, TransferStatus::pending);
    // The fraction is cut off, not rounded: 30.9 reads as 30.
    EXPECT_EQ(read.amount, 30);
    EXPECT_EQ(read.note, QStringLiteral("tea"));
    EXPECT_EQ(read.sender.displayName, QStringLiteral("Ann"));
    EXPECT_EQ(read.recipient.displayName, QStringLiteral("Bob"));
    EXPECT_FALSE(read.acceptedAt) << "an invalid time is none";
    EXPECT_EQ(read.refundedAt, QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));

    // A null sender and a missing recipient both read as the default party. A missing status reads
    // as accepted, not pending, so such a gift offers nothing to claim.
    const PointsTransfer empty = pointsTransferFromJson(QJsonObject{{"sender", QJsonValue::Null}});
    EXPECT_EQ(empty.status, TransferStatus::accepted);
    EXPECT_EQ(empty.sender, TransferParty{});
    EXPECT_EQ(empty.recipient, TransferParty{});
    EXPECT_TRUE(empty.createdAt.isValid()) << "createdAt is now when missing";

    // Each entry spoils one field of the valid object, so the error can come from that field
    // alone. A number for "createdAt" is refused for its type, whereas a text that is no date was
    // accepted above for "acceptedAt". "messageId" fails with a fraction, and "sender" is tried
    // both as a text and as an array.
    const struct {
        const char* key;
        QJsonValue value;
    } wrong[] = {{"id", 5},          {"amount", "30"}, {"sender", "Ann"},        {"recipient", 3},
                 {"note", true},     {"status", 1},    {"createdAt", 12},        {"conversationId", 4},
                 {"messageId", 4.5}, {"currency", 1},  {"sender", QJsonArray{}}, {"reference", QJsonObject{}}};
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.key);
        QJsonObject json = full;
        // insert() replaces the valid value under the same key.
        json.insert(QLatin1String(c.key), c.value);
        EXPECT_THROW(pointsTransferFromJson(json), JsonFormatError);
    }
}

TEST(TransferRecordsTest, OutcomesReadByExactTextAndTheClaimResultReadsAMissingGiftFromAnEmptyObject)
{
    // Matching is case-sensitive: "EXPIRED" is known, "expired" is not. An unfamiliar text and a
    // null both read as unknown and do not throw, so an outcome added on the server would not
    // break the reader.
    const struct {
        QJsonValue wire;
        TransferOutcome outcome;
        const char* name;
    } cases[] = {{"ACCEPTED", TransferOutcome::accepted, "TransferOutcome.accepted"},
                 {"ALREADY_ACCEPTED", TransferOutcome::alreadyAccepted, "TransferOutcome.alreadyAccepted"},
                 {"DECLINED", TransferOutcome::declined, "TransferOutcome.declined"},
                 {"ALREADY_DECLINED", TransferOutcome::alreadyDeclined, "TransferOutcome.alreadyDeclined"},
                 {"EXPIRED", TransferOutcome::expired, "TransferOutcome.expired"},
                 {"expired", TransferOutcome::unknown, "TransferOutcome.unknown"},
                 {QJsonValue::Null, TransferOutcome::unknown, "TransferOutcome.unknown"}};
    for (const auto& c : cases) {
        // Only the outcome is given, so the gift is read from an empty object and its id stays
        // empty.
        const TransferClaimResult result = transferClaimResultFromJson(QJsonObject{{"outcome", c.wire}});
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(transferOutcomeName(result.outcome), QLatin1String(c.name));
        EXPECT_EQ(result.transfer.id, QString());
    }
    // Missing is allowed, the wrong type is not: a gift or a balance sent as text throws.
    EXPECT_THROW(transferClaimResultFromJson(QJsonObject{{"transfer", "tr1"}}), JsonFormatError);
    EXPECT_THROW(transferClaimResultFromJson(QJsonObject{{"balance", "10"}}), JsonFormatError);
}

TEST(TransferRecordsTest, TheMessageGivesTheGiftShownBeforeTheServerAnswers)
{
    // The name shown for a deleted sender is translated, so the language is fixed before the
    // message is read.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    // The id is a number here and there is no note, which leads to the text id "17" and to the
    // message's own text as the note.
    const QJsonObject metadata{{"transferId", 17},
                               {"reference", "TR9"},
                               {"status", "DECLINED"},
                               {"amount", 40},
                               {"recipient", QJsonObject{{"displayName", "Bob"}}}};
    const PointsTransfer shown = transferFromMessage(transferMessage(metadata, "Ann", false, "lunch"));
    EXPECT_EQ(shown.id, QStringLiteral("17")) << "ids in their text form";
    EXPECT_EQ(shown.reference, QStringLiteral("TR9"));
    EXPECT_EQ(shown.status, TransferStatus::declined);
    EXPECT_EQ(shown.amount, 40);
    EXPECT_EQ(shown.note, QStringLiteral("lunch")) << "the message's text stands in for a missing note";
    EXPECT_EQ(shown.sender.displayName, QStringLiteral("Ann"));
    EXPECT_EQ(shown.recipient.displayName, QStringLiteral("Bob"));
    EXPECT_EQ(shown.createdAt, QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::LocalTime));
    EXPECT_FALSE(shown.acceptedAt);

    // No sender name, no recipient and no status: the deleted account gets its translated text,
    // the recipient stays empty and the status falls back to accepted.
    const PointsTransfer deleted = transferFromMessage(transferMessage(QJsonObject{{"note", "tea"}}, {}, true));
    EXPECT_EQ(deleted.sender.displayName, QStringLiteral("Deleted account"));
    EXPECT_EQ(deleted.note, QStringLiteral("tea"));
    EXPECT_EQ(deleted.recipient.displayName, QString());
    EXPECT_EQ(deleted.status, TransferStatus::accepted);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    // The same kind of message read again after the switch gives the Chinese text, so the name is
    // looked up at the time of reading.
    EXPECT_EQ(transferFromMessage(transferMessage(QJsonObject{}, {}, true)).sender.displayName,
              QStringLiteral("已注销用户"));
    // The amount is as strict here as in the server's JSON: "40" as text throws.
    EXPECT_THROW(transferFromMessage(transferMessage(QJsonObject{{"amount", "40"}})), JsonFormatError);
    // Takes the language choice away again, so later tests do not start in Chinese.
    appLocaleNotifier().setValue(std::nullopt);
}

// --- against the server: the wired app's user and Ann, a client of her own

class ClaimPointsTest : public RedPacketTest {
protected:
    // The base fixture has to be set up first, since the admin client, the user's id and
    // addMember() come from it. Ann starts with 100 points and the user with 10, so one claimed
    // gift of 30 leaves them at 70 and 40; the balances checked in the tests follow from this.
    void SetUp() override
    {
        RedPacketTest::SetUp();
        ann = &addMember(QStringLiteral("Ann"));
        const QJsonObject seeded = admin.seedChat(
            QJsonObject{{"conversations",
                         QJsonArray{QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{userId, ann->userId}}}}}});
        direct = seeded.value("conversations").toArray().first().toObject().value("id").toString();
        admin.call("POST", QStringLiteral("/__admin/wallet"), QJsonObject{{"userId", ann->userId}, {"balance", 100}});
        seedWallet(QJsonObject{{"balance", 10}, {"features", QJsonObject{{"wallet", true}}}});
    }
    // The view models are disposed and released before the base fixture goes, and settle() lets
    // the work they started come to an end in between.
    void TearDown() override
    {
        for (const auto& vm : made)
            vm->dispose();
        made.clear();
        settle();
        RedPacketTest::TearDown();
    }
    // A gift of `from` to `toUserId` in `conversationId`; its id.
    QString gift(ChatClient& from, const QString& toUserId, const QString& conversationId, qint64 amount = 30)
    {
        QJsonObject body{{"toUserId", toUserId}, {"amount", amount}, {"note", "tea"}};
        body.insert(QStringLiteral("conversationId"), conversationId);
        const TransferReceipt receipt = runTask(from.api->createTransfer(body));
        EXPECT_EQ(receipt.status, TransferStatus::pending);
        // The receipt does not keep the gift's id: the new TRANSFER message has it.
        const MessagePageDto page = runTask(from.api->getMessages(conversationId));
        // Takes the first transfer id that was not handed out before. Without the `gifts` set a
        // second gift in the same conversation could return the id of the first. A message without
        // metadata reads as an empty object and is passed over.
        for (const MessageDto& message : page.items) {
            const QString id = message.metadata.value_or(QJsonObject()).value("transferId").toString();
            if (!id.isEmpty() && !gifts.contains(id)) {
                gifts.insert(id);
                return id;
            }
        }
        // The failure does not stop the test; the caller goes on with an empty id.
        ADD_FAILURE() << "no new transfer message";
        return QString();
    }
    // The wired user's view model for the gift as the server has it now.
    std::shared_ptr<TransferDetailViewModel> mine(const QString& id, bool subscribed = true)
    {
        // This fetch is logged as a request for the gift too, so tests that count reloads take
        // their starting number after calling mine() or anns().
        const PointsTransfer current = runTask(repository()->fetchTransfer(id));
        std::shared_ptr<TransferDetailViewModel> vm;
        // The locator's model listens for live updates. The other gets no socket, so it keeps the
        // status fetched here while the server moves on, which is how tests get a stale model.
        if (subscribed)
            vm = ServiceLocator::instance().get<TransferDetailViewModel>(current);
        else
            vm = std::make_shared<TransferDetailViewModel>(repository(), nullptr, current);
        made.push_back(vm);
        return vm;
    }
    // Ann's own view model over her client, as the factory builds it.
    std::shared_ptr<TransferDetailViewModel> anns(const QString& id)
    {
        const auto repo = std::make_shared<WalletRepository>(ann->api);
        const PointsTransfer current = runTask(repo->fetchTransfer(id));
        auto vm = std::make_shared<TransferDetailViewModel>(repo, ann->socket, current);
        made.push_back(vm);
        return vm;
    }
    // Counts the logged requests for the gift from both clients together.
    int fetches(const QString& id) { return requestsTo(kTransfers + id); }
    // Asks the server, so the result does not depend on what a wallet store has heard.
    qint64 balanceOf(ApiClient& api) { return runTask(api.getWallet()).balance; }

    // Points to the client that addMember() returned by reference; the fixture does not own it
    // here.
    ChatClient* ann = nullptr;
    QString direct;
    // Keeps the view models alive until TearDown() disposes them.
    std::vector<std::shared_ptr<TransferDetailViewModel>> made;
    // The ids gift() has already returned.
    QSet<QString> gifts;
};

TEST_F(ClaimPointsTest, AClaimCreditsTheRecipientLiveAndTheSendersPageReloadsOnce)
{
    // Both sockets are connected before anything changes, so neither side can miss the update.
    connectSocket();
    connectMember(*ann);
    runTask(walletStore()->refresh());
    const QString id = gift(*ann, userId, direct);
    const auto vm = mine(id);
    const auto hers = anns(id);
    // Taken after both models made their first fetch, so the difference counts reloads alone.
    const int herFetches = fetches(id);
    int notified = 0;
    QObject::connect(vm.get(), &ViewModelBase::changed, [&] { ++notified; });

    // The claim's own answer turns this model green; Ann's model has no part in the call and must
    // learn of it over her socket.
    runTask(vm->accept());
    EXPECT_EQ(vm->transfer().status, TransferStatus::accepted);
    EXPECT_TRUE(vm->transfer().acceptedAt);
    EXPECT_FALSE(vm->busy());
    EXPECT_FALSE(vm->actionFailed());
    EXPECT_FALSE(vm->expired());
    EXPECT_GE(notified, 2) << "busy on, then the answer";
    // 10 points at the start and the 30 claimed make 40.
    EXPECT_TRUE(waitUntil([&] { return walletStore()->summary() && walletStore()->summary()->balance == 40; },
                          std::chrono::seconds(10)))
        << "\"wallet:updated\" raises the recipient's balance";
    ASSERT_TRUE(
        waitUntil([&] { return hers->transfer().status == TransferStatus::accepted; }, std::chrono::seconds(10)));
    // Waits for work still under way, so a reload too many would show in the count.
    settle();
    EXPECT_EQ(fetches(id) - herFetches, 2) << "one reload for each side's \"transfer:updated\"";
}

TEST_F(ClaimPointsTest, BothChatsCardsFollowAClaimLive)
{
    connectSocket();
    connectMember(*ann);
    const auto myChat = ServiceLocator::instance().get<ChatDetailViewModel>();
    // Both chats are opened on the seeded conversation, so they show the one the gift is sent in.
    myChat->open(newDirectConversationWith(ann->asPeer(QStringLiteral("Ann"))), direct, std::nullopt);
    const auto herChat = ann->newDirectChat();
    UserSummary::Fields me;
    me.id = userId;
    me.displayName = QStringLiteral("Me");
    herChat->open(newDirectConversationWith(UserSummary(me)), direct, std::nullopt);
    // Both chats have finished loading before the gift is made, so its card has to arrive live and
    // cannot come with the first page of messages.
    ASSERT_TRUE(waitUntil([&] { return !myChat->loading() && !herChat->loading(); }, std::chrono::seconds(10)));
    const QString id = gift(*ann, userId, direct);
    // Finds the card by its transfer id and returns the status it carries; an empty text means the
    // chat has no such card yet.
    const auto statusIn = [&](const ChatSessionViewModel& chat) {
        for (const ChatMessage& message : chat.messages()) {
            if (message->metadata() && message->metadata()->value("transferId").toString() == id)
                return message->metadata()->value("status").toString();
        }
        return QString();
    };
    // The two chats are reached through their common base class, so one loop can check both.
    // Waiting for PENDING on each side first proves that ACCEPTED later is a change to a card
    // already shown.
    for (ChatSessionViewModel* chat :
         {static_cast<ChatSessionViewModel*>(myChat.get()), static_cast<ChatSessionViewModel*>(herChat.get())}) {
        ASSERT_TRUE(waitUntil([&] { return statusIn(*chat) == QLatin1String("PENDING"); }, std::chrono::seconds(10)));
    }
    const auto vm = mine(id);
    runTask(vm->accept());
    for (ChatSessionViewModel* chat :
         {static_cast<ChatSessionViewModel*>(myChat.get()), static_cast<ChatSessionViewModel*>(herChat.get())}) {
        EXPECT_TRUE(waitUntil([&] { return statusIn(*chat) == QLatin1String("ACCEPTED"); }, std::chrono::seconds(10)))
            << statusIn(*chat).toStdString();
    }
    // These chats are not in `made`, so the test has to dispose them itself.
    settle();
    myChat->dispose();
    herChat->dispose();
}

TEST_F(ClaimPointsTest, AReturnRefundsTheSenderAndBothSidesReadIt)
{
    connectSocket();
    connectMember(*ann);
    const QString id = gift(*ann, userId, direct);
    // The points leave the sender when the gift is made, not when it is claimed: 100 less 30 is
    // 70.
    EXPECT_EQ(balanceOf(*ann->api), 70);
    const auto vm = mine(id);
    const auto hers = anns(id);
    runTask(vm->decline());
    EXPECT_EQ(vm->transfer().status, TransferStatus::declined);
    // A return fills the refund time, as the points go back to the sender at once.
    EXPECT_TRUE(vm->transfer().refundedAt);
    ASSERT_TRUE(
        waitUntil([&] { return hers->transfer().status == TransferStatus::declined; }, std::chrono::seconds(10)));
    // Ann is back at 100 and the user still at 10, so the return moved the 30 points once and
    // credited nobody else.
    EXPECT_EQ(balanceOf(*ann->api), 100);
    EXPECT_EQ(balanceOf(*ServiceLocator::instance().get<ApiClient>()), 10);
}

TEST_F(ClaimPointsTest, AfterTwentyFourHoursTheGiftIsRefundedAndAClaimReadsExpired)
{
    connectMember(*ann);
    // Sets the server's clock for this scope to a fixed time before the gift is made, so its age
    // is governed by the steps below and not by how long the test runs.
    admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"at", "2026-05-01T10:00:00Z"}});
    const QString id = gift(*ann, userId, direct);
    // Without a socket this model does not hear of the refund and still believes the gift is
    // pending, which lets accept() send its request later.
    const auto stale = mine(id, false);
    const auto hers = anns(id);
    // 86,399 seconds after the gift it is still pending; one second more completes the 24 hours
    // and refunds it.
    advanceServerClock(24 * 3600 - 1);
    EXPECT_EQ(runTask(repository()->fetchTransfer(id)).status, TransferStatus::pending);
    advanceServerClock(1);
    // Ann's model is subscribed and follows the refund without an action of her own.
    ASSERT_TRUE(
        waitUntil([&] { return hers->transfer().status == TransferStatus::refunded; }, std::chrono::seconds(10)));
    EXPECT_EQ(balanceOf(*ann->api), 100);

    // The server answers the late claim with an expiry. That counts as an outcome and not as a
    // failure: the model takes over the refunded gift and shows a text of its own for it.
    runTask(stale->accept());
    EXPECT_TRUE(stale->expired());
    EXPECT_FALSE(stale->actionFailed());
    EXPECT_EQ(stale->transfer().status, TransferStatus::refunded);
    EXPECT_EQ(transferStatusMessage(*stale, AppLocalizations::english()),
              QStringLiteral("This points gift expired and returned to the sender."));
    EXPECT_EQ(transferStatusMessage(*stale, AppLocalizations::chinese()),
              QStringLiteral("该积分转赠已过期，积分已退回对方。"));
}

TEST_F(ClaimPointsTest, AClaimAnsweredAlreadyAcceptedShowsTheAnswersGiftWithoutAMessage)
{
    const QString id = gift(*ann, userId, direct);
    // Unsubscribed, so the claim made through the repository on the next line leaves it pending.
    const auto stale = mine(id, false);
    runTask(repository()->acceptTransfer(id));
    // The model still holds a pending gift, so the request goes out and is answered as already
    // accepted. The user wanted just this state, so no message is shown.
    runTask(stale->accept());
    EXPECT_EQ(stale->transfer().status, TransferStatus::accepted);
    EXPECT_FALSE(stale->expired());
    EXPECT_EQ(transferStatusMessage(*stale, AppLocalizations::english()), QString());
    const int requests = requestsTo(kTransfers + id + QStringLiteral("/accept"));
    // Now the model knows the gift is accepted and returns without a request, which the unchanged
    // count shows.
    runTask(stale->accept());
    EXPECT_EQ(requestsTo(kTransfers + id + QStringLiteral("/accept")), requests) << "only a pending gift is acted on";
}

TEST_F(ClaimPointsTest, InAGroupAnotherMembersClaimIsRefusedAndTheGiftStaysPendingForTheRecipient)
{
    ChatClient& bob = addMember(QStringLiteral("Bob"));
    // A group lets the user see a gift that is meant for somebody else; in the direct chat the
    // user would be the recipient.
    const QString group =
        admin
            .seedChat(QJsonObject{
                {"conversations", QJsonArray{QJsonObject{{"type", "GROUP"},
                                                         {"name", "Lucky"},
                                                         {"members", QJsonArray{userId, ann->userId, bob.userId}},
                                                         {"owner", ann->userId}}}}})
            .value("conversations")
            .toArray()
            .first()
            .toObject()
            .value("id")
            .toString();
    const QString id = gift(*ann, bob.userId, group);
    // The wired user's model for Bob's gift. It does not check the recipient itself, so the claim
    // reaches the server and is refused there.
    const auto vm = mine(id);
    runTask(vm->accept());
    EXPECT_TRUE(vm->actionFailed());
    EXPECT_FALSE(vm->busy()) << "the actions work again";
    // A refusal leaves the gift as it was, so the page can go on offering its actions.
    EXPECT_EQ(vm->transfer().status, TransferStatus::pending);
    ASSERT_TRUE(vm->actionError());
    EXPECT_EQ(vm->actionError()->statusCode(), 403);
    // The server's reason goes to the dialog, while the page's own status line keeps to a general
    // text.
    EXPECT_TRUE(dialogs.titles.contains(QStringLiteral("Action not allowed")));
    EXPECT_TRUE(dialogs.messages.contains(QStringLiteral("Only the recipient can claim this points gift")));
    EXPECT_EQ(transferStatusMessage(*vm, AppLocalizations::english()),
              QStringLiteral("Couldn't complete this. Try again."))
        << "the dialog already showed the server's text";
    EXPECT_EQ(transferStatusMessage(*vm, AppLocalizations::chinese()), QStringLiteral("操作失败，请重试。"));
    // Bob's claim afterwards is answered as a first one, so the refused attempt used nothing up.
    const TransferClaimResult bobs = runTask(bob.api->acceptTransfer(id));
    EXPECT_EQ(bobs.outcome, TransferOutcome::accepted);
}

TEST_F(ClaimPointsTest, ASecondTapSendsOneRequestAndAMalformedAnswerEnablesTheActionsAgain)
{
    const QString id = gift(*ann, userId, direct);
    const QString accept = kTransfers + id + QStringLiteral("/accept");
    const auto vm = mine(id);
    // With the accept request held, the model stays busy while the other taps are tried.
    holdWallet(accept);
    // The task is kept and not awaited yet: a QCoro task starts running at once, so the request is
    // under way while the test goes on. It is awaited after the release.
    QCoro::Task<void> first = vm->accept();
    ASSERT_TRUE(waitHeld(1));
    EXPECT_TRUE(vm->busy());
    // Both calls come back although the wallet is still held, because a busy model sends nothing.
    // One accept and no decline are logged in the end.
    runTask(vm->accept());
    runTask(vm->decline());
    releaseWallet();
    runTask(std::move(first));
    EXPECT_EQ(requestsTo(accept), 1);
    EXPECT_EQ(requestsTo(kTransfers + id + QStringLiteral("/decline")), 0);
    EXPECT_EQ(vm->transfer().status, TransferStatus::accepted);

    const QString second = gift(*ann, userId, direct);
    const QString secondAccept = kTransfers + second + QStringLiteral("/accept");
    const auto other = mine(second);
    // The status is 200 and the outcome a known one, so the request itself succeeds and the error
    // arises only in reading the gift, which is a text here. It applies once, so the retry at the
    // end gets the server's ordinary answer.
    admin.call("POST", QStringLiteral("/__admin/wallet/fail"),
               QJsonObject{{"scope", scope},
                           {"path", secondAccept},
                           {"status", 200},
                           {"body", QJsonObject{{"outcome", "ACCEPTED"}, {"transfer", "broken"}}},
                           {"times", 1}});
    bool failed = false;
    // The test leaves open how the failure is reported: as an exception from accept() or as the
    // model's failed state. Either is enough, but the model must be idle and the gift pending
    // afterwards.
    try {
        runTask(other->accept());
    } catch (...) {
        failed = true;
    }
    EXPECT_TRUE(failed || other->actionFailed()) << "a malformed answer is a failure";
    EXPECT_FALSE(other->busy()) << "both actions are enabled again";
    EXPECT_EQ(other->transfer().status, TransferStatus::pending);
    runTask(other->accept());
    EXPECT_EQ(other->transfer().status, TransferStatus::accepted);
}

TEST_F(ClaimPointsTest, AnUpdateOfAnotherGiftReloadsNothingAndAGiftWithoutIdNeverLoads)
{
    connectSocket();
    runTask(walletStore()->refresh());
    // Two gifts of the same chat: one is watched, the other is changed.
    const QString watched = gift(*ann, userId, direct);
    const QString other = gift(*ann, userId, direct);
    const auto vm = mine(watched);
    int notified = 0;
    QObject::connect(vm.get(), &ViewModelBase::changed, [&] { ++notified; });
    // Counted after mine() has made its own fetch.
    const int before = fetches(watched);
    // Claimed through the repository, so the watched model has no part in the action and could
    // react only to the event.
    runTask(repository()->acceptTransfer(other));
    // The event for the other gift reaches this client: the wallet store's
    // "wallet:updated" of the same change is the sign it has been delivered.
    ASSERT_TRUE(waitUntil([&] { return walletStore()->summary() && walletStore()->summary()->balance == 40; },
                          std::chrono::seconds(10)));
    // Gives a reload set off by the event time to be sent and logged, as the next two checks
    // expect that nothing happened.
    drainEvents(20);
    settle();
    EXPECT_EQ(fetches(watched), before);
    EXPECT_EQ(notified, 0);

    // The message has no transferId, so the model from the locator has nothing to subscribe to
    // even though the socket is connected.
    const auto idless = ServiceLocator::instance().get<TransferDetailViewModel>(
        transferFromMessage(transferMessage(QJsonObject{{"status", "PENDING"}, {"amount", 5}})));
    made.push_back(idless);
    EXPECT_FALSE(idless->subscribed());
    const int all = requestsTo(kTransfers);
    // Without an id there is nothing to ask for: reload() ends without a request and the gift from
    // the message stays as it was.
    runTask(idless->reload());
    EXPECT_EQ(requestsTo(kTransfers), all);
    EXPECT_EQ(idless->transfer().amount, 5);
    // The counterpart: the watched gift has an id and was subscribed all along, so its silence
    // above came from telling the two gifts apart.
    EXPECT_TRUE(vm->subscribed());
}

}  // namespace
}  // namespace quillo::testing
