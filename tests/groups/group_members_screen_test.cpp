// The members screen on the router against the reference server: its two
// sections and their counts in both languages and themes (renders saved), a
// search that matches nobody, the add button under the lock and the rights,
// a tap that opens the member profile, the actions sheet through to its
// toast, and the list's updates without a reset.
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/groups/views/group_member_profile_page.h"
#include "lib/groups/views/group_members_screen.h"
#include "tests/groups/group_detail_fixture.h"
#include "tests/groups/groups_page_fixture.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Longest time a wait on the server or the router may take before its test fails.
constexpr auto kLong = std::chrono::seconds(15);

// Stands in for the real dialogs, so a flow that asks for confirmation runs on without a window.
// Each title is recorded before the answer is given, so a declined question leaves a trace too.
class ConfirmingDialogs : public DialogHooks {
public:
    // Read at the moment confirm() runs, so a test has to set it before the tap or call that leads
    // to the question.
    bool answer = true;
    // Grows with each question until a test clears it. Comparing it with a one-element list
    // therefore also proves that the question came once.
    QStringList titles;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        titles << request.title;
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// Joins the group fixture with a window that hosts the router, so the screens under test are
// pushed, shown and clicked as real pages.
class GroupMembersScreenTest : public GroupDetailTest, protected RouterWindow {
protected:
    // Language, theme, dialog hooks and toast recorder are in place before the window opens, so
    // what it builds starts from known settings. Tests that switch language or theme do so before
    // each open().
    void SetUp() override
    {
        GroupDetailTest::SetUp();
        language("en");
        applyAppTheme(Brightness::Light);
        setDialogHooks(&dialogs);
        recordToasts(toasts);
        openRouterWindow();
    }

    // Pages are popped and settled while the hooks and the recorder are still installed, so a flow
    // that is still finishing finds them. The hooks point at a member of this fixture and are
    // therefore cleared before it is destroyed.
    void TearDown() override
    {
        popRouterPages();
        settle();
        setDialogHooks(nullptr);
        stopRecordingToasts();
        closeRouterWindow();
        GroupDetailTest::TearDown();
    }

    // The owner, two more admins (Adam, Ada) and 17 plain members (Mia and
    // Member 01 to 16): one page of 20.
    QString addBigGroup(const QJsonObject& settings = {})
    {
        QStringList names;
        // The number is padded to two digits, so 1 becomes "Member 01". The search test counts on
        // this: "Member 0" matches exactly 01 to 09.
        for (int i = 1; i <= 16; ++i)
            names << QStringLiteral("Member %1").arg(i, 2, 10, QChar(u'0'));
        // Ada has to stay the last name, because her id is picked with extra.last() below.
        names << QStringLiteral("Ada");
        const QStringList extra = world.addUsers(names);
        extraAdminId = extra.last();
        // Three known users plus 17 added ones make 20. The owner and the two admins form the
        // first section, which leaves 17 for the second.
        QJsonArray members{ownerId, adminId, memberId};
        for (const QString& id : extra)
            members.append(id);
        return world.addConversation(crewSeed(members, QJsonArray{adminId, extraAdminId}, settings)).id;
    }

    // Pushes the members page for the given view model and returns once its first load has ended.
    // The result is null when the top page is not this screen, so callers assert on it before use.
    GroupMembersScreen* open(std::shared_ptr<GroupDetailViewModel> detail)
    {
        GroupMembersArgs args;
        args.detail = std::move(detail);
        // The result of push() is stored in the fixture rather than dropped, so it outlives this
        // call while the page is open.
        pending.emplace_back(router->push(QStringLiteral("/group-members"), QVariant::fromValue(args)));
        GroupMembersScreen* screen = top<GroupMembersScreen>();
        if (screen) {
            // EXPECT is used because the fatal ASSERT macros need a function returning void, and
            // this one returns the screen.
            EXPECT_TRUE(waitUntil([&] { return !screen->detail()->isLoadingMembers(); }, kLong));
        }
        // Runs the events that the finished load has posted, so that callers see the updated list.
        QCoreApplication::processEvents();
        return screen;
    }

    // Reads the section titles from the model in list order. A section without a header adds
    // nothing, so the result also shows which sections exist.
    static QStringList headersOf(GroupMembersScreen* screen)
    {
        QStringList headers;
        for (const GroupMembersItem& item : screen->list()->membersModel()->items()) {
            if (item.kind == GroupMembersItem::Kind::Header)
                headers << item.text;
        }
        return headers;
    }

