// The add-members page against the reference server: the candidates (never
// a member, whatever the query), its texts for no friends, nobody left and
// no match, the query that loads every remaining friends page, the chosen
// friends under a query, the member list that comes up short with Retry, the
// renders in both languages and themes, and the members page's add flow
// through to its toast.
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/service_locator.h"
#include "lib/groups/views/add_members_page.h"
#include "lib/groups/views/group_members_screen.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Drives the page through the widgets a user touches, typing in the search field and clicking rows
// and buttons, then reads back its area, candidates, rows and texts. Friends come from a picker
// view model over one client's friends repository and members from the group repository; the list
// waits for both loads. The server's request log shows what was loaded or posted. The loads run
// when a page opens, so people and friendships have to be seeded before that.
constexpr auto kLong = std::chrono::seconds(15);
using Area = AddMembersPage::Area;

// Keeps the order of the list, so comparing the result with a QStringList checks who is in it and
// in what order.
QStringList namesOf(const QList<UserSummary>& users)
{
    QStringList names;
    for (const UserSummary& user : users)
        names << user->displayName;
    return names;
}

// Only the last test opens the router window, yet TearDown pops its pages and closes it after each
// test, so those calls have to work with no window open.
class AddMembersPageTest : public GroupDetailTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        // Language and theme are app-wide, and some tests here end in Chinese or the dark theme,
        // so both are set again before each test.
        language("en");
        applyAppTheme(Brightness::Light);
        // The recorder is a member of the fixture, so TearDown has to stop the recording before
        // the fixture goes.
        recordToasts(toasts);
    }

    void TearDown() override
    {
        // Router pages go first, then the pages owned here, then a settle, so that work they left
        // pending ends while the window and the base fixture still stand.
        popRouterPages();
        pages.clear();
        settle();
        closeRouterWindow();
        stopRecordingToasts();
        GroupDetailTest::TearDown();
    }

    GroupConversation groupOf(const QString& id)
    {
        auto detail = detailOf(0, id);
        // The group is read only after the refresh has run to its end, because the page is handed
        // the group itself and not the view model.
        runTask(detail->refresh(), kLong);
        return detail->group();
    }

    // The owner's page, shown at 1280 x 720, once both loads ended.
    AddMembersPage* open(const QString& id)
    {
        // A new picker for each page, so no query, choice or loaded page carries over from one
        // opened earlier in the same test. The Chinese page in the button test starts at 0 chosen
        // for this reason.
        auto picker = std::make_shared<FriendsPickerViewModel>(sides[0].client->friends);
        auto page = std::make_unique<AddMembersPage>(groupOf(id), picker, sides[0].groups);
        page->resize(1280, 720);
        page->show();
        // Taken before the move. The vector owns the page from then on, so the pointer holds until
        // pages is cleared.
        AddMembersPage* shown = page.get();
        pages.push_back(std::move(page));
        // An error or a message ends this wait as well as a list, so the caller has to check which
        // area came. The check is not a fatal one, because ASSERT_TRUE cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return shown->area() != Area::Loading; }, kLong));
        QCoreApplication::processEvents();
        return shown;
    }

    // Sets the whole text in one change instead of key by key. Tests read rows and request counts
    // straight after this call, so it returns only after a settle and a round of events.
    void type(AddMembersPage* page, const QString& text)
    {
        page->searchField()->setText(text);
        settle();
        QCoreApplication::processEvents();
    }

    // A running total within a test, one request for each page of friends. A test that loads again
    // has to compare with an earlier count.
    int friendPages() { return static_cast<int>(requestsOf("GET", QStringLiteral("/api/friends")).size()); }

    RecordingToasts toasts;
    std::vector<std::unique_ptr<AddMembersPage>> pages;
};

