// The company-code step in the running app against the reference server and
// its directory host: where a signed-out start lands, the ring and the card
// while a code is typed, the error texts, the toast of the QR button,
// Continue to sign-in or sign-up, the personal workspace, a whole first
// start through the directory to the chats (and a restart that talks only to
// the organization), and sign-out from the chats back to this step with a
// new install id. Renders at 1280 x 720 in both languages are kept under
// test-screenshots/company_code.
#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/register/company_code_screen.h"
#include "lib/screens/auth/sign_in_tab.h"
#include "lib/screens/auth/sign_up_tab.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/session/company_code_view_model.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/login_view_model.h"
#include "lib/session/sign_out.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/app/startup/private_server.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/screens/running_app_fixture.h"
#include "tests/support/test_server.h"
#include "tests/transport/support/server_admin.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;
using testing::waitUntil;

// The fixture drives the real app through its widgets. A test calls wireApp, or wire with its own
// options, before showRoot, and only then uses screen, openStep and type, because these reach the
// page through the router of the shown root. Time that the step measures itself (the typing pause,
// the pause before navigation, the busy time) runs on the test clock and passes only when
// advanced, while answers from the server and the directory are awaited in real time.
class CompanyCodeScreenTest : public testing::RunningAppTest {
protected:
    CompanyCodeScreenTest() : RunningAppTest(QStringLiteral("company_code")) {}

    // The wired app against the fixture's server and directory, in the test's scope.
    void wireApp()
    {
        directory = testing::referenceDirectoryUrl().toString();
        // Without a directory host no code could be looked up, so wiring stops here.
        ASSERT_FALSE(directory.isEmpty());
        wire(testing::testWiringOptions(directory));
        // The client exists only once wire has filled the locator. The header puts the app's
        // requests under this test's scope, the same one that admin is given for its documents,
        // rules and request counts.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        // The document for acme names the fixture's own server as its API address, so an
        // organization found in the directory leads back to a server that the test controls.
        admin.setDirectoryDocument(scope, QStringLiteral("acme"),
                                   QJsonObject{{"name", "Acme Design Team"}, {"apiBaseUrl", admin.urlText()}});
    }

    // A process that starts again over the same secure store.
    void restart()
    {
        // The order matters: the widgets go first, then running work gets time to end, and only
        // then are the services dropped that both may still use. The storage is left untouched,
        // which is what makes the next start a restart and not a first start.
        root.reset();
        ASSERT_TRUE(testing::settled());
        ServiceLocator::instance().reset();
        // A new process would begin with fresh flags, so they are cleared along with the locator.
        resetSessionFlagsForTesting();
    }

    // Null while another page is on top. The tests rely on that to wait until the step has been
    // left, and they compare the pointer to see that the same page is still there.
    CompanyCodeScreen* screen() const { return qobject_cast<CompanyCodeScreen*>(root->router()->topPage()); }

    // The two settings take different ways: hideBack goes into the query of the location,
    // continueToLogin is the route's extra. As go replaces the stack, the step has no page beneath
    // it afterwards.
    CompanyCodeScreen* openStep(bool continueToLogin, bool hideBack = true)
    {
        QString location = QStringLiteral("/organization-code");
        if (hideBack)
            location += QStringLiteral("?hideBackButton=true");
        root->router()->go(location, QVariant(continueToLogin));
        testing::drainEvents();
        return screen();
    }

    // Types the code, lets the pause pass and waits for the directory's answer.
    void type(CompanyCodeScreen* page, const QString& code)
    {
        // Key clicks add to what is in the field, so an earlier code has to go first.
        page->codeField()->lineEdit()->clear();
        QTest::keyClicks(page->codeField()->lineEdit(), code);
        // The lookup starts when the debounce time is over on the test clock. The answer then
        // comes over the network, which is why the next line waits in real time, up to ten
        // seconds.
        clock->advance(CompanyCodeViewModel::kDebounce);
        ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->loading(); }, std::chrono::seconds(10)));
        testing::drainEvents();
    }

    // Counts the directory requests for one code within this test's scope; for acme these are the
    // requests to /t/acme.json.
    int lookupsOf(const QString& code)
    {
        return admin.requestsTo(scope, QStringLiteral("/t/") + code + QStringLiteral(".json")).size();
    }

    QString directory;
    // The number is 136 and the last eight digits of the current milliseconds, padded with zeros:
    // 1700000012345 leaves 12345, which gives 13600012345. Runs at different times so get
    // different accounts.
    QString phone =
        QStringLiteral("136%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
};