    // The tiles of an open actions sheet.
    QList<QAbstractButton*> shownTiles() const
    {
        QList<QAbstractButton*> shown;
        // The search covers the whole window, and a sheet that is hidden may still have its tiles
        // in the widget tree. The visibility check keeps those out.
        for (QAbstractButton* tile : window->findChildren<QAbstractButton*>(QStringLiteral("memberActionTile"))) {
            if (tile->isVisible())
                shown << tile;
        }
        return shown;
    }

    // Gives the model row of a user, counting headers as rows, or -1 when the user is not listed.
    // The kind is checked as well as the key, so a header or placeholder is not taken for a
    // member.
    static int rowOf(GroupMembersScreen* screen, const QString& userId)
    {
        const auto& items = screen->list()->membersModel()->items();
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].kind == GroupMembersItem::Kind::Member && items[i].key == userId)
                return i;
        }
        return -1;
    }

    ConfirmingDialogs dialogs;
    RecordingToasts toasts;
    QString extraAdminId;
};

// Needs no window or server: the row is a plain value whose mark and gestures follow from its
// flags and callbacks. Selecting beats everything else, a tap callback beats the actions, and busy
// blocks the actions but not the tap.
TEST(GroupMemberRowTest, TheTrailingMarkTheTapAndTheSecondGestureFollowTheirPrecedence)
{
    // Records which callback fired last; None means the gesture did nothing.
    enum Ran { None, Select, Tap, More };
    struct Case {
        const char* name;
        bool select;
        bool tap;
        bool actions;
        bool busy;
        GroupMemberRow::Trailing trailing;
        Ran onTap;
        Ran onHold;
    };
    using T = GroupMemberRow::Trailing;
    // "actions, no tap" shows the fallback: without a tap callback, the tap itself runs onMore.
    // With busy added, as in "busy, no tap", that fallback goes away too and both gestures do
    // nothing.
    const Case cases[] = {
        {"a picker row", true, true, true, true, T::Radio, Select, None},
        {"busy with actions", false, true, true, true, T::Spinner, Tap, None},
        {"actions", false, true, true, false, T::More, Tap, More},
        {"actions, no tap", false, false, true, false, T::More, More, More},
        {"busy, no tap", false, false, true, true, T::Spinner, None, None},
        {"nothing offered", false, true, false, false, T::None, Tap, None},
        {"nothing at all", false, false, false, false, T::None, None, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ran ran = None;
        GroupMemberRow row;
        row.hasActions = c.actions;
        row.busy = c.busy;
        // Set in every case, even without actions, so that a None result comes from the row's own
        // flags and not from a missing callback.
        row.onMore = [&] { ran = More; };
        if (c.select)
            row.onSelect = [&] { ran = Select; };
        if (c.tap)
            row.onTap = [&] { ran = Tap; };
        EXPECT_EQ(row.trailing(), c.trailing);
        row.tap();
        EXPECT_EQ(ran, c.onTap);
        // Cleared between the gestures; otherwise a second gesture that does nothing would still
        // show the result of the tap.
        ran = None;
        row.secondGesture();
        EXPECT_EQ(ran, c.onHold);
    }
    UserSummary::Fields f;
    f.id = QStringLiteral("u1");
    f.displayName = QStringLiteral("Mia");
    GroupMemberRow me;
    me.member.user = UserSummary(f);
    me.isMe = true;
    EXPECT_EQ(me.title(AppLocalizations::english()), QStringLiteral("Mia (You)"));
    EXPECT_EQ(me.title(AppLocalizations::chinese()), QStringLiteral("Mia (你)"));
    EXPECT_EQ(me.statusLine(AppLocalizations::english()), QStringLiteral("Offline"));
    f.online = true;
    // The summary is built again from the fields after each change, since editing f does not reach
    // the one already in the row.
    me.member.user = UserSummary(f);
    EXPECT_EQ(me.statusLine(AppLocalizations::chinese()), QStringLiteral("在线"));
    // The online flag is still set here, so the expected text shows that a deleted account takes
    // precedence over being online.
    f.deleted = true;
    me.member.user = UserSummary(f);
    EXPECT_EQ(me.statusLine(AppLocalizations::english()), QStringLiteral("This account has been deleted"));
    EXPECT_EQ(GroupRoleBadge::labelOf(GroupRole::Owner, AppLocalizations::english()), QStringLiteral("Owner"));
    EXPECT_EQ(GroupRoleBadge::labelOf(GroupRole::Admin, AppLocalizations::chinese()), QStringLiteral("管理员"));
}

TEST_F(GroupMembersScreenTest, ThreeAdminsAndSeventeenMembersInBothLanguagesAndThemes)
{
    const QString id = addBigGroup();
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
        const char* title;
        QStringList headers;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "group_members_en_light.png", "Members", {"Admin", "17 members"}},
        {"en", Brightness::Dark, "group_members_en_dark.png", "Members", {"Admin", "17 members"}},
        {"zh", Brightness::Light, "group_members_zh_light.png", "成员", {"管理员", "17 位成员"}},
        {"zh", Brightness::Dark, "group_members_zh_dark.png", "成员", {"管理员", "17 位成员"}},
    };
    const QString folder = screenshotFolder();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        language(shot.language);
        applyAppTheme(shot.brightness);
        // Opened anew for each shot, after language and theme are set, so the screen is built with
        // them and not switched while open.
        GroupMembersScreen* screen = open(detailFor(0, id));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->page()->title(), QString::fromUtf8(shot.title));
        EXPECT_EQ(headersOf(screen), shot.headers);
        const auto& items = screen->list()->membersModel()->items();
        // Rows 0 to 3 are the first header and its three admins, and row 4 starts the next
        // section. The fixed indexes below rest on this order.
        ASSERT_GE(items.size(), 5);
        EXPECT_EQ(items[1].key, ownerId) << "the owner leads the admins";
        EXPECT_TRUE(items[1].row.isMe);
        EXPECT_FALSE(items[1].row.hasActions) << "my own row offers nothing";
        EXPECT_TRUE(items[1].firstInCard);
        // Row 3 is the third admin and closes the card, so it has no divider, while row 2 in the
        // middle of the card keeps its own.
        EXPECT_TRUE(items[3].lastInCard);
        EXPECT_FALSE(items[3].row.showDivider);
        EXPECT_TRUE(items[2].row.showDivider);
        EXPECT_TRUE(items[rowOf(screen, memberId)].row.hasActions) << "the owner may act on a member";
        EXPECT_TRUE(screen->addButton()->isVisible());
        EXPECT_EQ(screen->addButton()->toolTip(),
                  QString::fromUtf8(shot.language[0] == 'z' ? "添加成员" : "Add member"));
        // Lets pending layout and paint events run before the window is grabbed for the picture.
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        router->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(GroupMembersScreenTest, ASearchThatMatchesNobodySaysSoUnderTheField)
{
    const QString id = addBigGroup();
    GroupMembersScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    // Opening the screen has already fetched members, so the checks below compare against this
    // count instead of a fixed number.
    const int pagesBefore =
        static_cast<int>(requestsOf("GET", QStringLiteral("/api/groups/") + id + "/members").size());
    screen->searchField()->setText(QStringLiteral("  nobody here "));
    // The search waits 350 ms on the test clock after the last edit. At 349 ms no request may have
    // gone out; the one further millisecond below releases it.
    clock.advance(std::chrono::milliseconds(349));
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsOf("GET", QStringLiteral("/api/groups/") + id + "/members").size(), pagesBefore);
    clock.advance(std::chrono::milliseconds(1));
    // Both conditions are needed: before the request starts nothing is loading either, but the old
    // members are still there.
    ASSERT_TRUE(waitUntil(
        [&] { return !screen->detail()->isLoadingMembers() && screen->detail()->group()->members.isEmpty(); }, kLong));
    QCoreApplication::processEvents();
    const auto& items = screen->list()->membersModel()->items();
    // The empty notice replaces the section headers as well, so it is the single row of the list.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, GroupMembersItem::Kind::Empty);
    EXPECT_EQ(items[0].text, QStringLiteral("No results found"));
    EXPECT_EQ(screen->list()->rowRect(0).top(), 0) << "right under the search field";
    const auto queries = requestsOf("GET", QStringLiteral("/api/groups/") + id + "/members");
    // One request more than before: the edit led to a single query. Its text below has lost the
    // spaces typed around it.
    ASSERT_EQ(queries.size(), pagesBefore + 1);
    EXPECT_EQ(queries.last().value("query").toObject().value("q").toString(), QStringLiteral("nobody here"));

    screen->searchField()->setText(QStringLiteral("Member 0"));
    clock.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(waitUntil([&] { return screen->detail()->group()->members.size() == 9; }, kLong));
    QCoreApplication::processEvents();
    // Member 01 to 09 match and no admin does, so the admin section disappears along with its
    // header.
    EXPECT_EQ(headersOf(screen), QStringList{QStringLiteral("9 members")});
}

