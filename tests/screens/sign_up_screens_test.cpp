// The sign-up and password-recovery screens in the running app against the
// reference server: the sign-up tab (its enable rule, the rule line, the
// account card, the phone error, the failures, the hand-over to the code
// screen and back), the code screen (its boxes, the debug code, the
// countdown, the resend, the refusals, leaving mid-registration and a
// registration that signs in), both recovery screens, and renders at
// 1280 x 720 in both languages (kept under test-screenshots/sign_up).
#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/startup/root_app.h"
#include "lib/app/theme/system_color_scheme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/app_preferences.h"
#include "lib/screens/auth/account_type_card.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/forgot_password/forgot_password_screen.h"
#include "lib/screens/auth/legal_consent_checkbox.h"
#include "lib/screens/auth/otp_code_field.h"
#include "lib/screens/auth/otp_digit_box.h"
#include "lib/screens/auth/otp_verification_screen.h"
#include "lib/screens/auth/reset_password/reset_password_screen.h"
#include "lib/screens/auth/sign_in_tab.h"
#include "lib/screens/auth/sign_up_tab.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/forgot_password_view_model.h"
#include "lib/session/otp_verification_extra.h"
#include "lib/session/registration_view_model.h"
#include "lib/session/reset_password_view_model.h"
#include "lib/session/sign_up_view_model.h"
#include "lib/settings/views/legal_document_page.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/screens/running_app_fixture.h"
#include "tests/session/sign_up_admin.h"
#include "tests/transport/support/server_admin.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;
using testing::waitUntil;

using QueryItems = QList<std::pair<QString, QString>>;

// The query items of a location in their order, decoded.
QueryItems queryOf(const QString& location)
{
    // The query is taken still encoded and decoded item by item, so an encoded '&' or '=' inside a
    // value cannot split it. For example "phone=%2B86%20136" gives the pair ("phone", "+86 136").
    // The result is a list, so comparisons with it also check the order of the items.
    return QUrlQuery(QUrl(location).query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded);
}

// The fixture runs the real app against the reference server: `root` holds the app, `clock` drives
// its timers, and `admin` with `scope` sets the server's answers and reads back the requests it
// logged. Tests act on the widgets and then check three places: the widgets, the router's location
// and the request log.
class SignUpScreensTest : public testing::RunningAppTest {
protected:
    SignUpScreensTest() : RunningAppTest(QStringLiteral("sign_up")) {}

    // The base class has to finish its own setup before the app is wired to the server. The
    // restart test calls wireToServer() again by itself, after it has reset the services.
    void SetUp() override
    {
        RunningAppTest::SetUp();
        wireToServer();
    }

    // Gives null when the top page is of another type. Tests use this in waitUntil() to notice
    // that a navigation has happened, so a result taken before a navigation must not be reused
    // after it.
    template <typename Page> Page* top() const { return qobject_cast<Page*>(root->router()->topPage()); }

    // The sign-up tab at the location, with its countries loaded.
    SignUpTab* openSignUp(const QString& location, const QVariant& extra = {})
    {
        // go() leaves the sign-up page with nothing under it to pop, which decides where "Change"
        // on the account card leads. Null comes back if the location does not end on the tabs
        // screen, so callers assert the result.
        root->router()->go(location, extra);
        auto* screen = top<AuthTabsScreen>();
        if (!screen)
            return nullptr;
        SignUpTab* tab = screen->signUpTab();
        // The enable rule and the requests depend on the country, so a test that began before the
        // list arrived would race with it. This is an EXPECT because a fatal ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(waitUntil(
            [&] { return tab->viewModel()->countries().size() == 16 && tab->viewModel()->selectedCountry(); }));
        testing::drainEvents();
        return tab;
    }

    // Each text is replaced as a whole and exactly as given, blanks included, so the helper can be
    // called repeatedly on one tab without clearing it first.
    void fill(SignUpTab* tab, const QString& name, const QString& number, const QString& password, bool consent)
    {
        tab->nameField()->lineEdit()->setText(name);
        tab->phoneField()->lineEdit()->setText(number);
        tab->passwordField()->lineEdit()->setText(password);
        // A click toggles the consent, so it is sent only when the state differs from the wanted
        // one. It aims at the box because a click on one of the links in the same widget opens a
        // document instead.
        if (tab->consentAccepted() != consent)
            QTest::mouseClick(tab->consent(), Qt::LeftButton, {}, tab->consent()->boxRect().center());
    }

    // The code screen over the sign-up tab, for a registration whose code the server just sent.
    OtpVerificationScreen* openCodeScreen(const RegisterRequest& pending, const std::optional<QString>& debugCode)
    {
        // Going to the sign-up page first gives the code screen a page to return to. It also drops
        // what an earlier call left on the stack, so loops can call this helper once per case.
        root->router()->go(QStringLiteral("/register"));
        // The registration and the debug code travel in the extra, while the location carries just
        // the phone for display. "%2B86%20" is the encoded "+86 "; a bare '+' or blank would not
        // be proper in a query.
        const QVariant extra = QVariant::fromValue(OtpVerificationExtra{pending, debugCode});
        auto pushed = root->router()->push(
            QStringLiteral("/otp-verification?phone=%2B86%20") + pending.phoneNumber.value_or(QString()), extra);
        testing::drainEvents();
        return top<OtpVerificationScreen>();
    }

    // A pending registration of the number, and the code the server sent it.
    RegisterRequest pendingFor(const QString& number, const QString& password = QStringLiteral("secret12"))
    {
        // Asks for the code through the view model, without a screen. That makes one logged
        // request to /api/auth/register/otp per call, which tests must include when they count: a
        // count of 2 there means this request and one resend.
        auto model = ServiceLocator::instance().get<SignUpViewModel>();
        runTask(model->sendOtp(QStringLiteral("CN"), QStringLiteral("en"), number, QStringLiteral("ACME")));
        // A challenge shows that the server accepted the request. Without one there would be no
        // code for sentCode() to find later.
        EXPECT_TRUE(model->challenge());
        RegisterRequest request;
        request.country = QStringLiteral("CN");
        request.phoneNumber = number;
        // The code stays empty here, as it does when the form hands over: the digits come from the
        // boxes on the code screen.
        request.otp = QString();
        request.password = password;
        request.displayName = QStringLiteral("Ann Lee");
        request.device = runTask(ServiceLocator::instance().get<DeviceIdentityService>()->deviceInfo());
        request.tenantCode = QStringLiteral("ACME");
        return request;
    }

    QString sentCode(const char* purpose, const QString& number)
    {
        // The qualified name is needed, because inside the class the plain name finds this member
        // and not the function in `testing`. The country is fixed to CN, so a code sent to a
        // number of another country has to be looked up differently.
        return testing::sentCode(admin, QString::fromLatin1(purpose), QStringLiteral("CN"), number);
    }

    // The path counts as a whole and not as a prefix: tests expect 0 for /api/auth/register after
    // a request to /api/auth/register/otp has been logged.
    int requestCount(const char* path) { return admin.requestsTo(scope, QString::fromLatin1(path)).size(); }

    QJsonObject lastTo(const char* path)
    {
        // With no request logged the result is an empty object. Reading a body field or header
        // from it then gives an empty string, so a comparison fails with a readable message and
        // nothing crashes.
        const QJsonArray requests = admin.requestsTo(scope, QString::fromLatin1(path));
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }

    static QString langOf(const QJsonObject& logged)
    {
        return logged.value("headers").toObject().value("lang").toString();
    }

    // Keeps the position of each digit, which code() loses: with a single 7 typed, code() is "7"
    // whichever box holds it.
    static QStringList boxTexts(OtpVerificationScreen* screen)
    {
        QStringList texts;
        for (int i = 0; i < OtpVerificationScreen::kCodeLength; ++i)
            texts.append(screen->box(i)->text());
        return texts;
    }

    // GoogleTest builds a new fixture object for each test, so each test gets a number of its own,
    // and codes or accounts left on the server by another test do not get in its way.
    QString phone = testing::freshPhoneNumber("136");
};

