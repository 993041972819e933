// The root view as the host gets it: nothing reaches a server before the
// user agrees (counted on a server of the test's own), agreeing starts the
// app at once, and the home frame with its tab bar rendered at 1280 x 720
// in both themes and both languages (renders kept under
// test-artifacts/root).
#include "lib/app/app_appearance.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/startup/root_app_state.h"
#include "lib/app/startup/root_view.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/home_tab_bar.h"
#include "lib/app/widgets/components/tab_badge.h"
#include "lib/base/app_preferences.h"
#include "lib/screens/home/home_shell_page.h"
#include "lib/screens/privacy/privacy_consent_screen.h"
#include "lib/screens/splash/splash_screen.h"
#include "tests/app/startup/private_server.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// Places the renders beside the state folder, not in it: a state folder of /build/state gives
// /build/test-artifacts/root. cleanPath resolves the ".." as text, and mkpath also succeeds when
// the folder is already there.
QString artifactsFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    const QString folder = QDir::cleanPath(QDir(state).absoluteFilePath(QStringLiteral("../test-artifacts/root")));
    QDir().mkpath(folder);
    return folder;
}

// Fixture that owns one RootApp and the scripted sources it listens to. A test normally stores a
// session if it needs one, calls wire(), sets the consent and only then calls showRoot(), since
// the first page depends on what is in place by then.
class RootAppTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        // With the manual clock, leaveSplashForHome() can pass the splash's minimum time without
        // really waiting.
        useManualClock();
        themeModeNotifier().setValue(ThemeMode::Light);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        runTask(loadAppPreferences());
    }
    void TearDown() override
    {
        // The view goes before the base fixture takes its wiring down, so no live widget is left
        // using it. The theme and language are reset afterwards because they are shared by the
        // whole process and would otherwise carry over into the next test.
        root.reset();
        WiredAppTest::TearDown();
        themeModeNotifier().setValue(ThemeMode::Light);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
    }

    // Puts the tokens, device id and user id of a created account under the session keys, as if
    // that user had signed in earlier. Tests call it before wire() so that start-up finds a stored
    // session.
    void storeSession(const QJsonObject& account)
    {
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, account.value("user").toObject().value("id").toString());
    }

    void showRoot()
    {
        // The environment carries plain pointers; the fixture keeps ownership of all three
        // sources.
        RootAppEnvironment environment;
        environment.lifecycle = &lifecycle;
        environment.connectivity = &connectivity;
        environment.colorScheme = &scheme;
        root = std::make_unique<RootApp>(environment);
        // The layout and pixel checks below count on exactly this size.
        root->resize(1280, 720);
        root->show();
    }

    // The splash stays its minimum time, which passes at once on the manual
    // clock; the signed-in user then goes home.
    void leaveSplashForHome()
    {
        // The clock moves only once the splash exists, so that the advance counts towards its
        // shown time. An ASSERT here returns from this helper alone and the calling test runs on,
        // which is why callers check the home page pointer again before using it.
        ASSERT_TRUE(waitUntil([&] { return find<SplashScreen>("splashScreen") != nullptr; }));
        clock->advance(SplashScreen::kMinimumShown);
        ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/chats"); }, std::chrono::seconds(10)))
            << location().toStdString();
    }

    QString location() const { return root->router()->currentLocation(); }
    // Searches the whole widget tree by object name and type, and gives null when nothing matches.
    // Like location(), it needs a root.
    template <typename T> T* find(const char* name) const { return root->findChild<T*>(QString::fromLatin1(name)); }

    // The sources are declared before root, so they are destroyed after it and the pointers in its
    // environment stay valid throughout its life.
    ScriptedLifecycleSource lifecycle;
    ScriptedConnectivity connectivity;
    SystemColorScheme scheme{QPalette(QColor(0xF0F0F0))};
    std::unique_ptr<RootApp> root;
};

