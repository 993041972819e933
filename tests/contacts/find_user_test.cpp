/*
 * Tests finding a user by name or phone number and sending a friend request, both on the bare view
 * model and on the full screen inside a router. The delay between typing and lookup runs on the
 * fixture's clock, which tests advance by hand, while the server's answers are awaited in real
 * time. A typical test creates users or scripts an answer, opens the screen, types a text and then
 * reads rows, buttons and toasts through the fixture's helpers. Toasts, router hooks, language and
 * theme are shared by the whole process, so the fixture sets them up and puts them back around
 * each test.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/app_state.h"
#include "lib/contacts/find_user_view_model.h"
#include "lib/contacts/views/find_user_screen.h"
#include "lib/contacts/views/friend_requests_screen.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLong = std::chrono::seconds(15);
// Used both to script answers and to pick requests out of the server's log.
const QString kFind = QStringLiteral("/api/users/find");
const QString kRequests = QStringLiteral("/api/friends/requests");

// Keeps the screen, its window and router, the recorded toasts and the opened chats together, so
// that helpers and tests work on the same objects.
class FindUserTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // The controller is a single shared instance, so whatever an earlier test left in it is
        // cleared before this test's recorder is attached.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // The tests compare English texts word for word.
        useLanguage("en");
        // Lookups match names anywhere in the server's users: a word of this
        // test's own keeps other tests' users out of the answers.
        token = QStringLiteral("q") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    }
    void TearDown() override
    {
        // Widgets go before the base class takes down the clients and view models they use. The
        // window owns the router and its pages, so the router pointer must not be used after the
        // window is reset.
        screen.reset();
        window.reset();
        pushes.clear();
        setRouterHooks(nullptr);
        // The controller outlives the fixture, so it must let go of the recorder before that
        // member is destroyed.
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        // Theme and language would otherwise carry over from the last rendering into the next
        // test.
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    // Changes the language of the whole app; a screen that is already open follows after its
    // events have been drained.
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // The view model gets the fixture's clock, so its typing delay passes only when a test
    // advances that clock. Each call gives a view model with its own record of sent requests.
    std::shared_ptr<FindUserViewModel> newFindUser(ChatClient& client)
    {
        auto vm = std::make_shared<FindUserViewModel>(std::make_shared<MessageSearchRepository>(client.api),
                                                      of(client).friends, &clock);
        viewModels.push_back(vm);
        return vm;
    }
    // Returns the new user's id. The name is inserted last and therefore replaces a displayName
    // given in `extra`.
    QString addUser(const QString& name, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("displayName"), name);
        return addUsers(QJsonArray{extra}).value(0);
    }
    // The queries of the lookups the server received, in order.
    QStringList lookups()
    {
        // The list grows over the whole test; callers remember its size to look at new entries
        // only.
        QStringList queries;
        for (const QJsonValue& request : requestsTo(kFind))
            queries << request[QStringLiteral("query")][QStringLiteral("q")].toString();
        return queries;
    }
    // Types `text` into the view model and lets the debounce run out.
    void searchNow(FindUserViewModel& vm, const QString& text)
    {
        // search() only starts the delay. Advancing by 400 ms lets the lookup start, and the wait
        // that follows is for the server's answer.
        vm.search(text);
        clock.advance(400ms);
        ASSERT_TRUE(waitUntil([&] { return !vm.searching(); }, kLong));
        settle();
    }
    // The screen inside a router whose "/chat-detail" page records its args.
    FindUserScreen& open(ChatClient& client)
    {
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        router = new AppRouter(window.get());
        // Returning no target lets every page open without a detour.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router->resize(1280, 720);
        // Stands in for the real chat page: the arguments are recorded for the test and an empty
        // widget is enough to show.
        router->setPageBuilder(QStringLiteral("chat-detail"), [this](const RouteMatch& match) -> QWidget* {
            chats.append(match.extra.value<DirectChatRouteArgs>());
            return new QWidget();
        });
        // Set before the screen is used, so that opening a chat from a row reaches this router.
        setRouterHooks(router);
        auto* page = new FindUserScreen(newFindUser(client), client.cache);
        // The task is kept and not awaited, as the page has to stay open while the test works with
        // it.
        pushes.push_back(router->pushPage(page));
        window->show();
        drainEvents();
        return *page;
    }
    // Goes through the screen's line edit, whose change handler passes the text on, whereas
    // searchNow() talks to the view model directly. The events are drained at the end so that the
    // rows are up to date when a test reads them.
    void type(FindUserScreen& page, const QString& text)
    {
        page.searchField()->lineEdit()->setText(text);
        clock.advance(400ms);
        ASSERT_TRUE(waitUntil([&] { return !page.viewModel().searching(); }, kLong));
        settle();
        drainEvents();
    }
    // Finds a row by its button: the row is the button's parent and carries the user's id as a
    // property. Returns nullptr when no row shows that user. Call it again after a change instead
    // of keeping the pointer, as rows may be replaced.
    QPushButton* buttonFor(FindUserScreen& page, const QString& userId)
    {
        for (QPushButton* button : page.actionButtons()) {
            if (button->parentWidget()->property("userId").toString() == userId)
                return button;
        }
        return nullptr;
    }
    // Reaches the label through the row's button; an empty text means that the user has no row.
    QString subtitleFor(FindUserScreen& page, const QString& userId)
    {
        QPushButton* button = buttonFor(page, userId);
        if (!button)
            return {};
        return button->parentWidget()->findChild<QLabel*>(QStringLiteral("findUserSubtitle"))->text();
    }
    QString nameFor(FindUserScreen& page, const QString& userId)
    {
        QPushButton* button = buttonFor(page, userId);
        if (!button)
            return {};
        return button->parentWidget()->findChild<QLabel*>(QStringLiteral("findUserName"))->text();
    }
    void answerFind(int status, const QJsonValue& body) { answer(QStringLiteral("GET"), kFind, status, body); }

    // The toast controller holds a pointer to this member between SetUp() and TearDown().
    RecordingToasts toasts;
    QString token;
    std::unique_ptr<FriendRequestsScreen> screen;
    std::unique_ptr<QWidget> window;
    // Owned by the window through its Qt parent, so it is valid only as long as that window.
    AppRouter* router = nullptr;
    std::vector<QCoro::Task<QVariant>> pushes;
    // The arguments of each chat page opened, in order.
    QList<DirectChatRouteArgs> chats;
};

// Covers the typing delay at its edges; time moves only by the given steps, so 399 ms is exactly
// one short.
TEST_F(FindUserTest, OnlyATextThatStaysFor400MsIsLookedUp)
{
    struct Step {
        QString text;
        // How far the clock moves after the text was typed.
        int advanceMs;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QStringList lookups;
    };
    const QString ab = token + QStringLiteral("ab");
    const QString abc = token + QStringLiteral("abc");
    // "ab" waits 200 of its 400 ms when "abc" replaces it and starts a new wait, so only "abc" is
    // sent. Deleting the text at 399 ms cancels it just in time. Spaces alone trim to nothing and
    // are not looked up at all. "ab " trims to "ab" but still counts as a new input, which gives
    // the same query twice.
    const Case cases[] = {
        {"changed within 400 ms", {{ab, 200}, {abc, 400}}, {abc}},
        {"deleted before 400 ms", {{ab, 399}, {QString(), 400}}, {}},
        {"spaces only", {{QStringLiteral("   "), 800}}, {}},
        {"spaces around the same text look it up again", {{ab, 400}, {ab + QStringLiteral(" "), 400}}, {ab, ab}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vm = newFindUser(*alice);
        // The log spans all cases, so each one compares only what was added after this point.
        const int before = static_cast<int>(lookups().size());
        for (const Step& step : c.steps) {
            vm->search(step.text);
            clock.advance(std::chrono::milliseconds(step.advanceMs));
        }
        // Holds at once in the cases that look nothing up.
        ASSERT_TRUE(waitUntil([&] { return !vm->searching(); }, kLong));
        settle();
        EXPECT_EQ(lookups().mid(before), c.lookups);
        EXPECT_FALSE(vm->errorKey().has_value());
        if (c.lookups.isEmpty()) {
            EXPECT_TRUE(vm->results().isEmpty());
        }
    }
}

TEST_F(FindUserTest, ALateAnswerForAnOlderQueryLeavesTheCurrentResults)
{
    // "ab" is part of both names and "abc" only of the second, so the two answers differ and a
    // late one would be noticed.
    const QString first = addUser(token + QStringLiteral("ab one"));
    const QString second = addUser(token + QStringLiteral("abc two"));
    const QString ab = token + QStringLiteral("ab");
    const QString abc = token + QStringLiteral("abc");
    // Delays only the query for "ab", so the later "abc" overtakes it.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                     {QStringLiteral("path"), kFind},
                                     {QStringLiteral("query"), QJsonObject{{QStringLiteral("q"), ab}}},
                                     {QStringLiteral("delayMs"), 800}});
    auto vm = newFindUser(*alice);
    vm->search(ab);
    clock.advance(400ms);
    // "ab" has to reach the server before the next text is typed; otherwise the typing delay would
    // simply replace it and no late answer would exist.
    ASSERT_TRUE(waitUntil([&] { return lookups().size() == 1; }, kLong));
    vm->search(abc);
    clock.advance(400ms);
    // The search counts as finished once the newest query is answered, whatever is still open for
    // the older one.
    ASSERT_TRUE(waitUntil([&] { return !vm->searching(); }, kLong));
    ASSERT_EQ(vm->results().size(), 1);
    EXPECT_EQ(vm->results()[0]->id, second);
    // The held answer for "ab" (both users) arrives now and is dropped.
    settle();
    EXPECT_EQ(lookups(), (QStringList{ab, abc}));
    ASSERT_EQ(vm->results().size(), 1);
    EXPECT_EQ(vm->results()[0]->id, second);
    // Two different ids are what gives the comparisons above their meaning.
    EXPECT_NE(first, second);
}

// Follows a row from its first button through a sent request to the opened chat.
TEST_F(FindUserTest, RowsOfferMessageSentOrAddAndShowNoPresence)
{
    const QString friendId = addUser(token + QStringLiteral(" Fay"), QJsonObject{{"online", true}});
    const QString strangerId = addUser(token + QStringLiteral(" Sam"), QJsonObject{{"online", true}});
    const QString askedId = addUser(token + QStringLiteral(" Oda"));
    befriend(aliceId, friendId);
    // Sent through the repository and not through a find view model, so the screen opened below
    // has no record of it.
    runTask(of(*alice).friends->sendFriendRequest(askedId));

    FindUserScreen& page = open(*alice);
    type(page, token);
    ASSERT_EQ(page.bodyState(), QStringLiteral("results"));
    EXPECT_EQ(page.countLine()->text(), QStringLiteral("3 results"));
    struct Row {
        QString id;
        const char* kind;
        const char* text;
    };
    // Only a friend gets "Message". The user asked earlier still gets "Add", because "Sent" comes
    // from the view model's own record.
    const Row before[] = {{friendId, "message", "Message"}, {strangerId, "add", "Add"}, {askedId, "add", "Add"}};
    for (const Row& row : before) {
        QPushButton* button = buttonFor(page, row.id);
        ASSERT_TRUE(button) << row.text;
        EXPECT_EQ(button->property("kind").toString(), QLatin1String(row.kind));
        EXPECT_EQ(button->text(), QLatin1String(row.text));
        EXPECT_TRUE(button->isEnabled());
        // Online in the server's world, but the lookup carries no presence.
        EXPECT_EQ(subtitleFor(page, row.id), QStringLiteral("Offline"));
    }

    // Two quick taps on "Add": one request, one toast, then a disabled "Sent".
    const int posts = static_cast<int>(requestsTo(kRequests).size());
    // Both clicks happen before any event is processed, so the button still says "Add" the second
    // time and the view model has to drop the repeat.
    buttonFor(page, strangerId)->click();
    buttonFor(page, strangerId)->click();
    ASSERT_TRUE(waitUntil([&] { return page.viewModel().isSent(strangerId); }, kLong));
    settle();
    drainEvents();
    // Compared with the count from before the clicks, which already includes the request sent at
    // the start.
    EXPECT_EQ(requestsTo(kRequests).size(), posts + 1);
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Friend request sent")});
    // Looked up afresh, since the row may have been rebuilt after the request.
    QPushButton* sent = buttonFor(page, strangerId);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->property("kind").toString(), QStringLiteral("sent"));
    EXPECT_EQ(sent->text(), QStringLiteral("Sent"));
    EXPECT_FALSE(sent->isEnabled());
    // The friend keeps "Message" after a request went to somebody else.
    EXPECT_EQ(buttonFor(page, friendId)->property("kind").toString(), QStringLiteral("message"));

    // "Message" opens the direct chat with the friend as the peer.
    buttonFor(page, friendId)->click();
    ASSERT_TRUE(waitUntil([&] { return !chats.isEmpty(); }, kLong));
    EXPECT_EQ(chats[0].conversation->peer->id, friendId);
    EXPECT_TRUE(chats[0].directRows.isEmpty());
    EXPECT_TRUE(chats[0].groupRows.isEmpty());
    // The chat page needs a callback to report changes back, so it must not be empty.
    EXPECT_TRUE(static_cast<bool>(chats[0].onChanged));

    // A new screen forgets what the old one sent: the relationship says.
    auto fresh = std::make_unique<FindUserScreen>(newFindUser(*alice), alice->cache);
    // This screen stands outside the router and has its own view model, with an empty record of
    // sent requests.
    fresh->searchField()->lineEdit()->setText(token);
    clock.advance(400ms);
    ASSERT_TRUE(waitUntil([&] { return fresh->bodyState() == QLatin1String("results"); }, kLong));
    drainEvents();
    // Sent a moment ago through the first screen, yet offered "Add" again here.
    EXPECT_EQ(buttonFor(*fresh, strangerId)->property("kind").toString(), QStringLiteral("add"));
    EXPECT_EQ(buttonFor(*fresh, askedId)->property("kind").toString(), QStringLiteral("add"));
}

TEST_F(FindUserTest, ADeletedAccountIsNamedAsSuchAndCanStillBeAdded)
{
    // Three users in one answer: a deleted one that still has a name, a live one with only a
    // nickname, and one without any name.
    answerFind(200, QJsonArray{QJsonObject{{"id", "gone1"},
                                           {"nickname", QJsonValue::Null},
                                           {"displayName", "Was Here"},
                                           {"deletedAt", "2026-11-02T10:00:00Z"},
                                           {"relationship", "NONE"}},
                               QJsonObject{{"id", "live1"}, {"nickname", "  liv  "}, {"avatarUrl", "/files/a.png"}},
                               QJsonObject{{"id", "live2"}, {"avatarUrl", "file:///etc/passwd"}}});
    FindUserScreen& page = open(*alice);
    // The answer is scripted, so the text typed does not matter as long as it is not blank.
    type(page, QStringLiteral("anything"));
    ASSERT_EQ(page.bodyState(), QStringLiteral("results"));
    // The deletion date wins over the display name "Was Here", which must not appear any more.
    EXPECT_EQ(nameFor(page, QStringLiteral("gone1")), QStringLiteral("Deleted account"));
    EXPECT_EQ(subtitleFor(page, QStringLiteral("gone1")), QStringLiteral("This account has been deleted"));
    // The button follows the relationship alone, so a deleted account with "NONE" is still offered
    // "Add".
    EXPECT_EQ(buttonFor(page, QStringLiteral("gone1"))->property("kind").toString(), QStringLiteral("add"));
    // A live account: the nickname trimmed stands in for the display name,
    // the avatar is made absolute.
    const UserSummary live = page.viewModel().results().value(1);
    EXPECT_EQ(live->displayName, QStringLiteral("liv"));
    EXPECT_EQ(live->avatarUrl, absoluteMediaUrl(QStringLiteral("/files/a.png")));
    // Without a name: "Unknown"; a local file named by the server is dropped.
    const UserSummary bare = page.viewModel().results().value(2);
    EXPECT_EQ(bare->displayName, QStringLiteral("Unknown"));
    EXPECT_TRUE(bare->avatarUrl.isEmpty());
    // The answer says nothing about presence, and that is read as offline.
    EXPECT_FALSE(live->online);

    // Switches the language under an open screen; the rows have to change their texts without a
    // new lookup.
    useLanguage("zh");
    drainEvents();
    EXPECT_EQ(subtitleFor(page, QStringLiteral("gone1")), QStringLiteral("该账号已注销"));
    EXPECT_EQ(subtitleFor(page, QStringLiteral("live1")), QStringLiteral("离线"));
    EXPECT_EQ(nameFor(page, QStringLiteral("gone1")), QStringLiteral("已注销用户"));
}

// A failed friend request must leave the row usable, so the same button is clicked once for each
// refusal.
TEST_F(FindUserTest, ARefusedRequestToastsTheServersWordsAndKeepsAdd)
{
    const QString strangerId = addUser(token + QStringLiteral(" Rex"));
    FindUserScreen& page = open(*alice);
    type(page, token);
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString toast;
    };
    // The server's message is shown when there is one; the empty body of the second case falls
    // back to the app's own text.
    const Case cases[] = {
        {"with a message", 409, QJsonObject{{"code", "ALREADY_REQUESTED"}, {"message", "You already asked"}},
         QStringLiteral("You already asked")},
        {"without one", 422, QJsonObject{}, QStringLiteral("Could not send friend request. Please try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait below looks for a toast that is present, so the one from the previous case has
        // to go first.
        toasts.shown.clear();
        answer(QStringLiteral("POST"), kRequests, c.status, c.body);
        // This works for the second case only because the first refusal did not mark the user as
        // sent.
        buttonFor(page, strangerId)->click();
        ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
        settle();
        drainEvents();
        EXPECT_EQ(toasts.shown, QStringList{c.toast});
        // The key names the kind of failure and is the same in both cases, even though the toasts
        // differ.
        EXPECT_EQ(page.viewModel().errorKey(), QStringLiteral("friendRequestSendError"));
        EXPECT_FALSE(page.viewModel().sending());
        EXPECT_EQ(buttonFor(page, strangerId)->property("kind").toString(), QStringLiteral("add"));
    }
}

// One unreadable entry rejects the whole answer, so no partial list is shown.
TEST_F(FindUserTest, AMalformedUserOrARefusalFailsTheWholeLookup)
{
    // A valid user placed before or after the broken one, so an implementation that skips or stops
    // at bad entries would leave a result and fail.
    const QJsonObject good{{"id", "ok1"}, {"displayName", "Fine"}};
    struct Case {
        const char* name;
        int status;
        QJsonValue body;
        QString text;
    };
    const QString fallback = QStringLiteral("Failed to search. Please try again.");
    // The first five arrive with status 200 and fail while being read, so they show the fallback
    // text; only the last is a refusal with words of the server's own.
    const Case cases[] = {
        {"an element without id", 200, QJsonArray{good, QJsonObject{{"displayName", "No id"}}}, fallback},
        {"a numeric id", 200, QJsonArray{QJsonObject{{"id", 42}}, good}, fallback},
        {"a numeric nickname", 200, QJsonArray{good, QJsonObject{{"id", "n1"}, {"nickname", 7}}}, fallback},
        {"deletedAt yesterday", 200, QJsonArray{QJsonObject{{"id", "d1"}, {"deletedAt", "yesterday"}}, good}, fallback},
        {"deletedAt not a text", 200, QJsonArray{QJsonObject{{"id", "d2"}, {"deletedAt", 12}}}, fallback},
        {"the server's refusal", 400, QJsonObject{{"code", "BAD_QUERY"}, {"message", "Query too short"}},
         QStringLiteral("Query too short")},
    };
    FindUserScreen& page = open(*alice);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerFind(c.status, c.body);
        // The counter makes each text different: a line edit reports no change when it is set to
        // the text it already has, and no lookup would follow.
        type(page, QStringLiteral("look %1").arg(++n));
        EXPECT_EQ(page.viewModel().errorKey(), QStringLiteral("findUserError"));
        EXPECT_TRUE(page.viewModel().results().isEmpty());
        EXPECT_EQ(page.bodyState(), QStringLiteral("error"));
        // What the user sees: the server's message for the refusal, the general text for an answer
        // that could not be read.
        EXPECT_EQ(page.bodyText(), c.text);
        if (c.status == 200) {
            EXPECT_FALSE(page.viewModel().searchError().has_value()) << "a read error carries no server message";
        }
    }
    // The same lookup once the server answers well.
    answerFind(200, QJsonArray{good});
    // A good answer also removes the error the last case left behind.
    type(page, QStringLiteral("look again"));
    EXPECT_EQ(page.bodyState(), QStringLiteral("results"));
    EXPECT_FALSE(page.viewModel().errorKey().has_value());
}

// Clearing has to work from a list of results and from an error, and must bring the screen back to
// its first state.
TEST_F(FindUserTest, TheClearButtonEmptiesFieldResultsAndErrorAndShowsTheHint)
{
    FindUserScreen& page = open(*alice);
    EXPECT_EQ(page.bodyState(), QStringLiteral("hint"));
    EXPECT_EQ(page.bodyText(), QStringLiteral("Enter phone number or account"));
    EXPECT_FALSE(page.clearButton()->isVisible());
    // Both rounds use the same page. The second can type "cleo" again because the first ended with
    // an empty field.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "after an error" : "after results");
        if (failing)
            answerFind(500, QJsonObject{{"message", "boom"}});
        else
            answerFind(200, QJsonArray{QJsonObject{{"id", "c1"}, {"displayName", "Cleo"}}});
        type(page, QStringLiteral("cleo"));
        EXPECT_EQ(page.bodyState(), failing ? QStringLiteral("error") : QStringLiteral("results"));
        // The click below is a real mouse event on the widget, so the button has to be visible
        // first.
        ASSERT_TRUE(page.clearButton()->isVisible());
        // Taken after the lookup is done, so any increase would come from clearing.
        const int finds = static_cast<int>(requestsTo(kFind).size());
        // Watches the line edit for the signal that would start a new typing delay.
        QSignalSpy edits(page.searchField()->lineEdit(), &QLineEdit::textChanged);
        QTest::mouseClick(page.clearButton(), Qt::LeftButton);
        drainEvents();
        EXPECT_EQ(edits.count(), 0) << "the field is emptied without its change handler";
        EXPECT_TRUE(page.searchField()->text().isEmpty());
        EXPECT_EQ(page.searchField()->lineEdit()->cursorPosition(), 0);
        EXPECT_FALSE(page.searchField()->lineEdit()->hasSelectedText());
        EXPECT_TRUE(page.viewModel().query().isEmpty());
        EXPECT_TRUE(page.viewModel().results().isEmpty());
        EXPECT_FALSE(page.viewModel().errorKey().has_value());
        EXPECT_EQ(page.bodyState(), QStringLiteral("hint"));
        EXPECT_FALSE(page.clearButton()->isVisible());
        // Twice the typing delay, enough for a lookup that was wrongly left waiting to start.
        clock.advance(800ms);
        settle();
        EXPECT_EQ(requestsTo(kFind).size(), finds) << "clearing looks nothing up";
    }
}

TEST_F(FindUserTest, ResetKeepsWhoWasSentARequest)
{
    const QString strangerId = addUser(token + QStringLiteral(" Kit"));
    auto vm = newFindUser(*alice);
    searchNow(*vm, token);
    // Guards the access to the first result below.
    ASSERT_EQ(vm->results().size(), 1);
    EXPECT_TRUE(runTask(vm->sendFriendRequest(vm->results()[0])));
    // The first call has recorded the user as sent, so this one is refused.
    EXPECT_FALSE(runTask(vm->sendFriendRequest(vm->results()[0]))) << "sent already";
    vm->reset();
    // reset() empties the query and the results only; forgetting the sent requests as well would
    // offer "Add" a second time.
    EXPECT_TRUE(vm->isSent(strangerId));
    EXPECT_TRUE(vm->query().isEmpty());
    EXPECT_TRUE(vm->results().isEmpty());
}

// Runs the whole path between two clients: Alice finds Bob by number and adds him, and his open
// list shows her without being reloaded.
TEST_F(FindUserTest, AFindsBByPhoneNumberAndBsOpenRequestsListAAlive)
{
    // The last digits come from the current time, for example 1700012345678 % 100000000 =
    // 12345678, so that repeated runs are unlikely to share a number.
    const QString phone = QStringLiteral("+86139") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
    // Uses Bob's existing id, so the number is attached to him and no further user is created.
    addUsers(QJsonArray{QJsonObject{{"id", bobId}, {"phoneNumber", phone}}});
    // Bob has to be connected before Alice sends her request, as his list learns of it through a
    // live event.
    connect(*bob);
    auto requests = newRequests(*bob);
    screen = std::make_unique<FriendRequestsScreen>(requests);
    screen->resize(1280, 720);
    screen->show();
    // The first load must be over and the list empty, so that the entry seen later cannot come
    // from that load.
    ASSERT_TRUE(waitUntil([&] { return !requests->loading(); }, kLong));
    EXPECT_TRUE(requests->incoming().isEmpty());

    FindUserScreen& page = open(*alice);
    type(page, phone);
    ASSERT_EQ(page.bodyState(), QStringLiteral("results"));
    ASSERT_EQ(page.viewModel().results().size(), 1);
    EXPECT_EQ(page.viewModel().results()[0]->id, bobId);
    buttonFor(page, bobId)->click();
    ASSERT_TRUE(waitUntil([&] { return requests->incoming().size() == 1; }, kLong));
    EXPECT_EQ(requests->incoming()[0].user->id, aliceId);
    // Bob may see the request before Alice's own call has returned, so her side is awaited
    // separately.
    EXPECT_TRUE(waitUntil([&] { return page.viewModel().isSent(bobId); }, kLong));
}

// Saves a picture of each body state in both languages and both themes, and checks state and texts
// on the way.
TEST_F(FindUserTest, RendersOfEveryBodyState)
{
    const QString userA = addUser(token + QStringLiteral(" Ava Chen"));
    const QString userB = addUser(token + QStringLiteral(" Ben Li"));
    // With one friend and one stranger, the picture of the results shows both "Message" and "Add".
    befriend(aliceId, userA);
    struct Look {
        const char* language;
        Brightness brightness;
        const char* name;
    };
    const Look looks[] = {{"en", Brightness::Light, "en_light"},
                          {"zh", Brightness::Light, "zh_light"},
                          {"en", Brightness::Dark, "en_dark"},
                          {"zh", Brightness::Dark, "zh_dark"}};
    for (const Look& look : looks) {
        // Language and theme are set before open(), so the page is built with them from the start.
        useLanguage(look.language);
        applyAppTheme(look.brightness);
        FindUserScreen& page = open(*alice);
        // Grabs whatever the current router shows, after pending events have been handled; state
        // and look form the file name, as in find_user_hint_en_light.png.
        auto save = [&](const char* state) {
            drainEvents();
            const QImage image = router->grab().toImage();
            // The grabbed image has the router's size only at a device pixel ratio of 1.
            EXPECT_EQ(image.size(), QSize(1280, 720));
            EXPECT_TRUE(image.save(
                QDir(screenshotFolder())
                    .filePath(
                        QStringLiteral("find_user_%1_%2.png").arg(QLatin1String(state), QLatin1String(look.name)))));
        };
        save("hint");
        type(page, token);
        ASSERT_EQ(page.bodyState(), QStringLiteral("results"));
        save("results");
        // No user's name contains this longer text, so the server itself answers with an empty
        // list.
        type(page, token + QStringLiteral("nobody"));
        ASSERT_EQ(page.bodyState(), QStringLiteral("empty"));
        // pick() takes the Chinese and the English text and returns the one for the page's
        // language.
        EXPECT_EQ(page.bodyText(), appTextsOf(&page).pick("未找到匹配账号", "No matching account found"));
        save("empty");
        // A refusal without a message, so the app's own error text is shown in the current
        // language.
        answerFind(422, QJsonObject{});
        type(page, token + QStringLiteral("x"));
        ASSERT_EQ(page.bodyState(), QStringLiteral("error"));
        EXPECT_EQ(page.bodyText(),
                  appTextsOf(&page).pick("搜索失败，请稍后重试", "Failed to search. Please try again."));
        save("error");
        // Takes the page, its push task and the router hooks down in the order TearDown() uses, so
        // the next look starts with none of them.
        window.reset();
        pushes.clear();
        setRouterHooks(nullptr);
    }
    EXPECT_NE(userA, userB);
}

}  // namespace
}  // namespace quillo::testing
