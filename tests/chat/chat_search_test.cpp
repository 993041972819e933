// The in-chat search of both chat view models with two real clients against
// the reference server: blank queries, the newest of two quick searches,
// further pages with repeated ids and the end of paging, a page of a replaced
// search, the failed first page, and bringing a result into the window (in
// place, far in the past, and when its surroundings fail).
#include "tests/chat/chat_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSet>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The limit handed to each runTask and waitUntil in this file. It has to stay well above the 400
// ms by which some rules hold an answer back, or those tests would give up before the late answer
// comes.
constexpr auto kLong = std::chrono::seconds(15);
const QString kSearchPath = QStringLiteral("/api/search/messages");

// The helpers share conversationId: seedDirect sets it, and openAlice, pageRequests and hitJson
// read it. A test therefore seeds first and opens the chat afterwards; the group test at the end
// does its own seeding and leaves the field alone.
class ChatSearchTest : public TwoClientChatTest {
protected:
    // A direct conversation seeded with these messages; their ids in order.
    QStringList seedDirect(const QJsonArray& messages)
    {
        const ChatWorld::Seeded seeded =
            world.addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                              {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                              {QStringLiteral("messages"), messages}});
        // A second seeding replaces the id, so from then on the helpers speak of the new
        // conversation. The test that seeds once per case in its loop relies on this.
        conversationId = seeded.id;
        // The ids stand in seeding order, so ids[30] names the message at index 30 of the array
        // passed in, and ids.mid(45) names everything from index 45 on.
        return seeded.messageIds;
    }
    // Alice's chat on the conversation, with its latest page loaded.
    std::shared_ptr<ChatDetailViewModel> openAlice()
    {
        auto vm = alice->newDirectChat();
        DirectConversation::Fields f;
        f.id = conversationId;
        f.relationship = QStringLiteral("FRIEND");
        f.peer = bob->asPeer(QStringLiteral("Bob"));
        vm->open(DirectConversation(f), conversationId, std::nullopt);
        // The wait also asks for a non-empty window, so a conversation seeded without messages
        // would run into the limit here. EXPECT is used because an ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId() && !vm->messages().isEmpty(); }, kLong));
        settle();
        return vm;
    }
    // The count runs on through a test, so callers note it before a step and compare the
    // difference afterwards.
    int searches() { return requestCount(QStringLiteral("GET"), kSearchPath); }
    int pageRequests() { return requestCount(QStringLiteral("GET"), messagesPath(conversationId)); }
    // A rule for the requests of `path` whose query holds these keys.
    void ruleFor(const QString& path, const QJsonObject& query, QJsonObject rule)
    {
        // The rule is taken by value, so these inserts leave the caller's object as it was. They
        // also replace a method, path or query that the rule already held.
        rule.insert(QStringLiteral("method"), QStringLiteral("GET"));
        rule.insert(QStringLiteral("path"), path);
        rule.insert(QStringLiteral("query"), query);
        admin.addRule(scope, rule);
    }
    // Without a "respond" part the rule changes just the timing: the delayed request still gets
    // the server's real answer, which the test of two quick searches checks by its content.
    static QJsonObject delayed(int ms) { return QJsonObject{{QStringLiteral("delayMs"), ms}}; }
    // By default a single request fails and the next matching one reaches the server again, which
    // lets a test retry with the very same cursor. The "boom" in the body is the text the view
    // model's error is expected to carry.
    static QJsonObject failing(int times = 1)
    {
        return QJsonObject{
            {QStringLiteral("times"), times},
            {QStringLiteral("respond"),
             QJsonObject{{QStringLiteral("status"), 500},
                         {QStringLiteral("body"), QJsonObject{{QStringLiteral("code"), QStringLiteral("INTERNAL")},
                                                              {QStringLiteral("message"), QStringLiteral("boom")}}}}}};
    }
    // A search hit as the server words it.
    QJsonObject hitJson(const QString& messageId, const QString& content) const
    {
        // The sender is fixed to Bob and there is no seq, so a hit built here gives a stub without
        // a number. The conversation id is read at the time of the call, so seeding has to come
        // first.
        return QJsonObject{
            {QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), messageId},
                                                    {QStringLiteral("conversationId"), conversationId},
                                                    {QStringLiteral("senderId"), bobId},
                                                    {QStringLiteral("type"), QStringLiteral("TEXT")},
                                                    {QStringLiteral("content"), content}}},
            {QStringLiteral("conversation"),
             QJsonObject{{QStringLiteral("id"), conversationId}, {QStringLiteral("type"), QStringLiteral("DIRECT")}}}};
    }
    static QStringList idsOf(const QList<ChatMessage>& messages)
    {
        // Order and repeats are kept, so a caller can compare whole windows by position, or
        // compare the length with that of a set to find an id shown twice.
        QStringList ids;
        for (const ChatMessage& m : messages)
            ids << m->id;
        return ids;
    }
    static std::optional<ChatMessage> withId(const QList<ChatMessage>& messages, const QString& id)
    {
        for (const ChatMessage& m : messages) {
            if (m->id == id)
                return m;
        }
        return std::nullopt;
    }
    // `count` messages from Bob, "note <n>", oldest first.
    QJsonArray notes(int count) const
    {
        // The number in the text equals the index in the ids from seedDirect: notes(22) gives
        // "note 0" at ids[0] up to "note 21" at ids[21].
        QJsonArray messages;
        for (int i = 0; i < count; ++i)
            messages.append(says(bobId, QStringLiteral("note %1").arg(i)));
        return messages;
    }

    QString conversationId;
};