// Runs in two halves around the click on the agree button: first every trigger that could start
// work is fired and the traffic must stay at zero, then the click must bring the whole start-up,
// and bring it once.
TEST_F(RootAppTest, NothingReachesAServerBeforeConsentAndAgreeingStartsTheAppOnce)
{
    testing::PrivateReferenceServer server;
    ASSERT_FALSE(server.url().isEmpty()) << "the private reference server did not start";
    testing::ServerAdmin admin{QUrl(server.url())};
    // The counters are reset before the session is created, so the zero expected below also relies
    // on the admin's own calls not being counted.
    admin.resetTraffic();
    storeSession(admin.createSession());
    wire(testing::testWiringOptions(server.url()));
    // The wiring's organization restore has read the endpoint keys; nothing may follow it.
    storage.calls.clear();

    showRoot();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/first-launch-privacy"); }));
    // Resuming and a new network are events that would normally cause work in a running app;
    // without consent they must cause none.
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    connectivity.report({ConnectionKind::Wifi});
    // Letting everything settle gives a late request the chance to arrive before the count is
    // read.
    ASSERT_TRUE(testing::settled());
    const QJsonObject before = admin.traffic();
    EXPECT_EQ(before.value("count").toInt(), 0) << before.value("requests").toArray().size();
    EXPECT_EQ(before.value("upgrades").toInt(), 0);
    EXPECT_TRUE(storage.calls.isEmpty()) << "not even the secure store is read before consent";
    EXPECT_FALSE(root->state().started());

    auto* agree = find<QPushButton>("consentAgreeButton");
    ASSERT_NE(agree, nullptr);
    QTest::mouseClick(agree, Qt::LeftButton);
    // This request shows that the session check has reached the server, so the expectations after
    // it do not race with the start-up.
    ASSERT_TRUE(waitUntil([&] { return admin.trafficRequests().contains(QStringLiteral("GET /api/me")); },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(root->state().started());
    EXPECT_TRUE(connectivity.started());
    EXPECT_TRUE(admin.trafficRequests().contains(QStringLiteral("POST /api/crypto/handshake")));
    EXPECT_EQ(preferences->entries.value(QStringLiteral("quillo.privacy_consent_accepted")), QVariant(true));
    leaveSplashForHome();
    EXPECT_NE(find<HomeShellPage>("homeShell"), nullptr);

    // Consent stays; the start-up does not run again.
    ASSERT_TRUE(testing::settled());
    // The handshake count is compared with this snapshot, since only its growth matters here,
    // while the session check must have been sent exactly once in all.
    const QStringList afterStart = admin.trafficRequests();
    // Withdrawing and giving consent again produces a second change to true. A start-up tied to
    // each such change would send another GET /api/me and raise the count to 2.
    privacyConsentNotifier().setValue(false);
    privacyConsentNotifier().setValue(true);
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(admin.trafficRequests().count(QStringLiteral("GET /api/me")), 1);
    EXPECT_EQ(admin.trafficRequests().count(QStringLiteral("POST /api/crypto/handshake")),
              afterStart.count(QStringLiteral("POST /api/crypto/handshake")));
}

// Switches one running root through four looks instead of building a new one for each, so it also
// checks that a shown page follows theme and language changes.
TEST_F(RootAppTest, TheHomeFrameRendersInBothThemesAndLanguages)
{
    testing::ServerAdmin admin;
    storeSession(admin.createSession());
    wire(testing::testWiringOptions(admin.urlText()));
    // Consent given before the root is shown makes the splash the first page; otherwise
    // leaveSplashForHome() would wait for it in vain.
    privacyConsentNotifier().setValue(true);
    showRoot();
    leaveSplashForHome();
    // The language is English at this point, so the window title does not follow it.
    EXPECT_EQ(root->windowTitle(), QStringLiteral("维斯聊"));
    auto* home = find<HomeShellPage>("homeShell");
    ASSERT_NE(home, nullptr);
    home->setUnreadCount(3);

    // One theme and language pair with what it must produce; labels are in tab order and need an
    // entry for each index below kTabCount.
    struct Look {
        ThemeMode mode;
        Brightness brightness;
        const char* language;
        QStringList labels;
    };
    const QStringList zh{QStringLiteral("聊天"), QStringLiteral("联系人"), QStringLiteral("我的")};
    const QStringList en{QStringLiteral("Chats"), QStringLiteral("Contacts"), QStringLiteral("Profile")};
    const Look looks[] = {
        {ThemeMode::Light, Brightness::Light, "zh", zh},
        {ThemeMode::Light, Brightness::Light, "en", en},
        {ThemeMode::Dark, Brightness::Dark, "zh", zh},
        {ThemeMode::Dark, Brightness::Dark, "en", en},
    };
    for (const Look& look : looks) {
        const QString name =
            QStringLiteral("home_%1_%2")
                .arg(look.brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"),
                     QString::fromLatin1(look.language));
        themeModeNotifier().setValue(look.mode);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(look.language)));
        // Pending events run first, so that updates queued by the two notifiers are done before
        // anything is measured or grabbed.
        testing::drainEvents();
        EXPECT_EQ(root->brightness(), look.brightness) << name.toStdString();
        const QColor page = appThemeColors(look.brightness).pageBackground;
        EXPECT_EQ(root->palette().color(QPalette::Window), page) << name.toStdString();
        EXPECT_EQ(root->systemOverlayStyle().darkIcons, look.brightness == Brightness::Light) << name.toStdString();

        HomeTabBar* bar = home->tabBar();
        EXPECT_EQ(bar->width(), 1280) << name.toStdString();
        // Maps the bar's lower edge into root coordinates; it equals the root's height of 720 only
        // when nothing lies below the bar.
        EXPECT_EQ(bar->mapTo(root.get(), QPoint(0, bar->height())).y(), 720) << "the bar sits at the bottom";
        for (int index = 0; index < HomeTabBar::kTabCount; ++index) {
            EXPECT_EQ(bar->label(index), look.labels[index]) << name.toStdString();
            // 1280 does not divide by three: the shares come to 426 or 427 pixels, hence the
            // tolerance of one.
            EXPECT_LE(std::abs(bar->itemRect(index).width() - bar->itemRect(0).width()), 1) << "equal shares";
        }
        // The unread count of 3 set above belongs to the first tab; a tab without a count has no
        // badge object at all.
        ASSERT_NE(bar->badge(0), nullptr);
        EXPECT_EQ(bar->badge(0)->text(), QStringLiteral("3"));
        EXPECT_EQ(bar->badge(1), nullptr);
        // The grabbed image is measured in device pixels, so the expected size holds at a scale
        // factor of 1; at 2 it would be 2560 x 1440.
        const QImage shot = root->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1280, 720));
        EXPECT_EQ(shot.pixelColor(640, 100), page) << "the page background is the theme's";
        EXPECT_EQ(isDarkTheme(bar), look.brightness == Brightness::Dark) << "shown pages follow the theme";
        // This point is 4 pixels from the left and bottom edges, inside the bar but clear of its
        // labels.
        EXPECT_EQ(shot.pixelColor(4, 716), appThemeColors(look.brightness).tabBarBackground) << name.toStdString();
        EXPECT_TRUE(shot.save(artifactsFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
}

TEST_F(RootAppTest, InSystemModeTheShellAndTheComponentsFollowTheSameDesktopScheme)
{
    testing::ServerAdmin admin;
    storeSession(admin.createSession());
    wire(testing::testWiringOptions(admin.urlText()));
    // System mode is set before the root is built, so its very first brightness already has to
    // come from the scheme in the environment.
    themeModeNotifier().setValue(ThemeMode::System);
    // A dark desktop while the platform palette this process started with is light.
    SystemColorScheme darkDesktop{QPalette(QColor(0x202020))};
    RootAppEnvironment environment;
    environment.lifecycle = &lifecycle;
    environment.connectivity = &connectivity;
    environment.colorScheme = &darkDesktop;
    root = std::make_unique<RootApp>(environment);
    ASSERT_EQ(darkDesktop.brightness(), Brightness::Dark);
    EXPECT_EQ(root->brightness(), Brightness::Dark);
    // This flag is read without going through the root, so it shows that the root passed the
    // scheme's brightness on to the shared appearance as well.
    EXPECT_TRUE(AppAppearance::isDark()) << "the shell's pages must not fall back to the light palette";
    // The root holds a pointer to the local darkDesktop and must be gone before that goes out of
    // scope.
    root.reset();
    themeModeNotifier().setValue(ThemeMode::Light);
}

// Clicks tab 1 twice and then tab 2, aiming at the centre of each item in the bar's own
// coordinates. The page and the bar keep separate indexes, so both are read after the first click.
TEST_F(RootAppTest, TappingATabChangesItOnlyWhenItIsAnother)
{
    testing::ServerAdmin admin;
    storeSession(admin.createSession());
    wire(testing::testWiringOptions(admin.urlText()));
    privacyConsentNotifier().setValue(true);
    showRoot();
    leaveSplashForHome();
    auto* home = find<HomeShellPage>("homeShell");
    ASSERT_NE(home, nullptr);
    HomeTabBar* bar = home->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(1).center());
    EXPECT_EQ(home->selectedTab(), 1);
    EXPECT_EQ(bar->selectedIndex(), 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(1).center());
    EXPECT_EQ(home->selectedTab(), 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(2).center());
    EXPECT_EQ(home->selectedTab(), 2);
    // Route names map to the same indexes as the tabs, in the order chats, contacts, profile.
    EXPECT_EQ(HomeShellPage::tabOfRoute(QStringLiteral("contacts")), 1);
    EXPECT_EQ(HomeShellPage::tabOfRoute(QStringLiteral("profile")), 2);
    EXPECT_EQ(HomeShellPage::tabOfRoute(QStringLiteral("chats")), 0);
}

