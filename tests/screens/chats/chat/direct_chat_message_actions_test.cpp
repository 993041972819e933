// The direct chat page's actions on one message over a live chat of two
// signed-in clients against the reference server, with the real router,
// dialogs, progress page, reactions sheet and forward picker offscreen:
// delete after the confirmation, the pin toggle, who reacted, and the
// forward with its note to several chats.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/app_state.h"
#include "lib/screens/chats/chat/blocking_progress_overlay.h"
#include "lib/screens/chats/chat/direct_chat_message_actions.h"
#include "lib/screens/chats/chat/forward_picker.h"
#include "lib/screens/chats/chat/reactions_sheet.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper bound for waits that depend on the server or the event loop. The longest artificial delay
// below is 600 ms, so a run that hits this limit points to a condition that never came true.
constexpr auto kLong = std::chrono::seconds(15);

// One call of onForwarded as the host received it. The note stays optional, so a test can tell "no
// note" from a note with text.
struct Forwarded {
    QStringList directIds;
    QStringList groupIds;
    QString messageId;
    std::optional<QString> note;
};

class DirectChatMessageActionsTest : public TwoClientChatTest {
protected:
    // The base class goes first because host() and the tests use its clients and world. The hooks
    // are set once the router exists, and the window is shown last so that isVisible() can become
    // true for the widgets that shown() looks for.
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // The tests compare literal button, dialog and toast texts, so the language is fixed to
        // English before any widget is built.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // An empty optional means no redirect, so "/chats" and "/contacts" open as asked without a
        // sign-in check in between.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        router->go(QStringLiteral("/chats"));
        // Read after go(), since only then is the page of "/chats" on top. host() attaches the
        // actions to this page.
        page = router->topPage();
        setRouterHooks(router);
        setDialogHooks(&dialogs);
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // This clears only the guarded pointer. The actions object itself goes with its page when
        // the window is destroyed below.
        actions = nullptr;
        // The hooks hold plain pointers to the router and to a member of this fixture, so they are
        // cleared before either of them is gone.
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        // The widgets are destroyed while the base class still has its clients, because the
        // actions hold a view model and a repository of Alice's.
        window.reset();
        TwoClientChatTest::TearDown();
    }

    // Opens the chat as one client sees it, with the peer under the given name. It returns only
    // after the messages are loaded, the own user id is known and the socket is connected, so that
    // later changes by the other client can arrive live.
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id)
    {
        auto vm = client.newDirectChat();
        DirectConversation::Fields f;
        f.id = id;
        f.peer = peer.asPeer(peerName);
        vm->open(DirectConversation(f), id, std::nullopt);
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // The group counterpart of openDirect. It also waits for the pinned list, which a group view
    // model reports separately from its messages.
    std::shared_ptr<GroupChatViewModel> openGroup(ChatClient& client, const QString& id)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Team");
        auto vm = client.newGroupChat(GroupConversation(f));
        vm->open();
        EXPECT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // Creates the group on the server with both clients as members and Alice as owner, and returns
    // the id it was given there.
    QString addGroup(const QString& name)
    {
        return world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", name}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
            .id;
    }
    // Alice's page with the actions over her chat, offering these chats.
    void host(std::shared_ptr<ChatDetailViewModel> chat, QList<DirectConversation> directRows = {},
              QList<GroupConversation> groupRows = {})
    {
        DirectChatMessageActionsSetup setup;
        setup.viewModel = std::move(chat);
        setup.chatRepository = alice->chat;
        setup.directRows = std::move(directRows);
        setup.groupRows = std::move(groupRows);
        // Keeps each report in call order. Tests check the size of the list as well as its
        // entries, which shows when the callback was not called at all.
        setup.onForwarded = [this](const QStringList& d, const QStringList& g, const ChatMessage& m,
                                   const std::optional<QString>& note) {
            forwarded.append({d, g, m->id, note});
        };
        actions = new DirectChatMessageActions(page, std::move(setup));
    }
    // Finds the first visible child of the window with this type and, if given, this object name.
    // Hidden widgets are skipped, so a closed dialog or overlay that still exists does not count
    // as shown. Returns null when there is none.
    template <typename T> T* shown(const QString& name = {}) const
    {
        for (T* widget : window->findChildren<T*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // Waits for the button before pressing it, since dialogs open while an action is already
    // running. The name is the widget's object name, not its label.
    void click(const char* name)
    {
        QAbstractButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = shown<QAbstractButton>(QString::fromLatin1(name))); }, kLong))
            << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Takes the first message with this text, so the texts within one test chat must differ. It
    // reads the list afresh at each call, which is how the tests see a deletion mark appear or
    // vanish on the same message.
    static ChatMessage byContent(const QList<ChatMessage>& messages, const QString& content)
    {
        for (const ChatMessage& m : messages) {
            if (m->content == content)
                return m;
        }
        // Records a failure without leaving the function, so a value still has to be returned
        // below.
        ADD_FAILURE() << "no message " << content.toStdString();
        return ChatMessage();
    }
    // Builds the path the server logs for one message: id "m1" with tail "/pin" gives
    // "/api/messages/m1/pin".
    static QString messagePath(const QString& id, const char* tail = "")
    {
        return QStringLiteral("/api/messages/") + id + QLatin1String(tail);
    }
    // Makes the server answer with status 500 after the delay. An empty body stands for the
    // default one, which carries a readable message; pass a body without "message" to reach the
    // app's own fallback text.
    void failNext(const QString& method, const QString& path, int delayMs = 0, const QJsonObject& body = {})
    {
        hold(method, path, delayMs, 500,
             body.isEmpty() ? QJsonObject{{"code", "INTERNAL_ERROR"}, {"message", "the server could not do it"}}
                            : body);
    }
    // The picker's rows are built here and not fetched, so a test can offer a chat that the server
    // will refuse.
    DirectConversation row(const QString& id, const UserSummary& peer) const
    {
        DirectConversation::Fields f;
        f.id = id;
        f.peer = peer;
        return DirectConversation(f);
    }
    GroupConversation groupRow(const QString& id, const QString& name) const
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = name;
        return GroupConversation(f);
    }
    // Runs the forward through the picker: the rows named are tapped, the note typed, then Forward.
    // A chat of the picker to tap: its conversation id and whether it is a group.
    using Pick = std::pair<QString, bool>;
    // Plays the user's part while the forward is suspended: the task starts first and opens the
    // picker, the taps and the note follow, and only after the send button is the task run to its
    // end. Running it earlier would wait for a choice nobody makes.
    void forwardThroughPicker(const ChatMessage& message, const QList<Pick>& picks, const QString& note)
    {
        auto forwarding = actions->forwardMessage(message);
        ForwardPicker* picker = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (picker = qobject_cast<ForwardPicker*>(router->topPage())); }, kLong));
        // The messages forwarded here were all written by Bob. value(0) gives an empty string for
        // an empty preview, so the check fails instead of reading past the end.
        EXPECT_EQ(picker->previewLines().value(0), QStringLiteral("Message from Bob"));
        for (const Pick& pick : picks) {
            // The rectangle is in the coordinates of the list's viewport, which is why the click
            // goes to the viewport. An invalid rectangle means the picker does not offer that
            // chat.
            const QRect row = picker->rowRectOf(pick.first, pick.second);
            ASSERT_TRUE(row.isValid()) << pick.first.toStdString();
            QTest::mouseClick(picker->targetList()->viewport(), Qt::LeftButton, {}, row.center());
        }
        picker->noteInput()->setText(note);
        QTest::mouseClick(picker->sendButton(), Qt::LeftButton);
        runTask(std::move(forwarding), kLong);
    }
    // Returns the conversation ids of the forward requests in the order the server logged them.
    // The log grows over the whole test, so later checks compare sizes before and after.
    QStringList forwardOrder()
    {
        QStringList order;
        for (const QJsonValue& entry : admin.requests(scope)) {
            const QString path = entry.toObject().value(QStringLiteral("path")).toString();
            if (path.endsWith(QLatin1String("/messages/forward")))
                order.append(path.section(QLatin1Char('/'), 3, 3));
        }
        return order;
    }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    // Guarded, because the router destroys the page when it navigates away; a test can then see
    // that it is gone.
    QPointer<QWidget> page;
    WidgetDialogHooks dialogs;
    RecordingToasts toasts;
    QPointer<DirectChatMessageActions> actions;
    QList<Forwarded> forwarded;
};