// ---------------------------------------------------------------- the first page

TEST_F(ChatSearchTest, BlankQueriesClearTheSearchAndAskNothing)
{
    seedDirect(notes(3));
    auto vm = openAlice();
    runTask(vm->searchInChat(QStringLiteral("  note ")), kLong);
    ASSERT_EQ(vm->searchResults().size(), 3);
    EXPECT_EQ(vm->searchQuery(), QStringLiteral("note")) << "the query is kept trimmed";
    // The padded query above was a real one, so the baseline is one request, not zero.
    const int asked = searches();
    EXPECT_EQ(asked, 1);

    // Each round runs a real search first, so the blank query has results to clear. Three rounds
    // add three requests to the baseline, which makes four in total; a blank query that reached
    // the server would raise that.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t \n")}) {
        runTask(vm->searchInChat(QStringLiteral("note")), kLong);
        runTask(vm->searchInChat(blank), kLong);
        // The length is printed in place of the text because whitespace would be unreadable in a
        // failure message. It is 0 for the first blank and 3 for the other two.
        EXPECT_TRUE(vm->searchResults().isEmpty()) << blank.size();
        EXPECT_EQ(vm->searchQuery(), QString());
        EXPECT_FALSE(vm->searching());
        EXPECT_FALSE(vm->hasMoreSearchResults());
    }
    EXPECT_EQ(searches(), asked + 3) << "only the three real queries went out";

    // A chat without a conversation searches nothing either.
    auto unopened = alice->newDirectChat();
    // This chat was not opened, so it has no conversation to search. The query must stay empty as
    // well, not merely go unsent.
    runTask(unopened->searchInChat(QStringLiteral("note")), kLong);
    EXPECT_EQ(searches(), asked + 3);
    EXPECT_EQ(unopened->searchQuery(), QString());
}

TEST_F(ChatSearchTest, OfTwoQuickSearchesOnlyTheSecondShowsWhicheverAnswersFirst)
{
    // "apple" matches two messages and "banana" one, so the number of results alone tells whose
    // answer is being shown.
    seedDirect(QJsonArray{says(bobId, QStringLiteral("apple pie")), says(aliceId, QStringLiteral("apple tart")),
                          says(bobId, QStringLiteral("banana bread"))});
    auto vm = openAlice();
    struct Case {
        const char* slow;  // the query whose answer the server holds back
    };
    // With "apple" slow, the outdated answer comes last and must not overwrite the newer results.
    // With "banana" slow, it comes first and must not be shown while the newer search is still
    // waiting.
    for (const Case& c : {Case{"apple"}, Case{"banana"}}) {
        ruleFor(kSearchPath, QJsonObject{{QStringLiteral("q"), QString::fromLatin1(c.slow)}}, delayed(400));
        const int before = searches();
        // Both searches are under way before either task is waited for, as the check of
        // searching() below shows. Waiting for the first before starting the second would leave
        // nothing to overlap.
        auto first = vm->searchInChat(QStringLiteral("apple"));
        auto second = vm->searchInChat(QStringLiteral("banana"));
        EXPECT_TRUE(vm->searching());
        runTask(std::move(first), kLong);
        runTask(std::move(second), kLong);
        EXPECT_EQ(searches(), before + 2) << c.slow;
        ASSERT_EQ(vm->searchResults().size(), 1) << c.slow;
        EXPECT_EQ(vm->searchResults().first()->content, QStringLiteral("banana bread"));
        EXPECT_EQ(vm->searchQuery(), QStringLiteral("banana"));
        EXPECT_FALSE(vm->searching());
        // Without this, the second round would begin with "banana bread" already on show, and its
        // checks could pass on the results of the first.
        vm->clearSearch();
    }
}

