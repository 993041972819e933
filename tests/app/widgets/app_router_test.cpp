/*
 * Exercises AppRouter as the app uses it: locations pass through the redirect, a page is built for
 * the matching route, and pushes return tasks that end when their page leaves the stack. The
 * fixture installs its router behind the global hooks, so free functions such as pushRoute() and
 * goToChats() act on it. Consent, sign-in and the pending invite code are shared state outside the
 * router, and changing them can move it. The last test runs the complete RootApp with its own
 * router.
 */
#include "lib/app/router_redirect.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/route_placeholder_page.h"
#include "tests/app/shell_test_fixture.h"
#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::runTask;
using testing::waitUntil;

// A page that records how the router built it.
class RecordedPage : public QWidget {
public:
    // Copies the match, so a test can read it after the builder has returned.
    explicit RecordedPage(const RouteMatch& match) : match(match) {}
    RouteMatch match;
};

class AppRouterTest : public testing::ShellTest {
protected:
    // The base fixture comes first, then the router, then the hooks; until the hooks are set, the
    // free navigation functions do not reach this router.
    void SetUp() override
    {
        ShellTest::SetUp();
        router = std::make_unique<AppRouter>();
        router->resize(1280, 720);
        setRouterHooks(router.get());
    }
    void TearDown() override
    {
        // The router goes before the shared state it depends on is torn down. Tests that have
        // already destroyed it are fine, since resetting an empty pointer does nothing.
        router.reset();
        ShellTest::TearDown();
    }
    // Both flags are needed: without consent the redirect holds the app on the consent page
    // whatever the target. Tests that call this usually skip start() and go straight to a
    // location.
    void signIn()
    {
        privacyConsentNotifier().setValue(true);
        setSignedIn(true);
    }

    std::unique_ptr<AppRouter> router;
};

TEST_F(AppRouterTest, StartsOnTheConsentPageUntilConsentIsGiven)
{
    router->start();
    EXPECT_EQ(router->currentLocation(), "/first-launch-privacy");
    EXPECT_EQ(router->topRouteName(), "first-launch-privacy");

    AppRouter second;
    // Consent is shared by all routers; the second one starts after it is given and therefore gets
    // past the consent page to the splash.
    privacyConsentNotifier().setValue(true);
    second.start();
    EXPECT_EQ(second.currentLocation(), "/");
    EXPECT_EQ(second.topRouteName(), "splash");
    // The first router stays the root navigator.
    EXPECT_EQ(AppRouter::instance(), router.get());
}

TEST_F(AppRouterTest, GoingWhereTheAppIsKeepsThePage)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    QWidget* page = router->topPage();
    router->go(QStringLiteral("/chats"));
    EXPECT_EQ(router->topPage(), page);
    // The extra value counts as part of the destination: the same path with a different extra
    // builds a new page.
    router->go(QStringLiteral("/chats"), QVariant(1));
    EXPECT_NE(router->topPage(), page);
}

TEST_F(AppRouterTest, PushCompletesWithThePoppedResult)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    // The task stays pending while the wallet page is open; the value given to the pop becomes its
    // result.
    auto popped = pushRoute(QStringLiteral("/wallet"));
    EXPECT_EQ(router->depth(), 2);
    EXPECT_TRUE(routerCanPop());
    EXPECT_EQ(router->topRouteName(), "wallet");
    routerPopIfPossible(QVariant(42));
    EXPECT_EQ(runTask(std::move(popped)), QVariant(42));
    EXPECT_EQ(router->depth(), 1);
    EXPECT_EQ(router->currentLocation(), "/chats");
    // The last page is never popped.
    EXPECT_FALSE(routerCanPop());
    routerPopIfPossible(QVariant(1));
    EXPECT_EQ(router->depth(), 1);
    // From a page's own widgets.
    goFromContext(router->topPage(), QStringLiteral("/contacts"));
    EXPECT_EQ(router->currentLocation(), "/contacts");
    EXPECT_FALSE(canPopFromContext(router->topPage()));
    // Has no router among its parents, and the answer is then a plain false.
    QWidget outside;
    EXPECT_FALSE(canPopFromContext(&outside));
}