TEST_F(CompanyCodeScreenTest, ASignedOutStartLandsHereWithoutTheBackArrowAndTheRouteSetsBoth)
{
    wireApp();
    showRoot();
    EXPECT_EQ(root->router()->currentLocation(), QString::fromLatin1(kSignedOutLocation));
    CompanyCodeScreen* page = screen();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->showBackButton());
    EXPECT_FALSE(page->backButton()->isVisible());
    EXPECT_TRUE(page->continueToLogin()) << "without an extra Continue leads to sign-in";
    // Nothing has been looked up yet, so there is no organization to continue with, and neither
    // the card nor the error may show.
    EXPECT_FALSE(page->continueButton()->isEnabled());
    EXPECT_FALSE(page->organizationCard()->isVisible());
    EXPECT_FALSE(page->errorRow()->isVisible());

    // The sign-in page beneath gives the back arrow something to return to. The step is pushed
    // without the query, which shows the arrow, and with false as its extra, which turns Continue
    // towards sign-up.
    root->router()->go(QStringLiteral("/login"));
    auto pushed = root->router()->push(QStringLiteral("/organization-code"), QVariant(false));
    page = screen();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->showBackButton());
    EXPECT_FALSE(page->continueToLogin());
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<AuthTabsScreen*>(root->router()->topPage())) << "back returns to the previous route";
    // Now the step stands alone on the stack with its arrow shown. A click must then leave the
    // very same page in place.
    page = openStep(true, false);
    EXPECT_FALSE(root->router()->canPop());
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(screen(), page) << "nothing to return to";
}

TEST_F(CompanyCodeScreenTest, TypingShowsTheRingThenTheOrganizationOrWhyNotInBothLanguages)
{
    wireApp();
    showRoot();
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        CompanyCodeScreen* page = openStep(true);
        ASSERT_TRUE(page);
        // Taken after the language is set, so the expected error text follows the language the
        // page shows.
        const AppLocalizations texts = appTextsOf(page);
        save(QStringLiteral("company_code_empty_") + QLatin1String(language));

        // Holding the answer back for 400 ms leaves a span in which the ring can be checked and
        // saved before the card takes its place.
        admin.addRule(scope, QJsonObject{{"path", "/t/acme.json"}, {"delayMs", 400}});
        // The code is typed here without the type helper, which would wait until the lookup is
        // over and so miss the ring.
        QTest::keyClicks(page->codeField()->lineEdit(), QStringLiteral("acme"));
        EXPECT_FALSE(page->lookupRing()->isVisible()) << "not during the pause";
        clock->advance(CompanyCodeViewModel::kDebounce);
        testing::drainEvents();
        EXPECT_TRUE(page->lookupRing()->isVisible());
        save(QStringLiteral("company_code_looking_up_") + QLatin1String(language));
        ASSERT_TRUE(waitUntil([&] { return !page->viewModel()->loading(); }, std::chrono::seconds(10)));
        testing::drainEvents();
        EXPECT_FALSE(page->lookupRing()->isVisible());
        ASSERT_TRUE(page->organizationCard()->isVisible());
        EXPECT_EQ(page->organizationCard()->nameLabel()->text(), QStringLiteral("Acme Design Team"));
        EXPECT_EQ(page->organizationCard()->codeLabel()->text(), QStringLiteral("acme"));
        // The initials come from the first two words of the name: Acme Design Team gives AD, and
        // the third word adds nothing.
        EXPECT_EQ(page->organizationCard()->initialsLabel()->text(), QStringLiteral("AD"));
        EXPECT_TRUE(page->continueButton()->isEnabled());
        EXPECT_FALSE(page->errorRow()->isVisible());
        save(QStringLiteral("company_code_found_") + QLatin1String(language));

        // No document was set for this code. The failed lookup must also take away the card and
        // the enabled Continue that acme left behind.
        type(page, QStringLiteral("nobody-has-this-code"));
        ASSERT_TRUE(page->errorRow()->isVisible());
        EXPECT_EQ(page->errorLabel()->text(), texts.pick("公司代码无效", "Invalid company code"));
        EXPECT_TRUE(page->codeField()->isErrorMarked());
        EXPECT_FALSE(page->organizationCard()->isVisible());
        EXPECT_FALSE(page->continueButton()->isEnabled());
        save(QStringLiteral("company_code_invalid_") + QLatin1String(language));

        // The directory's own message is shown as it was sent.
        admin.setDirectoryMode(scope, QStringLiteral("busy"), QStringLiteral("rate-limited"));
        type(page, QStringLiteral("busy"));
        // The expected text is English in the Chinese round too, since a message sent by the
        // directory is not translated.
        EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Too many lookups. Try again in 60 seconds."));

        // Clearing the field removes the error at once.
        page->codeField()->lineEdit()->clear();
        // The clock is not advanced after the clearing, so this fails if the error waits for the
        // typing pause.
        EXPECT_FALSE(page->errorRow()->isVisible());
        EXPECT_FALSE(page->codeField()->isErrorMarked());
    }
    useLanguage("en");
    themeModeNotifier().setValue(ThemeMode::Dark);
    // This time the arrow is not hidden, so the dark picture shows it as well.
    CompanyCodeScreen* page = openStep(false, false);
    type(page, QStringLiteral("acme"));
    save(QStringLiteral("company_code_found_dark_en"));
}