TEST_F(SignUpScreensTest, SendOtpFollowsTheEnableRuleAndTheRuleLineTurnsRedOnlyWhileThePasswordFails)
{
    showRoot(true);
    SignUpTab* tab = openSignUp(QStringLiteral("/register"));
    ASSERT_TRUE(tab);
    EXPECT_FALSE(tab->accountCard()) << "no organization and no code: no card";
    const AppThemeColors& colors = themeColorsOf(tab);
    // The colour is read from the style sheet by its hex name, so the check follows the theme and
    // not a fixed value.
    const auto ruleIsRed = [&] { return tab->ruleLine()->styleSheet().contains(colors.error.name()); };
    EXPECT_FALSE(ruleIsRed()) << "grey while empty";
    EXPECT_TRUE(tab->ruleLine()->styleSheet().contains(colors.secondaryText.name()));

    struct Case {
        const char* name;
        const char* number;
        const char* password;
        bool consent;
        bool enabled;
        bool red;
    };
    // The name and the number must hold more than blanks. The password needs 8 characters with a
    // letter and a digit: "abc1234" has 7 and fails, while " abc 123 " has 9 with its blanks and
    // passes, so blanks count there. An empty password disables the button without turning the
    // line red.
    const Case cases[] = {
        {"Ann", "13500000000", "abcd1234", true, true, false},
        {"Ann", "13500000000", "abcdefgh", true, false, true},
        {"Ann", "13500000000", "12345678", true, false, true},
        {"Ann", "13500000000", "abc1234", true, false, true},
        {"Ann", "13500000000", "", true, false, false},
        {"   ", "13500000000", "abcd1234", true, false, false},
        {"Ann", "   ", "abcd1234", true, false, false},
        {"Ann", "13500000000", "abcd1234", false, false, false},
        {" Ann ", " 13500000000 ", " abc 123 ", true, true, false},
    };
    // All cases run on one tab, so each also checks the change from the state before it. The last
    // case, for example, has to tick the consent again after the case that cleared it.
    for (const Case& c : cases) {
        fill(tab, QString::fromLatin1(c.name), QString::fromLatin1(c.number), QString::fromLatin1(c.password),
             c.consent);
        EXPECT_EQ(tab->sendButton()->isEnabled(), c.enabled) << c.name << '|' << c.number << '|' << c.password;
        EXPECT_EQ(ruleIsRed(), c.red) << c.password;
        EXPECT_EQ(tab->consent()->isChecked(), c.consent);
    }
    // A tap on a link opens the document and leaves the consent as it was.
    const bool before = tab->consentAccepted();
    // The link's rectangle is in the consent widget's own coordinates, so its centre can be passed
    // straight to the click.
    QTest::mouseClick(tab->consent(), Qt::LeftButton, {},
                      tab->consent()->linkRect(LegalDocumentKind::terms).center().toPoint());
    // The tab can still be read here because the document page was put on top of it and did not
    // replace it.
    EXPECT_EQ(tab->consentAccepted(), before);
    auto* terms = qobject_cast<LegalDocumentPage*>(root->router()->topPage());
    ASSERT_TRUE(terms) << "the terms page lies on top";
    EXPECT_EQ(terms->kind(), LegalDocumentKind::terms);
    EXPECT_FALSE(terms->tenantCode()) << "no organization, no code";
    EXPECT_EQ(tab->sendButton()->text(), QStringLiteral("Send OTP"));
}

TEST_F(SignUpScreensTest, TheAccountCardIsPersonalForTheWorkspaceCodeElseShowsInitialsAndChangeLeaves)
{
    showRoot(true);
    // The long name puts the two-line limit of the card's title to the test. Its first two letters
    // are "AC", so the expected "AT" can only come from the result that is passed in.
    const OrganizationLookupResult acme{QStringLiteral("Acme Trading Company of the Far East and the Near West"),
                                        QStringLiteral("ACME"), QStringLiteral("AT"), admin.urlText()};
    struct Case {
        const char* location;
        QVariant extra;
        bool personal;
        const char* initials;
        const char* caption;
        QString title;
        std::optional<QString> legalCode;
    };
    // The workspace code is matched with its case: the same word with a capital V counts as an
    // organization. Without a looked-up organization the initials are the first two characters of
    // the code in capitals, giving "VE", and a one-letter code gives the single "X". With one, the
    // name, initials and code come from the extra, although the location has no query.
    const Case cases[] = {
        {"/register?tenantCode=veskchat", {}, true, "", "Account type", "Personal account", "veskchat"},
        {"/register?tenantCode=Veskchat", {}, false, "VE", "Signing up to", "Veskchat", "Veskchat"},
        {"/register?tenantCode=x", {}, false, "X", "Signing up to", "x", "x"},
        {"/register", QVariant::fromValue(acme), false, "AT", "Signing up to", acme.name, "ACME"},
    };
    for (const Case& c : cases) {
        SignUpTab* tab = openSignUp(QString::fromLatin1(c.location), c.extra);
        ASSERT_TRUE(tab && tab->accountCard()) << c.location;
        AccountTypeCard* card = tab->accountCard();
        EXPECT_EQ(card->isPersonal(), c.personal) << c.location;
        EXPECT_EQ(card->initials(), QString::fromLatin1(c.initials)) << c.location;
        EXPECT_EQ(card->caption(), QString::fromLatin1(c.caption)) << c.location;
        EXPECT_EQ(card->title(), c.title) << c.location;
        // The consent must hold the same code as the card, since the legal pages it opens depend
        // on it. An unset code and an empty one are different values here.
        EXPECT_EQ(tab->consent()->tenantCode(), c.legalCode) << c.location;
        if (c.personal) {
            EXPECT_EQ(card->subtitle(), QStringLiteral("Not linked to any company"));
        }
        // Checked for every case, but the long organization name is the one that would run over.
        EXPECT_LE(card->shownTitleLines().size(), 2) << c.location;
    }

    // "Change" with nothing to pop: the company-code step, which then leads back to sign-up.
    QVariant companyCodeExtra;
    // Replaces the real company-code page with an empty widget and records the extra it was opened
    // with. The lambda captures a local by reference, so this route must not be opened after the
    // test body has ended.
    root->router()->setPageBuilder(QStringLiteral("input-code-organization"), [&](const RouteMatch& match) {
        companyCodeExtra = match.extra;
        return new QWidget();
    });
    // Opened with go(), so there is no page underneath and "Change" has to navigate forward. The
    // lower-case code still gives the initials "AC".
    SignUpTab* tab = openSignUp(QStringLiteral("/register?tenantCode=acme"));
    ASSERT_TRUE(tab && tab->accountCard());
    EXPECT_EQ(tab->accountCard()->initials(), QStringLiteral("AC"));
    QTest::mouseClick(tab->accountCard()->changeButton(), Qt::LeftButton);
    // The location asks for the page without its back button, as there is nothing to go back to,
    // and the extra arrives as the boolean false and not as an unset value.
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/organization-code?hideBackButton=true"));
    EXPECT_EQ(companyCodeExtra, QVariant(false));
    // Pushed over another page, it pops.
    root->router()->go(QStringLiteral("/login"));
    // push() keeps the sign-in page underneath, which is the difference from the step before: the
    // same button now returns to it and does not open the company-code step.
    auto pushed = root->router()->push(QStringLiteral("/register?tenantCode=acme"));
    testing::drainEvents();
    ASSERT_TRUE(top<AuthTabsScreen>());
    QTest::mouseClick(top<AuthTabsScreen>()->signUpTab()->accountCard()->changeButton(), Qt::LeftButton);
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/login"));
}