// The hooks are shared by the process, so a destroyed root must not stay registered. Afterwards
// the router hook is null, while the transport hooks are again an object of another kind that
// reports no navigator.
TEST_F(RootAppTest, TheRootViewTakesAndGivesBackTheShellsHooks)
{
    wire(testing::testWiringOptions(QStringLiteral("http://127.0.0.1:1")));
    showRoot();
    EXPECT_EQ(routerHooks(), root->router());
    EXPECT_NE(dynamic_cast<ShellTransportHooks*>(&transportUiHooks()), nullptr);
    EXPECT_TRUE(transportUiHooks().hasNavigatorContext());
    root.reset();
    EXPECT_EQ(routerHooks(), nullptr);
    EXPECT_EQ(dynamic_cast<ShellTransportHooks*>(&transportUiHooks()), nullptr);
    EXPECT_FALSE(transportUiHooks().hasNavigatorContext());
}

TEST_F(RootAppTest, TheAppHandsTheHostARootApp)
{
    wire(testing::testWiringOptions(QStringLiteral("http://127.0.0.1:1")));
    // createRootView() returns a plain pointer that the caller has to own.
    std::unique_ptr<QWidget> view(createRootView());
    EXPECT_NE(dynamic_cast<RootApp*>(view.get()), nullptr);
}

