/*
 * Drives the add-friend page in a 1280 x 720 window with a real AppRouter, over Alice's client. A
 * test pushes the page, waits until its card has loaded, then reads the rows, clicks them or takes
 * a picture. The requests row leads to the real requests screen, while the other two lead to plain
 * labels that are told apart by their text. The router is a child of the window and is also set as
 * the app's router hook, so window, router and kept push tasks are replaced together. Language and
 * theme are app-wide and are reset in TearDown.
 */
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/tab_badge.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/my_qr_card_view_model.h"
#include "lib/contacts/views/add_friend_page.h"
#include "lib/contacts/views/contacts_routes.h"
#include "lib/contacts/views/find_user_screen.h"
#include "lib/contacts/views/friend_requests_screen.h"
#include "lib/contacts/views/my_qr_card.h"
#include "lib/contacts/views/qr_scan_screen.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace quillo::testing {
namespace {

constexpr auto kLong = std::chrono::seconds(15);
// Serves both directions of friend requests, so loading the requests screen adds two to the count
// for this path.
const QString kIncoming = QStringLiteral("/api/friends/requests");

class AddFriendPageTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        useLanguage("en");
        makeWindow();
    }
    // A window with a router in the current theme, a blank page at its root.
    void makeWindow()
    {
        // Deletes the previous router too, as the window's child, which leaves the raw router
        // pointer stale until it is assigned below. The hooks must then be set to the new router.
        window.reset();
        pushes.clear();
        window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        router = new AppRouter(window.get());
        // Returning no value means no redirect, so a pushed location is used as it is.
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        router->resize(1280, 720);
        setRouterHooks(router);
        // The blank root page gives the tested page something to return to when it is popped. The
        // returned task is kept for as long as the page may be open.
        pushes.push_back(router->pushPage(new QWidget()));
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        pushes.clear();
        setRouterHooks(nullptr);
        // Only the route test registers this factory, so for the other tests the call finds
        // nothing to remove.
        ServiceLocator::instance().unregister<MyQrCardViewModel>();
        applyAppTheme(Brightness::Light);
        useLanguage("en");
        ContactsTest::TearDown();
    }
    static void useLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QLatin1String(code)));
    }
    std::shared_ptr<MyQrCardViewModel> newCard()
    {
        auto vm = std::make_shared<MyQrCardViewModel>(of(*alice).friends, of(*alice).account);
        viewModels.push_back(vm);
        return vm;
    }
    // Screens the rows push, made over Alice's client.
    AddFriendPageServices services()
    {
        AddFriendPageServices s;
        s.card = newCard();
        s.friendRequests = [this] { return new FriendRequestsScreen(newRequests(*alice)); };
        // The click test recognises these labels by how their text starts, "find" and "scan", so
        // the wording matters.
        s.findUser = [this] { return new QLabel(QStringLiteral("find-user stand-in")); };
        s.qrScan = [this] { return new QLabel(QStringLiteral("scan stand-in")); };
        return s;
    }
    // The returned page belongs to the router and is valid only until it is popped. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    AddFriendPage* open(AddFriendPageServices s)
    {
        auto* page = new AddFriendPage(std::move(s));
        pushes.push_back(router->pushPage(page));
        EXPECT_TRUE(waitUntil([&] { return !page->cardViewModel().loading(); }, kLong));
        settle();
        drainEvents();
        return page;
    }
    // Creates that many new users on the server, each sending Alice one request through its own
    // short-lived client. Requests add up over calls within a test.
    void requestsFrom(int count)
    {
        QJsonArray people;
        for (int i = 0; i < count; ++i)
            people.append(QJsonObject{{QStringLiteral("displayName"), QStringLiteral("Asker %1").arg(i)}});
        for (const QString& id : addUsers(people)) {
            ChatClient asker(admin, scope, id, &clock);
            FriendsRepository friends(asker.api, asker.remarks, asker.http);
            runTask(friends.sendFriendRequest(aliceId));
        }
    }

    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
    std::vector<QCoro::Task<QVariant>> pushes;
};