TEST_F(SignUpScreensTest, APhoneErrorShowsUnderTheFieldWithoutAToastAndClearsWithTheNextRequest)
{
    showRoot(true);
    SignUpTab* tab = openSignUp(QStringLiteral("/register"));
    ASSERT_TRUE(tab);
    // "1234" is not blank, so it passes the enable rule and the button can be pressed. The error
    // therefore comes from sending the form and not from typing.
    fill(tab, QStringLiteral("Ann"), QStringLiteral("1234"), QStringLiteral("abcd1234"), true);
    QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tab->phoneErrorLabel()->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_EQ(tab->phoneErrorLabel()->text(), QStringLiteral("Enter a valid phone number"));
    EXPECT_EQ(toastText(), QString()) << "no toast beside the field error";
    // The pointer comparison shows that the very same form is still there, not a new one built at
    // the same location.
    EXPECT_EQ(top<AuthTabsScreen>()->signUpTab(), tab) << "no route change";
    save(QStringLiteral("sign_up_phone_error_en"));

    // The next request clears it as it starts.
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/auth/register/otp"}, {"delayMs", 400}});
    // The 400 ms delay set above keeps the request open, so that the state while sending can be
    // checked before an answer arrives.
    tab->phoneField()->lineEdit()->setText(phone);
    QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
    // Read directly after the click, with no wait: the old error has to go when the request
    // starts, not when it succeeds.
    EXPECT_FALSE(tab->phoneErrorLabel()->isVisible());
    EXPECT_EQ(tab->sendButton()->text(), QStringLiteral("Sending OTP..."));
    EXPECT_FALSE(tab->sendButton()->isEnabled());
    EXPECT_FALSE(tab->sendButton()->isBusy()) << "the label says it, no ring";
    // Waiting for the code screen checks that the corrected number goes through, and also lets the
    // delayed request finish before the test ends.
    ASSERT_TRUE(waitUntil([&] { return top<OtpVerificationScreen>() != nullptr; }, std::chrono::seconds(10)));
}

TEST_F(SignUpScreensTest, FailuresOfTheCodeRequestShowAsToastsAndKeepTheForm)
{
    showRoot(true);
    SignUpTab* tab = openSignUp(QStringLiteral("/register"));
    ASSERT_TRUE(tab);
    fill(tab, QStringLiteral("Ann"), phone, QStringLiteral("abcd1234"), true);
    struct Case {
        const char* mode;
        const char* toast;
    };
    // Both failures run on one filled form, so the second round also shows that the first one left
    // the form ready to send. The rate limit's text includes the waiting time.
    for (const Case c : {Case{"without-numbers", "Unable to send verification code"},
                         Case{"rate-limited", "Too many code requests. Try again in 60 seconds."}}) {
        testing::setSignUpModes(admin, scope, {{"registerOtp", c.mode}});
        QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
        // This wait works because the click marks the model as sending before it returns. If the
        // start were put off to a later event, the condition would hold at once and the checks
        // would read the old state.
        ASSERT_TRUE(waitUntil([&] { return !tab->viewModel()->sending(); }, std::chrono::seconds(10)));
        testing::drainEvents();
        EXPECT_EQ(toastText(), QString::fromLatin1(c.toast)) << c.mode;
        EXPECT_FALSE(tab->phoneErrorLabel()->isVisible()) << c.mode;
        EXPECT_EQ(top<AuthTabsScreen>()->signUpTab(), tab) << c.mode;
        // The button has to come back after a failure, or the user could not try again without
        // editing a field.
        EXPECT_TRUE(tab->sendButton()->isEnabled()) << c.mode;
    }
}

