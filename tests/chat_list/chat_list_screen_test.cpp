/*
 * Runs a chat list screen, and the menus and sheets it opens, for one client while a second client
 * can write to it. The fixture installs controllable hooks for time, animation, navigation,
 * dialogs and toasts before a screen exists, and withdraws them after the screen is gone. A test
 * adds conversations on the test server or seeds rows straight into the view model, acts through
 * widgets, then reads row models, tile content, recorded pushes, asked dialogs, toasts and request
 * counts. Timers follow clocks advanced by hand, but server replies arrive on their own schedule,
 * so asserts usually come after waitUntil, runTask or settle.
 */
#include "lib/screens/chats/chat_list/chat_list_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/home_tab_bar.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/tab_badge.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/app_state.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/screens/chats/chat_list/conversation_list_view.h"
#include "lib/screens/chats/chat_list/conversation_menu.h"
#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QJsonArray>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <deque>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
// A ceiling for waitUntil and runTask, not a pause: a condition that is met sooner lets the test
// go on.
constexpr auto kLong = std::chrono::seconds(15);
// Also the base of a single conversation's path: tests append "/" and the id to count or script
// its DELETE.
const QString kConversations = QStringLiteral("/api/conversations");

// The folder sits beside the state folder, not in it: with QUILLO_TEST_STATE=/work/state,
// "/work/state/../test-screenshots" is cleaned to "/work/test-screenshots". mkpath also succeeds
// when the folder is already there, so repeated calls are fine.
QString screenshotFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    const QString folder = QDir::cleanPath(QDir(state).absoluteFilePath(QStringLiteral("../test-screenshots")));
    QDir().mkpath(folder);
    return folder;
}

// A root navigator whose pushes stay open until the test answers them.
class AnsweringRouter : public RouterHooks {
public:
    // pushes and extras grow together, one entry per push, and answering removes nothing from
    // them, so the same index in both lists means the same push.
    QStringList pushes;
    QList<QVariant> extras;
    // Pushes still waiting, oldest at the front. The queue's copy and the coroutine's own
    // completer must share one result: the test completes the copy while the coroutine awaits its
    // own.
    std::deque<Completer<QVariant>> open;

    void go(const QString&, const QVariant&) override {}
    // A QCoro task starts running when called, so the push is on record by the time the caller
    // gets the task back. Both arguments are references, hence they are copied into the lists
    // before the await and not touched after it.
    QCoro::Task<QVariant> push(const QString& location, const QVariant& extra) override
    {
        pushes << location;
        extras << extra;
        Completer<QVariant> answer;
        open.push_back(answer);
        co_return co_await answer.future();
    }
    bool canPop() const override { return false; }
    void pop(const QVariant&) override {}
    void refresh() override {}
    // Stays "/chats" even while pushed pages are open.
    QString currentLocation() const override { return QStringLiteral("/chats"); }
    // Answers the oldest open push, not the newest. With two pages open, the first call resolves
    // the first one pushed. An empty queue records a fatal failure, but that returns only from
    // this method.
    void answer(const QVariant& value)
    {
        ASSERT_FALSE(open.empty());
        // The completer leaves the queue before it completes, because completing may resume the
        // caller, which can push again and change the queue.
        Completer<QVariant> first = open.front();
        open.pop_front();
        first.complete(value);
    }
    // A null QVariant means the page closed without a result. The loop tests the queue afresh each
    // time, so a push made in reaction to an answer is answered too.
    void answerAll()
    {
        while (!open.empty())
            answer(QVariant());
    }
};

// Confirmations answered from a script (false once it runs out).
class ScriptedDialogs : public DialogHooks {
public:
    QList<ConfirmDialogRequest> asked;
    // Used from the front and kept across calls: {true, true} accepts two dialogs and the third
    // gets false. Assigning a new list drops leftovers.
    std::deque<bool> answers;

    // The request is logged before it is answered, so a test can check a dialog's texts even when
    // it was refused. The task finishes without suspending.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked << request;
        bool answer = false;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    // Closes at once and leaves no trace in asked, which therefore lists confirmations only.
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
    // In the order asked. Comparing the whole list also catches a dialog that should not have
    // appeared.
    QStringList titles() const
    {
        QStringList list;
        for (const auto& r : asked)
            list << r.title;
        return list;
    }
};

// A task that has already finished with a fixed result, for callbacks that must return a task.
QCoro::Task<bool> answerTrue()
{
    co_return true;
}

QCoro::Task<bool> answerFalse()
{
    co_return false;
}

QCoro::Task<void> doneTask()
{
    co_return;
}

// What the transfer page returns when it is opened: empty means closed without an answer, true
// means ownership was handed over. The static outlives a test, so SetUp must reset it.
std::optional<bool>& transferAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

// Like the answer above, shared by the tests of one process and set back to 0 in SetUp.
int& transferPagesOpened()
{
    static int count = 0;
    return count;
}

// Takes the place of the transfer page: it counts the opening and returns the prepared answer at
// once. It must use EXPECT, since the ASSERT macros contain a plain return, which a coroutine does
// not allow.
QCoro::Task<std::optional<bool>> answerTransfer(std::shared_ptr<GroupDetailViewModel> detail)
{
    ++transferPagesOpened();
    EXPECT_EQ(detail->refreshCount(), 1) << "the detail refreshes before the page opens";
    co_return transferAnswer();
}

