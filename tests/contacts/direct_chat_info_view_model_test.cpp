/*
 * Checks the view models behind a direct chat's info page and its remark editor against a test
 * server, using scripted answers, held requests and live events. Most tests put the answers in
 * place first, build a view model with infoOf(), run its task to the end with runTask() and then
 * compare its state with the request log. The view models share Alice's services, so a remark
 * saved through one of them is also visible in her remark store. Changes caused by socket events
 * have no task to run, so they are awaited with waitUntil().
 */
#include "lib/contacts/direct_chat_info_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/remark_name_view_model.h"
#include "tests/contacts/contacts_fixture.h"

#include <QJsonArray>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLong = std::chrono::seconds(15);

// One entry of a scripted friends page; the user is nested under "user" while the remark sits
// beside it.
QJsonObject friendItem(const QString& id, const QString& name, const QJsonValue& remark = QJsonValue())
{
    QJsonObject item{{"user", QJsonObject{{"id", id}, {"displayName", name}}}, {"online", false}};
    // The default argument is a null value, not a string, so an entry without a remark leaves the
    // key out instead of sending null.
    if (remark.isString())
        item.insert("remark", remark);
    return item;
}

// The cursor goes into the page as given, which lets a case end the list with an empty or a
// repeated one.
QJsonObject friendsPage(const QJsonArray& items, const QJsonValue& nextCursor)
{
    return QJsonObject{{"items", items}, {"nextCursor", nextCursor}};
}

// Adds a users repository to the contacts fixture and builds info view models that differ only in
// conversation id, relationship and pin state.
class DirectChatInfoViewModelTest : public ContactsTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: the next line already needs Alice's client.
        ContactsTest::SetUp();
        users = std::make_shared<UsersRepository>(alice->api);
    }
    // Alice's info page of her chat with Bob.
    std::shared_ptr<DirectChatInfoViewModel> infoOf(const QString& conversationId, std::optional<QString> relationship,
                                                    bool pinned = false)
    {
        // A relationship of std::nullopt means the record does not know it, which is different
        // from the known value "NONE"; the first test depends on that difference.
        DirectConversation::Fields fields;
        fields.id = conversationId;
        fields.peer = bob->asPeer(QStringLiteral("Bob"));
        fields.relationship = std::move(relationship);
        fields.pinned = pinned;
        DirectChatInfoServices services;
        // These are Alice's own service objects, not copies made for the view model, so tests can
        // observe effects in alice->remarks and cause them through her socket.
        services.conversations = alice->conversations;
        services.remarks = alice->remarks;
        services.friends = of(*alice).friends;
        services.socket = alice->socket;
        services.users = users;
        auto vm = DirectChatInfoViewModel::create(DirectConversation(fields), services);
        viewModels.push_back(vm);
        return vm;
    }
    // The count covers the whole test so far; a test that expects new requests must take a value
    // beforehand and compare with it.
    int calls(const QString& method, const QString& path) { return requestCount(method, path); }
    // Pinning is a PUT and unpinning a DELETE on this same path, so the method alone tells the two
    // apart in the log.
    QString pinPath(const QString& id) { return QStringLiteral("/api/conversations/") + id + QStringLiteral("/pin"); }
    QString mutePath(const QString& id) { return QStringLiteral("/api/conversations/") + id + QStringLiteral("/mute"); }

    std::shared_ptr<UsersRepository> users;
};