TEST_F(SignUpScreensTest, TheCodeScreenOpensOverTheFormWhichComesBackAsItWas)
{
    showRoot(true);
    SignUpTab* tab = openSignUp(QStringLiteral("/register?tenantCode=ACME"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->countryButton()->country().dialCode, QStringLiteral("+86")) << "China stands in";
    // The blanks are put in on purpose. The request must carry the name and number without their
    // outer blanks and the password unchanged, while the form must later show all three exactly as
    // typed.
    fill(tab, QStringLiteral("  Ann Lee "), QStringLiteral(" ") + phone, QStringLiteral("abcd 1234"), true);
    // The password is uncovered so that the visibility, which is not part of the text, is also
    // seen to survive the visit to the code screen.
    QTest::mouseClick(tab->passwordField()->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(tab->passwordField()->isObscured());

    struct Leave {
        const char* how;
        std::function<void(OtpVerificationScreen*)> leave;
    };
    const Leave leaves[] = {
        {"the back arrow", [](OtpVerificationScreen* s) { QTest::mouseClick(s->backButton(), Qt::LeftButton); }},
        {"Change phone number",
         [](OtpVerificationScreen* s) { QTest::mouseClick(s->changePhoneButton(), Qt::LeftButton); }},
    };
    // The second round sends from the form as the first round left it, with nothing filled in
    // again, so a form damaged by coming back would fail here.
    for (const Leave& l : leaves) {
        // The count is taken before the click because the log keeps the requests of the earlier
        // round. Exactly one more must appear.
        const int before = requestCount("/api/auth/register/otp");
        QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return top<OtpVerificationScreen>() != nullptr; }, std::chrono::seconds(10)))
            << l.how;
        OtpVerificationScreen* screen = top<OtpVerificationScreen>();
        EXPECT_EQ(requestCount("/api/auth/register/otp"), before + 1);
        const QJsonObject body = lastTo("/api/auth/register/otp").value("body").toObject();
        EXPECT_EQ(body.value("country").toString(), QStringLiteral("CN")) << "no country chosen";
        EXPECT_EQ(body.value("phoneNumber").toString(), phone);
        EXPECT_EQ(body.value("tenantCode").toString(), QStringLiteral("ACME"));
        // The phone is the dial code, a blank and the trimmed number, followed by the tenant code.
        // The comparison is made on decoded values and in this order.
        EXPECT_EQ(queryOf(root->router()->currentLocation()),
                  (QueryItems{{"phone", QStringLiteral("+86 ") + phone}, {"tenantCode", "ACME"}}));
        EXPECT_EQ(screen->phoneDisplay(), QStringLiteral("+86 ") + phone);
        EXPECT_TRUE(screen->phoneLine()->text().contains(QStringLiteral("+86 ") + phone));
        // Fatal, because the lines below read through the optional. The registration must be
        // complete except for the code, since the code screen has no form to ask.
        ASSERT_TRUE(screen->pending());
        EXPECT_EQ(screen->pending()->country, QStringLiteral("CN"));
        EXPECT_EQ(screen->pending()->phoneNumber, phone);
        EXPECT_EQ(screen->pending()->otp, QString());
        EXPECT_EQ(screen->pending()->password, QStringLiteral("abcd 1234")) << "as typed";
        EXPECT_EQ(screen->pending()->displayName, QStringLiteral("Ann Lee"));
        EXPECT_EQ(screen->pending()->tenantCode, QStringLiteral("ACME"));
        ASSERT_TRUE(screen->pending()->device);
        EXPECT_EQ(screen->pending()->device->platform, QStringLiteral("DESKTOP"));
        EXPECT_EQ(screen->tenantCode(), QStringLiteral("ACME"));
        // The code from the answer is compared with the one the server recorded as sent, so the
        // boxes must hold the current code and not one from the previous round.
        EXPECT_EQ(screen->code(), sentCode("register", phone)) << "the debug code fills the boxes";

        // From here on `screen` may point to a destroyed page, so the checks below use only the
        // tab.
        l.leave(screen);
        testing::drainEvents();
        // The same tab object must be back on top. The form survives because its page stayed on
        // the stack, not because its fields were saved and filled in again.
        ASSERT_EQ(top<AuthTabsScreen>()->signUpTab(), tab) << l.how;
        EXPECT_EQ(tab->nameField()->text(), QStringLiteral("  Ann Lee ")) << l.how;
        EXPECT_EQ(tab->phoneField()->text(), QStringLiteral(" ") + phone) << l.how;
        EXPECT_EQ(tab->passwordField()->text(), QStringLiteral("abcd 1234")) << l.how;
        EXPECT_FALSE(tab->passwordField()->isObscured()) << l.how;
        EXPECT_TRUE(tab->consentAccepted()) << l.how;
        EXPECT_TRUE(tab->sendButton()->isEnabled()) << l.how;
    }
    // An answer without a code passes none: the boxes stay empty.
    testing::setSignUpModes(admin, scope, {{"registerOtp", "no-debug-code"}});
    // Sent from the same form once more, now with an answer that has no debug code. It must not
    // bring back the code of an earlier round.
    QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return top<OtpVerificationScreen>() != nullptr; }, std::chrono::seconds(10)));
    EXPECT_FALSE(top<OtpVerificationScreen>()->debugCode());
    EXPECT_EQ(top<OtpVerificationScreen>()->code(), QString());
    EXPECT_FALSE(top<OtpVerificationScreen>()->confirmButton()->isEnabled());
}

