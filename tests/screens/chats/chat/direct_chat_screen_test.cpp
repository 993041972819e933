// The direct chat page over a live chat of two signed-in clients against the
// reference server, offscreen at 1280 x 720 on the manual clock: the
// composer's send and its refusal, replies to one's own messages, the failed
// open with its Retry, the options at their row, edit mode and its cancel,
// copying, the start-up and tear-down order, the typing mark at dispose, the
// lifecycle's stop of voice playback, the route, and the page's screenshots.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/route_table.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_menu_items.h"
#include "lib/media/voice_audio_player.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/chat_screen_routes.h"
#include "lib/screens/chats/chat/composer_buttons.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/jump_to_latest_button.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/message_options_sheet.h"
#include "lib/screens/chats/chat/stranger_banner.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/tenant_chat_background_store.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The ceiling for the waits and tasks below. The tests wait on conditions, such as sending()
// turning false, so raising this only delays the report of a failure.
constexpr auto kLong = std::chrono::seconds(15);

// Builds a message that exists only in the test and never reaches the server. The edit runs after
// the defaults are filled in, so it can replace them, as the copy test does when it turns TEXT
// into IMAGE. Messages made here share one id, so don't look them up by it.
ChatMessage messageWith(const QString& content, std::function<void(ChatMessage::Fields&)> edit = {})
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m-local");
    f.content = content;
    f.type = QStringLiteral("TEXT");
    // Calling an empty std::function throws, and the default argument is an empty one.
    if (edit)
        edit(f);
    return ChatMessage(std::move(f));
}

class DirectChatScreenTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        // Language and theme are app-wide and outlive a test, so each test sets them afresh
        // instead of inheriting what the one before it left.
        setLanguage(QStringLiteral("en"));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The global hook and the toast presenter now point at members of this fixture. TearDown
        // sets both back to null, or the next user would follow a dangling pointer.
        setDialogHooks(&dialogs);
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The page goes first, because its disposal still reports steps to the fixture. Tests that
        // have already deleted their page leave the QPointer null, and deleting null does nothing.
        delete page.data();
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        // The window takes its remaining child widgets with it, and the base class is torn down
        // last, in the reverse order of SetUp.
        window.reset();
        TwoClientChatTest::TearDown();
    }
    static void setLanguage(const QString& code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    // Records the friendship on the server. That is separate from the relationship given to
    // argsFor(), which is only what the page is told when it opens, so a test should keep the two
    // in step.
    void befriend() { world.seed(QJsonObject{{"friends", QJsonArray{QJsonObject{{"a", aliceId}, {"b", bobId}}}}}); }

    // The services a page needs, taken from one client. The client, the lifecycle, the clock and
    // the step log are passed by pointer, so a page built with them must be deleted before they
    // are.
    DirectChatScreenServices servicesOf(ChatClient& client)
    {
        DirectChatScreenServices services;
        ChatClient* own = &client;
        // A factory and not a ready view model, so that every page opened in one test starts with
        // its own. It captures a pointer to the client, not the reference parameter of this
        // function.
        services.newViewModel = [own] { return own->newDirectChat(); };
        services.chatRepository = client.chat;
        services.remarks = client.remarks;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        services.onStep = [this](const QString& name) { steps << name; };
        return services;
    }
    // Route arguments as a chat list would pass them. The peer is Bob unless another client is
    // given. An empty conversationId leaves args.conversationId unset, so the page must first ask
    // the server for the conversation; the failed open tests rely on this.
    DirectChatRouteArgs argsFor(const QString& conversationId, const QString& peerName = QStringLiteral("Bob"),
                                ChatClient* peer = nullptr,
                                std::optional<QString> relationship = QStringLiteral("FRIEND"))
    {
        DirectConversation::Fields f;
        f.id = conversationId;
        f.relationship = relationship;
        f.peer = (peer ? peer : bob.get())->asPeer(peerName);
        DirectChatRouteArgs args;
        args.conversation = DirectConversation(f);
        if (!conversationId.isEmpty())
            args.conversationId = conversationId;
        return args;
    }
    // Alice's page on the conversation, loaded and with her socket up.
    DirectChatScreen* openPage(const QString& conversationId, DirectChatScreenServices services = {},
                               const QString& relationship = QStringLiteral("FRIEND"))
    {
        // Only the view model factory is checked, and without it the whole struct is replaced. A
        // test that wants one special service must therefore start from servicesOf() and change
        // that field; setting the field on an empty struct would lose it here.
        if (!services.newViewModel)
            services = servicesOf(*alice);
        page = new DirectChatScreen(argsFor(conversationId, QStringLiteral("Bob"), nullptr, relationship),
                                    std::move(services), window.get());
        layout->addWidget(page);
        page->show();
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and can't
        // be used in a function that returns one. After a timeout the helper carries on, and the
        // test fails at its end.
        EXPECT_TRUE(waitUntil(
            [&] { return !page->viewModel()->loading() && page->viewModel()->myUserId().has_value(); }, kLong));
        // Without the live socket, what the peer sends and types would not reach this page while
        // the test runs.
        runTask(alice->chat->ensureSocketConnected(), kLong);
        settle();
        flush();
        return page;
    }
    // The order matters: pending events may still change the list model, the model then passes on
    // what it has gathered, and only then is the viewport laid out. Row rectangles and offsets
    // read before this can belong to the previous state. It needs an open page.
    void flush()
    {
        QCoreApplication::processEvents();
        page->listModel()->flush();
        page->list()->layoutViewport();
    }
    // Bob's side of the chat as a bare view model, without a page. The caller must keep the
    // returned pointer for as long as Bob should be listening. The arguments name Alice as the
    // peer, because the conversation is seen from his side.
    std::shared_ptr<ChatDetailViewModel> openBobs(const QString& id)
    {
        auto vm = bob->newDirectChat();
        vm->open(DirectConversation(argsFor(id, QStringLiteral("Alice"), alice.get()).conversation), id, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        runTask(bob->chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }
    // Replaces the whole text and puts the caret at its end without any key events. Use
    // QTest::keyClicks where the typing itself is under test.
    void type(const QString& text) { page->textController()->setValue(ComposerValue::withCaret(text, text.size())); }
    // Goes through the editor's own key handling, so it also covers the way from the Enter key to
    // the send.
    void pressEnter() { QTest::keyClick(page->composer()->textInput()->editor(), Qt::Key_Return); }
    // The first match in list order wins when several messages have the same text. The result is a
    // copy, so it stays usable after the list changes.
    static std::optional<ChatMessage> byContent(const QList<ChatMessage>& messages, const QString& content)
    {
        for (const ChatMessage& m : messages) {
            if (m->content == content)
                return m;
        }
        return std::nullopt;
    }
    // Hidden sheets may still be children of the window, so being found is not enough: only a
    // visible one counts. Null means that no sheet is open.
    MessageOptionsSheet* shownSheet() const
    {
        for (MessageOptionsSheet* sheet : window->findChildren<MessageOptionsSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    // Grabs the whole window, not just the page, so whatever is shown over the page inside it is
    // in the picture. The name is the middle of the file name: "normal_dark_zh" becomes
    // direct_chat_screen_normal_dark_zh.png.
    void save(const QString& name)
    {
        window->grab().save(screenshotFolder() + QStringLiteral("/direct_chat_screen_") + name +
                            QStringLiteral(".png"));
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    // Turns null by itself when the page is deleted, by a test or along with its parent, which is
    // what lets TearDown delete it without asking.
    QPointer<DirectChatScreen> page;
    WidgetDialogHooks dialogs;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    // Names reported by the page's onStep, in order. Every page built with servicesOf() appends
    // here, so a test that checks one phase clears the list first.
    QStringList steps;
};

// ---------------------------------------------------------------- send

TEST_F(DirectChatScreenTest, EnterSendsOneMessageThePeerReceivesAndASecondPressDoesNothing)
{
    befriend();
    const QString id = addDirectConversation();
    auto bobs = openBobs(id);
    openPage(id);
    // The spaces around the text are there to be trimmed: Bob must receive "hello Bob", and that
    // is also the text counted at the end.
    type(QStringLiteral("  hello Bob "));
    pressEnter();
    // Read with no wait after the key press, so the flag must already be up when the key handler
    // returns. The second Enter and the direct onSend call then both fall into the running send.
    EXPECT_TRUE(page->sending());
    pressEnter();
    page->composer()->config().onSend();

    // Waiting for Bob's copy proves the delivery, which a cleared composer alone would not.
    ASSERT_TRUE(waitUntil([&] { return byContent(bobs->messages(), QStringLiteral("hello Bob")).has_value(); }, kLong));
    settle();
    EXPECT_FALSE(page->sending());
    EXPECT_EQ(page->textController()->text(), QString());
    EXPECT_EQ(requestCount(QStringLiteral("POST"), messagesPath(id)), 1);
    int mine = 0;
    // Each comparison adds 0 or 1. A total of 1 shows that the pending message was replaced by the
    // server's copy and does not stand beside it.
    for (const ChatMessage& m : page->viewModel()->messages())
        mine += m->content == QStringLiteral("hello Bob");
    EXPECT_EQ(mine, 1);
}

TEST_F(DirectChatScreenTest, ARefusedSendKeepsTheTextAndToasts)
{
    befriend();
    const QString id = addDirectConversation();
    openPage(id);
    // A refusal that carries neither a message nor a known code.
    hold(QStringLiteral("POST"), messagesPath(id), 0, 422, QJsonObject{{"code", "NOT_A_KNOWN_CODE"}});
    type(QStringLiteral("keep me"));
    // The send ends as a failure, so the text must outlive it for a second try. With nothing
    // usable in the refusal, the toast has to be the page's own fallback.
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return !page->sending(); }, kLong));
    settle();
    EXPECT_EQ(page->textController()->text(), QStringLiteral("keep me"));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Message not sent. Tap send to try again.")});
    // Blank text sends nothing and shows nothing.
    type(QStringLiteral("   "));
    pressEnter();
    settle();
    // The refused request is the one counted here, so the blank text added none. Likewise the
    // single toast is still the one from the refusal.
    EXPECT_EQ(requestCount(QStringLiteral("POST"), messagesPath(id)), 1);
    EXPECT_EQ(toasts.shown.size(), 1);
}

TEST_F(DirectChatScreenTest, AReplyToOnesOwnMessageNamesYouAndToThePeersNamesThePeer)
{
    befriend();
    const QString id =
        addDirectConversation(QJsonArray{says(aliceId, QStringLiteral("mine")), says(bobId, QStringLiteral("his"))});
    openPage(id);
    const std::optional<ChatMessage> mineFound = byContent(page->viewModel()->messages(), QStringLiteral("mine"));
    const std::optional<ChatMessage> hisFound = byContent(page->viewModel()->messages(), QStringLiteral("his"));
    ASSERT_TRUE(mineFound && hisFound);
    // Kept as copies, because the sends in the loop change the list these were found in.
    const ChatMessage mine = *mineFound;
    const ChatMessage his = *hisFound;
    struct Case {
        const char* language;
        ChatMessage target;
        const char* text;
        QString name;
    };
    const QList<Case> cases = {{"en", mine, "re mine", QStringLiteral("You")},
                               {"zh", mine, "回复自己", QStringLiteral("你")},
                               {"en", his, "re his", QStringLiteral("Bob")}};
    // The language changes while the page stays open, so the "You" in a reply must be worked out
    // when the reply is made. A name fixed when the page opened would fail the second case, which
    // expects 你.
    for (const Case& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        page->reply(c.target);
        EXPECT_EQ((*page->replyTarget())->id, c.target->id);
        // The pending message shows the name until the server's copy replaces it.
        hold(QStringLiteral("POST"), messagesPath(id), 600);
        type(QString::fromUtf8(c.text));
        pressEnter();
        // No wait comes before this lookup: the pending message must be in the list when
        // pressEnter() returns. The hold above keeps the server's answer away while its reply id
        // and name are read.
        const std::optional<ChatMessage> sent = byContent(page->viewModel()->messages(), QString::fromUtf8(c.text));
        ASSERT_TRUE(sent.has_value()) << c.text;
        EXPECT_EQ((*sent)->replyToId(), c.target->id) << c.text;
        EXPECT_EQ((*sent)->replySenderName(), c.name) << c.text;
        ASSERT_TRUE(waitUntil([&] { return !page->sending(); }, kLong));
        settle();
        EXPECT_FALSE(page->replyTarget().has_value()) << "a sent reply clears the target";
    }
}

TEST_F(DirectChatScreenTest, AStagedFileIsKeptAndNothingIsSent)
{
    befriend();
    const QString id = addDirectConversation();
    openPage(id);
    page->viewModel()->stageAttachment(QByteArray("%PDF-1.4"), QStringLiteral("application/pdf"),
                                       QStringLiteral("plan.pdf"));
    type(QStringLiteral("with a file"));
    // Awaits the send handler itself instead of pressing Enter. Once it has finished, a count of
    // zero requests means that none was made, not that one is still to come.
    runTask(page->onSendPressed(), kLong);
    settle();
    EXPECT_TRUE(page->viewModel()->stagedAttachment().has_value());
    EXPECT_EQ(page->textController()->text(), QStringLiteral("with a file"));
    EXPECT_EQ(requestCount(QStringLiteral("POST"), messagesPath(id)), 0);
}

// ---------------------------------------------------------------- states

TEST_F(DirectChatScreenTest, AFailedOpenShowsOnlyTheTopBarAndTheErrorStateAndASecondRetryStartsNothing)
{
    befriend();
    const QString path = QStringLiteral("/api/conversations/direct");
    hold(QStringLiteral("POST"), path, 0, 500, QJsonObject{{"message", "Server is resting"}});
    // Built by hand, because openPage() expects an open that succeeds. The empty id makes the page
    // resolve the conversation with a POST, and that is the request refused above.
    page = new DirectChatScreen(argsFor(QString()), servicesOf(*alice), window.get());
    layout->addWidget(page);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->conversationResolveFailed(); }, kLong));
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->topBar()->isVisible());
    EXPECT_TRUE(page->errorState()->isVisible());
    EXPECT_FALSE(page->messageArea()->isVisible());
    EXPECT_FALSE(page->composer()->isVisible());
    EXPECT_FALSE(page->strangerBanner()->isVisible());
    EXPECT_EQ(page->errorText()->text(), QStringLiteral("Server is resting"));
    // Read here and not assumed to be 1, so the later check counts only what the two clicks
    // caused.
    const int before = requestCount(QStringLiteral("POST"), path);
    // This hold only slows the answer and gives no error. The second click therefore lands while
    // the first retry is under way, and the retry can then succeed.
    hold(QStringLiteral("POST"), path, 1500);
    auto* retry = qobject_cast<QAbstractButton*>(page->errorRetryButton());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->hasConversation(); }, kLong));
    settle();
    EXPECT_EQ(requestCount(QStringLiteral("POST"), path), before + 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->errorState()->isVisible());
    EXPECT_TRUE(page->composer()->isVisible());
}