// The sheet on screen over the widget (closed ones linger until deleted).
BottomSheetOverlay* openSheetIn(const QWidget& host)
{
    // findChildren searches the whole tree below the host, so closed sheets awaiting deletion turn
    // up as well; the visibility test tells them apart.
    for (auto* sheet : host.findChildren<BottomSheetOverlay*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    // Null when nothing is open, which lets waitUntil poll this until a sheet appears.
    return nullptr;
}

// Closed sheets go on the next turn; a test opening another waits for them.
void flushDeletes()
{
    // processEvents alone does not carry out deleteLater, so the deferred deletions are sent
    // explicitly; a null receiver means those of every object. The second call handles what the
    // deletions queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The list belongs to alice; bob is the other party. The global hooks hold raw pointers to this
// fixture's members, so TearDown has to clear them before the fixture is destroyed.
class ChatListScreenTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        // Comes first, because the lines below use the clients and the clock the base provides.
        TwoClientChatTest::SetUp();
        // The empty deleter keeps the shared pointer from deleting a clock that the fixture owns.
        setAppClock(std::shared_ptr<Clock>(&clock, [](Clock*) {}));
        setAppAnimationClock(animation);
        setRouterHooks(&router);
        setDialogHooks(&dialogs);
        // The controller is one instance for the process, so state from an earlier test goes
        // before the recorder is attached.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        auto& locator = ServiceLocator::instance();
        // The screen obtains its view model here, built on alice's repositories. The lambda holds
        // this, so it must be unregistered in TearDown.
        locator.registerFactory<ChatListViewModel>([this] { return newList(*alice); });
        locator.registerFactoryParam<GroupDetailViewModel, GroupConversation>(
            [](GroupConversation group) { return std::make_shared<GroupDetailViewModel>(std::move(group)); });
        // The very cache object alice uses, so what the screen stores can be read back through
        // alice->cache.
        locator.registerSingleton<DirectConversationCache>(alice->cache);
        transferAnswer().reset();
        transferPagesOpened() = 0;
        setTransferOwnershipOpener(&answerTransfer);
        // Tests compare visible texts, so a fixed starting language is needed whatever the
        // machine's locale.
        setLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    void TearDown() override
    {
        // Screen code may still be suspended on a push. It gets its answer while the screen and
        // hooks exist; settle then lets it finish, and the second answerAll catches pushes made
        // meanwhile.
        router.answerAll();
        // The screen goes before the locator entries, dialogs and router it may use.
        screen.reset();
        settle();
        router.answerAll();
        settle();
        auto& locator = ServiceLocator::instance();
        locator.unregister<ChatListViewModel>();
        locator.unregister<GroupDetailViewModel>();
        locator.unregister<DirectConversationCache>();
        setTransferOwnershipOpener({});
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        TwoClientChatTest::TearDown();
        // The clocks are cleared last, after the base's own teardown, so whatever that runs still
        // finds them.
        setAppAnimationClock(nullptr);
        setAppClock(nullptr);
        // Drops the language chosen through setLanguage so it does not carry over into the next
        // test.
        appLocaleNotifier().setValue(std::nullopt);
    }
    // Wires a view model to one client: its repositories share that client's api, remarks and
    // store, so they see the same data. The clock is passed as a raw pointer to the fixture's, so
    // the view model must not outlive the fixture.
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
        services.clock = &clock;
        return std::make_shared<ChatListViewModel>(std::move(services));
    }
    // Events are processed before returning, so updates queued by the language change have run
    // when the caller reads texts.
    void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
        QCoreApplication::processEvents();
    }
    // Opens the screen and waits for its first load.
    void open()
    {
        screen = std::make_unique<ChatListScreen>(0);
        screen->resize(1280, 720);
        screen->show();
        // Both flags are needed: isLoading alone could be false before the load begins, and
        // hasLoadedOnce alone could be true while another load runs.
        ASSERT_TRUE(waitUntil([&] { return vm()->hasLoadedOnce() && !vm()->isLoading(); }, kLong));
        settle();
        QCoreApplication::processEvents();
    }
    // Needs a screen: before open() or a hand-built screen there is nothing to ask.
    ChatListViewModel* vm() const { return screen->viewModel(); }
    // Alice and Bob are both members. The owner decides which path a test takes: aliceId makes the
    // list's user the owner, bobId an ordinary member. Returns the id the server gave.
    QString addGroup(const QString& owner, const QJsonArray& messages = {}, const QString& name = "Team")
    {
        return world
            .addConversation(QJsonObject{{"type", "GROUP"},
                                         {"name", name},
                                         {"members", QJsonArray{aliceId, bobId}},
                                         {"owner", owner},
                                         {"messages", messages}})
            .id;
    }
    // A running total. open() already causes list loads, so tests note the count first and then
    // expect that number plus one.
    int requests(const QString& method, const QString& path) { return requestCount(method, path); }
    // The row of the conversation in the list, -1 when not listed.
    int rowOf(const QString& id) const
    {
        // Counts conversations only; the friend request card is not part of these rows.
        const auto& rows = screen->rowModel()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id() == id)
                return i;
        }
        return -1;
    }
    // Turns a row into an item of the list view, where the request card takes item 0 when present:
    // row 2 is item 3 with the card and item 2 without it. The id must be listed.
    int itemOf(const QString& id) const { return rowOf(id) + (screen->listItems()->hasRequest() ? 1 : 0); }
    // Returned by value, so a result kept in a variable is a snapshot, while calling again shows
    // the present state.
    ConversationTileContent contentOf(const QString& id) const
    {
        return screen->tile()->contentAt(screen->listItems()->index(itemOf(id)));
    }
    BottomSheetOverlay* sheet() const { return openSheetIn(*screen); }
    // Opens the row's menu and taps the entry.
    void tapMenuEntry(const QString& id, ConversationMenuEntryKind kind)
    {
        // Takes the row, not the list item, so the request card's offset must not be added here.
        screen->openRowMenu(rowOf(id));
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
        // Entries are found by object name, which ends in the enum's number, so the lookup does
        // not depend on the language shown.
        auto* entry =
            sheet()->findChild<QAbstractButton*>(QStringLiteral("conversationMenuEntry%1").arg(static_cast<int>(kind)));
        ASSERT_NE(entry, nullptr);
        entry->click();
    }
    // Checks only that the picture could be written; its pixels are not compared. A failed write
    // fails the test but lets it continue.
    void save(const QString& name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen->grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Stands still until a test advances it, so an animation can be inspected halfway through.
    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    std::shared_ptr<ChatWallpaperCache> wallpapers = std::make_shared<ChatWallpaperCache>();
    AnsweringRouter router;
    ScriptedDialogs dialogs;
    RecordingToasts toasts;
    // Empty until a test builds the screen. Declared last, so it would also be destroyed before
    // the members its hooks use.
    std::unique_ptr<ChatListScreen> screen;
};

