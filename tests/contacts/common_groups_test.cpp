/*
 * Drives the common-groups screen against a test server and checks both what it shows and which
 * requests it sends. A test first fills the world with groups or lays down answers with rule(),
 * then opens the screen, acts on its widgets or its loading methods, and compares rows and labels
 * with what is expected. The cursors recorded on the server show which pages were asked for and in
 * what order. An answer must be ruled before the request it is meant for goes out, and it serves
 * one request. Language, theme and router hooks are app-wide, so the fixture puts them back after
 * each test.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/common_groups.h"
#include "lib/contacts/views/common_groups_screen.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrlQuery>
#include <QWheelEvent>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
// Upper limit for one wait or task. The longest delay ruled below is 600 ms, so this limit is
// reached only when something hangs.
constexpr auto kLong = std::chrono::seconds(15);

// One entry of a page's "items" as the server would send it. It needs no conversation in the
// world, so a test can pick ids freely and even repeat one across pages.
QJsonObject groupItem(const QString& id, const QString& title, int members, bool muted = false)
{
    // A group that is not muted carries no "mutedUntil" key at all, rather than a null one.
    QJsonObject item{{"id", id}, {"type", "GROUP"}, {"title", title}, {"memberCount", members}};
    if (muted)
        item.insert("mutedUntil", "2099-01-01T00:00:00Z");
    return item;
}

class CommonGroupsTest : public ContactsTest {
protected:
    // The base comes first because it provides alice, whose api the repository needs, and bobId,
    // which is part of the request path.
    void SetUp() override
    {
        ContactsTest::SetUp();
        setRouterHooks(&router);
        useLanguage("en");
        users = std::make_shared<UsersRepository>(alice->api);
        path = QStringLiteral("/api/users/") + bobId + QStringLiteral("/common-groups");
    }
    // The screen goes first, while the repository, the clock and the router it may use still
    // exist. The hooks are cleared before the fixture dies, since they point at its `router`
    // member.
    void TearDown() override
    {
        screen.reset();
        setRouterHooks(nullptr);
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    // Sets the language for the whole app, not for one screen. Tests call it before open(), so
    // that the screen is built in that language.
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // `count` groups of Alice and Bob, named by `nameOf` (1-based).
    void addCommonGroups(int count, const std::function<QString(int)>& nameOf)
    {
        // Groups are created in ascending order and the server lists them in that order. Tests
        // count on this: the group made with i = 5 is row 4 of the unfiltered list.
        for (int i = 1; i <= count; ++i)
            world.addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", nameOf(i)}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}});
    }
    // The next common-groups request whose cursor is `cursor` answers with
    // `status` and `body`, after `delayMs`; without a status the server's
    // own answer comes late.
    void rule(const std::optional<QString>& cursor, std::optional<int> status, const QJsonValue& body = {},
              int delayMs = 0)
    {
        QJsonObject r{{"method", "GET"}, {"path", path}};
        // Without a cursor the rule names no query, which is how tests catch a first page.
        if (cursor)
            r.insert("query", QJsonObject{{"cursor", *cursor}});
        if (delayMs > 0)
            r.insert("delayMs", delayMs);
        if (status)
            r.insert("respond", QJsonObject{{"status", *status}, {"body", body}});
        admin.addRule(scope, r);
    }
    // The cursor of every common-groups request so far ("" for none).
    QStringList cursors()
    {
        // Lists requests in the order they came, so comparing the whole list also proves that no
        // extra page was fetched. A reload shows up as another "".
        QStringList seen;
        for (const QJsonValue& entry : requestsTo(path)) {
            // The recorded search starts with "?", which QUrlQuery must not see: "?cursor=20"
            // becomes "cursor=20" and gives "20". A missing cursor and an empty one both read as
            // "".
            const QUrlQuery query(entry.toObject().value("search").toString().mid(1));
            seen << query.queryItemValue("cursor");
        }
        return seen;
    }
    // Returns once the first page has answered or failed. Each call replaces the screen, so a
    // reference from an earlier call is dangling afterwards. A test that must act during the first
    // load has to build the screen itself.
    CommonGroupsScreen& open()
    {
        CommonGroupsServices services;
        services.users = users;
        services.clock = &clock;
        screen = std::make_unique<CommonGroupsScreen>(bobId, services);
        // The size is fixed so that 20 rows overflow the list and can be scrolled, and so that the
        // screenshots have a known size.
        screen->resize(1280, 720);
        screen->show();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }, kLong));
        drainEvents();
        return *screen;
    }
    // Finds a named widget at any depth and skips hidden ones, so null means "not shown" even if
    // the widget exists. isVisibleTo asks about the state relative to the screen and so does not
    // depend on the window itself being on display.
    template <typename T> T* visible(const char* name) const
    {
        for (T* widget : screen->findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(screen.get()))
                return widget;
        }
        return nullptr;
    }
    // The rows as shown, after the search filter. Compare with items() on the screen, which holds
    // every loaded group.
    QStringList rowNames() const
    {
        QStringList names;
        for (CommonGroupRow* row : screen->rows())
            names << row->group()->name;
        return names;
    }
    // An empty string stands for a hidden label too. Tests that need to know the line is absent
    // ask visible() directly.
    QString countLine() const
    {
        auto* label = visible<QLabel>("commonGroupsCount");
        return label ? label->text() : QString();
    }
    // Both flags are needed. Between two pages of a search fill loadingMore() is false while the
    // fill still runs, so waiting on that flag alone could return halfway. A timeout here ends
    // only this helper; the calling test goes on.
    void waitForPages()
    {
        ASSERT_TRUE(waitUntil([&] { return !screen->loadingMore() && !screen->searchFillRunning(); }, kLong));
        settle();
        drainEvents();
    }
    // The wheel, turned down until the list's end.
    void scrollToEnd()
    {
        // Real wheel events go through the viewport as a user's would, so whatever the list does
        // on scrolling happens here too.
        QScrollBar* bar = screen->listArea()->verticalScrollBar();
        QWidget* viewport = screen->listArea()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // The maximum is read afresh on each turn, as it grows when rows are added. The limit of
        // 100 turns keeps a list that never reaches its end from hanging the test. A list with no
        // room to scroll gets no event.
        for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) {
            // 120 is one notch of an ordinary mouse wheel, and the minus sign turns it down.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        drainEvents();
    }

    RecordingRouter router;
    std::shared_ptr<UsersRepository> users;
    QString path;
    // Null until a test opens a page. The widget lookups and row helpers above need it set.
    std::unique_ptr<CommonGroupsScreen> screen;
};

// Two pages of two items overlap on the id "g-b", so three rows are expected. The second copy has
// another name, which shows that repeats are found by id and that the first copy wins.
TEST_F(CommonGroupsTest, OddPagesRepeatedGroupsAMissingTotalAndAnEmptyCursor)
{
    // This answer has no "total", while its cursor still promises a second page.
    rule(std::nullopt, 200,
         QJsonObject{{"items", QJsonArray{groupItem("g-a", "Alpha", 3), groupItem("g-b", "Beta", 5)}},
                     {"nextCursor", "c2"}});
    CommonGroupsScreen& page = open();
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(page.total(), 0);
    EXPECT_EQ(countLine(), QStringLiteral("0 common groups")) << "no total reads as 0";
    EXPECT_EQ(screen->rows().value(0)->memberLine(), QStringLiteral("3 people"));

    rule(QStringLiteral("c2"), 200,
         QJsonObject{{"items", QJsonArray{groupItem("g-b", "Beta again", 5), groupItem("g-c", "Gamma", 7)}},
                     {"nextCursor", ""},
                     {"total", 3}});
    EXPECT_TRUE(runTask(page.loadMore(), kLong));
    drainEvents();
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "Beta", "Gamma"})) << "Beta once, as page 1 had it";
    EXPECT_EQ(countLine(), QStringLiteral("3 common groups"));
    EXPECT_FALSE(page.hasMore()) << "an empty cursor ends the paging";

    // The false result alone would not prove that the server was left in peace, so the requests
    // are counted as well.
    const int asked = requestsTo(path).size();
    EXPECT_FALSE(runTask(page.loadMore(), kLong));
    EXPECT_EQ(requestsTo(path).size(), asked) << "no further page is asked for";
}

// Each case opens a fresh screen. The empty cases need no rule, as Alice and Bob share no group
// yet and the server's own answer is an empty list.
TEST_F(CommonGroupsTest, EmptyListAndFailedFirstLoadInBothLanguages)
{
    struct Case {
        const char* language;
        bool fail;
        const char* shown;  // the empty title or the retry label
    };
    // The failed Chinese case has to stay last: the steps after the loop press the Retry button
    // that it leaves on the screen.
    const Case cases[] = {
        {"en", false, "No common groups"},
        {"zh", false, "暂无共同群聊"},
        {"en", true, "Retry"},
        {"zh", true, "重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.fail ? " failed" : " empty"));
        useLanguage(c.language);
        if (c.fail)
            rule(std::nullopt, 500, QJsonObject{{"code", "INTERNAL"}, {"message", "down"}});
        open();
        EXPECT_FALSE(visible<QLabel>("commonGroupsCount")) << "no count line";
        EXPECT_TRUE(screen->rows().isEmpty());
        auto* retry = visible<QPushButton>("commonGroupsRetry");
        auto* empty = visible<QLabel>("commonGroupsEmptyTitle");
        if (c.fail) {
            ASSERT_TRUE(retry);
            EXPECT_EQ(retry->text(), QString::fromUtf8(c.shown));
            EXPECT_FALSE(empty) << "only Retry";
        } else {
            ASSERT_TRUE(empty);
            EXPECT_EQ(empty->text(), QString::fromUtf8(c.shown));
            EXPECT_FALSE(retry);
        }
    }
    // Retry reloads: now the groups come.
    addCommonGroups(2, [](int i) { return QStringLiteral("Group %1").arg(i); });
    // The ruled failure was used up by the last load, so this request gets the two groups just
    // added. The language is still Chinese, hence the Chinese count line.
    visible<QPushButton>("commonGroupsRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }, kLong));
    drainEvents();
    EXPECT_EQ(rowNames(), (QStringList{"Group 1", "Group 2"}));
    EXPECT_EQ(countLine(), QStringLiteral("2 个共同群聊"));
}

// 25 groups make a first page of 20 and a rest of 5, and the server's cursor for that rest is
// "20".
TEST_F(CommonGroupsTest, AFailedFurtherPageKeepsTheListAndItsRetryLoadsMore)
{
    addCommonGroups(25, [](int i) { return QStringLiteral("Group %1").arg(i); });
    CommonGroupsScreen& page = open();
    ASSERT_EQ(screen->rows().size(), 20) << "the server's page of 20";
    EXPECT_EQ(countLine(), QStringLiteral("25 common groups"));

    rule(QStringLiteral("20"), 500, QJsonObject{{"code", "INTERNAL"}, {"message", "down"}});
    scrollToEnd();
    // Waiting for the error as well as the end of loading matters, since loadingMore() is also
    // false before the scroll has started anything.
    ASSERT_TRUE(waitUntil([&] { return page.error() && !page.loadingMore(); }, kLong));
    drainEvents();
    EXPECT_EQ(screen->rows().size(), 20) << "the list stays";
    EXPECT_FALSE(visible<QLabel>("commonGroupsCount")) << "no count line while the error stands";
    auto* retryMore = visible<QPushButton>("commonGroupsRetryMore");
    ASSERT_TRUE(retryMore);
    EXPECT_FALSE(visible<QPushButton>("commonGroupsRetry"));

    // The failure was ruled for one request, so the second try for cursor "20" succeeds and brings
    // the remaining 5.
    retryMore->click();
    ASSERT_TRUE(waitUntil([&] { return page.items().size() == 25 && !page.loadingMore(); }, kLong));
    drainEvents();
    EXPECT_FALSE(page.error());
    EXPECT_EQ(screen->rows().size(), 25);
    EXPECT_EQ(cursors(), (QStringList{"", "20", "20"})) << "the same page asked for again";
}

// Every fifth of the 45 groups is a book club: 5, 10 and so on up to 45, which makes 9 matches
// spread over all three pages.
TEST_F(CommonGroupsTest, AQueryLoadsEveryRemainingPageInTurnThenFiltersAndClearingStops)
{
    addCommonGroups(45, [](int i) {
        return i % 5 == 0 ? QStringLiteral("Book Club %1").arg(i) : QStringLiteral("Team %1").arg(i);
    });
    CommonGroupsScreen& page = open();
    ASSERT_EQ(screen->rows().size(), 20);
    // Names count from 1 and rows from 0.
    const int bookFive = 4;  // "Book Club 5" in the unfiltered list
    const int colourBefore = screen->rows().value(bookFive)->colorIndex();
    // Three colours take turns by position, so row 4 has colour 4 % 3 = 1. Once filtered, the same
    // group is row 0 and would turn to colour 0 if the shown position were used.
    EXPECT_EQ(colourBefore, bookFive % 3);

    // Blanks around the query and its case must not matter: this has to match "Book Club".
    page.searchField()->setText(QStringLiteral("  BOOK "));
    waitForPages();
    EXPECT_EQ(cursors(), (QStringList{"", "20", "40"})) << "one page after the other";
    EXPECT_EQ(page.items().size(), 45);
    ASSERT_EQ(rowNames().size(), 9);
    EXPECT_EQ(rowNames().first(), QStringLiteral("Book Club 5"));
    EXPECT_EQ(screen->rows().first()->colorIndex(), colourBefore) << "the colour follows the unfiltered list";
    // The count line keeps giving the server's total, not the 9 matches.
    EXPECT_EQ(countLine(), QStringLiteral("45 common groups"));

    // A new start, with page 2 late: the query is cleared while it loads.
    page.searchField()->setText(QString());
    // Back to one loaded page of 20, so that the next query has pages left to fetch.
    runTask(page.reload(), kLong);
    // The delay keeps page 2 under way long enough for the query to be cleared in the meantime.
    rule(QStringLiteral("20"), std::nullopt, {}, 500);
    page.searchField()->setText(QStringLiteral("book"));
    ASSERT_TRUE(waitUntil([&] { return page.loadingMore(); }, kLong));
    page.searchField()->setText(QString());
    waitForPages();
    EXPECT_EQ(cursors(), (QStringList{"", "20", "40", "", "20"})) << "no page after the cleared query";
    // The page already under way is still kept, which gives 20 + 20 items. Only the third page,
    // cursor "40", is never asked for.
    EXPECT_EQ(page.items().size(), 40);
    EXPECT_EQ(screen->rows().size(), 40);
}

TEST_F(CommonGroupsTest, AQueryTypedWhileTheFirstPageLoadsFillsOnceItAnswers)
{
    addCommonGroups(45, [](int i) { return QStringLiteral("Team %1").arg(i); });
    rule(std::nullopt, std::nullopt, {}, 300);
    // The screen is built by hand because open() would wait for the first page, and this test has
    // to type before it arrives.
    CommonGroupsServices services;
    services.users = users;
    services.clock = &clock;
    screen = std::make_unique<CommonGroupsScreen>(bobId, services);
    screen->show();
    ASSERT_TRUE(screen->loading());
    // At this point no cursor is known yet, so the fill has to hold back until the first page has
    // answered.
    screen->searchField()->setText(QStringLiteral("team 4"));
    drainEvents();
    EXPECT_FALSE(screen->loadingMore()) << "no further page before the first";
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }, kLong));
    waitForPages();
    EXPECT_EQ(cursors(), (QStringList{"", "20", "40"})) << "the first page once, then the rest";
    EXPECT_EQ(rowNames().size(), 7) << "Team 4 and Team 40 to 45";
}

// The scroll starts page 2 and the query then starts a fill that finds a load under way. The fill
// waits on the test's clock, which moves only when the test advances it, so each stage can be
// checked without a race.
TEST_F(CommonGroupsTest, TheFillWaitsOnTheClockWhileAnotherPageLoads)
{
    addCommonGroups(45, [](int i) { return QStringLiteral("Team %1").arg(i); });
    CommonGroupsScreen& page = open();
    rule(QStringLiteral("20"), std::nullopt, {}, 400);
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return page.loadingMore(); }, kLong));
    page.searchField()->setText(QStringLiteral("team"));
    ASSERT_TRUE(page.searchFillRunning());
    // Page 2 has arrived, yet the fill does not notice, because its wait on the clock has not run
    // out.
    ASSERT_TRUE(waitUntil([&] { return !page.loadingMore(); }, kLong));
    drainEvents();
    EXPECT_EQ(cursors(), (QStringList{"", "20"})) << "the fill waits for its 40 ms";
    // This ends the wait. The fill looks again, finds no load under way and asks for the page at
    // "40".
    clock.advance(CommonGroupsScreen::kFillWait);
    waitForPages();
    EXPECT_EQ(cursors(), (QStringList{"", "20", "40"}));
    EXPECT_EQ(page.items().size(), 45);

    // A page closed while its fill waits leaves nothing running, though the
    // clock never moves again.
    CommonGroupsScreen& again = open();
    // From here on `page` refers to a destroyed screen; only `again` may be used.
    rule(QStringLiteral("20"), std::nullopt, {}, 300);
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return again.loadingMore(); }, kLong));
    again.searchField()->setText(QStringLiteral("team"));
    ASSERT_TRUE(again.searchFillRunning());
    // Closes the screen with both its delayed page and its waiting fill still pending.
    screen.reset();
    settle();
    EXPECT_EQ(runningDetachedTasks(), 0);
}

TEST_F(CommonGroupsTest, AQueryMatchingNothingSaysSoOnceLoadingStopped)
{
    addCommonGroups(25, [](int i) { return QStringLiteral("Team %1").arg(i); });
    CommonGroupsScreen& page = open();
    rule(QStringLiteral("20"), std::nullopt, {}, 400);
    page.searchField()->setText(QStringLiteral("zzz"));
    // Checked before any event is handled: the fill sends its first request from within setText,
    // not on a later turn of the event loop.
    ASSERT_TRUE(page.loadingMore());
    drainEvents();
    EXPECT_TRUE(visible<ActivitySpinner>("commonGroupsSpinner")) << "a spinner while a page loads";
    EXPECT_FALSE(visible<QLabel>("commonGroupsEmptyTitle")) << "not while a page loads";
    // The 5 further groups do not match either, so only now is it certain that nothing will be
    // found.
    waitForPages();
    auto* title = visible<QLabel>("commonGroupsEmptyTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("No groups found"));
    // The texts differ from those for a user with no common groups at all, where the title is "No
    // common groups".
    EXPECT_EQ(visible<QLabel>("commonGroupsEmptyMessage")->text(), QStringLiteral("Try another group name."));
}

// All groups match the query, so the filtered list is as long as the full one and there is really
// something to scroll.
TEST_F(CommonGroupsTest, WithAQueryTypedScrollingToTheEndLoadsNothing)
{
    addCommonGroups(45, [](int i) { return QStringLiteral("Team %1").arg(i); });
    CommonGroupsScreen& page = open();
    // The fill stops at a failed page; the query stays.
    rule(QStringLiteral("20"), 500, QJsonObject{{"code", "INTERNAL"}, {"message", "down"}});
    page.searchField()->setText(QStringLiteral("Team"));
    waitForPages();
    ASSERT_TRUE(page.error());
    ASSERT_EQ(cursors(), (QStringList{"", "20"}));
    scrollToEnd();
    waitForPages();
    EXPECT_EQ(cursors(), (QStringList{"", "20"})) << "nothing loads by itself";

    page.searchField()->setText(QString());
    scrollToEnd();
    // The earlier failure does not keep the scroll from asking for page 2 again once the query is
    // gone.
    ASSERT_TRUE(waitUntil([&] { return cursors().size() == 3 && !page.loadingMore(); }, kLong));
    EXPECT_EQ(cursors(), (QStringList{"", "20", "20"})) << "without a query the scroll loads";
}

TEST_F(CommonGroupsTest, AReloadWhileAFurtherPageLoadsDropsThatPage)
{
    addCommonGroups(25, [](int i) { return QStringLiteral("Group %1").arg(i); });
    CommonGroupsScreen& page = open();
    // 600 ms give the reload time to finish before the older page 2 answers.
    rule(QStringLiteral("20"), std::nullopt, {}, 600);
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return page.loadingMore(); }, kLong));
    runTask(page.reload(), kLong);
    EXPECT_EQ(page.items().size(), 20);
    waitForPages();
    EXPECT_FALSE(page.loadingMore());
    EXPECT_EQ(page.items().size(), 20) << "the older page is dropped";
    // Had the late page been taken in, there would be 25 items and the cursor would have moved on.
    // Since it is still "20", the loadMore below can fetch the 5 groups properly.
    EXPECT_EQ(page.nextCursor(), QStringLiteral("20"));
    EXPECT_TRUE(runTask(page.loadMore(), kLong));
    EXPECT_EQ(page.items().size(), 25);
}

TEST_F(CommonGroupsTest, ATapOpensTheGroupChatWithThePagesItems)
{
    addCommonGroups(3, [](int i) { return QStringLiteral("Group %1").arg(i); });
    CommonGroupsScreen& page = open();
    // The filter leaves one row, so that the shown rows and the loaded items differ when the chat
    // is opened.
    page.searchField()->setText(QStringLiteral("2"));
    drainEvents();
    ASSERT_EQ(rowNames(), QStringList{"Group 2"});
    screen->rows().first()->click();
    settle();
    ASSERT_EQ(router.pushes, QStringList{"/group-chat"});
    // The recording router keeps the pushed route's extra as a QVariant; a wrong type would give
    // default arguments here, without the group.
    const auto args = router.pushExtras.first().value<GroupChatRouteArgs>();
    EXPECT_EQ(args.group->name, QStringLiteral("Group 2"));
    EXPECT_TRUE(args.directRows.isEmpty());
    ASSERT_EQ(args.groupRows.size(), 3) << "every loaded group, not only the shown ones";
    EXPECT_EQ(args.groupRows, page.items());
    EXPECT_FALSE(args.onChanged);
    EXPECT_FALSE(args.onRefresh);

    // Pulling the list down at its top reloads.
    const int asked = requestsTo(path).size();
    QWidget* viewport = screen->listArea()->viewport();
    const QPointF at(viewport->width() / 2.0, 20);
    // The list is already at its top, so one notch up has nothing left to scroll and counts as a
    // pull.
    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    // The request may be recorded before its answer is handled, so the end of loading is awaited
    // too. The query "2" is still typed, but items() counts all 3 groups.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(path).size() == asked + 1 && !page.loading(); }, kLong));
    EXPECT_EQ(page.items().size(), 3);
}

TEST_F(CommonGroupsTest, TheRouteOpensThePageForTheUserAndTheCountIsTheTotal)
{
    addCommonGroups(3, [](int i) { return QStringLiteral("Group %1").arg(i); });
    // The count comes from the answer's total: the request has a limit of 1, so counting the items
    // could give at most 1.
    EXPECT_EQ(runTask(commonGroupsCount(users, bobId), kLong), 3);
    EXPECT_EQ(cursors().size(), 1);
    EXPECT_EQ(QUrlQuery(requestsTo(path).last().toObject().value("search").toString().mid(1)).queryItemValue("limit"),
              QStringLiteral("1"));
    rule(std::nullopt, 500, QJsonObject{{"code", "INTERNAL"}});
    EXPECT_EQ(runTask(commonGroupsCount(users, bobId), kLong), std::nullopt) << "a failure gives nothing";

    auto& locator = ServiceLocator::instance();
    // The route is handed nothing but the user, so the repository is made available through the
    // app-wide locator. It is taken out again below so that later tests do not find it.
    locator.registerSingleton<UsersRepository>(users);
    setRouterHooks(nullptr);
    // Declared outside the block so that the push's task outlives the router. The page is never
    // popped here, and the task is dropped once the router is gone.
    std::optional<QCoro::Task<QVariant>> pushed;
    {
        AppRouter appRouter;
        // An empty optional means no redirect, so the pushed path is opened as given.
        appRouter.setRedirect([](const QUrl&) { return std::optional<QString>(); });
        installContactsRoutes(appRouter);
        appRouter.resize(1280, 720);
        appRouter.show();
        UserSummary::Fields bob;
        bob.id = bobId;
        bob.displayName = QStringLiteral("Bob");
        pushed.emplace(appRouter.push(QStringLiteral("/common-groups"), QVariant::fromValue(UserSummary(bob))));
        drainEvents();
        EXPECT_EQ(appRouter.topRouteName(), QStringLiteral("common-groups"));
        auto* shown = appRouter.findChild<CommonGroupsScreen*>();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->userId(), bobId);
        ASSERT_TRUE(waitUntil([&] { return !shown->loading(); }, kLong));
        drainEvents();
        EXPECT_EQ(shown->items().size(), 3);
    }
    pushed.reset();
    locator.unregister<UsersRepository>();
    setRouterHooks(&router);
}

TEST_F(CommonGroupsTest, RendersItsStatesInBothThemesAndLanguages)
{
    // The second group is muted and the third has an overlong name, so the pictures show both of
    // these row forms.
    const QJsonArray items{groupItem("g-1", "Design team", 12), groupItem("g-2", "Weekend hikers", 48, true),
                           groupItem("g-3", "Book club with a rather long name that does not fit in one line", 7),
                           groupItem("g-4", "Family", 5)};
    struct Case {
        const char* language;
        Brightness theme;
        // "empty" gets no rule below; the server answers by itself with no groups.
        const char* state;  // "list", "empty", "retry"
    };
    const Case cases[] = {
        {"en", Brightness::Light, "list"}, {"zh", Brightness::Dark, "list"},   {"en", Brightness::Dark, "list"},
        {"zh", Brightness::Light, "list"}, {"en", Brightness::Light, "empty"}, {"zh", Brightness::Dark, "empty"},
        {"en", Brightness::Dark, "retry"}, {"zh", Brightness::Light, "retry"},
    };
    for (const Case& c : cases) {
        const QString state = QString::fromLatin1(c.state);
        // Gives names such as common_groups_list_en_light.png, one for each case, so no picture
        // overwrites another.
        const QString file = QStringLiteral("common_groups_%1_%2_%3.png")
                                 .arg(state, QLatin1String(c.language),
                                      c.theme == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        SCOPED_TRACE(file.toStdString());
        useLanguage(c.language);
        applyAppTheme(c.theme);
        if (state == QLatin1String("list"))
            rule(std::nullopt, 200, QJsonObject{{"items", items}, {"nextCursor", QJsonValue::Null}, {"total", 4}});
        else if (state == QLatin1String("retry"))
            rule(std::nullopt, 500, QJsonObject{{"code", "INTERNAL"}});
        open();
        drainEvents();
        if (state == QLatin1String("list")) {
            EXPECT_EQ(screen->rows().size(), 4);
            EXPECT_EQ(countLine(),
                      QString::fromUtf8(QByteArray(c.language) == "zh" ? "4 个共同群聊" : "4 common groups"));
            EXPECT_EQ(screen->rows().value(1)->memberLine(),
                      QString::fromUtf8(QByteArray(c.language) == "zh" ? "48 人" : "48 people"));
        }
        const QImage image = screen->grab().toImage();
        // grab() scales its picture by the device pixel ratio, so this size holds at a ratio of 1.
        // The pictures are saved but not compared with anything.
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(file)));
    }
}

}  // namespace
}  // namespace quillo::testing
