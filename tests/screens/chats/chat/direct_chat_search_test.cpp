// The direct chat page's in-chat search over a live chat of two signed-in
// clients against the reference server, offscreen at 1280 x 720: search mode
// from the info page's answer and the layout it takes (no stranger banner,
// pinned bar or jump button), every change of the field searching at once,
// opening a result in the window and far in the past, a chat opened on a
// message, and screenshots of search mode with results.
#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/screens/chats/chat/chat_composer.h"
#include "lib/screens/chats/chat/chat_scroller.h"
#include "lib/screens/chats/chat/chat_search.h"
#include "lib/screens/chats/chat/chat_symbols.h"
#include "lib/screens/chats/chat/conversation_top_bar.h"
#include "lib/screens/chats/chat/direct_chat_peer_actions.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/jump_to_latest_button.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/pinned_messages_bar.h"
#include "lib/screens/chats/chat/stranger_banner.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Limit passed to every waitUntil() here. The waits depend on a live server, so they poll for a
// state instead of assuming a delay.
constexpr auto kLong = std::chrono::seconds(15);
// Both the request counter searches() and the failure rule of the failed-search test use this
// path, so they mean the same endpoint.
const QString kSearchPath = QStringLiteral("/api/search/messages");

// Fixture with one top-level window that holds one page at a time. A test calls seed() first,
// because args() and pageRequests() read the conversation id it stores, then open(), then drives
// the search and reads the outcome through shownIds() and the request counts.
class DirectChatSearchTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        // The base goes first: the clients, the world and the clock that seed() and open() use
        // come from it.
        TwoClientChatTest::SetUp();
        setLanguage(QStringLiteral("en"));
        applyAppTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        // The window owns the layout, so the raw pointer is valid only until TearDown() resets the
        // window.
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The hooks and the toast presenter are registered globally but point at members of this
        // fixture, so TearDown() has to unregister them before the members are destroyed.
        setDialogHooks(&dialogs);
        ToastController::instance().setPresenter(&toasts);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The page goes before the window and before the base tears down the clients, since its
        // services refer to Alice's client. The pointer is null if a test already deleted the
        // page, and deleting null does nothing.
        delete page.data();
        setDialogHooks(nullptr);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(nullptr);
        window.reset();
        // Theme and language outlive a test: the screenshot test ends in dark and "zh", which the
        // next test would otherwise inherit.
        applyAppTheme(Brightness::Light);
        setLanguage(QStringLiteral("en"));
        TwoClientChatTest::TearDown();
    }
    static void setLanguage(const QString& code) { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); }

    QStringList seed(const QJsonArray& messages)
    {
        const ChatWorld::Seeded seeded =
            world.addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                              {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                              {QStringLiteral("messages"), messages}});
        conversationId = seeded.id;
        return seeded.messageIds;
    }
    // What a chat list would hand to the page. Passing "NONE" instead of the default makes Bob a
    // stranger, which the banner needs.
    DirectChatRouteArgs args(const QString& relationship = QStringLiteral("FRIEND")) const
    {
        DirectConversation::Fields f;
        f.id = conversationId;
        f.relationship = relationship;
        f.peer = bob->asPeer(QStringLiteral("Bob"));
        DirectChatRouteArgs routeArgs;
        routeArgs.conversation = DirectConversation(f);
        routeArgs.conversationId = conversationId;
        return routeArgs;
    }
    // Alice's page, loaded; `settled`: with no task of it still running.
    DirectChatScreen* open(DirectChatRouteArgs routeArgs, bool settled = true)
    {
        DirectChatScreenServices services;
        // The factory captures a bare pointer, so the page must not outlive Alice's client.
        ChatClient* own = alice.get();
        services.newViewModel = [own] { return own->newDirectChat(); };
        services.chatRepository = alice->chat;
        services.remarks = alice->remarks;
        services.lifecycle = &lifecycle;
        // The manual clock: time for the page's highlight passes only when a test advances it.
        services.clock = &clock;
        page = new DirectChatScreen(std::move(routeArgs), std::move(services), window.get());
        layout->addWidget(page);
        page->show();
        // The page is usable once its messages are loaded and it knows its own user id; both are
        // awaited.
        EXPECT_TRUE(waitUntil(
            [&] { return !page->viewModel()->loading() && page->viewModel()->myUserId().has_value(); }, kLong));
        // A page opened on a message must skip this, because its scroll task waits for the manual
        // clock and nothing advances that during this call.
        if (settled)
            settle();
        flush();
        return page;
    }
    // Brings the rows up to date without waiting for a frame. The order matters: queued events may
    // change the model's inputs, the model then applies them, and only then can the view lay out
    // the resulting rows.
    void flush()
    {
        QCoreApplication::processEvents();
        page->listModel()->flush();
        page->list()->layoutViewport();
    }
    // Types into the top bar's field as the user does, one change at a time.
    void typeInField(const QString& text)
    {
        // The field exists only in search mode, so the search must be open. A failed assertion
        // leaves just this helper, not the calling test.
        QLineEdit* field = page->topBar()->searchEdit();
        ASSERT_NE(field, nullptr);
        // setText() emits one change signal for the whole text, so a word counts as one change,
        // not one per letter. Setting the text the field already has emits none.
        field->setText(text);
        settle();
        flush();
    }
    int searches() { return requestCount(QStringLiteral("GET"), kSearchPath); }
    // Counts requests for the chat's message pages. Comparing it before and after a jump tells
    // whether the target had to be fetched.
    int pageRequests() { return requestCount(QStringLiteral("GET"), messagesPath(conversationId)); }
    // Reads the model's inputs, not painted rows: the results while searching, the chat's message
    // window otherwise.
    QStringList shownIds() const
    {
        QStringList ids;
        for (const ChatMessage& m : page->listModel()->inputs().messages)
            ids << m->id;
        return ids;
    }
    // The name is a suffix: "dark_zh" gives direct_chat_search_dark_zh.png.
    void save(const QString& name)
    {
        window->grab().save(screenshotFolder() + QStringLiteral("/direct_chat_search_") + name +
                            QStringLiteral(".png"));
    }

    QString conversationId;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    // Owned by the window; the guarded pointer becomes null when the page is deleted.
    QPointer<DirectChatScreen> page;
    WidgetDialogHooks dialogs;
    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
};