TEST_F(GroupMembersScreenTest, AScrollNearTheEndLoadsTheNextPageWithItsSpinner)
{
    QStringList names;
    for (int i = 1; i <= 42; ++i)
        names << QStringLiteral("Member %1").arg(i, 2, 10, QChar(u'0'));
    // These three and the 42 added users make 45 members, which load as pages of 20, 20 and 5. The
    // seed names no admins, so the owner is alone in the first section.
    QJsonArray members{ownerId, adminId, memberId};
    for (const QString& user : world.addUsers(names))
        members.append(user);
    const QString id = world
                           .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                        {QStringLiteral("name"), QStringLiteral("Crew")},
                                                        {QStringLiteral("members"), members},
                                                        {QStringLiteral("owner"), ownerId}})
                           .id;
    const QString path = QStringLiteral("/api/groups/") + id + "/members";
    GroupMembersScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    QScrollBar* bar = screen->list()->verticalScrollBar();
    // The range has to exceed the paging distance; otherwise the list would already count as near
    // its end at the top, and the request counts below would mean nothing.
    ASSERT_GT(bar->maximum(), GroupMembersScreen::kPagingDistance) << "a first page taller than the view";
    EXPECT_EQ(screen->detail()->group()->members.size(), 20);
    EXPECT_EQ(requestsOf("GET", path).size(), 1) << "no next page while far from the end";

    // Pulled at the top (a wheel notch up): the first page again.
    const QPointF at(200, 200);
    // An angle delta of 120 is one notch of a common mouse wheel, and a positive value turns it
    // up. The bar is already at the top, so the notch acts as a pull to refresh.
    QWheelEvent pull(at, screen->list()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(screen->list()->viewport(), &pull);
    ASSERT_TRUE(waitUntil([&] { return requestsOf("GET", path).size() == 2; }, kLong));
    settle();
    // A request without a cursor asks for the first page. The size stays at 20 and not 40, so the
    // reload replaces the members instead of adding to them.
    EXPECT_FALSE(requestsOf("GET", path).last().value("query").toObject().contains("cursor"));
    EXPECT_EQ(screen->detail()->group()->members.size(), 20);
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), GroupMembersScreen::kPagingDistance);

    // Exactly at the paging distance nothing loads, because the limit itself is outside. One pixel
    // further down, as set below, the next page is requested.
    bar->setValue(bar->maximum() - GroupMembersScreen::kPagingDistance);
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsOf("GET", path).size(), 2) << "200 px from the end is not yet near";

    // Set before the scroll, so the reply is held back long enough for the loading state and its
    // spinner row to be seen.
    hold("GET", path, 500);
    bar->setValue(bar->maximum() - GroupMembersScreen::kPagingDistance + 1);
    ASSERT_TRUE(waitUntil([&] { return screen->detail()->isLoadingMoreMembers(); }, kLong));
    QCoreApplication::processEvents();
    const auto& loading = screen->list()->membersModel()->items();
    EXPECT_EQ(loading.last().kind, GroupMembersItem::Kind::LoadingMore) << "the small spinner at the end";
    ASSERT_TRUE(waitUntil([&] { return screen->detail()->group()->members.size() == 40; }, kLong));
    QCoreApplication::processEvents();
    EXPECT_NE(screen->list()->membersModel()->items().last().kind, GroupMembersItem::Kind::LoadingMore);
    EXPECT_EQ(requestsOf("GET", path).last().value("query").toObject().value("cursor").toString(),
              QStringLiteral("20"));

    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return screen->detail()->group()->members.size() == 45; }, kLong));
    settle();
    EXPECT_FALSE(screen->detail()->membersHaveMore());
    const int pages = static_cast<int>(requestsOf("GET", path).size());
    // Moved away first, because a scroll bar reports a change only when its value differs. Setting
    // the maximum again from the maximum would test nothing.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(requestsOf("GET", path).size(), pages) << "nothing after the last page";
    // 45 members less the owner, who stands under the admin header.
    EXPECT_EQ(headersOf(screen), (QStringList{QStringLiteral("Admin"), QStringLiteral("44 members")}));
}