TEST_F(SignUpScreensTest, TheBoxesTakeOneDigitEachAndMoveTheFocus)
{
    showRoot(true);
    // No debug code is passed, so the boxes start empty and every digit below comes from a key
    // event.
    OtpVerificationScreen* screen = openCodeScreen(pendingFor(phone), std::nullopt);
    ASSERT_TRUE(screen);
    screen->box(0)->setFocus();
    // Focus may arrive a little after setFocus(), and the steps below depend on it, so the test
    // waits for it first.
    ASSERT_TRUE(waitUntil([&] { return screen->box(0)->hasFocus(); }));
    // Gives the index of the box that has the focus, or -1 when none has it, which is the expected
    // state once the code is complete.
    const auto focused = [&]() -> int {
        for (int i = 0; i < OtpVerificationScreen::kCodeLength; ++i) {
            if (screen->box(i)->hasFocus())
                return i;
        }
        return -1;
    };
    // Six digits move the focus box by box and then out of the boxes.
    for (int i = 0; i < 6; ++i) {
        // Checked before each key: digit i + 1 goes into box i, and typing it must have moved the
        // focus on by the next round. The confirm button stays off until the sixth digit is in.
        EXPECT_EQ(focused(), i);
        EXPECT_FALSE(screen->confirmButton()->isEnabled()) << i;
        QTest::keyClicks(screen->box(i), QString::number(i + 1));
    }
    EXPECT_EQ(screen->code(), QStringLiteral("123456"));
    EXPECT_EQ(focused(), -1) << "all six filled: the focus leaves the boxes";
    EXPECT_TRUE(screen->confirmButton()->isEnabled());

    struct Case {
        const char* what;
        int box;
        std::function<void(OtpDigitBox*)> act;
        const char* code;  // the six boxes after it, "_" for an empty box
        int focus;
    };
    // Both helpers build the action for a case. They capture by value because the lambdas they
    // return outlive the call.
    const auto key = [](Qt::Key k) { return [k](OtpDigitBox* b) { QTest::keyClick(b, k); }; };
    const auto type = [](const char* t) {
        return [t](OtpDigitBox* b) { QTest::keyClicks(b, QString::fromLatin1(t)); };
    };
    // The cases build on each other, so their order matters: each starts with the digits the one
    // before left. "123456" loses its 4 and becomes "123_56", a 7 makes it "123756", clearing the
    // box gives "123_56" again, then box 0 is emptied. Filling box 3 last takes the focus out even
    // though boxes follow it, whereas a digit in box 0 moves it to box 1 because box 3 is still
    // empty.
    const Case cases[] = {
        {"a full box takes no second digit", 2, type("9"), "123456", 2},
        {"deleting box 3 moves back to box 2", 3, key(Qt::Key_Backspace), "123_56", 2},
        {"a letter is dropped", 3, type("a"), "123_56", 3},
        {"the last empty box filled: the focus leaves", 3, type("7"), "123756", -1},
        {"backspace in an empty box changes nothing", 3,
         [](OtpDigitBox* b) {
             b->clear();
             QTest::keyClick(b, Qt::Key_Backspace);
         },
         "123_56", 3},
        {"deleting box 0 keeps the focus there", 0, key(Qt::Key_Backspace), "_23_56", 0},
        {"backspace in the empty box 0 does nothing", 0, key(Qt::Key_Backspace), "_23_56", 0},
        {"a pasted text is not spread", 0,
         [](OtpDigitBox* b) {
             QGuiApplication::clipboard()->setText(QStringLiteral("987654"));
             b->paste();
         },
         "923_56", 1},
    };
    for (const Case& c : cases) {
        OtpDigitBox* box = screen->box(c.box);
        // The focus is set anew for each case, since the previous one may have moved it to another
        // box or out of the boxes.
        box->setFocus();
        ASSERT_TRUE(waitUntil([&] { return box->hasFocus(); })) << c.what;
        c.act(box);
        testing::drainEvents(2);
        // Empty boxes are written as "_", so a digit in the wrong box shows up as a difference,
        // which the joined code would hide.
        QString shown;
        for (const QString& t : boxTexts(screen))
            shown += t.isEmpty() ? QStringLiteral("_") : t;
        EXPECT_EQ(shown, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(focused(), c.focus) << c.what;
        // The button must be on exactly when no box is empty, after deletions as well as after
        // typing.
        EXPECT_EQ(screen->confirmButton()->isEnabled(), !shown.contains(u'_')) << c.what;
    }
    // The boxes were complete more than once during this test, so a screen that submitted by
    // itself on the sixth digit would have left a request here.
    EXPECT_EQ(requestCount("/api/auth/register"), 0) << "typing sends nothing";
}

TEST_F(SignUpScreensTest, OnlySixDigitsOfADebugCodeFillTheBoxesAndNothingIsSent)
{
    showRoot(true);
    // One registration serves every case. That works because none of them submits it, so a single
    // request for a code is enough.
    const RegisterRequest pending = pendingFor(phone);
    struct Case {
        std::optional<QString> debugCode;
        const char* code;
    };
    // The code must be exactly six ASCII digits. Five are too few, seven are refused and not cut
    // to six, and the full-width digits are refused although Unicode classes them as digits. A
    // refused code leaves every box empty and is not filled in part.
    const Case cases[] = {
        {QStringLiteral("123456"), "123456"}, {QStringLiteral("12345"), ""},        {QStringLiteral("12a456"), ""},
        {QStringLiteral("1234567"), ""},      {QStringLiteral("１２３４５６"), ""}, {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        OtpVerificationScreen* screen = openCodeScreen(pending, c.debugCode);
        ASSERT_TRUE(screen);
        const QString label = c.debugCode.value_or(QStringLiteral("none"));
        EXPECT_EQ(screen->code(), QString::fromLatin1(c.code)) << label.toStdString();
        EXPECT_EQ(screen->confirmButton()->isEnabled(), !QString::fromLatin1(c.code).isEmpty()) << label.toStdString();
        // Filling by code differs from typing: no box may take the focus, although typing a digit
        // moves it from box to box.
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(screen->box(i)->hasFocus()) << "the focus does not move";
    }
    // Pending events run first, so that a submission queued by the last screen would reach the log
    // before the count is read.
    testing::drainEvents();
    EXPECT_EQ(requestCount("/api/auth/register"), 0) << "a filled screen submits nothing by itself";
}

TEST_F(SignUpScreensTest, TheCountdownRunsFromOneMinuteToTheLinkOnTheAppsClock)
{
    showRoot(true);
    OtpVerificationScreen* screen = openCodeScreen(pendingFor(phone), std::nullopt);
    ASSERT_TRUE(screen);
    // The label holds rich text with the time in a bold element. The checks look for ">01:00</b>"
    // and leave the attributes of the opening tag open.
    const auto shown = [&] { return screen->countdownLabel()->text(); };
    EXPECT_TRUE(shown().contains(QStringLiteral("Resend in <b")));
    EXPECT_TRUE(shown().contains(QStringLiteral(">01:00</b>"))) << shown().toStdString();
    EXPECT_TRUE(screen->countdownLabel()->isVisible());
    EXPECT_FALSE(screen->resendLink()->isVisible());
    // The countdown follows the test's clock, so no real time passes. The steps are 1 s (59 left),
    // 58 s more (1 left), 999 ms (still 1) and the last millisecond (0), which pins the change to
    // exactly 60 s.
    clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(shown().contains(QStringLiteral(">00:59</b>")));
    clock->advance(std::chrono::seconds(58));
    EXPECT_EQ(screen->countdown(), 1);
    EXPECT_TRUE(shown().contains(QStringLiteral(">00:01</b>")));
    EXPECT_FALSE(screen->resendLink()->isVisible());
    // The link is still hidden here. A click sent to it anyway must start nothing, which the
    // request count at the end confirms.
    QTest::mouseClick(screen->resendLink(), Qt::LeftButton);
    clock->advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(screen->resendLink()->isVisible());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(screen->countdown(), 0);
    EXPECT_FALSE(screen->countdownLabel()->isVisible());
    EXPECT_TRUE(screen->resendLink()->isVisible());
    EXPECT_EQ(screen->resendLink()->text(), QStringLiteral("Resend code"));
    // Time goes on after zero. The value must stay at 0 and not turn negative or start again.
    clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(screen->countdown(), 0) << "the timer stopped";
    testing::drainEvents();
    EXPECT_EQ(requestCount("/api/auth/register/otp"), 1) << "only the first request";
}

TEST_F(SignUpScreensTest, AResendRunsOnceAtATimeRefillsTheBoxesAndAFailedOneKeepsThem)
{
    showRoot(true);
    OtpVerificationScreen* screen = openCodeScreen(pendingFor(phone), std::nullopt);
    ASSERT_TRUE(screen);
    // Two digits are typed first, so that the resend has something to replace and the new code
    // cannot be mistaken for one put into untouched boxes.
    QTest::keyClicks(screen->box(0), QStringLiteral("4"));
    QTest::keyClicks(screen->box(1), QStringLiteral("2"));
    // The link appears after the full minute, so each resend in this test needs the clock moved by
    // 60 s first, unless the one before it failed.
    clock->advance(std::chrono::seconds(60));
    ASSERT_TRUE(screen->resendLink()->isVisible());

    // The first resend is on its way: a second tap sends nothing more.
    admin.addRule(scope,
                  QJsonObject{{"method", "POST"}, {"path", "/api/auth/register/otp"}, {"delayMs", 400}, {"times", 1}});
    // The first code was asked for in English. Changing the language before the tap shows that a
    // resend uses the language of the moment, which the logged header confirms as zh-CN.
    useLanguage("zh");
    QTest::mouseClick(screen->resendLink(), Qt::LeftButton);
    // Read directly after the click: the flag must be set at once, because it is what makes the
    // second tap do nothing.
    EXPECT_TRUE(screen->resending());
    QTest::mouseClick(screen->resendLink(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->resending(); }, std::chrono::seconds(10)));
    testing::drainEvents();
    EXPECT_EQ(requestCount("/api/auth/register/otp"), 2) << "the first request and one resend";
    const QJsonObject sent = lastTo("/api/auth/register/otp");
    EXPECT_EQ(sent.value("body").toObject().value("tenantCode").toString(), QStringLiteral("ACME"));
    EXPECT_EQ(langOf(sent), QStringLiteral("zh-CN"));
    EXPECT_EQ(toastText(), QStringLiteral("验证码已重新发送"));
    // A successful resend starts the minute again, so the countdown replaces the link.
    EXPECT_EQ(screen->countdown(), 60);
    EXPECT_TRUE(screen->countdownLabel()->isVisible());
    EXPECT_EQ(screen->code(), sentCode("register", phone)) << "the new code fills the emptied boxes";
    // After a resend the focus goes to the first box, unlike when the screen opens with a debug
    // code, where it does not move.
    EXPECT_TRUE(screen->box(0)->hasFocus());

    // Without a new code the boxes stay empty after a resend.
    testing::setSignUpModes(admin, scope, {{"registerOtp", "no-debug-code"}});
    clock->advance(std::chrono::seconds(60));
    QTest::mouseClick(screen->resendLink(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->resending(); }, std::chrono::seconds(10)));
    // The boxes held the previous code, so empty boxes show that the resend clears them even when
    // it has nothing to put in.
    EXPECT_EQ(screen->code(), QString());

    // A failed resend keeps the digits and the link.
    QTest::keyClicks(screen->box(0), QStringLiteral("7"));
    clock->advance(std::chrono::seconds(60));
    testing::setSignUpModes(admin, scope, {{"registerOtp", "rate-limited"}});
    QTest::mouseClick(screen->resendLink(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->resending(); }, std::chrono::seconds(10)));
    testing::drainEvents();
    // Both failure texts are expected in English although the interface is in Chinese by now.
    EXPECT_EQ(toastText(), QStringLiteral("Too many code requests. Try again in 60 seconds."));
    EXPECT_EQ(screen->code(), QStringLiteral("7"));
    // The countdown must not start again after a failure. The next resend below relies on that: it
    // clicks the link without moving the clock.
    EXPECT_EQ(screen->countdown(), 0);
    EXPECT_TRUE(screen->resendLink()->isVisible());
    testing::setSignUpModes(admin, scope, {{"registerOtp", "without-numbers"}});
    QTest::mouseClick(screen->resendLink(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->resending(); }, std::chrono::seconds(10)));
    testing::drainEvents();
    EXPECT_EQ(toastText(), QStringLiteral("Unable to send verification code"));
    EXPECT_EQ(screen->code(), QStringLiteral("7"));
}

