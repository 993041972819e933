// The global search screen on the router, offscreen at 1280 x 720, for Bob
// signed in against the reference server on the sealed transport while
// Alice's client writes: the body states, the highlights, the rows of a
// deleted account, the three openers (a message hit of an unlisted group
// read from the server and opened as a group), and screenshots in both
// themes and languages. The pause runs on the manual clock.
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/models/conversation_mappers.h"
#include "lib/screens/search/conversation_search_screen.h"
#include "lib/screens/search/highlighted_text.h"
#include "lib/screens/search/view_models/conversation_search_view_model.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper limit for waits that depend on real answers from the server. The manual clock does not
// shorten these, so the limit is generous.
constexpr auto kLong = std::chrono::seconds(15);
using std::chrono::milliseconds;

// Sets the app-wide locale, which outlives a single test. TearDown puts English back for that
// reason.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// Changes the stored mode and the applied theme together, so the two never disagree within a test.
// Both are app-wide, and TearDown returns them to light.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

// Each range is a start and a size. Searching resumes after the end of the previous match: "aaaa"
// with "aa" gives the ranges at 0 and 2, while "aaa" gives only the one at 0 because a single
// letter is left. An empty query must give no range at all.
TEST(HighlightRangesTest, CaseInsensitiveFromTheLeftWithoutOverlaps)
{
    struct Case {
        const char* text;
        const char* query;
        QStringList pieces;
    } cases[] = {
        {"ABC and abc", "abc", {"ABC", "abc"}},
        {"aaaa", "aa", {"aa", "aa"}},
        {"aaa", "aa", {"aa"}},
        {"nothing here", "xyz", {}},
        {"any text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        QStringList pieces;
        // The pieces are cut from the text and not from the query, so they keep the text's
        // capitals: "abc" finds "ABC" as "ABC".
        for (const auto& [start, size] : highlightRanges(text, QString::fromUtf8(c.query)))
            pieces << text.mid(start, size);
        EXPECT_EQ(pieces, c.pieces);
    }
}

// Builds one entry of messages.items. The conversation id is written into both the message and its
// conversation so that they agree. The sender is passed as a whole object, so a caller can leave
// out the name or mark the account deleted, while senderId stays "u-s".
QJsonObject hitJson(const QString& messageId, const QString& conversationId, const QString& type, const QString& title,
                    const QString& content, const QJsonValue& sender)
{
    return QJsonObject{{"message", QJsonObject{{"id", messageId},
                                               {"conversationId", conversationId},
                                               {"senderId", "u-s"},
                                               {"content", content},
                                               {"createdAt", "2026-03-05T10:00:00.000Z"},
                                               {"sender", sender}}},
                       {"conversation", QJsonObject{{"id", conversationId}, {"type", type}, {"title", title}}}};
}

// Puts Bob's search screen on a real router in a plain window and replaces the two chat pages with
// blank widgets that record what they were opened with. A test normally calls open(), then
// answerOnce(), type() and waitIdle(), in that order: the answer has to be in place before the
// pause ends and the request leaves.
class ConversationSearchScreenTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        useLanguage("en");
        useTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and deletes the router, so this pointer is valid only until
        // window.reset() in TearDown.
        router = new AppRouter(window.get());
        // An empty optional asks for no redirect, so each route is reached exactly as requested.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        // The chats the search opens are recorded with their extras.
        router->setPageBuilder(QStringLiteral("chat-detail"), [this](const RouteMatch& match) -> QWidget* {
            // Reading the extra as another type would give default arguments, so the ids checked
            // by the tests also show that the right argument type was passed.
            directOpened.append(match.extra.value<DirectChatRouteArgs>());
            return new QWidget();
        });
        router->setPageBuilder(QStringLiteral("group-chat"), [this](const RouteMatch& match) -> QWidget* {
            groupOpened.append(match.extra.value<GroupChatRouteArgs>());
            return new QWidget();
        });
        router->go(QStringLiteral("/chats"));
        // The hooks keep a pointer to this router beyond this call, so TearDown has to clear it
        // before the router is deleted.
        setRouterHooks(router);
        // A child widget reports isVisible() only when its window is shown, and the tests check
        // the spinner and the buttons that way.
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Cleared first, while the router still exists, so that nothing can reach it through the
        // hooks once the window is gone.
        setRouterHooks(nullptr);
        window.reset();
        // Runs the pending deleteLater() calls now. Widgets left over would otherwise live on into
        // the base class's TearDown, which comes last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        useLanguage("en");
        useTheme(Brightness::Light);
        TwoClientChatTest::TearDown();
    }

    // Takes the arguments by value and replaces any onChanged the caller has set with one that
    // counts into changes. Everything else in the arguments reaches the screen as given.
    ConversationSearchScreen* open(SearchRouteArgs args = {})
    {
        args.onChanged = [this] { ++changes; };
        auto* screen = new ConversationSearchScreen(args, services());
        // The task ends only when the page is popped, so it is stored and not awaited; waiting
        // here would block the test with the screen still open. Opening another screen replaces
        // the stored task.
        pushed.emplace(router->pushPage(screen));
        QCoreApplication::processEvents();
        return screen;
    }
    // Builds the screen's services from Bob's own client, so requests carry his session and an
    // opened chat uses his cache.
    ConversationSearchServices services()
    {
        ConversationSearchServices s;
        // The lambda captures the fixture and can run at any time while the screen lives. It hands
        // over the test's manual clock, which is what lets type() end the pause without real
        // waiting.
        s.newViewModel = [this] {
            return std::make_shared<ConversationSearchViewModel>(bob->search, bob->remarks, &clock);
        };
        s.chats = bob->chat;
        s.groups = std::make_shared<GroupRepository>(bob->api, bob->http, bob->store);
        s.directCache = bob->cache;
        return s;
    }
    // Sets a fixed answer for the search request within this test's scope, so the results need not
    // exist on the server. Call it before the action that sends the request, whether typing or a
    // click on retry. A delay keeps the request open long enough for a test to look at the loading
    // state.
    void answerOnce(const QJsonValue& body, int delayMs = 0, int status = 200)
    {
        admin.addRule(scope, QJsonObject{{"method", "GET"},
                                         {"path", "/api/search"},
                                         {"delayMs", delayMs},
                                         {"respond", QJsonObject{{"status", status}, {"body", body}}}});
    }
    // Types the text and lets the pause pass.
    void type(ConversationSearchScreen* screen, const QString& text)
    {
        // The whole text arrives as one change, so it starts one pause. Setting the text already
        // in the field would signal no change and start no search.
        screen->searchField()->lineEdit()->setText(text);
        // Must come after the text change, because the pause is counted from there. The 400 ms
        // have to cover the whole pause, or the request is not sent and waitIdle() returns at
        // once.
        clock.advance(milliseconds(400));
        QCoreApplication::processEvents();
    }
    // Loading must already have begun when this is called; otherwise the condition holds
    // immediately and the test reads the old state. A failed ASSERT here leaves only this helper,
    // so the test itself carries on.
    void waitIdle(ConversationSearchScreen* screen)
    {
        ASSERT_TRUE(waitUntil([&] { return !screen->viewModel().isLoading(); }, kLong));
        settle();
        QCoreApplication::processEvents();
    }
    QStringList titlesOf(ConversationSearchScreen* screen)
    {
        QStringList titles;
        // Every row needs a title label, even that of a deleted account, whose label is there with
        // empty text.
        for (QWidget* row : screen->rows())
            titles << row->findChild<HighlightedText*>(QStringLiteral("searchRowTitle"))->text();
        return titles;
    }
    // Taps a row; the opener's push stays pending until the chat is popped.
    void tap(QWidget* row)
    {
        // Counts both lists together, so the same helper serves rows that open a direct chat and
        // rows that open a group.
        const qsizetype before = directOpened.size() + groupOpened.size();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
        // The opener may need a server read first, so the page can appear well after the click. A
        // timeout is recorded but does not stop the test, which is why callers assert the list
        // size before they use last().
        EXPECT_TRUE(waitUntil([&] { return directOpened.size() + groupOpened.size() > before; }, kLong));
    }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    std::optional<QCoro::Task<QVariant>> pushed;
    // Both lists grow in the order of opening, so last() is the chat opened most recently.
    QList<DirectChatRouteArgs> directOpened;
    QList<GroupChatRouteArgs> groupOpened;
    int changes = 0;
};