TEST_F(DirectChatMessageActionsTest, ADeleteAsksFirstShowsAtOnceAndComesBackQuietlyOnFailure)
{
    // One message for each outcome: the first is deleted, the second fails on the server, the
    // third is asked about when the page disappears.
    const QString id =
        addDirectConversation({says(aliceId, QStringLiteral("first")), says(aliceId, QStringLiteral("second")),
                               says(aliceId, QStringLiteral("third"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    host(aliceChat);
    const ChatMessage first = byContent(aliceChat->messages(), QStringLiteral("first"));
    const ChatMessage second = byContent(aliceChat->messages(), QStringLiteral("second"));

    // The task runs up to the open question and waits there. It is kept in a variable so that the
    // test can answer the dialog and then finish it.
    auto cancelled = actions->confirmDeleteMessage(first);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("dialogCard")) != nullptr; }, kLong));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Delete message"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dialogMessage"))->text(),
              QStringLiteral("This message will be deleted for everyone."));
    EXPECT_EQ(shown<QAbstractButton>(QStringLiteral("dialogConfirmButton"))->text(), QStringLiteral("Delete"));
    click("dialogCancelButton");
    runTask(std::move(cancelled), kLong);
    EXPECT_FALSE(byContent(aliceChat->messages(), QStringLiteral("first"))->isDeleted);
    EXPECT_EQ(requestCount("DELETE", messagePath(first->id)), 0) << "only a confirmation deletes";

    // The delay keeps the request open long enough to see the local mark before the server has
    // answered.
    hold("DELETE", messagePath(first->id), 600);
    auto confirmed = actions->confirmDeleteMessage(first);
    click("dialogConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return byContent(aliceChat->messages(), QStringLiteral("first"))->isDeleted; }, kLong));
    EXPECT_FALSE(confirmed.isReady()) << "shown deleted before the server answers";
    runTask(std::move(confirmed), kLong);
    // Bob did nothing himself, so his list can change only through the live connection.
    ASSERT_TRUE(waitUntil([&] { return byContent(bobChat->messages(), QStringLiteral("first"))->isDeleted; }, kLong));

    // The 300 ms leave time to see the message marked as deleted before the failure takes the mark
    // back.
    failNext("DELETE", messagePath(second->id), 300);
    auto failing = actions->confirmDeleteMessage(second);
    click("dialogConfirmButton");
    ASSERT_TRUE(
        waitUntil([&] { return byContent(aliceChat->messages(), QStringLiteral("second"))->isDeleted; }, kLong));
    runTask(std::move(failing), kLong);
    EXPECT_FALSE(byContent(aliceChat->messages(), QStringLiteral("second"))->isDeleted) << "back on failure";
    EXPECT_TRUE(byContent(aliceChat->messages(), QStringLiteral("first"))->isDeleted) << "only its own mark";
    EXPECT_TRUE(toasts.shown.isEmpty()) << "no toast for a failed delete";

    // The page goes while the question is open: the answer deletes nothing.
    const ChatMessage third = byContent(aliceChat->messages(), QStringLiteral("third"));
    auto orphaned = actions->confirmDeleteMessage(third);
    // The question must be on screen before the page goes, otherwise the test would not cover an
    // answer that arrives after the actions are gone.
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("dialogCard")) != nullptr; }, kLong));
    router->go(QStringLiteral("/contacts"));  // the page and its actions go with it
    // Objects released with deleteLater are destroyed only when this event is delivered. Sending
    // it now makes the two guarded pointers below null without waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(page);
    EXPECT_FALSE(actions);
    // The dialog belongs to the window and not to the page, so it is still there to be confirmed.
    // The waiting task then resumes without its actions object and must end without a request.
    click("dialogConfirmButton");
    runTask(std::move(orphaned), kLong);
    EXPECT_FALSE(byContent(aliceChat->messages(), QStringLiteral("third"))->isDeleted);
    EXPECT_EQ(requestCount("DELETE", messagePath(third->id)), 0);
}

