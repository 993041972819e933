// The "My groups" page on the router against the reference server: paging
// as the list scrolls, a group listed once, a refresh that drops the next
// page it overtook, the details in chunks of at most 8 kept in page order, a
// failed detail counted as joined, the search that pulls in every page, the
// body's states, the language of the requests, the reloads after a chat and
// after the create-group flow, a group a second client makes, and the
// renders in both languages and themes.
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/my_groups_view_model.h"
#include "lib/groups/views/my_groups_list.h"
#include "lib/groups/views/my_groups_screen.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/groups/groups_page_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
// Drives the groups page in a router window against a server that records each request, and checks
// both what the page shows and what it asked for. Tests seed groups and add server rules before
// open(), because opening the page starts its first load. Two kinds of time are in play: answers
// arrive in real time, which waitUntil() polls for, while the search delay and the fill's waits
// run on the fixture's clock and stand still until a test advances it. The router deletes a page
// after popping it, so a test that closes the page and goes on must also clear `screen`.
constexpr auto kLong = std::chrono::seconds(20);
// The path of the list itself. A group's detail is this path plus "/" and the id, so rules and
// counts for details add the slash to keep the list out.
const QString kListPath = QStringLiteral("/api/conversations");

// Checks the two rules as plain functions, without a window or a server, so their bounds can be
// tested exactly.
TEST(MyGroupsRulesTest, TheScrollRuleAndTheOwnerRule)
{
    struct Scroll {
        bool attached;
        std::optional<QString> cursor;
        double offset;
        double maxExtent;
        bool wanted;
    };
    // The bound is strict: 1179.5 - 1000 = 179.5 px asks for a page, 180 px does not. An offset
    // past the end, 800 - 900 = -100, still asks. A detached list or a missing cursor wins over
    // the distance, even at 0.
    const Scroll scrolls[] = {
        {true, QStringLiteral("20"), 1000, 1179.5, true},
        {true, QStringLiteral("20"), 1000, 1180, false},
        {true, QStringLiteral("20"), 900, 800, true},
        {false, QStringLiteral("20"), 0, 0, false},
        {true, std::nullopt, 0, 0, false},
    };
    for (const Scroll& c : scrolls) {
        SCOPED_TRACE(c.maxExtent - c.offset);
        EXPECT_EQ(myGroupsWantsNextPage(c.attached, c.cursor, c.offset, c.maxExtent), c.wanted);
    }

    struct Owner {
        std::optional<QString> me;
        QString owner;
        bool created;
    };
    // Equality of the two ids is not enough: in the third case both are empty and therefore equal,
    // yet the group must not count as the user's own. Without a user id the answer is false as
    // well.
    const Owner owners[] = {
        {QStringLiteral("u1"), QStringLiteral("u1"), true},
        {QStringLiteral("u1"), QStringLiteral("u2"), false},
        {QString(), QString(), false},
        {std::nullopt, QStringLiteral("u1"), false},
    };
    for (const Owner& c : owners) {
        GroupConversation::Fields fields;
        fields.myUserId = c.me;
        fields.ownerId = c.owner;
        EXPECT_EQ(groupCreatedByMe(GroupConversation(fields)), c.created) << c.owner.toStdString();
    }
}