// A record without a relationship looks the peer up page by page; the
// lookup ends at the page that lists the peer, or at a cursor seen before.
TEST_F(DirectChatInfoViewModelTest, TheFriendLookupWalksThePagesUntilThePeerOrARepeatedCursor)
{
    const QString id = addDirectConversation();
    struct Case {
        const char* name;
        // Served in order, one page for each request.
        QJsonArray pages;
        bool friendAtEnd;
        int requests;
    };
    // In the first case the cursors c1 and c2 are both new, so the walk goes on to page three,
    // finds Bob and ignores c3. In the second, page two repeats c1; following it would loop
    // forever, so the walk stops after two requests without a friend. An empty cursor marks the
    // last page, so one request is enough.
    const Case cases[] = {
        {"peer on the third page",
         QJsonArray{friendsPage(QJsonArray{friendItem("u-1", "One")}, "c1"),
                    friendsPage(QJsonArray{friendItem("u-2", "Two")}, "c2"),
                    friendsPage(QJsonArray{friendItem(bobId, "Bob", "Bobby")}, "c3")},
         true, 3},
        {"a repeated cursor",
         QJsonArray{friendsPage(QJsonArray{friendItem("u-1", "One")}, "c1"),
                    friendsPage(QJsonArray{friendItem("u-2", "Two")}, "c1")},
         false, 2},
        {"an empty cursor", QJsonArray{friendsPage(QJsonArray{friendItem("u-1", "One")}, "")}, false, 1},
    };
    // Running total of friend requests. Starting at 0 also checks that the setup fetched no
    // friends; after the three cases it stands at 3, 5 and 6.
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All pages must be queued before load(), which fetches them one after the other within a
        // single task.
        for (const QJsonValue& page : c.pages)
            answer("GET", "/api/friends", 200, page);
        auto vm = infoOf(id, std::nullopt);
        // Until the lookup has found the peer, an unknown relationship counts as no friendship.
        EXPECT_FALSE(vm->isFriend());
        runTask(vm->load(), kLong);
        EXPECT_EQ(vm->isFriend(), c.friendAtEnd);
        const int now = calls("GET", "/api/friends");
        EXPECT_EQ(now - before, c.requests);
        before = now;
        // The log still holds the requests of earlier cases, so this checks them again as well;
        // the walk uses neither a page size nor a search text.
        for (const QJsonValue& request : requestsTo("/api/friends")) {
            const QJsonObject query = request.toObject().value("query").toObject();
            EXPECT_FALSE(query.contains("limit"));
            EXPECT_FALSE(query.contains("q"));
        }
        // The remark found in the list has to reach both the peer shown on the page and the shared
        // store.
        if (c.friendAtEnd) {
            EXPECT_EQ(userRemarkOrNull(vm->peer()), std::optional<QString>(QStringLiteral("Bobby")));
            EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(QStringLiteral("Bobby")));
        }
        // "Bobby" stays in the shared store for the later cases; disposing stops this view model
        // from following that store meanwhile.
        vm->dispose();
    }
    // A record that has its relationship never looks.
    auto known = infoOf(id, QStringLiteral("NONE"));
    // "NONE" is a known answer, so the total must stay at the value the last case left.
    runTask(known->load(), kLong);
    EXPECT_EQ(calls("GET", "/api/friends"), before);
    EXPECT_FALSE(known->isFriend());
}

