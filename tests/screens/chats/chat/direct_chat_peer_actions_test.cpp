// The direct chat's menu, call buttons and peer actions over a live chat of
// two signed-in clients against the reference server, with the real router,
// the info page and call page on their routes, the microphone dialog and the
// toasts offscreen: each answer of the info page, the call buttons behind the
// already-on-a-call guard and the microphone, the friend request that reaches
// the peer, and the unblock after which the peer is a stranger.
#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/direct_chat_info_page.h"
#include "lib/contacts/views/info_views.h"
#include "lib/screens/chats/chat/direct_chat_peer_actions.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Limit for steps that wait for the server, a page or a dialog. Calls that should end at once
// leave it out and use runTask's default.
constexpr auto kLong = std::chrono::seconds(15);

// Given to the permission service as its pause. It finishes at once whatever the duration, so the
// microphone checks add no real waiting.
QCoro::Task<void> noPause(std::chrono::milliseconds)
{
    co_return;
}

// The removal a chat opener would supply. Both parameters are taken by value because a coroutine
// keeps copies of them across its suspension; references could dangle while the server is
// answering. It returns true once the removal has ended without an exception.
QCoro::Task<bool> removeFriendOnServer(std::shared_ptr<FriendsRepository> friends, DirectConversation conversation)
{
    const QString peerId = conversation->peer->id;
    auto removing = friends->removeFriend(peerId);
    co_await std::move(removing);
    co_return true;
}

// Confirmations answer `answer` and record their titles.
class ConfirmingDialogs : public DialogHooks {
public:
    // True by default, so each confirmation is accepted without a dialog on screen.
    bool answer = true;
    QStringList titles;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        // The recorded title is the only trace of the question, so tests look at this list to know
        // that one was asked.
        titles << request.title;
        co_return answer;
    }
    // Finishes at once, so an information dialog cannot hold up a test.
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// What the host page saw of the actions.
struct HostRecord {
    QStringList scrolledTo;
    int searches = 0;
    // Counts changes in both directions: a call page that opens and closes adds 2, and a press
    // that is turned away adds 0.
    int callOpeningChanges = 0;
};