TEST_F(AppRouterTest, PlaceholderBackButtonPops)
{
    signIn();
    // Needed for the isVisible() check below: Qt reports a widget as hidden until its window is
    // shown.
    router->show();
    router->go(QStringLiteral("/chats"));
    auto popped = router->push(QStringLiteral("/add-friend"));
    drainEvents();
    auto* page = qobject_cast<RoutePlaceholderPage*>(router->topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->routeName(), "add-friend");
    auto* back = page->findChild<QPushButton*>(QStringLiteral("routePlaceholderBack"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    // An empty QVariant is the result of a page closed without a value.
    EXPECT_EQ(runTask(std::move(popped)), QVariant());
    EXPECT_EQ(router->currentLocation(), "/chats");
}

TEST_F(AppRouterTest, GoReplacesTheStackAndEndsPendingPushes)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    auto first = router->push(QStringLiteral("/wallet"));
    auto second = router->push(QStringLiteral("/wallet/bills"));
    QPointer<QWidget> covered = router->topPage();
    router->go(QStringLiteral("/profile"));
    EXPECT_EQ(router->locations(), QStringList{QStringLiteral("/profile")});
    // Both tasks must complete although nobody popped their pages; otherwise code awaiting a push
    // would stay suspended after the stack is replaced.
    EXPECT_EQ(runTask(std::move(first)), QVariant());
    EXPECT_EQ(runTask(std::move(second)), QVariant());
    // Carries out pending deleteLater() calls now. A QPointer turns null only when its widget is
    // really destroyed, not when it leaves the stack.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(covered.isNull());
}

TEST_F(AppRouterTest, RemovePageTakesOneGivenPageWhereverItLies)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    QWidget* root = router->topPage();
    // The stack grows to /chats, /wallet, /wallet/bills, so this page ends up in the middle.
    auto middle = router->push(QStringLiteral("/wallet"));
    QPointer<QWidget> middlePage = router->topPage();
    auto top = router->push(QStringLiteral("/wallet/bills"));
    QPointer<QWidget> topPage = router->topPage();
    QWidget stranger;

    // A page the stack does not hold, and no page, remove nothing.
    EXPECT_FALSE(routerRemovePage(&stranger));
    EXPECT_FALSE(routerRemovePage(nullptr));
    EXPECT_EQ(router->depth(), 3);

    // Below another page: the top stays in view, the push below completes.
    EXPECT_TRUE(routerRemovePage(middlePage));
    EXPECT_EQ(router->locations(), (QStringList{QStringLiteral("/chats"), QStringLiteral("/wallet/bills")}));
    EXPECT_EQ(router->topPage(), topPage.data());
    EXPECT_EQ(runTask(std::move(middle)), QVariant());
    // False whether the old page still awaits deletion or the QPointer is already null, since the
    // stack holds neither.
    EXPECT_FALSE(routerRemovePage(middlePage));

    // On top it is a pop.
    EXPECT_TRUE(routerRemovePage(topPage));
    EXPECT_EQ(runTask(std::move(top)), QVariant());
    EXPECT_EQ(router->currentLocation(), "/chats");
    // The last page stays.
    EXPECT_FALSE(routerRemovePage(root));
    EXPECT_EQ(router->depth(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(middlePage.isNull());
    EXPECT_TRUE(topPage.isNull());

    // A router of its own (a test's) removes nothing by default.
    struct BareHooks : RouterHooks {
        void go(const QString&, const QVariant&) override {}
        QCoro::Task<QVariant> push(const QString&, const QVariant&) override { co_return QVariant(); }
        bool canPop() const override { return true; }
        void pop(const QVariant&) override {}
        void refresh() override {}
        QString currentLocation() const override { return {}; }
    } bare;
    setRouterHooks(&bare);
    // BareHooks does not override the removal hook, so this reaches the default in RouterHooks,
    // which reports that nothing was removed.
    EXPECT_FALSE(routerRemovePage(root));
    // The bare hooks live on this test's stack, so the global pointer must stop referring to them
    // before the test returns.
    setRouterHooks(router.get());
}

TEST_F(AppRouterTest, BuildersGetPathParametersQueryAndExtra)
{
    signIn();
    // Builders are registered by route name, not by path: "red-packet" serves /red-packets/rp-77,
    // where rp-77 becomes the id parameter.
    router->setPageBuilder(QStringLiteral("red-packet"),
                           [](const RouteMatch& match) { return new RecordedPage(match); });
    router->setPageBuilder(QStringLiteral("reset-password"),
                           [](const RouteMatch& match) { return new RecordedPage(match); });
    auto pushed = router->push(QStringLiteral("/red-packets/rp-77"), QVariant(QStringLiteral("from chat")));
    auto* page = dynamic_cast<RecordedPage*>(router->topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->match.pathParameter(QStringLiteral("id")), "rp-77");
    EXPECT_EQ(page->match.extra, QVariant(QStringLiteral("from chat")));
    EXPECT_EQ(page->objectName(), "red-packetPage");

    setSignedIn(false);
    router->go(QStringLiteral("/reset-password?phone=138&tenantCode=acme"));
    // Fetched again because the navigation replaced the page the pointer referred to.
    page = dynamic_cast<RecordedPage*>(router->topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->match.queryValue(QStringLiteral("tenantCode")), QStringLiteral("acme"));
    // A missing query key gives nullopt, which callers can tell apart from a key with an empty
    // value.
    EXPECT_EQ(page->match.queryValue(QStringLiteral("country")), std::nullopt);
}

TEST_F(AppRouterTest, UnknownLocationsAndRedirectLoopsShowTheErrorPage)
{
    signIn();
    router->go(QStringLiteral("/no/such/page"));
    EXPECT_EQ(router->topRouteName(), "error");

    int hops = 0;
    router->setRedirect([&hops](const QUrl& location) -> std::optional<QString> {
        // Both prefixes, /loop/ and /five/, are six characters long, so this reads the number
        // after them; /five/3 gives 3. Other paths give a number that the branches below do not
        // use.
        const int step = location.path().mid(6).toInt();
        if (location.path().startsWith(QLatin1String("/loop/"))) {
            ++hops;
            return QStringLiteral("/loop/%1").arg(step + 1);
        }
        if (location.path().startsWith(QLatin1String("/five/")) && step < 5)
            return QStringLiteral("/five/%1").arg(step + 1);
        if (location.path() == QLatin1String("/five/5"))
            return QStringLiteral("/wallet");
        return std::nullopt;
    });
    router->go(QStringLiteral("/loop/0"));
    EXPECT_EQ(router->topRouteName(), "error");
    // The redirect is asked once more than the limit allows; when that call wants to move on too,
    // the router gives up and shows the error page.
    EXPECT_EQ(hops, AppRouter::kRedirectLimit + 1);
    // /five/1 → 2 → 3 → 4 → 5 → /wallet: five redirects are allowed.
    router->go(QStringLiteral("/five/1"));
    EXPECT_EQ(router->currentLocation(), "/wallet");
}

TEST_F(AppRouterTest, SessionFlagsReRunTheRedirect)
{
    privacyConsentNotifier().setValue(true);
    router->start();
    EXPECT_EQ(router->currentLocation(), "/");
    setSignedIn(true);
    // Signing in does not move the app off the splash location by itself.
    EXPECT_EQ(router->currentLocation(), "/");
    router->go(QStringLiteral("/chats"));
    router->push(QStringLiteral("/wallet"));
    // Sign-out moves every page outside the sign-in flow to the company code.
    setSignedIn(false);
    // Sign-out clears the pushed wallet page along with the chat list, leaving a single location.
    // The query is part of the location that the router reports.
    EXPECT_EQ(router->locations(), QStringList{QStringLiteral("/organization-code?hideBackButton=true")});
    EXPECT_EQ(router->topRouteName(), "input-code-organization");
    // Signing in on the company-code page lands on the chat list.
    setSignedIn(true);
    EXPECT_EQ(router->currentLocation(), "/chats");
}

TEST_F(AppRouterTest, RepeatedSignInOpensARememberedInvite)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    setPendingInviteCode(QStringLiteral("ABCD1234"));
    // The flag is already true, so its value does not change; the call itself must still rerun the
    // redirect. Opening the invite uses up the code, which keeps it from opening again.
    setSignedIn(true);
    EXPECT_EQ(router->currentLocation(), "/g/ABCD1234");
    EXPECT_EQ(pendingInviteCode(), std::nullopt);
}

TEST_F(AppRouterTest, AppSchemeInviteWhileSignedIn)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    // In this URL the g is parsed as the host and only /abcd1234 as the path, so the router has to
    // join them again. The code also comes out in upper case.
    router->go(QStringLiteral("veskchat://g/abcd1234"));
    EXPECT_EQ(router->currentLocation(), "/g/ABCD1234");
    EXPECT_EQ(router->topRouteName(), "join-group-by-link");
}

