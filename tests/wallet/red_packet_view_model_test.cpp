// A red packet's view model between real clients on the reference server:
// the outcomes of an open, its guards (one POST per open, no refetch while
// opening, a late refetch dropped, another packet's event ignored), the
// sender's own open refused with the server's message, the avatar lookups
// once per user and one notification per batch, and the live changes of
// another member's claim and the refund after 24 h on the server's clock,
// and the opened packets kept per account across sign-outs and sign-ins.
// A refusal the server never gives (403 without a message: against it that
// answer signs the user out) runs over a scripted repository.
#include "lib/app/error_messages.h"
#include "lib/app/session_flags.h"
#include "lib/session/sign_out.h"
#include "lib/wallet/red_packet_view_state.h"
#include "lib/wallet/wallet_exception.h"
#include "tests/wallet/red_packet_fixture.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

namespace quillo {
namespace {

using testing::ChatClient;
using testing::RedPacketTest;
using testing::runTask;
using testing::waitUntil;

void countChanges(RedPacketViewModel& vm, QObject& context, int* counter)
{
    QObject::connect(&vm, &ViewModelBase::changed, &context, [counter] { ++*counter; });
}

TEST_F(RedPacketTest, AClaimNowOrBeforeIsGotAndJoinsTheOpenedSet)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    const QString group = addGroup({&ann});
    const QString id = sendPacket(ann, group, 1, 50);

    const auto vm = viewModel(id);
    EXPECT_FALSE(vm->redPacket());
    runTask(vm->load());
    ASSERT_TRUE(vm->redPacket());
    EXPECT_EQ(vm->redPacket()->greeting, QStringLiteral("Happy new year"));
    ASSERT_TRUE(vm->redPacket()->sender);
    EXPECT_EQ(vm->redPacket()->sender->displayName, QStringLiteral("Ann"));
    EXPECT_EQ(redPacketViewState(*vm->redPacket(), vm->lastOpenResult()), RedPacketViewState::ready);

    runTask(vm->open());
    ASSERT_TRUE(vm->lastOpenResult());
    EXPECT_EQ(vm->lastOpenResult()->outcome, QStringLiteral("CLAIMED"));
    EXPECT_EQ(vm->lastOpenResult()->amount, 50);
    EXPECT_EQ(vm->redPacket()->status, QStringLiteral("FINISHED")) << "the open's packet replaces the shown one";
    EXPECT_EQ(redPacketViewState(*vm->redPacket(), vm->lastOpenResult()), RedPacketViewState::got);
    EXPECT_TRUE(openedRedPackets().value().contains(id));
    EXPECT_FALSE(vm->opening());
    vm->dispose();

    // Another dialog of the same packet later in the run: the server says
    // it was claimed before, which counts as a claim too.
    openedRedPackets().setValue({});
    const auto again = viewModel(id);
    runTask(again->load());
    EXPECT_EQ(redPacketViewState(*again->redPacket(), again->lastOpenResult()), RedPacketViewState::got)
        << "myClaim alone is got, whatever the status";
    runTask(again->open());
    EXPECT_EQ(again->lastOpenResult()->outcome, QStringLiteral("ALREADY_CLAIMED"));
    EXPECT_EQ(again->lastOpenResult()->amount, 50);
    EXPECT_EQ(redPacketViewState(*again->redPacket(), again->lastOpenResult()), RedPacketViewState::got);
    EXPECT_TRUE(openedRedPackets().value().contains(id));
    again->dispose();
}

// Accounts signing in one after another in one run: each sees only the
// packets it opened itself, the first one's again when it comes back, and a
// claim answered after its account signed out stays with that account.
TEST_F(RedPacketTest, EachAccountSignedInSeesOnlyThePacketsItOpened)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    const QJsonObject first = account;
    const QString firstId = userId;
    const auto signInAgain = [&](const QJsonObject& session) {
        account = session;
        userId = session.value("user").toObject().value("id").toString();
        store(session_key::kAccessToken, session.value("accessToken").toString());
        store(session_key::kRefreshToken, session.value("refreshToken").toString());
        store(session_key::kDeviceId, session.value("deviceId").toString());
        store(session_key::kUserId, userId);
    };
    const auto signIn = [&] {
        setSignedIn(true);
        settle();
    };
    const auto signOutNow = [&] {
        runTask(signOut(), std::chrono::seconds(20));
        ASSERT_FALSE(isSignedIn());
    };
    const auto openAs = [&](const QString& id) {
        const auto vm = viewModel(id);
        runTask(vm->open());
        ASSERT_TRUE(vm->lastOpenResult());
        EXPECT_EQ(vm->lastOpenResult()->outcome, QStringLiteral("CLAIMED"));
        vm->dispose();
    };
    signIn();
    const QString firstPacket = sendPacket(ann, addGroup({&ann}), 1, 40);
    openAs(firstPacket);
    EXPECT_EQ(openedRedPackets().value(), QSet<QString>{firstPacket});