TEST_F(DirectChatSearchTest, SearchModeHidesTheBannerPinnedBarAndJumpButtonAndClosingBringsThemBack)
{
    QJsonArray messages{says(bobId, QStringLiteral("pinned plan")), says(aliceId, QStringLiteral("hello"))};
    messages[0] = QJsonObject{{"sender", bobId}, {"content", "pinned plan"}, {"pinned", true}};
    seed(messages);
    open(args(QStringLiteral("NONE")));
    // open() does not check for pinned messages, so they are awaited before the bar is read.
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->pinnedMessages().isEmpty(); }, kLong));
    flush();
    // In the order banner, pinned bar, jump button, so one comparison covers the three.
    const auto visibleParts = [&] {
        return QList<bool>{page->strangerBanner()->isVisible(), page->pinnedBar()->isVisible(),
                           page->jumpButton()->isVisible()};
    };
    EXPECT_EQ(visibleParts(), (QList<bool>{true, true, true}));

    // Enters search the way the info page does; the other tests call open() on the search
    // directly.
    page->peerActions()->handleInfoAnswer(QVariant(QStringLiteral("search")));
    flush();
    EXPECT_TRUE(page->search()->active());
    EXPECT_TRUE(page->topBar()->config().isSearching);
    EXPECT_NE(page->topBar()->searchEdit(), nullptr);
    EXPECT_EQ(visibleParts(), (QList<bool>{false, false, false}));
    EXPECT_TRUE(page->listModel()->inputs().isSearching);
    EXPECT_TRUE(shownIds().isEmpty()) << "the list shows the results, none yet";

    typeInField(QStringLiteral("plan"));
    ASSERT_EQ(shownIds().size(), 1);

    // In search mode the back button ends the search and the page stays. The query has to be gone
    // from both the page's search and the view model.
    QTest::mouseClick(page->topBar()->backButton(), Qt::LeftButton);
    flush();
    EXPECT_FALSE(page->search()->active());
    EXPECT_EQ(page->search()->lastSearched(), QString());
    EXPECT_EQ(page->viewModel()->searchQuery(), QString());
    EXPECT_TRUE(page->viewModel()->searchResults().isEmpty());
    EXPECT_EQ(visibleParts(), (QList<bool>{true, true, true}));
    EXPECT_EQ(shownIds().size(), 2) << "the window again";

    // Entering again starts with an empty field.
    page->peerActions()->handleInfoAnswer(QVariant(QStringLiteral("search")));
    flush();
    ASSERT_NE(page->topBar()->searchEdit(), nullptr);
    EXPECT_EQ(page->topBar()->searchEdit()->text(), QString());
}