TEST_F(AppRouterTest, PushedPagesPopWithTheirResult)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    // Created without a parent and not deleted here: the router takes charge of it when it is
    // pushed.
    auto* document = new QWidget();
    auto popped = router->pushPage(document);
    EXPECT_EQ(router->topPage(), document);
    // A page pushed as a bare widget has no route behind it, hence the empty name.
    EXPECT_EQ(router->topRouteName(), "");
    router->pop(QVariant(true));
    EXPECT_EQ(runTask(std::move(popped)), QVariant(true));
}

TEST_F(AppRouterTest, DestroyedRouterEndsItsPushes)
{
    signIn();
    router->go(QStringLiteral("/chats"));
    auto popped = router->push(QStringLiteral("/wallet"));
    // The push is still open, and destroying the router has to complete its task. The hooks are
    // cleared as well, so later calls do not reach a dead router.
    router.reset();
    EXPECT_EQ(routerHooks(), nullptr);
    EXPECT_EQ(runTask(std::move(popped)), QVariant());
    // Without a router navigation does nothing and a push ends at once.
    goToChats();
    EXPECT_EQ(runTask(pushRoute(QStringLiteral("/wallet"))), QVariant());
}

// A page that keeps its way back to itself and stays while it is busy.
class GuardedPage : public QPushButton, public PageBackHandler {
public:
    // Takes the place of the router's own pop. It counts first and pops last, because popping ends
    // this page's life. The "own way" result lets a test tell that the page closed itself and was
    // not simply popped by the router.
    void handleBackGesture() override
    {
        ++asked;
        if (askedOutside)
            ++*askedOutside;
        if (!busy)
            AppRouter::of(this)->pop(QVariant(QStringLiteral("own way")));
    }
    bool busy = false;
    int asked = 0;
    // Counted where it outlives the page, which a pop deletes.
    int* askedOutside = nullptr;
};

