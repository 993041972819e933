/*
 * Drives the friends and account repositories and the contacts view models against a test server,
 * through the clients the fixture holds for Alice and Bob. Replies are scripted or delayed per
 * path, and the request log then shows how often a call went out and with what query. A task
 * starts when its method is called and runTask finishes it, so checks placed between the two see
 * the state while a request is open. Search timing follows a clock moved by hand; the effects of
 * live events are polled with waitUntil. A reply must be scripted before the call that is to meet
 * it.
 */
#include "lib/base/detached_task.h"
#include "lib/transport/repositories/repository_errors.h"
#include "tests/contacts/contacts_fixture.h"

#include <QSignalSpy>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
// Upper limit for tasks and waits that go through several requests or a held answer; it has to
// stay well above the longest delay set here, 1500 ms.
constexpr auto kLong = std::chrono::seconds(15);
const QString kFriends = QStringLiteral("/api/friends");

// Keeps the order and any duplicates of the rows, which the tests rely on when they compare
// positions or count how often an id is listed.
QStringList idsOf(const QList<UserSummary>& rows)
{
    QStringList ids;
    for (const UserSummary& row : rows)
        ids.append(row->id);
    return ids;
}

// Gives a copy of the first matching row, so the result still holds after the temporary list from
// rows() is gone. An absent id gives nullopt, so callers that dereference at once must know the
// row is there.
std::optional<UserSummary> rowOf(const QList<UserSummary>& rows, const QString& id)
{
    for (const UserSummary& row : rows) {
        if (row->id == id)
            return row;
    }
    return std::nullopt;
}

// Adds nothing to the fixture; it gives the repository tests a suite name of their own.
class FriendsRepositoryTest : public ContactsTest {};

// Each scripted reply has one odd field, which separates what is tolerated from what fails:
// wrong-typed items read as an empty page and a missing count as 0, while a wrong-typed cursor or
// count throws.
TEST_F(FriendsRepositoryTest, PagesAndStatisticsAreReadStrictly)
{
    FriendsRepository& friends = *of(*alice).friends;
    // The remark is written and settled before the fetch, so finding it afterwards shows that a
    // page without usable items does not clear the store.
    alice->remarks->setRemark(QStringLiteral("kept"), QStringLiteral("Kept"));
    runTask(alice->remarks->writesSettled());

    answer("GET", kFriends, 200, QJsonObject{{"items", 5}, {"nextCursor", QJsonValue()}});
    const FriendsPage empty = runTask(friends.fetchFriendsPage(std::nullopt, 20, QStringLiteral("x")));
    EXPECT_TRUE(empty.items.isEmpty()) << "items that are no array read as none";
    EXPECT_EQ(alice->remarks->remarkOf(QStringLiteral("kept")), QStringLiteral("Kept")) << "the store is untouched";

    // The items are a valid empty array here, which leaves the numeric cursor as the cause of the
    // throw.
    answer("GET", kFriends, 200, QJsonObject{{"items", QJsonArray()}, {"nextCursor", 3}});
    EXPECT_ANY_THROW(runTask(friends.fetchFriendsPage(std::nullopt, 20, std::nullopt)));

    AccountRepository& account = *of(*alice).account;
    const QString stats = QStringLiteral("/api/me/stats");
    answer("GET", stats, 200, QJsonObject{{"friends", "2"}, {"groups", 1}});
    EXPECT_ANY_THROW(runTask(account.getStats())) << "a count given as text fails the read";
    // A missing "groups" is not an error, unlike the text count above: it reads as 0.
    answer("GET", stats, 200, QJsonObject{{"friends", 2}});
    EXPECT_EQ(runTask(account.getStats()).groups, 0);

    // The real answer: every count of the account.
    world.addConversation(QJsonObject{{"type", "GROUP"}, {"name", "Crew"}, {"members", QJsonArray{aliceId, bobId}}});
    befriend(aliceId, bobId);
    const MeStats real = runTask(account.getStats());
    EXPECT_EQ(real.groups, 1) << "friends and directChats are checked, not kept";
    EXPECT_EQ(runTask(account.getMe()).id, aliceId);
}