class DirectChatPeerActionsTest : public TwoClientChatTest {
protected:
    // Builds the router with the contacts and calls routes before the first navigation, because
    // the actions open the info page and the call page through them. The base class goes first
    // since it provides Alice's services.
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // No redirect for any address, so the routes open as asked.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installContactsRoutes(*router);
        installCallsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        // The toast controller is one object for the whole process, so anything left on screen by
        // an earlier test is dropped before this test records its own toasts.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // The service is real and only its backend is scripted. Tests set the microphone's state
        // there and read back how often it was asked.
        permissions = std::make_shared<PermissionService>(backend, &noPause);
        setDialogHooks(&dialogs);
        // The info page reads Alice's services from the locator.
        auto& locator = ServiceLocator::instance();
        // These registrations are process-wide and are all Alice's, so the tests open the info
        // page only over her chat. Each one has its counterpart in TearDown.
        locator.registerSingleton<ConversationRepository>(alice->conversations);
        locator.registerSingleton<FriendRemarkStore>(alice->remarks);
        locator.registerSingleton<FriendsRepository>(alice->friends);
        locator.registerSingleton<UsersRepository>(std::make_shared<UsersRepository>(alice->api));
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Deleted first, while the router, the permission service and the clients still exist. If
        // the page already took the object with it, the guarded pointer is null and the delete
        // does nothing.
        delete actions.data();
        // The flag is shared by the whole process. Left on, it would make each call in the next
        // test stop at the notice.
        inCallNotifier().setValue(false);
        setRouterHooks(nullptr);
        setDialogHooks(nullptr);
        auto& locator = ServiceLocator::instance();
        // Without this the locator would keep Alice's services beyond this test, and the next
        // test's registrations would meet them.
        locator.unregister<ConversationRepository>();
        locator.unregister<FriendRemarkStore>();
        locator.unregister<FriendsRepository>();
        locator.unregister<UsersRepository>();
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        TwoClientChatTest::TearDown();
    }

    // Opens the chat with a relationship chosen by the caller. It is only what this client
    // believes; a test that needs the server to agree seeds the friendship or the block there as
    // well. It returns once the chat is loaded and the socket is connected.
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id, std::optional<QString> relationship)
    {
        auto vm = client.newDirectChat();
        DirectConversation::Fields f;
        f.id = id;
        f.peer = peer.asPeer(peerName);
        f.relationship = relationship;
        vm->open(DirectConversation(f), id, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // A chat page on the router with the actions over `chat`; `closed`
    // completes with what the page was closed with.
    DirectChatPeerActions* host(std::shared_ptr<ChatDetailViewModel> chat,
                                std::function<QCoro::Task<bool>(DirectConversation)> onDeleteFriend = {})
    {
        // The loops call this once per case, so the actions of the case before are removed first.
        // On the first call the pointer is null and nothing happens.
        delete actions.data();
        auto* page = new QWidget();
        // Tests recognise the chat page by this name when they check what is on top after another
        // page has closed.
        page->setObjectName(QStringLiteral("chatPage"));
        // The task completes when this page is popped, with the value it was popped with. A new
        // one replaces the task of the case before.
        closed.emplace(router->pushPage(page));
        QCoreApplication::processEvents();
        // A new record for each page, so the counts start at zero for each case.
        record = std::make_shared<HostRecord>();
        DirectChatPeerHost setup;
        setup.page = page;
        setup.onDeleteFriend = std::move(onDeleteFriend);
        // The callbacks hold their own share of this record. A late call from an earlier page
        // would still write to its old record and not to the current one.
        const std::shared_ptr<HostRecord> seen = record;
        setup.openSearch = [seen] { ++seen->searches; };
        setup.scrollToMessage = [seen](const QString& id) { seen->scrolledTo << id; };
        setup.onCallOpeningChanged = [seen] { ++seen->callOpeningChanges; };
        actions = new DirectChatPeerActions(std::move(chat), nullptr, setup, permissions, page);
        return actions;
    }
    // Returns null when the page does not appear in time, since a function with a return value
    // cannot use ASSERT. Callers check the result before using it.
    DirectChatInfoPage* waitForInfoPage()
    {
        DirectChatInfoPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<DirectChatInfoPage*>(router->topPage())); }, kLong));
        return page;
    }
    // False as well before a page was hosted. The optional is tested first, so an empty one is
    // never dereferenced.
    bool chatPageClosed() const { return closed && closed->isReady(); }
    // Counts the real overlays in the window. The microphone dialog is found this way, while
    // confirmations answered by the scripted hooks create no widget.
    int visibleDialogs() const
    {
        int count = 0;
        for (auto* overlay : window->findChildren<AppDialogOverlay*>())
            count += overlay->isVisible() ? 1 : 0;
        return count;
    }
    // Looks only inside the first visible overlay, so a closed one that still exists is not
    // pressed. Returns null when no dialog is open.
    QAbstractButton* dialogButton(const char* name) const
    {
        for (auto* overlay : window->findChildren<AppDialogOverlay*>()) {
            if (overlay->isVisible())
                return overlay->findChild<QAbstractButton*>(QString::fromLatin1(name));
        }
        return nullptr;
    }
    QString friendRequestsPath() const { return QStringLiteral("/api/friends/requests"); }
    QString blockPath(const QString& userId) const { return QStringLiteral("/api/blocks/") + userId; }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    // Created with the fixture, so the read and settings counters start at zero for each test.
    std::shared_ptr<ScriptedPermissionBackend> backend = std::make_shared<ScriptedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
    QPointer<DirectChatPeerActions> actions;
    // The task is moved out when a test reads the result, so it can be read once per hosted page.
    std::optional<QCoro::Task<QVariant>> closed;
    std::shared_ptr<HostRecord> record;
    ConfirmingDialogs dialogs;
};