// The keys of the back gesture and the ones that are not: a held key, other
// modifiers; Alt+Left even on a focused button, which takes arrow keys for
// itself; a page with its own back handling decides.
TEST_F(AppRouterTest, TheBackGestureKeys)
{
    signIn();
    router->show();
    router->go(QStringLiteral("/chats"));
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool pops;
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, true},
        {"held Escape", Qt::Key_Escape, Qt::NoModifier, true, false},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, false, false},
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier, false, true},
        {"Left", Qt::Key_Left, Qt::NoModifier, false, false},
        {"Ctrl+Alt+Left", Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier, false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto* page = new GuardedPage();
        int asked = 0;
        // The count is read after the pop, when the page's own field may be gone with it.
        page->askedOutside = &asked;
        auto popped = router->pushPage(page);
        drainEvents();
        page->setFocus();
        // Built by hand because QTest::keyClick() has no parameter for auto-repeat.
        QKeyEvent press(QEvent::KeyPress, entry.key, entry.modifiers, QString(), entry.autoRepeat);
        QApplication::sendEvent(page, &press);
        drainEvents();
        // Depth 2 is /chats plus the guarded page, so 1 means the key closed it.
        EXPECT_EQ(router->depth(), entry.pops ? 1 : 2);
        EXPECT_EQ(asked, entry.pops ? 1 : 0);
        if (entry.pops)
            EXPECT_EQ(runTask(std::move(popped)), QVariant(QStringLiteral("own way")));
        else
            router->pop();
        drainEvents();
    }

    // Busy, the page stays; the last page never goes.
    auto* page = new GuardedPage();
    page->busy = true;
    auto popped = router->pushPage(page);
    drainEvents();
    QTest::mouseClick(page, Qt::BackButton);
    QTest::keyClick(page, Qt::Key_Escape);
    // The mouse back button and Escape each asked the page once, and being busy it stayed both
    // times.
    EXPECT_EQ(page->asked, 2);
    EXPECT_EQ(router->topPage(), page);
    page->busy = false;
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(router->depth(), 1);
    QWidget* home = router->topPage();
    // With one page left, neither gesture has anything to close, so the chat list stays.
    QTest::keyClick(home, Qt::Key_Escape);
    QTest::mouseClick(home, Qt::BackButton);
    EXPECT_EQ(router->topPage(), home);
    EXPECT_EQ(router->currentLocation(), "/chats");
}