TEST_F(ChatListScreenTest, TheOtherClientsMessageAndTypingShowLiveWithoutMovingTheRow)
{
    // A second conversation gives Bob's row something to move past. With a single row, the check
    // that it keeps its place would prove nothing.
    const QStringList carol = world.addUsers({QStringLiteral("Carol")});
    const QString withBob = addDirectConversation({says(bobId, QStringLiteral("first"))});
    const QString withCarol = world
                                  .addConversation(QJsonObject{{"type", "DIRECT"},
                                                               {"members", QJsonArray{aliceId, carol.first()}},
                                                               {"messages", QJsonArray{says(carol.first(), "newer")}}})
                                  .id;
    open();
    ASSERT_EQ(screen->listState(), ChatListScreen::ListState::Content);
    const int bobRow = rowOf(withBob);
    ASSERT_GE(bobRow, 0);
    ASSERT_GE(rowOf(withCarol), 0);
    // Bob's first message may count as unread already, so the live message is checked as an
    // increase by one.
    const qint64 unreadBefore = contentOf(withBob).unreadCount;

    // The connection is awaited here because sendTyping further down is not awaited and gives the
    // test nothing to wait on.
    runTask(bob->chat->ensureSocketConnected(), kLong);
    runTask(
        bob->chat->sendMessage(QStringLiteral("c-live"), QStringLiteral("live from bob"), withBob, std::nullopt, bobId),
        kLong);
    ASSERT_TRUE(waitUntil([&] { return contentOf(withBob).preview.text == QStringLiteral("live from bob"); }, kLong));
    const ConversationTileContent after = contentOf(withBob);
    EXPECT_EQ(after.unreadCount, unreadBefore + 1);
    EXPECT_TRUE(after.hasUnread);
    EXPECT_FALSE(after.time.isEmpty());
    EXPECT_EQ(rowOf(withBob), bobRow) << "the row keeps its place until a refresh";
    EXPECT_EQ(screen->header()->chip(ChatFilter::unread)->text(),
              QStringLiteral("Unread · %1").arg(vm()->unreadConversationCount()));

    // Typing takes over the preview line while it lasts; the message text comes back when it ends.
    bob->chat->sendTyping(withBob, true);
    ASSERT_TRUE(waitUntil([&] { return contentOf(withBob).preview.typing; }, kLong));
    EXPECT_EQ(contentOf(withBob).preview.plainText(AppLocalizations::english()), QStringLiteral("is typing..."));
    save(QStringLiteral("chat_list_live_typing_light_en"));
    // No stop signal is sent, so typing has to expire by itself: it still shows at 4900 ms and is
    // gone after 5100 ms. The clock is manual, so these seconds cost no real time.
    clock.advance(std::chrono::milliseconds(4900));
    QCoreApplication::processEvents();
    EXPECT_TRUE(contentOf(withBob).preview.typing);
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(waitUntil([&] { return !contentOf(withBob).preview.typing; }, kLong));
    EXPECT_EQ(contentOf(withBob).preview.text, QStringLiteral("live from bob"));
}

TEST_F(ChatListScreenTest, StatesTexts)
{
    // The first load with nothing listed shows the skeleton, then the empty texts.
    hold(QStringLiteral("GET"), kConversations, 300);
    // Built here instead of through open(), which waits for the load to end and would miss the
    // skeleton. The held reply keeps that first load running.
    screen = std::make_unique<ChatListScreen>(0);
    screen->resize(1280, 720);
    screen->show();
    EXPECT_EQ(screen->listState(), ChatListScreen::ListState::Skeleton);
    save(QStringLiteral("chat_list_skeleton_light_en"));
    ASSERT_TRUE(waitUntil([&] { return vm()->hasLoadedOnce() && !vm()->isLoading(); }, kLong));
    settle();
    EXPECT_EQ(screen->listState(), ChatListScreen::ListState::Empty);
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No conversations yet. Add a friend to start chatting."));
    EXPECT_EQ(screen->emptyButton()->text(), QStringLiteral("Add friend"));
    screen->emptyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router.pushes.contains(QStringLiteral("/add-friend")); }, kLong));
    // Closes the pushed page so that no open push lingers through the remaining steps.
    router.answerAll();
    save(QStringLiteral("chat_list_empty_light_en"));

    // Another filter: no button.
    setLanguage("zh");
    screen->selectFilter(ChatFilter::unread);
    settle();
    EXPECT_EQ(screen->emptyText(), QStringLiteral("未找到结果"));
    EXPECT_TRUE(screen->emptyButton()->isHidden());

    // A failed load with nothing listed: the error and Retry, which reloads the filter.
    admin.respond(scope, QStringLiteral("GET"), kConversations, 503, QJsonObject{{"message", "down for now"}});
    screen->reloadCurrentFilter();
    settle();
    EXPECT_EQ(screen->listState(), ChatListScreen::ListState::Error);
    // The text is the message from the server's reply, so it stays English under Chinese, whereas
    // the button below is translated.
    EXPECT_EQ(screen->emptyText(), QStringLiteral("down for now"));
    EXPECT_EQ(screen->emptyButton()->text(), QStringLiteral("重试"));
    save(QStringLiteral("chat_list_error_light_zh"));
    // Taken after the failed load, so the comparison below counts the retry alone.
    const int before = requests(QStringLiteral("GET"), kConversations);
    // Gives the retry a row to list. It has to be unread, because the unread filter is still
    // selected.
    addDirectConversation({says(bobId, QStringLiteral("unread one"))});
    screen->emptyButton()->click();
    settle();
    EXPECT_EQ(requests(QStringLiteral("GET"), kConversations), before + 1);
    EXPECT_EQ(vm()->filter(), filterQueryOf(ChatFilter::unread)) << "Retry keeps the chip's filter";
    EXPECT_EQ(screen->listState(), ChatListScreen::ListState::Content);

    // A failed refresh with rows listed keeps them and only toasts.
    admin.respond(scope, QStringLiteral("GET"), kConversations, 503, QJsonObject{{"message", "still down"}});
    runTask(screen->refreshWithToast(), kLong);
    EXPECT_EQ(screen->listState(), ChatListScreen::ListState::Content);
    // value() returns an empty string when there were no toasts, so the check fails normally;
    // last() requires a non-empty list.
    EXPECT_EQ(toasts.shown.value(toasts.shown.size() - 1), QStringLiteral("still down"));
}