// ---------------------------------------------------------------- options, edit, copy

TEST_F(DirectChatScreenTest, OptionsOpenAtTheRowAndNotForARowThatIsNotLaidOut)
{
    befriend();
    QJsonArray seeded;
    for (int i = 0; i < 40; ++i)
        seeded.append(says(i % 2 ? aliceId : bobId, QStringLiteral("line %1").arg(i)));
    const QString id = addDirectConversation(seeded);
    openPage(id);
    const QList<ChatMessage>& messages = page->viewModel()->messages();
    ASSERT_GE(messages.size(), 15);
    // The page may load fewer than the 40 seeded messages, so the ends are taken from what it
    // holds and not from the seed.
    const ChatMessage newest = messages.last();
    const ChatMessage oldest = messages.first();

    // The oldest loaded row lies screens above: nothing opens.
    page->openMessageOptions(oldest, page->messageKeyFor(oldest->id));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSheet(), nullptr);
    // A real message with a key that no row has: the row is looked up by the key, and the message
    // alone is not enough to open the sheet.
    page->openMessageOptions(newest, QStringLiteral("no-such-row"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSheet(), nullptr);

    page->openMessageOptions(newest, page->messageKeyFor(newest->id));
    MessageOptionsSheet* sheet = nullptr;
    // The assignment inside the condition is intended: it keeps the sheet that ended the wait, and
    // a null pointer counts as not yet.
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet()); }, kLong));
    const int position = page->listModel()->positionOfMessage(newest->id);
    // The sheet is given just the visible part of the row, in window coordinates. A row 60 high
    // that starts 20 above the viewport's top would give a rectangle 40 high starting at the
    // viewport's edge.
    const QRect inViewport = page->list()->rowRect(position).intersected(page->list()->viewport()->rect());
    const QRect expected(page->list()->viewport()->mapTo(window.get(), inViewport.topLeft()), inViewport.size());
    EXPECT_EQ(sheet->inputs().rowRect, expected);
    EXPECT_EQ(sheet->inputs().message->id, newest->id);
    sheet->dismiss();
    settle();
}