    signOutNow();
    EXPECT_TRUE(openedRedPackets().value().isEmpty()) << "nobody's packets while signed out";
    signInFreshUser();
    signIn();
    EXPECT_TRUE(openedRedPackets().value().isEmpty()) << "the first account's packet is not the next one's";
    const QJsonObject second = account;
    const QString group = addGroup({&ann});
    const QString secondPacket = sendPacket(ann, group, 1, 40);
    openAs(secondPacket);
    EXPECT_EQ(openedRedPackets().value(), QSet<QString>{secondPacket});

    // The second account's open is answered only after it signed out and
    // the first signed in again.
    const QString latePacket = sendPacket(ann, group, 1, 40);
    const auto late = viewModel(latePacket);
    holdWallet(openPath(latePacket));
    auto opening = late->open();
    ASSERT_TRUE(waitHeld(1));
    signOutNow();
    signInAgain(first);
    signIn();
    EXPECT_EQ(openedRedPackets().value(), QSet<QString>{firstPacket}) << "back with its own packet";
    releaseWallet();
    runTask(std::move(opening));
    ASSERT_TRUE(late->lastOpenResult());
    EXPECT_EQ(late->lastOpenResult()->outcome, QStringLiteral("CLAIMED"));
    EXPECT_EQ(openedRedPackets().value(), QSet<QString>{firstPacket}) << "the late claim is not the first one's";
    late->dispose();

    signOutNow();
    signInAgain(second);
    signIn();
    EXPECT_EQ(openedRedPackets().value(), (QSet<QString>{secondPacket, latePacket}));
    EXPECT_NE(userId, firstId);
}