// companyCodeErrorText needs only a message and the texts of a language, so it is called directly
// and no app is started.
TEST(CompanyCodeErrorTextTest, TheLookupsOwnTextsReadAsInvalidCodeAnyOtherAsSent)
{
    const AppLocalizations english = AppLocalizations::english();
    const AppLocalizations chinese = AppLocalizations::chinese();
    // Letter case and blanks at either end do not count: " organization NOT found " is recognised
    // just like the plain form.
    for (const char* fixed :
         {"Organization not found", " organization NOT found ", "Company not found", "INVALID RESPONSE FORMAT",
          "Organization API URL is unavailable", "Unable to connect. Please check your internet connection."}) {
        EXPECT_EQ(companyCodeErrorText(QString::fromLatin1(fixed), english), QStringLiteral("Invalid company code"))
            << fixed;
        EXPECT_EQ(companyCodeErrorText(QString::fromLatin1(fixed), chinese), QStringLiteral("公司代码无效")) << fixed;
    }
    // Only a whole text is recognised. "Organization not found!" has one character more than the
    // known text and therefore passes through unchanged.
    for (const char* other :
         {"Organization code is required", "Too many lookups. Try again in 60 seconds.", "Organization not found!"})
        EXPECT_EQ(companyCodeErrorText(QString::fromLatin1(other), english), QString::fromLatin1(other)) << other;
}

TEST_F(CompanyCodeScreenTest, TheQrButtonShowsItsToastAndNothingElse)
{
    wireApp();
    showRoot();
    CompanyCodeScreen* page = screen();
    ASSERT_TRUE(page);
    QTest::mouseClick(page->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(visibleToast());
    EXPECT_EQ(visibleToast()->text(), QStringLiteral("Scan invite QR code"));
    EXPECT_EQ(screen(), page);
    // Neither the start of the app nor the tap may have sent a request; the button is no hidden
    // lookup.
    EXPECT_TRUE(admin.requests(scope).isEmpty());
    save(QStringLiteral("company_code_scan_toast_en"));
}

TEST_F(CompanyCodeScreenTest, ContinueReplacesTheStackWithSignInOrPushesSignUp)
{
    wireApp();
    showRoot();
    CompanyCodeScreen* page = openStep(true);
    // The blanks are dropped for the lookup and for the route, which carries tenantCode=acme
    // further down, but they stay in the field.
    type(page, QStringLiteral("  acme "));
    EXPECT_EQ(page->codeField()->text(), QStringLiteral("  acme ")) << "the field keeps what was typed";
    QTest::mouseClick(page->continueButton(), Qt::LeftButton);
    EXPECT_TRUE(page->continueButton()->isBusy()) << "the ring of the pause";
    // This tap falls into the pause that the first one started, as the clock has not moved yet.
    QTest::mouseClick(page->continueButton(), Qt::LeftButton);
    clock->advance(CompanyCodeViewModel::kNavigationPause);
    ASSERT_TRUE(waitUntil([&] { return !screen(); }));
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/login?tenantCode=acme"));
    EXPECT_EQ(root->router()->depth(), 1) << "the stack replaced";
    // Everything started has to end before the stack is read, or a late second navigation could go
    // unnoticed.
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(root->router()->locations(), QStringList{QStringLiteral("/login?tenantCode=acme")})
        << "the second tap during the pause did nothing";
    auto* tabs = qobject_cast<AuthTabsScreen*>(root->router()->topPage());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->signInTab()->tenantCode(), QStringLiteral("acme"));

    // With false as the extra, Continue pushes the sign-up route, so the step stays beneath it.
    page = openStep(false, false);
    type(page, QStringLiteral("acme"));
    QTest::mouseClick(page->continueButton(), Qt::LeftButton);
    clock->advance(CompanyCodeViewModel::kNavigationPause);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AuthTabsScreen*>(root->router()->topPage()) != nullptr; }));
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/register?tenantCode=acme"));
    EXPECT_EQ(root->router()->depth(), 2) << "pushed over the step";
    tabs = qobject_cast<AuthTabsScreen*>(root->router()->topPage());
    ASSERT_TRUE(tabs->organization());
    // The push hands over the organization found by the lookup, beside the code in the query.
    EXPECT_EQ(tabs->organization()->name, QStringLiteral("Acme Design Team"));
    EXPECT_EQ(tabs->initialTab(), 1);
    QTest::mouseClick(tabs->backButton(), Qt::LeftButton);
    EXPECT_EQ(screen(), page) << "back returns to the step as it was";
    EXPECT_TRUE(page->organizationCard()->isVisible());
}