TEST_F(AddMembersPageTest, MembersAreNeverOfferedAndAQueryMatchesInsideNamesWhateverTheCase)
{
    const QStringList extra = world.addUsers({QStringLiteral("Joanna"), QStringLiteral("Noah")});
    // Adam and Mia are made friends although they are in the group; otherwise their absence from
    // the list would say nothing about the member filter.
    befriend({adminId, memberId, extra[0], extra[1]});
    const QString id = addGroup();
    AddMembersPage* page = open(id);
    ASSERT_EQ(page->area(), Area::List);
    // Owner, admin and member make the 3; the two friends outside the group do not count.
    EXPECT_EQ(page->subtitle()->text(), QStringLiteral("Crew · 3 members"));
    struct Case {
        const char* query;
        QStringList shown;
        Area area;
    };
    // AN is found in Jo-an-na but not in Noah, and OAH in N-oah once its blanks are gone. A
    // member's name gives the same message as a name nobody has.
    const Case cases[] = {
        {"", {"Joanna", "Noah"}, Area::List},  // every friend but the members
        {"AN", {"Joanna"}, Area::List},        // inside the name, case ignored
        {"  OAH ", {"Noah"}, Area::List},      // trimmed
        {"Mia", {}, Area::Message},            // a member, by name
        {"adam", {}, Area::Message},           // the admin, by name
        {"zzz", {}, Area::Message},            // nobody
    };
    // One page takes the queries in turn, so each case also shows that the filter starts from the
    // full list: after AN has left only Joanna, OAH still finds Noah.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        type(page, QString::fromLatin1(c.query));
        EXPECT_EQ(page->picker()->query(), QString::fromLatin1(c.query)) << "the query is kept as typed";
        EXPECT_EQ(namesOf(page->candidates()), c.shown);
        EXPECT_EQ(page->rows().size(), c.shown.size());
        EXPECT_EQ(page->area(), c.area);
        if (c.area == Area::Message) {
            EXPECT_EQ(page->message()->text(), QStringLiteral("No results found"));
        }
    }
}

TEST_F(AddMembersPageTest, NoFriendsOrEveryoneInTheGroupSaySoInBothLanguages)
{
    struct Case {
        const char* name;
        bool friendsInGroup;  // else no friends at all
        const char* language;
        const char* text;
    };
    const Case cases[] = {
        {"no friends", false, "en", "You don't have any friends yet"},
        {"no friends, zh", false, "zh", "你还没有好友"},
        {"all in the group", true, "en", "Everyone is already in this group"},
        {"all in the group, zh", true, "zh", "所有联系人都已在群组中"},
    };
    const QString id = addGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Friendships stay on the server for the rest of the test, so the cases without friends
        // have to come first. The fourth case befriends the same pair again and expects the same
        // outcome.
        if (c.friendsInGroup)
            befriend({adminId, memberId});
        // Set before the page is opened, so these are the texts it is built with.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(c.language)));
        AddMembersPage* page = open(id);
        EXPECT_EQ(page->area(), Area::Message);
        // The Chinese texts do not fit Latin-1, so they are read as UTF-8.
        EXPECT_EQ(page->message()->text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(page->addButton()->isEnabled());
    }
}

TEST_F(AddMembersPageTest, AQueryLoadsEveryRemainingPageAndClearingItLoadsNothing)
{
    QStringList names;
    // Friend 000 to Friend 119 and Zora make 121 people. At 50 a page that is three requests (50,
    // 50 and 21): one on opening and two more for the query.
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("Friend %1").arg(i, 3, 10, QChar(u'0'));
    names << QStringLiteral("Zora");
    const QStringList ids = world.addUsers(names);
    befriend(ids);
    const QString id = addGroup();
    AddMembersPage* page = open(id);
    EXPECT_EQ(friendPages(), 1);
    EXPECT_EQ(page->candidates().size(), 50) << "one page of 50 before any query";
    type(page, QStringLiteral("zora"));
    EXPECT_EQ(friendPages(), 3) << "the query walks every remaining page";
    EXPECT_EQ(namesOf(page->candidates()), QStringList{QStringLiteral("Zora")});
    type(page, QString());
    EXPECT_EQ(friendPages(), 3) << "clearing the query loads nothing";
    // The pages loaded for the query stay in the picker, so the list is now 121 long and does not
    // shrink back to 50.
    EXPECT_EQ(page->candidates().size(), 121);
    type(page, QStringLiteral("   "));
    EXPECT_EQ(friendPages(), 3) << "a blank query neither";
}

