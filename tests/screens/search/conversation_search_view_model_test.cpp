// The global search's view model for Bob, signed in against the reference
// server on the sealed transport, while Alice's client sends into their
// chats: one request per pause of 400 ms on the manual clock, blanks clearing
// at once, late and outdated answers dropped, a failure keeping the earlier
// results, the lenient readers, and the re-search when a remark changes.
#include "lib/contacts/friend_remark_store.h"
#include "lib/screens/search/view_models/conversation_search_view_model.h"
#include "lib/transport/api/chat_records.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <QJsonArray>
#include <QUuid>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The limit for each wait on the test server. The search pause does not use it up: that runs on
// `clock`, which moves only when a test advances it.
constexpr auto kLong = std::chrono::seconds(15);
using std::chrono::milliseconds;

// Id128 prints a UUID as 32 hex digits without dashes. The result is 11 characters, "w" and the
// first ten digits, with no spaces that trimming could touch.
QString uniqueWord()
{
    return QStringLiteral("w") + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Builds Bob's view model on top of the two signed-in clients and counts its change signals. Tests
// read what was searched from the server's request log, not from the view model, so a request that
// should not have gone out shows up.
class ConversationSearchViewModelTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it provides the `bob` whose search and remarks the view model
        // is given.
        TwoClientChatTest::SetUp();
        vm = std::make_shared<ConversationSearchViewModel>(bob->search, bob->remarks, &clock);
        QObject::connect(vm.get(), &ViewModelBase::changed, [this] { ++notified; });
    }
    void TearDown() override
    {
        // Disposed first, then settled, so that pending work ends while the object still exists.
        // The base goes last because the view model was built on Bob's services and on a pointer
        // to `clock`.
        vm->dispose();
        settle();
        vm.reset();
        TwoClientChatTest::TearDown();
    }
    // The text of each search request in the server's log for this test's scope. A request without
    // a "q" would still count, as an empty string.
    QStringList searchedQueries()
    {
        QStringList queries;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/api/search")))
            queries << entry.toObject().value("query").toObject().value("q").toString();
        return queries;
    }
    // Adds a rule that gives GET /api/search a fixed answer in place of a real search. With
    // `delayMs` the server holds the answer back, which leaves the test time to change the query
    // while the request is still out.
    void answerOnce(const QJsonValue& body, int delayMs = 0, int status = 200)
    {
        admin.addRule(scope, QJsonObject{{"method", "GET"},
                                         {"path", "/api/search"},
                                         {"delayMs", delayMs},
                                         {"respond", QJsonObject{{"status", status}, {"body", body}}}});
    }
    // A timeout here is a fatal failure that leaves only this helper: the calling test carries on
    // with its next line.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([&] { return !vm->isLoading(); }, kLong));
        settle();
    }

    std::shared_ptr<ConversationSearchViewModel> vm;
    // Counts from SetUp on, so tests compare it with a value taken just before the step they
    // check.
    int notified = 0;
};

TEST_F(ConversationSearchViewModelTest, OneRequestPerPauseForTheLastTextAndItsResults)
{
    // A word of this test's own: the server's world is shared by every test.
    const QString word = uniqueWord();
    const QString id = addDirectConversation();
    // The message is sent to the end before Bob types, so the server already has it when the
    // search arrives.
    runTask(alice->chat->sendMessage(QUuid::createUuid().toString(QUuid::WithoutBraces), word + "abc tea at five", id,
                                     std::nullopt, aliceId),
            kLong);
    // The second text arrives at 300 ms and starts the pause again. At 699 ms more than 400 have
    // passed since the first text but only 399 since the second, so an empty log proves the
    // restart; the request goes out at 700.
    vm->setQuery(word + "ab");
    clock.advance(milliseconds(300));
    vm->setQuery(word + "abc ");
    clock.advance(milliseconds(399));
    EXPECT_TRUE(searchedQueries().isEmpty()) << "still inside the pause";
    clock.advance(milliseconds(1));
    EXPECT_TRUE(vm->isLoading());
    waitIdle();
    EXPECT_EQ(searchedQueries(), QStringList({word + "abc"})) << "trimmed, once";
    ASSERT_TRUE(vm->results());
    ASSERT_EQ(vm->results()->messages.size(), 1);
    const MessageSearchHit& hit = vm->results()->messages.first();
    EXPECT_EQ(hit.content, word + "abc tea at five");
    EXPECT_EQ(hit.conversationId, id);
    EXPECT_EQ(hit.conversationType, QStringLiteral("DIRECT"));
    EXPECT_EQ(vm->query(), word + "abc");
    EXPECT_FALSE(vm->errorKey());

    // Blanks clear at once and send nothing.
    const int before = notified;
    // One signal covers both the results and the loading flag. The second afterwards is longer
    // than any pause, and the count stays at the one earlier request.
    vm->setQuery(QStringLiteral("   "));
    EXPECT_FALSE(vm->results());
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(notified, before + 1);
    clock.advance(milliseconds(1000));
    EXPECT_EQ(searchedQueries().size(), 1);
}

