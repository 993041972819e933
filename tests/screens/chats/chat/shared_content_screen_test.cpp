// "Media, files & links" on the router, offscreen at 1280 x 720, over a live
// chat of two signed-in clients against the reference server on the sealed
// transport: Alice sends, Bob browses. Tab labels from the counts read at
// opening, the first-shown state of a tab, paging near the end and the
// footer, the item menus, View in chat through both info pages, Open link
// through the launcher's allow-list, Save to device with its toasts, and
// screenshots of the three tabs in both themes and languages.
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/direct_chat_info_args.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/direct_chat_info_page.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/views/group_info_screen.h"
#include "lib/groups/views/groups_routes.h"
#include "lib/screens/chats/chat/chat_screen_routes.h"
#include "lib/screens/chats/chat/shared_content_screen.h"
#include "lib/screens/chats/chat/shared_content_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper limit handed to every wait and task run in this file. The delays set with hold, 300 and
// 400, are far shorter, so a held answer still arrives within it.
constexpr auto kLong = std::chrono::seconds(15);

// Writes an application-wide notifier, so the language outlives the call and the test. TearDown
// puts "en" back, because the expected texts in the other tests are English.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Sets the mode in the notifier and also applies the theme, so that both agree before the next
// page is built or grabbed. Like the language, this is global state that TearDown resets to light.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

// processEvents alone may leave objects released with deleteLater alive, because Qt ties their
// deletion to the event loop level they were posted from. Sending the DeferredDelete events by
// hand with a null receiver covers all objects of this thread; the second call then handles
// whatever the destructors posted.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The system's URL launcher, replaced for the test by a recorder.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this method by the name "open" given to setUrlHandler, so it has to
    // stay an invokable slot taking a QUrl. Renaming it breaks the recording at run time, not at
    // compile time.
    void open(const QUrl& url) { opened << url; }
};

// Lists refused schemes such as file and smb beside the launchable ones. If the screen ever let
// one through, the URL would land in the recorder and fail the test instead of starting a program
// on the machine. SetUp and TearDown walk the same list, so each handler set is also unset.
const char* const kSchemes[] = {"http", "https", "mailto", "file", "smb", "veskchat"};