// The whole shell: an invite link seen before consent is opened exactly once
// after sign-in.
TEST_F(AppRouterTest, InviteBeforeConsentOpensOnceAfterSignIn)
{
    // RootApp brings its own router. The first router created stays the root one, so the fixture's
    // must be gone before the shell is built.
    router.reset();
    ScriptedLifecycleSource lifecycle;
    ScriptedConnectivity connectivity;
    SystemColorScheme scheme{QPalette(QColor(0xF0F0F0))};
    // The environment holds pointers only. The objects behind them are declared before the RootApp
    // and so are destroyed after it.
    RootAppEnvironment environment;
    environment.lifecycle = &lifecycle;
    environment.connectivity = &connectivity;
    environment.colorScheme = &scheme;
    RootApp root(environment);
    root.resize(1280, 720);
    root.show();
    AppRouter* shell = root.router();
    EXPECT_EQ(shell->currentLocation(), "/first-launch-privacy");
    goToLocation(QStringLiteral("veskchat://g/abcd1234"));
    EXPECT_EQ(shell->currentLocation(), "/first-launch-privacy");
    // The link does not get past the consent page, but its code is remembered in upper case.
    EXPECT_EQ(pendingInviteCode(), QStringLiteral("ABCD1234"));

    auto* agree = root.findChild<QPushButton*>(QStringLiteral("consentAgreeButton"));
    ASSERT_TRUE(agree);
    QTest::mouseClick(agree, Qt::LeftButton);
    // The click does not have to take effect at once, so the test waits for the location to
    // change.
    ASSERT_TRUE(waitUntil([&] { return shell->currentLocation() == QLatin1String("/"); }));
    EXPECT_TRUE(privacyConsentNotifier().value());
    // No secure store: the session check ended signed out, the splash waits its 1.2 s.
    EXPECT_TRUE(authResolvedNotifier().value());
    // Time is advanced by the test: at 1199 ms the splash is still up, and one more millisecond
    // completes the 1200.
    advance(1199ms);
    EXPECT_EQ(shell->currentLocation(), "/");
    advance(1ms);
    EXPECT_EQ(shell->currentLocation(), "/organization-code?hideBackButton=true");
    // Being sent to the company-code page does not use up the invite; it waits for the sign-in.
    EXPECT_EQ(pendingInviteCode(), QStringLiteral("ABCD1234"));

    setSignedIn(true);
    EXPECT_EQ(shell->currentLocation(), "/g/ABCD1234");
    goToChats();
    EXPECT_EQ(shell->currentLocation(), "/chats");
    // Reruns the redirect while signed in. A code that was still pending would open the invite a
    // second time here.
    refreshRouter();
    EXPECT_EQ(shell->currentLocation(), "/chats");
}

}  // namespace
}  // namespace quillo
