// The group chat page's in-chat search over a live group of two signed-in
// clients against the reference server on the sealed transport: typing
// searches once after its pause on the manual clock, a cleared field clears
// at once, back closes the search before it leaves, and opening a result
// keeps the search open while the result's neighbours load.
#include "lib/app/app_localizations.h"
#include "lib/base/detached_task.h"
#include "lib/screens/chats/chat/chat_search.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

// A ChatSearch is driven here without any widget: its host callbacks are counters and recorders on
// the fixture, and its pause runs on the fixture's clock, so a test decides when a search fires.
// The answers come from the server, so tests wait for results in real time and let things settle
// before they expect that nothing more was asked. What really went out is read back from the
// server's request log, not taken from the client's state. open() has to run before the search is
// touched, since it creates the group, the view model and the search.
constexpr auto kLong = std::chrono::seconds(15);
const QString kSearchPath = QStringLiteral("/api/search/messages");

// The search's callbacks capture this object, so the search must be gone before the counters and
// recorders below are; TearDown sees to that.
class GroupChatSearchTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        ToastController::instance().setPresenter(&toasts);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    }
    void TearDown() override
    {
        // Dispose drops a search still waiting for its pause while the view model and the clock it
        // uses exist; the base fixture is taken down last for the same reason. The check covers a
        // test that failed before open() made a search.
        if (search)
            search->dispose();
        search.reset();
        // The toast controller is process-wide and `toasts` belongs to this fixture, so the
        // pointer is taken back here, or a later toast would go through a dangling one.
        ToastController::instance().setPresenter(nullptr);
        TwoClientChatTest::TearDown();
    }

    // The group with these messages, opened for Alice, and its search.
    QStringList open(const QJsonArray& messages)
    {
        const auto group = world.addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                             {QStringLiteral("name"), QStringLiteral("Team")},
                                                             {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                                             {QStringLiteral("owner"), aliceId},
                                                             {QStringLiteral("messages"), messages}});
        conversationId = group.id;
        GroupConversation::Fields f;
        f.id = conversationId;
        f.name = QStringLiteral("Team");
        vm = alice->newGroupChat(GroupConversation(std::move(f)));
        vm->open();
        // Waits for the first page and the own user id, so that request counts taken later start
        // from a loaded chat. ASSERT_TRUE cannot stand here, as it returns void and this method
        // returns a list.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        settle();

        ChatSearchHost host;
        host.viewModel = vm;
        host.rebuild = [this] { ++rebuilds; };
        host.clearField = [this] { ++fieldClears; };
        host.scrollToMessage = [this](QString messageId) { return scrollTo(std::move(messageId), this); };
        host.nextFrame = [this] { return waitFrame(this); };
        host.clock = &clock;
        // The host is moved into the search, so all of its callbacks must be set before this line.
        search = std::make_unique<ChatSearch>(std::move(host), ChatSearchRules::group());

        QStringList ids;
        // The server assigns the ids. They are read back in stored order, so ids[i] belongs to
        // messages[i]; the harbour test relies on that.
        for (const QJsonValue& m : world.storedMessages(conversationId))
            ids << m.toObject().value(QStringLiteral("id")).toString();
        return ids;
    }
    // What the page's scroll does, as far as the search sees it: the id
    // asked for, and whether the search was still open then.
    static QCoro::Task<bool> scrollTo(QString messageId, GroupChatSearchTest* test)
    {
        // The id comes by value and the fixture as a parameter, so the coroutine's own frame holds
        // both. A reference or a lambda's capture could be dead by the time a coroutine resumes.
        test->scrolledTo << messageId;
        test->openWhenScrolled << test->search->active();
        co_return true;
    }
    // Counts the request for a frame and answers at once, so no painting is needed between closing
    // the search and scrolling.
    static QCoro::Task<bool> waitFrame(GroupChatSearchTest* test)
    {
        ++test->frames;
        co_return true;
    }
    // Reads the texts the server was asked for, in the order of its log. Only GET requests count,
    // so another method logged for the same path would not pass for a search.
    QStringList searchedQueries()
    {
        QStringList queries;
        for (const QJsonValue& entry : admin.requestsTo(scope, kSearchPath)) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == "GET")
                queries << request.value("query").toObject().value("q").toString();
        }
        return queries;
    }
    int pageRequests() { return requestCount(QStringLiteral("GET"), messagesPath(conversationId)); }
    // The pages asked for on either side of a message: "before 20", ...
    QStringList neighbourPages(const QString& messageId)
    {
        // Only requests whose cursor is exactly this message count, so ordinary paging from
        // another message does not show up.
        QStringList pages;
        for (const QJsonValue& entry : admin.requestsTo(scope, messagesPath(conversationId))) {
            const QJsonObject query = entry.toObject().value("query").toObject();
            for (const char* side : {"before", "after"}) {
                if (query.value(QLatin1String(side)).toString() == messageId)
                    pages << QStringLiteral("%1 %2").arg(QLatin1String(side), query.value("limit").toString());
            }
        }
        // Sorted, so the result does not depend on which side was asked first: "after 20" comes
        // before "before 20" either way.
        pages.sort();
        return pages;
    }

    QString conversationId;
    std::shared_ptr<GroupChatViewModel> vm;
    std::unique_ptr<ChatSearch> search;
    RecordingToasts toasts;
    int rebuilds = 0;
    int fieldClears = 0;
    int frames = 0;
    // Grows together with openWhenScrolled, one entry for each scroll, so the same index in both
    // describes the same call.
    QStringList scrolledTo;
    QList<bool> openWhenScrolled;
};