// The lock outranks the rights: with it set, even the owner loses the button. Without it, owner
// and admin have the button when adding is limited to admins, and a plain member needs "EVERYONE".
TEST_F(GroupMembersScreenTest, TheAddButtonFollowsTheLockAndTheRights)
{
    struct Case {
        const char* name;
        int side;  // 0 owner, 1 admin, 2 member
        const char* permission;
        bool locked;
        bool shown;
    };
    const Case cases[] = {
        {"owner, admins only", 0, "ADMINS", false, true},
        {"admin, admins only", 1, "ADMINS", false, true},
        {"member, admins only", 2, "ADMINS", false, false},
        {"member, everyone", 2, "EVERYONE", false, true},
        {"owner, locked", 0, "EVERYONE", true, false},
        {"admin, locked", 1, "ADMINS", true, false},
        {"member, everyone, locked", 2, "EVERYONE", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own group, so neither the permission nor the lock of one carries over
        // to the next.
        const QString id = addGroup(QJsonObject{{QStringLiteral("addMembersPermission"), c.permission}});
        if (c.locked)
            changeGroup(id, QJsonObject{{QStringLiteral("locked"), true}});
        GroupMembersScreen* screen = open(detailFor(c.side, id));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->addButton()->isVisible(), c.shown);
        router->pop();
        QCoreApplication::processEvents();
    }
}

// A row without actions still reacts to a tap. The acting user here is Adam, an admin, who may act
// on Mia but not on Ada.
TEST_F(GroupMembersScreenTest, AnAdminTappingAnotherAdminOpensTheProfile)
{
    const QString id = addBigGroup();
    GroupMembersScreen* screen = open(detailFor(1, id));
    ASSERT_NE(screen, nullptr);
    const int row = rowOf(screen, extraAdminId);
    ASSERT_GE(row, 0);
    // Taken as a copy, so the checks on it do not depend on the model staying unchanged.
    const GroupMembersItem item = screen->list()->membersModel()->items()[row];
    EXPECT_FALSE(item.row.hasActions) << "an admin cannot act on another admin";
    EXPECT_EQ(item.row.trailing(), GroupMemberRow::Trailing::None);
    EXPECT_TRUE(screen->list()->membersModel()->items()[rowOf(screen, memberId)].row.hasActions);
    const QRect rect = screen->list()->rowRect(row);
    screen->list()->scrollTo(screen->list()->membersModel()->index(row));
    QCoreApplication::processEvents();
    // The row's rectangle is asked for again after scrolling, since it is relative to the viewport
    // and moves with the scroll position.
    QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, screen->list()->rowRect(row).center());
    (void)rect;
    GroupMemberProfilePage* profile = nullptr;
    // The lambda also stores the page it finds, so profile is set once the wait succeeds.
    ASSERT_TRUE(waitUntil(
        [&] { return (profile = qobject_cast<GroupMemberProfilePage*>(router->topPage())) != nullptr; }, kLong));
    EXPECT_EQ(profile->nameLabel()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(profile->tappedMember().user->id, extraAdminId);
    // Compares the pointers: the profile works on the same view model as the list, not on a second
    // one for the same group.
    EXPECT_EQ(profile->detail(), screen->detail());
}

// The cases share one group and one open screen. Each confirmation is declined, so the members and
// their roles are the same for the next case.
TEST_F(GroupMembersScreenTest, TheContextMenuOpensTheActionsSheetAndItsTileClosesItFirst)
{
    const QString id = addBigGroup();
    GroupMembersScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    GroupMembersListModel* model = screen->list()->membersModel();
    struct Case {
        const char* name;
        QString userId;
        QStringList tiles;
    };
    const Case cases[] = {
        {"my own row", ownerId, {}},
        {"an admin", adminId, {"Dismiss as admin", "Transfer ownership", "Remove from group"}},
        {"a member", memberId, {"Make admin", "Transfer ownership", "Remove from group"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(screen, c.userId);
        ASSERT_GE(row, 0);
        screen->list()->scrollTo(model->index(row));
        QCoreApplication::processEvents();
        const QPoint point = screen->list()->rowRect(row).center();
        // The event is built and sent to the viewport directly, with both local and global
        // positions, so the test does not depend on how a platform turns a right click into a menu
        // request.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, point, screen->list()->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(screen->list()->viewport(), &menu);
        QCoreApplication::processEvents();
        QStringList tiles;
        const QList<QAbstractButton*> buttons = shownTiles();
        for (QAbstractButton* tile : buttons)
            tiles << tile->text();
        EXPECT_EQ(tiles, c.tiles);
        // The owner's own row opens no sheet, so there is nothing to click and the case ends here.
        if (buttons.isEmpty())
            continue;
        // A declined confirmation: the sheet is gone before the dialog asks.
        dialogs.answer = false;
        // Drops the title from the case before, so the wait below cannot be met by an old
        // question.
        dialogs.titles.clear();
        // The last tile is "Remove from group" for the admin and for the member, which is why both
        // cases expect the same dialog title.
        QTest::mouseClick(buttons.last(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialogs.titles.isEmpty(); }, kLong));
        settle();
        EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Remove")});
        EXPECT_TRUE(shownTiles().isEmpty()) << "the sheet closed first";
        EXPECT_GE(rowOf(screen, c.userId), 0) << "declined: the member stays";
    }
}

TEST_F(GroupMembersScreenTest, TheOwnerRemovesAMemberThroughTheSheetAndTheListNeverResets)
{
    const QString id = addBigGroup();
    GroupMembersScreen* screen = open(detailFor(0, id));
    ASSERT_NE(screen, nullptr);
    GroupMembersListModel* model = screen->list()->membersModel();
    // The spies are attached after the first load, so they count just the changes that the removal
    // causes.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
    const int row = rowOf(screen, memberId);
    ASSERT_GE(row, 0);
    screen->list()->scrollTo(model->index(row));
    QCoreApplication::processEvents();
    // A row's rectangle includes the margins beside its card. They are taken off on the left and
    // right before trailingRect() locates the mark, so that the click lands on it.
    const QRect line = screen->list()->rowRect(row).adjusted(GroupMembersListView::kCardMargin, 0,
                                                             -GroupMembersListView::kCardMargin, 0);
    // Holds the reply to the removal back, so the member stays busy long enough for the spinner to
    // be checked.
    hold("DELETE", QStringLiteral("/api/groups/") + id + "/members/" + memberId, 800);
    // Clicking the mark at the end of the row opens the sheet, where a click in the middle would
    // count as a tap on the member.
    QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, GroupMemberRow::trailingRect(line).center());
    QAbstractButton* removeTile = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QAbstractButton* tile : window->findChildren<QAbstractButton*>(QStringLiteral("memberActionTile"))) {
                if (tile->text() == QStringLiteral("Remove from group"))
                    removeTile = tile;
            }
            return removeTile != nullptr;
        },
        kLong));
    QTest::mouseClick(removeTile, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->detail()->busyMemberId().has_value(); }, kLong));
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Remove")});
    QCoreApplication::processEvents();
    // The row number found earlier still holds, because the member stays in the list until the
    // held reply arrives.
    EXPECT_EQ(model->items()[row].row.trailing(), GroupMemberRow::Trailing::Spinner);
    EXPECT_EQ(model->lastChangedRows(), 1) << "only the busy row changes";
    // The member leaving the list and the toast are awaited separately, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(waitUntil([&] { return rowOf(screen, memberId) < 0; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Mia was removed from the group."));
    // Mia was one of the 17 plain members, so 16 are left and the admin section is untouched.
    EXPECT_EQ(headersOf(screen), (QStringList{QStringLiteral("Admin"), QStringLiteral("16 members")}));
    // A reset would drop scroll position and selection in the view. The removal has to arrive as
    // removed rows and the spinner as changed data.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(removals.count(), 1);
    EXPECT_GE(changes.count(), 1);

    // A declined confirmation does nothing.
    dialogs.answer = false;
    // Empties the record of the removal toast, so the check at the end speaks for the declined run
    // alone.
    toasts.shown.clear();
    const int before = static_cast<int>(model->items().size());
    // Runs the flow directly, without the sheet, on Ada. The declined answer has to end it before
    // anything changes, so the number of rows stays the same and no toast appears.
    runTask(runMemberActionFlow(screen, screen->detail(), MemberAction::Kind::Remove,
                                model->items()[rowOf(screen, extraAdminId)].row.member),
            kLong);
    EXPECT_EQ(model->items().size(), before);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

}  // namespace