TEST_F(DirectChatSearchTest, EveryChangeOfTheFieldSearchesAtOnceAndBlanksClear)
{
    seed(QJsonArray{says(bobId, QStringLiteral("noodles tonight?")), says(aliceId, QStringLiteral("no, pizza")),
                    says(bobId, QStringLiteral("fine"))});
    open(args());
    page->search()->open();
    flush();
    typeInField(QStringLiteral("n"));
    // "no" is in "noodles tonight?" and "no, pizza" but not in "fine", hence two results.
    typeInField(QStringLiteral("no"));
    EXPECT_EQ(searches(), 2) << "two letters, two searches";
    EXPECT_EQ(shownIds().size(), 2);
    // The field's raw text decides whether something changed, while the view model keeps the
    // trimmed query. So "no " counts as new after "no", yet its query is still "no".
    typeInField(QStringLiteral("no "));
    EXPECT_EQ(searches(), 3) << "a trailing space searches again";
    EXPECT_EQ(page->search()->lastSearched(), QStringLiteral("no "));
    EXPECT_EQ(page->viewModel()->searchQuery(), QStringLiteral("no"));
    typeInField(QStringLiteral("pizza"));
    EXPECT_EQ(shownIds().size(), 1);
    EXPECT_EQ(page->listModel()->inputs().searchText, QStringLiteral("pizza"));

    typeInField(QStringLiteral("   "));
    // The four are "n", "no", "no " and "pizza".
    EXPECT_EQ(searches(), 4) << "blanks ask nothing";
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_EQ(page->viewModel()->searchQuery(), QString());
    EXPECT_TRUE(page->search()->active()) << "the search stays open";

    // The clear button empties the field and the results.
    typeInField(QStringLiteral("fine"));
    ASSERT_EQ(shownIds().size(), 1);
    // Clearing sends no request, so flush() is enough and the count stays at five: the four before
    // plus "fine".
    page->topBar()->config().onClearSearch();
    flush();
    EXPECT_EQ(page->topBar()->searchEdit()->text(), QString());
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_EQ(searches(), 5);
}

TEST_F(DirectChatSearchTest, AFailedSearchShowsTheErrorStateAndANewQueryClearsIt)
{
    seed(QJsonArray{says(bobId, QStringLiteral("first")), says(bobId, QStringLiteral("second"))});
    open(args());
    page->search()->open();
    // The rule matches only the query "first", so "second" still gets a real answer from the
    // server.
    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", kSearchPath},
                                     {"query", QJsonObject{{"q", "first"}}},
                                     {"respond", QJsonObject{{"status", 500},
                                                             {"body", QJsonObject{{"code", "INTERNAL"},
                                                                                  {"message", "Search is down"}}}}}});
    typeInField(QStringLiteral("first"));
    EXPECT_EQ(page->listModel()->state(), MessageListState::SearchFailed);
    // The text comes from the message in the error body, not from a general wording.
    EXPECT_EQ(searchFailedText(page->listModel()->inputs().searchError, appTextsOf()),
              QStringLiteral("Search is down"));
    typeInField(QStringLiteral("second"));
    EXPECT_EQ(page->listModel()->state(), MessageListState::List);
    EXPECT_EQ(shownIds().size(), 1);
}