TEST_F(DirectChatMessageActionsTest, PinOrUnpinFollowsTheLocalListAndTheAnswerReplacesItInTheServersOrder)
{
    const QString id = addDirectConversation({says(bobId, QStringLiteral("a")), says(bobId, QStringLiteral("b"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    host(aliceChat);
    const ChatMessage a = byContent(aliceChat->messages(), QStringLiteral("a"));
    const ChatMessage b = byContent(aliceChat->messages(), QStringLiteral("b"));

    // Neither message is pinned yet, so each toggle sends a PUT. The counts below show one request
    // per toggle.
    runTask(actions->togglePin(a), kLong);
    runTask(actions->togglePin(b), kLong);
    EXPECT_EQ(requestCount("PUT", messagePath(a->id, "/pin")), 1);
    EXPECT_EQ(requestCount("PUT", messagePath(b->id, "/pin")), 1);
    // Asks the server directly for its list, as a reference that does not depend on the view
    // model. The sizes are asserted first so that the loop cannot index past the end.
    const QList<ChatMessage> server = runTask(alice->chat->listPinned(id), kLong);
    ASSERT_EQ(aliceChat->pinnedMessages().size(), server.size());
    for (qsizetype i = 0; i < server.size(); ++i)
        EXPECT_EQ(aliceChat->pinnedMessages().at(i)->id, server.at(i)->id) << "the server's order";
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().size() == 2; }, kLong)) << "the peer sees both";

    // The same call as before, but the message is now in the local pinned list, so it becomes a
    // DELETE and the PUT count stays at 1.
    runTask(actions->togglePin(a), kLong);
    EXPECT_EQ(requestCount("DELETE", messagePath(a->id, "/pin")), 1) << "a pinned message is unpinned";
    EXPECT_EQ(requestCount("PUT", messagePath(a->id, "/pin")), 1);
    EXPECT_FALSE(aliceChat->isMessagePinned(a->id));
    ASSERT_TRUE(waitUntil([&] { return bobChat->pinnedMessages().size() == 1; }, kLong));

    // The unpin is refused, so the message must still be pinned locally afterwards, and no toast
    // appears.
    failNext("DELETE", messagePath(b->id, "/pin"));
    runTask(actions->togglePin(b), kLong);
    EXPECT_TRUE(aliceChat->isMessagePinned(b->id)) << "a failure keeps the list";
    EXPECT_TRUE(toasts.shown.isEmpty()) << "pinning shows nothing either way";
}

TEST_F(DirectChatMessageActionsTest, WhoReactedWaitsBehindAProgressPageThenOpensTheSheetOrToasts)
{
    const QString id = addDirectConversation(
        {says(aliceId, QStringLiteral("react to this")), says(aliceId, QStringLiteral("nobody cares"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    host(aliceChat);
    const ChatMessage liked = byContent(aliceChat->messages(), QStringLiteral("react to this"));
    const ChatMessage ignored = byContent(aliceChat->messages(), QStringLiteral("nobody cares"));
    // Bob and Alice react with different emojis, which gives two reactors in total but one for
    // each emoji. The sheet checks below rely on that difference.
    runTask(
        bobChat->toggleReaction(byContent(bobChat->messages(), QStringLiteral("react to this")), QStringLiteral("👍")),
        kLong);
    runTask(aliceChat->toggleReaction(liked, QStringLiteral("😂")), kLong);

    // Holds the answer back for half a second, so that the progress page is still up when the test
    // clicks and presses Escape.
    hold("GET", messagePath(liked->id, "/reactions"), 500);
    // The message as the list had it before any reaction: its counts sum to 0.
    auto opening = actions->showReactions(liked, QStringLiteral("😂"));
    auto* progress = shown<BlockingProgressOverlay>();
    ASSERT_NE(progress, nullptr) << "shown at once";
    // A point near the corner, away from the middle of the page.
    QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_NE(shown<BlockingProgressOverlay>(), nullptr) << "neither a tap outside nor Escape closes it";
    ReactionsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<ReactionsSheet>()); }, kLong));
    EXPECT_EQ(shown<BlockingProgressOverlay>(), nullptr) << "closed before the sheet opens";
    EXPECT_EQ(sheet->selectedEmoji(), QStringLiteral("😂"));
    // Only Alice used the selected emoji, so one name is listed, while the badge counts both
    // reactors.
    EXPECT_EQ(sheet->shownNames().size(), 1);
    EXPECT_TRUE(sheet->badgeText().contains(QLatin1Char('2'))) << "the number of reactors stands in for the total";
    closeBottomSheet(sheet);
    runTask(std::move(opening), kLong);

    // Each case sets up the server's answer just before the request. The first needs no setup,
    // because nobody has reacted to that message.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString toast;
    };
    const QList<Case> cases{
        {"nobody reacted", [] {}, QStringLiteral("No reactions yet")},
        {"a failure without a message",
         [&] {
             // Only a code and no message, so the toast has to fall back to the app's own text.
             failNext("GET", messagePath(ignored->id, "/reactions"), 0, QJsonObject{{"code", "NO_SUCH_CODE"}});
         },
         QStringLiteral("Failed to load reactions")},
        {"a failure with the server's message", [&] { failNext("GET", messagePath(ignored->id, "/reactions")); },
         QStringLiteral("the server could not do it")},
    };
    for (const Case& c : cases) {
        toasts.shown.clear();
        c.prepare();
        // No emoji is preselected here. The sheet would have nothing to show, so the progress page
        // must close and leave only the toast.
        runTask(actions->showReactions(ignored, std::nullopt), kLong);
        EXPECT_EQ(toasts.shown, QStringList{c.toast}) << c.what;
        EXPECT_EQ(shown<BlockingProgressOverlay>(), nullptr) << c.what;
        EXPECT_EQ(shown<ReactionsSheet>(), nullptr) << c.what;
    }
}