// Reads one page of five crafted rows and checks two results separately: what each returned row
// says, and what the sync leaves in the remark store.
TEST_F(FriendsRepositoryTest, RowsFollowTheNameRemarkAndAvatarRules)
{
    FriendsRepository& friends = *of(*alice).friends;
    // Every id starts with the same stored remark, so the later checks can tell a remark that was
    // replaced, as "Two" for u2, from one that was cleared, as for u1, u3 and u4.
    for (const char* id : {"u1", "u2", "u3", "u4"})
        alice->remarks->setRemark(QLatin1String(id), QStringLiteral("Old"));
    runTask(alice->remarks->writesSettled());
    // Takes the fields by value, so adding the id changes a copy.
    const auto user = [](const char* id, QJsonObject fields) {
        fields.insert(QStringLiteral("id"), QLatin1String(id));
        return fields;
    };
    // Name rules by row: u1 has a blank displayName and falls back to its nickname "Ann"; u2 has
    // no name and shows its remark "Two"; u4 has a displayName, but deletedAt wins and it shows
    // "Deleted account". For u3 the user object says remark "Bo" and the item says null: the row
    // keeps "Bo" while the store is cleared.
    const QJsonArray items{
        QJsonObject{{"user", user("u1", {{"displayName", "   "}, {"nickname", "Ann"}, {"avatarUrl", "/files/a.png"}})}},
        QJsonObject{{"user", user("u2", {})}, {"remark", "Two"}},
        QJsonObject{{"user", user("u3", {{"displayName", "Bo"}, {"remark", "Bo"}})}, {"remark", QJsonValue()}},
        QJsonObject{{"user", user("  ", {{"displayName", "Blank"}})}, {"remark", "Ignored"}},
        QJsonObject{{"user", user("u4", {{"displayName", "Gone"}, {"deletedAt", "2026-01-01T00:00:00Z"}})}},
    };
    answer("GET", kFriends, 200, QJsonObject{{"items", items}, {"nextCursor", QJsonValue()}});
    const QList<UserSummary> rows = runTask(friends.allFriends());
    EXPECT_EQ(requestsTo(kFriends).last().toObject().value("search").toString(), QString()) << "no query keys";
    // Stops the test on a wrong count, because the checks below index the rows directly.
    ASSERT_EQ(rows.size(), 5);

    // "remark" is what the row itself carries and "stored" what the store holds after the sync;
    // they differ when the user object and the item around it disagree.
    struct Case {
        int row;
        QString name;
        std::optional<QString> remark;
        bool remarkKnown;
        std::optional<QString> stored;
    };
    // Row 3, the one with the blank id, is left out and checked on its own below. Row 0 shows that
    // an item without a remark key leaves remarkKnown false and yet clears the stored remark.
    const Case cases[] = {
        {0, "Ann", std::nullopt, false, std::nullopt},
        {1, "Two", "Two", true, "Two"},
        {2, "Bo", "Bo", true, std::nullopt},
        {4, "Deleted account", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const UserSummary& row = rows[c.row];
        EXPECT_EQ(userDisplayName(row, TextLanguage::English), c.name);
        EXPECT_EQ(userRemarkOrNull(row), c.remark);
        EXPECT_EQ(row->remarkKnown, c.remarkKnown);
        EXPECT_EQ(row->relationship, std::nullopt);
        EXPECT_EQ(alice->remarks->remarkOf(row->id), c.stored) << "the sync writes the item's remark";
    }
    EXPECT_EQ(rows[0]->avatarUrl, admin.urlText() + QStringLiteral("/files/a.png")) << "a relative avatar";
    EXPECT_EQ(rows[3]->id, QStringLiteral("  ")) << "a blank id is still a row";
    EXPECT_FALSE(alice->remarks->hasRemarkEntry(QStringLiteral("  "))) << "but skipped by the sync";
    // The profile name ignores the remark: this same row is displayed as "Two" above, but has
    // neither a displayName nor a nickname of its own.
    EXPECT_EQ(userProfileName(rows[1]), QStringLiteral("Unknown"));
}

// Follows one request through sending, a refused duplicate and the recall, and after each step
// asks the server how the two users stand to each other.
TEST_F(FriendsRepositoryTest, RequestsAreSentRecalledAndTrackedOnBothSides)
{
    FriendsRepository& aliceFriends = *of(*alice).friends;
    FriendsRepository& bobFriends = *of(*bob).friends;
    const FriendRequest sent = runTask(aliceFriends.sendFriendRequest(bobId));
    const QJsonObject posted = requestsTo(QStringLiteral("/api/friends/requests")).last().toObject();
    // Compares the raw text, so the key order counts, and so does the empty message, which is sent
    // rather than left out.
    EXPECT_EQ(posted.value("bodyText").toString(), QStringLiteral("{\"userId\":\"%1\",\"message\":\"\"}").arg(bobId));
    EXPECT_EQ(sent.receiver->relationship, QStringLiteral("OUTGOING_REQUEST"));
    const QList<FriendRequestEntry> incoming = runTask(bobFriends.listRequests(FriendRequestDirection::Incoming));
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming[0].user->id, aliceId);
    EXPECT_EQ(runTask(alice->api->getUser(bobId)).user.relationship, QStringLiteral("OUTGOING_REQUEST"));
    EXPECT_EQ(runTask(bob->api->getUser(aliceId)).user.relationship, QStringLiteral("INCOMING_REQUEST"));

    // One pending request blocks both directions: Alice repeating hers and Bob sending one back
    // each get 409, with a message that must not claim they are already friends.
    for (FriendsRepository* side : {&aliceFriends, &bobFriends}) {
        try {
            runTask(side == &aliceFriends ? side->sendFriendRequest(bobId) : side->sendFriendRequest(aliceId));
            ADD_FAILURE() << "a second pending request is refused";
        } catch (const std::exception& error) {
            // The conversion stays inside the handler because std::current_exception() gives a
            // null pointer once no exception is being handled.
            const std::optional<ApiError> api = toApiError(std::current_exception());
            ASSERT_TRUE(api);
            EXPECT_EQ(api->statusCode(), 409);
            EXPECT_FALSE(api->message().value_or(QString()).contains(QStringLiteral("already friends")));
        }
    }
    runTask(aliceFriends.cancelRequest(sent.id));
    EXPECT_TRUE(runTask(bobFriends.listRequests(FriendRequestDirection::Incoming)).isEmpty());
    EXPECT_EQ(runTask(alice->api->getUser(bobId)).user.relationship, QStringLiteral("NONE"));
}