TEST_F(RedPacketTest, TooLateIsTooSlowAndExpiredOrUnknownOutcomesReadAsExpired)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    ChatClient& carl = addMember(QStringLiteral("Carl"));
    const QString group = addGroup({&ann, &carl});

    const QString taken = sendPacket(ann, group, 1, 10);
    EXPECT_EQ(claim(carl, taken).outcome, QStringLiteral("CLAIMED"));
    const auto late = viewModel(taken);
    runTask(late->load());
    EXPECT_EQ(redPacketViewState(*late->redPacket(), std::nullopt), RedPacketViewState::tooSlow);
    runTask(late->open());
    EXPECT_EQ(late->lastOpenResult()->outcome, QStringLiteral("FINISHED"));
    EXPECT_EQ(redPacketViewState(*late->redPacket(), late->lastOpenResult()), RedPacketViewState::tooSlow);
    EXPECT_FALSE(openedRedPackets().value().contains(taken)) << "nothing was claimed";
    late->dispose();

    const QString old = sendPacket(ann, group, 2, 10);
    advanceServerClock(24 * 3600);
    const auto expired = viewModel(old);
    runTask(expired->open());
    EXPECT_EQ(expired->lastOpenResult()->outcome, QStringLiteral("EXPIRED"));
    EXPECT_EQ(expired->redPacket()->status, QStringLiteral("REFUNDED"));
    EXPECT_EQ(redPacketViewState(*expired->redPacket(), expired->lastOpenResult()), RedPacketViewState::expired);
    expired->dispose();

    // Answers of the server's canned rules: an outcome it does not know, and
    // a claim whose answer carries no packet.
    const QString fresh = sendPacket(ann, group, 2, 10);
    const struct {
        const char* name;
        QJsonObject answer;
        RedPacketViewState state;
    } canned[] = {
        {"unknown outcome", QJsonObject{{"outcome", "VANISHED"}, {"amount", 0}}, RedPacketViewState::expired},
        {"no redPacket", QJsonObject{{"outcome", "CLAIMED"}, {"amount", 4}}, RedPacketViewState::got},
    };
    for (const auto& c : canned) {
        admin.respond(scope, "POST", openPath(fresh), 200, c.answer);
        const auto vm = viewModel(fresh);
        runTask(vm->load());
        ASSERT_TRUE(vm->redPacket()->sender) << c.name;
        runTask(vm->open());
        ASSERT_TRUE(vm->lastOpenResult()) << c.name;
        EXPECT_EQ(redPacketViewState(*vm->redPacket(), vm->lastOpenResult()), c.state) << c.name;
        // The shown packet is the answer's, here the empty one: no sender
        // ("Someone"), no greeting (the default one), counts of 0.
        EXPECT_FALSE(vm->redPacket()->sender) << c.name;
        EXPECT_EQ(vm->redPacket()->greeting, QString()) << c.name;
        EXPECT_EQ(vm->redPacket()->count, 0) << c.name;
        EXPECT_EQ(vm->redPacket()->claimedCount, 0) << c.name;
        EXPECT_EQ(vm->redPacket()->totalAmount, 0) << c.name;
        vm->dispose();
    }
}

TEST_F(RedPacketTest, ASecondTapAndAnUpdateDuringAnOpenSendNothing)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    ChatClient& carl = addMember(QStringLiteral("Carl"));
    const QString group = addGroup({&ann, &carl});
    const QString id = sendPacket(ann, group, 2, 100);
    connectSocket();
    int updates = 0;
    QObject context;
    QObject::connect(ServiceLocator::instance().get<SocketService>().get(), &SocketService::redPacketUpdatedStream,
                     &context, [&] { ++updates; });

    const auto vm = viewModel(id);
    runTask(vm->load());
    const int fetches = requestsTo(packetPath(id));
    holdWallet(openPath(id));
    auto opening = vm->open();
    ASSERT_TRUE(waitHeld(1));
    EXPECT_TRUE(vm->opening());
    runTask(vm->open());  // the second tap: back at once
    EXPECT_TRUE(vm->opening());

    // Carl claims meanwhile: the update reaches this user, who refetches nothing.
    claim(carl, id);
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }, std::chrono::seconds(10)));
    settle();
    EXPECT_EQ(requestsTo(packetPath(id)), fetches) << "no refetch while opening";

    releaseWallet();
    runTask(std::move(opening));
    const int carlsOpens = 1;
    EXPECT_EQ(requestsTo(openPath(id)), carlsOpens + 1) << "one POST for two taps";
    EXPECT_EQ(vm->lastOpenResult()->outcome, QStringLiteral("CLAIMED"));
    EXPECT_EQ(vm->redPacket()->claimedCount, 2);
    vm->dispose();
}