TEST_F(SignUpScreensTest, AWrongCodeToastsAndAPasswordRefusalOpensTheSignUpFailedDialog)
{
    showRoot(true);
    struct Case {
        const char* language;
        const char* password;
        bool wrongCode;
        const char* toast;
        const char* dialogTitle;
        const char* dialogMessage;
    };
    // A null toast means that the case expects the dialog. "Password1" meets the form's own rule,
    // with 9 characters, letters and a digit, so its refusal comes only when registering. In
    // Chinese the dialog's title is translated and the reason keeps its wording.
    const Case cases[] = {
        {"en", "secret12", true, "The code is wrong or has expired", nullptr, nullptr},
        {"en", "Password1", false, nullptr, "Sign up failed", "This password is too easy to guess"},
        {"zh", "Password1", false, nullptr, "注册失败", "This password is too easy to guess"},
    };
    for (const Case& c : cases) {
        useLanguage(c.language);
        // Each round registers a new number, so a code or refusal from the round before has no
        // effect on it.
        const QString number = testing::freshPhoneNumber("136");
        const QString password = QString::fromLatin1(c.password);
        OtpVerificationScreen* screen = openCodeScreen(pendingFor(number, password), std::nullopt);
        ASSERT_TRUE(screen);
        const QString sent = sentCode("register", number);
        QString typed = sent;
        // "000000" serves as the wrong code unless it happens to be the real one, in which case
        // "111111" is used. The code typed is thus wrong on every run.
        if (c.wrongCode)
            typed = sent == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // The digits are put in directly, one character per box, so this test does not depend on
        // the keyboard focus.
        for (int i = 0; i < 6; ++i)
            screen->box(i)->setText(typed.mid(i, 1));
        QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !screen->viewModel()->loading(); }, std::chrono::seconds(10)));
        testing::drainEvents();
        if (c.toast) {
            EXPECT_EQ(toastText(), QString::fromLatin1(c.toast));
            EXPECT_TRUE(dialogLabel("dialogTitle") == nullptr);
        } else {
            // The dialog may open a little after loading has ended, so the test waits for it. This
            // is fatal because the next lines read through the label.
            ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogTitle") != nullptr; }));
            EXPECT_EQ(dialogLabel("dialogTitle")->text(), QString::fromUtf8(c.dialogTitle));
            EXPECT_EQ(dialogLabel("dialogMessage")->text(), QString::fromUtf8(c.dialogMessage));
            save(QStringLiteral("otp_sign_up_failed_") + QLatin1String(c.language));
            // The search also finds buttons that are not shown, so only a visible one is clicked.
            for (auto* button : root->window()->findChildren<QPushButton*>(QStringLiteral("dialogOkButton"))) {
                if (button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            // The dialog must be gone before the next round, which would otherwise find the old
            // title and pass on it.
            ASSERT_TRUE(waitUntil([&] { return dialogLabel("dialogTitle") == nullptr; }));
        }
        // Neither kind of refusal may cost the user the digits or leave the screen, and the button
        // must be ready for a second try.
        EXPECT_EQ(screen->code(), typed) << "the digits stay for another try";
        EXPECT_TRUE(screen->confirmButton()->isEnabled());
        EXPECT_EQ(top<OtpVerificationScreen>(), screen);
        EXPECT_FALSE(isSignedIn());
    }
}

TEST_F(SignUpScreensTest, ClosingTheScreenMidRegistrationLetsItFinishWithoutTouchingTheApp)
{
    showRoot(true);
    RegisterRequest pending = pendingFor(phone);
    // The country is emptied on purpose, to see what the screen sends in its place.
    pending.country = QString();
    // The real code is passed as the debug code, so the button is enabled at once and the
    // registration can succeed.
    OtpVerificationScreen* screen = openCodeScreen(pending, sentCode("register", phone));
    ASSERT_TRUE(screen && screen->confirmButton()->isEnabled());
    // The answer is held back for 800 ms, which leaves time to close the screen while the
    // registration is still running.
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/auth/register"}, {"delayMs", 800}});
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->confirmButton()->isBusy());
    // A QPointer turns null when its object is destroyed, so it can be asked safely about a page
    // that a plain pointer could no longer follow.
    QPointer<OtpVerificationScreen> watched = screen;
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    // Runs the pending deleteLater() calls now. Without this the screen might still exist when the
    // answer arrives, and the case would not be tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(watched.isNull());
    // The stored login response is the sign that the work went on without its screen: it is
    // written after the server's answer, when no page is left to watch.
    ASSERT_TRUE(waitUntil([&] { return stored(session_key::kLoginResponse).has_value(); }, std::chrono::seconds(10)))
        << "the registration and its sign-in completion ran to their end";
    // The checks below expect that nothing happened, so running work has to end first. Otherwise
    // they could pass merely by being early.
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(lastTo("/api/auth/register").value("body").toObject().value("country").toString(), QStringLiteral("CN"))
        << "an empty country goes as CN";
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/register"));
    // The login response is stored, yet the running app stays signed out and on the form.
    EXPECT_FALSE(isSignedIn()) << "the success action did not run";
    EXPECT_EQ(toastText(), QString());
    EXPECT_TRUE(dialogLabel("dialogTitle") == nullptr);
}