class ContactsViewModelTest : public ContactsTest {};

// Loads three times on one view model: first with real answers, then with the customer-service
// call failing, then with friends and statistics failing. Each later load is compared with the
// rows of the first.
TEST_F(ContactsViewModelTest, CustomerServiceComesFirstAndFailuresKeepWhatTheyCan)
{
    const QStringList ids = addUsers(QJsonArray{QJsonObject{{"displayName", "Help Desk"}, {"isCustomerService", true}},
                                                QJsonObject{{"displayName", "Carol"}}});
    const QString desk = ids[0];
    const QString carol = ids[1];
    befriend(aliceId, carol);
    befriend(aliceId, desk);
    befriend(aliceId, bobId);
    world.addConversation(QJsonObject{{"type", "GROUP"}, {"name", "Crew"}, {"members", QJsonArray{aliceId, bobId}}});
    auto vm = newContacts(*alice);
    runTask(vm->load(), kLong);
    ASSERT_FALSE(vm->errorKey());
    // The organization's customer-service users (other tests' too) come first.
    const qsizetype service = vm->customerServiceContacts().size();
    ASSERT_GE(service, 1);
    QStringList rows = idsOf(vm->rows());
    // Alice has three friends, but the desk user is already among the service rows, so two are
    // added: with one service user the list has 3 rows, not 4.
    EXPECT_EQ(rows.size(), service + 2);
    EXPECT_EQ(rows.count(desk), 1) << "a customer-service friend is listed once";
    EXPECT_LT(rows.indexOf(desk), service);
    EXPECT_TRUE((*rowOf(vm->rows(), desk))->isCustomerService);
    // The part after the service rows holds the remaining friends in the order they were
    // befriended above.
    EXPECT_EQ(rows.mid(service), (QStringList{carol, bobId}));
    EXPECT_EQ(vm->groupCount(), 1);

    answer("GET", QStringLiteral("/api/users/customer-service"), 500, QJsonObject{{"message", "down"}});
    runTask(vm->load(), kLong);
    EXPECT_EQ(vm->errorKey(), QStringLiteral("contactsLoadError"));
    EXPECT_EQ(idsOf(vm->rows()), rows) << "the friends and the earlier customer-service list are shown";

    // Now the friends call fails outright and the statistics carry a count as text, which getStats
    // refuses, so neither result may overwrite what the first load stored.
    answer("GET", kFriends, 500, QJsonObject{{"message", "down"}});
    answer("GET", QStringLiteral("/api/me/stats"), 200, QJsonObject{{"friends", "3"}});
    runTask(vm->load(), kLong);
    EXPECT_EQ(vm->errorKey(), QStringLiteral("contactsLoadError"));
    EXPECT_EQ(idsOf(vm->rows()), rows) << "a failed friends call keeps the old lists";
    EXPECT_EQ(vm->groupCount(), 1) << "a failed statistics read keeps the count";
    EXPECT_FALSE(vm->loading());
}

