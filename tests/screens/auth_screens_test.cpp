// The auth screens in the running app against the reference server: the tab
// switch half-way, the back arrow and the route parameters, the country
// picker while the list loads and when it is empty, the code field and the
// busy button, signing in through the form (and a restart after it), the
// failure dialog, leaving mid-request, and renders at 1280 x 720 in both
// languages (kept under test-screenshots/auth).
#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/app_preferences.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/country_picker_sheet.h"
#include "lib/screens/auth/legal_links.h"
#include "lib/screens/auth/otp_code_field.h"
#include "lib/screens/auth/sign_in_tab.h"
#include "lib/screens/auth/sign_up_tab.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/session/login_view_model.h"
#include "lib/settings/views/legal_document_page.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/screens/running_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;
using testing::waitUntil;

// The time into a switch at which the eased position is one half.
qint64 halfwayMs()
{
    // Bisection over the fraction of the switch time. The curve rises throughout, so the half-way
    // point stays between low and high. At 0.5 the curve is already near 0.8, so high drops to
    // 0.5; at 0.25 it is near 0.41, so low rises to 0.25. It closes in on roughly 0.29, well
    // before half the time has gone.
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (cubicBezierEase(0.25, 0.1, 0.25, 1.0, mid) < 0.5 ? low : high) = mid;
    }
    // The clock takes whole milliseconds, so the position reached is only close to one half; the
    // test allows 0.01 for that.
    return std::lround(low * AuthTabsScreen::kSwitchMs);
}

// Compares channel by channel and leaves alpha out. A failure is reported at these lines and not
// at the caller's, so the text says which colour was meant.
void expectNear(const QColor& actual, const QColor& expected, int tolerance, const char* what)
{
    EXPECT_LE(std::abs(actual.red() - expected.red()), tolerance) << what;
    EXPECT_LE(std::abs(actual.green() - expected.green()), tolerance) << what;
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), tolerance) << what;
}