TEST_F(DirectChatScreenTest, CancellingAnEditRestoresTheExactTextAndReplyTarget)
{
    befriend();
    const QString id = addDirectConversation(QJsonArray{says(bobId, QStringLiteral("question"))});
    openPage(id);
    // Sent through the page, so that the server holds a message of Alice's own that the edit rule
    // accepts. The seeded question is Bob's and serves as the one it refuses.
    type(QStringLiteral("an answer"));
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return !page->sending(); }, kLong));
    settle();
    const std::optional<ChatMessage> questionFound =
        byContent(page->viewModel()->messages(), QStringLiteral("question"));
    const std::optional<ChatMessage> answerFound =
        byContent(page->viewModel()->messages(), QStringLiteral("an answer"));
    ASSERT_TRUE(questionFound && answerFound);
    const ChatMessage question = *questionFound;
    const ChatMessage answer = *answerFound;
    ASSERT_TRUE(page->viewModel()->canEdit(answer));

    // Leading and doubled spaces and a line break make any trimming or tidying of the saved draft
    // show up as a difference.
    const QString draft = QStringLiteral("  half a draft\n with  spaces ");
    type(draft);
    // The reply is chosen before the edit begins, so beginEdit() has both a draft and a target to
    // put aside. Entering edit mode swaps in the message's text and hides the target.
    page->reply(question);
    page->beginEdit(answer);
    EXPECT_EQ((*page->editingMessage())->id, answer->id);
    EXPECT_EQ(page->textController()->text(), QStringLiteral("an answer"));
    EXPECT_FALSE(page->replyTarget().has_value());
    // While editing the panel toggles do nothing.
    page->toggleEmoji();
    EXPECT_FALSE(page->emojiOpen());
    // Not the peer's message: the edit rule refuses it.
    page->cancelEdit();
    page->beginEdit(question);
    EXPECT_FALSE(page->editingMessage().has_value());
    // Checked after both the cancel and the refused beginEdit(), so it covers two things: the
    // cancel brought the draft back, and the refusal left it alone.
    EXPECT_EQ(page->textController()->text(), draft);
    ASSERT_TRUE(page->replyTarget().has_value());
    EXPECT_EQ((*page->replyTarget())->id, question->id);
    EXPECT_EQ(page->textController()->value().selectionBase, draft.size());

    // A refused edit stays in edit mode with the fallback toast.
    page->beginEdit(answer);
    type(QStringLiteral("not this time"));
    hold(QStringLiteral("PATCH"), QStringLiteral("/api/messages/") + answer->id, 0, 422,
         QJsonObject{{"code", "NOT_A_KNOWN_CODE"}});
    toasts.shown.clear();
    // Awaited to its end, so edit mode being still on afterwards is the outcome of the refusal and
    // not a moment in the middle of the request.
    runTask(page->onEditSubmitted(), kLong);
    settle();
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Couldn't edit this message")});
    EXPECT_EQ((*page->editingMessage())->id, answer->id);
    EXPECT_FALSE(page->editBusy());
    EXPECT_EQ(page->textController()->text(), QStringLiteral("not this time"));
    // Brings the draft back before the next edit. The following beginEdit() then puts the draft
    // aside, and that is what the last checks expect to find again.
    page->cancelEdit();

    // A successful edit also ends edit mode with the draft back.
    page->beginEdit(answer);
    type(QStringLiteral("a better answer"));
    runTask(page->onEditSubmitted(), kLong);
    settle();
    EXPECT_FALSE(page->editingMessage().has_value());
    EXPECT_EQ(page->textController()->text(), draft);
    EXPECT_EQ((*page->replyTarget())->id, question->id);
    EXPECT_EQ(page->viewModel()->messages().last()->content, QStringLiteral("a better answer"));
}