TEST_F(DirectChatPeerActionsTest, TheInfoPageAnswersCloseSearchOrScroll)
{
    const QString id =
        addDirectConversation({says(aliceId, QStringLiteral("hello")), says(bobId, QStringLiteral("hi"))});
    auto chat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("FRIEND"));
    ASSERT_EQ(chat->messages().size(), 2);
    // The id of a real message in this chat; the shared content page is closed with it below.
    const QString quoted = chat->messages().first()->id;

    // What the user does on the info page. In each case below, "closes" says whether the chat page
    // goes too, and "result" is what it is then closed with.
    enum class Answer { Back, Search, MessageId, DeleteWithoutRemoval, ClearHistory };
    struct Case {
        const char* name;
        Answer answer;
        bool closes;
        QVariant result;
    };
    // Clearing the history has to stay last: all cases share one chat, and the check that the
    // other answers leave its messages alone would fail once the list is empty.
    const Case cases[] = {
        {"nothing", Answer::Back, false, QVariant()},
        {"search", Answer::Search, false, QVariant()},
        {"message id", Answer::MessageId, false, QVariant()},
        // The opener gave no remove-friend action: nothing is removed, nothing closes.
        {"delete friend without a removal", Answer::DeleteWithoutRemoval, false, QVariant()},
        {"clearHistory", Answer::ClearHistory, true, QVariant(QStringLiteral("clearHistory"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.titles.clear();
        host(chat);
        auto menu = actions->onMenuAction();
        DirectChatInfoPage* info = waitForInfoPage();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(router->topRouteName(), QStringLiteral("direct-chat-info"));
        EXPECT_EQ(info->args().conversation->id, id);
        EXPECT_TRUE(info->args().allowChatBackground);
        // Each branch must end with the info page closed, because the menu task finishes only
        // then.
        switch (c.answer) {
        case Answer::Back: QTest::mouseClick(info->backButton(), Qt::LeftButton); break;
        case Answer::Search: QTest::mouseClick(info->searchButton(), Qt::LeftButton); break;
        case Answer::MessageId:
            // The shared content browser answers the message id.
            QTest::mouseClick(info->sharedContentButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QLatin1String("shared-content"); }, kLong));
            // Closes the shared content page as if a message had been picked there. The info page
            // then closes by itself and hands the id on, which ends in scrollToMessage.
            router->pop(QVariant(quoted));
            break;
        case Answer::DeleteWithoutRemoval:
            ASSERT_NE(info->deleteFriendButton(), nullptr);
            QTest::mouseClick(info->deleteFriendButton(), Qt::LeftButton);
            // The question was asked and accepted, yet the info page must still be on top. Going
            // back by hand is what lets the menu task end in this case.
            ASSERT_TRUE(waitUntil([&] { return !dialogs.titles.isEmpty(); }, kLong));
            QCoreApplication::processEvents();
            EXPECT_EQ(router->topPage(), info);
            QTest::mouseClick(info->backButton(), Qt::LeftButton);
            break;
        case Answer::ClearHistory: QTest::mouseClick(info->clearHistoryButton(), Qt::LeftButton); break;
        }
        runTask(std::move(menu), kLong);
        QCoreApplication::processEvents();
        // The search callback runs for exactly one of the answers, and so does the scroll; the
        // other cases leave both untouched.
        EXPECT_EQ(record->searches, c.answer == Answer::Search ? 1 : 0);
        EXPECT_EQ(record->scrolledTo, c.answer == Answer::MessageId ? QStringList{quoted} : QStringList());
        EXPECT_EQ(chat->messages().isEmpty(), c.answer == Answer::ClearHistory) << "only Clear empties the list";
        // Asserted, because the branches below wait on the page's task: with the wrong outcome
        // that wait or the extra pop would act on the wrong page.
        ASSERT_EQ(chatPageClosed(), c.closes);
        if (c.closes) {
            EXPECT_EQ(runTask(std::move(*closed)), c.result) << "handed to the screen below";
        } else {
            EXPECT_EQ(router->topPage()->objectName(), QStringLiteral("chatPage"));
            // The chat page is still open here, so it is popped to leave the router as it was for
            // the next case. Popped without a value, it completes with an invalid variant.
            router->pop();
            EXPECT_FALSE(runTask(std::move(*closed)).isValid());
        }
    }
}