// Hosts a router with the chat, contacts and group routes in a real window and browses as Bob,
// while the send helpers act as Alice. The helpers wait on conditions rather than sleeping, since
// pages and answers arrive through the event loop.
class SharedContentScreenTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because the repositories registered below come from its
        // signed-in client bob.
        TwoClientChatTest::SetUp();
        useLanguage("en");
        useTheme(Brightness::Light);
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
        // Registered before the first navigation, so that a page which looks up its repositories
        // in the locator finds Bob's. TearDown removes both again, as the locator is shared by the
        // whole process.
        ServiceLocator::instance().registerSingleton<ChatRepository>(bob->chat);
        ServiceLocator::instance().registerSingleton<ConversationRepository>(bob->conversations);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the router fills the whole 1280 x 720 window, which keeps the scroll
        // distances and the screenshots independent of the style's default margins.
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // An empty optional for every URL means that no navigation is diverted, so the routes can
        // be opened without any sign-in logic of the app.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installChatScreenRoutes(*router);
        installContactsRoutes(*router);
        installGroupsRoutes(*router);
        router->go(QStringLiteral("/chats"));
        setRouterHooks(router);
        // The controller is a process-wide singleton. Resetting it first drops what an earlier
        // test left behind, so toasts records only messages of this test.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Only the test with the group info page creates this view model, hence the null check.
        if (groupDetail)
            groupDetail->dispose();
        // The router is a child of the window and dies with it below, so the global hooks must let
        // go of the pointer first.
        setRouterHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        // Destroying the window takes the router and its pages along. Deferred deletions and
        // outstanding work are then finished before the repositories leave the locator and the
        // base class ends the clients.
        window.reset();
        flushDeletes();
        settle();
        ServiceLocator::instance().unregister<ChatRepository>();
        ServiceLocator::instance().unregister<ConversationRepository>();
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        useLanguage("en");
        useTheme(Brightness::Light);
        TwoClientChatTest::TearDown();
    }

    // Sends as Alice and returns only when the send has finished, so the order of the calls is the
    // order of the messages on the server. Tests rely on this when they address rows by index,
    // newest first.
    void send(const QString& conversationId, const QString& type, std::optional<QString> content,
              std::optional<QString> attachment = std::nullopt)
    {
        ChatSendOptions options;
        options.type = type;
        options.attachmentId = attachment;
        runTask(alice->chat->sendMessage(QUuid::createUuid().toString(QUuid::WithoutBraces), content, conversationId,
                                         std::nullopt, aliceId, options),
                kLong);
    }
    // Creates a file record owned by Alice and returns the id the server gave it. One name goes
    // in, so the id is the first entry of the "files" array in the answer.
    QString seedFile(const QString& name)
    {
        const QJsonObject seeded =
            world.seed(QJsonObject{{"files", QJsonArray{QJsonObject{{"ownerId", aliceId}, {"fileName", name}}}}});
        return seeded.value("files").toArray().at(0).toString();
    }
    // Alice's chat with Bob: `files` files, one picture without any
    // attachment, and the links.
    QString sharedChat(int files, const QStringList& linkTexts)
    {
        // All file messages share one attachment id; they are still separate messages and count
        // one by one. The links go last and in list order, so the last text of linkTexts becomes
        // the top row of the Links tab.
        const QString id = addDirectConversation();
        const QString pdf = seedFile(QStringLiteral("budget.xlsx"));
        for (int i = 0; i < files; ++i)
            send(id, "FILE", std::nullopt, pdf);
        send(id, "IMAGE", QStringLiteral("a picture"));
        for (const QString& text : linkTexts)
            send(id, "TEXT", text);
        return id;
    }
    QString sharedPath(const QString& conversationId) const
    {
        return QStringLiteral("/api/conversations/") + conversationId + QStringLiteral("/shared");
    }
    // Pushes the browser as the info pages do; `answer` gets its result.
    SharedContentScreen* open(const QString& conversationId)
    {
        // Emplacing replaces the task of an earlier push. A test that opens the browser several
        // times therefore runs the old answer to its end before calling this again, as the
        // screenshot loop does.
        answer.emplace(router->push(QStringLiteral("/shared-content"), QVariant(conversationId)));
        SharedContentScreen* screen = nullptr;
        // The cast gives null while another page is on top, so the wait ends exactly when the
        // browser is there. It is an EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value; after a timeout the caller gets null.
        EXPECT_TRUE(waitUntil([&] { return (screen = qobject_cast<SharedContentScreen*>(router->topPage())); }, kLong));
        return screen;
    }
    // Asks for both flags, because a tab that was loaded once stays so while a refresh runs. A
    // failed ASSERT in here leaves only this helper; the test body goes on with its next line.
    void waitLoaded(SharedContentScreen* screen, SharedKind kind)
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                return screen->viewModel().tabStateOf(kind).loaded && !screen->viewModel().tabStateOf(kind).loading;
            },
            kLong));
        QCoreApplication::processEvents();
    }
    QStringList tabLabels(SharedContentScreen* screen)
    {
        QStringList labels;
        for (int i = 0; i < screen->tabBar()->count(); ++i)
            labels << screen->tabBar()->tabText(i);
        return labels;
    }
    // A closed sheet can stay in the widget tree until its deferred deletion runs, so hidden ones
    // are skipped. Returns null when no sheet is visible.
    BottomSheetOverlay* openSheet()
    {
        for (auto* sheet : window->findChildren<BottomSheetOverlay*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
    // Gives an empty list when no sheet is open, so a comparison with the expected actions fails
    // with a readable message instead of following a null pointer.
    QStringList sheetActions()
    {
        QStringList texts;
        if (BottomSheetOverlay* sheet = openSheet()) {
            for (auto* button : sheet->findChildren<QPushButton*>())
                texts << button->text();
        }
        return texts;
    }
    // Checks the sheet and the button before clicking, and names the missing button in the
    // failure. The events processed afterwards let the sheet react before the caller looks at the
    // result.
    void tapSheet(const QString& objectName)
    {
        BottomSheetOverlay* sheet = openSheet();
        ASSERT_TRUE(sheet);
        auto* button = sheet->findChild<QPushButton*>(objectName);
        ASSERT_TRUE(button) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Closes with an empty answer, so no action is chosen, and flushes the deletions so that the
    // next openSheet cannot pick up the old sheet. Does nothing harmful when none is open.
    void dismissSheet()
    {
        if (BottomSheetOverlay* sheet = openSheet())
            sheet->close(QVariant());
        flushDeletes();
    }
    QToolButton* menuOf(QWidget* item) { return item->findChild<QToolButton*>(QStringLiteral("sharedItemMenu")); }

    LinkRecorder links;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent relation; do not delete it or use it after
    // window.reset().
    AppRouter* router = nullptr;
    RecordingToasts toasts;
    std::optional<QCoro::Task<QVariant>> answer;
    // Kept in the fixture rather than in the test body, so TearDown can dispose it even when an
    // ASSERT ends the test early.
    std::shared_ptr<GroupDetailViewModel> groupDetail;
};

TEST_F(SharedContentScreenTest, LabelsCountAtOpeningAndATabFirstShownIsEmptyUntilItsLoadStarts)
{
    // Gives three files, one picture from sharedChat itself and one link, which is where the
    // labels 1, 3 and 1 below come from.
    const QString id = sharedChat(3, {QStringLiteral("https://example.com")});
    SharedContentScreen* screen = open(id);
    ASSERT_TRUE(screen);
    SharedContentTab* media = screen->tab(SharedKind::media);
    EXPECT_EQ(media->currentView(), media->skeleton()) << "the media skeleton at once";
    EXPECT_EQ(media->skeleton()->objectName(), QStringLiteral("sharedMediaSkeleton"));
    waitLoaded(screen, SharedKind::media);
    // The counts are read apart from the tab's page, so a loaded media tab does not prove that
    // they have arrived. Without this wait the label check would depend on which answer came
    // first.
    ASSERT_TRUE(waitUntil([&] { return screen->viewModel().counts().files == 3; }, kLong));
    QCoreApplication::processEvents();
    EXPECT_EQ(tabLabels(screen), QStringList({"Media (1)", "Files (3)", "Links (1)"}));
    EXPECT_EQ(media->currentView(), media->itemsArea());
    ASSERT_EQ(media->itemViews().size(), 1);
    EXPECT_TRUE(media->footerLabel()->isVisible());
    EXPECT_EQ(media->footerLabel()->text(), QStringLiteral("No more items"));

    // Files, first shown: the empty text until the switch settles, then the
    // list skeleton while its first page loads.
    SharedContentTab* files = screen->tab(SharedKind::files);
    // Delays the answer of the first files page, so that the skeleton stays up long enough to be
    // seen. It has to be set before the tab is switched, since the switch leads to the request.
    hold("GET", sharedPath(id), 300);
    screen->tabBar()->setCurrentIndex(1);
    // Checked with no event processing after the switch, because the empty text gives way to the
    // skeleton as soon as the load starts.
    EXPECT_EQ(files->currentView(), files->emptyArea());
    EXPECT_EQ(files->emptyArea()->findChild<QLabel*>(QStringLiteral("sharedEmptyText"))->text(),
              QStringLiteral("No results found"));
    ASSERT_TRUE(waitUntil([&] { return files->currentView() == files->skeleton(); }, kLong));
    EXPECT_EQ(files->skeleton()->objectName(), QStringLiteral("sharedListSkeleton"));
    waitLoaded(screen, SharedKind::files);
    EXPECT_EQ(files->itemViews().size(), 3);

    // A refresh shows Alice's new file but the labels keep the opening counts.
    send(id, "FILE", std::nullopt, seedFile(QStringLiteral("late.pdf")));
    // Emits the signal of the scroll area directly, which starts the refresh without imitating a
    // pull gesture.
    emit files->itemsArea()->refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return files->itemViews().size() == 4; }, kLong));
    EXPECT_EQ(tabLabels(screen), QStringList({"Media (1)", "Files (3)", "Links (1)"}));

    // Stickers and GIFs have a count but never a load.
    bool stickers = false;
    // Searches the serialized form of each recorded request, so the kind is found wherever it
    // stands in the entry. The flag is carried through the loop: one match is enough to fail the
    // check.
    for (const QJsonValue& entry : admin.requestsTo(scope, sharedPath(id)))
        stickers = stickers || QJsonDocument(entry.toObject()).toJson().contains("STICKERS_GIFS");
    EXPECT_FALSE(stickers);
    // A count of zero leaves the bare title, without "(0)".
    EXPECT_EQ(SharedContentScreen::tabLabel(QStringLiteral("Links"), 0), QStringLiteral("Links"));
}