// One answer with a case for each kind of row: a friend, a deleted friend whose name and bio must
// stay hidden, a direct chat titled by its peer, a group chat, a direct hit with a named sender
// and a group hit from a deleted one. The group chat gets no row, so the screen shows 2 + 1 + 2 =
// 5 rows.
const QJsonObject kFull{
    {"query", "abc"},
    {"users", QJsonArray{QJsonObject{{"id", "u-1"}, {"displayName", "Abc Lee"}, {"bio", "ABC and abc fan"}},
                         QJsonObject{{"id", "u-2"},
                                     {"displayName", "Abc Gone"},
                                     {"bio", "hidden"},
                                     {"deletedAt", "2026-01-01T00:00:00Z"}}}},
    {"chats", QJsonArray{QJsonObject{{"id", "c-1"},
                                     {"type", "DIRECT"},
                                     {"peer", QJsonObject{{"id", "u-1"}, {"displayName", "Abc Lee"}}},
                                     {"lastMessage", QJsonObject{{"id", "m-0"},
                                                                 {"content", "see you at abc"},
                                                                 {"senderId", "u-1"},
                                                                 {"createdAt", "2026-03-05T10:00:00.000Z"}}}},
                         QJsonObject{{"id", "g-1"}, {"type", "GROUP"}, {"title", "Abc club"}}}},
    {"messages",
     QJsonObject{{"items", QJsonArray{hitJson("m-1", "c-x", "DIRECT", "Abc Pen", "the abc plan",
                                              QJsonObject{{"id", "u-s"}, {"displayName", "Pen Pal"}}),
                                      hitJson("m-2", "g-x", "GROUP", "Abc Crew", "abc for all",
                                              QJsonObject{{"id", "u-s"}, {"deletedAt", "2026-01-01T00:00:00Z"}})}},
                 {"nextCursor", QJsonValue::Null}}},
};