TEST_F(DirectChatScreenTest, CopyTakesTheTextWithItsQuoteOrTheFileName)
{
    befriend();
    const QString id = addDirectConversation();
    openPage(id);
    struct Case {
        const char* language;
        ChatMessage message;
        QString copied;  // empty: nothing copied
    };
    // A reply is copied as a heading, the quoted text, an empty line and the message itself. The
    // samples set no name for the quoted sender, and the heading names Bob, the page's peer.
    // Without text the file name is taken, and with neither nothing is copied.
    const QList<Case> cases = {
        {"en", messageWith(QStringLiteral("sure"), [](auto& f) { f.setReplyContent(QStringLiteral("lunch?")); }),
         QStringLiteral("Replying to Bob\nlunch?\n\nsure")},
        {"zh", messageWith(QStringLiteral("好"), [](auto& f) { f.setReplyContent(QStringLiteral("吃饭？")); }),
         QStringLiteral("回复 Bob\n吃饭？\n\n好")},
        {"en", messageWith(QStringLiteral("plain")), QStringLiteral("plain")},
        {"en",
         messageWith(QString(),
                     [](auto& f) {
                         f.type = QStringLiteral("IMAGE");
                         f.setFileName(QStringLiteral("beach.jpg"));
                     }),
         QStringLiteral("beach.jpg")},
        {"en", messageWith(QString(), [](auto& f) { f.type = QStringLiteral("IMAGE"); }), QString()},
    };
    for (const Case& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        // A known text on the clipboard tells "left alone" apart from "overwritten with nothing"
        // in the last case.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        toasts.shown.clear();
        page->copyMessageText(c.message);
        if (c.copied.isEmpty()) {
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
            EXPECT_TRUE(toasts.shown.isEmpty());
        } else {
            EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
            // The expected toast is asked for after the language was set, so the same line holds
            // for the English and the Chinese cases.
            EXPECT_EQ(toasts.shown, QStringList{DirectChatScreen::copiedText()});
        }
    }
}

TEST_F(DirectChatScreenTest, PanelsFlipOneAtATimeAndTheMenuWaitsForTheFeatureFlags)
{
    befriend();
    const QString id = addDirectConversation();
    openPage(id);
    // No feature flags: both wallet entries are hidden and the menu stays shut.
    EXPECT_EQ(page->composer()->config().hiddenAttachmentEntries,
              (QSet<AttachmentMenuItem>{AttachmentMenuItem::redEnvelope, AttachmentMenuItem::transferMoney}));
    page->toggleAttachments();
    EXPECT_FALSE(page->attachmentsOpen());

    page->composer()->textInput()->editor()->setFocus();
    page->toggleEmoji();
    EXPECT_TRUE(page->emojiOpen());
    // The page's own flag and the config it hands to the composer are checked together, since the
    // composer draws from the config and could lag behind.
    EXPECT_TRUE(page->composer()->config().emojiOpen);
    page->closePanels();
    EXPECT_FALSE(page->emojiOpen());
    EXPECT_FALSE(page->composer()->config().emojiOpen);
    // Closing with nothing open must stay closed; a version that toggled would open the panel
    // here.
    page->closePanels();
    EXPECT_FALSE(page->emojiOpen());
}