TEST_F(AddFriendPageTest, TheRequestsRowCountsWhatIsWaitingAndShowsABadgeFromOne)
{
    struct Case {
        int waiting;
        const char* en;
        const char* zh;
        bool badge;
    };
    // The order matters, as requests stay on the server: the case with none has to run before
    // three are sent.
    const Case cases[] = {{0, "0 requests waiting for you", "0 个请求等待处理", false},
                          {3, "3 requests waiting for you", "3 个请求等待处理", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        if (c.waiting)
            requestsFrom(c.waiting);
        AddFriendPage* page = open(services());
        EXPECT_EQ(page->requestsRow()->text(), QStringLiteral("Friend requests"));
        EXPECT_EQ(page->requestsRow()->subtitle(), QLatin1String(c.en));
        EXPECT_EQ(page->requestsRow()->badge()->isVisible(), c.badge);
        if (c.badge) {
            EXPECT_EQ(page->requestsRow()->badge()->text(), QStringLiteral("3"));
        }
        // Switches language while the page is open, so the rows must update their texts in place.
        useLanguage("zh");
        drainEvents();
        EXPECT_EQ(page->requestsRow()->text(), QStringLiteral("好友请求"));
        EXPECT_EQ(page->requestsRow()->subtitle(), QString::fromUtf8(c.zh));
        EXPECT_EQ(page->findUserRow()->text(), QStringLiteral("手机号或账号"));
        EXPECT_EQ(page->scanRow()->text(), QStringLiteral("扫描二维码"));
        useLanguage("en");
        router->pop();
        drainEvents();
    }
}

TEST_F(AddFriendPageTest, TheRowsPushTheirScreensAndComingBackReloadsNothing)
{
    AddFriendPage* page = open(services());
    EXPECT_EQ(page->findUserRow()->text(), QStringLiteral("Phone number or account"));
    EXPECT_EQ(page->findUserRow()->subtitle(), QStringLiteral("Search by phone number or @username"));
    EXPECT_EQ(page->scanRow()->text(), QStringLiteral("Scan QR code"));
    EXPECT_EQ(page->scanRow()->subtitle(), QStringLiteral("Scan a friend's code to connect"));
    // Taken after the page has loaded, so its own requests are in the baseline and only later ones
    // show up as a difference.
    const int loads = static_cast<int>(requestsTo(kIncoming).size());
    const int depth = router->depth();
    struct Row {
        AddFriendEntryRow* row;
        std::function<bool(QWidget*)> isExpected;
    };
    const Row rows[] = {
        {page->requestsRow(), [](QWidget* top) { return qobject_cast<FriendRequestsScreen*>(top) != nullptr; }},
        {page->findUserRow(),
         [](QWidget* top) {
             // The qobject_cast comes first and short-circuits, so the static_cast runs only on a
             // real label.
             return qobject_cast<QLabel*>(top) && static_cast<QLabel*>(top)->text().startsWith("find");
         }},
        {page->scanRow(),
         [](QWidget* top) {
             return qobject_cast<QLabel*>(top) && static_cast<QLabel*>(top)->text().startsWith("scan");
         }},
    };
    for (const Row& r : rows) {
        QTest::mouseClick(r.row, Qt::LeftButton);
        drainEvents();
        ASSERT_EQ(router->depth(), depth + 1);
        EXPECT_TRUE(r.isExpected(router->topPage()));
        if (r.row == page->requestsRow()) {
            auto* requests = static_cast<FriendRequestsScreen*>(router->topPage());
            // Waits for the screen's own loading before it is popped, so that its two requests are
            // certain to be in the count checked at the end.
            EXPECT_TRUE(waitUntil([&] { return !requests->viewModel().loading(); }, kLong));
        }
        router->pop();
        drainEvents();
        EXPECT_EQ(router->topPage(), page);
    }
    settle();
    // The requests screen loaded its own list; the page's count did not reload.
    EXPECT_EQ(requestsTo(kIncoming).size(), loads + 2) << "the requests screen's two directions only";
    EXPECT_EQ(page->cardViewModel().incomingRequestCount(), 0);
}

TEST_F(AddFriendPageTest, WithoutAKnownUserIdTheCardShowsItsErrorView)
{
    // An id of two spaces counts as unknown even though the profile request succeeds and has a
    // nickname: no payload is built for the code.
    answer(
        QStringLiteral("GET"), QStringLiteral("/api/me"), 200,
        QJsonObject{{QStringLiteral("id"), QStringLiteral("  ")}, {QStringLiteral("nickname"), QStringLiteral("ann")}});
    AddFriendPage* page = open(services());
    EXPECT_TRUE(page->cardViewModel().payload().isEmpty());
    EXPECT_TRUE(page->cardViewModel().profileError());
    bool errorShown = false;
    for (QLabel* label : page->card()->findChildren<QLabel*>(QStringLiteral("myQrCardErrorText")))
        errorShown = errorShown || label->isVisible();
    EXPECT_TRUE(errorShown);
}

TEST_F(AddFriendPageTest, TheRouteShowsThePage)
{
    // The route makes the page itself and takes its card model from the locator, so the factory
    // has to be registered before the push.
    ServiceLocator::instance().registerFactory<MyQrCardViewModel>([this] { return newCard(); });
    installContactsRoutes(*router);
    pushes.push_back(router->push(QStringLiteral("/add-friend")));
    drainEvents();
    auto* page = qobject_cast<AddFriendPage*>(router->topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(router->topRouteName(), QStringLiteral("add-friend"));
    EXPECT_TRUE(waitUntil([&] { return !page->cardViewModel().loading(); }, kLong));
    settle();
    // Its back button closes it.
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    drainEvents();
    // The closed page may already be deleted, so the pointer is only compared and never followed.
    EXPECT_NE(router->topPage(), page);
}

TEST_F(AddFriendPageTest, RendersInBothThemesAndLanguages)
{
    // Gives the requests row a count and a badge in the pictures.
    requestsFrom(2);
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
        // Language and theme are set before the window is rebuilt, so each picture shows widgets
        // created under them.
        useLanguage(look.language);
        applyAppTheme(look.brightness);
        makeWindow();
        open(services());
        const QImage image = router->grab().toImage();
        // Holds at a device pixel ratio of 1, since a grab is measured in device pixels.
        EXPECT_EQ(image.size(), QSize(1280, 720));
        EXPECT_TRUE(image.save(
            QDir(screenshotFolder()).filePath(QStringLiteral("add_friend_page_%1.png").arg(QLatin1String(look.name)))));
        router->pop();
        drainEvents();
    }
}

}  // namespace
}  // namespace quillo::testing