TEST_F(SignUpScreensTest, SigningUpThroughTheFormLandsOnTheChatsAndARestartKeepsIt)
{
    showRoot(true);
    SignUpTab* tab = openSignUp(QStringLiteral("/register?tenantCode=ACME"));
    ASSERT_TRUE(tab);
    // A country other than the default is chosen, so that the dial code on the next screen and the
    // country in the request can be seen to follow the choice: +1 and US, not +86 and CN.
    tab->viewModel()->selectCountry(tab->viewModel()->countries().at(2));
    testing::drainEvents();
    EXPECT_EQ(tab->countryButton()->country().dialCode, QStringLiteral("+1"));
    // Real key events are used here, not setText(), so the whole path from the keyboard to the
    // chats is covered.
    QTest::keyClicks(tab->nameField()->lineEdit(), QStringLiteral("Bo Chen"));
    QTest::keyClicks(tab->phoneField()->lineEdit(), phone);
    QTest::keyClicks(tab->passwordField()->lineEdit(), QStringLiteral("s3cretpass"));
    // The point lies 4 pixels in from the top right corner, away from the box and the links, to
    // show that the rest of the widget toggles the consent too.
    QTest::mouseClick(tab->consent(), Qt::LeftButton, {}, QPoint(tab->consent()->width() - 4, 4));
    ASSERT_TRUE(tab->consentAccepted()) << "a tap beside the links ticks it";
    ASSERT_TRUE(tab->sendButton()->isEnabled());
    QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return top<OtpVerificationScreen>() != nullptr; }, std::chrono::seconds(10)));
    OtpVerificationScreen* screen = top<OtpVerificationScreen>();
    EXPECT_EQ(screen->phoneDisplay(), QStringLiteral("+1 ") + phone);
    // Nothing is typed on this screen: the debug code in the answer has filled the boxes.
    ASSERT_TRUE(screen->confirmButton()->isEnabled());
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    // The longer limit allows for the registration, the completion of the sign-in and the move to
    // the chats, which follow each other.
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(isSignedIn());
    const QJsonObject body = lastTo("/api/auth/register").value("body").toObject();
    EXPECT_EQ(body.value("country").toString(), QStringLiteral("US"));
    EXPECT_EQ(body.value("displayName").toString(), QStringLiteral("Bo Chen"));
    EXPECT_EQ(body.value("tenantCode").toString(), QStringLiteral("ACME"));
    EXPECT_EQ(langOf(lastTo("/api/auth/register")), QStringLiteral("en"));
    // Running work must end before the app is taken down, so that the session is completely
    // written and nothing still uses the services.
    ASSERT_TRUE(testing::settled());

    // A new process over the same secure store.
    root.reset();
    ServiceLocator::instance().reset();
    resetSessionFlagsForTesting();
    wireToServer();
    showRoot(true);
    // The start has to reach the chats from the stored session alone, as no form is filled in
    // here.
    ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); }));
    ASSERT_TRUE(testing::settled());
    EXPECT_TRUE(isSignedIn());
}

TEST_F(SignUpScreensTest, ForgotThenResetLandsOnSignInForTheSameCompanyCode)
{
    // The account is made directly on the server, so the test starts at recovery and does not
    // depend on signing up.
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("oldpass11"));
    // Chinese is set before the app is shown, so that requests which follow the interface's
    // language can be told apart from those sent in English.
    useLanguage("zh");
    showRoot(true);
    root->router()->go(QStringLiteral("/login?tenantCode=ACME"));
    auto* tabs = top<AuthTabsScreen>();
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs->signInTab()->forgotPasswordButton(), Qt::LeftButton);
    testing::drainEvents();
    auto* forgot = top<ForgotPasswordScreen>();
    ASSERT_TRUE(forgot);
    EXPECT_EQ(forgot->tenantCode(), QStringLiteral("ACME"));
    // The default country depends on the loaded list, so the dial code is read after it has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return forgot->viewModel()->countries().size() == 16; }));
    EXPECT_EQ(forgot->countryButton()->country().dialCode, QStringLiteral("+86"));
    forgot->phoneField()->lineEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(forgot->sendButton()->isEnabled()) << "a number of blanks";
    // The blanks around the number must be gone in the request, which is checked below against the
    // plain number.
    forgot->phoneField()->lineEdit()->setText(QStringLiteral(" ") + phone + QStringLiteral(" "));
    ASSERT_TRUE(forgot->sendButton()->isEnabled());
    QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return top<ResetPasswordScreen>() != nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(toastText(), QStringLiteral("如果该号码已注册，我们已发送验证码。"));
    const QJsonObject sent = lastTo("/api/auth/password/forgot");
    EXPECT_EQ(langOf(sent), QStringLiteral("zh-CN")) << "the UI's language";
    EXPECT_EQ(sent.value("body").toObject().value("phoneNumber").toString(), phone);
    EXPECT_EQ(sent.value("body").toObject().value("tenantCode").toString(), QStringLiteral("ACME"));

    auto* reset = top<ResetPasswordScreen>();
    // The phone is there for display, while country and number are passed separately, so the reset
    // screen need not take the display text apart. The tenant code goes along so that the last
    // step can return to the same company.
    EXPECT_EQ(
        queryOf(root->router()->currentLocation()),
        (QueryItems{
            {"phone", QStringLiteral("+86 ") + phone}, {"country", "CN"}, {"number", phone}, {"tenantCode", "ACME"}}));
    EXPECT_EQ(reset->phone(), QStringLiteral("+86 ") + phone);
    EXPECT_EQ(reset->country(), QStringLiteral("CN"));
    EXPECT_EQ(reset->number(), phone);
    EXPECT_EQ(reset->tenantCode(), QStringLiteral("ACME"));

    // The resend: English, the same toast.
    QTest::mouseClick(reset->resendButton(), Qt::LeftButton);
    // The log shows that the request reached the server, not that the app has handled the answer,
    // hence the second wait for the resending flag.
    ASSERT_TRUE(waitUntil([&] { return requestCount("/api/auth/password/forgot") == 2; }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return !reset->viewModel()->resending(); }));
    testing::drainEvents();
    EXPECT_EQ(langOf(lastTo("/api/auth/password/forgot")), QStringLiteral("en"));
    EXPECT_EQ(toastText(), QStringLiteral("如果该号码已注册，我们已发送验证码。"));
    // Read after the resend, so that the code used below is not one fetched before the second was
    // sent.
    const QString code = sentCode("reset", phone);

    struct Case {
        QString code;
        const char* password;
        const char* confirmation;
        bool enabled;
    };
    // Each disabled case breaks one rule: five digits of the code, a password without a digit, a
    // confirmation with an extra blank, and "newpass2", which is valid alone but differs from its
    // confirmation. Blanks are therefore not trimmed here. The valid case has to stay last,
    // because the form it leaves is the one submitted below.
    const Case cases[] = {
        {code.left(5), "newpass22", "newpass22", false}, {code, "newpassxx", "newpassxx", false},
        {code, "newpass22", "newpass22 ", false},        {code, "newpass2", "newpass22", false},
        {code, "newpass22", "newpass22", true},
    };
    for (const Case& c : cases) {
        reset->codeField()->lineEdit()->setText(c.code);
        reset->newPasswordField()->lineEdit()->setText(QString::fromLatin1(c.password));
        reset->confirmationField()->lineEdit()->setText(QString::fromLatin1(c.confirmation));
        EXPECT_EQ(reset->resetButton()->isEnabled(), c.enabled) << c.code.toStdString() << ' ' << c.confirmation;
    }
    // The eye of one field is clicked and both fields are checked, as they share one visibility.
    QTest::mouseClick(reset->newPasswordField()->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(reset->newPasswordField()->isObscured());
    EXPECT_FALSE(reset->confirmationField()->isObscured()) << "one eye for both";
    save(QStringLiteral("reset_password_filled_zh"));
    QTest::mouseClick(reset->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return top<AuthTabsScreen>() != nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/login?tenantCode=ACME"));
    // A depth of 1 means that the recovery screens are gone from the stack, so going back cannot
    // lead to a used form.
    EXPECT_EQ(root->router()->depth(), 1);
    EXPECT_EQ(toastText(), QStringLiteral("密码已更新，请重新登录。"));
    EXPECT_EQ(langOf(lastTo("/api/auth/password/reset")), QStringLiteral("en"));
    // The server is asked directly, without the app, which shows that the password was really
    // changed and not merely reported as changed.
    EXPECT_TRUE(admin
                    .call("POST", QStringLiteral("/api/auth/login"),
                          QJsonObject{{"country", "CN"}, {"phoneNumber", phone}, {"password", "newpass22"}})
                    .toObject()
                    .contains("accessToken"))
        << "the new password signs in";
}

TEST_F(SignUpScreensTest, RecoveryFailuresShowAsToastsAndStayOnTheScreen)
{
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("oldpass11"));
    showRoot(true);
    root->router()->go(QStringLiteral("/forgot-password"));
    auto* forgot = top<ForgotPasswordScreen>();
    ASSERT_TRUE(forgot);
    // With no tenant code in the location the value is unset, not empty.
    EXPECT_FALSE(forgot->tenantCode());
    struct Case {
        const char* what;
        const char* mode;
        int status;
        const char* number;
        const char* toast;
    };
    // A null number stands for the fixture's own valid one, and status 0 leaves the answer to the
    // mode. "1234" passes the enable rule, and its field error appears here as a toast, whereas
    // the sign-up tab shows it under the field.
    const Case cases[] = {
        {"the phone's field error", "default", 0, "1234", "Enter a valid phone number"},
        {"a refusal without a message", "default", 503, nullptr, "Request failed"},
        {"an answer without its numbers", "without-numbers", 0, nullptr, "Unable to send verification code"},
    };
    for (const Case& c : cases) {
        testing::setSignUpModes(admin, scope, {{"forgot", c.mode}});
        // The 503 has an empty body, so there is no message to show and the general text is
        // expected. The next case expects the answer of its mode again, so this reply must serve a
        // single request.
        if (c.status != 0)
            admin.respond(scope, "POST", "/api/auth/password/forgot", c.status, QJsonObject{});
        forgot->phoneField()->lineEdit()->setText(c.number ? QString::fromLatin1(c.number) : phone);
        QTest::mouseClick(forgot->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !forgot->viewModel()->loading(); }, std::chrono::seconds(10))) << c.what;
        testing::drainEvents();
        EXPECT_EQ(toastText(), QString::fromLatin1(c.toast)) << c.what;
        EXPECT_EQ(top<ForgotPasswordScreen>(), forgot) << c.what;
    }

    // The reset screen: a wrong code, and a refusal without a message.
    testing::setSignUpModes(admin, scope, {{"forgot", "default"}});
    // The reset screen is opened straight from its location, with the same parameters that the
    // forgot screen passes on. The '+' and the blank are encoded so that they arrive as "+86 ".
    root->router()->go(QStringLiteral("/reset-password?phone=%2B86%20") + phone +
                       QStringLiteral("&country=CN&number=") + phone);
    auto* reset = top<ResetPasswordScreen>();
    ASSERT_TRUE(reset);
    // A missing tenant code reads as an empty string here, while the forgot screen gives an unset
    // optional for the same situation.
    EXPECT_EQ(reset->tenantCode(), QString());
    // The case type is used again for its name, status and toast. This loop does not read the mode
    // or the number, so they hold fillers.
    for (const Case c : {Case{"a wrong code", "", 0, nullptr, "The code is wrong or has expired"},
                         Case{"no message", "", 503, nullptr, "Request failed"}}) {
        if (c.status != 0)
            admin.respond(scope, "POST", "/api/auth/password/reset", c.status, QJsonObject{});
        // The fields are filled anew in each round, so the second case does not depend on what the
        // first refusal left in them.
        reset->codeField()->lineEdit()->setText(QStringLiteral("000000"));
        reset->newPasswordField()->lineEdit()->setText(QStringLiteral("newpass22"));
        reset->confirmationField()->lineEdit()->setText(QStringLiteral("newpass22"));
        QTest::mouseClick(reset->resetButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !reset->viewModel()->submitting(); }, std::chrono::seconds(10))) << c.what;
        testing::drainEvents();
        EXPECT_EQ(toastText(), QString::fromLatin1(c.toast)) << c.what;
        EXPECT_EQ(top<ResetPasswordScreen>(), reset) << c.what;
    }
}