TEST_F(RedPacketTest, ARefetchAnsweredAfterAnOpenBeganAndAnotherPacketsUpdateChangeNothing)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    ChatClient& carl = addMember(QStringLiteral("Carl"));
    const QString group = addGroup({&ann, &carl});
    const QString id = sendPacket(ann, group, 2, 100);
    const QString other = sendPacket(ann, group, 2, 100);
    connectSocket();
    int updates = 0;
    QObject context;
    QObject::connect(ServiceLocator::instance().get<SocketService>().get(), &SocketService::redPacketUpdatedStream,
                     &context, [&] { ++updates; });

    const auto vm = viewModel(id);
    runTask(vm->load());
    settle();  // its avatar lookups
    int changes = 0;
    countChanges(*vm, context, &changes);

    // Another packet of the same chat changes: its update reaches this user
    // and leaves this view model alone.
    const int fetches = requestsTo(packetPath(id));
    claim(carl, other);
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }, std::chrono::seconds(10)));
    settle();
    EXPECT_EQ(requestsTo(packetPath(id)), fetches);
    EXPECT_EQ(changes, 0);

    vm->dispose();

    // A refetch of this packet waits on the server while the user opens it;
    // Carl's later claim is in the refetch's answer, which comes last and is
    // dropped: the open's packet stays. This view model hears no socket, so
    // that Carl's claim starts no refetch of its own: its update is handed
    // over as the stream would.
    const auto quiet = std::make_shared<RedPacketViewModel>(repository(), id, RedPacketAvatarResolver(), nullptr,
                                                            SignedInUserReader());
    runTask(quiet->load());
    const int before = requestsTo(packetPath(id));
    holdWallet(packetPath(id));
    auto refetch = quiet->onRedPacketEvent(QJsonObject{{"redPacketId", id}, {"status", "ACTIVE"}});
    ASSERT_TRUE(waitHeld(1));
    runTask(quiet->open());
    ASSERT_EQ(quiet->redPacket()->claimedCount, 1);
    claim(carl, id);
    releaseWallet();
    runTask(std::move(refetch));
    EXPECT_EQ(requestsTo(packetPath(id)), before + 1);
    EXPECT_EQ(quiet->redPacket()->claimedCount, 1) << "the late refetch is dropped";
    EXPECT_TRUE(quiet->redPacket()->myClaim);

    // Once nothing is open, an update refetches in full.
    runTask(quiet->onRedPacketEvent(QJsonObject{{"redPacketId", id}}));
    EXPECT_EQ(quiet->redPacket()->claimedCount, 2);
    quiet->dispose();
}

TEST_F(RedPacketTest, TheSendersOwnOpenIsRefusedWithTheServersMessage)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    const QString group = addGroup({&ann});
    const auto api = ServiceLocator::instance().get<ApiClient>();
    const QString id = sendPacket(*api, userId, group, 1, 20);

    const auto vm = viewModel(id);
    runTask(vm->load());
    runTask(vm->open());
    EXPECT_TRUE(vm->hasError());
    ASSERT_TRUE(vm->error());
    EXPECT_EQ(vm->error()->statusCode(), 403);
    EXPECT_EQ(vm->forbiddenMessage(), QStringLiteral("You can't open your own red packet"));
    // The transport showed its dialog, so the screen's own line says nothing
    // more than the message kept here.
    EXPECT_TRUE(waitUntil([&] {
        return dialogs.messages.contains(QStringLiteral("You can't open your own red packet"));
    })) << dialogs.messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(dialogs.titles.contains(QStringLiteral("Action not allowed")));
    EXPECT_FALSE(errorMessageOf(vm->error(), QStringLiteral("fallback")));
    EXPECT_FALSE(vm->lastOpenResult());
    EXPECT_FALSE(vm->opening());
    EXPECT_EQ(redPacketViewState(*vm->redPacket(), vm->lastOpenResult()), RedPacketViewState::ready)
        << "a failed open changes no state, so a tap retries";
    EXPECT_FALSE(openedRedPackets().value().contains(id));

    // A later successful load clears the error.
    runTask(vm->load());
    EXPECT_FALSE(vm->hasError());
    EXPECT_FALSE(vm->error());
    vm->dispose();
}

