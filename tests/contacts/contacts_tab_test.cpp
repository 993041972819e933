/*
 * Drives the contacts tab as a user would, inside a real router window and against the test
 * server, then checks its rows, requests, toasts, pages and rendered images. The fixture swaps the
 * app's global animation clock, dialogs, toasts and router for scripted ones and puts them back
 * afterwards. A typical test seeds friends, adds server rules, calls openTab(), acts, and waits on
 * the view model or on the tab's counter of finished loads. Two tests at the end check the group
 * row and the request card without a server.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/clock.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/contacts/views/contacts_group_row.h"
#include "lib/contacts/views/contacts_list_model.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/contacts_tab.h"
#include "lib/contacts/views/friend_requests_preview.h"
#include "lib/contacts/views/friend_row_menu.h"
#include "lib/contacts/views/report_sheet.h"
#include "lib/contacts/views/user_profile_page.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
// The limit for waits that depend on the server. A wait ends as soon as its condition holds, so
// the full time is spent only on a failure.
constexpr auto kLong = std::chrono::seconds(15);
const QString kFriends = QStringLiteral("/api/friends");

// Answers each confirmation at once with the current value of answer and keeps the request, so a
// test can read its title and labels afterwards. Notices sent through inform() are dismissed
// without being recorded.
class ScriptedDialogs : public DialogHooks {
public:
    bool answer = true;
    QList<ConfirmDialogRequest> asked;
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked << request;
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// Takes the place of the permission service's pause and finishes at once, so no test waits in real
// time for it.
QCoro::Task<void> noPause(std::chrono::milliseconds)
{
    co_return;
}

// The scripted platform with a hook that runs while the microphone is read.
class HookedPermissionBackend : public ScriptedPermissionBackend {
public:
    std::function<void()> whileAsked;
    QCoro::Task<std::optional<PermissionStatus>> status(Permission permission) override
    {
        // The hook runs before the reading starts, so whatever it changes is already in place when
        // the caller resumes with the permission's status.
        if (whileAsked)
            whileAsked();
        auto reading = ScriptedPermissionBackend::status(permission);
        co_return co_await std::move(reading);
    }
};

class ContactsTabTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        useLanguage("en");
        applyAppTheme(Brightness::Light);
        // Animations move only when a test advances this clock, which lets a test stop one
        // halfway.
        animations = std::make_shared<ManualAnimationClock>();
        setAppAnimationClock(animations);
        ToastController::instance().resetForTesting();
        // The presenter, the dialog hooks and the router hooks are global pointers to members of
        // this fixture. TearDown has to clear them, or the next test would reach destroyed
        // objects.
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new AppRouter(window.get());
        // No address is ever redirected, so the page a test opens is the page it gets.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        installContactsRoutes(*router);
        installCallsRoutes(*router);
        setRouterHooks(router);
        // An empty page lies at the bottom, so popping the tab still leaves the router a page to
        // show. The task of each push is kept for as long as its page may be open.
        pushes.push_back(router->pushPage(new QWidget()));
        permissions = std::make_shared<PermissionService>(backend, &noPause);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The flag is shared by the whole process, and a test that stopped early may have left it
        // set.
        inCallNotifier().setValue(false);
        // The window goes first, taking the router and its pages with it while the dialogs, toasts
        // and view models they use still exist. The base class disposes the view models last.
        window.reset();
        pushes.clear();
        setRouterHooks(nullptr);
        setDialogHooks(nullptr);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setAppAnimationClock(nullptr);
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    // Adds a server rule that can delay as well as answer. With status 0 no answer is put in the
    // rule, so the request gets its ordinary answer, only later: status 0 with 600 ms holds a real
    // load open for 600 ms. The rule serves one request unless times says otherwise.
    void rule(const QString& method, const QString& path, int status, const QJsonValue& body, int delayMs = 0,
              int times = 1)
    {
        QJsonObject r{{"method", method}, {"path", path}, {"times", times}};
        if (delayMs > 0)
            r.insert("delayMs", delayMs);
        if (status > 0)
            r.insert("respond", QJsonObject{{"status", status}, {"body", body}});
        admin.addRule(scope, r);
    }
    int requestCount(const QString& method, const QString& path)
    {
        // The log holds requests of every method for the path, so they are told apart here. It
        // covers the whole test so far, which is why callers mostly compare a count before and
        // after a step.
        int count = 0;
        for (const QJsonValue& request : requestsTo(path))
            count += request.toObject().value("method").toString() == method ? 1 : 0;
        return count;
    }
    // Alice's tab, shown as the router's page, once its first load ended.
    ContactsTab* openTab(bool waitForLoad = true)
    {
        // Each call makes a new view model and a new tab, and vm and tab then point to the newest
        // ones. Earlier tabs stay below it in the router.
        vm = newContacts(*alice);
        ContactsTabServices services;
        services.viewModel = vm;
        services.permissions = permissions;
        services.users = std::make_shared<UsersRepository>(alice->api);
        // The pages behind these two entries are blank, since the tests look only at the router's
        // depth and at the reload that follows.
        services.addFriendPage = [] { return new QWidget(); };
        services.friendRequestsPage = [] { return new QWidget(); };
        tab = new ContactsTab(services);
        pushes.push_back(router->pushPage(tab));
        QCoreApplication::processEvents();
        // A failed load counts as finished too, so a test can open the tab straight into its error
        // state.
        if (waitForLoad) {
            EXPECT_TRUE(waitUntil([&] { return tab->loadsFinished() >= 1; }, kLong));
        }
        drainEvents();
        return tab;
    }
    // The list as it reads: "P:name" (preview), "R:name", "H:key", "E" (empty).
    QStringList items() const
    {
        QStringList out;
        ContactsListModel* model = tab->listModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            const ContactsListModel::Item& item = model->itemAt(i);
            switch (item.kind) {
            // The name is the one the row displays, in which a remark wins: Amy with the remark
            // Zed reads "R:Zed".
            case ContactsListModel::Kind::Preview: out << QStringLiteral("P:") + userDisplayName(item.user); break;
            case ContactsListModel::Kind::Row: out << QStringLiteral("R:") + userDisplayName(item.user); break;
            case ContactsListModel::Kind::Header: out << QStringLiteral("H:") + item.key; break;
            case ContactsListModel::Kind::Empty: out << QStringLiteral("E"); break;
            }
        }
        return out;
    }
    // The items without the customer-service rows, which depend on what the server has seeded.
    // Call rememberServiceRows() after the load first, or nothing is filtered. The match is by
    // text, so a friend named like a service contact would drop out as well.
    QStringList friendItems() const
    {
        QStringList out;
        for (const QString& item : items())
            if (!serviceNames.contains(item))
                out << item;
        return out;
    }
    void rememberServiceRows()
    {
        // The entries carry the "R:" prefix of items(), so they can match rows but no header or
        // preview.
        serviceNames.clear();
        for (const UserSummary& user : vm->customerServiceContacts())
            serviceNames << QStringLiteral("R:") + userDisplayName(user);
    }
    std::optional<UserSummary> rowOf(const QString& id) const
    {
        // A negative row means the user is not listed. The user is returned by value, so a test
        // can keep using it after its row has gone.
        const int row = tab->listModel()->rowOfUser(id);
        if (row < 0)
            return std::nullopt;
        return tab->listModel()->itemAt(row).user;
    }
    void saveRender(const QString& name)
    {
        drainEvents();
        const QImage image = window->grab().toImage();
        // The size is checked on every render, so a test that resizes the window has to restore it
        // before saving an image.
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(name)));
    }
    // Searches go to the same path and are counted too, so this equals the number of full loads
    // only while nothing is searched.
    int friendsLoads() { return requestCount("GET", kFriends); }

    RecordingToasts toasts;
    ScriptedDialogs dialogs;
    std::shared_ptr<HookedPermissionBackend> backend = std::make_shared<HookedPermissionBackend>();
    std::shared_ptr<PermissionService> permissions;
    std::shared_ptr<ManualAnimationClock> animations;
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    std::shared_ptr<ContactsViewModel> vm;
    // Belongs to the router's page once pushed. After that page is popped the tab is deleted, and
    // this pointer must not be used.
    ContactsTab* tab = nullptr;
    std::vector<QCoro::Task<QVariant>> pushes;
    QStringList serviceNames;
};

TEST_F(ContactsTabTest, SectionsIndexAndCustomerServiceRows)
{
    // The names cover the ways a section is chosen: a lower-case letter, a symbol, a digit, an
    // accented letter, a Chinese character, an emoji, a remark and a customer-service friend.
    // Later checks use their positions, 7 for Amy and 8 for the help desk.
    const QStringList ids = addUsers(QJsonArray{
        QJsonObject{{"displayName", "amber"}},
        QJsonObject{{"displayName", "Bo Hill"}},
        QJsonObject{{"displayName", "张三"}},
        QJsonObject{{"displayName", "#tag"}},
        QJsonObject{{"displayName", "1st"}},
        QJsonObject{{"displayName", "éclair"}},
        QJsonObject{{"displayName", "😀 fun"}},
        QJsonObject{{"displayName", "Amy"}},
        QJsonObject{{"displayName", "Tab Help Desk"}, {"isCustomerService", true}},
    });
    // Only Amy gets a remark, set from Alice's side, which moves her from section A to section Z.
    for (int i = 0; i < ids.size(); ++i)
        befriend(aliceId, ids[i], i == 7 ? QJsonValue(QStringLiteral("Zed")) : QJsonValue());
    openTab();
    rememberServiceRows();
    ASSERT_TRUE(serviceNames.contains(QStringLiteral("R:Tab Help Desk")));
    const QStringList all = items();
    EXPECT_EQ(all.mid(0, serviceNames.size()), serviceNames) << "the customer-service rows come first";
    int deskRows = 0;
    // The help desk is both a friend and a service contact, so it could turn up twice. The kind is
    // tested first because only then is the item's user read.
    for (int i = 0; i < tab->listModel()->rowCount(); ++i)
        if (tab->listModel()->itemAt(i).kind == ContactsListModel::Kind::Row)
            deskRows += tab->listModel()->itemAt(i).user->id == ids[8] ? 1 : 0;
    EXPECT_EQ(deskRows, 1) << "a customer-service friend is listed once";
    EXPECT_TRUE((*rowOf(ids[8]))->isCustomerService);
    // A header is the first character in upper case, so "éclair" stands under É, while "1st" and
    // "#tag" keep their own sections. The headers follow character order: #, 1, the Latin letters,
    // É, 张, and last the emoji, which stays whole although it takes two UTF-16 units.
    EXPECT_EQ(friendItems(),
              (QStringList{"H:#", "R:#tag", "H:1", "R:1st", "H:A", "R:amber", "H:B", "R:Bo Hill", "H:Z", "R:Zed", "H:É",
                           "R:éclair", "H:张", "R:张三", QString::fromUtf8("H:😀"), QString::fromUtf8("R:😀 fun")}));
    // The remark names the row; the user's own name stays for the avatar.
    const std::optional<UserSummary> amy = rowOf(ids[7]);
    ASSERT_TRUE(amy);
    EXPECT_EQ(userProfileName(*amy), QStringLiteral("Amy"));
    for (const QString& entry : contactIndexEntries()) {
        // Of the sections above, only #, A, B and Z light up an entry. The sections 1, É, 张 and
        // the emoji light up none.
        const bool active = entry == QLatin1String("#") || entry == QLatin1String("A") || entry == QLatin1String("B") ||
                            entry == QLatin1String("Z");
        EXPECT_EQ(tab->indexColumn()->isActive(entry), active) << entry.toStdString();
    }
    EXPECT_TRUE(tab->indexColumn()->isVisible());
    EXPECT_GE(tab->indexColumn()->geometry().right(), tab->list()->geometry().right() - 30)
        << "the index lies over the list's right edge";
    EXPECT_EQ(tab->requestsTile()->subtitle(), QStringLiteral("0 new requests"));
    EXPECT_TRUE(tab->requestsTile()->badge().isEmpty());
    EXPECT_EQ(tab->groupsTile()->subtitle(), QStringLiteral("0 groups"));
    // The status texts.
    EXPECT_EQ(contactRowStatus(*amy, false), QStringLiteral("Offline"));
    // The second argument asks for the Chinese text, whatever language the app is set to.
    EXPECT_EQ(contactRowStatus((*amy).copyWith({.online = true}), true), QStringLiteral("当前在线"));

    const struct {
        const char* language;
        Brightness theme;
    } renders[] = {
        {"en", Brightness::Light}, {"zh", Brightness::Dark}, {"en", Brightness::Dark}, {"zh", Brightness::Light}};
    // The same open tab is switched each time, so the images also show that texts and colours
    // follow a change without a reload.
    for (const auto& r : renders) {
        useLanguage(r.language);
        applyAppTheme(r.theme);
        saveRender(QStringLiteral("contacts_tab_sections_%1_%2.png")
                       .arg(QLatin1String(r.language), r.theme == Brightness::Dark ? "dark" : "light"));
    }
    useLanguage("en");
    EXPECT_EQ(tab->groupsTile()->title(), QStringLiteral("Groups"));
}

TEST_F(ContactsTabTest, AnIndexEntryScrollsItsHeaderIntoViewIn200Ms)
{
    // Thirty rows under A push section M out of view, and ten rows under Z leave something below
    // it to scroll through. The two-digit numbers keep the names in the order they were added.
    QJsonArray users;
    for (int i = 0; i < 30; ++i)
        users.append(QJsonObject{{"displayName", QStringLiteral("Al %1").arg(i, 2, 10, QLatin1Char('0'))}});
    users.append(QJsonObject{{"displayName", "Mia"}});
    for (int i = 0; i < 10; ++i)
        users.append(QJsonObject{{"displayName", QStringLiteral("Zoe %1").arg(i)}});
    for (const QString& id : addUsers(users))
        befriend(aliceId, id);
    openTab();
    QScrollBar* bar = tab->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(tab->scrollToSection(QStringLiteral("Q"))) << "no such section";
    const QRect entry = tab->indexColumn()->entryRect(QStringLiteral("M"));
    // The click goes through the column itself, so its hit test is covered along with the
    // scrolling.
    QTest::mouseClick(tab->indexColumn(), Qt::LeftButton, {}, entry.center());
    // The scroll takes 200 ms, so after 100 ms it must have started, and after the next 100 ms it
    // must have gone further and ended.
    animations->advance(100);
    const int halfway = bar->value();
    EXPECT_GT(halfway, 0);
    animations->advance(100);
    const QModelIndex header = tab->listModel()->index(tab->listModel()->headerRow(QStringLiteral("M")));
    EXPECT_GT(bar->value(), halfway);
    // When too few rows follow the header, the bar stops at its maximum before the header can
    // reach the top, and that end counts as well.
    EXPECT_TRUE(bar->value() == bar->maximum() || tab->list()->visualRect(header).top() == 0)
        << "the header reached the top";
    // An inactive entry does nothing.
    const int before = bar->value();
    QTest::mouseClick(tab->indexColumn(), Qt::LeftButton, {},
                      tab->indexColumn()->entryRect(QStringLiteral("Q")).center());
    animations->advance(200);
    EXPECT_EQ(bar->value(), before);
    saveRender(QStringLiteral("contacts_tab_index_en_light.png"));
}

TEST_F(ContactsTabTest, ListAreaStates)
{
    // Nothing at all: the empty text (a separate scope gives no service rows only when none are seeded).
    rule("GET", QStringLiteral("/api/users/customer-service"), 200, QJsonArray());
    openTab();
    EXPECT_EQ(items(), QStringList{"E"});
    EXPECT_FALSE(tab->indexColumn()->isVisible());
    // The stack shows the page that holds the list, not the list itself, so the comparison is with
    // the list's parent.
    EXPECT_EQ(tab->states()->currentWidget(), tab->list()->parentWidget());
    saveRender(QStringLiteral("contacts_tab_empty_en_light.png"));
    useLanguage("zh");
    applyAppTheme(Brightness::Dark);
    saveRender(QStringLiteral("contacts_tab_empty_zh_dark.png"));
    useLanguage("en");
    applyAppTheme(Brightness::Light);

    // Every load shows the skeleton.
    befriend(aliceId, bobId);
    // The delay keeps this load open long enough for the skeleton to be seen. The answer itself is
    // the ordinary one, so Bob's row appears after it.
    rule("GET", kFriends, 0, {}, 600);
    // The load runs from this call on, and its task is kept so that it can be awaited once the
    // skeleton has been checked.
    auto loading = vm->load();
    ASSERT_TRUE(waitUntil([&] { return vm->loading(); }));
    EXPECT_EQ(tab->states()->currentWidget(), tab->skeleton());
    runTask(std::move(loading), kLong);
    EXPECT_TRUE(items().contains(QStringLiteral("R:Bob")));
    EXPECT_FALSE(tab->retryUnderList()->isVisible());

    // An error with rows: the rows and Retry under them.
    rule("GET", kFriends, 500, QJsonObject{{"message", "down"}});
    // A load that fails must keep the rows of the last one that succeeded.
    runTask(vm->load(), kLong);
    drainEvents();
    EXPECT_TRUE(items().contains(QStringLiteral("R:Bob")));
    EXPECT_TRUE(tab->retryUnderList()->isVisible());
    EXPECT_EQ(tab->retryUnderList()->text(), QStringLiteral("Retry"));
    saveRender(QStringLiteral("contacts_tab_retry_rows_en_light.png"));
    // Both counters are read before the click. The failing rule served only one request, so Retry
    // gets the ordinary answer, and exactly one more request must be logged.
    const int loads = friendsLoads();
    const int finished = tab->loadsFinished();
    QTest::mouseClick(tab->retryUnderList(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tab->loadsFinished() > finished; }, kLong));
    EXPECT_FALSE(vm->errorKey());
    EXPECT_EQ(friendsLoads(), loads + 1);
    EXPECT_FALSE(tab->retryUnderList()->isVisible());

    // Pull-to-refresh: a drag down of 64 px at the top reloads once.
    QWidget* viewport = tab->list()->viewport();
    const int pulled = tab->loadsFinished();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
    // The move event is built by hand because it has to report the left button as held. From y 20
    // to y 100 the pull is 80 pixels, more than the 64 needed.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), viewport->mapToGlobal(QPointF(200, 100)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    // The second move repeats the position past the limit, and the pull must still cause a single
    // load.
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_TRUE(waitUntil([&] { return tab->loadsFinished() == pulled + 1; }, kLong));
    drainEvents();
    // The count is checked again after the events are drained, since a second load could have
    // finished just after the wait ended.
    EXPECT_EQ(tab->loadsFinished(), pulled + 1) << "one load per pull";
}

TEST_F(ContactsTabTest, AnErrorWithNoRowShowsOnlyRetry)
{
    // Both sources of rows have to fail. If only the friends request did, service contacts could
    // still fill the list and Retry would appear under them instead.
    rule("GET", kFriends, 500, QJsonObject{{"message", "down"}});
    rule("GET", QStringLiteral("/api/users/customer-service"), 500, QJsonObject{{"message", "down"}});
    openTab();
    ASSERT_TRUE(vm->errorKey());
    EXPECT_EQ(tab->states()->currentWidget(), tab->retryOnly()->parentWidget());
    EXPECT_EQ(tab->retryOnly()->text(), QStringLiteral("Retry"));
    applyAppTheme(Brightness::Dark);
    saveRender(QStringLiteral("contacts_tab_retry_en_dark.png"));
    applyAppTheme(Brightness::Light);
    useLanguage("zh");
    // The label follows the language while the error is still shown, with no new load in between.
    EXPECT_EQ(tab->retryOnly()->text(), QStringLiteral("重试"));
    saveRender(QStringLiteral("contacts_tab_retry_zh_light.png"));
    useLanguage("en");
    befriend(aliceId, bobId);
    // Each failing rule has served its one request by now, so this load succeeds and finds the
    // friendship seeded just before.
    QTest::mouseClick(tab->retryOnly(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return items().contains(QStringLiteral("R:Bob")); }, kLong));
    EXPECT_EQ(tab->states()->currentWidget(), tab->list()->parentWidget());
}

TEST_F(ContactsTabTest, CountsOfRequestsAndGroups)
{
    QJsonArray requests;
    // With 120 requests the badge stops at "99+" while the subtitle gives the full number. The
    // rule answers with made-up senders, so no users have to be seeded for them.
    for (int i = 0; i < 120; ++i)
        requests.append(QJsonObject{{"id", QStringLiteral("r%1").arg(i)},
                                    {"status", "PENDING"},
                                    {"sender", QJsonObject{{"id", QStringLiteral("u%1").arg(i)},
                                                           {"displayName", QStringLiteral("Sender %1").arg(i)}}},
                                    {"receiver", QJsonObject{{"id", aliceId}, {"displayName", "Alice"}}}});
    rule("GET", QStringLiteral("/api/friends/requests"), 200, requests);
    openTab();
    EXPECT_EQ(tab->requestsTile()->badge(), QStringLiteral("99+"));
    EXPECT_EQ(tab->requestsTile()->subtitle(), QStringLiteral("120 new requests"));
    EXPECT_EQ(tab->groupsTile()->subtitle(), QStringLiteral("0 groups"));
    ASSERT_TRUE(tab->preview());
    // Only the first pending request is previewed, and it stands before every other item.
    EXPECT_EQ(items().value(0), QStringLiteral("P:Sender 0"));
    useLanguage("zh");
    EXPECT_EQ(tab->requestsTile()->subtitle(), QStringLiteral("120 个新请求"));
    EXPECT_EQ(tab->groupsTile()->subtitle(), QStringLiteral("0 个群组"));
    saveRender(QStringLiteral("contacts_tab_preview_zh_light.png"));
    applyAppTheme(Brightness::Dark);
    useLanguage("en");
    saveRender(QStringLiteral("contacts_tab_preview_en_dark.png"));
}

// A request preview above letter sections: the card keeps the tiles' side
// margins and stays clear of the index column, whose letters never cover
// Accept; the two tiles are one card with the friend requests' divider.
TEST_F(ContactsTabTest, TheRequestPreviewKeepsTheTilesMarginsAndStaysClearOfTheIndex)
{
    QJsonArray users;
    for (const char* name : {"Amber", "Ben", "Cleo", "Dara", "Eli"})
        users.append(QJsonObject{{"displayName", name}});
    for (const QString& id : addUsers(users))
        befriend(aliceId, id);
    // Bob's request produces the card and the five friends produce the letter sections, so the
    // card and the index column are visible together.
    runTask(of(*bob).friends->sendFriendRequest(aliceId), kLong);
    openTab();
    ASSERT_TRUE(tab->preview());
    ASSERT_TRUE(tab->indexColumn()->isVisible());
    drainEvents();
    // Puts every rectangle into the window's coordinates. The widgets have different parents, and
    // the same coordinates are used below to read pixels from the window's image.
    const auto inWindow = [&](const QWidget* widget) {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    };
    const QRect card = inWindow(tab->preview());
    const QRect accept = inWindow(tab->preview()->acceptButton());
    const QRect index = inWindow(tab->indexColumn());
    const QRect requests = inWindow(tab->requestsTile());
    const QRect groups = inWindow(tab->groupsTile());
    const QRect list = inWindow(tab->list()->viewport());

    EXPECT_EQ(card.left(), requests.left()) << "the tiles' left margin";
    EXPECT_EQ(card.left() - list.left(), ContactsTab::kSideMargin);
    EXPECT_LT(card.right(), index.left()) << "the card ends before the index column";
    EXPECT_FALSE(accept.intersects(index));
    // The two overlap vertically, so the lack of an intersection above must come from the
    // horizontal gap and not from their heights.
    EXPECT_TRUE(accept.top() < index.bottom() && accept.bottom() > index.top())
        << "the index spans the card's height, so only the margin keeps them apart";
    EXPECT_EQ(list.right() - card.right(), ContactsRowDelegate::kIndexRoom + 8)
        << "the room the rows leave for the index";
    EXPECT_TRUE(tab->requestsTile()->hasDividerBelow());
    EXPECT_FALSE(tab->groupsTile()->hasDividerBelow());
    // QRect's bottom() is the last row inside the rectangle. A tile at 0 with height 60 ends at
    // 59, so a tile touching it starts at 60.
    EXPECT_EQ(groups.top(), requests.bottom() + 1) << "one card, no gap between the tiles";

    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const AppThemeColors& theme = themeColorsOf(nullptr);
    const QColor fill = theme.primary;
    // The channel differences are summed: 7 in each channel gives 21 and counts as near, 8 in each
    // gives 24 and does not.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    // If the card and the page had nearly the same colour, the pixel checks below would pass or
    // fail without proving anything.
    ASSERT_FALSE(near(theme.surface, theme.pageBackground)) << "the card must stand out for the checks below";
    // Accept in the window looks as it does alone: nothing is drawn over it.
    const QImage alone = tab->preview()->acceptButton()->grab().toImage();
    int covered = 0;
    // The comparison is exact, pixel by pixel. The outer 9 rows and 4 columns are left out, where
    // the button's edge may blend with what lies behind it.
    for (int y = 9; y < accept.height() - 9; ++y)
        for (int x = 4; x < accept.width() - 4; ++x)
            covered += shot.pixel(accept.left() + x, accept.top() + y) == alone.pixel(x, y) ? 0 : 1;
    EXPECT_EQ(covered, 0) << "pixels of Accept covered";
    EXPECT_TRUE(near(shot.pixelColor(accept.left() + 12, accept.top() + 8), fill));
    // Beside the card, in the side margins, the page shows.
    EXPECT_TRUE(near(shot.pixelColor(list.left() + 4, card.center().y()), theme.pageBackground));
    EXPECT_TRUE(near(shot.pixelColor(card.left() + 4, card.center().y()), theme.surface));
    EXPECT_TRUE(near(shot.pixelColor(card.right() + 4, card.center().y()), theme.pageBackground));
    // The index column's strip holds no card colour.
    int underIndex = 0;
    // The scan covers the full width of the index column, starting and ending 16 pixels inside the
    // card's height.
    for (int y = card.top() + 16; y < card.bottom() - 16; ++y)
        for (int x = index.left(); x <= index.right(); ++x)
            underIndex += near(shot.pixelColor(x, y), theme.surface) ? 1 : 0;
    EXPECT_EQ(underIndex, 0) << "the card reaches under the index";
    // The divider under the friend requests' texts.
    const QRect divider = tab->requestsTile()->dividerRect().translated(requests.topLeft());
    EXPECT_TRUE(near(shot.pixelColor(divider.center()), theme.line));
    // Six pixels above the divider the card's colour must show again, which proves that the line
    // is thin and not a filled area.
    EXPECT_TRUE(near(shot.pixelColor(divider.left() + 20, divider.top() - 6), theme.surface));
    EXPECT_TRUE(
        shot.save(QDir(screenshotFolder()).filePath(QStringLiteral("contacts_tab_preview_index_en_light.png"))));
    applyAppTheme(Brightness::Dark);
    saveRender(QStringLiteral("contacts_tab_preview_index_en_dark.png"));
}

// A search's next page: asked for when the list is scrolled near its end,
// and at once when a page's end is already in view (a tall window), since
// such a list cannot be scrolled to ask for it.
TEST_F(ContactsTabTest, ASearchPagesNearItsEndAndAShortPageAsksAtOnce)
{
    // The server pages by 20, so 45 matches give 20, then 40, then 45 rows. After two pages there
    // is still a cursor, which shows that paging stopped by choice and not for lack of rows.
    QJsonArray users;
    for (int i = 0; i < 45; ++i)
        users.append(QJsonObject{{"displayName", QStringLiteral("Sam %1").arg(i, 2, 10, QLatin1Char('0'))}});
    for (const QString& id : addUsers(users))
        befriend(aliceId, id);
    // The log keeps the query apart from the path, so the searches are picked out from the plain
    // loads here. Both cases add to the same log, hence the difference from before.
    const auto pages = [&] {
        int count = 0;
        for (const QJsonValue& request : requestsTo(kFriends))
            count += request.toObject().value("search").toString().startsWith(QStringLiteral("?q=Sam")) ? 1 : 0;
        return count;
    };
    // Types the query, moves the clock past the debounce so that the search is sent, and waits for
    // the first page. A failed ASSERT leaves only this lambda, so the checks after the call still
    // run.
    const auto search = [&] {
        tab->searchField()->lineEdit()->setText(QStringLiteral("Sam"));
        clock.advance(ContactsViewModel::kSearchDebounce);
        ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->rows().size() >= 20; }, kLong));
        settle();
        drainEvents();
    };
    struct Case {
        const char* name;
        int windowHeight;
        int pagesBeforeScrolling;
    };
    // At 720 pixels twenty rows are taller than the list, so one page is enough at first. At 2000
    // pixels their end is already in view, so a second page must follow without scrolling.
    for (const Case& c : {Case{"a page taller than the list", 720, 1}, Case{"a page shorter than the list", 2000, 2}}) {
        SCOPED_TRACE(c.name);
        window->resize(1280, c.windowHeight);
        openTab();
        const int before = pages();
        search();
        if (c.pagesBeforeScrolling == 2) {
            // The second page is asked for once the first is laid out, so it
            // may still be on its way when the first has arrived.
            ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->rows().size() == 40; }, kLong));
            settle();
            drainEvents();
        }
        EXPECT_EQ(pages() - before, c.pagesBeforeScrolling);
        QScrollBar* bar = tab->list()->verticalScrollBar();
        if (c.pagesBeforeScrolling == 1) {
            EXPECT_EQ(vm->rows().size(), 20);
            // This stops 10 pixels short of the paging distance, where no request may go out yet.
            bar->setValue(bar->maximum() - ContactsTab::kPagingDistance - 10);
            drainEvents();
            EXPECT_EQ(pages() - before, 1) << "still far from the end";
            // At the very end the next page is due. Its rows then move the end away again, so the
            // request must not repeat itself.
            bar->setValue(bar->maximum());
            ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->rows().size() == 40; }, kLong));
            settle();
            drainEvents();
            EXPECT_EQ(pages() - before, 2) << "one page per approach to the end";
        } else {
            EXPECT_EQ(vm->rows().size(), 40) << "the second page took the end out of view";
            EXPECT_TRUE(vm->nextCursor());
            // With 40 rows the end is farther away than the paging distance, which is why the
            // third page is not asked for.
            EXPECT_GT(bar->maximum() - bar->value(), ContactsTab::kPagingDistance);
        }
        // Clearing the field brings back the full list, so this case's search is over before the
        // next case opens its own tab.
        tab->searchField()->lineEdit()->clear();
        ASSERT_TRUE(waitUntil([&] { return !vm->loading() && !vm->searching(); }, kLong));
        settle();
    }
    window->resize(1280, 720);
}

TEST_F(ContactsTabTest, LiveBetweenTwoClients)
{
    // Both sockets are open before the tab is, so Bob's later actions reach Alice as live events
    // and not through a reload asked for by the test.
    connect(*alice);
    connect(*bob);
    openTab();
    rememberServiceRows();
    EXPECT_FALSE(tab->preview());

    // B sends a request: A's tab shows it; Accept puts B in its section.
    runTask(of(*bob).friends->sendFriendRequest(aliceId), kLong);
    ASSERT_TRUE(waitUntil([&] { return tab->preview() && !vm->loading(); }, kLong));
    EXPECT_EQ(items().value(0), QStringLiteral("P:Bob"));
    // Searching hides the preview; clearing brings it back with the full list.
    tab->searchField()->lineEdit()->setText(QStringLiteral("zz"));
    // Nothing is sent until the debounce has passed on the test's clock.
    clock.advance(ContactsViewModel::kSearchDebounce);
    ASSERT_TRUE(waitUntil([&] { return !vm->searching() && !vm->loading(); }, kLong));
    drainEvents();
    EXPECT_FALSE(tab->preview());
    saveRender(QStringLiteral("contacts_tab_search_en_light.png"));
    tab->searchField()->lineEdit()->clear();
    ASSERT_TRUE(waitUntil([&] { return tab->preview() && !vm->loading(); }, kLong));
    QTest::mouseClick(tab->preview()->acceptButton(), Qt::LeftButton);
    // Three things must hold together: Bob has a row, the preview is gone and no load is running.
    // Checking the first alone could catch the tab between two updates.
    ASSERT_TRUE(waitUntil([&] { return rowOf(bobId) && !tab->preview() && !vm->loading(); }, kLong));
    settle();
    EXPECT_EQ(friendItems(), (QStringList{"H:B", "R:Bob"}));

    // Presence: only B's row changes, the sections are not derived again.
    ASSERT_TRUE(waitUntil([&] { return rowOf(bobId) && (*rowOf(bobId))->online; }, kLong));
    // Counts how often the sections were worked out. Going offline and online must leave it alone,
    // since neither changes a name or an order.
    const int derivations = tab->derivations();
    // Dropping Bob's socket is what makes him go offline. His row stays listed meanwhile, so it
    // can be read without checking that it exists.
    bob->socket->reset();
    ASSERT_TRUE(waitUntil([&] { return !(*rowOf(bobId))->online; }, kLong));
    EXPECT_EQ(contactRowStatus(*rowOf(bobId), false), QStringLiteral("Offline"));
    EXPECT_EQ(tab->derivations(), derivations) << "a presence change keeps the sections";
    // Bob comes back as a second client with a session of its own, as if he had opened the app
    // again.
    ChatClient bobAgain(admin, scope, bobId, &clock);
    connect(bobAgain);
    ASSERT_TRUE(waitUntil([&] { return (*rowOf(bobId))->online; }, kLong));
    EXPECT_EQ(contactRowStatus(*rowOf(bobId), false), QStringLiteral("Active now"));
    EXPECT_EQ(tab->derivations(), derivations);

    // A remark set in A's other session renames the row and moves it.
    ChatClient alice2(admin, scope, aliceId, &clock);
    runTask(alice2.api->setFriendRemark(bobId, RemarkBody{QStringLiteral("Zed")}), kLong);
    // The row must move from section B to section Z, and the emptied header B must go with it.
    ASSERT_TRUE(waitUntil([&] { return friendItems() == QStringList{"H:Z", "R:Zed"} && !vm->loading(); }, kLong));
    EXPECT_GT(tab->derivations(), derivations);

    // B removes A: the row goes.
    runTask(of(*bob).friends->removeFriend(aliceId), kLong);
    ASSERT_TRUE(waitUntil([&] { return !rowOf(bobId) && !vm->loading(); }, kLong));
    settle();
}

TEST_F(ContactsTabTest, BlockDeleteAndReturnsFromPages)
{
    befriend(aliceId, bobId);
    openTab();
    ASSERT_TRUE(rowOf(bobId));
    // A copy taken now, because the row disappears and returns during the steps below.
    const UserSummary bobRow = *rowOf(bobId);

    // A refused delete: the row returns with the server's message.
    rule("DELETE", kFriends + QStringLiteral("/") + bobId, 400, QJsonObject{{"message", "Not now"}});
    runTask(tab->confirmDelete(bobRow), kLong);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Delete friend"));
    EXPECT_EQ(dialogs.asked[0].confirmLabel, QStringLiteral("Delete friend"));
    EXPECT_TRUE(dialogs.asked[0].destructive);
    // The row leaves the list as soon as the delete is confirmed, so finding it here shows that
    // the refusal put it back.
    EXPECT_TRUE(rowOf(bobId));
    EXPECT_EQ(toasts.shown, QStringList{"Not now"});
    // Without a message of its own: the fallback.
    rule("DELETE", kFriends + QStringLiteral("/") + bobId, 409, QJsonObject{{"code", "CONFLICT"}});
    runTask(tab->confirmDelete(bobRow), kLong);
    // value() gives an empty string when there is no second toast, so a missing one fails the
    // comparison without an index error.
    EXPECT_EQ(toasts.shown.value(1), QStringLiteral("Could not update friend request. Please try again."));
    // A cancelled confirmation sends nothing.
    dialogs.answer = false;
    const int deletes = requestCount("DELETE", kFriends + QStringLiteral("/") + bobId);
    runTask(tab->confirmBlock(bobRow), kLong);
    EXPECT_EQ(requestCount("DELETE", kFriends + QStringLiteral("/") + bobId), deletes);
    EXPECT_EQ(toasts.shown.size(), 2);
    dialogs.answer = true;

    // Returning from the add-friend page or the requests screen reloads once.
    for (const bool addFriend : {true, false}) {
        const int loads = friendsLoads();
        const int depth = router->depth();
        // The task stays suspended while the page is open. The checks in between show that the
        // page was pushed and that nothing is loaded until it closes.
        QCoro::Task<void> opening = addFriend ? tab->openAddFriend() : tab->openFriendRequests();
        ASSERT_TRUE(waitUntil([&] { return router->depth() == depth + 1; }));
        EXPECT_EQ(friendsLoads(), loads);
        router->pop({});
        runTask(std::move(opening), kLong);
        ASSERT_TRUE(waitUntil([&] { return !vm->loading(); }, kLong));
        // Exactly one load may follow the return, so neither a missing nor a doubled reload
        // passes.
        EXPECT_EQ(friendsLoads(), loads + 1);
    }

    // A confirmed Block.
    runTask(tab->confirmBlock(bobRow), kLong);
    EXPECT_EQ(dialogs.asked.last().title, QStringLiteral("Block"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Contact blocked"));
    EXPECT_FALSE(rowOf(bobId));
}

TEST_F(ContactsTabTest, TheRowMenuReportsAndOpensTheProfile)
{
    befriend(aliceId, bobId);
    openTab();
    // The profile and report steps need the full user, which is read from the row as the tab shows
    // it.
    const UserSummary bobRow = *rowOf(bobId);
    // Report: the sheet, then the toast.
    auto menu = tab->openRowMenu(bobRow, tab->mapToGlobal(QPoint(300, 400)));
    ASSERT_TRUE(waitUntil([] { return FriendRowMenu::current() != nullptr; }));
    EXPECT_TRUE(FriendRowMenu::current()->entryButton(QStringLiteral("delete")));
    // The menu's task waits for a choice, so the entry is chosen first and the task run
    // afterwards. The other order would wait for a choice that never comes.
    FriendRowMenu::current()->choose(QStringLiteral("report"));
    runTask(std::move(menu), kLong);
    ReportSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The sheet is looked up among the window's children because the test gets no pointer
            // to it. Only a visible one counts, so a closed sheet still waiting for deletion is
            // passed over.
            for (ReportSheet* shown : window->findChildren<ReportSheet*>())
                if (shown->isVisible())
                    sheet = shown;
            return sheet != nullptr;
        },
        kLong));
    drainEvents();
    sheet->selectReason(ReportReason::Spam);
    sheet->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }, kLong));
    EXPECT_EQ(toasts.shown, QStringList{"Report submitted"});

    // View profile: the profile page for the row's user.
    const int depth = router->depth();
    auto viewing = tab->openRowMenu(bobRow, tab->mapToGlobal(QPoint(300, 400)));
    ASSERT_TRUE(waitUntil([] { return FriendRowMenu::current() != nullptr; }));
    FriendRowMenu::current()->choose(QStringLiteral("view"));
    runTask(std::move(viewing), kLong);
    UserProfilePage* profile = nullptr;
    // The assignment inside the condition is intended: it keeps the page when the cast succeeds
    // and stays null until the profile is on top.
    ASSERT_TRUE(waitUntil([&] { return (profile = qobject_cast<UserProfilePage*>(router->topPage())); }, kLong));
    EXPECT_EQ(router->depth(), depth + 1);
    router->pop({});
    drainEvents();

    // A customer-service contact's menu has no Delete friend.
    UserSummary::Fields desk = bobRow.fields();
    desk.isCustomerService = true;
    auto service = tab->openRowMenu(UserSummary(desk), tab->mapToGlobal(QPoint(300, 400)));
    ASSERT_TRUE(waitUntil([] { return FriendRowMenu::current() != nullptr; }));
    EXPECT_FALSE(FriendRowMenu::current()->entryButton(QStringLiteral("delete")));
    // Choosing nothing closes the menu, which lets the waiting task finish.
    FriendRowMenu::current()->choose(std::nullopt);
    runTask(std::move(service), kLong);
}

TEST_F(ContactsTabTest, ALongPressOpensTheRowMenuAtThePressPoint)
{
    // The press is timed by the app's clock, so a manual one is installed before the tab is built.
    // This local name hides the fixture's clock for the rest of the test.
    auto clock = std::make_shared<ManualClock>();
    setAppClock(clock);
    befriend(aliceId, bobId);
    openTab();
    QWidget* viewport = tab->list()->viewport();
    const QRect rowRect = tab->list()->visualRect(tab->listModel()->index(tab->listModel()->rowOfUser(bobId), 0));
    ASSERT_TRUE(rowRect.isValid());
    // A quarter of the row's width left of its middle: in a row 400 wide this is about x 100, well
    // away from the index at the right edge.
    const QPoint press = rowRect.center() - QPoint(rowRect.width() / 4, 0);
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPoint moveBy;
        int heldMs;
        bool menu;
        bool tap;
    };
    // The limit is tested from both sides, 500 ms opens the menu and 499 ms does not. Likewise a
    // move of one pixel each way still counts as holding, while 30 pixels cancel the long press
    // but leave the tap.
    const Case cases[] = {
        {"held still for the long-press time", Qt::LeftButton, {}, 500, true, false},
        {"a small tremble still counts as held", Qt::LeftButton, {1, 1}, 500, true, false},
        {"released one millisecond early is a tap", Qt::LeftButton, {}, 499, false, true},
        {"moved past the drag distance is no menu, only the tap", Qt::LeftButton, {0, 30}, 800, false, true},
        {"the secondary button does not start it", Qt::RightButton, {}, 800, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int depth = router->depth();
        QTest::mousePress(viewport, c.button, Qt::NoModifier, press);
        if (!c.moveBy.isNull()) {
            // Sent by hand so that the event reports the pressed button as held, which a drag
            // needs.
            QMouseEvent move(QEvent::MouseMove, QPointF(press + c.moveBy),
                             viewport->mapToGlobal(QPointF(press + c.moveBy)), Qt::NoButton, c.button, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
        clock->advance(std::chrono::milliseconds(c.heldMs));
        drainEvents();
        // Read before the button is released, because the menu must open from the time alone.
        FriendRowMenu* menu = FriendRowMenu::current();
        EXPECT_EQ(menu != nullptr, c.menu);
        if (menu) {
            // At the press point (the menu may only be pushed back on screen).
            const QPoint global = viewport->mapToGlobal(press);
            EXPECT_EQ(menu->pos(), global);
            EXPECT_TRUE(menu->entryButton(QStringLiteral("delete")));
        }
        QTest::mouseRelease(viewport, c.button, Qt::NoModifier, press + c.moveBy);
        drainEvents();
        // The release that ends a long press opens no chat.
        EXPECT_EQ(router->depth(), depth + (c.tap ? 1 : 0));
        if (FriendRowMenu* open = FriendRowMenu::current())
            open->choose(std::nullopt);
        drainEvents();
        // A tap has opened a page over the tab. It is popped so that the next case starts from the
        // same depth.
        while (router->depth() > depth) {
            router->pop({});
            drainEvents();
        }
        // Nothing fires later from this press.
        clock->advance(std::chrono::milliseconds(1000));
        drainEvents();
        EXPECT_EQ(FriendRowMenu::current(), nullptr);
    }
    // Gives the app its own clock back, since this one belongs to the test.
    setAppClock(nullptr);
}

TEST_F(ContactsTabTest, NoToastOnceTheTabIsGone)
{
    befriend(aliceId, bobId);
    openTab();
    const UserSummary bobRow = *rowOf(bobId);
    // The refusal is held back for 400 ms, which leaves time to remove the tab while the delete is
    // still on its way.
    rule("DELETE", kFriends + QStringLiteral("/") + bobId, 400, QJsonObject{{"message", "Not now"}}, 400);
    auto deleting = tab->confirmDelete(bobRow);
    ASSERT_TRUE(waitUntil([&] { return !rowOf(bobId); })) << "the row leaves at once";
    // The guarded pointer turns null when the tab is destroyed, so the deletion can be awaited
    // without touching freed memory.
    const QPointer<ContactsTab> watched(tab);
    router->pop({});
    ASSERT_TRUE(waitUntil([&] {
        // Qt holds deferred deletions back until control returns to a suitable event loop, so they
        // are delivered here explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    // The delete must still run to its end without the tab. Its refusal would have caused a toast,
    // as the test above shows for an open tab.
    runTask(std::move(deleting), kLong);
    settle();
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(QStringLiteral("|")).toStdString();
}

TEST_F(ContactsTabTest, CallsStartBehindTheirGuards)
{
    befriend(aliceId, bobId);
    openTab();
    const UserSummary bobRow = *rowOf(bobId);
    const QString direct = QStringLiteral("/api/conversations/direct");
    // The depth with only the tab open. A call page would raise it by one, so an unchanged depth
    // means that no call began.
    const int base = router->depth();

    // A deleted account: nothing.
    UserSummary::Fields gone = bobRow.fields();
    // The flag is set on a copy of Bob's data, so the guard is tested without deleting his account
    // on the server.
    gone.deleted = true;
    runTask(tab->startCall(UserSummary(gone), QStringLiteral("VIDEO")), kLong);
    EXPECT_EQ(requestCount("POST", direct), 0);
    EXPECT_EQ(router->depth(), base);

    // A call already active: the guard's notice only.
    inCallNotifier().setValue(true);
    runTask(tab->startCall(bobRow, QStringLiteral("AUDIO")), kLong);
    EXPECT_EQ(toasts.shown.size(), 1);
    // The active call is noticed before the microphone is even read, so the user is not asked for
    // a permission that would be of no use.
    EXPECT_EQ(backend->readCount(Permission::Microphone), 0);
    EXPECT_EQ(requestCount("POST", direct), 0);
    inCallNotifier().setValue(false);
    toasts.shown.clear();

    // A call starting while the microphone is asked: no conversation opened.
    backend->setStatus(Permission::Microphone, PermissionStatus::Granted);
    // The first guard has already passed when the hook sets the flag. Only a second check after
    // the permission can stop the call here.
    backend->whileAsked = [] { inCallNotifier().setValue(true); };
    runTask(tab->startCall(bobRow, QStringLiteral("AUDIO")), kLong);
    EXPECT_EQ(requestCount("POST", direct), 0);
    EXPECT_EQ(toasts.shown.size(), 1) << "the guard's notice";
    // The hook has to be removed, or each later reading would mark a call as active and block the
    // steps below.
    backend->whileAsked = nullptr;
    inCallNotifier().setValue(false);
    toasts.shown.clear();

    // A call starting while the conversation opens: no call page.
    rule("POST", direct, 0, {}, 400);
    {
        auto calling = tab->startCall(bobRow, QStringLiteral("VIDEO"));
        ASSERT_TRUE(waitUntil([&] { return vm->openingConversation(); }));
        inCallNotifier().setValue(true);
        runTask(std::move(calling), kLong);
        EXPECT_EQ(router->depth(), base);
        inCallNotifier().setValue(false);
        toasts.shown.clear();
    }

    // Opening the conversation fails.
    rule("POST", direct, 409, QJsonObject{{"code", "CONFLICT"}});
    runTask(tab->startCall(bobRow, QStringLiteral("VIDEO")), kLong);
    EXPECT_EQ(toasts.shown, QStringList{"Failed to open conversation. Please try again."});
    EXPECT_EQ(router->depth(), base);

    // Otherwise the call page with the conversation id and the type.
    for (const char* type : {"AUDIO", "VIDEO"}) {
        // The earlier rules are used up and the flag is off, so this time both types run through
        // all guards to the call page.
        SCOPED_TRACE(type);
        auto calling = tab->startCall(bobRow, QString::fromLatin1(type));
        CallScreen* call = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (call = qobject_cast<CallScreen*>(router->topPage())); }, kLong));
        EXPECT_EQ(call->args().callType, QString::fromLatin1(type));
        EXPECT_FALSE(call->args().conversationId.isEmpty());
        EXPECT_EQ(call->args().peer->id, bobId);
        // startCall() stays suspended while the call page is open, so the page is closed before
        // the task is awaited.
        QTest::mouseClick(call->closeButton(), Qt::LeftButton);
        runTask(std::move(calling), kLong);
    }
}

TEST_F(ContactsTabTest, ARefusedMicrophoneShowsTheDialogAndOpensNoConversation)
{
    befriend(aliceId, bobId);
    openTab();
    const UserSummary bobRow = *rowOf(bobId);
    // Both values are needed: the current status makes the service ask, and the scripted answer
    // then refuses.
    backend->setStatus(Permission::Microphone, PermissionStatus::Denied);
    backend->setRequestAnswer(Permission::Microphone, PermissionStatus::Denied);
    struct Case {
        const char* button;
        int settingsOpened;
    };
    // The backend's count of opened settings adds up over both rounds, so Cancel has to come first
    // with 0 and Settings second with 1.
    for (const Case c : {Case{"microphoneDialogCancel", 0}, Case{"microphoneDialogSettings", 1}}) {
        SCOPED_TRACE(c.button);
        auto calling = tab->startCall(bobRow, QStringLiteral("AUDIO"));
        QAbstractButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The dialog need not be a child of the test window, so all widgets are searched. The
            // button must be visible, because one from the previous round may still exist.
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String(c.button) && w->isVisible())
                    button = qobject_cast<QAbstractButton*>(w);
            return button != nullptr;
        }));
        QTest::mouseClick(button, Qt::LeftButton);
        runTask(std::move(calling), kLong);
        EXPECT_EQ(backend->settingsOpened(), c.settingsOpened);
    }
    // Checked once after both rounds: neither way out of the dialog may go on to open a
    // conversation.
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/conversations/direct")), 0);
}

TEST(ContactsGroupRowTest, LayoutPalettesAndRenders)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.name = QStringLiteral("Weekend hikers of the northern valley and their many friends");
    f.muted = true;
    // The entry holds its own conversation built from the fields, so changing f below for the
    // second entry does not affect it. This one has a long name, is muted and carries the owner's
    // tag.
    const ContactsGroupEntry owned{GroupConversation(f), 12, true};
    f.muted = false;
    f.name = QStringLiteral("Crew");
    const ContactsGroupEntry plain{GroupConversation(f), 3, false};

    const QRect rect(0, 0, 400, 80);
    // The rectangle is 80 high on purpose, to show that the row keeps its own height of 67 instead
    // of filling what it is given.
    const auto a = ContactsGroupRow::layout(rect, owned, false);
    EXPECT_EQ(a.row.height(), ContactsGroupRow::kHeight) << "the whole 67-high row is the tap target";
    EXPECT_EQ(a.avatar.size(), QSizeF(44, 44));
    EXPECT_FALSE(a.ownerTag.isEmpty());
    EXPECT_FALSE(a.mute.isEmpty());
    // From left to right the order is name, owner's tag, mute sign, chevron, with no overlap. The
    // long name is the part that has to give way.
    EXPECT_LT(a.name.right(), a.ownerTag.left());
    EXPECT_LT(a.ownerTag.right(), a.mute.left());
    EXPECT_LT(a.mute.right(), a.chevron.left());
    EXPECT_LE(a.members.bottom(), a.row.bottom());
    const auto b = ContactsGroupRow::layout(rect, plain, false);
    EXPECT_TRUE(b.ownerTag.isEmpty());
    EXPECT_TRUE(b.mute.isEmpty());
    // Without a tag and a mute sign their room goes to the name.
    EXPECT_GT(b.name.width(), a.name.width());
    EXPECT_EQ(ContactsGroupRow::memberText(12, false), QStringLiteral("12 members"));
    EXPECT_EQ(ContactsGroupRow::memberText(12, true), QStringLiteral("12 人"));
    EXPECT_EQ(ContactsGroupRow::ownerTag(true), QStringLiteral("群主"));
    for (int i = 0; i < 5; ++i) {
        // The gradients repeat after five rows, so row 5 looks like row 0 and row 9 like row 4.
        // The second argument selects another set, whose colours must differ at each position.
        EXPECT_EQ(ContactsGroupRow::gradientAt(i + 5, false).first, ContactsGroupRow::gradientAt(i, false).first);
        EXPECT_NE(ContactsGroupRow::gradientAt(i, false).first, ContactsGroupRow::gradientAt(i, true).first);
    }

    // Serves only as the widget from which theme colours are taken. The rows are painted into an
    // image and not into it.
    QWidget context;
    context.resize(1280, 720);
    const struct {
        const char* language;
        Brightness theme;
    } renders[] = {
        {"en", Brightness::Light}, {"zh", Brightness::Dark}, {"en", Brightness::Dark}, {"zh", Brightness::Light}};
    for (const auto& r : renders) {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(r.language)));
        applyAppTheme(r.theme);
        context.show();
        QCoreApplication::processEvents();
        QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
        image.fill(themeColorsOf(&context).pageBackground);
        QPainter painter(&image);
        // One column of 640 pixels for each palette. Six rows of 67 take 402 of the 720 pixels,
        // and the sixth shows the first gradient again.
        for (int palette = 0; palette < 2; ++palette)
            for (int i = 0; i < 6; ++i) {
                const ContactsGroupEntry& entry = i % 2 == 0 ? owned : plain;
                ContactsGroupRow::paint(painter, QRect(palette * 640, i * ContactsGroupRow::kHeight, 640, 67), entry, i,
                                        palette == 1, &context);
            }
        painter.end();
        EXPECT_TRUE(image.save(
            QDir(screenshotFolder())
                .filePath(QStringLiteral("contacts_group_row_%1_%2.png")
                              .arg(QLatin1String(r.language), r.theme == Brightness::Dark ? "dark" : "light"))));
    }
    // This test has no fixture to clean up after it, so it restores the shared language and theme
    // itself.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    applyAppTheme(Brightness::Light);
}

TEST(FriendRequestsPreviewTest, TheCardGrowsWithItsNameAndNoteWithinTheirLineLimits)
{
    const QString longWords = QStringLiteral("Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ");
    struct Case {
        const char* name;
        QString displayName;
        std::optional<QString> message;
        std::optional<QString> bio;
        int nameLines;
        int noteLines;
        bool nameCut;
        bool noteCut;
    };
    // Each text is tried both within and beyond its limit, two lines for the name and four for the
    // note. The padded note must come out trimmed, and one of blanks only counts as missing, so
    // the bio is shown.
    const Case cases[] = {
        {"a short name alone", QStringLiteral("Bob"), std::nullopt, std::nullopt, 1, 0, false, false},
        {"a long name stops at two lines", longWords.repeated(3), std::nullopt, std::nullopt, 2, 0, true, false},
        {"a short note", QStringLiteral("Bob"), QStringLiteral("  hi there  "), std::nullopt, 1, 1, false, false},
        {"a long note stops at four lines", QStringLiteral("Bob"), longWords.repeated(12), std::nullopt, 1, 4, false,
         true},
        {"both at their limits", longWords.repeated(3), longWords.repeated(12), std::nullopt, 2, 4, true, true},
        {"the bio stands in for a blank note", QStringLiteral("Bob"), QStringLiteral("   "), longWords.repeated(12), 1,
         4, false, true},
    };
    QMap<QString, int> heights;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserSummary::Fields user;
        user.id = QStringLiteral("u1");
        user.displayName = c.displayName;
        user.bio = c.bio;
        FriendRequestEntry entry;
        entry.id = QStringLiteral("r1");
        entry.message = c.message;
        entry.user = UserSummary(user);
        FriendRequestsPreview card(entry, {}, {});
        // The height is asked for a width of 400 and then applied, as a layout would do it. The
        // lines are read only after the card is shown and its events have run.
        const int height = card.heightForWidth(400);
        card.resize(400, height);
        card.show();
        QCoreApplication::processEvents();
        const QStringList name = card.nameLines();
        const QStringList note = card.noteLines();
        EXPECT_EQ(name.size(), c.nameLines) << name.join('|').toStdString();
        EXPECT_EQ(note.size(), c.noteLines) << note.join('|').toStdString();
        // A shortened text ends in the single ellipsis character U+2026, so its presence on the
        // last line must match the case exactly.
        EXPECT_EQ(!name.isEmpty() && name.last().endsWith(QChar(0x2026)), c.nameCut);
        EXPECT_EQ(!note.isEmpty() && note.last().endsWith(QChar(0x2026)), c.noteCut);
        if (c.message && c.message->trimmed() == QStringLiteral("hi there")) {
            EXPECT_EQ(note.value(0), QStringLiteral("hi there"));
        }
        // Every line is laid out inside the card.
        for (QWidget* text : card.findChildren<QWidget*>())
            if (text->objectName() == QLatin1String("friendRequestNote") && text->isVisible()) {
                // A note that needs more height than heightForWidth() promised would stick out
                // below the card and fail here.
                EXPECT_LE(text->geometry().bottom(), card.height());
            }
        heights.insert(QLatin1String(c.name), height);
    }
    // A second line of the name may fit into the height the card already has, so equal is accepted
    // here. More lines of note must make the card taller.
    EXPECT_GE(heights.value("a long name stops at two lines"), heights.value("a short name alone"));
    EXPECT_GT(heights.value("both at their limits"), heights.value("a long note stops at four lines"));
    EXPECT_GT(heights.value("a long note stops at four lines"), heights.value("a short note"));
    // The bio has the same words as the long note, so it must be laid out the same way and give
    // the same height.
    EXPECT_EQ(heights.value("the bio stands in for a blank note"), heights.value("a long note stops at four lines"));
}

}  // namespace
}  // namespace quillo::testing