TEST_F(DirectChatSearchTest, OpeningAResultClosesTheSearchAndScrollsToItInTheWindowOrFarBack)
{
    QJsonArray messages;
    for (int i = 0; i < 60; ++i)
        messages.append(says(i % 2 ? aliceId : bobId, QStringLiteral("line %1").arg(i)));
    // Only these two lines contain "harbour", and "old" or "new" tells them apart, so each query
    // has exactly one hit.
    messages[5] = QJsonObject{{"sender", bobId}, {"type", "IMAGE"}, {"content", "the old harbour"}};
    messages[55] = QJsonObject{{"sender", bobId}, {"content", "the new harbour"}};
    const QStringList ids = seed(messages);
    open(args());

    struct Case {
        const char* query;
        int index;
        bool inWindow;
    };
    // The far case comes last because the checks after the loop look at the window it leaves
    // behind.
    for (const Case& c : {Case{"new harbour", 55, true}, Case{"old harbour", 5, false}}) {
        page->search()->open();
        typeInField(QString::fromLatin1(c.query));
        ASSERT_EQ(shownIds(), QStringList{ids[c.index]}) << c.query;
        // Taken after the search, so only requests caused by opening the result are counted.
        const int asked = pageRequests();
        page->listModel()->inputs().onOpenHit(page->listModel()->inputs().messages.first());
        EXPECT_FALSE(page->search()->active()) << "the search closes at once";
        ASSERT_TRUE(waitUntil([&] { return page->scroller()->highlightedMessageId() == ids[c.index]; }, kLong))
            << c.query;
        // The highlight ends on the manual clock; with it the scroll.
        clock.advance(std::chrono::milliseconds(ChatScroller::kHighlightMs));
        settle();
        if (c.inWindow) {
            EXPECT_EQ(pageRequests(), asked) << "no request for a message in the window";
        }
        // Even after the far jump the page is not in history mode, since the latest messages stay
        // in the window.
        EXPECT_FALSE(page->viewModel()->historyMode()) << c.query;
        flush();
        const int position = page->listModel()->positionOfMessage(ids[c.index]);
        ASSERT_GE(position, 0);
        const QRect row = page->list()->rowRect(position);
        // Any visible part of the row is enough.
        EXPECT_TRUE(page->list()->viewport()->rect().intersects(row)) << c.query;
    }
    const QStringList window = shownIds();
    EXPECT_TRUE(window.contains(ids[0]) && window.contains(ids[20]) && window.contains(ids[59]));
    EXPECT_FALSE(window.contains(ids[21])) << "fifteen on each side, then the latest";
    for (const ChatMessage& m : page->listModel()->inputs().messages) {
        if (m->id == ids[5]) {
            EXPECT_EQ(m->type, QStringLiteral("IMAGE"));
        }
    }
}

TEST_F(DirectChatSearchTest, AChatOpenedOnAMessageOpensItAsAResult)
{
    QJsonArray messages;
    for (int i = 0; i < 50; ++i)
        messages.append(says(bobId, QStringLiteral("entry %1").arg(i)));
    const QStringList ids = seed(messages);
    DirectChatRouteArgs routeArgs = args();
    // The target carries just an id and its content, and the page must find its place in the chat
    // from that.
    ChatMessage::Fields target;
    target.id = ids[8];
    target.content = QStringLiteral("entry 8");
    routeArgs.initialMessage = ChatMessage(std::move(target));
    // Its scroll holds the highlight until the manual clock moves on.
    open(std::move(routeArgs), false);
    ASSERT_TRUE(waitUntil([&] { return page->scroller()->highlightedMessageId() == ids[8]; }, kLong));
    clock.advance(std::chrono::milliseconds(ChatScroller::kHighlightMs));
    settle();
    EXPECT_FALSE(page->search()->active());
    EXPECT_TRUE(page->viewModel()->hasMessage(ids[8]));
    EXPECT_FALSE(page->viewModel()->historyMode());
}

TEST_F(DirectChatSearchTest, ScreenshotsOfSearchModeWithResultsInBothThemesAndLanguages)
{
    seed(QJsonArray{says(bobId, QStringLiteral("Shall we book the train for Friday?")),
                    says(aliceId, QStringLiteral("The 9:40 train works for me")),
                    says(bobId, QStringLiteral("Great, I'll get the tickets")),
                    says(aliceId, QStringLiteral("Don't forget the train back on Sunday"))});
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the page is built, so it starts out in them.
            applyAppTheme(brightness);
            setLanguage(QString::fromLatin1(language));
            open(args());
            page->search()->open();
            typeInField(QStringLiteral("train"));
            // Three of the four messages mention the train; the one about tickets does not.
            EXPECT_EQ(shownIds().size(), 3);
            QCoreApplication::processEvents();
            save((brightness == Brightness::Dark ? QStringLiteral("dark_") : QStringLiteral("light_")) +
                 QString::fromLatin1(language));
            // Removes the page so the next round's page has the window to itself.
            delete page.data();
            settle();
        }
    }
}

}  // namespace