TEST_F(ChatListScreenTest, OneRequestOfFiveAndTheLoadMoreRing)
{
    // Five requests from different senders must collapse into a single card showing the first,
    // req-0.
    QJsonArray five;
    for (int i = 0; i < 5; ++i) {
        five.append(QJsonObject{{"id", QStringLiteral("req-%1").arg(i)},
                                {"status", "PENDING"},
                                {"message", "hi there"},
                                {"createdAt", "2026-12-31T08:00:00Z"},
                                {"sender", QJsonObject{{"id", QStringLiteral("s%1").arg(i)},
                                                       {"displayName", QStringLiteral("Sender %1").arg(i)}}},
                                {"receiver", QJsonObject{{"id", aliceId}, {"displayName", "Alice"}}}});
    }
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/friends/requests"), 200, five, 10);
    for (int i = 0; i < 12; ++i)
        addDirectConversation({says(bobId, QStringLiteral("m%1").arg(i))});
    open();
    ASSERT_EQ(vm()->incomingFriendRequests().size(), 5);
    ASSERT_TRUE(screen->listItems()->hasRequest());
    EXPECT_EQ(screen->listItems()->kindAt(0), ConversationListModel::ItemKind::Request);
    ASSERT_NE(screen->requestPreview(), nullptr);
    EXPECT_EQ(screen->requestPreview()->request().id, QStringLiteral("req-0"));
    // Counts widgets rather than model items, so a second card built outside the list would be
    // noticed as well.
    EXPECT_EQ(screen->findChildren<FriendRequestsPreview*>().size(), 1);
    {
        // The request row is as tall as its card, which holds its lines.
        QListView* view = screen->listView();
        // Item 0 is the request card, as established by the hasRequest check above.
        const QModelIndex first = screen->listItems()->index(0);
        QWidget* holder = view->indexWidget(first);
        ASSERT_NE(holder, nullptr);
        // The card's lines wrap to the viewport's width, so the row must use the height for that
        // same width; another height would cut the card or leave a gap.
        EXPECT_EQ(view->visualRect(first).height(), holder->heightForWidth(view->viewport()->width()));
        // bottom() is top + height - 1, so a card that fills a 100 px holder from 0 ends at 99 and
        // passes.
        EXPECT_LE(screen->requestPreview()->geometry().bottom(), holder->height());
    }
    save(QStringLiteral("chat_list_request_light_en"));

    // Accept runs through the view model; its failure toasts.
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/friends/requests/req-0/accept"), 500,
                  QJsonObject{{"message", "accept failed"}});
    screen->requestPreview()->acceptButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.contains(QStringLiteral("accept failed")); }, kLong));

    // Paging near the end shows the ring as the last item while it loads.
    hold(QStringLiteral("GET"), kConversations, 400);
    QScrollBar* bar = screen->listView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int before = requests(QStringLiteral("GET"), kConversations);
    // Leaves kPagingDistance - 10 pixels to the end: 10 px inside the paging zone, without
    // touching the end itself.
    bar->setValue(bar->maximum() - ChatListScreen::kPagingDistance + 10);
    ASSERT_TRUE(waitUntil([&] { return screen->listItems()->hasLoadingMore(); }, kLong));
    // The ring is an ordinary item of the list model, so it must be the highest index, after the
    // conversations.
    const int last = screen->listItems()->rowCount() - 1;
    EXPECT_EQ(screen->listItems()->kindAt(last), ConversationListModel::ItemKind::LoadingMore);
    ASSERT_TRUE(waitUntil([&] { return !vm()->isLoadingMore(); }, kLong));
    settle();
    EXPECT_FALSE(screen->listItems()->hasLoadingMore());
    // Exactly one more load, even though the position stays inside the paging zone while it runs.
    EXPECT_EQ(requests(QStringLiteral("GET"), kConversations), before + 1);
    // The row model holds conversations only; neither the request card nor the ring adds to the
    // twelve.
    EXPECT_EQ(screen->rowModel()->rowCount(), 12);
}

TEST_F(ChatListScreenTest, ChipsCountConversationsAndTheSelectedChipDoesNothing)
{
    open();
    DirectConversation::Fields f;
    f.peer = bob->asPeer(QStringLiteral("Bob"));
    QList<DirectConversation> rows;
    // Three of the four have unread messages, so the chip says 3. The messages sum to 15, so a
    // chip that added them up would fail. The values also form the ids and must differ.
    for (const qint64 unread : {10, 1, 0, 4}) {
        f.id = QStringLiteral("seed-%1").arg(unread);
        f.unreadCount = unread;
        rows.append(DirectConversation(f));
    }
    // Puts rows straight into the view model, direct ones first and groups second, without a
    // request to the server.
    vm()->seedRows(rows, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->header()->chip(ChatFilter::unread)->text(), QStringLiteral("Unread · 3"));
    EXPECT_EQ(screen->tabBar()->unreadCount(), vm()->totalUnread());

    // Two baselines: a click on the selected chip may neither load nor rebuild the list.
    const int loads = requests(QStringLiteral("GET"), kConversations);
    const int rebuilds = screen->rebuildCount();
    QTest::mouseClick(screen->header()->chip(ChatFilter::all), Qt::LeftButton);
    settle();
    EXPECT_EQ(requests(QStringLiteral("GET"), kConversations), loads);
    EXPECT_EQ(screen->rebuildCount(), rebuilds);

    QTest::mouseClick(screen->header()->chip(ChatFilter::group), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->selectedFilter(), ChatFilter::group);
    EXPECT_TRUE(screen->header()->chip(ChatFilter::group)->isSelectedChip());
    EXPECT_FALSE(screen->header()->chip(ChatFilter::all)->isSelectedChip());
    EXPECT_EQ(vm()->typeFilter(), QStringLiteral("GROUP"));
    // One load compared with the same baseline, so the ignored click and the group chip together
    // account for a single request.
    EXPECT_EQ(requests(QStringLiteral("GET"), kConversations), loads + 1);
}

TEST_F(ChatListScreenTest, TheChipsCollapseWhileScrollingDownAndComeBack)
{
    for (int i = 0; i < 10; ++i)
        addDirectConversation({says(bobId, QStringLiteral("m%1").arg(i))});
    open();
    QScrollBar* bar = screen->listView()->verticalScrollBar();
    // A scroll bar cuts values at its maximum. Without enough range, the positions set below would
    // not be reached and the checks would mean nothing.
    ASSERT_GT(bar->maximum(), ChatListScreen::kCollapseOffset + 10);
    bar->setValue(60);
    EXPECT_TRUE(screen->headerExpanded()) << "at most 82 px: the chips stay";
    // Moves down past the offset, which starts the collapse. headerExpanded changes at once, while
    // the height follows the animation clock.
    bar->setValue(ChatListScreen::kCollapseOffset + 8);
    EXPECT_FALSE(screen->headerExpanded());
    // At 110 ms the height is between zero and full, so the chips shrink gradually instead of
    // jumping.
    animation->advance(110);
    EXPECT_GT(screen->header()->chipsHeight(), 0);
    EXPECT_LT(screen->header()->chipsHeight(), ChatListHeader::kChipsHeight);
    // 230 ms in total, by which time both height and opacity are at zero.
    animation->advance(120);
    EXPECT_EQ(screen->header()->chipsHeight(), 0);
    EXPECT_DOUBLE_EQ(screen->header()->chipsOpacity(), 0.0);

    // Still 2 px beyond the collapse offset, but 6 px further up than before: it is the upward
    // move that brings the chips back, not reaching the top.
    bar->setValue(ChatListScreen::kCollapseOffset + 2);
    EXPECT_TRUE(screen->headerExpanded());
    // The opacity is already full at 150 ms; the full height is checked at 230 ms.
    animation->advance(150);
    EXPECT_DOUBLE_EQ(screen->header()->chipsOpacity(), 1.0);
    animation->advance(80);
    EXPECT_EQ(screen->header()->chipsHeight(), ChatListHeader::kChipsHeight);
}