// Start-up hands the host a root view while the services are still being
// registered: its first page shows, and its start-up waits for startRootView.
TEST_F(RootAppTest, AnEarlyRootViewShowsItsFirstPageAndStartsWhenTold)
{
    // With consent already given the first page is the splash, which can show before wire() has
    // run.
    privacyConsentNotifier().setValue(true);
    std::unique_ptr<QWidget> view(createRootViewAwaitingServices());
    auto* early = qobject_cast<RootApp*>(view.get());
    ASSERT_NE(early, nullptr);
    view->resize(1280, 720);
    view->show();
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(early->router()->topRouteName(), QStringLiteral("splash"));
    EXPECT_FALSE(authResolvedNotifier().value()) << "the session check waits for the services";

    // The services must be wired before startRootView(), because that call lets the session check
    // begin.
    wire(testing::testWiringOptions(QStringLiteral("http://127.0.0.1:1")));
    startRootView(view.get());
    EXPECT_TRUE(early->state().started());
    ASSERT_TRUE(waitUntil([] { return authResolvedNotifier().value(); }));
    // A second call must change nothing: a repeated start would leave two RootAppState children.
    startRootView(view.get());
    EXPECT_EQ(early->findChildren<RootAppState*>().size(), 1);
}

// The first page waits for the view to be polished (on the event loop's next
// turn, inside the host's view); a state started before that brings it along.
TEST_F(RootAppTest, AnEarlyRootViewStartedBeforeItIsPolishedBuildsItsFirstPageWithTheState)
{
    privacyConsentNotifier().setValue(false);
    wire(testing::testWiringOptions(QStringLiteral("http://127.0.0.1:1")));
    std::unique_ptr<QWidget> view(createRootViewAwaitingServices());
    auto* early = qobject_cast<RootApp*>(view.get());
    ASSERT_NE(early, nullptr);
    // The view has been neither shown nor polished, so no page exists yet.
    EXPECT_EQ(early->router()->topPage(), nullptr);

    // Starting builds the first page at once, without waiting for the view to be shown.
    startRootView(view.get());
    EXPECT_EQ(early->findChildren<RootAppState*>().size(), 1);
    EXPECT_EQ(early->router()->topRouteName(), QStringLiteral("first-launch-privacy"));
    view->resize(1280, 720);
    view->show();
    // Showing polishes the view, the other moment at which a first page would be built; exactly
    // one consent screen must remain afterwards.
    testing::drainEvents();
    EXPECT_EQ(early->router()->topRouteName(), QStringLiteral("first-launch-privacy"));
    EXPECT_EQ(early->router()->findChildren<PrivacyConsentScreen*>().size(), 1) << "polishing starts nothing twice";
}

}  // namespace
}  // namespace quillo