TEST_F(DirectChatPeerActionsTest, DeleteFriendRunsTheOpenersRemovalThenCloses)
{
    // The removal goes to the real server, so the friendship has to exist there. The relationship
    // given to openDirect sets only the client's side.
    world.seed(QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", aliceId}, {"b", bobId}}}}});
    const QString id = addDirectConversation({says(aliceId, QStringLiteral("hello"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("FRIEND"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id, QStringLiteral("FRIEND"));
    const std::shared_ptr<FriendsRepository> friends = alice->friends;
    // The callback captures the repository itself and not the fixture.
    host(aliceChat, [friends](DirectConversation conversation) { return removeFriendOnServer(friends, conversation); });

    auto menu = actions->onMenuAction();
    DirectChatInfoPage* info = waitForInfoPage();
    ASSERT_NE(info, nullptr);
    // The 400 ms keep the first removal under way when the second click arrives; with an instant
    // answer the page could already be closed.
    hold("DELETE", QStringLiteral("/api/friends/") + bobId, 400);
    QTest::mouseClick(info->deleteFriendButton(), Qt::LeftButton);
    // Lets the first click go through its confirmation, so that the second one meets a removal in
    // progress.
    QCoreApplication::processEvents();
    QTest::mouseClick(info->deleteFriendButton(), Qt::LeftButton);  // one removal at a time
    EXPECT_EQ(router->topPage(), info) << "the page waits for the removal";
    runTask(std::move(menu), kLong);
    ASSERT_TRUE(chatPageClosed());
    // Unlike clearing the history, a deleted friend gives the screen below no value.
    EXPECT_FALSE(runTask(std::move(*closed)).isValid()) << "closed without a result";
    EXPECT_EQ(requestCount("DELETE", QStringLiteral("/api/friends/") + bobId), 1);
    // The peer's open chat learns it live.
    EXPECT_TRUE(waitUntil([&] { return (*bobChat->target())->relationship == QLatin1String("NONE"); }, kLong));
}

TEST_F(DirectChatPeerActionsTest, CallButtonsOpenTheCallPageOnceWithItsArguments)
{
    const QString id = addDirectConversation();
    auto chat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("FRIEND"));
    // With the permission granted, the voice call reaches its page without a dialog.
    backend->setStatus(Permission::Microphone, PermissionStatus::Granted);
    struct Case {
        const char* callType;
        bool voice;
    };
    for (const Case c : {Case{"AUDIO", true}, Case{"VIDEO", false}}) {
        SCOPED_TRACE(c.callType);
        host(chat);
        const int depth = router->depth();
        // The task stays open for as long as the call page does, so it is kept and finished only
        // after the close button.
        auto calling = c.voice ? actions->startVoiceCall() : actions->startVideoCall();
        CallScreen* call = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (call = qobject_cast<CallScreen*>(router->topPage())); }, kLong));
        EXPECT_EQ(router->topRouteName(), QStringLiteral("call"));
        EXPECT_EQ(call->args().callType, QString::fromLatin1(c.callType));
        EXPECT_EQ(call->args().conversationId, id);
        EXPECT_EQ(call->args().peer->id, bobId);
        // The flag stays on while the call page is shown, not just until it has opened. This is
        // what turns the next two presses away.
        EXPECT_TRUE(actions->callOpening());
        // Taps while the page is opening open nothing more.
        runTask(actions->startVoiceCall());
        runTask(actions->startVideoCall());
        // One page more than before, although three calls were started.
        EXPECT_EQ(router->depth(), depth + 1);
        EXPECT_FALSE(calling.isReady());
        QTest::mouseClick(call->closeButton(), Qt::LeftButton);
        runTask(std::move(calling), kLong);
        EXPECT_FALSE(actions->callOpening());
        // Once on at the start and once off after the close; the two ignored presses changed
        // nothing.
        EXPECT_EQ(record->callOpeningChanges, 2);
        EXPECT_EQ(router->depth(), depth);
    }
    // The count covers both rounds: 1 from the voice call and 0 from the video call. The voice
    // presses made while a call page was open did not reach the check either.
    EXPECT_EQ(backend->readCount(Permission::Microphone), 1) << "only the voice call asks for the microphone";
    EXPECT_EQ(visibleDialogs(), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(DirectChatPeerActionsTest, ARefusedMicrophoneShowsTheDialogOnceAndNoCallPage)
{
    const QString id = addDirectConversation();
    auto chat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("FRIEND"));
    // Both the present state and the answer to a new request are refusals, so asking again cannot
    // lead to the call.
    backend->setStatus(Permission::Microphone, PermissionStatus::Denied);
    backend->setRequestAnswer(Permission::Microphone, PermissionStatus::Denied);
    struct Case {
        const char* button;
        int settingsOpened;
    };
    // Both buttons end without a call page and differ only in whether the system settings are
    // opened.
    for (const Case c : {Case{"microphoneDialogCancel", 0}, Case{"microphoneDialogSettings", 1}}) {
        SCOPED_TRACE(c.button);
        host(chat);
        const int depth = router->depth();
        // The backend's counter runs on over both rounds, so each round compares with its own
        // starting value: 0 - 0 for Cancel, then 1 - 0 for Settings.
        const int opened = backend->settingsOpened();
        auto calling = actions->startVoiceCall();
        ASSERT_TRUE(waitUntil([&] { return visibleDialogs() == 1; }, kLong));
        // The first call still waits for the dialog's answer. This one has to return by itself, or
        // runTask would wait in vain.
        runTask(actions->startVoiceCall());  // while the dialog shows
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleDialogs(), 1) << "the dialog shows once";
        EXPECT_TRUE(actions->callOpening());
        QTest::mouseClick(dialogButton(c.button), Qt::LeftButton);
        runTask(std::move(calling), kLong);
        // Delivers pending deleteLater requests, so an overlay released that way is gone before
        // the dialogs are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(visibleDialogs(), 0);
        EXPECT_EQ(backend->settingsOpened() - opened, c.settingsOpened);
        EXPECT_EQ(router->depth(), depth) << "no call page";
        EXPECT_EQ(router->topPage()->objectName(), QStringLiteral("chatPage"));
        // The flag must be off again after a refusal, otherwise the next press of a call button
        // would be ignored.
        EXPECT_FALSE(actions->callOpening());
    }
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(DirectChatPeerActionsTest, DuringACallTheButtonsShowOnlyTheNotice)
{
    const QString id = addDirectConversation();
    auto chat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("FRIEND"));
    // Granted on purpose, so that the notice can come only from the running call and not from the
    // microphone.
    backend->setStatus(Permission::Microphone, PermissionStatus::Granted);
    host(chat);
    // Stands for a call that is already running, without opening a call page.
    inCallNotifier().setValue(true);
    const int depth = router->depth();
    runTask(actions->startVoiceCall());
    runTask(actions->startVideoCall());
    // One notice: the second press keeps the first one on screen longer.
    EXPECT_EQ(toasts.shown, QStringList(QStringLiteral("You're already on a call\nEnd it before starting a new one")));
    EXPECT_TRUE(ToastController::instance().isVisible());
    EXPECT_EQ(router->depth(), depth);
    EXPECT_EQ(visibleDialogs(), 0);
    EXPECT_EQ(backend->readCount(Permission::Microphone), 0) << "the guard comes before the microphone";
    EXPECT_FALSE(actions->callOpening());
    // The presses were stopped before the opening state began, so the host was never told to
    // update its buttons.
    EXPECT_EQ(record->callOpeningChanges, 0);
}

TEST_F(DirectChatPeerActionsTest, ADeletedPeerOffersNoCall)
{
    // The server answers the seed with the ids of the new users in the same field; the first is
    // the deleted one.
    const QString goneId =
        world.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"displayName", "Gone"}, {"deleted", true}}}}})
            .value(QStringLiteral("users"))
            .toArray()
            .first()
            .toString();
    const QString id =
        world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{aliceId, goneId}}}).id;
    // Opened by hand, because openDirect takes the peer from a signed-in client and this user has
    // none.
    auto chat = alice->newDirectChat();
    UserSummary::Fields peer;
    peer.id = goneId;
    peer.deleted = true;
    DirectConversation::Fields f;
    f.id = id;
    f.peer = UserSummary(peer);
    chat->open(DirectConversation(f), id, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !chat->loading() && chat->myUserId(); }, kLong));
    settle();
    // Makes sure the loaded chat still marks the peer as deleted. Without it, the checks below
    // would not show why no call was made.
    ASSERT_TRUE((*chat->target())->peer->deleted);
    backend->setStatus(Permission::Microphone, PermissionStatus::Granted);
    host(chat);
    const int depth = router->depth();
    runTask(actions->startVoiceCall());
    runTask(actions->startVideoCall());
    EXPECT_EQ(router->depth(), depth);
    // The microphone is granted but was never read, so both calls ended at the peer check, and
    // without a toast.
    EXPECT_EQ(backend->readCount(Permission::Microphone), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(record->callOpeningChanges, 0);
}