// Alice looks at the page, and groups owned by Bob are the ones that count as joined. RouterWindow
// has no set-up or tear-down of its own, so the two overrides here must call its steps.
class MyGroupsScreenTest : public TwoClientChatTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        // The base comes first because Alice's and Bob's clients, which the repository below is
        // built from, are its work.
        TwoClientChatTest::SetUp();
        language("en");
        applyAppTheme(Brightness::Light);
        groups = std::make_shared<GroupRepository>(alice->api, alice->http, alice->store);
        openRouterWindow();
    }

    void TearDown() override
    {
        // Popping ends the pushes that still wait for their page and lets the pages close while
        // the window exists. Settling then waits for the work they started, so that nothing runs
        // on when the services and the window go.
        popRouterPages();
        settle();
        // The test of the route registers these two. Removing them here also covers an ASSERT that
        // leaves that test early.
        ServiceLocator::instance().unregister<ConversationRepository>();
        ServiceLocator::instance().unregister<GroupRepository>();
        closeRouterWindow();
        // Language and theme belong to the process, not to the window, and would otherwise carry
        // over into the next test.
        language("en");
        applyAppTheme(Brightness::Light);
        TwoClientChatTest::TearDown();
    }

    // `count` groups of Alice's, named by `nameOf` (1-based); Alice owns
    // those `owned` picks, Bob the others. Their ids in seeding order.
    QStringList addGroups(int count, const std::function<QString(int)>& nameOf, const std::function<bool(int)>& owned)
    {
        // Alice and Bob are both members of each group, so it appears in Alice's list whoever owns
        // it, with a member count of 2.
        QJsonArray conversations;
        for (int i = 1; i <= count; ++i) {
            const QString owner = owned(i) ? aliceId : bobId;
            conversations.append(QJsonObject{
                {"type", "GROUP"}, {"name", nameOf(i)}, {"members", QJsonArray{aliceId, bobId}}, {"owner", owner}});
        }
        QStringList ids;
        // Seeding order is not list order: in the search test group 5 is shown above group 4.
        // Tests that need a position in the list take it from serverOrder().
        const QJsonObject seeded = world.seed(QJsonObject{{"conversations", conversations}});
        for (const QJsonValue& entry : seeded.value("conversations").toArray())
            ids << entry.toObject().value("id").toString();
        return ids;
    }
    // Pads to two digits, so 3 becomes "Group 03" and 45 becomes "Group 45".
    static QString numbered(int i) { return QStringLiteral("Group %1").arg(i, 2, 10, QChar(u'0')); }

    // Alice's groups in the server's list order, read past the page.
    QStringList serverOrder()
    {
        const std::optional<QString> noCursor;
        const std::optional<QString> noFilter;
        const std::optional<QString> type = QStringLiteral("GROUP");
        // A limit of 100 holds the largest seeding here, 45 groups, in one answer. This listing is
        // recorded by the server too, as one without a cursor, so it raises firstPageRequests():
        // call it after such counts are checked, or compare with a baseline.
        const ConversationListPage page =
            runTask(alice->conversations->listConversations(100, noCursor, noFilter, type), kLong);
        QStringList ids;
        for (const GroupConversation& group : page.groupConversations)
            ids << group->id;
        return ids;
    }

    // Returns once the first load has ended, not necessarily succeeded: the Retry test opens the
    // page on a failing load and gets it back the same way.
    MyGroupsScreen* open()
    {
        push();
        EXPECT_TRUE(waitUntil([&] { return screen->viewModel()->loaded() && !screen->viewModel()->loading(); }, kLong));
        drainEvents();
        return screen;
    }
    // Returns while the first load may still be running, which the placeholder render needs. The
    // services are handed over directly, and the fixture's clock among them is what makes the
    // search delay wait for the test.
    void push()
    {
        MyGroupsServices services;
        services.conversations = alice->conversations;
        services.groups = groups;
        services.clock = &clock;
        screen = new MyGroupsScreen(services);
        // Dropped, the push runs on until the page is popped; not detached, so
        // that settling waits only for the page's own work.
        QCoro::Task<QVariant> pushed = router->pushPage(screen);
    }

    // The list requests so far, each by its cursor ("" for the first page).
    QStringList listCursors()
    {
        // mid(1) drops the leading "?" of the recorded search: "?type=GROUP&cursor=20" gives "20".
        // A query without the key gives an empty string, which marks a first page.
        QStringList cursors;
        for (const QJsonValue& entry : admin.requestsTo(scope, kListPath)) {
            const QUrlQuery query(entry.toObject().value("search").toString().mid(1));
            cursors << query.queryItemValue("cursor");
        }
        return cursors;
    }
    // Works because Qt treats a null string and an empty one as equal. It counts every listing
    // without a cursor, whether the page sent it or the test did.
    int firstPageRequests() { return static_cast<int>(listCursors().count(QString())); }

    // Taken from the view model, where created and joined groups stay mixed in the server's order;
    // the split into sections happens on the way to the list.
    QStringList rowIds() const
    {
        QStringList ids;
        for (const MyGroupRow& row : screen->viewModel()->rows())
            ids << row.group->id;
        return ids;
    }
    // What the list shows: section titles as they read, groups by name.
    QStringList shownLines() const
    {
        QStringList lines;
        for (const MyGroupsItem& item : screen->list()->groupsModel()->items()) {
            switch (item.kind) {
            case MyGroupsItem::Kind::Header:
            case MyGroupsItem::Kind::NoResults: lines << item.text; break;
            case MyGroupsItem::Kind::Group: lines << item.row.group->name; break;
            // Lines of other kinds are skipped, so a caller compares titles, the no-results text
            // and group names and nothing else.
            default: break;
            }
        }
        return lines;
    }
    // Each title includes its count, as in "Created by me · 15". A section without groups has no
    // title, so the result can be shorter than two.
    QStringList headers() const
    {
        QStringList titles;
        for (const MyGroupsItem& item : screen->list()->groupsModel()->items()) {
            if (item.kind == MyGroupsItem::Kind::Header)
                titles << item.text;
        }
        return titles;
    }

    // Scrolls the list to its end and waits for the page it asks for.
    void scrollToEnd()
    {
        // maximum() is the end of the rows loaded so far and grows with each page, so one call
        // brings in one page: 45 groups take two calls after the first load.
        QScrollBar* bar = screen->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        drainEvents();
        waitForPages();
    }
    void waitForPages()
    {
        // ASSERT_TRUE needs a function returning void, and when it fails it leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(waitUntil(
            [&] {
                // While a fill waits for a page, its wait runs on the fixture's clock, which
                // nothing else moves here. Without this step the fill would stand still until the
                // timeout. It is repeated on each poll, since a fill can wait more than once.
                if (screen->viewModel()->fillRunning())
                    clock.advance(MyGroupsViewModel::kFillWait);
                // loadingMore() alone would not do: it can be false between two pages of a fill
                // that is still running.
                return !screen->viewModel()->loadingMore() && !screen->viewModel()->fillRunning() &&
                       !screen->viewModel()->loading();
            },
            kLong));
        drainEvents();
    }
    // Replaces the whole text in one go, so each call counts as one edit and restarts the search
    // delay.
    void type(const QString& text)
    {
        screen->searchField()->lineEdit()->setText(text);
        drainEvents();
    }
    // Add a rule before the request it is meant for. One without "times" is used up by a single
    // request, which the tests rely on when a failed load succeeds at the next try.
    void rule(const QJsonObject& r) { admin.addRule(scope, r); }

    std::shared_ptr<GroupRepository> groups;
    MyGroupsScreen* screen = nullptr;
};