// Bob removes the friendship live, then a new "friend:added" brings it back
// with the event's remark and loads the counts again.
TEST_F(DirectChatInfoViewModelTest, FriendEventsFromThePeerChangeTheFriendshipAtOnce)
{
    befriend(aliceId, bobId, "Bobby");
    const QString id = addDirectConversation();
    // Alice must be connected before the removal: nothing reloads her view model afterwards, so
    // the change can reach it only as a live event.
    connect(*alice);
    connect(*bob);
    // The record already knows its relationship, so load() skips the friends list and would not
    // bring the remark; the store has to be filled by hand.
    alice->remarks->setRemark(bobId, QStringLiteral("Bobby"));
    auto vm = infoOf(id, QStringLiteral("FRIEND"));
    runTask(vm->load(), kLong);
    ASSERT_TRUE(vm->isFriend());
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::optional<QString>(QStringLiteral("Bobby")));
    // Taken after load(), so that a higher count later can only come from a reload.
    const int countsBefore = calls("GET", QStringLiteral("/api/conversations/") + id + "/shared/counts");

    runTask(of(*bob).friends->removeFriend(aliceId), kLong);
    // An assertion, because bringing the friendship back proves nothing if it was not gone first.
    ASSERT_TRUE(waitUntil([&] { return !vm->isFriend(); }, kLong));
    // The relationship turns into "NONE" and not into an unknown one.
    EXPECT_EQ(vm->conversation()->relationship, std::optional<QString>(QStringLiteral("NONE")));
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::nullopt);
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::nullopt);

    // The remark differs from the earlier "Bobby", so seeing "Bobster" proves that it was taken
    // from the event and not from an old value.
    emitTo(aliceId, "friend:added",
           QJsonObject{{"user", QJsonObject{{"id", bobId}, {"displayName", "Bob"}}}, {"remark", "Bobster"}});
    ASSERT_TRUE(waitUntil([&] { return vm->isFriend(); }, kLong));
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::optional<QString>(QStringLiteral("Bobster")));
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(QStringLiteral("Bobster")));
    // The reload runs on its own after the event, hence the wait; how many count requests it takes
    // is left open.
    EXPECT_TRUE(waitUntil(
        [&] { return calls("GET", QStringLiteral("/api/conversations/") + id + "/shared/counts") > countsBefore; },
        kLong));

    // Another user's events and a remark change of the peer.
    emitTo(aliceId, "friend:removed", QJsonObject{{"userId", "someone-else"}});
    // Sent after the other user's removal, so by the time "B." shows up that removal has had its
    // chance to do harm, and isFriend() can be checked.
    emitTo(aliceId, "friend:remark", QJsonObject{{"userId", bobId}, {"remark", "B."}});
    ASSERT_TRUE(waitUntil([&] { return userRemarkOrNull(vm->peer()) == std::optional<QString>("B."); }, kLong));
    EXPECT_TRUE(vm->isFriend());
    settle();
}

// The stored remark is applied at creation and on every change of the store;
// after dispose nothing changes any more.
TEST_F(DirectChatInfoViewModelTest, TheStoredRemarkFollowsTheStoreUntilDisposed)
{
    // Stored before the view model exists; the remark is then expected right after creation,
    // without any load().
    alice->remarks->setRemark(bobId, QStringLiteral("Robert"));
    auto vm = infoOf(addDirectConversation(), QStringLiteral("FRIEND"));
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::optional<QString>(QStringLiteral("Robert")));
    // Counting starts after creation, so applying the stored remark at that point is not included.
    int notices = 0;
    QObject::connect(vm.get(), &ViewModelBase::changed, [&] { ++notices; });
    alice->remarks->setRemark(bobId, std::nullopt);
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::nullopt);
    // No event loop runs between the store's change and this check, so the notice has to be sent
    // directly from setRemark().
    EXPECT_EQ(notices, 1);
    vm->setPeerRemark(std::nullopt);  // unchanged: no notice
    EXPECT_EQ(notices, 1);
    // Only the outer spaces go: "  Zed Q " becomes "Zed Q" with its inner space kept, and the
    // store gets the same trimmed value.
    vm->applyRemark(QStringLiteral("  Zed Q "));
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::optional<QString>(QStringLiteral("Zed Q")));
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(QStringLiteral("Zed Q")));
    vm->dispose();
    // The store does change to "Later"; the peer keeping "Zed Q" shows that the disposed view
    // model no longer listens.
    alice->remarks->setRemark(bobId, QStringLiteral("Later"));
    EXPECT_EQ(userRemarkOrNull(vm->peer()), std::optional<QString>(QStringLiteral("Zed Q")));
}