TEST_F(RedPacketTest, AvatarsAreAskedOncePerUserAndABatchNotifiesOnce)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"), QStringLiteral("https://pictures.example/ann.png"));
    QList<ChatClient*> claimers;
    for (const char* name : {"Bea", "Cid", "Dee", "Eve", "Fay"}) {
        const QString picture = QStringLiteral("https://pictures.example/%1.png").arg(QString::fromLatin1(name));
        claimers << &addMember(QString::fromLatin1(name), picture);
    }
    QList<ChatClient*> everyone{&ann};
    everyone += claimers;
    const QString group = addGroup(everyone);
    const QString id = sendPacket(ann, group, 5, 100);
    for (ChatClient* member : claimers)
        claim(*member, id);
    // Fay's profile cannot be read: her avatar keeps its initials.
    const QString fay = claimers.last()->userId;
    admin.respond(scope, "GET", QStringLiteral("/api/users/") + fay, 404,
                  QJsonObject{{"code", "USER_NOT_FOUND"}, {"message", "No such user"}}, -1);

    const auto vm = viewModel(id);
    QObject context;
    int changes = 0;
    countChanges(*vm, context, &changes);
    runTask(vm->load());
    EXPECT_EQ(changes, 2) << "the load's start and its answer";
    settle();
    EXPECT_EQ(changes, 3) << "one notification for the whole batch";
    // Five claimers and the sender: one lookup each.
    for (const ChatClient* member : everyone)
        EXPECT_EQ(requestsTo(QStringLiteral("/api/users/") + member->userId), 1);
    EXPECT_EQ(vm->requestedAvatarIds().size(), 6);
    EXPECT_EQ(vm->avatarUrlOf(ann.userId), QStringLiteral("https://pictures.example/ann.png"));
    EXPECT_EQ(vm->avatarUrlOf(claimers.first()->userId), QStringLiteral("https://pictures.example/Bea.png"));
    EXPECT_FALSE(vm->avatarUrlOf(fay)) << "a failed lookup stores nothing";
    EXPECT_FALSE(vm->avatarUrlOf(userId)) << "never asked: no claim of this user";

    runTask(vm->load());
    settle();
    EXPECT_EQ(changes, 5) << "a reload notifies for itself only";
    for (const ChatClient* member : everyone)
        EXPECT_EQ(requestsTo(QStringLiteral("/api/users/") + member->userId), 1) << "nobody is asked again";
    vm->dispose();
}