TEST_F(DirectChatPeerActionsTest, PeerStatusReadsTheRelationship)
{
    const QString id = addDirectConversation();
    struct Case {
        std::optional<QString> relationship;
        bool blocked;
        bool stranger;
    };
    // "BLOCKED" counts in either case of letters, but only the exact "NONE" makes a stranger:
    // "none" is neither blocked nor a stranger, and the same goes for a missing relationship.
    const Case cases[] = {
        {QStringLiteral("BLOCKED"), true, false}, {QStringLiteral("blocked"), true, false},
        {QStringLiteral("NONE"), false, true},    {QStringLiteral("none"), false, false},
        {QStringLiteral("FRIEND"), false, false}, {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relationship.value_or(QStringLiteral("(none)")).toStdString());
        // The relationship is handed over when the chat opens, so each case gets its own view
        // model, which is disposed of before the next one.
        auto chat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, c.relationship);
        EXPECT_EQ(chat->isBlocked(), c.blocked);
        EXPECT_EQ(chat->isStranger(), c.stranger);
        EXPECT_FALSE(chat->hasUploadsWaitingForNetwork()) << "no upload jobs";
        chat->dispose();
    }
}

TEST_F(DirectChatPeerActionsTest, AddFriendReachesThePeerOnceAndToastsTheAnswer)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("hello there"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("NONE"));
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id, QStringLiteral("NONE"));
    host(aliceChat);

    // The delay keeps the request open, so that the sending flag can be seen and the second tap
    // falls into that time.
    hold("POST", friendRequestsPath(), 400);
    auto adding = actions->addFriend();
    ASSERT_TRUE(waitUntil([&] { return aliceChat->sendingFriendRequest(); }, kLong));
    // Ends without a request of its own, which the count of 1 below confirms.
    runTask(actions->addFriend());  // a second tap while it is sent
    runTask(std::move(adding), kLong);
    EXPECT_FALSE(aliceChat->sendingFriendRequest());
    EXPECT_EQ(requestCount("POST", friendRequestsPath()), 1);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Friend request sent")});
    // Bob's open chat sees the request arrive; Alice's stays a stranger's
    // until the server says otherwise.
    EXPECT_TRUE(
        waitUntil([&] { return (*bobChat->target())->relationship == QLatin1String("INCOMING_REQUEST"); }, kLong));
    EXPECT_TRUE(aliceChat->isStranger());

    // The server refuses a second request: its reason is the toast.
    toasts.shown.clear();
    // The first request is finished, so this one is really sent and the count rises to 2. This
    // time the refusal comes from the server and not from the guard in the client.
    runTask(actions->addFriend(), kLong);
    EXPECT_EQ(requestCount("POST", friendRequestsPath()), 2);
    ASSERT_TRUE(aliceChat->lastError());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("a friend request between you is already pending")});

    // Only a stranger can be asked: nothing goes out for a friend.
    toasts.shown.clear();
    // Changed only in the view model. The call below must then return false before sending, so the
    // count stays at 2.
    aliceChat->setPeerRelationship(QStringLiteral("FRIEND"));
    EXPECT_FALSE(runTask(aliceChat->sendFriendRequest()));
    EXPECT_EQ(requestCount("POST", friendRequestsPath()), 2);
}