TEST_F(ChatListScreenTest, TheMenuConfirmsDeletesAndBlocksWithTheirLooks)
{
    const QString direct = addDirectConversation({says(bobId, QStringLiteral("hello"))});
    open();
    ASSERT_GE(rowOf(direct), 0);

    // Delete: red, destructive; cancelled, nothing goes.
    tapMenuEntry(direct, ConversationMenuEntryKind::Delete);
    // No answer was scripted, so the dialog returns false, which is the cancelled case.
    ASSERT_TRUE(waitUntil([&] { return dialogs.asked.size() == 1; }, kLong));
    EXPECT_EQ(dialogs.asked.last().title, QStringLiteral("Delete chat"));
    EXPECT_EQ(dialogs.asked.last().confirmLabel, QStringLiteral("Delete"));
    EXPECT_TRUE(dialogs.asked.last().destructive);
    // Gives a wrongly sent DELETE time to happen; without the wait, the count of 0 could pass too
    // early.
    settle();
    EXPECT_GE(rowOf(direct), 0);
    EXPECT_EQ(requests(QStringLiteral("DELETE"), kConversations + "/" + direct), 0);

    // Block: not destructive; confirmed, the peer is blocked and the toast says so.
    flushDeletes();
    dialogs.answers = {true};
    tapMenuEntry(direct, ConversationMenuEntryKind::Block);
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.contains(QStringLiteral("Contact blocked")); }, kLong));
    EXPECT_EQ(dialogs.asked.last().title, QStringLiteral("Block"));
    EXPECT_EQ(dialogs.asked.last().confirmLabel, QStringLiteral("Block"));
    EXPECT_FALSE(dialogs.asked.last().destructive);
    // The row must be gone from the list, not merely marked as blocked.
    EXPECT_EQ(rowOf(direct), -1) << "a blocked peer's row leaves the list";
}

TEST_F(ChatListScreenTest, UnblockToastsAndAFailedBlockShowsTheError)
{
    // The menu function needs only a widget to open over, so this test uses a plain one and
    // callbacks of its own instead of the screen and server.
    QWidget context;
    context.resize(800, 600);
    context.show();
    DirectConversation::Fields f;
    f.id = QStringLiteral("d1");
    f.peer = bob->asPeer(QStringLiteral("Bob"));
    f.relationship = QStringLiteral("BLOCKED");
    // blocked picks the direction and also whether an error text is available; succeeds is what
    // the callback reports.
    struct Case {
        const char* name;
        bool blocked;
        bool succeeds;
        QString toast;
    };
    // Covers the three sources of the toast: the success text, the error's own message, and the
    // general text when a failure brings no message.
    const Case cases[] = {
        {"unblock", true, true, QStringLiteral("User unblocked")},
        {"unblock fails", true, false, QStringLiteral("blocked by policy")},
        {"block fails without an error text", false, false, QStringLiteral("Something went wrong. Please try again.")},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so clearing the relationship does not affect the next one.
        DirectConversation::Fields row = f;
        if (!c.blocked)
            row.relationship.reset();
        ConversationMenuActions actions;
        const bool succeeds = c.succeeds;
        // Not a coroutine itself: it hands back a finished task, so its capture is needed only
        // during the call and not while a task is suspended.
        actions.onBlock = [succeeds]() { return succeeds ? answerTrue() : answerFalse(); };
        // Both directions share one callback; the dialog title and the toast tell which way the
        // menu went.
        actions.onUnblock = actions.onBlock;
        const bool withText = c.blocked;
        actions.actionErrorOf = [withText]() -> std::optional<ApiError> {
            if (!withText)
                return std::nullopt;
            ApiError::Fields fields;
            fields.message = QStringLiteral("blocked by policy");
            return ApiError(fields);
        };
        dialogs.answers = {true};
        // Otherwise the wait for a toast would be met by the one from the previous case.
        toasts.shown.clear();
        showConversationMenu(&context, DirectConversation(row), std::nullopt, actions);
        ASSERT_TRUE(waitUntil([&] { return openSheetIn(context) != nullptr; }, kLong));
        // Blocking and unblocking share this entry, so the lookup is the same for every case.
        openSheetIn(context)
            ->findChild<QAbstractButton*>(
                QStringLiteral("conversationMenuEntry%1").arg(static_cast<int>(ConversationMenuEntryKind::Block)))
            ->click();
        ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong)) << c.name;
        EXPECT_EQ(toasts.shown.last(), c.toast) << c.name;
        EXPECT_EQ(dialogs.asked.last().title, c.blocked ? QStringLiteral("Unblock") : QStringLiteral("Block"))
            << c.name;
        settle();
    }
}

TEST_F(ChatListScreenTest, MuteFromTheMenu)
{
    QWidget context;
    context.resize(800, 600);
    context.show();
    // One element per call of the action; an element without a value stands for unmuting.
    QList<std::optional<MuteDuration>> calls;
    // Records when it is called and returns a finished task, so the count shows whether the menu
    // acted at all.
    const MuteAction record = [&calls](std::optional<MuteDuration> duration) {
        calls.append(duration);
        return doneTask();
    };
    // Muted: unmutes at once, no sheet.
    runTask(toggleMuteFromMenu(&context, true, record), kLong);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_FALSE(calls.first().has_value());
    // Searches without a visibility test: even a sheet that had opened and closed again would
    // still be found here.
    EXPECT_EQ(context.findChild<BottomSheetOverlay*>(), nullptr);

    // Not muted: the sheet; dismissed, nothing is called.
    auto dismissed = toggleMuteFromMenu(&context, false, record);
    // The task is already running and waits for the sheet. The test therefore closes the sheet
    // first and awaits the task afterwards; the other way round, nothing would end the wait.
    ASSERT_TRUE(waitUntil([&] { return context.findChild<BottomSheetOverlay*>() != nullptr; }, kLong));
    auto* overlay = context.findChild<BottomSheetOverlay*>();
    EXPECT_EQ(overlay->findChildren<SheetEntryButton*>().size(), 5);
    // A null result means dismissed without a choice, so the number of calls stays at 1.
    overlay->close(QVariant());
    runTask(std::move(dismissed), kLong);
    EXPECT_EQ(calls.size(), 1);
    // The lookups below take the first overlay found, so the dismissed one has to be deleted
    // first.
    flushDeletes();

    // Chosen: muted for that long.
    auto chosen = toggleMuteFromMenu(&context, false, record);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Being found is not enough; the overlay must also be visible before its button is
            // clicked.
            auto* open = context.findChild<BottomSheetOverlay*>();
            return open && open->isVisible();
        },
        kLong));
    context.findChild<BottomSheetOverlay*>()
        ->findChild<QAbstractButton*>(QStringLiteral("muteDuration%1").arg(static_cast<int>(MuteDuration::OneWeek)))
        ->click();
    runTask(std::move(chosen), kLong);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.last(), MuteDuration::OneWeek);
}