// The steps build on each other: the error leads to the retry, the retry to results, and the later
// failure needs results to keep.
TEST_F(ConversationSearchScreenTest, BodyStatesFollowTheQueryAndKeepEarlierResults)
{
    ConversationSearchScreen* screen = open();
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::Hint);
    EXPECT_EQ(screen->bodyText()->text(), QStringLiteral("Search by name or message"));
    EXPECT_EQ(screen->searchField()->hint(), QStringLiteral("Search chats"));
    EXPECT_FALSE(screen->clearButton()->isVisible());
    EXPECT_FALSE(screen->fieldSpinner()->isVisible());

    // The 200 ms delay holds the failure back so that the loading body and spinner can be checked
    // before it arrives.
    answerOnce(QJsonObject{{"code", "INTERNAL"}, {"message", "Search is down"}}, 200, 500);
    type(screen, QStringLiteral("abc"));
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::Loading);
    EXPECT_TRUE(screen->fieldSpinner()->isVisible());
    // The field already holds text, but the clear button gives way to the spinner until the search
    // ends.
    EXPECT_FALSE(screen->clearButton()->isVisible());
    waitIdle(screen);
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::Error);
    EXPECT_EQ(screen->bodyText()->text(), QStringLiteral("Search is down"));
    EXPECT_TRUE(screen->retryButton()->isVisible());
    EXPECT_TRUE(screen->clearButton()->isVisible());

    answerOnce(kFull);
    // The clock is not advanced here, because a retry searches at once without the typing pause.
    QTest::mouseClick(screen->retryButton(), Qt::LeftButton);
    waitIdle(screen);
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::Results);
    EXPECT_EQ(screen->sectionTitles(), QStringList({"Friends", "Chats", "Messages"}));
    EXPECT_EQ(titlesOf(screen), QStringList({"Abc Lee", "", "Abc Lee", "Abc Pen", "Abc Crew"}))
        << "two friends (the deleted one blank), one direct chat (the group has no row), two hits";

    // Clear empties the field and the results at once.
    QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
    // Checked straight after the click with no wait, since clearing involves no request.
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::Hint);
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    EXPECT_FALSE(screen->viewModel().results());
    answerOnce(kFull);
    type(screen, QStringLiteral("abc"));
    waitIdle(screen);
    ASSERT_EQ(screen->body(), ConversationSearchScreen::Body::Results);
    // A failure after a success keeps the results and shows no error.
    answerOnce(QJsonObject{{"code", "INTERNAL"}, {"message", "Search is down"}}, 0, 500);
    // The trailing space makes the text differ from the last one, which is enough to start a new
    // search.
    type(screen, QStringLiteral("abc "));
    waitIdle(screen);
    // The view model still records the failure; only the body goes on showing the five earlier
    // rows.
    EXPECT_EQ(screen->viewModel().errorKey(), QStringLiteral("searchError"));
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::Results);
    EXPECT_EQ(screen->rows().size(), 5);

    // Here chats is a string and messages an array where an object belongs. Parts of the wrong
    // type count as empty, so the search succeeds with nothing found and, unlike a failure,
    // replaces the earlier results.
    answerOnce(QJsonObject{{"users", QJsonArray{}}, {"chats", "x"}, {"messages", QJsonArray{}}});
    type(screen, QStringLiteral("zzz"));
    waitIdle(screen);
    EXPECT_EQ(screen->body(), ConversationSearchScreen::Body::NoResults);
    EXPECT_EQ(screen->bodyText()->text(), QStringLiteral("No results found"));
}