// Uses one view model throughout, so each part starts from the rows and the query text the part
// before left behind.
TEST_F(ContactsViewModelTest, SearchIsDebouncedPagedAndDropsStaleAnswers)
{
    QJsonArray users;
    // The numbers are padded to two digits, "Sam 00" to "Sam 24". With pages of 20, the 25 matches
    // make one full page and a second of 5.
    for (int i = 0; i < 25; ++i)
        users.append(QJsonObject{{"displayName", QStringLiteral("Sam %1").arg(i, 2, 10, QLatin1Char('0'))}});
    const QStringList sams = addUsers(users);
    for (const QString& id : sams)
        befriend(aliceId, id);
    auto vm = newContacts(*alice);
    runTask(vm->load(), kLong);
    // The log also holds the requests of the load above, so later checks compare against this
    // count instead of an absolute number.
    const int before = requestsTo(kFriends).size();

    runTask(vm->loadMoreFriends());
    EXPECT_EQ(requestsTo(kFriends).size(), before) << "the full list has no pages";

    for (const char* text : {"S", "Sa", "Sam"}) {
        vm->setSearchQuery(QLatin1String(text));
        clock.advance(100ms);
    }
    // The delay is 350 ms from the last change. "Sam" was set 100 ms ago by this clock, so 249 ms
    // more makes 349 and nothing is sent; the next millisecond reaches 350 and the search goes
    // out.
    clock.advance(249ms);
    EXPECT_EQ(requestsTo(kFriends).size(), before);
    clock.advance(1ms);
    // Waiting for the row count as well keeps the wait from passing before the search has begun,
    // when searching() is still false and the full list is shown.
    ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->rows().size() == 20; }, kLong));
    const QJsonArray after = requestsTo(kFriends);
    ASSERT_EQ(after.size(), before + 1) << "one search for three characters";
    EXPECT_EQ(after.last().toObject().value("search").toString(), QStringLiteral("?q=Sam&limit=20"));
    runTask(vm->loadMoreFriends(), kLong);
    EXPECT_EQ(vm->rows().size(), 25);
    EXPECT_EQ(vm->nextCursor(), std::nullopt);

    // A late first page and a late next page for an older text are dropped.
    vm->setSearchQuery(QStringLiteral("Sam 1"));
    // The delay has to be in place before the clock moves, since reaching 350 ms is what sends the
    // search that is to be held.
    hold("GET", kFriends, 600);
    clock.advance(350ms);
    ASSERT_TRUE(waitUntil([&] { return vm->searching(); }));
    // The clock stands still until the text changes again, so no search for "Sam 1x" is sent. Sam
    // 10 to Sam 19 are the names that begin with "Sam 1", so taking the late answer would shrink
    // the 25 rows.
    vm->setSearchQuery(QStringLiteral("Sam 1x"));
    ASSERT_TRUE(waitUntil([&] { return !vm->searching(); }, kLong));
    EXPECT_EQ(vm->rows().size(), 25) << "the answer for \"Sam 1\" came too late";
    vm->setSearchQuery(QStringLiteral("Sam"));
    clock.advance(350ms);
    ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->rows().size() == 20; }, kLong));
    hold("GET", kFriends, 600);
    // The task is kept, not run to its end, so that the text changes between the request and its
    // answer; an accepted page would bring the rows back to 25.
    auto more = vm->loadMoreFriends();
    vm->setSearchQuery(QStringLiteral("Sa"));
    runTask(std::move(more), kLong);
    EXPECT_EQ(vm->rows().size(), 20) << "the next page for \"Sam\" is dropped";

    // Clearing cancels the pending search and reloads the full list.
    const int cleared = requestsTo(kFriends).size();
    // A text of blanks counts as cleared. The search for "Sa" is still waiting at this point, and
    // the 1000 ms that follow would let it fire if it were not cancelled; the single extra
    // request, without a query, shows that it was.
    vm->setSearchQuery(QStringLiteral(" "));
    clock.advance(1000ms);
    ASSERT_TRUE(waitUntil(
        [&] { return !vm->loading() && vm->rows().size() == 25 + vm->customerServiceContacts().size(); }, kLong));
    const QJsonArray last = requestsTo(kFriends);
    ASSERT_EQ(last.size(), cleared + 1);
    EXPECT_EQ(last.last().toObject().value("search").toString(), QString());
}