TEST_F(MyGroupsScreenTest, FortyFiveGroupsPageInAsTheListScrollsToItsEnd)
{
    // Pages of 20 give 20, 40 and then 45 rows. Alice owns every third group, 45 / 3 = 15, which
    // leaves 30 joined.
    addGroups(45, numbered, [](int i) { return i % 3 == 0; });
    MyGroupsScreen* page = open();
    // Watched from after the first load, so the count covers what paging does: new rows must
    // arrive as inserts and removals.
    QSignalSpy resets(page->list()->groupsModel(), &QAbstractItemModel::modelReset);
    EXPECT_EQ(page->body(), MyGroupsScreen::Body::List);
    EXPECT_EQ(rowIds().size(), 20);
    EXPECT_EQ(page->viewModel()->nextCursor(), std::optional<QString>(QStringLiteral("20")));

    // 181 px from the end asks for nothing yet, 179 px does.
    QScrollBar* bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum() - 181);
    drainEvents();
    EXPECT_FALSE(page->viewModel()->loadingMore());
    EXPECT_EQ(listCursors().size(), 1);
    bar->setValue(bar->maximum() - 179);
    drainEvents();
    waitForPages();
    EXPECT_EQ(rowIds().size(), 40);
    EXPECT_EQ(listCursors().size(), 2);

    const QList<int> expected = {45};
    for (int shown : expected) {
        scrollToEnd();
        EXPECT_EQ(rowIds().size(), shown);
        EXPECT_EQ(page->list()->groupsModel()->lastRemoved(), 1) << "only the spinner's line goes";
        EXPECT_GT(page->list()->groupsModel()->lastInserted(), 0);
    }
    // A missing cursor and an empty one both mean that the last page has been read.
    EXPECT_TRUE(!page->viewModel()->nextCursor() || page->viewModel()->nextCursor()->isEmpty());
    EXPECT_EQ(headers(), (QStringList{"Created by me · 15", "Joined by me · 30"}));
    EXPECT_EQ(listCursors(), (QStringList{"", "20", "40"}));
    // Both ways of asking, by scrolling and by a direct call, must send nothing now.
    scrollToEnd();
    runTask(page->viewModel()->loadNextPage(), kLong);
    EXPECT_EQ(listCursors().size(), 3) << "no further page once the cursor is gone";
    EXPECT_EQ(rowIds(), serverOrder()) << "rows in the list's order";
    EXPECT_EQ(resets.count(), 0) << "the model is never reset";

    // first() is the page's own first load. The last entry is by now the one from serverOrder(),
    // which asked for 100.
    const auto sent = admin.requestsTo(scope, kListPath);
    const QJsonObject firstQuery = sent.first().toObject().value("query").toObject();
    EXPECT_EQ(firstQuery.value("limit").toString(), QStringLiteral("20"));
    EXPECT_EQ(firstQuery.value("type").toString(), QStringLiteral("GROUP"));
}