TEST_F(ChatSearchTest, AResultIsATextStubOfItsMessage)
{
    // The second message is stored as an IMAGE, so the check for TEXT below shows that the stub's
    // type does not come from the stored message.
    const QStringList ids = seedDirect(QJsonArray{
        says(aliceId, QStringLiteral("my picture")),
        QJsonObject{{"sender", bobId}, {"type", "IMAGE"}, {"content", "his picture"}},
    });
    auto vm = openAlice();
    runTask(vm->searchInChat(QStringLiteral("picture")), kLong);
    ASSERT_EQ(idsOf(vm->searchResults()), (QStringList{ids[1], ids[0]})) << "the server's order, newest first";
    const ChatMessage his = vm->searchResults()[0];
    const ChatMessage mine = vm->searchResults()[1];
    EXPECT_EQ(his->type, QStringLiteral("TEXT"));
    // A stub has no number to be ordered by, which is why bringing a result into the window first
    // looks for the message's own record.
    EXPECT_FALSE(his->seq.has_value());
    EXPECT_FALSE(his->isMine);
    EXPECT_EQ(his->senderId, bobId);
    EXPECT_TRUE(mine->isMine);
    EXPECT_EQ(mine->sendState, MessageSendState::Sent);
}

TEST_F(ChatSearchTest, AFailedFirstPageShowsTheErrorAndANewQueryClearsIt)
{
    seedDirect(notes(2));
    auto vm = openAlice();
    LogCapture log;
    // The rule matches the query "note" and fails once, so the later search for "note 1" is not
    // touched by it.
    ruleFor(kSearchPath, QJsonObject{{QStringLiteral("q"), QStringLiteral("note")}}, failing());
    runTask(vm->searchInChat(QStringLiteral("note")), kLong);
    EXPECT_TRUE(vm->searchFailed());
    ASSERT_TRUE(vm->searchError().has_value());
    EXPECT_EQ(vm->searchError()->message().value_or(QString()), QStringLiteral("boom"));
    EXPECT_TRUE(vm->searchResults().isEmpty());
    EXPECT_FALSE(vm->searching());
    EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetailViewModel] searchInChat failed: ")).size(), 1);

    // The task is started but not yet waited for, so the next two checks see the state before the
    // answer. They prove that the old error goes when a search starts, not when it succeeds.
    auto again = vm->searchInChat(QStringLiteral("note 1"));
    EXPECT_FALSE(vm->searchFailed()) << "the new search starts clean";
    EXPECT_FALSE(vm->searchError().has_value());
    runTask(std::move(again), kLong);
    EXPECT_FALSE(vm->searchFailed());
    EXPECT_EQ(vm->searchResults().size(), 1);
}

// ---------------------------------------------------------------- further pages