// Alice's client is not connected in this test, so the changes come from the view model's own
// actions and from explicit loads.
TEST_F(ContactsViewModelTest, RowActionsRollBackOrClearTheRemark)
{
    const QString carol = addUsers(QJsonArray{QJsonObject{{"displayName", "Carol"}}}).value(0);
    befriend(aliceId, bobId, QStringLiteral("Bobby"));
    befriend(aliceId, carol, QStringLiteral("Caz"));
    auto vm = newContacts(*alice);
    runTask(vm->load(), kLong);
    // A copy of the row is kept because deleteFriend takes it out of the list before the server
    // has answered.
    const UserSummary bobRow = *rowOf(vm->rows(), bobId);

    answer("DELETE", kFriends + QStringLiteral("/") + bobId, 403,
           QJsonObject{{"code", "FORBIDDEN"}, {"message", "Not now"}});
    // The refusal is reported as a false result plus errorKey and lastError, not as an exception,
    // and the removed row is put back.
    auto refused = vm->deleteFriend(bobRow);
    EXPECT_FALSE(rowOf(vm->rows(), bobId)) << "the row leaves at once";
    EXPECT_FALSE(runTask(std::move(refused)));
    EXPECT_TRUE(rowOf(vm->rows(), bobId)) << "and comes back";
    EXPECT_EQ(vm->errorKey(), QStringLiteral("contactsLoadError"));
    ASSERT_TRUE(vm->lastError());
    EXPECT_EQ(vm->lastError()->message(), QStringLiteral("Not now"));

    // This success must also clear the error left by the refused delete, which is checked below.
    EXPECT_TRUE(runTask(vm->blockUser(*rowOf(vm->rows(), carol))));
    EXPECT_FALSE(rowOf(vm->rows(), carol));
    EXPECT_EQ(alice->remarks->remarkOf(carol), std::nullopt) << "a block clears the remark";
    EXPECT_FALSE(vm->lastError());

    // Two quick accepts of one request send one POST; the user becomes a row.
    const QString dan = addUsers(QJsonArray{QJsonObject{{"displayName", "Dan"}}}).value(0);
    ChatClient danClient(admin, scope, dan, &clock);
    runTask(of(danClient).friends->sendFriendRequest(aliceId));
    // The services are keyed by the client's address, and danClient is a local that ends before
    // the fixture does, so its entry is removed here.
    services.erase(&danClient);
    runTask(vm->load(), kLong);
    ASSERT_EQ(vm->incomingRequests().size(), 1);
    // Copied, because the entry leaves the list on accept and both calls need the same request.
    const FriendRequestEntry request = vm->incomingRequests()[0];
    auto first = vm->acceptRequest(request);
    auto second = vm->acceptRequest(request);
    // The duplicate ends with false rather than an exception, and the first call still succeeds.
    EXPECT_FALSE(runTask(std::move(second)));
    EXPECT_TRUE(runTask(std::move(first)));
    const QString acceptPath = QStringLiteral("/api/friends/requests/") + request.id + QStringLiteral("/accept");
    EXPECT_EQ(requestsTo(acceptPath).size(), 1);
    EXPECT_TRUE(vm->incomingRequests().isEmpty());
    EXPECT_EQ(idsOf(vm->rows()).last(), dan);

    // One direct conversation is opened at a time.
    auto opening = vm->openDirectConversation(bobId);
    // The flag is set as soon as the method is called, before the task is run; that is what makes
    // the second call fail with StateError instead of waiting its turn.
    EXPECT_TRUE(vm->openingConversation());
    EXPECT_THROW(runTask(vm->openDirectConversation(bobId)), StateError);
    EXPECT_FALSE(runTask(std::move(opening)).id.isEmpty());
    EXPECT_FALSE(vm->openingConversation());
}