// On, off, on while the first save is held: "off" never reaches the server,
// every submit answers true, and the switch ends on.
TEST_F(DirectChatInfoViewModelTest, FastPinTogglesSendOnlyTheNewestValue)
{
    const QString id = addDirectConversation();
    auto vm = infoOf(id, QStringLiteral("FRIEND"));
    // The hold must be in place before the first save, so that the two later toggles arrive while
    // its request is still open.
    hold("PUT", pinPath(id), 600);
    auto first = vm->savePin(true);
    // The switch moves as soon as savePin() is called, before the server has answered.
    EXPECT_TRUE(vm->pinned());
    auto second = vm->savePin(false);
    EXPECT_FALSE(vm->pinned());
    auto third = vm->savePin(true);
    // Each task is moved into runTask(), so it can be awaited only once.
    EXPECT_TRUE(runTask(std::move(first), kLong));
    EXPECT_TRUE(runTask(std::move(second), kLong));
    EXPECT_TRUE(runTask(std::move(third), kLong));
    EXPECT_TRUE(vm->pinned());
    // By the time the held PUT returns, the newest wanted value is "on" again, so the "off" in
    // between has nothing left to send.
    EXPECT_EQ(calls("DELETE", pinPath(id)), 0);
    // A lower bound: whether the last "on" needs a PUT of its own is not fixed here.
    EXPECT_GE(calls("PUT", pinPath(id)), 1);
    EXPECT_FALSE(vm->lastError());
}

// A refused pin rolls the switch back and keeps the server's error.
TEST_F(DirectChatInfoViewModelTest, ARefusedPinRollsBackAndKeepsTheError)
{
    const QString id = addDirectConversation();
    auto vm = infoOf(id, QStringLiteral("FRIEND"));
    // The refusal serves one request only, which is why the second save further down succeeds.
    answer("PUT", pinPath(id), 403, QJsonObject{{"code", "FORBIDDEN"}, {"message", "Too many pinned chats"}});
    EXPECT_FALSE(runTask(vm->savePin(true), kLong));
    EXPECT_FALSE(vm->pinned());
    // Guards the dereference on the next line.
    ASSERT_TRUE(vm->lastError());
    EXPECT_EQ(vm->lastError()->message(), std::optional<QString>(QStringLiteral("Too many pinned chats")));
    // The next save starts clean.
    EXPECT_TRUE(runTask(vm->savePin(true), kLong));
    EXPECT_FALSE(vm->lastError());
}