TEST_F(ChatSearchTest, FurtherPagesRunToTheEndOfTheResults)
{
    // With pages of 20, 45 messages come as 20, 20 and 5, so the third page is the one that has to
    // end the paging.
    seedDirect(notes(45));
    auto vm = openAlice();
    runTask(vm->searchInChat(QStringLiteral("note")), kLong);
    ASSERT_EQ(vm->searchResults().size(), 20);
    EXPECT_TRUE(vm->hasMoreSearchResults());
    runTask(vm->loadMoreSearchResults(), kLong);
    EXPECT_EQ(vm->searchResults().size(), 40);
    runTask(vm->loadMoreSearchResults(), kLong);
    EXPECT_EQ(vm->searchResults().size(), 45);
    EXPECT_FALSE(vm->hasMoreSearchResults());
    EXPECT_FALSE(vm->loadingMoreSearchResults());
    // A repeated id would leave the list at 45 entries but shrink the set, so this catches a page
    // that overlaps the one before it.
    const QStringList ids = idsOf(vm->searchResults());
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 45);

    const int asked = searches();
    runTask(vm->loadMoreSearchResults(), kLong);
    EXPECT_EQ(searches(), asked) << "no page after the last";
}

TEST_F(ChatSearchTest, AFurtherPageAddsOnlyNewIdsAndAnAbsentOrEmptyCursorEndsPaging)
{
    // Two more than a page: the first page shows "note 21" down to "note 2", which leaves ids[0]
    // unseen and free to serve as the new hit.
    const QStringList ids = seedDirect(notes(22));
    auto vm = openAlice();
    for (const QJsonValue& cursor : {QJsonValue(QJsonValue::Null), QJsonValue(QString())}) {
        runTask(vm->searchInChat(QStringLiteral("note")), kLong);
        ASSERT_EQ(vm->searchResults().size(), 20);
        const QString shownFirst = vm->searchResults().first()->id;
        ASSERT_TRUE(vm->searchNextCursor().has_value());
        // The page repeats a shown hit and one listed twice, beside a new one.
        const QJsonObject page{{QStringLiteral("items"), QJsonArray{hitJson(shownFirst, QStringLiteral("note 21")),
                                                                    hitJson(ids[0], QStringLiteral("note 0")),
                                                                    hitJson(shownFirst, QStringLiteral("note 21"))}},
                               {QStringLiteral("nextCursor"), cursor}};
        // Matching on the cursor leaves the first page, which has no "before", to the real server.
        // Of the canned page's three items two are the hit already shown, so 20 results grow to 21
        // and not to 23.
        ruleFor(kSearchPath, QJsonObject{{QStringLiteral("before"), *vm->searchNextCursor()}},
                QJsonObject{{QStringLiteral("respond"),
                             QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), page}}}});
        runTask(vm->loadMoreSearchResults(), kLong);
        EXPECT_EQ(vm->searchResults().size(), 21) << cursor.isNull();
        EXPECT_EQ(vm->searchResults().last()->id, ids[0]);
        EXPECT_FALSE(vm->hasMoreSearchResults());
        const int asked = searches();
        runTask(vm->loadMoreSearchResults(), kLong);
        EXPECT_EQ(searches(), asked);
        vm->clearSearch();
    }
}

TEST_F(ChatSearchTest, AFailedFurtherPageKeepsWhatWasShown)
{
    seedDirect(notes(25));
    auto vm = openAlice();
    runTask(vm->searchInChat(QStringLiteral("note")), kLong);
    const QStringList shown = idsOf(vm->searchResults());
    // The cursor is copied out so that it can be compared after the failure. If a failed page
    // dropped or moved it, the retry below could not fetch the remaining five.
    const std::optional<QString> cursor = vm->searchNextCursor();
    ASSERT_TRUE(cursor.has_value());
    LogCapture log;
    ruleFor(kSearchPath, QJsonObject{{QStringLiteral("before"), *cursor}}, failing());
    runTask(vm->loadMoreSearchResults(), kLong);
    EXPECT_EQ(idsOf(vm->searchResults()), shown);
    EXPECT_EQ(vm->searchNextCursor(), cursor);
    EXPECT_FALSE(vm->searchFailed()) << "only a first page fails the search";
    EXPECT_FALSE(vm->loadingMoreSearchResults());
    EXPECT_EQ(log.startingWith(QStringLiteral("[ChatDetailViewModel] loadMoreSearchResults failed: ")).size(), 1);
    runTask(vm->loadMoreSearchResults(), kLong);
    EXPECT_EQ(vm->searchResults().size(), 25) << "the same cursor works again";
}