TEST_F(GroupChatSearchTest, TypingSearchesOnceThreeHundredMillisecondsAfterTheLastKey)
{
    open(QJsonArray{says(bobId, QStringLiteral("about the abacus")), says(aliceId, QStringLiteral("abstract art")),
                    says(bobId, QStringLiteral("nothing here"))});
    search->open();
    EXPECT_TRUE(search->active());

    // "a", then "ab" within 300 ms: one request, for "ab", 300 ms after the "b".
    search->onSearchChanged(QStringLiteral("a"));
    clock.advance(std::chrono::milliseconds(200));
    search->onSearchChanged(QStringLiteral("ab"));
    EXPECT_EQ(search->query(), QStringLiteral("ab"));
    // The second key restarts the pause. This point is 200 + 299 = 499 ms after the "a", so a
    // pause counted from the first key would have ended long ago.
    clock.advance(std::chrono::milliseconds(299));
    settle();
    EXPECT_TRUE(searchedQueries().isEmpty());
    EXPECT_TRUE(search->pending());
    clock.advance(std::chrono::milliseconds(1));
    // The last millisecond sends the request, and the answer then takes real time. Two of the
    // three messages contain "ab": the abacus and the abstract art.
    ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->searchResults().size() == 2; }, kLong));
    settle();
    EXPECT_EQ(searchedQueries(), QStringList({"ab"}));
    EXPECT_FALSE(search->pending());
    EXPECT_EQ(search->lastSearched(), QStringLiteral("ab"));

    // The same text again after a detour within the pause asks nothing more.
    search->onSearchChanged(QStringLiteral("abc"));
    clock.advance(std::chrono::milliseconds(100));
    search->onSearchChanged(QStringLiteral("ab"));
    clock.advance(std::chrono::milliseconds(300));
    // The field reads "ab" again by now, which is what lastSearched() holds, so the end of the
    // pause brings no request.
    settle();
    EXPECT_EQ(searchedQueries(), QStringList({"ab"}));

    // A trailing blank is another text: searched, trimmed by the view model.
    search->onSearchChanged(QStringLiteral("ab "));
    clock.advance(std::chrono::milliseconds(300));
    settle();
    // The log shows "ab" twice because the request carries the trimmed text, while lastSearched()
    // keeps "ab " with its blank. A repeat is thus judged by the text as typed.
    EXPECT_EQ(searchedQueries(), QStringList({"ab", "ab"}));
    EXPECT_EQ(search->lastSearched(), QStringLiteral("ab "));

    // Clearing clears at once and cancels a search still waiting for its pause.
    search->onSearchChanged(QStringLiteral("noth"));
    search->onSearchChanged(QStringLiteral("   "));
    // The clock is not moved between the blank input and these checks, so the clearing cannot have
    // come from the pause running out.
    EXPECT_FALSE(search->pending());
    EXPECT_TRUE(vm->searchResults().isEmpty()) << "without waiting for the pause";
    EXPECT_EQ(vm->searchQuery(), QString());
    EXPECT_EQ(search->lastSearched(), QString());
    clock.advance(std::chrono::milliseconds(1000));
    settle();
    EXPECT_EQ(searchedQueries().size(), 2) << "blanks ask nothing, the cancelled one neither";
    EXPECT_TRUE(search->active()) << "the search stays open";

    // The clear button empties the field the same way.
    const int clears = fieldClears;
    search->onSearchChanged(QStringLiteral("art"));
    search->clearQuery();
    EXPECT_EQ(fieldClears, clears + 1);
    EXPECT_EQ(search->query(), QString());
    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(searchedQueries().size(), 2);
}