TEST_F(ChatListScreenTest, AnOwnersLeaveAndDeleteStopAtTheNotice)
{
    const QString group = addGroup(aliceId, {says(bobId, QStringLiteral("group hello"))});
    open();
    ASSERT_GE(rowOf(group), 0);
    // The row as the list knows an owner's group: the role stated.
    GroupConversation::Changes owner;
    owner.explicitMyRole = GroupRole::Owner;
    // Replaces the loaded rows by the same group with only its role changed; the direct list
    // becomes empty.
    vm()->seedRows({}, {vm()->groupConversations().first().copyWith(owner)});
    QCoreApplication::processEvents();
    for (const auto kind : {ConversationMenuEntryKind::Leave, ConversationMenuEntryKind::Delete}) {
        dialogs.asked.clear();
        // Two acceptances although one dialog is expected: if another confirmation followed the
        // notice, it would be accepted, and the title list or the DELETE count would show it.
        dialogs.answers = {true, true};
        tapMenuEntry(group, kind);
        ASSERT_TRUE(waitUntil([&] { return !dialogs.asked.isEmpty(); }, kLong));
        settle();
        flushDeletes();
        // The whole list is compared, so the notice must be the only dialog.
        ASSERT_EQ(dialogs.titles(), QStringList{QStringLiteral("Transfer ownership first")});
        EXPECT_EQ(dialogs.asked.first().title, QStringLiteral("Transfer ownership first"));
        EXPECT_EQ(dialogs.asked.first().confirmLabel, QStringLiteral("OK"));
        EXPECT_FALSE(dialogs.asked.first().destructive);
    }
    EXPECT_GE(rowOf(group), 0);
    EXPECT_EQ(requests(QStringLiteral("DELETE"), kConversations + "/" + group), 0);
}

TEST_F(ChatListScreenTest, DeletingAGroupOffersTheTransferAndDeletesAgainOnceDone)
{
    // Bob owns the group, so the list does not stop at the owner's notice, and the demand to
    // transfer comes from the server's reply instead.
    const QString group = addGroup(bobId, {says(bobId, QStringLiteral("group hello"))});
    open();
    const QJsonObject mustTransfer{{"code", "OWNER_MUST_TRANSFER"}, {"message", "transfer first"}};
    const QString path = kConversations + "/" + group;
    // A copy taken now, since each attempt below needs the row whatever has happened to the list.
    const GroupConversation row = vm()->groupConversations().first();

    // Cancelled: the row stays, no toast, no page.
    admin.respond(scope, QStringLiteral("DELETE"), path, 409, mustTransfer);
    dialogs.answers = {false};
    // Run through the toast wrapper on purpose: refusing the transfer must not be reported as an
    // error.
    runTask(screen->showActionErrorToast(screen->deleteGroupWithTransfer(row)), kLong);
    EXPECT_EQ(dialogs.titles(), QStringList{QStringLiteral("Transfer ownership")});
    EXPECT_EQ(dialogs.asked.last().confirmLabel, QStringLiteral("Transfer ownership first"));
    EXPECT_GE(rowOf(group), 0);
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(transferPagesOpened(), 0);

    // The page closes without an answer: nothing more.
    admin.respond(scope, QStringLiteral("DELETE"), path, 409, mustTransfer);
    // The dialog is accepted this time, but transferAnswer is still empty from SetUp, so the page
    // opens and closes without a result.
    dialogs.answers = {true};
    runTask(screen->showActionErrorToast(screen->deleteGroupWithTransfer(row)), kLong);
    EXPECT_EQ(transferPagesOpened(), 1);
    EXPECT_GE(rowOf(group), 0);
    // One DELETE per attempt so far: neither cancelling nor an unanswered page repeats it.
    EXPECT_EQ(requests(QStringLiteral("DELETE"), path), 2);

    // Handed over: the delete runs again and the row goes.
    admin.respond(scope, QStringLiteral("DELETE"), path, 409, mustTransfer);
    // From here the page reports that ownership was handed over, which is what triggers the second
    // DELETE.
    transferAnswer() = true;
    dialogs.answers = {true};
    runTask(screen->showActionErrorToast(screen->deleteGroupWithTransfer(row)), kLong);
    EXPECT_EQ(transferPagesOpened(), 2);
    // The earlier attempts sent 1 + 1; this one sends 2, the refused DELETE and its repeat. The
    // 409 was scripted for one reply, so the repeat succeeds.
    EXPECT_EQ(requests(QStringLiteral("DELETE"), path), 4);
    EXPECT_EQ(rowOf(group), -1);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(ChatListScreenTest, RowsOpenTheirChatsAndClearHistoryRemovesOnlyDirectRows)
{
    const QString direct = addDirectConversation({says(bobId, QStringLiteral("to clear"))});
    const QString group = addGroup(bobId, {says(bobId, QStringLiteral("group"))});
    open();
    ASSERT_GT(contentOf(direct).unreadCount, 0);

    screen->openRow(rowOf(direct));
    ASSERT_EQ(router.pushes.last(), QStringLiteral("/chat-detail"));
    // Taken by value, so its callbacks can still be called after the page has been answered.
    const auto args = router.extras.last().value<DirectChatRouteArgs>();
    EXPECT_EQ(args.conversation->id, direct);
    // The route carries the list's rows along, direct and group separately: one of each here.
    EXPECT_EQ(args.directRows.size(), 1);
    EXPECT_EQ(args.groupRows.size(), 1);
    ASSERT_TRUE(args.onChanged);
    EXPECT_TRUE(args.onTogglePin);
    EXPECT_TRUE(args.onDeleteFriend);
    // The string is the page's result. For a direct chat it takes the row out of the list without
    // a reload.
    router.answer(QStringLiteral("clearHistory"));
    settle();
    EXPECT_EQ(rowOf(direct), -1);

    // The chat's onChanged schedules the list's reload (which brings the server's rows back).
    const int loads = requests(QStringLiteral("GET"), kConversations);
    args.onChanged();
    // The reload is delayed on the app clock, so it starts only when the test moves that clock.
    clock.advance(ChatListViewModel::kReloadDelay);
    ASSERT_TRUE(waitUntil([&] { return requests(QStringLiteral("GET"), kConversations) == loads + 1; }, kLong));
    settle();

    screen->openRow(rowOf(group));
    ASSERT_EQ(router.pushes.last(), QStringLiteral("/group-chat"));
    const auto groupArgs = router.extras.last().value<GroupChatRouteArgs>();
    EXPECT_EQ(groupArgs.group->id, group);
    EXPECT_TRUE(groupArgs.onRefresh);
    EXPECT_TRUE(groupArgs.onTogglePin);
    // The same result as for the direct chat, to show that the type of the row decides what
    // happens.
    router.answer(QStringLiteral("clearHistory"));
    settle();
    ASSERT_GE(rowOf(group), 0) << "a group chat's clearHistory removes nothing";
    EXPECT_EQ(contentOf(group).unreadCount, 0) << "the unread count is cleared locally";
}

TEST_F(ChatListScreenTest, TapsLongPressesAndRightClicksOnARow)
{
    const QString direct = addDirectConversation({says(bobId, QStringLiteral("press me"))});
    open();
    EXPECT_TRUE(alice->cache->byConversationId(direct).has_value()) << "listed direct rows go into the cache";
    // Mouse events go to the viewport, the widget that receives them in an item view; itemRect is
    // in its coordinates.
    QWidget* viewport = screen->listView()->viewport();
    const QPoint centre = screen->listView()->itemRect(itemOf(direct)).center();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
    ASSERT_EQ(router.pushes.value(router.pushes.size() - 1), QStringLiteral("/chat-detail"));
    // Ends the first push so the later comparison concerns new pushes only.
    router.answerAll();
    settle();

    // A press held for the long-press time opens the menu; its release opens nothing.
    const int pushes = static_cast<int>(router.pushes.size());
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
    // One millisecond short of the limit, nothing may open. The next step reaches the limit
    // exactly, which is enough.
    clock.advance(ConversationListView::kLongPress - std::chrono::milliseconds(1));
    EXPECT_EQ(sheet(), nullptr);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
    // The release would normally complete a click, so the unchanged push count shows that the long
    // press consumed it.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
    EXPECT_EQ(router.pushes.size(), pushes);
    EXPECT_EQ(sheet()->findChildren<SheetEntryButton*>().size(), 4);
    sheet()->close(QVariant());
    settle();
    flushDeletes();

    // A right-click opens it too.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre, viewport->mapToGlobal(centre));
    // sendEvent delivers at once, which is what permits an event on the stack; a posted one would
    // have to be on the heap.
    QCoreApplication::sendEvent(viewport, &menu);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, kLong));
    sheet()->close(QVariant());
    settle();

    // A declined join request toasts while the screen shows.
    emit vm()->joinRequestDeclined();
    EXPECT_EQ(toasts.shown.value(toasts.shown.size() - 1),
              QStringLiteral("Your request to join the group was declined"));
}