TEST_F(ChatSearchTest, APageOfAReplacedSearchIsDroppedAndStillEndsItsLoading)
{
    QJsonArray messages = notes(25);
    messages.append(says(bobId, QStringLiteral("other thing")));
    seedDirect(messages);
    auto vm = openAlice();
    runTask(vm->searchInChat(QStringLiteral("note")), kLong);
    ASSERT_TRUE(vm->searchNextCursor().has_value());
    ruleFor(kSearchPath, QJsonObject{{QStringLiteral("before"), *vm->searchNextCursor()}}, delayed(400));
    // The page is held back for 400 ms and left running while the new search replaces the results,
    // so its answer belongs to a query that is no longer shown.
    auto more = vm->loadMoreSearchResults();
    EXPECT_TRUE(vm->loadingMoreSearchResults());
    runTask(vm->searchInChat(QStringLiteral("other")), kLong);
    // The old page has to be waited for, or the checks below would run before its answer could do
    // harm. Its loading flag must fall although the page itself is thrown away.
    runTask(std::move(more), kLong);
    ASSERT_EQ(vm->searchResults().size(), 1);
    EXPECT_EQ(vm->searchResults().first()->content, QStringLiteral("other thing"));
    EXPECT_FALSE(vm->hasMoreSearchResults()) << "the old page's cursor is not taken either";
    EXPECT_FALSE(vm->loadingMoreSearchResults());
}

// ---------------------------------------------------------------- opening a result

TEST_F(ChatSearchTest, AResultInTheWindowIsThereWithoutARequest)
{
    const QStringList ids = seedDirect(notes(5));
    auto vm = openAlice();
    runTask(vm->searchInChat(QStringLiteral("note 3")), kLong);
    ASSERT_EQ(vm->searchResults().size(), 1);
    const int asked = pageRequests();
    const QList<ChatMessage> window = vm->messages();
    EXPECT_TRUE(runTask(vm->ensureSearchResultLoaded(vm->searchResults().first()), kLong));
    EXPECT_EQ(pageRequests(), asked);
    EXPECT_EQ(idsOf(vm->messages()), idsOf(window));
}

TEST_F(ChatSearchTest, AFarResultBringsFifteenNeighboursOnEachSideAndItsOwnKindWithoutHistoryMode)
{
    QJsonArray messages = notes(60);
    messages[30] = QJsonObject{{"sender", bobId}, {"type", "IMAGE"}, {"content", "sunset over the bay"}};
    const QStringList ids = seedDirect(messages);
    auto vm = openAlice();
    // The chat opens with the latest 15 of 60 messages, indexes 45 to 59, so the picture at index
    // 30 lies well outside the window.
    ASSERT_EQ(idsOf(vm->messages()), ids.mid(45));
    runTask(vm->searchInChat(QStringLiteral("sunset")), kLong);
    ASSERT_EQ(vm->searchResults().size(), 1);
    EXPECT_EQ(vm->searchResults().first()->type, QStringLiteral("TEXT"));

    EXPECT_TRUE(runTask(vm->ensureSearchResultLoaded(vm->searchResults().first()), kLong));
    // The first part is indexes 15 to 45, which is the hit at 30 with 15 on either side; the
    // second is 46 to 59. Index 45 was in the window already, so the two ranges meet without a gap
    // and it must appear once.
    EXPECT_EQ(idsOf(vm->messages()), ids.mid(15, 31) + ids.mid(46)) << "the neighbourhood and the latest, in order";
    EXPECT_FALSE(vm->historyMode());
    const std::optional<ChatMessage> hit = withId(vm->messages(), ids[30]);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ((*hit)->type, QStringLiteral("IMAGE")) << "the message's own record, not the stub";
    EXPECT_TRUE((*hit)->seq.has_value());
}