// Both users live: requests both ways, the answers, the remark of another
// session, the removal and presence, each seen by the other side.
TEST_F(ContactsViewModelTest, AFriendEventDuringARunningLoadIsNotLost)
{
    befriend(aliceId, bobId);
    connect(*alice);
    connect(*bob);
    auto contacts = newContacts(*alice);
    runTask(contacts->load(), kLong);
    ASSERT_TRUE(rowOf(contacts->rows(), bobId));

    // The next load reads the friends at once and waits on the held
    // customer-service answer; B removes A meanwhile, and the event's own
    // load finds one running.
    admin.addRule(
        scope,
        QJsonObject{{"method", "GET"}, {"path", QStringLiteral("/api/users/customer-service")}, {"delayMs", 1500}});
    // Taken after the first load, so that a higher count can only mean the second load has sent
    // its friends request.
    const int friendReads = requestsTo(kFriends).size();
    auto running = contacts->load();
    // The removal must come after this request. If B removed A earlier, the running load would
    // already miss Bob and the overlap would not be tested.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kFriends).size() > friendReads; }, kLong));
    // Confirms that the held answer is still keeping the load open when the event is caused.
    ASSERT_TRUE(contacts->loading());
    runTask(of(*bob).friends->removeFriend(aliceId), kLong);
    runTask(std::move(running), kLong);
    EXPECT_TRUE(rowOf(contacts->rows(), bobId)) << "the running load read the friends before the removal";

    // The test asks for no further load, so the row can leave only through the follow-up to the
    // event that arrived during the running one.
    ASSERT_TRUE(waitUntil([&] { return !rowOf(contacts->rows(), bobId) && !contacts->loading(); }, kLong));
    // Checks again once everything is quiet, so that a late answer with the old friends list
    // cannot bring the row back unnoticed.
    settle();
    EXPECT_FALSE(rowOf(contacts->rows(), bobId));
}