TEST_F(DirectChatPeerActionsTest, AfterUnblockThePeerIsAStrangerWhoCanAskAgain)
{
    // The block is stored on the server, because the refusal of Bob's request has to come from
    // there.
    world.seed(QJsonObject{{"blocks", QJsonArray{QJsonObject{{"blocker", aliceId}, {"blocked", bobId}}}}});
    const QString id = addDirectConversation({says(bobId, QStringLiteral("hello there"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id, QStringLiteral("BLOCKED"));
    // Bob's side says "NONE": his chat does not show the block, so he can still try to add her.
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id, QStringLiteral("NONE"));
    ASSERT_TRUE(aliceChat->isBlocked());

    host(bobChat);
    // Bob asks while blocked: the server refuses, and the transport's dialog
    // has told him already, so no toast repeats it.
    ASSERT_TRUE(bobChat->isStranger());
    runTask(actions->addFriend(), kLong);
    ASSERT_TRUE(bobChat->lastError());
    EXPECT_EQ(bobChat->lastError()->code(), QStringLiteral("BLOCKED"));
    // Read from the base fixture's hooks, which record what the transport showed, and not from the
    // toasts.
    EXPECT_EQ(hooks.dialogMessages, QStringList{QStringLiteral("you cannot add this user")});
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Alice's first unblock fails: still blocked, the reason toasted.
    host(aliceChat);
    // Fails at once with status 500. The blocked state has to survive it, and the unblocking flag
    // has to be off again for the next attempt.
    hold("DELETE", blockPath(bobId), 0, 500,
         QJsonObject{{"code", "INTERNAL_ERROR"}, {"message", "the server could not do it"}});
    EXPECT_FALSE(runTask(actions->unblockPeer(), kLong));
    EXPECT_TRUE(aliceChat->isBlocked());
    EXPECT_FALSE(aliceChat->unblockingPeer());
    ASSERT_TRUE(aliceChat->lastError());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("the server could not do it")});
    toasts.shown.clear();

    // Delayed so that the second unblock below starts while this one is still waiting for its
    // answer.
    hold("DELETE", blockPath(bobId), 300);
    auto unblocking = actions->unblockPeer();
    ASSERT_TRUE(waitUntil([&] { return aliceChat->unblockingPeer(); }, kLong));
    EXPECT_FALSE(runTask(aliceChat->unblockPeer())) << "one unblock at a time";
    EXPECT_TRUE(runTask(std::move(unblocking), kLong));
    // One failed and one successful request. The call that was turned away in between sent
    // nothing.
    EXPECT_EQ(requestCount("DELETE", blockPath(bobId)), 2);
    EXPECT_EQ((*aliceChat->target())->relationship, QStringLiteral("NONE"));
    EXPECT_TRUE(aliceChat->isStranger()) << "a stranger, not a friend";
    EXPECT_FALSE(aliceChat->isBlocked());
    // The error of the failed attempt is cleared by the successful one.
    EXPECT_FALSE(aliceChat->lastError());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Now Bob's request goes through and reaches Alice's open chat.
    host(bobChat);
    // The same action that was refused above now succeeds, because the block is gone on the server
    // too.
    runTask(actions->addFriend(), kLong);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Friend request sent")});
    EXPECT_TRUE(
        waitUntil([&] { return (*aliceChat->target())->relationship == QLatin1String("INCOMING_REQUEST"); }, kLong));
}

}  // namespace