TEST_F(DirectChatScreenTest, FocusingTheComposerNearTheNewestEdgeScrollsToTheNewest)
{
    befriend();
    QJsonArray seeded;
    for (int i = 0; i < 30; ++i)
        seeded.append(says(i % 2 ? aliceId : bobId, QStringLiteral("line %1").arg(i)));
    const QString id = addDirectConversation(seeded);
    openPage(id);
    struct Case {
        qint64 offset;
        qint64 after;
    };
    // The far case first: the near one's scroll to the newest settles over
    // the next frames, which a slow run may still be showing afterwards.
    for (const Case& c : {Case{250, 250}, Case{60, 0}}) {
        page->composer()->textInput()->editor()->clearFocus();
        page->list()->setOffset(c.offset);
        flush();
        page->onComposerFocus(true);
        flush();
        EXPECT_EQ(page->list()->offset(), c.after) << c.offset;
    }
}

// ---------------------------------------------------------------- start-up, tear-down, lifecycle

TEST_F(DirectChatScreenTest, StartUpAndTearDownRunInOrderAndDisposeSendsTypingFalse)
{
    befriend();
    const QString id = addDirectConversation();
    auto bobs = openBobs(id);
    openPage(id);
    EXPECT_EQ(steps, (QStringList{"services", "features", "wallpaper", "viewModel", "bindWallpaper", "listeners",
                                  "lifecycle"}));
    // Cleared so that the second list holds the tear-down steps alone.
    steps.clear();

    // Real key presses, and the page is deleted only after Bob has seen the typing mark. Otherwise
    // its disappearance below would prove nothing.
    QTest::keyClicks(page->composer()->textInput()->editor(), QStringLiteral("typing"));
    ASSERT_TRUE(waitUntil([&] { return bobs->typingUserId() == aliceId; }, kLong));
    delete page.data();
    EXPECT_EQ(steps, (QStringList{"cancelPrefetches", "lifecycle", "voiceRecording", "voicePlayback", "listeners",
                                  "viewModel", "controllers"}));
    // Bob's typing line goes away at once, not when its timer runs out.
    ASSERT_TRUE(waitUntil([&] { return !bobs->typingUserId().has_value(); }, kLong));
}

TEST_F(DirectChatScreenTest, MinimisingStopsVoicePlaybackAndLosingTheFocusDoesNot)
{
    befriend();
    const QString id = addDirectConversation();
    // The controller itself follows a lifecycle that never changes, so only
    // the page stops it here.
    ScriptedLifecycleSource still;
    VoicePlaybackOptions options;
    options.lifecycle = &still;
    // Nothing is played in this test. The controller's generation number serves as the sign: it
    // must stay the same while only the focus moves and grow once the page has stopped playback.
    auto playback =
        std::make_shared<VoicePlaybackController>(nullptr, std::make_unique<ModuleVoiceAudioPlayer>(&clock), options);
    WindowLifecycleSource windowLifecycle;
    DirectChatScreenServices services = servicesOf(*alice);
    services.voicePlayback = playback;
    services.lifecycle = &windowLifecycle;
    openPage(id, std::move(services));
    // The native handle exists only once the window has been created, which the show() in SetUp
    // has seen to.
    windowLifecycle.setWindow(window->windowHandle());
    const quint64 before = playback->generation();

    // Another window takes the focus: the chat stays resumed.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(windowLifecycle.state(), AppLifecycleState::Resumed);
    EXPECT_EQ(playback->generation(), before);

    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return windowLifecycle.state() == AppLifecycleState::Paused; }, kLong));
    settle();
    EXPECT_GT(playback->generation(), before);
    window->showNormal();
    QCoreApplication::processEvents();
    // The page holds a pointer to windowLifecycle, a local of this test, so it must go before the
    // end of the scope. Leaving it to TearDown would be too late.
    delete page.data();
    settle();
}

TEST_F(DirectChatScreenTest, ARemarkChangeRenamesThePeerOnThePage)
{
    befriend();
    const QString id = addDirectConversation();
    openPage(id);
    EXPECT_EQ(userDisplayName(page->topBar()->config().peer), QStringLiteral("Bob"));
    // The page is not reloaded: the change in the shared remarks has to reach the top bar and the
    // composer by itself. Setting the remark to nullopt takes it away, and the peer's own name
    // returns.
    alice->remarks->setRemark(bobId, QStringLiteral("Bobby"));
    ASSERT_TRUE(
        waitUntil([&] { return userDisplayName(page->topBar()->config().peer) == QStringLiteral("Bobby"); }, kLong));
    EXPECT_EQ(userDisplayName(page->composer()->config().conversation->peer), QStringLiteral("Bobby"));
    alice->remarks->setRemark(bobId, std::nullopt);
    ASSERT_TRUE(
        waitUntil([&] { return userDisplayName(page->topBar()->config().peer) == QStringLiteral("Bob"); }, kLong));
}

// ---------------------------------------------------------------- route