TEST_F(SharedContentScreenTest, PagesWithin200PxOfTheEndAndSaysNoMoreItemsOnlyAtTheEnd)
{
    // A page holds 20 items, so 23 files make one full page and a second one of 3.
    const QString id = sharedChat(23, {});
    SharedContentScreen* screen = open(id);
    screen->tabBar()->setCurrentIndex(1);
    waitLoaded(screen, SharedKind::files);
    SharedContentTab* files = screen->tab(SharedKind::files);
    ASSERT_EQ(files->itemViews().size(), 20);
    EXPECT_FALSE(files->footerLabel()->isVisible()) << "more pages: nothing under the list";
    EXPECT_FALSE(files->footerSpinner()->isVisible());
    QScrollBar* bar = files->itemsArea()->verticalScrollBar();
    // The range grows only when the rows are laid out. With a maximum above 400, both positions
    // used below, 201 and 200 px before the end, are real scroll positions and not clamped to 0.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 400; }, kLong));
    const int before = requestCount("GET", sharedPath(id));
    // Tests the outer side of the limit. With a maximum of 1000 this is position 799, 201 px from
    // the end, and the request count must stay the same; position 800 then starts the next page.
    bar->setValue(bar->maximum() - 201);
    QCoreApplication::processEvents();
    EXPECT_EQ(requestCount("GET", sharedPath(id)), before) << "201 px from the end";
    hold("GET", sharedPath(id), 300);
    bar->setValue(bar->maximum() - 200);
    // Checked before any event is processed: the scroll bar's change signal has to start the load
    // within setValue itself. The held answer keeps the state in place for the spinner checks that
    // follow.
    ASSERT_TRUE(screen->viewModel().tabStateOf(SharedKind::files).loadingMore);
    QCoreApplication::processEvents();
    EXPECT_TRUE(files->footerSpinner()->isVisible());
    EXPECT_FALSE(files->footerLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return files->itemViews().size() == 23; }, kLong));
    EXPECT_TRUE(files->footerLabel()->isVisible());
    EXPECT_FALSE(files->footerSpinner()->isVisible());
}