TEST_F(ConversationSearchViewModelTest, UsersChatsAndGroupsComeBackSplitByType)
{
    const QString kiwi = uniqueWord();
    world.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"displayName", kiwi + " Fan"}, {"bio", "likes it"}}}}});
    // The word is in both the group's name and its message, so one search must find the group once
    // as a chat and once as a message hit titled with the group's name.
    const auto group = world.addConversation(QJsonObject{{"type", "GROUP"},
                                                         {"name", kiwi + " club"},
                                                         {"members", QJsonArray{aliceId, bobId}},
                                                         {"owner", aliceId},
                                                         {"messages", QJsonArray{says(aliceId, kiwi + " pie")}}});
    // Calling search() directly skips the pause, as the clock is never moved here. The blanks
    // around the word must not keep it from matching.
    runTask(vm->search(" " + kiwi + " "), kLong);
    ASSERT_TRUE(vm->results());
    const SearchResults& r = *vm->results();
    ASSERT_EQ(r.users.size(), 1);
    EXPECT_EQ(r.users.first()->displayName, kiwi + " Fan");
    EXPECT_EQ(r.users.first()->bio, QStringLiteral("likes it"));
    ASSERT_EQ(r.groupConversations.size(), 1);
    EXPECT_EQ(r.groupConversations.first()->id, group.id);
    EXPECT_TRUE(r.directConversations.isEmpty());
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages.first().conversationType, QStringLiteral("GROUP"));
    EXPECT_EQ(r.messages.first().title, kiwi + " club");
}