TEST_F(AddMembersPageTest, TheButtonCountsAndHandsBackOnlyTheChosenFriendsTheQueryShows)
{
    const QStringList extra = world.addUsers({QStringLiteral("Joanna"), QStringLiteral("Noah")});
    befriend({extra[0], extra[1]});
    const QString id = addGroup();
    AddMembersPage* page = open(id);
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add 0 to the group"));
    EXPECT_FALSE(page->addButton()->isEnabled());
    // Fatal, because the next lines index both rows.
    ASSERT_EQ(page->rows().size(), 2);
    QTest::mouseClick(page->rows()[0], Qt::LeftButton);
    // Events run between the clicks and rows() is read again, so the test does not rely on a row
    // widget outliving a change of the choice.
    QCoreApplication::processEvents();
    QTest::mouseClick(page->rows()[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add 2 to the group"));
    int chips = 0;
    // Only direct children count, so that parts inside a chip are not taken for chips, and hidden
    // ones are left out.
    for (QWidget* chip : page->chipsRow()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        chips += chip->isHidden() ? 0 : 1;
    EXPECT_EQ(chips, 2);

    // Only Joanna matches. Noah stays chosen but out of sight, so the button drops from 2 to 1 and
    // the signal carries one user.
    type(page, QStringLiteral("jo"));
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add 1 to the group"));
    EXPECT_TRUE(page->addButton()->isEnabled());
    QList<UserSummary> handed;
    QObject::connect(page, &AddMembersPage::finished, [&](const QList<UserSummary>& users) { handed = users; });
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    EXPECT_EQ(namesOf(handed), QStringList{QStringLiteral("Joanna")});

    // The fixture owns the page, so it is still there after finished and the query can be cleared
    // on it.
    type(page, QString());
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add 2 to the group")) << "the hidden choice stays chosen";
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    AddMembersPage* chinese = open(id);
    EXPECT_EQ(chinese->addButton()->text(), QStringLiteral("添加 0 人到群组"));
}

TEST_F(AddMembersPageTest, AShortMemberListShowsTheErrorAndRetryRepeatsBothLoads)
{
    const QStringList extra = world.addUsers({QStringLiteral("Joanna")});
    befriend({extra[0]});
    const QString id = addGroup();
    const QString membersPath = QStringLiteral("/api/groups/") + id + "/members";
    // One member of a stated 3, and no cursor to fetch the others. Friends checked against such a
    // list could include people already in the group, so the page has to show an error. The retry
    // below gets the full list.
    admin.respond(scope, QStringLiteral("GET"), membersPath, 200,
                  QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("userId"), ownerId}}}},
                              {QStringLiteral("total"), 3},
                              {QStringLiteral("nextCursor"), QJsonValue::Null}});
    AddMembersPage* page = open(id);
    EXPECT_EQ(page->area(), Area::Error);
    EXPECT_EQ(page->errorText()->text(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(page->candidates().isEmpty() || page->area() == Area::Error);
    EXPECT_TRUE(page->rows().isEmpty()) << "no friend is offered";

    const int friendsBefore = friendPages();
    const int membersBefore = static_cast<int>(requestsOf("GET", membersPath).size());
    // Holding back the members answer lets the friends load end first, which opens a stretch where
    // only the member ids are missing.
    hold("GET", membersPath, 600);
    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    // Read right after the click with no events run in between, so the click itself has to switch
    // the area.
    EXPECT_EQ(page->area(), Area::Loading);
    ASSERT_TRUE(waitUntil([&] { return !page->picker()->loading(); }, kLong));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->area(), Area::Loading) << "the list waits for the member ids too";
    ASSERT_TRUE(waitUntil([&] { return page->area() != Area::Loading; }, kLong));
    EXPECT_EQ(page->area(), Area::List);
    EXPECT_EQ(namesOf(page->candidates()), QStringList{QStringLiteral("Joanna")});
    // Retry loads the friends again too, although it was the member list that came up short.
    EXPECT_EQ(friendPages(), friendsBefore + 1);
    EXPECT_GE(requestsOf("GET", membersPath).size(), membersBefore + 1);
}