TEST_F(SignUpScreensTest, RendersInBothLanguages)
{
    showRoot(true);
    const OrganizationLookupResult acme{QStringLiteral("Acme Ltd"), QStringLiteral("ACME"), QStringLiteral("AL"),
                                        admin.urlText()};
    // One registration is enough for both languages, because the code screen is only drawn here
    // and nothing is submitted.
    const RegisterRequest pending = pendingFor(phone);
    for (const char* language : {"en", "zh"}) {
        // Adds the language to any failure message inside the loop, as the same lines run for
        // both.
        SCOPED_TRACE(language);
        useLanguage(language);
        // Gives each picture its own name, such as "sign_up_organization_en" and
        // "sign_up_organization_zh", so the second round does not overwrite the first.
        const QString suffix = u'_' + QString::fromLatin1(language);
        SignUpTab* tab = openSignUp(QStringLiteral("/register"), QVariant::fromValue(acme));
        ASSERT_TRUE(tab);
        // Taken from the tab after the language has been changed, so pick() chooses the expected
        // text for the current round.
        const AppLocalizations texts = appTextsOf(tab);
        // The password has no digit and the consent is off, so the picture shows the red rule line
        // and the disabled button together with the account card.
        fill(tab, QStringLiteral("Ann Lee"), phone, QStringLiteral("abcdefgh"), false);
        EXPECT_EQ(tab->ruleLine()->text(),
                  texts.pick("至少8个字符，包含字母和数字", "At least 8 characters, with letters and numbers"));
        EXPECT_EQ(tab->consent()->plainText(),
                  texts.pick("我已阅读并同意 使用条款 和 隐私政策",
                             "I have read and agree to the Terms of Use and the Privacy Policy"));
        EXPECT_EQ(tab->accountCard()->caption(), texts.pick("注册至", "Signing up to"));
        save(QStringLiteral("sign_up_organization") + suffix);

        // An invented code will do, since any six digits fill the boxes and it is not sent. The
        // picture shows the screen complete with the countdown running.
        OtpVerificationScreen* screen = openCodeScreen(pending, QStringLiteral("123456"));
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->changePhoneButton()->text(), texts.pick("更改手机号", "Change phone number"));
        EXPECT_TRUE(screen->countdownLabel()->text().contains(texts.pick("重新发送于", "Resend in")));
        save(QStringLiteral("otp_verification") + suffix);

        root->router()->go(QStringLiteral("/forgot-password?tenantCode=ACME"));
        ASSERT_TRUE(top<ForgotPasswordScreen>());
        EXPECT_EQ(top<ForgotPasswordScreen>()->sendButton()->text(), texts.pick("发送验证码", "Send OTP"));
        save(QStringLiteral("forgot_password") + suffix);

        // Opened directly by its location, so the picture needs neither a recovery request nor a
        // code.
        root->router()->go(QStringLiteral("/reset-password?phone=%2B86%20") + phone +
                           QStringLiteral("&country=CN&number=") + phone);
        ASSERT_TRUE(top<ResetPasswordScreen>());
        EXPECT_EQ(top<ResetPasswordScreen>()->expiryLabel()->text(),
                  texts.pick("验证码将在 5 分钟后过期", "Code expires in 5 minutes"));
        save(QStringLiteral("reset_password") + suffix);
    }
}

}  // namespace
}  // namespace quillo