TEST_F(ConversationSearchScreenTest, RowsHighlightTheQueryAndBlankADeletedAccount)
{
    ConversationSearchScreen* screen = open();
    answerOnce(kFull);
    type(screen, QStringLiteral("abc"));
    waitIdle(screen);
    ASSERT_EQ(screen->rows().size(), 5);
    // Gives null for a row without a subtitle, which is how the deleted friend's row is recognised
    // below.
    auto subtitle = [&](int row) {
        return screen->rows().at(row)->findChild<HighlightedText*>(QStringLiteral("searchRowSubtitle"));
    };
    ASSERT_TRUE(subtitle(0));
    EXPECT_EQ(subtitle(0)->text(), QStringLiteral("ABC and abc fan"));
    EXPECT_EQ(subtitle(0)->highlightedPieces(), QStringList({"ABC", "abc"})) << "each in its own capitalisation";
    EXPECT_EQ(subtitle(1), nullptr) << "a deleted account shows no bio";
    EXPECT_EQ(subtitle(2)->text(), QStringLiteral("see you at abc"));
    // A message hit puts the sender's name before the content, and a deleted sender is replaced by
    // a general label.
    EXPECT_EQ(subtitle(3)->text(), QStringLiteral("Pen Pal: the abc plan"));
    EXPECT_EQ(subtitle(4)->text(), QStringLiteral("Deleted account: abc for all"));
    EXPECT_FALSE(screen->rows().at(2)->findChild<QLabel*>(QStringLiteral("searchRowTime"))->text().isEmpty());
}