TEST_F(MyGroupsScreenTest, AGroupOnTwoPagesIsListedOnceAndARefreshDropsTheNextPageItOvertook)
{
    const QStringList seeded = addGroups(45, numbered, [](int i) { return i % 2 == 0; });
    MyGroupsScreen* page = open();
    ASSERT_EQ(rowIds().size(), 20);

    // Pinning an unseen group moves it to the front: the second page starts
    // with the last group of the first.
    const QStringList order = serverOrder();
    // Position 30 belongs to the second page, 20 to 39. Moved to the front, it pushes positions 0
    // to 29 down by one, so old position 19 becomes 20 and is sent a second time.
    runTask(alice->conversations->pin(order.at(30)), kLong);
    scrollToEnd();
    scrollToEnd();
    const QStringList ids = rowIds();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "every group once";
    // 20 rows, then 20 with one repeat, then 5: 20 + 19 + 5 = 44. The missing one is the pinned
    // group, now at the front of a page that was read before the move.
    EXPECT_EQ(ids.size(), 44) << "page 2 repeated one group, which counts once";
    EXPECT_EQ(ids.count(order.at(19)), 1);

    // A next page that answers late, overtaken by a pull to refresh.
    runTask(page->viewModel()->loadFirstPage(), kLong);
    ASSERT_EQ(rowIds().size(), 20);
    // Added only now, after the earlier request for cursor 20, so that it holds back the one the
    // next scroll sends. The 700 ms leave room for the refresh to finish first.
    rule(QJsonObject{
        {"method", "GET"}, {"path", kListPath}, {"query", QJsonObject{{"cursor", "20"}}}, {"delayMs", 700}});
    QScrollBar* bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->loadingMore(); }, kLong));
    // A baseline, not a fixed number, because serverOrder() and the direct load above have already
    // sent listings without a cursor.
    const int firstLoads = firstPageRequests();
    emit page->list()->refreshRequested();
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->loading(); }, kLong));
    EXPECT_EQ(firstPageRequests(), firstLoads + 1);
    EXPECT_FALSE(page->viewModel()->loadingMore()) << "the first load clears loading more";
    // The late page lands now and is dropped.
    ASSERT_TRUE(waitUntil(
        [&] {
            return admin.requestsTo(scope, kListPath).size() == listCursors().size() &&
                   listCursors().count(QStringLiteral("20")) == 2;
        },
        kLong));
    // A recorded request does not mean that its answer has been handled. Settling waits for that,
    // and only then would a wrongly appended page show.
    settle();
    drainEvents();
    EXPECT_EQ(rowIds().size(), 20) << "the overtaken page's rows are not appended";
    // The late page would have moved the cursor on to "40".
    EXPECT_EQ(page->viewModel()->nextCursor(), std::optional<QString>(QStringLiteral("20")));
    Q_UNUSED(seeded);
}

TEST_F(MyGroupsScreenTest, ClosingThePageDropsALatePageAndCancelsThePendingSearch)
{
    addGroups(30, numbered, [](int) { return false; });
    MyGroupsScreen* page = open();
    // Holding the model keeps it alive after its page is deleted, so its state can still be
    // checked below.
    const std::shared_ptr<MyGroupsViewModel> model = page->viewModel();
    rule(QJsonObject{
        {"method", "GET"}, {"path", kListPath}, {"query", QJsonObject{{"cursor", "20"}}}, {"delayMs", 300}});
    QScrollBar* bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return model->loadingMore(); }, kLong));
    // Starts the search delay, and since the clock is not advanced before the pop, the search is
    // still pending when the page closes.
    type(QStringLiteral("group"));
    router->pop();
    screen = nullptr;
    // The router deletes the page it popped on the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(model->isDisposed());
    // The first settling lets the held page land on the disposed model. The clock then passes the
    // moment when the search would have started, and the second settling would catch a request
    // sent by it.
    settle();
    clock.advance(MyGroupsViewModel::kSearchDelay);
    drainEvents();
    settle();
    EXPECT_EQ(model->rows().size(), 20) << "the page that landed after the close is dropped";
    EXPECT_FALSE(model->fillRunning()) << "the search delay went with the page";
    EXPECT_EQ(listCursors(), (QStringList{"", "20"}));
}

TEST_F(MyGroupsScreenTest, DetailsComeInChunksOfEightAndTheRowsKeepThePageOrder)
{
    addGroups(20, numbered, [](int) { return true; });
    // Read before the page opens because the rules below pick groups by their position in the
    // list.
    const QStringList order = serverOrder();
    ASSERT_EQ(order.size(), 20);
    // Starts the server's log of overlapping requests, so it has to come before open(). The
    // trailing slash in the prefix keeps the list request out of the count.
    admin.call("POST", QStringLiteral("/__admin/in-flight"),
               QJsonObject{{"scope", scope}, {"method", "GET"}, {"pathPrefix", "/api/conversations/"}});
    // The first chunk answers back to front; the second's third group fails.
    for (int i = 0; i < 8; ++i)
        rule(QJsonObject{{"method", "GET"}, {"path", kListPath + "/" + order.at(i)}, {"delayMs", 400 - i * 45}});
    const QString failing = order.at(10);
    rule(QJsonObject{{"method", "GET"},
                     {"path", kListPath + "/" + failing},
                     {"times", -1},
                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "INTERNAL"}}}}}});
    open();

    const QJsonObject counts = admin.call("GET", QStringLiteral("/__admin/in-flight?scope=") + scope).toObject();
    EXPECT_LE(counts.value("peak").toInt(), 8) << "at most 8 details at once";
    // Qt's network access keeps six connections to one host, so six of a
    // chunk's eight details reach the server at once.
    EXPECT_GE(counts.value("peak").toInt(), 6) << "a chunk's details side by side";
    EXPECT_EQ(counts.value("total").toInt(), 20);
    // A chunk starts once every detail of the one before has answered.
    QList<int> ended;
    for (const QJsonValue& value : counts.value("events").toArray()) {
        const QJsonObject event = value.toObject();
        // The last part of the path is the group's id, turned here into its position on the page;
        // an id not on the page gives -1 and fails the check below.
        const int at = static_cast<int>(order.indexOf(event.value("path").toString().section(u'/', -1)));
        ASSERT_GE(at, 0);
        if (event.value("event").toString() == QStringLiteral("end")) {
            ended << at;
            continue;
        }
        // Rounds down to the start of the chunk: position 10 gives 10 - 10 % 8 = 8, so details 0
        // to 7 must have ended before it starts. The 20 groups form chunks of 8, 8 and 4. The
        // events are walked in their logged order, so `ended` holds just what finished earlier.
        const int chunkStart = at - at % MyGroupsViewModel::kDetailChunk;
        for (int before = 0; before < chunkStart; ++before)
            EXPECT_TRUE(ended.contains(before)) << "detail " << at << " started before detail " << before << " ended";
    }
    // The delays of the first chunk fall from 400 ms at position 0 to 400 - 7 * 45 = 85 ms at
    // position 7, so adding rows as their details arrive would put later groups first.
    EXPECT_EQ(rowIds(), order) << "the page's order, whatever order the details answered in";
    const MyGroupSections sections = screen->viewModel()->sections();
    // Alice owns all 20 groups, but without its detail a group cannot be told to be hers, which
    // gives 19 created and 1 joined.
    ASSERT_EQ(sections.joinedByMe.size(), 1) << "the failed detail counts as joined";
    EXPECT_EQ(sections.joinedByMe.first().group->id, failing);
    EXPECT_EQ(sections.createdByMe.size(), 19);
    EXPECT_EQ(sections.createdByMe.first().memberCount, 2) << "the member count of the list row";
}