TEST_F(ChatListScreenTest, TheAcceptButtonAnswersOnlyARingingCall)
{
    open();
    DirectConversation::Fields f;
    f.peer = bob->asPeer(QStringLiteral("Bob"));
    ActiveCallSummary call;
    call.id = QStringLiteral("call-1");
    call.initiatorId = bobId;
    call.status = QStringLiteral("RINGING");
    f.id = QStringLiteral("ringing");
    f.activeCall = call;
    // Built before the call and fields are altered for the second row, so it keeps the ringing
    // state.
    const DirectConversation ringing(f);
    call.status = QStringLiteral("ONGOING");
    call.participantCount = 2;
    f.id = QStringLiteral("ongoing");
    f.activeCall = call;
    vm()->seedRows({ringing, DirectConversation(f)}, {});
    QCoreApplication::processEvents();
    QWidget* viewport = screen->listView()->viewport();

    // No incoming-call side to show it again here: the answer is false and the toast says so.
    const QRect ringingRow = screen->listView()->itemRect(itemOf(QStringLiteral("ringing")));
    // acceptButtonRectIn works out the button's place from the row's rectangle alone, so the same
    // spot can be clicked on a row without a button.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, ConversationTile::acceptButtonRectIn(ringingRow).center());
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(router.pushes.isEmpty()) << "the button does not open the chat";

    // Two on the call: no button, the same place opens the chat.
    const QRect ongoingRow = screen->listView()->itemRect(itemOf(QStringLiteral("ongoing")));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, ConversationTile::acceptButtonRectIn(ongoingRow).center());
    // value(0) gives an empty string if nothing was pushed, and index 0 also shows that the
    // ringing row left no push behind.
    ASSERT_EQ(router.pushes.value(0), QStringLiteral("/chat-detail"));
    EXPECT_EQ(router.extras.value(0).value<DirectChatRouteArgs>().conversation->id, QStringLiteral("ongoing"));
}