TEST_F(DirectChatScreenTest, TheChatDetailRouteBuildsThePage)
{
    befriend();
    const QString id = addDirectConversation();
    auto& locator = ServiceLocator::instance();
    ChatClient* own = alice.get();
    // The route gets no services from this test, so the view model is offered through the shared
    // locator. The factory holds a pointer to this test's client and is therefore unregistered at
    // the end.
    locator.registerFactory<ChatDetailViewModel>([own] { return own->newDirectChat(); });
    auto* router = new AppRouter(window.get());
    router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
    installChatScreenRoutes(*router);
    layout->addWidget(router);
    router->go(QStringLiteral("/chats"));
    // Started detached, because the test must go on while the page is up. The lambda takes the
    // router and the arguments as parameters and captures nothing: parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    startDetached(
        [](QPointer<AppRouter> r, DirectChatRouteArgs args) -> QCoro::Task<void> {
            const QString location = QStringLiteral("/chat-detail");
            const QVariant extra = QVariant::fromValue(args);
            co_await r->push(location, extra);
        }(router, argsFor(id)),
        QStringLiteral("test"), QStringLiteral("push"));
    QCoreApplication::processEvents();
    auto* shown = qobject_cast<DirectChatScreen*>(router->topPage());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shown->viewModel()->loading(); }, kLong));
    EXPECT_EQ(shown->viewModel()->effectiveConversationId(), id);
    // Popped and settled before the router is deleted, so the pending push can finish while its
    // router still exists. This page is not the fixture's `page`, so the router is deleted here
    // too.
    router->pop();
    settle();
    delete router;
    locator.unregister<ChatDetailViewModel>();
}

// ---------------------------------------------------------------- wallpaper

QCoro::Task<TenantInfo> tenantOf(std::shared_ptr<ApiClient> api)
{
    auto call = api->getMyTenant();
    co_return co_await std::move(call);
}

TEST_F(DirectChatScreenTest, TheBackdropDrawsTheOrganizationBackgroundWhileOneIsSetElseTheChatsWallpaper)
{
    befriend();
    const QString id = addDirectConversation();
    const auto wallpapers = std::make_shared<ChatWallpaperRepository>(bob->conversations);
    // Set through Bob's client and expected on Alice's page, so the wallpaper has to come from the
    // server and not from anything local to her.
    runTask(wallpapers->setConversationWallpaper(id, QStringLiteral("wp-1")), kLong);
    const std::shared_ptr<ApiClient> api = alice->api;
    TenantRecordFetch fetch = [api] { return tenantOf(api); };
    const auto organization = std::make_shared<TenantChatBackgroundStore>(std::move(fetch), nullptr, alice->socket);
    runTask(organization->start(), kLong);
    const auto controller = std::make_shared<ConversationWallpaperController>(
        nullptr, std::make_shared<ChatWallpaperRepository>(alice->conversations), alice->socket, organization);
    DirectChatScreenServices services = servicesOf(*alice);
    // Hands out the one controller made above, which is already tied to the organization store,
    // instead of a new one per call.
    services.newWallpaper = [controller] { return controller; };
    openPage(id, services);
    const QString own = QStringLiteral("/static/wallpapers/wp-1.jpg");
    ASSERT_TRUE(waitUntil([&] { return page->backdrop()->imageSource() == own; }, kLong))
        << "the bind with the conversation's id fetches its wallpaper";

    const QString background = QStringLiteral("/api/files/organization-background");
    // Changes the background on the server while the page is open; a null url removes it. The page
    // must follow both ways: the organization's image covers the chat's own wallpaper, and after
    // the removal that wallpaper returns.
    const auto set = [&](const QJsonValue& url) {
        admin.call("POST", QStringLiteral("/__admin/tenant/chat-background"),
                   QJsonObject{{QStringLiteral("scope"), scope},
                               {QStringLiteral("chatBackgroundUrl"), url},
                               {QStringLiteral("userIds"), QJsonArray{aliceId}}});
    };
    set(background);
    ASSERT_TRUE(waitUntil([&] { return page->backdrop()->imageSource() == background; }, kLong));
    set(QJsonValue::Null);
    ASSERT_TRUE(waitUntil([&] { return page->backdrop()->imageSource() == own; }, kLong));
    organization->stop();
}

// ---------------------------------------------------------------- screenshots

TEST_F(DirectChatScreenTest, ScreenshotsOfThePageInBothThemesAndLanguages)
{
    struct Case {
        const char* name;
        std::function<void()> seed;
    };
    const QString conversation =
        addDirectConversation(QJsonArray{says(bobId, QStringLiteral("Are we still on for Friday?")),
                                         says(aliceId, QStringLiteral("Yes — 7 pm at the usual place.")),
                                         says(bobId, QStringLiteral("Great, see you there 🎉"))});
    // The order matters, because the seeds stay on the server: the stranger case must come before
    // befriend() has run, and the block is added last.
    const QList<Case> cases = {
        {"stranger", [] {}},
        {"normal", [&] { befriend(); }},
        {"blocked",
         [&] {
             world.seed(QJsonObject{{"blocks", QJsonArray{QJsonObject{{"blocker", aliceId}, {"blocked", bobId}}}}});
         }},
    };
    for (const Case& c : cases) {
        c.seed();
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* language : {"en", "zh"}) {
                applyAppTheme(brightness);
                setLanguage(QString::fromLatin1(language));
                // The relationship handed to the page has to match what was just seeded, as it is
                // what the page starts from.
                openPage(conversation, {},
                         QString::fromLatin1(c.name) == QStringLiteral("stranger")  ? QStringLiteral("NONE")
                         : QString::fromLatin1(c.name) == QStringLiteral("blocked") ? QStringLiteral("BLOCKED")
                                                                                    : QStringLiteral("FRIEND"));
                QCoreApplication::processEvents();
                if (QString::fromLatin1(c.name) == QStringLiteral("stranger")) {
                    EXPECT_TRUE(page->strangerBanner()->isVisible());
                }
                if (QString::fromLatin1(c.name) == QStringLiteral("blocked")) {
                    EXPECT_NE(page->composer()->unblockButton(), nullptr);
                }
                save(QString::fromLatin1(c.name) + QLatin1Char('_') +
                     (brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                     QLatin1Char('_') + QString::fromLatin1(language));
                // Removed before the next look, so that the layout never holds two pages sharing
                // the window's height.
                delete page.data();
                settle();
            }
        }
    }
    // Up in the history, a message of the peer's counts on the button.
    befriend();
    QJsonArray many;
    for (int i = 0; i < 40; ++i)
        many.append(says(i % 3 ? bobId : aliceId, QStringLiteral("Message number %1 of a long evening").arg(i)));
    const QString longChat = addDirectConversation(many);
    auto bobs = openBobs(longChat);
    // Counts on across the four looks, so each message from Bob has a text of its own in this one
    // conversation.
    int sent = 0;
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            setLanguage(QString::fromLatin1(language));
            openPage(longChat);
            // Away from the newest edge, so that Bob's message is counted on the button instead of
            // simply coming into view.
            page->list()->setOffset(500);
            flush();
            auto sending =
                bobs->sendMessage(std::nullopt, std::nullopt, QStringLiteral("Are you there? %1").arg(++sent));
            EXPECT_TRUE(runTask(std::move(sending), kLong));
            // The count is 1 on every round although the messages add up, because each round opens
            // a new page that has seen only one arrive.
            ASSERT_TRUE(waitUntil([&] { return page->jumpButton()->state().count == 1; }, kLong));
            EXPECT_TRUE(page->jumpButton()->state().visible);
            // The button appears gradually, and a picture taken earlier could show it half faded
            // in.
            EXPECT_TRUE(waitUntil([&] { return page->jumpButton()->shownAmount() >= 1.0; }, kLong));
            save(QStringLiteral("history_") +
                 (brightness == Brightness::Dark ? QStringLiteral("dark_") : QStringLiteral("light_")) +
                 QString::fromLatin1(language));
            delete page.data();
            settle();
        }
    }

    // The failed open, on a page of its own for each look, with a peer
    // whose conversation no earlier page found.
    const QString carolId = world.addUsers({QStringLiteral("Carol")}).value(0);
    // One rule has to serve all four looks, so it must not be used up by the first. The empty body
    // gives the page no text of the server's to show.
    admin.addRule(scope, QJsonObject{{"method", "POST"},
                                     {"path", "/api/conversations/direct"},
                                     {"times", -1},
                                     {"respond", QJsonObject{{"status", 503}, {"body", QJsonObject()}}}});
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            setLanguage(QString::fromLatin1(language));
            DirectChatRouteArgs args = argsFor(QString());
            UserSummary::Fields carol;
            carol.id = carolId;
            carol.displayName = QStringLiteral("Carol");
            // argsFor() fills in Bob, whose conversation exists by now. The fields are copied out,
            // the peer is exchanged for Carol and the conversation is built again from them.
            DirectConversation::Fields target = args.conversation.fields();
            target.peer = UserSummary(carol);
            args.conversation = DirectConversation(target);
            page = new DirectChatScreen(args, servicesOf(*alice), window.get());
            layout->addWidget(page);
            page->show();
            ASSERT_TRUE(waitUntil([&] { return page->viewModel()->conversationResolveFailed(); }, kLong));
            settle();
            QCoreApplication::processEvents();
            EXPECT_TRUE(page->errorState()->isVisible());
            save(QStringLiteral("error_") +
                 (brightness == Brightness::Dark ? QStringLiteral("dark_") : QStringLiteral("light_")) +
                 QString::fromLatin1(language));
            delete page.data();
            settle();
        }
    }
    applyAppTheme(Brightness::Light);
}

}  // namespace