TEST_F(ConversationSearchScreenTest, OpenersFindTheRightChat)
{
    // A real group of the two that the list does not show.
    const auto crew = world.addConversation(QJsonObject{{"type", "GROUP"},
                                                        {"name", "Crew"},
                                                        {"members", QJsonArray{aliceId, bobId}},
                                                        {"owner", aliceId},
                                                        {"messages", QJsonArray{says(aliceId, "crew abc")}}});
    // The screen is told of one direct chat and one group. Hits in these two can be opened from
    // the lists, while "c-away" and the crew group are in neither.
    SearchRouteArgs args;
    DirectConversation::Fields listed;
    listed.id = QStringLiteral("c-listed");
    args.directConversations = {DirectConversation(listed)};
    GroupConversation::Fields shownGroup;
    shownGroup.id = QStringLiteral("g-listed");
    shownGroup.name = QStringLiteral("Shown");
    args.groupConversations = {GroupConversation(shownGroup)};
    ConversationSearchScreen* screen = open(args);
    // Only the messages are exchanged, so rows 0 to 2 stay as in kFull and the four hits take rows
    // 3 to 6, seven rows in all. The row numbers below rest on this.
    QJsonObject answer = kFull;
    answer["messages"] = QJsonObject{
        {"items", QJsonArray{hitJson("m-1", "c-listed", "DIRECT", "Listed", "abc 1", QJsonObject{{"id", "u-s"}}),
                             hitJson("m-2", "g-listed", "GROUP", "Shown", "abc 2", QJsonObject{{"id", "u-s"}}),
                             hitJson("m-3", "c-away", "DIRECT", "Abc Pen", "abc 3", QJsonObject{{"id", "u-s"}}),
                             hitJson(crew.messageIds.first(), crew.id, "GROUP", "Crew", "crew abc",
                                     QJsonObject{{"id", aliceId}})}}};
    answerOnce(answer);
    type(screen, QStringLiteral("abc"));
    waitIdle(screen);
    ASSERT_EQ(screen->rows().size(), 7);

    // A friend: the direct chat of that peer.
    tap(screen->rows().at(0));
    ASSERT_EQ(directOpened.size(), 1);
    EXPECT_EQ(directOpened.last().conversation->peer->id, QStringLiteral("u-1"));
    EXPECT_FALSE(directOpened.last().initialMessage);
    // Brings the search screen back to the top, so that the next tap reaches its rows.
    router->pop();
    // A chat row: that row, the lists and the callback handed on.
    tap(screen->rows().at(2));
    ASSERT_EQ(directOpened.size(), 2);
    EXPECT_EQ(directOpened.last().conversationId, QStringLiteral("c-1"));
    EXPECT_EQ(directOpened.last().directRows.size(), 1);
    EXPECT_EQ(directOpened.last().groupRows.size(), 1);
    ASSERT_TRUE(directOpened.last().onChanged);
    // Calling the handed-on callback and seeing the count rise to 1 proves it is the one that
    // open() installed.
    directOpened.last().onChanged();
    EXPECT_EQ(changes, 1);
    router->pop();

    struct Case {
        int row;
        bool group;
        QString conversationId;
        QString messageId;
    } cases[] = {
        {3, false, "c-listed", "m-1"},
        {4, true, "g-listed", "m-2"},
        {5, false, "c-away", "m-3"},
        {6, true, crew.id, crew.messageIds.first()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageId.toStdString());
        // Both counts are taken before the tap, so the checks show that exactly one page of the
        // expected kind was added.
        const int directs = directOpened.size();
        const int groups = groupOpened.size();
        tap(screen->rows().at(c.row));
        if (c.group) {
            ASSERT_EQ(groupOpened.size(), groups + 1);
            EXPECT_EQ(groupOpened.last().group->id, c.conversationId);
            ASSERT_TRUE(groupOpened.last().initialMessage);
            EXPECT_EQ(groupOpened.last().initialMessage.value()->id, c.messageId);
            // Neither "u-s" nor Alice is the signed-in user, so no hit may count as Bob's own
            // message.
            EXPECT_FALSE(groupOpened.last().initialMessage.value()->isMine);
        } else {
            ASSERT_EQ(directOpened.size(), directs + 1);
            EXPECT_EQ(directOpened.last().conversationId, c.conversationId);
            ASSERT_TRUE(directOpened.last().initialMessage);
            EXPECT_EQ(directOpened.last().initialMessage.value()->id, c.messageId);
        }
        router->pop();
        QCoreApplication::processEvents();
    }
    // The unlisted direct chat is named after the hit and has no peer id.
    const DirectChatRouteArgs& away = directOpened.last();
    EXPECT_EQ(away.conversation->peer->displayName, QStringLiteral("Abc Pen"));
    EXPECT_TRUE(away.conversation->peer->id.isEmpty());
    // The unlisted group was read from the server: its name is the server's.
    EXPECT_EQ(groupOpened.last().group->name, QStringLiteral("Crew"));
}

// Saves four images, one for each pair of theme and language.
TEST_F(ConversationSearchScreenTest, Screenshots)
{
    const QString folder = screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the screen is opened, so it is built with them
            // from the start.
            useTheme(brightness);
            useLanguage(language);
            // Dark with "zh" gives "dark_zh.png", saved as "conversation_search_dark_zh.png".
            const QString suffix =
                QStringLiteral("%1_%2.png")
                    .arg(brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromLatin1(language));
            ConversationSearchScreen* screen = open();
            answerOnce(kFull);
            type(screen, QStringLiteral("abc"));
            waitIdle(screen);
            ASSERT_EQ(screen->body(), ConversationSearchScreen::Body::Results);
            ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("conversation_search_") + suffix)));
            router->pop();
            // The pop lets the stored task finish, so it must come first; waiting before it would
            // run into the time limit. The next open() then stores a new task in place of the one
            // moved out.
            runTask(std::move(*pushed), kLong);
            // Deletes the popped screen now, so it is gone before the next theme and language are
            // applied.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace
