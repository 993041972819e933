// The "Join requests" page on the router against the reference server: its
// states (spinner, error with Retry, list, empty), the heading, the lock
// notice and its live change, the rows' names and deleted avatars, Approve
// and Reject through to their toasts and refusals, Load more, closing, and
// renders in both languages and themes.
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/groups/views/group_invite_join_sheet.h"
#include "lib/groups/views/group_join_requests_screen.h"
#include "tests/groups/join_requests_fixture.h"

#include <QDir>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Joins two bases: JoinRequestsTest supplies the server, the users and the request helpers, while
// RouterWindow supplies the window and router the page is pushed on. Each test files its requests
// first, then builds a detail view model with detailFor, then opens the page over it.
class JoinRequestsScreenTest : public JoinRequestsTest, protected RouterWindow {
protected:
    void SetUp() override
    {
        // The base goes first, because the window and the choice of side build on what it sets up.
        // The light theme is applied before the window opens, so each test starts from the same
        // look.
        JoinRequestsTest::SetUp();
        applyAppTheme(Brightness::Light);
        openRouterWindow();
        // Olive is the default side. A test that switches sides must name sides[kOwner] when it
        // needs her services again.
        useSide(kOwner);
    }

    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: pages leave the router and outstanding
        // work settles while the window and the server fixture still exist. The theme is reset
        // because a test may have ended in dark.
        popRouterPages();
        settle();
        closeRouterWindow();
        applyAppTheme(Brightness::Light);
        JoinRequestsTest::TearDown();
    }

    // Olive's view of the group, refreshed from the server.
    std::shared_ptr<GroupDetailViewModel> detailFor(const QString& groupId)
    {
        // The qualified name is needed, since this one-argument version hides the two-argument one
        // in the base class.
        return JoinRequestsTest::detailFor(kOwner, groupId);
    }

    // Pushes the page and waits for its first load to end.
    GroupJoinRequestsScreen* open(const std::shared_ptr<GroupDetailViewModel>& detail)
    {
        // The route takes its arguments as a QVariant holding both the group as it stands now and
        // the view model it came from. The page follows later changes, such as the lock, through
        // that view model.
        GroupJoinRequestsArgs args;
        args.group = detail->group();
        args.detail = detail;
        // What push returns is kept in the fixture's pending list, so it outlives this function
        // while the page is still open.
        pending.emplace_back(router->push(QStringLiteral("/group-join-requests"), QVariant::fromValue(args)));
        GroupJoinRequestsScreen* screen = top<GroupJoinRequestsScreen>();
        // With no such page on top the result is null, so callers check it with ASSERT_NE before
        // using it.
        if (screen) {
            EXPECT_TRUE(waitUntil([&] { return !screen->viewModel()->loading(); }, kGroupWait));
        }
        // Lets events already queued by the finished load run, so callers look at a page that has
        // caught up with its view model.
        QCoreApplication::processEvents();
        return screen;
    }

    // Names come in the order the rows are shown, so comparing the result with a list checks the
    // order as well as the text.
    static QStringList namesOf(GroupJoinRequestsScreen* screen)
    {
        QStringList names;
        for (GroupJoinRequestRow* row : screen->rows())
            names << row->nameText();
        return names;
    }

    // Before any toast the index is -1, and value() then gives an empty string where operator[]
    // would be out of range.
    QString lastToast() const { return toasts.shown.value(toasts.shown.size() - 1); }
};

TEST_F(JoinRequestsScreenTest, RendersInBothLanguagesAndThemes)
{
    const QString groupId = addApprovalGroup();
    // Three users for the name fallback: an empty display name gives way to the nickname "nicky",
    // blanks in both fields leave the bare user id, and a deleted account shows its id too.
    const QJsonObject seeded = world.seed(QJsonObject{
        {"users", QJsonArray{QJsonObject{{"displayName", ""}, {"nickname", "nicky"}},
                             QJsonObject{{"displayName", " "}, {"nickname", " "}}, QJsonObject{{"deleted", true}}}}});
    const QJsonArray users = seeded.value("users").toArray();
    const QString nickOnly = users[0].toString();
    const QString bare = users[1].toString();
    const QString deleted = users[2].toString();
    fileRequests(groupId, {caraId, nickOnly, bare, deleted});
    auto detail = detailFor(groupId);

    // One row per render: the setup, the file to save and the texts expected. The link field is
    // the ending of the icon's file name, which changes with the theme and not with the language.
    struct Shot {
        const char* language;
        Brightness brightness;
        const char* file;
        const char* title;
        const char* heading;
        const char* detailPrefix;
        const char* approve;
        const char* reject;
        const char* link;
    };
    const Shot shots[] = {
        {"en", Brightness::Light, "join_requests_en_light.png", "Join requests", "Crew · 4 awaiting review",
         "Invite link · ", "Approve", "Reject", "light"},
        {"en", Brightness::Dark, "join_requests_en_dark.png", "Join requests", "Crew · 4 awaiting review",
         "Invite link · ", "Approve", "Reject", "dark"},
        {"zh", Brightness::Light, "join_requests_zh_light.png", "入群申请", "Crew · 待审核 4", "邀请链接 · ", "同意",
         "拒绝", "light"},
        {"zh", Brightness::Dark, "join_requests_zh_dark.png", "入群申请", "Crew · 待审核 4", "邀请链接 · ", "同意",
         "拒绝", "dark"},
    };
    const QString folder = screenshotFolder();
    // All four renders share one detail view model and one set of requests. Language and theme are
    // set before the page is pushed, and the page is popped at the end, so each pass builds a new
    // one.
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        language(shot.language);
        applyAppTheme(shot.brightness);
        GroupJoinRequestsScreen* screen = open(detail);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), GroupJoinRequestsScreen::State::List);
        EXPECT_EQ(screen->page()->title(), QString::fromUtf8(shot.title));
        ASSERT_NE(screen->heading(), nullptr);
        EXPECT_EQ(screen->heading()->text(), QString::fromUtf8(shot.heading));
        EXPECT_EQ(screen->lockedNotice(), nullptr);
        // Four requests fit on the first page, so there is nothing more to load.
        EXPECT_EQ(screen->loadMoreButton(), nullptr);
        EXPECT_EQ(namesOf(screen), (QStringList{"Cara", "nicky", bare, deleted}));
        ASSERT_EQ(screen->rows().size(), 4);
        // Dividers stand only between rows: 4 rows give 3.
        EXPECT_EQ(screen->list()->dividerCount(), 3);
        for (GroupJoinRequestRow* row : screen->rows()) {
            EXPECT_TRUE(row->detailText().startsWith(QString::fromUtf8(shot.detailPrefix)));
            EXPECT_TRUE(row->linkIconPath().endsWith(QStringLiteral("_%1.svg").arg(shot.link)));
            EXPECT_EQ(row->approveButton()->text(), QString::fromUtf8(shot.approve));
            EXPECT_EQ(row->rejectButton()->text(), QString::fromUtf8(shot.reject));
            EXPECT_EQ(row->approveButton()->size(), QSize(56, 32));
            EXPECT_TRUE(row->approveButton()->isEnabled());
            EXPECT_EQ(row->avatar()->width(), 44);
        }
        // Row 3 is the deleted user, the last one filed. Row 0 is Cara, who guards against every
        // avatar getting the deleted look.
        EXPECT_EQ(screen->rows()[3]->avatar()->look(), UserAvatar::Look::Deleted);
        EXPECT_NE(screen->rows()[0]->avatar()->look(), UserAvatar::Look::Deleted);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        router->pop();
        QCoreApplication::processEvents();
    }
}

// The lock as the page reads it from the group's view model, also when it
// changes while the page is open; Approve while locked is refused here.
TEST_F(JoinRequestsScreenTest, LockNoticeFollowsTheGroup)
{
    const QString groupId = addApprovalGroup();
    const QStringList ids = fileRequests(groupId, {caraId, danId});
    // The lock is set on the server before the detail is fetched, so the page has it from its
    // first build.
    changeGroup(groupId, QJsonObject{{"locked", true}});
    auto detail = detailFor(groupId);
    ASSERT_TRUE(detail->group()->lockedAt);
    GroupJoinRequestsScreen* screen = open(detail);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->lockedNotice(), nullptr);
    EXPECT_EQ(screen->lockedNotice()->text(), "Join requests can't be approved while this group is locked.");
    ASSERT_EQ(screen->rows().size(), 2);
    // The lock blocks approval only: Approve is disabled with its label at half opacity, while
    // Reject stays usable.
    for (GroupJoinRequestRow* row : screen->rows()) {
        EXPECT_FALSE(row->approveButton()->isEnabled());
        EXPECT_DOUBLE_EQ(row->approveButton()->labelOpacity(), 0.5);
        EXPECT_TRUE(row->rejectButton()->isEnabled());
    }
    ASSERT_TRUE(window->grab().save(QDir(screenshotFolder()).filePath("join_requests_locked_en_light.png")));

    // Calls review directly with true for approve, because click() on a disabled button does
    // nothing. This reaches the check behind the button, which shows the toast and sends no POST.
    runTask(screen->review(screen->rows()[0]->request(), true), kGroupWait);
    EXPECT_EQ(lastToast(), "Join requests can't be approved while this group is locked.");
    EXPECT_TRUE(requestsOf("POST", reviewPath(groupId, ids[0], "approve")).isEmpty());

    changeGroup(groupId, QJsonObject{{"locked", false}});
    // Changing the group on the server is not enough here; the refresh brings the new lock state
    // into the view model, and the open page follows without being pushed again.
    runTask(detail->refresh(), kGroupWait);
    EXPECT_EQ(screen->lockedNotice(), nullptr);
    for (GroupJoinRequestRow* row : screen->rows())
        EXPECT_TRUE(row->approveButton()->isEnabled());
    changeGroup(groupId, QJsonObject{{"locked", true}});
    runTask(detail->refresh(), kGroupWait);
    EXPECT_NE(screen->lockedNotice(), nullptr);
    for (GroupJoinRequestRow* row : screen->rows())
        EXPECT_FALSE(row->approveButton()->isEnabled());
}

TEST_F(JoinRequestsScreenTest, ReviewsThroughTheButtons)
{
    const QString groupId = addApprovalGroup();
    const QStringList ids = fileRequests(groupId, {caraId, danId, memberId});
    auto detail = detailFor(groupId);
    GroupJoinRequestsScreen* screen = open(detail);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->rows().size(), 3);

    // A refusal: the trimmed message, the row kept with its buttons enabled again.
    answer("POST", reviewPath(groupId, ids[0], "approve"), 409, QJsonObject{{"message", " Already handled "}});
    screen->rows()[0]->approveButton()->click();
    // The running number of toasts marks the progress of this test, from 1 to 5, so each step must
    // add exactly one before the next begins.
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 1; }, kGroupWait));
    EXPECT_EQ(lastToast(), "Already handled");
    ASSERT_EQ(screen->rows().size(), 3);
    EXPECT_TRUE(screen->rows()[0]->approveButton()->isEnabled());
    EXPECT_TRUE(screen->rows()[0]->rejectButton()->isEnabled());

    // A second row while the first waits on the server: the generic toast, nothing sent.
    holdOnce("POST", reviewPath(groupId, ids[0], "approve"), 500);
    screen->rows()[0]->approveButton()->click();
    // Waits until the review is under way, so that the next click surely falls within the 500 ms
    // during which the server holds the first answer.
    ASSERT_TRUE(waitUntil([&] { return screen->viewModel()->reviewingId().has_value(); }, kGroupWait));
    EXPECT_FALSE(screen->rows()[0]->approveButton()->isEnabled());
    EXPECT_FALSE(screen->rows()[0]->rejectButton()->isEnabled());
    EXPECT_TRUE(screen->rows()[1]->approveButton()->isEnabled()) << "only the row under review waits";
    screen->rows()[1]->approveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 2; }, kGroupWait));
    EXPECT_EQ(lastToast(), "Something went wrong. Please try again.");
    // Toast 2 was the refusal of the second row, raised while the first was still held. Toast 3 is
    // the held approval coming through, so the refusal did not disturb it.
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 3; }, kGroupWait));
    EXPECT_EQ(lastToast(), "Join request approved");
    EXPECT_TRUE(requestsOf("POST", reviewPath(groupId, ids[1], "approve")).isEmpty());
    // Cara's row leaves after the approval, and the heading drops from 3 to 2. Dan is still listed
    // because his click sent nothing.
    EXPECT_EQ(namesOf(screen), (QStringList{"Dan", "Mia"}));
    EXPECT_EQ(screen->heading()->text(), "Crew · 2 awaiting review");

    // In Chinese, Reject, then the last one: the empty view and 0.
    language("zh");
    // Rows are read afresh for each click because the list moves up: rows()[0] is Dan here and Mia
    // at the next click.
    screen->rows()[0]->rejectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 4; }, kGroupWait));
    EXPECT_EQ(lastToast(), "已拒绝入群申请");
    screen->rows()[0]->approveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 5; }, kGroupWait));
    EXPECT_EQ(lastToast(), "已同意入群申请");
    EXPECT_TRUE(screen->rows().isEmpty());
    ASSERT_NE(screen->emptyView(), nullptr);
    EXPECT_EQ(screen->emptyView()->text(), "暂无待审核的入群申请");
    EXPECT_EQ(screen->heading()->text(), "Crew · 待审核 0");
    EXPECT_EQ(screen->page()->title(), "入群申请") << "the page follows the language";
    ASSERT_TRUE(window->grab().save(QDir(screenshotFolder()).filePath("join_requests_empty_zh_light.png")));
}

TEST_F(JoinRequestsScreenTest, ErrorRetryAndLoadMore)
{
    const QString groupId = addApprovalGroup();
    QStringList outsiders;
    // 51 askers are one more than the first page of 50 holds. The padding to two digits gives
    // names from "Asker 00" to "Asker 50".
    for (int i = 0; i < 51; ++i)
        outsiders << QStringLiteral("Asker %1").arg(i, 2, 10, QChar(u'0'));
    fileRequests(groupId, world.addUsers(outsiders));
    auto detail = detailFor(groupId);

    // The first page fails, late enough to see the spinner first.
    admin.addRule(
        scope,
        QJsonObject{{"method", "GET"},
                    {"path", listPath(groupId)},
                    {"times", 1},
                    {"delayMs", 300},
                    {"respond", QJsonObject{{"status", 503},
                                            {"body", QJsonObject{{"code", "DOWN"}, {"message", "Service down"}}}}}});
    // The page is pushed by hand here, since open() waits for the load to end and the spinner
    // would be gone by then.
    GroupJoinRequestsArgs args;
    args.group = detail->group();
    args.detail = detail;
    pending.emplace_back(router->push(QStringLiteral("/group-join-requests"), QVariant::fromValue(args)));
    GroupJoinRequestsScreen* screen = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (screen = qobject_cast<GroupJoinRequestsScreen*>(router->topPage())) != nullptr; }, kGroupWait));
    // This holds only while the first answer is delayed by 300 ms, so it is checked as soon as the
    // page is on top.
    EXPECT_EQ(screen->state(), GroupJoinRequestsScreen::State::Loading);
    ASSERT_TRUE(waitUntil([&] { return screen->state() == GroupJoinRequestsScreen::State::Error; }, kGroupWait));
    ASSERT_NE(screen->errorView(), nullptr);
    // The error view shows the message from the 503 body, not a generic text.
    EXPECT_EQ(screen->errorView()->text(), "Service down");
    EXPECT_EQ(screen->errorView()->retryButton()->text(), "Retry");

    // The failure rule applies one time only, so this second request gets the real list.
    screen->errorView()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 50; }, kGroupWait));
    // The heading counts all 51 waiting requests although only 50 rows are loaded.
    EXPECT_EQ(screen->heading()->text(), "Crew · 51 awaiting review");
    ASSERT_NE(screen->loadMoreButton(), nullptr);
    EXPECT_EQ(screen->loadMoreButton()->text(), "Load more");
    EXPECT_EQ(screen->loadMoreSpinner(), nullptr);

    // Matching on cursor 50 delays only the request for the second page, which leaves time to see
    // the button in its loading state.
    holdOnce("GET", listPath(groupId), 300, QJsonObject{{"cursor", "50"}});
    screen->loadMoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->viewModel()->loadingMore(); }, kGroupWait));
    // While more is loading the button stays in place but disabled, so a second click can't ask
    // for the same page, and the spinner appears.
    ASSERT_NE(screen->loadMoreButton(), nullptr);
    EXPECT_FALSE(screen->loadMoreButton()->isEnabled());
    EXPECT_NE(screen->loadMoreSpinner(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 51; }, kGroupWait));
    // The second page brings the last row, 50 + 1 = 51, and with nothing left the button goes
    // away.
    EXPECT_EQ(screen->loadMoreButton(), nullptr);
}

// Olive has the page open; outsiders Cara and Dan ask through the invite
// sheet on clients of their own and admin Adam reviews elsewhere: the page
// reloads on each event of its group. Closing it disposes its own view model
// only, and the count refresh the info page then runs asks the first page.
TEST_F(JoinRequestsScreenTest, LiveReloadAndClosing)
{
    const QString groupId = addApprovalGroup();
    const QString otherGroup = addApprovalGroup();
    const InviteLink link = runTask(sides[kOwner].groups->getInviteLink(groupId), kGroupWait);
    // Connected before the page opens and before anyone asks, so that no event of this group is
    // missed.
    connectSocket(kOwner);
    auto detail = detailFor(groupId);
    GroupJoinRequestsScreen* screen = open(detail);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->emptyView(), nullptr);

    for (int side : {kCara, kDan}) {
        SCOPED_TRACE(side);
        useSide(side);
        GroupInviteJoinSheet::Inputs inputs;
        // The code is the part of the link after its last slash: a link ending in "/abc" gives
        // "abc".
        inputs.code = link.url.section(QLatin1Char('/'), -1);
        GroupInviteJoinSheet sheet(inputs);
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }, kGroupWait));
        auto* join = sheet.findChild<QPushButton*>("groupInviteSheetButton");
        ASSERT_NE(join, nullptr);
        join->click();
        ASSERT_TRUE(waitUntil([&] { return sheet.note() == GroupInviteJoinSheet::Note::Pending; }, kGroupWait));
        settle();
    }
    // Two rows alone are not enough: each request raises its own event, so a reload may still be
    // running when the second row appears.
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2 && !screen->viewModel()->loading(); }, kGroupWait));
    const QStringList names = namesOf(screen);
    // Compared as sets, so the test does not depend on which of the two comes first.
    EXPECT_EQ((QSet<QString>{names.begin(), names.end()}), (QSet<QString>{"Cara", "Dan"}));
    EXPECT_EQ(screen->heading()->text(), "Crew · 2 awaiting review");

    QString caraRequest;
    // Finds the request by its user for the same reason: Cara may be in either row.
    for (GroupJoinRequestRow* row : screen->rows()) {
        if (row->request().user.id == caraId)
            caraRequest = row->request().id;
    }
    runTask(sides[kAdmin].groups->approveJoinRequest(groupId, "en", caraRequest), kGroupWait);
    ASSERT_TRUE(waitUntil([&] { return namesOf(screen) == QStringList{"Dan"}; }, kGroupWait));
    EXPECT_EQ(screen->heading()->text(), "Crew · 1 awaiting review");

    // Another group's event reaches Olive's client and reloads nothing here.
    settle();
    QObject context;
    int updates = 0;
    // Listening on Olive's own client proves that the event arrived. Without that, an unchanged
    // request count could just mean it was still on its way.
    sides[kOwner].client->chat->joinRequestUpdatedStream(&context, [&updates](const QJsonObject&) { ++updates; });
    const int settled = listRequests(groupId);
    const QString elsewhere = fileRequests(otherGroup, {caraId}).value(0);
    runTask(sides[kAdmin].groups->rejectJoinRequest(otherGroup, "en", elsewhere), kGroupWait);
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }, kGroupWait));
    settle();
    EXPECT_EQ(listRequests(groupId), settled);

    // This shared pointer keeps the view model alive after the screen is gone, so that its
    // disposed state can still be asked for.
    const std::shared_ptr<GroupJoinRequestsViewModel> model = screen->viewModel();
    // A QPointer turns null when its object is destroyed, which makes the end of the screen
    // something the test can wait for.
    QPointer<GroupJoinRequestsScreen> shown(screen);
    screen->page()->goBack();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Widgets given to deleteLater are not surely deleted by events processed in a nested
            // loop, so their deferred deletes are sent explicitly on each poll.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        kGroupWait));
    settle();
    EXPECT_TRUE(model->isDisposed());
    // The detail view model was handed to the page from outside, so it must go on working after
    // the page closes.
    EXPECT_FALSE(detail->isDisposed());
    const int before = listRequests(groupId);
    runTask(detail->refreshJoinRequestCount(), kGroupWait);
    // The refresh costs exactly one list request, and the count of 1 is Dan, who is still waiting
    // after Cara's approval.
    EXPECT_EQ(listRequests(groupId), before + 1);
    EXPECT_EQ(detail->pendingJoinRequestCount(), 1);
}

}  // namespace
}  // namespace quillo::testing