namespace {

TEST_F(DirectChatPeerActionsTest, InfoPageScreenshots)
{
    const QString id = addDirectConversation();
    auto chat = openDirect(*alice, *bob, QStringLiteral("Bob Stone"), id, QStringLiteral("FRIEND"));
    const QString folder = screenshotFolder();
    // Two themes and two languages give four pictures, each from a newly opened page.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the pages are created, so the info page is built
            // with both already in place.
            applyAppTheme(brightness);
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
            host(chat);
            auto menu = actions->onMenuAction();
            DirectChatInfoPage* info = waitForInfoPage();
            ASSERT_NE(info, nullptr);
            // The title is the peer's name, so it is the same in both languages.
            EXPECT_EQ(info->titleLabel()->text(), QStringLiteral("Bob Stone"));
            // Lets pending layout and paint events run before the window is captured.
            QCoreApplication::processEvents();
            // The dark theme in Chinese, for example, gives "direct_chat_info_page_dark_zh.png",
            // so no picture overwrites another.
            const QString name =
                QStringLiteral("direct_chat_info_page_%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ASSERT_TRUE(window->grab().save(QDir(folder).filePath(name)));
            QTest::mouseClick(info->backButton(), Qt::LeftButton);
            runTask(std::move(menu), kLong);
            // Removes the chat page too. Otherwise each round would leave one more page on the
            // router.
            router->pop();
            runTask(std::move(*closed));
        }
    }
    // Theme and language are shared by the whole process, so they are put back to what SetUp
    // chose.
    applyAppTheme(Brightness::Light);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
}

}  // namespace