// The sum of the three channel differences: 0 for equal colours, 765 between black and white.
// Alpha does not count.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Integer division rounds down, so 10 and 13 give 11. Comparisons with the result need a small
// tolerance.
QColor midway(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Wires the services during set-up but leaves showRoot() to the tests, so that a test can first
// create accounts or change how the server answers.
class AuthScreensTest : public testing::RunningAppTest {
protected:
    AuthScreensTest() : RunningAppTest(QStringLiteral("auth")) {}

    void SetUp() override
    {
        RunningAppTest::SetUp();
        wireToServer();
    }

    // The tabs screen at the location, with its countries loaded.
    AuthTabsScreen* open(const QString& location, const QVariant& extra = {}, bool waitForCountries = true)
    {
        root->router()->go(location, extra);
        // Read directly after go(), which has the new page in place when it returns. A page of
        // another type gives null, which is why callers assert the result before they use it.
        auto* screen = qobject_cast<AuthTabsScreen*>(root->router()->topPage());
        if (screen && waitForCountries) {
            // A timeout is recorded as a failure, but the screen is still returned and the test
            // goes on.
            EXPECT_TRUE(waitUntil([&] { return !screen->signInTab()->viewModel()->countriesLoading(); }));
        }
        testing::drainEvents();
        return screen;
    }

    // Hidden sheets are passed over, since a closed one may still be a child of the window until
    // it is deleted. Tests wait for a non-null result to see the sheet open and for null to see it
    // close.
    CountryPickerSheet* picker() const
    {
        for (auto* sheet : root->window()->findChildren<CountryPickerSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Sets the text directly, with no key events, so neither field needs the focus. Tests about
    // typing itself use keyClicks() instead.
    void fill(SignInTab* tab, const QString& phone, const QString& password)
    {
        tab->phoneField()->lineEdit()->setText(phone);
        tab->passwordField()->lineEdit()->setText(password);
    }

    // Eleven digits: 137 and the last eight of the clock in milliseconds, padded with zeros, so a
    // remainder of 4217 gives 13700004217. Each test has its own fixture object and takes a new
    // number, which keeps its account apart from those of earlier tests and runs; the digits
    // repeat only after about 28 hours.
    QString phone =
        QStringLiteral("137%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
};

TEST_F(AuthScreensTest, HalfWayThroughASwitchTheBarLiesMidwayAndTheLabelsAreHalfBlended)
{
    showRoot();
    AuthTabsScreen* screen = open(QStringLiteral("/login"));
    ASSERT_TRUE(screen);
    AuthTabHeader* header = screen->header();
    const AppThemeColors& colors = themeColorsOf(header);
    EXPECT_EQ(header->labelColor(0), colors.primary);
    EXPECT_EQ(header->labelColor(1), colors.secondaryText);
    // Kept from before the switch, because the half-way check needs the bar's starting point.
    const double first = header->barRect().center().x();
    EXPECT_NEAR(first, header->labelRect(0).center().x(), 1.0);
    fill(screen->signInTab(), QStringLiteral("138 0013"), QStringLiteral("typed"));

    // The footer's "Sign up" starts the switch.
    QTest::mouseClick(screen->signInTab()->footer()->actionButton(), Qt::LeftButton);
    // The test moves the clock itself, so the half-way state is reached at a known time and holds
    // still while it is checked.
    animations->advance(halfwayMs());
    EXPECT_NEAR(screen->position(), 0.5, 0.01);
    // labelRect() is an integer rectangle whose center() falls short of the true middle: left 0
    // and width 100 give 49, not 50. The 0.5 makes up part of that and the tolerance covers the
    // rest.
    EXPECT_NEAR(header->barRect().center().x(), (first + header->labelRect(1).center().x() + 0.5) / 2, 2.0);
    const QColor half = midway(colors.secondaryText, colors.primary);
    // One label fades out while the other fades in between the same two colours, so at half-way
    // both must show the same blend.
    expectNear(header->labelColor(0), half, 3, "the first label");
    expectNear(header->labelColor(1), half, 3, "the second label");
    // Both tabs have to be visible while they slide; the one left behind is hidden only at the
    // end.
    EXPECT_TRUE(screen->signInTab()->isVisible());
    EXPECT_TRUE(screen->signUpTab()->isVisible());

    // A full switch time on top of the first half goes past the end. The position must stop at
    // exactly 1 and not run over.
    animations->advance(AuthTabsScreen::kSwitchMs);
    EXPECT_EQ(screen->position(), 1.0);
    EXPECT_EQ(header->labelColor(1), colors.primary);
    EXPECT_FALSE(screen->signInTab()->isVisible());
    EXPECT_EQ(animations->holders(), 0) << "the clock is let go at rest";

    // Back by a click on the first label: what was typed is still there.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->labelRect(0).center());
    animations->advance(AuthTabsScreen::kSwitchMs);
    EXPECT_EQ(screen->position(), 0.0);
    EXPECT_EQ(screen->signInTab()->phoneField()->text(), QStringLiteral("138 0013"));
    EXPECT_EQ(screen->signInTab()->passwordField()->text(), QStringLiteral("typed"));
    // The call starts from the root widget, which lies above the tabs screen and not inside one,
    // so it finds nothing to switch.
    switchAuthTab(root.get(), 1);
    EXPECT_EQ(screen->currentTab(), 0) << "outside a tabs screen nothing switches";
}

TEST_F(AuthScreensTest, TheBackArrowLeadsToTheCompanyCodeStepOrPops)
{
    showRoot();
    QVariant companyCodeExtra;
    // Replaces the real page of this route with a blank one that records the extra value it was
    // given.
    root->router()->setPageBuilder(QStringLiteral("input-code-organization"), [&](const RouteMatch& match) {
        companyCodeExtra = match.extra;
        return new QWidget();
    });
    struct Case {
        const char* location;
        bool continueToLogin;
    };
    for (const Case c : {Case{"/login", true}, Case{"/register", false}}) {
        AuthTabsScreen* screen = open(QString::fromLatin1(c.location));
        ASSERT_TRUE(screen) << c.location;
        // go() leaves no page underneath, so the arrow has nothing to pop and must lead to the
        // code step instead.
        ASSERT_FALSE(root->router()->canPop());
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/organization-code?hideBackButton=true"));
        // Both cases reach the same location, so only the extra value tells which tab the user
        // came from. The variable keeps its value between rounds: if the builder did not run for
        // the second case, the true from the first would fail against false.
        EXPECT_EQ(companyCodeExtra, QVariant(c.continueToLogin)) << c.location;
    }
    // Pushed over another page, the arrow pops.
    auto pushed = root->router()->push(QStringLiteral("/login"));
    auto* screen = qobject_cast<AuthTabsScreen*>(root->router()->topPage());
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    // Only the page pushed on top is gone; the code step reached in the loop's last round is still
    // beneath it.
    EXPECT_EQ(root->router()->depth(), 1);
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/organization-code?hideBackButton=true"));
}

TEST_F(AuthScreensTest, TheRoutesHandTheTabsTheirTenantCode)
{
    showRoot();
    // The mixed case of the code matters: it must reach the tabs exactly as written here.
    const OrganizationLookupResult acme{QStringLiteral("Acme Ltd"), QStringLiteral("AcMe"), QStringLiteral("AL"),
                                        admin.urlText()};
    struct Case {
        const char* location;
        QVariant extra;
        int tab;
        QString tenantCode;
        bool organization;
    };
    // A tenantCode in the query wins over the organization's code, even when it is empty: with the
    // same organization, "/register" gives "AcMe" but "/register?tenantCode=" gives "". An extra
    // value of another type counts as no organization.
    const Case cases[] = {
        {"/login", {}, 0, "", false},
        {"/login?tenantCode=", {}, 0, "", false},
        {"/login?tenantCode=T-1", {}, 0, "T-1", false},
        {"/register", QVariant::fromValue(acme), 1, "AcMe", true},
        {"/register?tenantCode=", QVariant::fromValue(acme), 1, "", true},
        {"/register?tenantCode=Q", {}, 1, "Q", false},
        {"/register", QVariant(QStringLiteral("not an organization")), 1, "", false},
    };
    for (const Case& c : cases) {
        // The countries play no part in these checks, so the wait for them is left out.
        AuthTabsScreen* screen = open(QString::fromLatin1(c.location), c.extra, false);
        ASSERT_TRUE(screen) << c.location;
        EXPECT_EQ(screen->initialTab(), c.tab) << c.location;
        // The screen opens at rest on its tab; a position between 0 and 1 would mean that it
        // slides in from the other one.
        EXPECT_EQ(screen->position(), c.tab) << c.location;
        // Both tabs receive the code whichever is in front, since the user can switch after the
        // page opens.
        EXPECT_EQ(screen->signInTab()->tenantCode(), c.tenantCode) << c.location;
        EXPECT_EQ(screen->signUpTab()->tenantCode(), c.tenantCode) << c.location;
        EXPECT_EQ(screen->signUpTab()->organization().has_value(), c.organization) << c.location;
    }
}

TEST_F(AuthScreensTest, TheCodeFieldOutlinesTheNextBoxOnlyWithTheFocus)
{
    // The field is tested in a bare window without the running app; the second line edit is there
    // to take the focus away later.
    QWidget window;
    window.resize(420, 120);
    auto* field = new OtpCodeField(&window);
    field->setGeometry(10, 10, 400, OtpCodeField::kBoxHeight);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 80, 100, 30);
    window.show();
    field->lineEdit()->setFocus();
    // The focus arrives only once the window is active, which takes some turns of the event loop.
    // Without it no box would be outlined.
    ASSERT_TRUE(waitUntil([&] { return field->lineEdit()->hasFocus(); }));
    struct Case {
        const char* typed;
        int outlined;
    };
    // The field does not filter: any character fills a box.
    const Case cases[] = {{"", 0}, {"123", 3}, {"a b", 3}, {"12345", 5}, {"123456", 5}, {"1234567", 5}};
    // The outlined box is the next one to fill, counted from 0, so three characters give box 3,
    // the fourth. With six characters there is no next box and the outline stays on the last, box
    // 5; a seventh character is not taken.
    for (const Case& c : cases) {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(field->outlinedBox(), c.outlined) << c.typed;
        EXPECT_LE(field->text().size(), 6) << c.typed;
        const QImage image = field->grab().toImage();
        // Reads one pixel at the middle of the box's top edge, away from the rounded ends and from
        // the characters inside.
        const auto edgeColor = [&](int box) {
            const QRect rect = field->boxRect(box);
            return image.pixelColor(rect.center().x(), rect.top());
        };
        for (int box = 0; box < OtpCodeField::kLength; ++box) {
            // Compares what was painted, not just what outlinedBox() reports. The two limits leave
            // a gap: an outline must lie within 90 of the accent and a plain edge more than 150
            // away, so a half-blended colour satisfies neither.
            if (box == c.outlined)
                EXPECT_LT(distance(edgeColor(box), brandAccentColor()), 90) << c.typed << " box " << box;
            else
                EXPECT_GT(distance(edgeColor(box), brandAccentColor()), 150) << c.typed << " box " << box;
        }
    }
    // The last case typed seven characters; the first six are kept.
    EXPECT_EQ(field->text(), QStringLiteral("123456"));
    EXPECT_EQ(field->lineEdit()->property("autofillHint").toString(), QStringLiteral("oneTimeCode"));
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(field->outlinedBox(), -1) << "no box without the focus";
}

TEST_F(AuthScreensTest, ABusyDisabledButtonKeepsItsFullAccent)
{
    QWidget window;
    window.resize(360, 200);
    // The empty braces are the action, and the flag after them makes the button busy. With no
    // action both buttons are disabled, so the busy flag is the only difference between them.
    auto* busy = new AuthPrimaryButton(QStringLiteral("Log in"), {}, true, &window);
    busy->setGeometry(20, 20, 320, AuthPrimaryButton::kHeight);
    auto* idle = new AuthPrimaryButton(QStringLiteral("Log in"), {}, false, &window);
    idle->setGeometry(20, 100, 320, AuthPrimaryButton::kHeight);
    window.show();
    testing::drainEvents();
    EXPECT_FALSE(busy->isEnabled());
    EXPECT_TRUE(busy->spinner()->isVisible());
    EXPECT_FALSE(idle->spinner()->isVisible());
    const QColor accent = themeColorsOf(busy).primary;
    const QImage busyImage = busy->grab().toImage();
    // Sampled near the left end at half height, where the plain fill shows and not the spinner or
    // the rounded corners.
    EXPECT_EQ(busyImage.pixelColor(30, AuthPrimaryButton::kHeight / 2), accent);
    const QImage idleImage = idle->grab().toImage();
    EXPECT_NE(idleImage.pixelColor(30, AuthPrimaryButton::kHeight / 2).rgb(), accent.rgb()) << "dimmed when idle";
    int clicks = 0;
    // Giving the idle button an action enables it, so its click counts. The busy one gets an
    // action too, which shows that being busy is what stops the click. Both add to the same
    // counter, so 1 stands for the idle button alone.
    idle->setAction([&] { ++clicks; });
    QTest::mouseClick(idle, Qt::LeftButton);
    busy->setAction([&] { ++clicks; });
    QTest::mouseClick(busy, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "a busy button takes no click";
}

TEST_F(AuthScreensTest, ThePickerOpenedDuringTheFirstLoadShowsTheRingThenTheList)
{
    showRoot();
    // Added before the page opens, because opening it sends the request. The 600 ms keep the list
    // loading long enough to open the picker and see the ring.
    admin.addRule(scope, QJsonObject{{"method", "GET"}, {"path", "/api/auth/countries"}, {"delayMs", 600}});
    // Must not wait for the countries here, or the loading state would be over before the first
    // check.
    AuthTabsScreen* screen = open(QStringLiteral("/login"), {}, false);
    ASSERT_TRUE(screen);
    SignInTab* tab = screen->signInTab();
    EXPECT_EQ(tab->countryPrefix()->shows(), SignInCountryPrefix::Shows::Loading);
    EXPECT_FALSE(tab->loginButton()->isEnabled());
    tab->openCountryPicker();
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(picker()->body(), CountryPickerSheet::Body::Loading);
    EXPECT_EQ(picker()->height(), qRound(720 * CountryPickerSheet::kHeightFraction) - 24);
    // The same sheet has to change from the ring to the list while it is open; the user does not
    // reopen it.
    ASSERT_TRUE(
        waitUntil([&] { return picker()->body() == CountryPickerSheet::Body::List; }, std::chrono::seconds(10)));
    EXPECT_EQ(picker()->shownCountries().size(), 16);
    EXPECT_EQ(tab->countryPrefix()->shows(), SignInCountryPrefix::Shows::DialCode);
    EXPECT_EQ(tab->countryPrefix()->codeButton()->country().dialCode, QStringLiteral("+86"));

    // Search, then pick: the tab takes the country.
    picker()->searchField()->setText(QStringLiteral("kingdom"));
    // Asserted and not just expected, because the click below goes to row 0, which has to exist.
    ASSERT_EQ(picker()->shownCountries().size(), 1);
    save(QStringLiteral("country_picker_search_en"));
    // An item view takes mouse events on its viewport, and visualRect() is in the viewport's
    // coordinates, so the click must go there and not to the view itself.
    QTest::mouseClick(picker()->listView()->viewport(), Qt::LeftButton, {},
                      picker()->listView()->visualRect(picker()->listView()->model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    EXPECT_EQ(tab->viewModel()->selectedCountry()->code, QStringLiteral("GB"));
    EXPECT_EQ(tab->countryPrefix()->codeButton()->country().dialCode, QStringLiteral("+44"));
}

TEST_F(AuthScreensTest, AnEmptyListOffersRetryInThePicker)
{
    // Set before the app is shown, so the very first list already comes back empty.
    admin.setSignInModes(scope, {{"countries", "empty"}});
    showRoot();
    useLanguage("zh");
    AuthTabsScreen* screen = open(QStringLiteral("/login"));
    ASSERT_TRUE(screen);
    SignInTab* tab = screen->signInTab();
    ASSERT_EQ(tab->countryPrefix()->shows(), SignInCountryPrefix::Shows::Globe);
    QTest::mouseClick(tab->countryPrefix()->globeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    ASSERT_EQ(picker()->body(), CountryPickerSheet::Body::Retry);
    EXPECT_EQ(picker()->retryButton()->text(), QStringLiteral("重试"));
    save(QStringLiteral("country_picker_retry_zh"));
    // The server gets its countries back before the button is pressed; otherwise the retry would
    // only bring the empty state again.
    admin.setSignInModes(scope, {{"countries", "default"}});
    QTest::mouseClick(picker()->retryButton(), Qt::LeftButton);
    // Checked with no wait, so the click itself must change the sheet to the ring before any
    // answer can arrive.
    EXPECT_EQ(picker()->body(), CountryPickerSheet::Body::Loading);
    ASSERT_TRUE(waitUntil([&] { return picker()->body() == CountryPickerSheet::Body::List; }));
    picker()->searchField()->setText(QStringLiteral("中"));
    QStringList names;
    for (const CountryOption& country : picker()->shownCountries())
        names.append(countryDisplayName(country, QStringLiteral("zh")));
    EXPECT_EQ(names, (QStringList{"中国", "中国香港", "中国台湾"}));
    save(QStringLiteral("country_picker_search_zh"));
    // The index counts rows of the filtered list, not of the full one: row 1 of the three names
    // above is the one with code HK.
    picker()->choose(1);
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    EXPECT_EQ(tab->viewModel()->selectedCountry()->code, QStringLiteral("HK"));
    // The server's log holds the earlier request for the empty list too; the last entry is the
    // retry.
    const QJsonArray lists = admin.requestsTo(scope, QStringLiteral("/api/auth/countries"));
    EXPECT_EQ(lists.last().toObject().value("headers").toObject().value("lang").toString(), QStringLiteral("zh-CN"))
        << "the retry asks in the last language";
}

TEST_F(AuthScreensTest, SigningInThroughTheFormLandsOnTheChatsAndARestartKeepsIt)
{
    // The spaces around the password belong to it. A form that trimmed it would be refused by the
    // server.
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral(" secret "));
    showRoot();
    AuthTabsScreen* screen = open(QStringLiteral("/login?tenantCode=ACME"));
    ASSERT_TRUE(screen);
    SignInTab* tab = screen->signInTab();
    EXPECT_FALSE(tab->loginButton()->isEnabled());
    // Typed as key events with spaces around the number, the way a pasted or careless entry looks;
    // the request checked below must carry it without them.
    QTest::keyClicks(tab->phoneField()->lineEdit(), QStringLiteral("  ") + phone + QStringLiteral(" "));
    QTest::mouseClick(tab->passwordField()->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(tab->passwordField()->isObscured()) << "the eye shows the password";
    QTest::keyClicks(tab->passwordField()->lineEdit(), QStringLiteral(" secret "));
    ASSERT_TRUE(tab->loginButton()->isEnabled());
    save(QStringLiteral("sign_in_filled_en"));
    QTest::mouseClick(tab->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(isSignedIn());
    const QJsonArray logins = admin.requestsTo(scope, QStringLiteral("/api/auth/login"));
    // One click must send one request, and the body read next is then surely the one from this
    // click.
    ASSERT_EQ(logins.size(), 1);
    const QJsonObject body = logins.first().toObject().value("body").toObject();
    EXPECT_EQ(body.value("phoneNumber").toString(), phone) << "the phone goes trimmed";
    EXPECT_EQ(body.value("password").toString(), QStringLiteral(" secret ")) << "the password as typed";
    EXPECT_EQ(body.value("tenantCode").toString(), QStringLiteral("ACME"));
    EXPECT_EQ(body.value("country").toString(), QStringLiteral("CN"));
    EXPECT_TRUE(dialogLabel("dialogTitle") == nullptr) << "no prompt on this desktop";
    // Waits until background work has come to rest, so that nothing still uses the root or the
    // services when they are torn down below.
    ASSERT_TRUE(testing::settled());

    // A new process over the same secure store.
    root.reset();
    // The services go after the widgets that use them, and the session flags are cleared last.
    // What the second start knows of the session then comes from storage and not from memory.
    ServiceLocator::instance().reset();
    resetSessionFlagsForTesting();
    wireToServer();
    showRoot();
    // No page is opened and no form is filled this time: the start-up itself has to find the
    // session and lead to the chats.
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); }));
    ASSERT_TRUE(testing::settled());
    EXPECT_TRUE(isSignedIn());
}

TEST_F(AuthScreensTest, AFailureShowsTheSignInFailedDialogInTheAppsLanguage)
{
    // The account exists, so the wrong password typed below is what makes the sign-in fail.
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    // The server's wording differs from both expected messages, so the dialog must show the app's
    // own text and not pass the server's on.
    admin.setSignInModes(scope, {{"invalidMessage", "Invalid Credentials"}});
    showRoot();
    struct Case {
        const char* language;
        const char* title;
        const char* message;
    };
    for (const Case c : {Case{"en", "Sign in failed", "Invalid phone number or password"},
                         Case{"zh", "登录失败", "手机号或密码错误"}}) {
        useLanguage(c.language);
        AuthTabsScreen* screen = open(QStringLiteral("/login"));
        ASSERT_TRUE(screen);
        fill(screen->signInTab(), phone, QStringLiteral("wrong"));
        QTest::mouseClick(screen->signInTab()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogTitle") != nullptr; }, std::chrono::seconds(10)));
        EXPECT_EQ(dialogLabel("dialogTitle")->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialogLabel("dialogMessage")->text(), QString::fromUtf8(c.message));
        // A failed attempt leaves the user on the form, free to try again.
        EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/login"));
        EXPECT_FALSE(isSignedIn());
        save(QStringLiteral("sign_in_failed_") + QLatin1String(c.language));
        // A dialog closed in an earlier round may still be a child of the window, so the name
        // alone is not enough and the visible button is picked.
        QPushButton* ok = nullptr;
        for (auto* button : root->window()->findChildren<QPushButton*>(QStringLiteral("dialogOkButton"))) {
            if (button->isVisible())
                ok = button;
        }
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The dialog must be gone before the next round, whose wait for a title would otherwise be
        // met at once by the old one.
        ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogTitle") == nullptr; }));
    }
}

TEST_F(AuthScreensTest, LeavingTheTabMidRequestLetsTheSignInFinishWithoutTouchingTheApp)
{
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("secret"));
    showRoot();
    AuthTabsScreen* screen = open(QStringLiteral("/login"));
    ASSERT_TRUE(screen);
    // Holds the answer back for 800 ms, so that the page can be left and destroyed while the
    // request is still open.
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/auth/login"}, {"delayMs", 800}});
    fill(screen->signInTab(), phone, QStringLiteral("secret"));
    QTest::mouseClick(screen->signInTab()->loginButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->signInTab()->loginButton()->isBusy());
    // A QPointer turns null when its object is destroyed. The test can thus prove that the tab is
    // really gone before the answer comes.
    QPointer<SignInTab> tab = screen->signInTab();
    root->router()->go(QStringLiteral("/register"));
    // The old page goes as it would once the event loop takes over again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(tab.isNull());
    // The stored response is the sign of completion, as no widget is left to show one. Only after
    // it do the checks below mean anything, since they would also pass before the answer.
    ASSERT_TRUE(waitUntil([&] { return stored(session_key::kLoginResponse).has_value(); }, std::chrono::seconds(10)))
        << "the sign-in ran to its end";
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/register"));
    // The response is stored, yet the app does not count as signed in and stays on the page the
    // user went to.
    EXPECT_FALSE(isSignedIn());
    EXPECT_TRUE(dialogLabel("dialogTitle") == nullptr);
}

TEST_F(AuthScreensTest, TheLegalLinksOpenTheDocumentPageOverTheCurrentPage)
{
    showRoot();
    open(QStringLiteral("/login"), {}, false);
    // Called with the top page as its starting widget; the document page then becomes the router's
    // top page at once, with no wait.
    openLegalDocument(root->router()->topPage(), LegalDocumentKind::privacy, QStringLiteral("ACME"));
    auto* page = qobject_cast<LegalDocumentPage*>(root->router()->topPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind(), LegalDocumentKind::privacy);
    EXPECT_EQ(page->tenantCode(), QStringLiteral("ACME"));
    EXPECT_EQ(root->router()->topRouteName(), QString()) << "a page, not a route";
    EXPECT_EQ(page->frame()->title(), QStringLiteral("Privacy Policy"));
    // Going back must uncover the sign-in page that stayed underneath, with no new navigation.
    QTest::mouseClick(page->frame()->backButton(), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<AuthTabsScreen*>(root->router()->topPage()));
}

TEST_F(AuthScreensTest, RendersInBothLanguagesAndThemes)
{
    showRoot();
    struct Look {
        const char* language;
        ThemeMode mode;
        const char* location;
        const char* file;
    };
    const Look looks[] = {
        {"en", ThemeMode::Light, "/login", "sign_in_en"},     {"zh", ThemeMode::Light, "/login", "sign_in_zh"},
        {"en", ThemeMode::Dark, "/login", "sign_in_dark_en"}, {"zh", ThemeMode::Light, "/register", "sign_up_zh"},
        {"en", ThemeMode::Light, "/register", "sign_up_en"},
    };
    for (const Look& look : looks) {
        // Adds the picture's name to any failure inside the loop, which otherwise would not tell
        // which look it came from.
        SCOPED_TRACE(look.file);
        useLanguage(look.language);
        // The theme is shared by the whole app and outlives the page, so every look sets its own;
        // the dark one would otherwise carry over to the next.
        themeModeNotifier().setValue(look.mode);
        AuthTabsScreen* screen = open(QString::fromLatin1(look.location));
        ASSERT_TRUE(screen);
        // pick() takes the Chinese text first and the English second, so one line checks either
        // language.
        const AppLocalizations texts = appTextsOf(screen);
        EXPECT_EQ(screen->header()->label(0), texts.pick("登录", "Log in"));
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("authTagline"))->text(),
                  texts.pick("简单聊天 · 亲密无间", "CHAT SIMPLY · STAY CLOSE"));
        // The brand name is expected unchanged in both languages, so it is not chosen through
        // pick().
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("brandWordmark"))->accessibleName(),
                  QStringLiteral("维斯聊"));
        // Holds for the "/register" looks as well: the sign-in tab exists and has its texts even
        // while the other tab is in front.
        EXPECT_EQ(screen->signInTab()->forgotPasswordButton()->text(), texts.pick("忘记密码？", "Forgot password?"));
        save(QString::fromLatin1(look.file));
    }
}

}  // namespace
}  // namespace quillo