// Muting sends the chosen duration (ONE_HOUR when none); turning
// notifications on sends the unmute.
TEST_F(DirectChatInfoViewModelTest, MuteSendsTheDurationAndUnmuteTheDelete)
{
    const QString id = addDirectConversation();
    auto vm = infoOf(id, QStringLiteral("FRIEND"));
    EXPECT_TRUE(vm->notificationsOn());
    // The first argument is the wanted state of notifications, so false means mute.
    EXPECT_TRUE(runTask(vm->saveMute(false, MuteDuration::Forever), kLong));
    EXPECT_FALSE(vm->notificationsOn());
    // Switching notifications back on needs no duration and goes out as a DELETE.
    EXPECT_TRUE(runTask(vm->saveMute(true, std::nullopt), kLong));
    EXPECT_TRUE(vm->notificationsOn());
    // The choice carries no duration, so ONE_HOUR has to be filled in; it is the second entry
    // expected below.
    EXPECT_TRUE(runTask(vm->requestMute(MuteChoice{std::nullopt, false}), kLong));
    // Collected from the PUTs alone, because the unmute in the middle goes to the same path
    // without a duration.
    QStringList durations;
    for (const QJsonValue& request : requestsTo(mutePath(id))) {
        const QJsonObject entry = request.toObject();
        if (entry.value("method").toString() == "PUT")
            durations.append(entry.value("body").toObject().value("duration").toString());
    }
    EXPECT_EQ(durations, (QStringList{"FOREVER", "ONE_HOUR"}));
    EXPECT_EQ(calls("DELETE", mutePath(id)), 1);
    // A failed mute rolls the switch back on.
    answer("PUT", mutePath(id), 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Boom"}});
    EXPECT_FALSE(runTask(vm->saveMute(false, MuteDuration::OneDay), kLong));
    EXPECT_TRUE(vm->notificationsOn());
    ASSERT_TRUE(vm->lastError());
}

// Deleting the history: cleared is success, LEFT a failure without an
// error, and a second delete while one runs answers false at once.
TEST_F(DirectChatInfoViewModelTest, ClearHistoryCountsOnlyAClearedConversation)
{
    // One message gives the conversation a history to delete.
    const QString id = addDirectConversation({says(aliceId, "hi")});
    const QString path = QStringLiteral("/api/conversations/") + id;
    auto vm = infoOf(id, QStringLiteral("FRIEND"));
    // Keeps the first delete open long enough for the second call to find it running.
    hold("DELETE", path, 400);
    auto running = vm->clearHistory();
    // Busy is set by the call itself, before the task is awaited.
    EXPECT_TRUE(vm->busy());
    EXPECT_FALSE(runTask(vm->clearHistory(), kLong));
    EXPECT_TRUE(runTask(std::move(running), kLong));
    EXPECT_FALSE(vm->busy());
    // One request for two calls: the refused one never reached the server. This is checked before
    // the next deletes add to the count.
    EXPECT_EQ(calls("DELETE", path), 1);

    // The status is 200, so the failure has to be read from the outcome; as the server reported no
    // error, lastError() stays empty.
    answer("DELETE", path, 200, QJsonObject{{"outcome", "LEFT"}});
    EXPECT_FALSE(runTask(vm->clearHistory(), kLong));
    EXPECT_FALSE(vm->lastError());
    answer("DELETE", path, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Boom"}});
    EXPECT_FALSE(runTask(vm->clearHistory(), kLong));
    ASSERT_TRUE(vm->lastError());
    EXPECT_FALSE(vm->busy());
}

// The shared count sums the four kinds; the common groups count is the
// server's total; a failed count stays unknown.
TEST_F(DirectChatInfoViewModelTest, TheCountsAreSummedOrStayUnknown)
{
    const QString id = addDirectConversation();
    const QString countsPath = QStringLiteral("/api/conversations/") + id + "/shared/counts";
    const QString commonPath = QStringLiteral("/api/users/") + bobId + "/common-groups";
    // Four different numbers, 2 + 3 + 1 + 4 = 10, so that a forgotten or doubled kind changes the
    // sum.
    answer("GET", countsPath, 200, QJsonObject{{"media", 2}, {"files", 3}, {"links", 1}, {"stickersGifs", 4}});
    // An empty list beside a total of 7 shows that the total is used and not the number of items.
    answer("GET", commonPath, 200, QJsonObject{{"items", QJsonArray{}}, {"total", 7}});
    auto vm = infoOf(id, QStringLiteral("FRIEND"));
    runTask(vm->load(), kLong);
    EXPECT_EQ(vm->sharedCount(), std::optional<qint64>(10));
    EXPECT_EQ(vm->commonGroupsCount(), std::optional<qint64>(7));

    answer("GET", countsPath, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Boom"}});
    answer("GET", commonPath, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "Boom"}});
    // A new view model, since the first one already holds 10 and 7 and could not show that a
    // failed count starts out unknown.
    auto failing = infoOf(id, QStringLiteral("FRIEND"));
    runTask(failing->load(), kLong);
    // A failure gives no value rather than 0, which would claim that nothing is shared.
    EXPECT_EQ(failing->sharedCount(), std::nullopt);
    EXPECT_EQ(failing->commonGroupsCount(), std::nullopt);
}

// Save is offered only when the trimmed text differs from the saved remark.
TEST_F(DirectChatInfoViewModelTest, TheRemarkCanBeSavedOnlyWhenItsTrimmedTextChanged)
{
    struct Case {
        const char* name;
        std::optional<QString> current;
        QString typed;
        bool canSave;
    };
    // "  Bob " trims to the saved "Bob" and is no change, while emptying the field is one, because
    // it removes the remark.
    const Case cases[] = {
        {"no remark, untouched", std::nullopt, QString(), false},
        {"no remark, spaces", std::nullopt, QStringLiteral("   "), false},
        {"remark retyped with spaces", QStringLiteral("Bob"), QStringLiteral("  Bob "), false},
        {"remark cleared", QStringLiteral("Bob"), QString(), true},
        {"new text", std::nullopt, QStringLiteral("Robert"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemarkNameViewModel vm(bobId, c.current, of(*alice).friends, alice->remarks);
        // The field starts with the saved remark, or empty when there is none.
        EXPECT_EQ(vm.text(), c.current.value_or(QString()));
        vm.setText(c.typed);
        EXPECT_EQ(vm.canSave(), c.canSave);
        // save() checks the condition itself: called anyway, it ends without a result.
        if (!c.canSave) {
            EXPECT_FALSE(runTask(vm.save(), kLong).has_value());
        }
    }
    // The two cases that could be saved are not saved here, so a single PUT would mean that an
    // unchanged text was sent.
    EXPECT_EQ(calls("PUT", QStringLiteral("/api/friends/") + bobId + "/remark"), 0);
}

// The server's trimmed value is adopted everywhere; a cleared field sends
// null; a failure keeps the text and its error until the next keystroke.
TEST_F(DirectChatInfoViewModelTest, SavingTheRemarkAdoptsTheServersValue)
{
    befriend(aliceId, bobId);
    const QString path = QStringLiteral("/api/friends/") + bobId + "/remark";
    RemarkNameViewModel vm(bobId, std::nullopt, of(*alice).friends, alice->remarks);
    vm.setText(QStringLiteral(" Bob "));
    auto saving = vm.save();
    // The save is under way as soon as save() returns, and canSave() turns false so that a second
    // tap cannot start another.
    EXPECT_TRUE(vm.saving());
    EXPECT_FALSE(vm.canSave());
    const std::optional<RemarkUpdateResult> saved = runTask(std::move(saving), kLong);
    // The outer optional says whether the save worked; the remark inside it may itself be empty
    // after clearing.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->remark, std::optional<QString>(QStringLiteral("Bob")));
    EXPECT_EQ(vm.text(), QStringLiteral("Bob"));
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::optional<QString>(QStringLiteral("Bob")));
    // The body already holds the trimmed text, so the spaces never leave the client.
    EXPECT_EQ(requestsTo(path).last().toObject().value("body").toObject().value("remark"), QJsonValue("Bob"));
    // The saved value is the new point of comparison, so the same text is no longer a change.
    EXPECT_FALSE(vm.canSave());

    vm.setText(QString());
    ASSERT_TRUE(runTask(vm.save(), kLong));
    const QJsonObject cleared = requestsTo(path).last().toObject().value("body").toObject();
    // The key has to be present with a null value; a body without it would not say that the remark
    // is to be removed.
    ASSERT_TRUE(cleared.contains("remark"));
    EXPECT_TRUE(cleared.value("remark").isNull());
    EXPECT_EQ(alice->remarks->remarkOf(bobId), std::nullopt);

    answer("PUT", path, 400, QJsonObject{{"code", "VALIDATION_ERROR"}, {"message", "Remark too long"}});
    vm.setText(QStringLiteral("Zed"));
    EXPECT_FALSE(runTask(vm.save(), kLong).has_value());
    ASSERT_TRUE(vm.lastError());
    EXPECT_EQ(vm.lastError()->message(), std::optional<QString>(QStringLiteral("Remark too long")));
    // Unlike the pin and mute switches, the field is not rolled back, so the user can correct what
    // was typed.
    EXPECT_EQ(vm.text(), QStringLiteral("Zed"));
    EXPECT_FALSE(vm.saving());
    vm.setText(QStringLiteral("Zed Q"));
    EXPECT_FALSE(vm.lastError());
}

}  // namespace
}  // namespace quillo::testing