// Assistive technology hears each painted row's name and second line, finds
// the ringing row's Accept button by its name and role and presses it: the
// answer path runs (and, with no incoming-call side here, toasts). Pressing
// a row opens its chat.
TEST_F(ChatListScreenTest, RowsAndTheAcceptButtonThroughAccessibility)
{
    open();
    ChatMessage::Fields m;
    m.id = QStringLiteral("m-1");
    m.senderId = bobId;
    m.content = QStringLiteral("Are we still on for tonight?");
    m.createdAt = QDateTime::currentDateTime();
    DirectConversation::Fields quiet;
    quiet.id = QStringLiteral("quiet");
    quiet.peer = bob->asPeer(QStringLiteral("Bob"));
    quiet.lastMessages = {ChatMessage(m)};
    // A copy that differs only in id and call, so any difference between the two rows comes from
    // the call.
    DirectConversation::Fields ringing = quiet;
    ringing.id = QStringLiteral("ringing");
    ActiveCallSummary call;
    call.id = QStringLiteral("call-1");
    call.initiatorId = bobId;
    call.status = QStringLiteral("RINGING");
    ringing.activeCall = call;
    vm()->seedRows({DirectConversation(quiet), DirectConversation(ringing)}, {});
    QCoreApplication::processEvents();

    // The interface is owned by Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->listView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // Looks rows up by what a screen reader would announce; null when no list item has exactly
    // that name.
    const auto rowNamed = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            if (row && row->role() == QAccessible::ListItem && row->text(QAccessible::Name) == name)
                return row;
        }
        return nullptr;
    };
    // Accepts a null row and then returns null, so a missing row ends in a failed check, not a
    // crash.
    const auto buttonNamed = [](QAccessibleInterface* row, const QString& name) -> QAccessibleInterface* {
        for (int i = 0; row && i < row->childCount(); ++i) {
            QAccessibleInterface* child = row->child(i);
            if (child && child->role() == QAccessible::Button && child->text(QAccessible::Name) == name)
                return child;
        }
        return nullptr;
    };
    QAccessibleInterface* quietRow = rowNamed(QStringLiteral("Bob, Are we still on for tonight?"));
    QAccessibleInterface* ringingRow = rowNamed(QStringLiteral("Bob, Group voice call"));
    ASSERT_NE(quietRow, nullptr) << "the row reports its name and preview, not its id";
    ASSERT_NE(ringingRow, nullptr) << "a row in a call reports its call line";
    EXPECT_EQ(quietRow->childCount(), 0) << "no call, no Accept button";
    // Row and child index agree here because no friend request card comes before the rows.
    EXPECT_EQ(list->indexOfChild(quietRow), rowOf(QStringLiteral("quiet")));
    const QRect shown = screen->listView()->itemRect(itemOf(QStringLiteral("ringing")));
    // Accessible rectangles are in screen coordinates and itemRect is in viewport coordinates, so
    // the corner is mapped before comparing.
    const QPoint topLeft = screen->listView()->viewport()->mapToGlobal(shown.topLeft());
    EXPECT_EQ(ringingRow->rect(), QRect(topLeft, shown.size()));

    QAccessibleInterface* accept = buttonNamed(ringingRow, QStringLiteral("Accept"));
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->parent(), ringingRow);
    EXPECT_EQ(accept->rect(),
              QRect(screen->listView()->viewport()->mapToGlobal(ConversationTile::acceptButtonRectIn(shown).topLeft()),
                    QSize(ConversationTile::kAcceptSize, ConversationTile::kAcceptSize)));
    ASSERT_NE(accept->actionInterface(), nullptr);
    EXPECT_TRUE(accept->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Presses the button without any mouse event, the way assistive technology does.
    accept->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(router.pushes.isEmpty()) << "Accept does not open the chat";

    setLanguage("zh");
    // The row's interface was obtained under English, so its button name must follow the language
    // at the time it is asked.
    EXPECT_NE(buttonNamed(ringingRow, QStringLiteral("接受")), nullptr);
    setLanguage("en");

    quietRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(router.pushes.value(0), QStringLiteral("/chat-detail"));
    EXPECT_EQ(router.extras.value(0).value<DirectChatRouteArgs>().conversation->id, QStringLiteral("quiet"));
}

TEST_F(ChatListScreenTest, HeaderControlsPushTheirRoutes)
{
    open();
    screen->header()->searchField()->lineEdit()->setFocus();
    // The signal is emitted directly; the test covers what the screen does with it, not the tap
    // itself.
    emit screen->header()->searchTapped();
    ASSERT_EQ(router.pushes.last(), QStringLiteral("/search-chats"));
    EXPECT_TRUE(router.extras.last().value<SearchRouteArgs>().onChanged);
    screen->header()->addFriendButton()->click();
    EXPECT_EQ(router.pushes.last(), QStringLiteral("/add-friend"));

    // Create group: the new group is listed and its chat opens.
    router.answerAll();
    // Lets the answered pages finish first, so /new-group is the only open push and gets the
    // answer below.
    settle();
    screen->header()->chooseAddMenuOption(AddMenuOption::createGroup);
    ASSERT_EQ(router.pushes.last(), QStringLiteral("/new-group"));
    GroupConversation::Fields f;
    f.id = QStringLiteral("new-group-1");
    f.name = QStringLiteral("Fresh");
    // The created group travels back as the page's result. The screen lists it and opens its chat
    // although the server does not know it.
    router.answer(QVariant::fromValue(GroupConversation(f)));
    ASSERT_TRUE(waitUntil([&] { return router.pushes.last() == QStringLiteral("/group-chat"); }, kLong));
    EXPECT_GE(rowOf(QStringLiteral("new-group-1")), 0);
    const auto args = router.extras.last().value<GroupChatRouteArgs>();
    EXPECT_EQ(args.groupRows.last()->id, QStringLiteral("new-group-1"));
    ASSERT_TRUE(args.onRefresh);
    const int loads = requests(QStringLiteral("GET"), kConversations);
    // onRefresh returns a task, and running it to the end means the load is complete before it is
    // counted.
    runTask(args.onRefresh(), kLong);
    EXPECT_EQ(requests(QStringLiteral("GET"), kConversations), loads + 1) << "onRefresh refreshes the list";
    EXPECT_EQ(requests(QStringLiteral("DELETE"), kConversations + "/new-group-1"), 0);
}

TEST_F(ChatListScreenTest, RendersInBothThemesAndLanguages)
{
    const QString direct = addDirectConversation({says(bobId, QStringLiteral("Are we still on for tonight?"))});
    const QString group = addGroup(bobId, {says(bobId, QStringLiteral("@Alice the plan is ready"))}, "Design team");
    addDirectConversation({says(aliceId, QStringLiteral("Sent you the file"))});
    open();
    // Pinning gives the pictures a row in the pinned state, which is checked again after all
    // changes of look.
    runTask(vm()->togglePin(vm()->groupConversations().first()), kLong);
    settle();
    struct Look {
        Brightness brightness;
        const char* language;
        QString allChip;
    };
    const Look looks[] = {
        {Brightness::Light, "en", QStringLiteral("All")},
        {Brightness::Light, "zh", QStringLiteral("全部")},
        {Brightness::Dark, "en", QStringLiteral("All")},
        {Brightness::Dark, "zh", QStringLiteral("全部")},
    };
    // Theme and language change on the same open screen, so this also covers switching while it is
    // shown, not just starting up in each look.
    for (const Look& look : looks) {
        applyAppTheme(look.brightness);
        setLanguage(look.language);
        QCoreApplication::processEvents();
        // Confirms the texts have changed before the picture is taken; otherwise it could show the
        // previous language.
        EXPECT_EQ(screen->header()->chip(ChatFilter::all)->text(), look.allChip);
        // Longer or shorter translations must not resize the window.
        EXPECT_EQ(screen->size(), QSize(1280, 720));
        const QString name =
            QStringLiteral("chat_list_%1_%2")
                .arg(look.brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                     QString::fromLatin1(look.language));
        save(name);
    }
    EXPECT_TRUE(contentOf(group).pinned);
    EXPECT_GE(rowOf(direct), 0);
    // The theme is global to the process, so the dark look is not left behind.
    applyAppTheme(Brightness::Light);
}

}  // namespace
}  // namespace quillo::testing