TEST_F(RedPacketTest, AnotherMembersClaimReachesAnIdleViewModelAndTheRefundEndsThePacket)
{
    ChatClient& ann = addMember(QStringLiteral("Ann"));
    ChatClient& carl = addMember(QStringLiteral("Carl"));
    ChatClient& dora = addMember(QStringLiteral("Dora"));
    const QString group = addGroup({&ann, &carl, &dora});
    const QString id = sendPacket(ann, group, 3, 100);
    connectSocket();
    connectMember(ann);

    const auto vm = viewModel(id);
    runTask(vm->load());
    runTask(vm->open());
    ASSERT_EQ(vm->lastOpenResult()->outcome, QStringLiteral("CLAIMED"));
    // Ann, the sender, follows the packet on her own client too.
    const auto anns = viewModelOf(ann, id);
    runTask(anns->load());

    claim(carl, id);
    ASSERT_TRUE(waitUntil([&] { return vm->redPacket()->claims.size() == 2; }, std::chrono::seconds(10)))
        << "the idle view model refetched after red-packet:updated";
    ASSERT_TRUE(waitUntil([&] { return anns->redPacket()->claims.size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(vm->redPacket()->claims.at(1).user->displayName, QStringLiteral("Carl"));
    EXPECT_EQ(vm->redPacket()->claimedCount, 2);
    EXPECT_EQ(vm->redPacket()->myClaim->user->id, userId);

    // A day later on the server's clock the rest goes back to Ann.
    advanceServerClock(24 * 3600);
    ASSERT_TRUE(
        waitUntil([&] { return vm->redPacket()->status == QStringLiteral("REFUNDED"); }, std::chrono::seconds(10)));
    ASSERT_TRUE(
        waitUntil([&] { return anns->redPacket()->status == QStringLiteral("REFUNDED"); }, std::chrono::seconds(10)));
    EXPECT_EQ(redPacketViewState(*anns->redPacket(), std::nullopt), RedPacketViewState::expired);
    EXPECT_EQ(redPacketViewState(*vm->redPacket(), vm->lastOpenResult()), RedPacketViewState::got);
    EXPECT_EQ(claim(dora, id).outcome, QStringLiteral("EXPIRED"));

    const QList<RedPacketClaim> claims = vm->redPacket()->claims;
    ASSERT_EQ(claims.size(), 2);
    const qint64 largest = std::max(claims.at(0).amount, claims.at(1).amount);
    int best = 0;
    for (const RedPacketClaim& c : claims) {
        if (c.bestLuck) {
            ++best;
            EXPECT_EQ(c.amount, largest) << "the largest claim is the best luck";
        }
    }
    EXPECT_EQ(best, 1);
    const qint64 unclaimed = 100 - claims.at(0).amount - claims.at(1).amount;
    const WalletSummary wallet = runTask(WalletRepository(ann.api).fetchSummary()).value();
    EXPECT_EQ(wallet.balance, 1000 - 100 + unclaimed);
    vm->dispose();
    anns->dispose();
}

// Answers every open with the failure it is given and counts the calls.
class RefusingWalletRepository : public WalletRepository {
public:
    explicit RefusingWalletRepository(ApiError failure) : WalletRepository(nullptr), failure_(std::move(failure)) {}

    QCoro::Task<RedPacket> fetchRedPacket(QString redPacketId) override
    {
        RedPacket packet;
        packet.id = redPacketId;
        co_return packet;
    }
    QCoro::Task<RedPacketOpenResult> openRedPacket(QString) override
    {
        ++opens;
        throw WalletException(failure_);
        co_return RedPacketOpenResult();
    }

    int opens = 0;

private:
    ApiError failure_;
};

TEST(RedPacketRefusal, OnlyA403WithAMessageKeepsItAndEveryFailureLeavesTheTapToRetry)
{
    const struct {
        const char* name;
        int status;
        std::optional<QString> message;
        std::optional<QString> forbidden;
    } cases[] = {
        {"403 without a message", 403, std::nullopt, std::nullopt},
        {"403 of blanks", 403, QStringLiteral("   "), std::nullopt},
        {"403 with a message", 403, QStringLiteral("  Members only "), QStringLiteral("Members only")},
        {"500 with a message", 500, QStringLiteral("Boom"), std::nullopt},
    };
    const QString fallback = QStringLiteral("Couldn't open the red packet. Try again.");
    for (const auto& c : cases) {
        ApiError::Fields fields;
        fields.statusCode = c.status;
        fields.message = c.message;
        const auto repository = std::make_shared<RefusingWalletRepository>(ApiError(fields));
        RedPacketViewModel vm(repository, QStringLiteral("p1"), RedPacketAvatarResolver(), nullptr,
                              SignedInUserReader());
        runTask(vm.load());
        runTask(vm.open());
        EXPECT_TRUE(vm.hasError()) << c.name;
        EXPECT_EQ(vm.error()->statusCode(), c.status) << c.name;
        EXPECT_EQ(vm.forbiddenMessage(), c.forbidden) << c.name;
        EXPECT_FALSE(vm.opening()) << c.name;
        EXPECT_FALSE(vm.lastOpenResult()) << c.name;
        EXPECT_EQ(redPacketViewState(*vm.redPacket(), vm.lastOpenResult()), RedPacketViewState::ready) << c.name;
        if (!c.message) {
            EXPECT_EQ(errorMessageOf(vm.error(), fallback), fallback) << c.name << ": the dialog's fallback text";
        }
        runTask(vm.open());
        EXPECT_EQ(repository->opens, 2) << c.name << ": a tap retries";
        vm.dispose();
    }
}

}  // namespace
}  // namespace quillo