TEST_F(ConversationSearchViewModelTest, ReadersAreLenient)
{
    const QJsonObject hitItem{{"message", QJsonObject{{"id", "m1"}, {"content", "hi"}}},
                              {"conversation", QJsonObject{{"id", "c9"}, {"type", "GROUP"}}}};
    const QJsonObject page{{"items", QJsonArray{hitItem}}, {"nextCursor", QJsonValue::Null}};
    const QJsonObject oneUser{{"id", "u1"}};
    const QJsonObject oneChat{{"id", "c1"}, {"type", "direct"}};
    struct Case {
        const char* what;
        QJsonObject body;
        int users;
        int chats;
        int messages;
    };
    // The counts are users, direct chats and messages. In the first case the valid hit is lost
    // because "messages" is a bare list; the third finds the same hit under "items". In the
    // second, the number 1 is skipped while the chat next to it is kept, even with its type in
    // lower case. Absent keys read as empty lists.
    const Case cases[] = {
        {"chats not a list, messages not a map",
         QJsonObject{{"chats", "nope"}, {"users", QJsonArray{oneUser}}, {"messages", QJsonArray{hitItem}}}, 1, 0, 0},
        {"elements that are not objects are skipped",
         QJsonObject{{"chats", QJsonArray{1, oneChat}}, {"users", QJsonArray{"x"}}, {"messages", "no"}}, 0, 1, 0},
        {"a page of hits", QJsonObject{{"messages", page}}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answerOnce(c.body);
        runTask(vm->search(QStringLiteral("q")), kLong);
        ASSERT_TRUE(vm->results());
        EXPECT_EQ(vm->results()->users.size(), c.users);
        EXPECT_EQ(vm->results()->directConversations.size(), c.chats);
        EXPECT_EQ(vm->results()->messages.size(), c.messages);
    }
    // A deleted account: blank name, no bio, whatever the wire says.
    const SearchUserHit gone = SearchUserHit::fromJson(
        QJsonObject{{"id", "u2"}, {"displayName", "Gone"}, {"bio", "bio"}, {"deletedAt", "2026-01-01T00:00:00Z"}});
    const UserSummary user = userFromSearchHit(gone);
    EXPECT_TRUE(user->deleted);
    EXPECT_TRUE(user->displayName.isEmpty());
    EXPECT_FALSE(user->bio.has_value() && !user->bio->isEmpty());
    // There is no display name and the nickname is only blanks, so the fallback name is used.
    const UserSummary unnamed =
        userFromSearchHit(SearchUserHit::fromJson(QJsonObject{{"id", "u3"}, {"nickname", "  "}}));
    EXPECT_EQ(unnamed->displayName, QStringLiteral("Unknown"));
}

TEST_F(ConversationSearchViewModelTest, LateOutdatedAndFailedAnswers)
{
    // Deleting the text while a search runs drops its answer.
    answerOnce(QJsonObject{{"users", QJsonArray{QJsonObject{{"id", "u1"}, {"displayName", "Late"}}}}}, 300);
    vm->setQuery(QStringLiteral("late"));
    clock.advance(milliseconds(400));
    // Makes sure the request is really out before the text is deleted; otherwise the test would
    // only cancel a pause.
    ASSERT_TRUE(vm->isLoading());
    vm->setQuery(QString());
    EXPECT_FALSE(vm->isLoading());
    settle();
    EXPECT_FALSE(vm->results()) << "the late answer is dropped";
    EXPECT_FALSE(vm->isLoading());

    // A failure after a success keeps the results; its error is set.
    answerOnce(QJsonObject{{"users", QJsonArray{QJsonObject{{"id", "u1"}, {"displayName", "Kept"}}}}});
    runTask(vm->search(QStringLiteral("kept")), kLong);
    ASSERT_TRUE(vm->results());
    // The same text is searched again, so the kept results belong to the query that failed.
    answerOnce(QJsonObject{{"code", "INTERNAL"}, {"message", "Search is down"}}, 0, 500);
    runTask(vm->search(QStringLiteral("kept")), kLong);
    ASSERT_TRUE(vm->results());
    EXPECT_EQ(vm->results()->users.first()->displayName, QStringLiteral("Kept"));
    EXPECT_EQ(vm->errorKey(), QStringLiteral("searchError"));
    ASSERT_TRUE(vm->error());
    EXPECT_EQ(vm->error()->message(), QStringLiteral("Search is down"));

    // An outdated failure is ignored: the query moved on meanwhile.
    answerOnce(QJsonObject{{"code", "INTERNAL"}, {"message", "old"}}, 300, 500);
    // The search is already running when the call returns; runTask below only waits for its end.
    // The text therefore changes between the request and its failure.
    auto old = vm->search(QStringLiteral("old"));
    vm->setQuery(QStringLiteral("new"));
    runTask(std::move(old), kLong);
    // This also shows that the "searchError" of the step before has been cleared.
    EXPECT_FALSE(vm->errorKey());
    // The clock has not moved, so "new" is still in its pause: loading covers the pause as well as
    // the request.
    EXPECT_TRUE(vm->isLoading()) << "the outdated answer leaves the state to the newer query";
    vm->clearSearch();
    EXPECT_FALSE(vm->isLoading());
    EXPECT_TRUE(vm->query().isEmpty());
    clock.advance(milliseconds(1000));
    EXPECT_EQ(searchedQueries().count("new"), 0) << "clearSearch cancels the pause";
}

TEST_F(ConversationSearchViewModelTest, ARemarkChangeSearchesAgainOnlyWithResults)
{
    // An answer without hits still counts as results, since the remark change below searches again
    // after it.
    answerOnce(QJsonObject{{"users", QJsonArray{}}});
    bob->remarks->setRemark(aliceId, QStringLiteral("Ally"));
    settle();
    EXPECT_TRUE(searchedQueries().isEmpty()) << "no results yet: nothing to refresh";
    runTask(vm->search(QStringLiteral("ally")), kLong);
    ASSERT_EQ(searchedQueries().size(), 1);
    bob->remarks->setRemark(aliceId, QStringLiteral("Ally W"));
    // The clock stands still here, so the repeated search goes out without the typing pause.
    ASSERT_TRUE(waitUntil([&] { return searchedQueries().size() == 2; }, kLong));
    EXPECT_EQ(searchedQueries().last(), QStringLiteral("ally"));
    waitIdle();
    // TearDown disposes the view model again, so dispose() has to accept a second call.
    vm->dispose();
    bob->remarks->setRemark(aliceId, QStringLiteral("A"));
    settle();
    EXPECT_EQ(searchedQueries().size(), 2) << "not after dispose";
}

}  // namespace