TEST_F(CompanyCodeScreenTest, ThePersonalWorkspaceIsVeskchatAndASecondTapWhileBusyDoesNothing)
{
    wireApp();
    showRoot();
    CompanyCodeScreen* page = openStep(false, false);
    QTest::mouseClick(page->personalButton(), Qt::LeftButton);
    EXPECT_TRUE(page->personalBusy());
    // The first tap is still being worked on, so this one must be dropped; the count of one lookup
    // below proves it.
    QTest::mouseClick(page->personalButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->depth() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/register?tenantCode=veskchat"));
    auto* tabs = qobject_cast<AuthTabsScreen*>(root->router()->topPage());
    ASSERT_TRUE(tabs);
    EXPECT_FALSE(tabs->organization()) << "the personal workspace goes without an organization";
    EXPECT_EQ(tabs->signUpTab()->tenantCode(), QStringLiteral("veskchat"));
    EXPECT_EQ(lookupsOf(QStringLiteral("veskchat")), 1);
    // The code is stored although nothing was typed and Continue was not used.
    EXPECT_EQ(stored(session_key::kTenantCode), QStringLiteral("veskchat"));

    // Back on the step within its busy time: still nothing.
    root->router()->pop();
    ASSERT_EQ(screen(), page);
    // The busy time runs on the test clock, which this test has not advanced since the first tap.
    // One millisecond before its end the button must still ignore a tap.
    clock->advance(CompanyCodeScreen::kPersonalBusy - std::chrono::milliseconds(1));
    QTest::mouseClick(page->personalButton(), Qt::LeftButton);
    // The wait for the busy time is still running, hence the 1 given to settled. After the last
    // millisecond the plain call below has to pass.
    ASSERT_TRUE(testing::settled(1));
    EXPECT_EQ(root->router()->depth(), 1);
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::settled());
    EXPECT_FALSE(page->personalBusy());

    // To sign-in, the stack replaced.
    page = openStep(true);
    QTest::mouseClick(page->personalButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen(); }, std::chrono::seconds(10)));
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/login?tenantCode=veskchat"));
    EXPECT_EQ(root->router()->depth(), 1);
    // The page has been left, but its busy wait still runs on the clock; letting it end leaves
    // nothing pending when the test is over.
    clock->advance(CompanyCodeScreen::kPersonalBusy);
    ASSERT_TRUE(testing::settled());
}