TEST_F(MyGroupsScreenTest, ASearchPullsInEveryPageAfterTheLastKeystrokeAndFiltersByName)
{
    // Three names contain "team", in differing case and place, and the other 42 read like "Group
    // 01". Alice owns the third group alone, so the matches fall into both sections.
    addGroups(
        45,
        [](int i) {
            if (i == 3)
                return QStringLiteral("dream team");
            if (i == 4)
                return QStringLiteral("Team Rocket");
            if (i == 5)
                return QStringLiteral("Teamwork club");
            return numbered(i);
        },
        [](int i) { return i == 3; });
    MyGroupsScreen* page = open();
    ASSERT_EQ(listCursors().size(), 1);
    EXPECT_FALSE(page->clearButton()->isVisibleTo(page));

    type(QStringLiteral("T"));
    clock.advance(200ms);
    type(QStringLiteral("  TEAM "));
    EXPECT_EQ(page->viewModel()->searchText(), QStringLiteral("TEAM")) << "trimmed at once";
    EXPECT_TRUE(page->clearButton()->isVisibleTo(page));
    // 200 + 249 = 449 ms have now passed since the first edit, so a delay that the second edit did
    // not restart would already have fired.
    clock.advance(249ms);
    drainEvents();
    EXPECT_EQ(listCursors().size(), 1) << "nothing before 250 ms after the last keystroke";
    clock.advance(1ms);
    drainEvents();
    waitForPages();
    EXPECT_EQ(listCursors(), (QStringList{"", "20", "40"})) << "every remaining page";
    // The match ignores case and may sit anywhere in the name: "TEAM" finds "dream team" as well
    // as "Teamwork club". The section counts follow the filter, 1 and 2 instead of 1 and 44.
    EXPECT_EQ(shownLines(),
              (QStringList{"Created by me · 1", "dream team", "Joined by me · 2", "Teamwork club", "Team Rocket"}));

    type(QStringLiteral("no such group"));
    // No clock step is needed: the filter works at once on the rows at hand, and with the cursor
    // gone there is no page left to fetch.
    EXPECT_EQ(shownLines(), (QStringList{"No results found"}));
    EXPECT_EQ(page->body(), MyGroupsScreen::Body::List) << "not the empty state";

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_FALSE(page->clearButton()->isVisibleTo(page));
    EXPECT_EQ(headers(), (QStringList{"Created by me · 1", "Joined by me · 44"})) << "every group at once";
    EXPECT_EQ(listCursors().size(), 3);
}