// Covers three items: a picture without attachment, a file without attachment whose name is empty,
// and a real file. Which buttons and menu entries appear depends on the attachment and the kind.
TEST_F(SharedContentScreenTest, ItemMenusOfferWhatTheItemAllows)
{
    const QString id = addDirectConversation(
        {QJsonObject{
             {"sender", aliceId}, {"type", "FILE"}, {"content", "notes"}, {"metadata", QJsonObject{{"fileName", ""}}}},
         QJsonObject{{"sender", aliceId}, {"type", "IMAGE"}}});
    const QString fileId = seedFile(QStringLiteral("deck.pdf"));
    // Sent after the two seeded messages, so the deck is the newest file and stands at index 0,
    // with the notes at index 1.
    send(id, "FILE", QStringLiteral("the deck"), fileId);
    SharedContentScreen* screen = open(id);
    waitLoaded(screen, SharedKind::media);
    SharedContentTab* media = screen->tab(SharedKind::media);
    ASSERT_EQ(media->itemViews().size(), 1);
    QWidget* tile = media->itemViews().first();
    EXPECT_TRUE(tile->findChild<QWidget*>(QStringLiteral("sharedMediaPlaceholder")));
    // The picture has no attachment to show, so its tile carries the placeholder and no open
    // control.
    EXPECT_FALSE(tile->findChild<QWidget*>(QStringLiteral("sharedMediaOpen"))) << "no viewer on tap";
    QTest::mouseClick(menuOf(tile), Qt::LeftButton);
    EXPECT_EQ(sheetActions(), QStringList({"View in chat"})) << "no Save without an attachment";
    dismissSheet();

    screen->tabBar()->setCurrentIndex(1);
    waitLoaded(screen, SharedKind::files);
    SharedContentTab* files = screen->tab(SharedKind::files);
    ASSERT_EQ(files->itemViews().size(), 2);
    QWidget* deck = files->itemViews().at(0);
    QWidget* notes = files->itemViews().at(1);
    EXPECT_EQ(deck->findChild<QLabel*>(QStringLiteral("sharedItemTitle"))->text(), QStringLiteral("deck.pdf"));
    EXPECT_TRUE(deck->findChild<QToolButton*>(QStringLiteral("sharedFileOpen")));
    EXPECT_FALSE(notes->findChild<QToolButton*>(QStringLiteral("sharedFileOpen")));
    QTest::mouseClick(menuOf(deck), Qt::LeftButton);
    EXPECT_EQ(sheetActions(), QStringList({"View in chat", "Open", "Save to device"}));
    dismissSheet();
    // A present but empty file name: "—" in the row, the text in the sheet.
    if (notes->findChild<QLabel*>(QStringLiteral("sharedItemTitle"))->text() == QStringLiteral("—")) {
        // Runs only if the empty file name came back from the server as present. The title rules
        // themselves are checked below in either case, on messages built locally.
        QTest::mouseClick(menuOf(notes), Qt::LeftButton);
        ASSERT_TRUE(openSheet());
        EXPECT_EQ(openSheet()->findChild<QLabel*>(QStringLiteral("sharedSheetTitle"))->text(), QStringLiteral("notes"));
        EXPECT_EQ(sheetActions(), QStringList({"View in chat", "Open"}));
        dismissSheet();
    }
    // Row and sheet treat an empty name differently. The row stops at the name because it is set,
    // and shows a dash; the sheet skips the empty name and takes the content "notes", and falls
    // back to the dash only when the content is empty too.
    ChatMessage::Fields emptyName;
    emptyName.setFileName(QString());
    emptyName.content = QStringLiteral("notes");
    EXPECT_EQ(sharedFileRowTitle(ChatMessage(emptyName)), QStringLiteral("—"));
    EXPECT_EQ(sharedFileSheetTitle(ChatMessage(emptyName)), QStringLiteral("notes"));
    emptyName.content = QString();
    EXPECT_EQ(sharedFileSheetTitle(ChatMessage(emptyName)), QStringLiteral("—"));
    // Here the file name is never set, as opposed to set and empty, so the row does fall back to
    // the content.
    ChatMessage::Fields noName;
    noName.content = QStringLiteral("plain");
    EXPECT_EQ(sharedFileRowTitle(ChatMessage(noName)), QStringLiteral("plain"));
}