TEST_F(DirectChatMessageActionsTest, AForwardGoesToEachChosenChatInTurnWithItsNoteAndReportsWhatSucceeded)
{
    const QString source = addDirectConversation({says(bobId, QStringLiteral("pass it on"))});
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), source);
    const ChatMessage message = aliceChat->messages().first();
    const QString team = addGroup(QStringLiteral("Team"));
    // A chat Alice is not in: the server refuses the forward there.
    const QString refused = world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{bobId}}}).id;
    const UserSummary bobPeer = bob->asPeer(QStringLiteral("Bob"));
    // Both direct rows have Bob as peer; the second is named "Stranger" to tell it apart in the
    // picker. Only the conversation id decides which one the server refuses.
    host(aliceChat, {row(source, bobPeer), row(refused, bob->asPeer(QStringLiteral("Stranger")))},
         {groupRow(team, QStringLiteral("Team"))});
    // Bob's views are opened before anything is forwarded, so the messages checked below have to
    // reach them live.
    auto bobDirect = openDirect(*bob, *alice, QStringLiteral("Alice"), source);
    auto bobTeam = openGroup(*bob, team);

    // The group is tapped first, yet the direct section goes first.
    forwardThroughPicker(message, {{team, true}, {refused, false}, {source, false}},
                         QStringLiteral("  look at this  "));
    // The refused chat sits in the middle, so this also shows that one failure does not stop the
    // chats after it.
    EXPECT_EQ(forwardOrder(), (QStringList{source, refused, team})) << "direct section first, one after another";
    ASSERT_EQ(forwarded.size(), 1);
    // The report names only the chats that were reached: the refused one is in neither list,
    // although it was chosen.
    EXPECT_EQ(forwarded.first().directIds, QStringList{source});
    EXPECT_EQ(forwarded.first().groupIds, QStringList{team});
    EXPECT_EQ(forwarded.first().messageId, message->id);
    // The spaces typed around the note are trimmed before it is sent.
    EXPECT_EQ(forwarded.first().note, QStringLiteral("look at this"));
    // One failure among three chats gives a single toast, and it is the error and not "Message
    // forwarded".
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown.first(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(requestCount("POST", messagesPath(refused)), 0) << "no note where the forward failed";

    // Bob sees each forward with the note right after it.
    for (const auto& [what, messages] :
         {std::pair{"direct", std::function<QList<ChatMessage>()>([&] { return bobDirect->messages(); })},
          std::pair{"group", std::function<QList<ChatMessage>()>([&] { return bobTeam->messages(); })}}) {
        // The direct chat ends with three messages (original, forward, note) and the group with
        // two, so the lower limit of 2 fits both. Once the note is last, the forward must be the
        // entry before it.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QList<ChatMessage> list = messages();
                return list.size() >= 2 && list.last()->content == QStringLiteral("look at this");
            },
            kLong))
            << what;
        const QList<ChatMessage> list = messages();
        EXPECT_TRUE(list.at(list.size() - 2).isForwarded()) << what;
        EXPECT_EQ(list.at(list.size() - 2)->content, QStringLiteral("pass it on")) << what;
        EXPECT_FALSE(list.last().isForwarded()) << what << ": the note is a message of its own";
    }

    toasts.shown.clear();
    // An empty input counts as no note, so the callback gets an empty optional.
    forwardThroughPicker(message, {{team, true}}, QString());
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Message forwarded")});
    ASSERT_EQ(forwarded.size(), 2);
    EXPECT_FALSE(forwarded.last().note.has_value());

    // The forward goes through but its note does not: the chat counts as
    // reached, and the toast says what went wrong instead of "Message forwarded".
    toasts.shown.clear();
    // The note is posted to the chat's plain messages path, while the forward goes to the path
    // ending in "/forward". Failing the first leaves the forward itself untouched.
    failNext("POST", messagesPath(team));
    forwardThroughPicker(message, {{team, true}}, QStringLiteral("a note that fails"));
    ASSERT_EQ(forwarded.size(), 3);
    EXPECT_EQ(forwarded.last().groupIds, QStringList{team});
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("the server could not do it")});

    toasts.shown.clear();
    forwardThroughPicker(message, {{refused, false}}, QStringLiteral("lost"));
    // Still the three reports from before. The callback is skipped when both lists would be empty.
    EXPECT_EQ(forwarded.size(), 3) << "a forward that reached no chat tells nobody";
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_NE(toasts.shown.first(), QStringLiteral("Message forwarded"));

    // Closed picker: nothing is sent.
    const qsizetype before = forwardOrder().size();
    auto closing = actions->forwardMessage(message);
    ForwardPicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = qobject_cast<ForwardPicker*>(router->topPage())); }, kLong));
    // A chat is selected before closing, so that cancelling is what prevents the forward and not
    // an empty choice.
    picker->toggleGroup(team);
    picker->cancel();
    runTask(std::move(closing), kLong);
    EXPECT_EQ(forwardOrder().size(), before);
    EXPECT_EQ(forwarded.size(), 3);
}

}  // namespace