TEST_F(CompanyCodeScreenTest, AFreshStartGoesThroughTheDirectoryToTheChatsAndARestartTalksOnlyToTheOrganization)
{
    // The traffic lists read below are not limited to a scope, so the test runs against a server
    // of its own, where no other test's requests can mix in.
    testing::PrivateReferenceServer server;
    ASSERT_FALSE(server.url().isEmpty());
    ASSERT_FALSE(server.directoryUrl().isEmpty());
    ServerAdmin own{QUrl(server.url())};
    own.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    const WiringOptions options = testing::testWiringOptions(server.directoryUrl());
    // A leftover key would make this something other than a first start.
    ASSERT_TRUE(storage.values.isEmpty()) << "no stored keys";
    wire(options);
    // Drops what the preparation above caused, so the lists hold what the app sends from showRoot
    // on.
    own.resetTraffic();
    showRoot();
    CompanyCodeScreen* page = screen();
    ASSERT_TRUE(page);
    type(page, QStringLiteral("demo"));
    ASSERT_TRUE(page->organizationCard()->isVisible());
    EXPECT_EQ(page->organizationCard()->nameLabel()->text(), QStringLiteral("Demo Organization"));
    // The lookup alone has saved the server's address; Continue has not been tapped yet.
    EXPECT_EQ(stored(session_key::kApiBaseUrl), server.url()) << "the organization saved";
    EXPECT_EQ(stored(session_key::kDirectoryEnvironment), server.directoryUrl());
    QTest::mouseClick(page->continueButton(), Qt::LeftButton);
    clock->advance(CompanyCodeViewModel::kNavigationPause);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AuthTabsScreen*>(root->router()->topPage()) != nullptr; }));
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/login?tenantCode=demo"));
    auto* tabs = qobject_cast<AuthTabsScreen*>(root->router()->topPage());
    SignInTab* tab = tabs->signInTab();
    // The sign-in tab loads its countries by itself; the form is filled in once that has ended.
    ASSERT_TRUE(waitUntil([&] { return !tab->viewModel()->countriesLoading(); }, std::chrono::seconds(10)));
    QTest::keyClicks(tab->phoneField()->lineEdit(), phone);
    QTest::keyClicks(tab->passwordField()->lineEdit(), QStringLiteral("secret"));
    QTest::mouseClick(tab->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(isSignedIn());
    ASSERT_TRUE(testing::settled());
    // The comparison is with the whole list: from the start to the chats the directory was asked
    // once, for the code.
    EXPECT_EQ(own.directoryTraffic(), QStringList{QStringLiteral("GET /t/demo.json")});
    EXPECT_TRUE(own.trafficRequests().contains(QStringLiteral("POST /api/auth/login")));

    restart();
    // Cleared only after the first run has settled and gone, so none of its late requests count
    // for the second.
    own.resetTraffic();
    // The same options name the directory again. It is still within reach, so an empty directory
    // list below means that the app did not ask it.
    wire(options);
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                          std::chrono::seconds(15)));
    ASSERT_TRUE(testing::settled());
    EXPECT_TRUE(isSignedIn());
    const QStringList reached = own.trafficRequests();
    EXPECT_TRUE(reached.contains(QStringLiteral("POST /api/crypto/handshake"))) << reached.join(", ").toStdString();
    EXPECT_TRUE(reached.contains(QStringLiteral("GET /api/me"))) << reached.join(", ").toStdString();
    EXPECT_TRUE(own.directoryTraffic().isEmpty()) << own.directoryTraffic().join(", ").toStdString();
}

TEST_F(CompanyCodeScreenTest, AfterSignOutARestartShowsTheStepWithNoTokenAndANewInstallId)
{
    wireApp();
    const auto identity = ServiceLocator::instance().get<DeviceIdentityService>();
    // Read before the sign-out, to be compared with the id of the restarted app at the end.
    const QString installId = runTask(identity->installDeviceId());
    ASSERT_FALSE(installId.isEmpty());
    // The saved address and the tokens below stand in for typing a code and signing in, so
    // showRoot leads to the chats.
    runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                    QStringLiteral("acme")));
    const QJsonObject account = admin.createSession();
    store(session_key::kAccessToken, account.value("accessToken").toString());
    store(session_key::kRefreshToken, account.value("refreshToken").toString());
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                          std::chrono::seconds(15)));
    ASSERT_TRUE(testing::settled());

    // "Log out" from a page, confirmed in the dialog.
    startDetached(confirmSignOut(root->router()->topPage()), QStringLiteral("test"), QStringLiteral("log out"));
    // The sign-out waits for the dialog's answer, so it runs detached while the test looks for the
    // button and clicks it. The search repeats because the dialog need not be up at once, and
    // hidden buttons of that name are passed over.
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* button : root->window()->findChildren<QPushButton*>(QStringLiteral("dialogConfirmButton"))) {
            if (button->isVisible())
                confirm = button;
        }
        return confirm != nullptr;
    }));
    save(QStringLiteral("log_out_confirm_en"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }, std::chrono::seconds(10)));
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(root->router()->currentLocation(), QString::fromLatin1(kSignedOutLocation));
    EXPECT_FALSE(screen()->backButton()->isVisible());
    // Sign-out must leave no key at all, not just remove the tokens.
    EXPECT_TRUE(storage.values.isEmpty()) << storage.values.keys().join(", ").toStdString();

    restart();
    wireApp();
    showRoot();
    ASSERT_TRUE(screen());
    EXPECT_EQ(root->router()->currentLocation(), QString::fromLatin1(kSignedOutLocation));
    EXPECT_FALSE(isSignedIn());
    EXPECT_FALSE(stored(session_key::kAccessToken));
    // The id is asked of the service in the newly filled locator, so the old one's memory cannot
    // supply it. It must exist and differ from the first.
    const QString newInstallId = runTask(ServiceLocator::instance().get<DeviceIdentityService>()->installDeviceId());
    EXPECT_FALSE(newInstallId.isEmpty());
    EXPECT_NE(newInstallId, installId);
}

}  // namespace
}  // namespace quillo