TEST_F(SharedContentScreenTest, OpenLinkLaunchesOnlyAllowedSchemesElseToasts)
{
    // Rows come newest first, so the cases below list these four texts in reverse order of
    // sending. The spaces around the last one are intended: the row shows them, but the launched
    // URL must not contain them.
    const QString id = sharedChat(0, {QStringLiteral("example.com/no-scheme"), QStringLiteral("file:///etc/passwd"),
                                      QStringLiteral("smb://share/x"), QStringLiteral("  https://example.com/ok  ")});
    SharedContentScreen* screen = open(id);
    screen->tabBar()->setCurrentIndex(2);
    waitLoaded(screen, SharedKind::links);
    SharedContentTab* tab = screen->tab(SharedKind::links);
    ASSERT_EQ(tab->itemViews().size(), 4);
    struct Case {
        const char* text;
        bool launched;
    } cases[] = {{"  https://example.com/ok  ", true},
                 {"smb://share/x", false},
                 {"file:///etc/passwd", false},
                 {"example.com/no-scheme", false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].text);
        // Both recorders are emptied for each case, so neither a toast nor a URL of the previous
        // row can satisfy the checks of this one.
        toasts.shown.clear();
        links.opened.clear();
        QWidget* row = tab->itemViews().at(i);
        ASSERT_EQ(row->findChild<QLabel*>(QStringLiteral("sharedItemTitle"))->text(), QString::fromUtf8(cases[i].text));
        QTest::mouseClick(row->findChild<QToolButton*>(QStringLiteral("sharedLinkOpen")), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (cases[i].launched) {
            EXPECT_EQ(links.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.com/ok"))}));
            EXPECT_TRUE(toasts.shown.isEmpty());
        } else {
            EXPECT_TRUE(links.opened.isEmpty());
            EXPECT_EQ(toasts.shown, QStringList({"Could not open this file"}));
        }
    }
    // The menu's Open link runs the same rule after closing the sheet.
    toasts.shown.clear();
    // Row 1 is the smb link, one of the refused ones, so a toast is the expected outcome.
    QTest::mouseClick(menuOf(tab->itemViews().at(1)), Qt::LeftButton);
    EXPECT_EQ(sheetActions(), QStringList({"View in chat", "Open link"}));
    tapSheet(QStringLiteral("sharedSheetOpenLink"));
    // The action runs only after the sheet has closed, which takes some turns of the event loop;
    // the direct click on a row above needed no such wait.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList({"Could not open this file"}));
    EXPECT_FALSE(openSheet());
}

TEST_F(SharedContentScreenTest, ViewInChatClosesTheBrowserAndBothInfoPagesWithTheId)
{
    // The direct info page.
    const QString id = sharedChat(0, {QStringLiteral("https://example.com/x")});
    DirectChatInfoArgs args;
    // The helper builds a conversation with Alice that is not yet tied to the seeded one. Its
    // fields are copied, given the real id and wrapped again, so that the info page opens the chat
    // holding the link.
    args.conversation = newDirectConversationWith(alice->asPeer(QStringLiteral("Alice")));
    {
        DirectConversation::Fields f = args.conversation.fields();
        f.id = id;
        args.conversation = DirectConversation(std::move(f));
    }
    // The task becomes ready when the info page is closed, and its value is what the page was
    // closed with. That is how the test learns which message was chosen.
    auto info = router->push(QStringLiteral("/direct-chat-info"), QVariant::fromValue(args));
    DirectChatInfoPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<DirectChatInfoPage*>(router->topPage())); }, kLong));
    // The page's own entry to the browser (its layout is the info page's business).
    auto opening = page->openSharedContent();
    SharedContentScreen* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<SharedContentScreen*>(router->topPage())); }, kLong));
    screen->tabBar()->setCurrentIndex(2);
    waitLoaded(screen, SharedKind::links);
    SharedContentTab* tab = screen->tab(SharedKind::links);
    ASSERT_EQ(tab->itemViews().size(), 1);
    // Read now, because the browser and its view model go away with the pop that View in chat
    // causes.
    const QString messageId = screen->viewModel().tabStateOf(SharedKind::links).items.first()->id;

    // An item without id only closes the sheet.
    ChatMessage::Fields noId;
    // The route is checked right after the call: without an id there is nothing to jump to, and
    // the browser must stay on top.
    tab->viewInChat(ChatMessage(noId));
    EXPECT_EQ(router->topPage(), screen);

    QTest::mouseClick(menuOf(tab->itemViews().first()), Qt::LeftButton);
    tapSheet(QStringLiteral("sharedSheetView"));
    // One tap has to close the sheet, the browser and the info page, one after the other, before
    // the outer push is answered with the message id.
    ASSERT_TRUE(waitUntil([&] { return info.isReady(); }, kLong));
    EXPECT_EQ(runTask(std::move(info), kLong).toString(), messageId);
    // Lets the info page's own coroutine finish before the pending deletions are carried out, so
    // that it does not resume on a destroyed page.
    runTask(std::move(opening), kLong);
    flushDeletes();

    // The group info page, for a group of the two.
    const auto group =
        world.addConversation(QJsonObject{{"type", "GROUP"},
                                          {"name", "Crew"},
                                          {"members", QJsonArray{aliceId, bobId}},
                                          {"owner", aliceId},
                                          {"messages", QJsonArray{says(aliceId, "https://crew.example")}}});
    GroupConversation::Fields g;
    g.id = group.id;
    g.name = QStringLiteral("Crew");
    auto groupRepository = std::make_shared<GroupRepository>(bob->api, bob->http, bob->store);
    // Built from Bob's connection with only id and name set; the refresh below loads the rest from
    // the server before the page is shown.
    groupDetail = std::make_shared<GroupDetailViewModel>(GroupConversation(std::move(g)), groupRepository, nullptr);
    runTask(groupDetail->refresh(), kLong);
    GroupChatInfoArgs groupArgs;
    groupArgs.detail = groupDetail;
    auto groupInfo = router->push(QStringLiteral("/group-chat-info"), QVariant::fromValue(groupArgs));
    GroupInfoScreen* groupPage = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (groupPage = qobject_cast<GroupInfoScreen*>(router->topPage())); }, kLong));
    QTest::mouseClick(groupPage->sharedContentRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<SharedContentScreen*>(router->topPage())); }, kLong));
    screen->tabBar()->setCurrentIndex(2);
    waitLoaded(screen, SharedKind::links);
    ASSERT_EQ(screen->tab(SharedKind::links)->itemViews().size(), 1);
    // Calls the tab's method directly, since the way through the item menu was covered with the
    // direct chat above. The group was created with a single message, so the expected id is the
    // first of messageIds.
    screen->tab(SharedKind::links)->viewInChat(screen->viewModel().tabStateOf(SharedKind::links).items.first());
    ASSERT_TRUE(waitUntil([&] { return groupInfo.isReady(); }, kLong));
    EXPECT_EQ(runTask(std::move(groupInfo), kLong).toString(), group.messageIds.first());

    // Back out of the browser: the info page stays open.
    auto again = router->push(QStringLiteral("/group-chat-info"), QVariant::fromValue(groupArgs));
    ASSERT_TRUE(waitUntil([&] { return (groupPage = qobject_cast<GroupInfoScreen*>(router->topPage())); }, kLong));
    QTest::mouseClick(groupPage->sharedContentRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SharedContentScreen*>(router->topPage()); }, kLong));
    // Popping without a value closes just the browser. The info page passes on only an actual
    // message id, so its own task must still be open afterwards.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->topPage() == groupPage; }, kLong));
    flushDeletes();
    EXPECT_FALSE(again.isReady());
    // Closes the info page too, so that its push is answered and no task is left pending at
    // TearDown.
    router->pop();
    runTask(std::move(again), kLong);
}