TEST_F(MyGroupsScreenTest, ASearchWaitsForAPageThatIsLoadingAndStopsWhenItFails)
{
    addGroups(45, numbered, [](int) { return false; });
    MyGroupsScreen* page = open();
    // A next page the user scrolled to is loading when the fill starts.
    rule(QJsonObject{
        {"method", "GET"}, {"path", kListPath}, {"query", QJsonObject{{"cursor", "20"}}}, {"delayMs", 300}});
    QScrollBar* bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The page must be in flight before the search is typed, or the fill would request cursor "20"
    // itself and have nothing to wait for.
    ASSERT_TRUE(waitUntil([&] { return page->viewModel()->loadingMore(); }, kLong));
    type(QStringLiteral("group"));
    // The third page fails: the fill stops with the cursor where it was.
    rule(QJsonObject{{"method", "GET"},
                     {"path", kListPath},
                     {"query", QJsonObject{{"cursor", "40"}}},
                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "INTERNAL"}}}}}});
    clock.advance(MyGroupsViewModel::kSearchDelay);
    drainEvents();
    // The delay is over and the fill has begun, but the page for cursor "20" may still be held
    // back by the server's 300 ms of real time.
    EXPECT_TRUE(page->viewModel()->fillRunning());
    waitForPages();
    EXPECT_EQ(listCursors(), (QStringList{"", "20", "40"})) << "the loading page waited for, not asked twice";
    // 20 rows plus the page that was waited for. The failed third page adds none and leaves the
    // cursor at "40", so a later attempt can resume there.
    EXPECT_EQ(rowIds().size(), 40);
    EXPECT_EQ(page->viewModel()->nextCursor(), std::optional<QString>(QStringLiteral("40")));
}

TEST_F(MyGroupsScreenTest, TheBodyShowsPlaceholdersRetryTheRowsOrTheEmptyState)
{
    struct Case {
        const char* language;
        const char* title;
        const char* message;
        const char* button;
    };
    const Case cases[] = {
        {"en", "No groups yet", "Create or join a group and it will appear here", "Create group"},
        {"zh", "还没有群聊", "创建或加入群聊后，会显示在这里", "创建群组"},
    };
    // Both rounds need an account without groups, so the seeding for the later parts comes after
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        language(c.language);
        MyGroupsScreen* page = open();
        EXPECT_EQ(page->body(), MyGroupsScreen::Body::Empty);
        EXPECT_EQ(page->emptyTitle()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(page->emptyMessage()->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(page->createButton()->text(), QString::fromUtf8(c.button));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->grab().save(
            QDir(screenshotFolder())
                .filePath(QStringLiteral("my_groups_empty_%1.png").arg(QLatin1String(c.language)))));
        QTest::mouseClick(page->createButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("new-group"); }, kLong));
        // The first pop closes the create-group page and the second this page, so the next round
        // builds a new one in its own language.
        router->pop();
        drainEvents();
        router->pop();
        settle();
        screen = nullptr;
    }
    language("en");

    // A failed first load with nothing shown offers Retry, which loads.
    rule(QJsonObject{{"method", "GET"},
                     {"path", kListPath},
                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "INTERNAL"}}}}}});
    addGroups(3, numbered, [](int i) { return i == 1; });
    MyGroupsScreen* page = open();
    EXPECT_EQ(page->body(), MyGroupsScreen::Body::Retry);
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("Retry"));
    // The failing rule was used up by the first load, so this one reaches the real list.
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->body() == MyGroupsScreen::Body::List; }, kLong));
    EXPECT_EQ(rowIds().size(), 3);

    // A failed first load with rows shown keeps them.
    rule(QJsonObject{{"method", "GET"},
                     {"path", kListPath},
                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "INTERNAL"}}}}}});
    runTask(page->viewModel()->loadFirstPage(), kLong);
    drainEvents();
    // The flag and the body are independent: a failed load leads to Retry when there is nothing to
    // show, while rows already loaded stay on screen.
    EXPECT_TRUE(page->viewModel()->loadFailed());
    EXPECT_EQ(page->body(), MyGroupsScreen::Body::List);
    EXPECT_EQ(rowIds().size(), 3);
}

TEST_F(MyGroupsScreenTest, AFailedNextPageIsIgnoredAndTheNextScrollAsksAgain)
{
    addGroups(30, numbered, [](int) { return false; });
    MyGroupsScreen* page = open();
    rule(QJsonObject{{"method", "GET"},
                     {"path", kListPath},
                     {"query", QJsonObject{{"cursor", "20"}}},
                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "INTERNAL"}}}}}});
    scrollToEnd();
    EXPECT_EQ(rowIds().size(), 20);
    EXPECT_EQ(page->viewModel()->nextCursor(), std::optional<QString>(QStringLiteral("20"))) << "the cursor stays";
    EXPECT_FALSE(page->viewModel()->loadFailed()) << "a next page's failure is no failed load";
    QScrollBar* bar = page->list()->verticalScrollBar();
    // A slider set to the value it already has emits no change, so the bar goes to one pixel
    // before the end, which is still inside the 180 px that ask for a page.
    bar->setValue(bar->maximum() - 1);
    drainEvents();
    waitForPages();
    EXPECT_EQ(rowIds().size(), 30);
    // The second "20" is the new attempt: the failure left the cursor alone, so the same page is
    // asked for again.
    EXPECT_EQ(listCursors(), (QStringList{"", "20", "20"}));
}

TEST_F(MyGroupsScreenTest, RequestsAfterTheFirstFrameCarryTheAppsLanguage)
{
    language("zh");
    addGroups(2, numbered, [](int) { return true; });
    open();
    const QJsonArray lists = admin.requestsTo(scope, kListPath);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].toObject().value("headers").toObject().value("lang").toString(), QStringLiteral("zh-CN"));
    // Counted as well as checked, because a loop that matched no request would pass without
    // looking at a single header.
    int details = 0;
    for (const QJsonValue& entry : admin.requests(scope)) {
        const QJsonObject sent = entry.toObject();
        if (!sent.value("path").toString().startsWith(kListPath + "/"))
            continue;
        ++details;
        EXPECT_EQ(sent.value("headers").toObject().value("lang").toString(), QStringLiteral("zh-CN"));
    }
    EXPECT_EQ(details, 2);
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("我的群聊"));
    EXPECT_EQ(screen->searchField()->hint(), QStringLiteral("搜索群聊"));
}

TEST_F(MyGroupsScreenTest, AChatOrACreatedGroupReloadsTheListAndBackingOutDoesNot)
{
    addGroups(3, numbered, [](int i) { return i == 2; });
    MyGroupsScreen* page = open();
    ASSERT_EQ(firstPageRequests(), 1);

    // A row opens its chat with the groups of every row.
    int groupRow = -1;
    const auto& items = page->list()->groupsModel()->items();
    for (int i = 0; i < items.size() && groupRow < 0; ++i) {
        if (items[i].kind == MyGroupsItem::Kind::Group)
            groupRow = i;
    }
    ASSERT_GE(groupRow, 0);
    // Copied before the tap, since the reload after the chat can change the model's items.
    const QString tapped = items[groupRow].row.group->id;
    page->list()->activateAt(page->list()->rowRect(groupRow).center());
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("group-chat"); }, kLong));
    // "/chats", this page and the chat on top of it, so a single pop returns here.
    ASSERT_EQ(router->depth(), 3);
    router->pop();
    // One load from opening and one after the chat closes; the list reloads even though nothing
    // happened in the chat.
    ASSERT_TRUE(waitUntil([&] { return firstPageRequests() == 2 && !page->viewModel()->loading(); }, kLong));

    // The create-group flow: backing out changes nothing, a group reloads.
    QTest::mouseClick(page->plusButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("new-group"); }, kLong));
    router->pop();
    drainEvents();
    // A request that must not happen cannot be waited for, so all work is left to finish before
    // the count is taken.
    settle();
    EXPECT_EQ(firstPageRequests(), 2) << "no group came back";
    QTest::mouseClick(page->plusButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("new-group"); }, kLong));
    const QStringList made = addGroups(
        1, [](int) { return QStringLiteral("Fresh"); }, [](int) { return true; });
    const GroupConversation created = runTask(groups->getDetail(made.first()), kLong);
    // Stands in for the end of the flow: the popped value is a conversation of a group that exists
    // on the server, so the reload it causes finds 3 + 1 = 4 rows.
    router->pop(QVariant::fromValue(created));
    ASSERT_TRUE(waitUntil([&] { return firstPageRequests() == 3 && !page->viewModel()->loading(); }, kLong));
    EXPECT_EQ(rowIds().size(), 4);
    EXPECT_TRUE(rowIds().contains(tapped));
}

TEST_F(MyGroupsScreenTest, TheChatGetsTheRowsGroupsAndAReloadCallback)
{
    addGroups(2, numbered, [](int) { return false; });
    MyGroupsScreen* page = open();
    std::optional<GroupChatRouteArgs> seen;
    // Puts a plain widget in place of the chat, so the route's arguments can be caught without the
    // chat's own requests entering the counts.
    router->setPageBuilder(QStringLiteral("group-chat"), [&seen](const RouteMatch& match) -> QWidget* {
        seen = match.extra.value<GroupChatRouteArgs>();
        return new QWidget();
    });
    const QList<MyGroupRow> rows = page->viewModel()->rows();
    page->openGroup(rows.at(1));
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }, kLong));
    EXPECT_EQ(seen->group->id, rows.at(1).group->id);
    EXPECT_TRUE(seen->directRows.isEmpty());
    ASSERT_EQ(seen->groupRows.size(), 2);
    EXPECT_EQ(seen->groupRows.at(0)->id, rows.at(0).group->id);
    ASSERT_TRUE(seen->onChanged);
    ASSERT_TRUE(seen->onRefresh);
    seen->onChanged();
    EXPECT_EQ(firstPageRequests(), 1) << "the first callback does nothing";
    // Called while the chat is still open, so this reload comes from the callback alone. The pop
    // below adds a third, because closing the chat reloads the list by itself.
    runTask(seen->onRefresh(), kLong);
    EXPECT_EQ(firstPageRequests(), 2) << "the chat asks the list to reload";
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return firstPageRequests() == 3 && !page->viewModel()->loading(); }, kLong));
    settle();
    seen.reset();
}