TEST_F(GroupChatSearchTest, BackClosesTheSearchAndASecondBackLeaves)
{
    open(QJsonArray{says(bobId, QStringLiteral("back and forth"))});
    EXPECT_FALSE(search->handleBack()) << "outside search back leaves the page";

    search->open();
    search->onSearchChanged(QStringLiteral("back"));
    clock.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([&] { return vm->searchResults().size() == 1; }, kLong));
    settle();
    const int clears = fieldClears;
    // Leaves a second search waiting when back arrives, so closing also has to cancel a running
    // pause.
    search->onSearchChanged(QStringLiteral("forth"));
    EXPECT_TRUE(search->handleBack()) << "the first back closes the search";
    EXPECT_FALSE(search->active());
    EXPECT_EQ(search->query(), QString());
    EXPECT_EQ(search->lastSearched(), QString());
    EXPECT_EQ(fieldClears, clears + 1);
    EXPECT_TRUE(vm->searchResults().isEmpty());
    EXPECT_EQ(vm->searchQuery(), QString());
    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(searchedQueries(), QStringList({"back"})) << "the pending search went with it";
    EXPECT_FALSE(search->handleBack()) << "the second back leaves";
}

TEST_F(GroupChatSearchTest, OpeningAResultKeepsTheSearchOpenWhileItLoads)
{
    QJsonArray messages;
    for (int i = 0; i < 70; ++i)
        messages.append(says(i % 2 ? aliceId : bobId, QStringLiteral("line %1").arg(i)));
    // Replaced after the list is filled, so both targets have a known index. Index 65 is among the
    // newest messages that opening the chat loads; index 5 lies too far back and has to be
    // fetched.
    messages[5] = QJsonObject{{"sender", bobId}, {"content", "the old harbour"}};
    messages[65] = QJsonObject{{"sender", bobId}, {"content", "the new harbour"}};
    const QStringList ids = open(messages);

    struct Case {
        const char* query;
        int index;
        bool inWindow;
    };
    for (const Case& c : {Case{"new harbour", 65, true}, Case{"old harbour", 5, false}}) {
        // Both cases share one view model and one search, so the recorders are emptied here and
        // the counters below are compared as differences.
        scrolledTo.clear();
        openWhenScrolled.clear();
        search->open();
        search->onSearchChanged(QString::fromLatin1(c.query));
        clock.advance(std::chrono::milliseconds(300));
        ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->searchResults().size() == 1; }, kLong));
        settle();
        const ChatMessage result = vm->searchResults().first();
        ASSERT_EQ(result->id, ids[c.index]);
        const int asked = pageRequests();
        const int framesBefore = frames;
        // Holds back the pages' answer, so the state between the tap and the arrival of the
        // neighbours can be looked at below.
        if (!c.inWindow)
            hold("GET", messagesPath(conversationId), 300);
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes everything as parameters, so the coroutine's frame
        // owns the task and the flag; captures would die with the temporary lambda at the end of
        // the statement. The flag is shared, so it survives even if an assertion ends the test
        // early.
        auto opening = [](QCoro::Task<void> task, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            co_await std::move(task);
            *flag = true;
        }(search->openSearchResult(result), done);
        if (!c.inWindow) {
            EXPECT_FALSE(*done);
            EXPECT_TRUE(search->active()) << "the results stay while the neighbours load";
            EXPECT_EQ(vm->searchResults().size(), 1);
        }
        ASSERT_TRUE(waitUntil([&] { return *done; }, kLong)) << c.query;
        EXPECT_FALSE(search->active()) << c.query;
        EXPECT_EQ(vm->searchQuery(), QString());
        EXPECT_EQ(scrolledTo, QStringList{ids[c.index]}) << c.query;
        EXPECT_EQ(openWhenScrolled, QList<bool>{false}) << "closed before the scroll";
        EXPECT_EQ(frames, framesBefore + 1) << "one frame between closing and scrolling";
        EXPECT_TRUE(vm->hasMessage(ids[c.index]));
        if (c.inWindow) {
            EXPECT_EQ(pageRequests(), asked) << "no request for a message in the window";
        } else {
            EXPECT_EQ(neighbourPages(ids[c.index]), QStringList({"after 20", "before 20"})) << "twenty on each side";
            // Only five messages lie before index 5, so the two pages bring at most 5 + 20
            // neighbours, 26 messages with the result itself. More than 40 shows that those loaded
            // earlier are still held.
            EXPECT_GT(vm->messages().size(), 40);
        }
        EXPECT_FALSE(vm->historyMode());
    }
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(GroupChatSearchTest, NothingRunsOnAfterDispose)
{
    open(QJsonArray{says(bobId, QStringLiteral("late"))});
    search->open();
    search->onSearchChanged(QStringLiteral("late"));
    // Read after typing, which may itself have asked for a rebuild. From here on the count has to
    // stand still.
    const int rebuildsBefore = rebuilds;
    search->dispose();
    clock.advance(std::chrono::milliseconds(1000));
    settle();
    EXPECT_TRUE(searchedQueries().isEmpty());
    // Calls that arrive after dispose do nothing. handleBack() answers false although the search
    // was open when it was disposed.
    search->onSearchChanged(QStringLiteral("later"));
    search->closeSearch();
    EXPECT_FALSE(search->handleBack());
    EXPECT_EQ(rebuilds, rebuildsBefore);
}

}  // namespace