TEST_F(AddMembersPageTest, RendersInBothLanguagesAndThemes)
{
    const QStringList extra =
        world.addUsers({QStringLiteral("Joanna"), QStringLiteral("Noah"), QStringLiteral("Priya")});
    // Mia is both a friend and a member, so four friends give the three rows asserted below.
    befriend({extra[0], extra[1], extra[2], memberId});
    const QString id = addGroup();
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "add_members_en_light.png"},
        {"en", Brightness::Dark, "add_members_en_dark.png"},
        {"zh", Brightness::Light, "add_members_zh_light.png"},
        {"zh", Brightness::Dark, "add_members_zh_dark.png"},
    };
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(shot.language)));
        applyAppTheme(shot.brightness);
        AddMembersPage* page = open(id);
        ASSERT_EQ(page->rows().size(), 3);
        QTest::mouseClick(page->rows()[0], Qt::LeftButton);
        // The click's changes have to reach the widgets before grab draws them.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(page->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        // Drops the page before the next pass changes language and theme, so each picture comes
        // from a page built under its own settings.
        pages.clear();
    }
}

TEST_F(AddMembersPageTest, TheMembersPageAddsTheChosenFriendsAndSaysSo)
{
    const QStringList extra = world.addUsers({QStringLiteral("Joanna")});
    befriend({extra[0]});
    const QString id = addGroup();
    openRouterWindow();
    auto& locator = ServiceLocator::instance();
    // The page takes its picker and repository from the locator, as in the app.
    const std::shared_ptr<FriendsRepository> friends = sides[0].client->friends;
    // The locator is one instance for the whole process, so an existing registration is removed
    // before the new one, and these are removed again at the end.
    locator.unregister<FriendsPickerViewModel>();
    locator.registerFactory<FriendsPickerViewModel>(
        [friends] { return std::make_shared<FriendsPickerViewModel>(friends); });
    locator.unregister<GroupRepository>();
    locator.registerSingleton<GroupRepository>(sides[0].groups);

    auto detail = detailOf(0, id);
    runTask(detail->refresh(), kLong);
    GroupMembersArgs args;
    // The screen works on this same view model, which is why the new member count can be read from
    // it later.
    args.detail = detail;
    // The returned task ends when the page closes, so it is kept here and run only after the pop.
    auto closed = router->push(QStringLiteral("/group-members"), QVariant::fromValue(args));
    GroupMembersScreen* screen = nullptr;
    // The assignment inside the condition is meant: it stores the screen, or null while another
    // page is on top, which keeps the wait going.
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<GroupMembersScreen*>(router->topPage())); }, kLong));
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    AddMembersPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<AddMembersPage*>(router->topPage())); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return page->area() == Area::List; }, kLong));
    QTest::mouseClick(page->rows()[0], Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Members added")});
    // The add page has closed itself by now and the same members page is on top again.
    EXPECT_EQ(router->topPage(), screen);
    settle();
    // The 3 members of the new group plus Joanna.
    EXPECT_EQ(detail->memberCount(), 4);
    const auto posts = requestsOf("POST", QStringLiteral("/api/groups/") + id + "/members");
    ASSERT_EQ(posts.size(), 1);
    // Comparing the raw text means an extra key or a second id would fail the check.
    EXPECT_EQ(posts[0].value("bodyText").toString(), QStringLiteral("{\"userIds\":[\"%1\"]}").arg(extra[0]));

    router->pop();
    runTask(std::move(closed), kLong);
    setRouterHooks(nullptr);
    locator.unregister<FriendsPickerViewModel>();
    locator.unregister<GroupRepository>();
}

}  // namespace