TEST_F(SharedContentScreenTest, SaveToDeviceToastsTheFailureOrItsFallback)
{
    // Without a download service every save fails without an error of its own.
    const QString id = sharedChat(1, {});
    SharedContentScreen* screen = open(id);
    screen->tabBar()->setCurrentIndex(1);
    waitLoaded(screen, SharedKind::files);
    SharedContentTab* files = screen->tab(SharedKind::files);
    ASSERT_EQ(files->itemViews().size(), 1);
    QTest::mouseClick(menuOf(files->itemViews().first()), Qt::LeftButton);
    tapSheet(QStringLiteral("sharedSheetSave"));
    // Two toasts make up one attempt, the start and the outcome. Waiting for the second ensures
    // that the save has ended and its message id is cleared.
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 2; }, kLong));
    EXPECT_EQ(toasts.shown.first(), QStringLiteral("Downloading..."));
    EXPECT_FALSE(screen->viewModel().lastError());
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Could not download this file")) << "no error text: the fallback";
    EXPECT_FALSE(screen->viewModel().savingMessageId());

    // A save while another runs shows nothing.
    toasts.shown.clear();
    ChatMessage::Fields f = screen->viewModel().tabStateOf(SharedKind::files).items.first().fields();
    auto first = files->saveItem(ChatMessage(f));
    // Without a download service the first save may already have ended when saveItem returns, and
    // then there is no overlap to check. If it still runs, the second call must return ready and
    // add no toast of its own.
    if (screen->viewModel().savingMessageId()) {
        auto second = files->saveItem(ChatMessage(f));
        EXPECT_TRUE(second.isReady());
        EXPECT_EQ(toasts.shown, QStringList({"Downloading..."}));
    }
    runTask(std::move(first), kLong);
}

TEST_F(SharedContentScreenTest, Screenshots)
{
    const QString id = sharedChat(4, {QStringLiteral("https://example.com/releases/notes"),
                                      QStringLiteral("Design review: https://docs.example.org/review/42")});
    // Together with the picture sent by sharedChat this makes five, the media count that the loop
    // waits for before each grab.
    for (int i = 0; i < 4; ++i)
        send(id, "IMAGE", QStringLiteral("a picture"));
    const QString empty = addDirectConversation();
    const QString folder = screenshotFolder();
    // Two themes times two languages give four rounds. Each saves three tabs, the empty state and
    // the loading state, 20 images in all, with names such as shared_content_media_light_en.png.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the browser is opened, so the page is built with
            // them from the start.
            useTheme(brightness);
            useLanguage(language);
            const QString suffix =
                QStringLiteral("%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            SharedContentScreen* screen = open(id);
            waitLoaded(screen, SharedKind::media);
            for (int index : {0, 1, 2}) {
                screen->tabBar()->setCurrentIndex(index);
                // The cast relies on the enum values media, files and links being 0, 1 and 2, in
                // the order of the tabs. Reordering either one makes the loop wait for the wrong
                // kind.
                waitLoaded(screen, static_cast<SharedKind>(index));
                ASSERT_TRUE(waitUntil([&] { return screen->viewModel().counts().media == 5; }, kLong));
                QCoreApplication::processEvents();
                const QString name = QStringList({"media", "files", "links"}).at(index);
                ASSERT_TRUE(window->grab().save(
                    QDir(folder).filePath(QStringLiteral("shared_content_") + name + QStringLiteral("_") + suffix)));
            }
            router->pop();
            // The pop answers the push kept in the fixture. It is run to its end here because the
            // next open replaces the stored task.
            runTask(std::move(*answer), kLong);
            flushDeletes();

            // Loading (the list skeleton) and empty.
            SharedContentScreen* other = open(empty);
            waitLoaded(other, SharedKind::media);
            ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("shared_content_empty_") + suffix)));
            // Set only after the media tab has loaded, so that the delay falls on the files
            // request. It keeps the skeleton visible while the picture is taken.
            hold("GET", sharedPath(empty), 400);
            other->tabBar()->setCurrentIndex(1);
            ASSERT_TRUE(waitUntil(
                [&] {
                    return other->tab(SharedKind::files)->currentView() == other->tab(SharedKind::files)->skeleton();
                },
                kLong));
            QCoreApplication::processEvents();
            ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("shared_content_loading_") + suffix)));
            waitLoaded(other, SharedKind::files);
            router->pop();
            runTask(std::move(*answer), kLong);
            flushDeletes();
        }
    }
}

}  // namespace

#include "shared_content_screen_test.moc"