TEST_F(MyGroupsScreenTest, AGroupAnotherUserMakesShowsUnderJoinedAfterAPull)
{
    addGroups(1, numbered, [](int) { return true; });
    MyGroupsScreen* page = open();
    EXPECT_EQ(headers(), (QStringList{"Created by me · 1"}));

    // Built on Bob's own api, http client and store, so the new group is not written through
    // Alice's repository and her page is expected to show it after the refresh.
    GroupRepository bobGroups(bob->api, bob->http, bob->store);
    const std::optional<QString> noText;
    const GroupConversation made =
        runTask(bobGroups.createGroup(QStringLiteral("Bob's crew"), QStringList{aliceId}, noText, noText), kLong);
    // A wheel turned up at the top of the list pulls.
    QWidget* viewport = page->list()->viewport();
    const QPointF at(viewport->width() / 2.0, 20);
    // The second QPoint is the angle delta, where 120 is one notch of a common wheel and a
    // positive value turns away from the user. The pixel delta before it stays empty, as with a
    // plain mouse.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    ASSERT_TRUE(waitUntil([&] { return firstPageRequests() == 2 && !page->viewModel()->loading(); }, kLong));
    drainEvents();
    EXPECT_EQ(headers(), (QStringList{"Created by me · 1", "Joined by me · 1"}));
    EXPECT_TRUE(shownLines().contains(QStringLiteral("Bob's crew")));
    EXPECT_EQ(page->viewModel()->sections().joinedByMe.value(0).group->id, made->id);
}

TEST_F(MyGroupsScreenTest, TheContactsRouteOpensThePageOverTheLocatedRepositories)
{
    addGroups(2, numbered, [](int i) { return i == 1; });
    ServiceLocator& locator = ServiceLocator::instance();
    // Registered before the push because the route builds the page itself and takes its
    // repositories from the locator, unlike push(), which hands them over.
    locator.registerSingleton<ConversationRepository>(alice->conversations);
    locator.registerSingleton<GroupRepository>(groups);
    QCoro::Task<QVariant> pushed = router->push(QStringLiteral("/my-groups"));
    screen = qobject_cast<MyGroupsScreen*>(router->topPage());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(waitUntil([&] { return screen->body() == MyGroupsScreen::Body::List; }, kLong));
    EXPECT_EQ(headers(), (QStringList{"Created by me · 1", "Joined by me · 1"}));
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    // Depth 1 is "/chats" alone, so the back button has popped the page.
    EXPECT_TRUE(waitUntil([&] { return router->depth() == 1; }, kLong));
    screen = nullptr;
}

TEST_F(MyGroupsScreenTest, RendersInBothLanguagesAndThemes)
{
    addGroups(
        7,
        [](int i) {
            return i == 1 ? QStringLiteral("Weekend hiking club with a rather long name for two lines") : numbered(i);
        },
        [](int i) { return i <= 2; });
    const QStringList order = serverOrder();
    // Muting the first group of the list puts a muted row into the renders, next to the long name
    // that group 1 was given.
    runTask(alice->conversations->mute(MuteDuration::OneDay, order.at(0)), kLong);
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
        QStringList headers;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "my_groups_en_light.png", {"Created by me · 2", "Joined by me · 5"}},
        {"en", Brightness::Dark, "my_groups_en_dark.png", {"Created by me · 2", "Joined by me · 5"}},
        {"zh", Brightness::Light, "my_groups_zh_light.png", {"我创建的 · 2", "我加入的 · 5"}},
        {"zh", Brightness::Dark, "my_groups_zh_dark.png", {"我创建的 · 2", "我加入的 · 5"}},
    };
    const QString folder = screenshotFolder();
    // The four placeholder cards while the first page is on its way.
    rule(QJsonObject{{"method", "GET"}, {"path", kListPath}, {"delayMs", 500}});
    // push() and not open(), which would return only after the placeholders had gone.
    push();
    ASSERT_TRUE(waitUntil([&] { return screen->viewModel()->loading(); }, kLong));
    drainEvents();
    EXPECT_EQ(screen->body(), MyGroupsScreen::Body::Placeholders);
    ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("my_groups_placeholders.png"))));
    ASSERT_TRUE(waitUntil([&] { return screen->body() == MyGroupsScreen::Body::List; }, kLong));
    router->pop();
    settle();
    screen = nullptr;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        // Language and theme are set before the page is built, so each render shows a page made
        // under them, not one switched later.
        language(shot.language);
        applyAppTheme(shot.brightness);
        open();
        EXPECT_EQ(headers(), shot.headers);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        // All 7 groups came with the first page, so the no-results line appears without advancing
        // the clock.
        type(QStringLiteral("nothing like it"));
        // "my_groups_en_light.png" becomes "my_groups_en_light_no_results.png", which keeps the
        // second render from overwriting the first.
        ASSERT_TRUE(window->grab().save(
            QDir(folder).filePath(QString::fromLatin1(shot.file).replace(".png", "_no_results.png"))));
        router->pop();
        settle();
        screen = nullptr;
    }
}

}  // namespace
}  // namespace quillo::testing