// One long run in which each part needs the state left by the one before: requests declined,
// recalled and accepted, then a remark, presence, and last the removal.
TEST_F(ContactsViewModelTest, FriendEventsBetweenTwoUsers)
{
    connect(*alice);
    connect(*bob);
    auto aRequests = newRequests(*alice);
    auto bRequests = newRequests(*bob);
    // Neither contacts view model is loaded by hand in this test; their rows appear through the
    // events that follow the accept.
    auto aContacts = newContacts(*alice);
    auto bContacts = newContacts(*bob);
    runTask(aRequests->load());
    runTask(bRequests->load());
    FriendsRepository& aFriends = *of(*alice).friends;

    // A sends to B; B declines.
    runTask(aFriends.sendFriendRequest(bobId));
    // The request went out through the repository and not through aRequests, so A's own list is
    // loaded explicitly.
    runTask(aRequests->load());
    ASSERT_EQ(aRequests->outgoing().size(), 1);
    EXPECT_EQ(aRequests->outgoing()[0].user->id, bobId);
    // Also waits for the load to end, so that a reload still running cannot put the request back
    // after the decline.
    ASSERT_TRUE(waitUntil([&] { return bRequests->incoming().size() == 1 && !bRequests->loading(); }, kLong));
    EXPECT_EQ(bRequests->incoming()[0].user->id, aliceId);
    runTask(bRequests->decline(bRequests->incoming()[0]));
    EXPECT_TRUE(bRequests->incoming().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return aRequests->outgoing().isEmpty() && !aRequests->loading(); }, kLong));

    // A sends again, then recalls.
    runTask(aFriends.sendFriendRequest(bobId));
    runTask(aRequests->load());
    // B must have seen the request before it is recalled; otherwise the empty list below could
    // just mean that it had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return bRequests->incoming().size() == 1 && !bRequests->loading(); }, kLong));
    runTask(aRequests->recall(aRequests->outgoing().value(0)));
    EXPECT_TRUE(aRequests->outgoing().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return bRequests->incoming().isEmpty() && !bRequests->loading(); }, kLong));

    // A sends once more; B accepts: both rows gain the other.
    runTask(aFriends.sendFriendRequest(bobId));
    ASSERT_TRUE(waitUntil([&] { return bRequests->incoming().size() == 1 && !bRequests->loading(); }, kLong));
    // The reloads the requests' events started end first: of two loads the
    // last to answer wins, so one from before the accept could answer last.
    settle();
    runTask(bRequests->accept(bRequests->incoming()[0]));
    ASSERT_TRUE(waitUntil([&] { return rowOf(aContacts->rows(), bobId) && !aContacts->loading(); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return rowOf(bContacts->rows(), aliceId) && !bContacts->loading(); }, kLong));
    settle();

    // A remark set in A's first session renames the row of a second session
    // through the store, before that session's reload answers.
    ChatClient alice2(admin, scope, aliceId, &clock);
    connect(alice2);
    auto a2Contacts = newContacts(alice2);
    runTask(a2Contacts->load(), kLong);
    // Both of A's sessions reload on the event; both reloads are held.
    admin.addRule(scope, QJsonObject{{"method", "GET"}, {"path", kFriends}, {"delayMs", 1500}, {"times", 2}});
    // Set through the API rather than the local store, so the second session can learn of it only
    // from the server.
    runTask(alice->api->setFriendRemark(bobId, RemarkBody{QStringLiteral("Bobby")}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto row = rowOf(a2Contacts->rows(), bobId);
            return row && userRemarkOrNull(*row) == QStringLiteral("Bobby");
        },
        kLong));
    // A reload that is still open proves that the new name came from the event and not from a
    // fresh friends list.
    ASSERT_TRUE(waitUntil([&] { return a2Contacts->loading(); }));
    EXPECT_EQ(userRemarkOrNull(*rowOf(a2Contacts->rows(), bobId)), QStringLiteral("Bobby"))
        << "renamed before the reload ends";
    // Lets the held reloads finish, then disposes the view model before dropping the services of
    // its client, which is a local of this test.
    settle();
    a2Contacts->dispose();
    services.erase(&alice2);

    // B's client quits; another client of B connects, then quits: A's row
    // follows; a stranger's presence notifies nothing.
    ASSERT_TRUE((*rowOf(aContacts->rows(), bobId))->online);
    bob->socket->reset();
    ASSERT_TRUE(waitUntil([&] { return !(*rowOf(aContacts->rows(), bobId))->online; }, kLong));
    // Held by pointer so that the client can be destroyed at a chosen moment, which is how the
    // second quit is caused.
    auto bobAgain = std::make_unique<ChatClient>(admin, scope, bobId, &clock);
    connect(*bobAgain);
    ASSERT_TRUE(waitUntil([&] { return (*rowOf(aContacts->rows(), bobId))->online; }, kLong));
    bobAgain.reset();
    ASSERT_TRUE(waitUntil([&] { return !(*rowOf(aContacts->rows(), bobId))->online; }, kLong));
    {
        QSignalSpy changes(aContacts.get(), &ViewModelBase::changed);
        // The stranger's event is sent first, so once Bob's change shows, it has had its turn and
        // would be in the count.
        emitTo(aliceId, QStringLiteral("presence:update"),
               QJsonObject{{"userId", QStringLiteral("stranger")}, {"online", true}});
        // Names its fields "id" and "isOnline" instead of "userId" and "online"; both spellings
        // must be understood for the row to turn online.
        emitTo(aliceId, QStringLiteral("presence:update"), QJsonObject{{"id", bobId}, {"isOnline", true}});
        ASSERT_TRUE(waitUntil([&] { return (*rowOf(aContacts->rows(), bobId))->online; }, kLong));
        EXPECT_EQ(changes.size(), 1) << "only Bob's change notifies";
    }

    // A remark that is no text drops its event without a reload.
    settle();
    const int loads = requestsTo(kFriends).size();
    // The valid event sent second acts as a marker: when its reload shows up, the bad one before
    // it has been passed over. Two reloads would make loads + 2.
    emitTo(aliceId, QStringLiteral("friend:remark"), QJsonObject{{"userId", bobId}, {"remark", 5}});
    emitTo(aliceId, QStringLiteral("friend:request-declined"), QJsonObject{{"userId", bobId}});
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kFriends).size() > loads; }, kLong));
    settle();
    EXPECT_EQ(requestsTo(kFriends).size(), loads + 1) << "only the second event reloads";

    // A deletes B: the row leaves at once here, and by "friend:removed" at B's client.
    ChatClient bobLast(admin, scope, bobId, &clock);
    connect(bobLast);
    // The socket of B's first client was reset above, so the removal is watched from a new,
    // connected client.
    auto bLastContacts = newContacts(bobLast);
    runTask(bLastContacts->load(), kLong);
    ASSERT_TRUE(rowOf(bLastContacts->rows(), aliceId));
    // Ends the reloads still under way, so that none of them answers with the old friends list
    // after the delete.
    settle();
    auto removing = aContacts->deleteFriend(*rowOf(aContacts->rows(), bobId));
    EXPECT_FALSE(rowOf(aContacts->rows(), bobId));
    EXPECT_TRUE(runTask(std::move(removing)));
    ASSERT_TRUE(waitUntil([&] { return !rowOf(bLastContacts->rows(), aliceId) && !bLastContacts->loading(); }, kLong));
    settle();
    bLastContacts->dispose();
    services.erase(&bobLast);
}

}  // namespace
}  // namespace quillo::testing