TEST_F(ChatSearchTest, AResultWhoseSurroundingsFailIsStillMergedIntoTheWindow)
{
    struct Case {
        const char* name;
        bool ownRecordFails;
        const char* expectedType;
    };
    // In the first case the request around the message still succeeds, so its own IMAGE record is
    // merged. In the second that fails too, and the TEXT stub is all there is to show.
    for (const Case& c : {Case{"neighbours fail", false, "IMAGE"}, Case{"everything fails", true, "TEXT"}}) {
        QJsonArray messages = notes(40);
        messages[10] = QJsonObject{{"sender", bobId}, {"type", "IMAGE"}, {"content", "sunset over the bay"}};
        const QStringList ids = seedDirect(messages);
        auto vm = openAlice();
        runTask(vm->searchInChat(QStringLiteral("sunset")), kLong);
        ASSERT_EQ(vm->searchResults().size(), 1) << c.name;
        const QString path = messagesPath(conversationId);
        ruleFor(path, QJsonObject{{QStringLiteral("before"), ids[10]}}, failing());
        ruleFor(path, QJsonObject{{QStringLiteral("after"), ids[10]}}, failing());
        if (c.ownRecordFails)
            ruleFor(path, QJsonObject{{QStringLiteral("around"), ids[10]}}, failing());
        LogCapture log;

        EXPECT_TRUE(runTask(vm->ensureSearchResultLoaded(vm->searchResults().first()), kLong)) << c.name;
        // The record takes its place by its number; the stub, which has none, by its time.
        const QStringList window = idsOf(vm->messages());
        // Of 40 messages the window holds indexes 25 to 39, and the hit at index 10 comes before
        // them, which makes 16. For the stub the sets alone are compared, so its place is left
        // open.
        const QStringList expected = QStringList{ids[10]} + ids.mid(25);
        if (c.ownRecordFails) {
            EXPECT_EQ(QSet<QString>(window.cbegin(), window.cend()), QSet<QString>(expected.cbegin(), expected.cend()));
        } else {
            EXPECT_EQ(window, expected) << c.name;
        }
        EXPECT_EQ((*withId(vm->messages(), ids[10]))->type, QString::fromLatin1(c.expectedType)) << c.name;
        EXPECT_FALSE(vm->historyMode());
        EXPECT_FALSE(
            log.startingWith(QStringLiteral("[ChatDetailViewModel] ensureSearchResultLoaded failed: ")).isEmpty());
        // Each round seeds and opens a chat of its own on the same client, so the finished one is
        // closed before the next begins.
        vm->dispose();
        settle();
    }
}

// ---------------------------------------------------------------- the group chat

TEST_F(ChatSearchTest, TheGroupsResultsCarryTheirMentionsAndBringTwentyNeighboursOnEachSide)
{
    QJsonArray messages;
    for (int i = 0; i < 70; ++i)
        messages.append(says(i % 2 ? aliceId : bobId, QStringLiteral("g%1").arg(i)));
    // The replacement happens before seeding, so the message takes index 30 in the ids too. Its
    // mention of Alice is what the stub has to carry over.
    messages[30] =
        QJsonObject{{"sender", bobId}, {"content", "@Alice the plan"}, {"mentionUserIds", QJsonArray{aliceId}}};
    const ChatWorld::Seeded seeded =
        world.addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                          {QStringLiteral("name"), QStringLiteral("Team")},
                                          {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                          {QStringLiteral("owner"), aliceId},
                                          {QStringLiteral("messages"), messages}});
    GroupConversation::Fields f;
    f.id = seeded.id;
    f.name = QStringLiteral("Team");
    auto vm = alice->newGroupChat(GroupConversation(std::move(f)));
    vm->open();
    ASSERT_TRUE(waitUntil([&] { return vm->pinnedLoaded() && !vm->loading() && vm->messages().size() == 20; }, kLong));
    settle();

    runTask(vm->searchInChat(QStringLiteral("plan")), kLong);
    ASSERT_EQ(vm->searchResults().size(), 1);
    EXPECT_EQ(vm->searchResults().first()->mentionedUserIds(), QStringList{aliceId});
    EXPECT_TRUE(runTask(vm->ensureSearchResultLoaded(vm->searchResults().first()), kLong));
    // Indexes 10 to 50 are the hit at 30 with 20 on either side, and 51 to 69 are the rest. The
    // group opens with the latest 20, from index 50, so here too the ranges share one message.
    EXPECT_EQ(idsOf(vm->messages()), seeded.messageIds.mid(10, 41) + seeded.messageIds.mid(51));
    EXPECT_FALSE(vm->historyMode());
    vm->dispose();
}

}  // namespace
