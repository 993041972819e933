// Sign-up and password recovery against the reference server, through the
// wired app: the code answers' required numbers, the password rules, the
// sign-up code request (its body, language, field error and failures), the
// sign-up countries, the registration (signed in, a blank country, the
// refusals and a failure after the answer), and both recovery view models
// with their languages, field errors and fallback texts.
#include "lib/models/json_reader.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/forgot_password_view_model.h"
#include "lib/session/password_rules.h"
#include "lib/session/registration_view_model.h"
#include "lib/session/reset_password_view_model.h"
#include "lib/session/sign_up_view_model.h"
#include "lib/transport/repositories/auth_repository.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/session/sign_up_admin.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;

// A complete session fills all five keys, so keysLeft() gives 5 after a sign-in and 0 after a
// refusal or a rollback. Any number between means that the keys were written or removed only in
// part.
const char* const kFiveKeys[] = {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId,
                                 session_key::kUserId, session_key::kLoginResponse};

// The keys of the body as sent, in their order.
QStringList keyOrder(const QJsonObject& logged)
{
    // QJsonObject keeps its keys sorted by name, so the parsed body has lost the order of sending.
    // The raw text still has it, and each key is ranked by where it first appears there.
    const QString text = logged.value("bodyText").toString();
    QStringList keys = logged.value("body").toObject().keys();
    // The search wants the colon directly after the closing quote and takes the first hit at any
    // depth. It therefore suits compact JSON whose top-level names do not turn up earlier inside a
    // nested object.
    std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        return text.indexOf(u'"' + a + QStringLiteral("\":")) < text.indexOf(u'"' + b + QStringLiteral("\":"));
    });
    return keys;
}

QString langOf(const QJsonObject& logged)
{
    // A request without the header, or the empty object lastTo() returns for no request, gives an
    // empty string, so the comparison fails with a readable difference.
    return logged.value("headers").toObject().value("lang").toString();
}

TEST(CodeAnswers, TheirNumbersAreRequiredWholeNumbers)
{
    // Each row goes through both readers of the same answer, OtpChallenge::fromJson and
    // otpChallengeFromJson, which must accept and refuse the same input.
    struct Case {
        const char* name;
        QJsonObject json;
        std::optional<qint64> expiresIn;  // none: the read fails
    };
    // A key that is present but holds null is a different input from a missing key, and both must
    // be refused.
    const QJsonValue null(QJsonValue::Null);
    // Both numbers are required and must be JSON numbers: the text "300" is refused, not
    // converted. A fraction is cut towards zero, so 299.9 reads as 299 and not as 300.
    const Case cases[] = {
        {"both", {{"expiresInSeconds", 300}, {"resendAfterSeconds", 60}}, 300},
        {"fractions are cut", {{"expiresInSeconds", 299.9}, {"resendAfterSeconds", 60}}, 299},
        {"no expiry", {{"resendAfterSeconds", 60}}, std::nullopt},
        {"no resend time", {{"expiresInSeconds", 300}}, std::nullopt},
        {"a text", {{"expiresInSeconds", "300"}, {"resendAfterSeconds", 60}}, std::nullopt},
        {"null", {{"expiresInSeconds", 300}, {"resendAfterSeconds", null}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.expiresIn) {
            const OtpChallenge challenge = OtpChallenge::fromJson(c.json);
            EXPECT_EQ(challenge.expiresInSeconds, *c.expiresIn) << c.name;
            EXPECT_EQ(challenge.resendAfterSeconds, 60) << c.name;
            EXPECT_EQ(otpChallengeFromJson(c.json).expiresInSeconds, *c.expiresIn) << c.name;
        } else {
            EXPECT_THROW(OtpChallenge::fromJson(c.json), JsonFormatError) << c.name;
            EXPECT_THROW(otpChallengeFromJson(c.json), JsonFormatError) << c.name;
        }
    }
    // The debug code is optional, unlike the two numbers. A numeric 12345 is taken as the text
    // "12345", and without the key the read still succeeds and leaves the optional empty.
    QJsonObject withCode{{"expiresInSeconds", 300}, {"resendAfterSeconds", 60}, {"debugCode", 12345}};
    EXPECT_EQ(OtpChallenge::fromJson(withCode).debugCode, QStringLiteral("12345")) << "a number reads as its text";
    withCode.remove("debugCode");
    EXPECT_FALSE(OtpChallenge::fromJson(withCode).debugCode);

    // The reset answer follows the same rule as the code answers: its count must be there and must
    // be a number, so both the empty object and the text "2" throw.
    EXPECT_EQ(PasswordResetResult::fromJson(QJsonObject{{"revokedDevices", 2}}).revokedDevices, 2);
    EXPECT_THROW(PasswordResetResult::fromJson(QJsonObject{}), JsonFormatError);
    EXPECT_THROW(PasswordResetResult::fromJson(QJsonObject{{"revokedDevices", "2"}}), JsonFormatError);
}

TEST(PasswordRules, TheRuleAndTheResetForm)
{
    struct Rule {
        const char* password;
        bool valid;
    };
    // The rows bracket the rule: seven characters fail and eight pass, with at least one ASCII
    // letter and one ASCII digit. Spaces count towards the length, so " abc 123 " has nine
    // characters, while eight spaces lack a letter and a digit. Other characters are allowed but
    // stand in for neither: "abcdéfg1" passes, "passwörd" has no digit, and the full-width row has
    // no ASCII letter or digit at all.
    const Rule rules[] = {
        {"abcdefgh", false},         {"12345678", false}, {"abc1234", false},  {"abcd1234", true},
        {"1234567Z", true},          {"", false},         {"        ", false}, {" abc 123 ", true},
        {"ａｂｃｄ１２３４", false}, {"abcdéfg1", true},  {"passwörd", false},
    };
    // The literals hold non-ASCII text, so they must be read as UTF-8. Latin-1 would split each
    // such character into several and change the lengths being tested.
    for (const Rule& r : rules)
        EXPECT_EQ(isValidPassword(QString::fromUtf8(r.password)), r.valid) << r.password;

    struct Reset {
        const char* code;
        const char* password;
        const char* confirmation;
        bool canSubmit;
    };
    // Each refused row breaks one condition. The code needs exactly six characters but not six
    // digits, as "12 4a6" passes. The confirmation is compared without trimming, so one trailing
    // space is a mismatch, while the same leading space in both fields is accepted.
    const Reset resets[] = {
        {"123456", "abcd1234", "abcd1234", true},   {"12345", "abcd1234", "abcd1234", false},
        {"1234567", "abcd1234", "abcd1234", false}, {"123456", "abcdefgh", "abcdefgh", false},
        {"123456", "abcd1234", "abcd1234 ", false}, {"123456", " abcd1234", " abcd1234", true},
        {"12 4a6", "abcd1234", "abcd1234", true},   {"123456", "abcd123", "abcd123", false},
    };
    for (const Reset& r : resets) {
        EXPECT_EQ(canSubmitPasswordReset(QString::fromLatin1(r.code), QString::fromLatin1(r.password),
                                         QString::fromLatin1(r.confirmation)),
                  r.canSubmit)
            << r.code << " / " << r.password << " / " << r.confirmation;
    }
}

TEST(SignUpCountries, TheBuiltInSixteenInTheirOrder)
{
    const QList<CountryOption> countries = builtInCountryOptions();
    QStringList codes;
    for (const CountryOption& country : countries)
        codes.append(country.code);
    // Comparing the whole list catches a missing, extra or moved entry. The checks by index below
    // rely on this order: 4 is HK, 13 is CA and 15 is FR.
    EXPECT_EQ(codes, (QStringList{"CN", "VN", "US", "GB", "HK", "TW", "JP", "KR", "SG", "MY", "TH", "IN", "AU", "CA",
                                  "DE", "FR"}));
    EXPECT_EQ(countries.at(0), chinaCountryOption());
    EXPECT_EQ(countries.at(0).dialCode, QStringLiteral("+86"));
    EXPECT_EQ(countries.at(0).flag, QStringLiteral("🇨🇳"));
    EXPECT_EQ(countries.at(4).name, QStringLiteral("Hong Kong"));
    EXPECT_EQ(countries.at(4).dialCode, QStringLiteral("+852"));
    EXPECT_EQ(countries.at(13).dialCode, QStringLiteral("+1"));
    EXPECT_EQ(countries.at(15).flag, QStringLiteral("🇫🇷"));
}

// Runs the wired app against the reference server under a scope of its own. The scope travels as a
// header on the app's requests, and the same value selects the modes, canned answers and logged
// requests on the admin side, so a test sees only its own traffic. View models come from the
// ServiceLocator, and the storage and log helpers come from the base fixture.
class SignUpTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        wire(testing::testWiringOptions(admin.urlText()));
        // This has to follow wire(), so that the header lands on the HttpClient the wired app
        // uses. Without it the server could not match the app's requests to the modes and rules
        // set for this scope.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    }

    // The tests count on a new view model from each call: a second one must start without the
    // countries and the selection of the first.
    template <typename T> std::shared_ptr<T> make() { return ServiceLocator::instance().get<T>(); }

    QJsonObject lastTo(const char* path)
    {
        // Without the check, last() would be called on an empty array. The empty object makes the
        // value checks of the caller fail instead.
        const QJsonArray requests = admin.requestsTo(scope, QString::fromLatin1(path));
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }

    int keysLeft() const
    {
        // Only presence counts here, so a key that holds an empty text would still be counted as
        // left.
        int left = 0;
        for (const char* key : kFiveKeys)
            left += stored(key).has_value() ? 1 : 0;
        return left;
    }

    // The pending registration of the number with the code it was just sent.
    RegisterRequest codedRequest(const QString& number, const QString& password = QStringLiteral("secret12"))
    {
        // The code comes from a real request through the sign-up view model, so the server knows
        // it for this number. This needs a registerOtp mode that answers with the debug code.
        auto model = make<SignUpViewModel>();
        runTask(model->sendOtp(QStringLiteral("CN"), QStringLiteral("en"), number, QStringLiteral("ACME")));
        EXPECT_TRUE(model->challenge()) << model->message().value_or(QString()).toStdString();
        RegisterRequest request;
        request.country = QStringLiteral("CN");
        request.phoneNumber = number;
        // When the request failed, the expectation above has already recorded it. The code then
        // stays empty and the helper still returns, so the caller goes on with a request the
        // server has no code for.
        request.otp = model->challenge() ? model->challenge()->debugCode : std::nullopt;
        request.password = password;
        request.displayName = QStringLiteral("Ann Lee");
        request.device = runTask(make<DeviceIdentityService>()->deviceInfo());
        request.tenantCode = QStringLiteral("ACME");
        return request;
    }

    bool registerAccount(RegistrationViewModel& model, const RegisterRequest& request,
                         const QString& language = QStringLiteral("zh"))
    {
        // Callers that name no language register with "zh", which has to reach the server as
        // "zh-CN".
        return runTask(model.registerAccount(request, language), std::chrono::seconds(20));
    }

    // GoogleTest builds a new fixture object for each test, so the admin connection, the scope and
    // the number are made anew every time.
    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    // The prefix and eight zero-padded random digits make eleven digits: a draw of 42 gives
    // 13500000042.
    QString phone = testing::freshPhoneNumber("135");
};

TEST_F(SignUpTest, TheCodeRequestSendsItsBodyInOrderInTheGivenLanguage)
{
    auto model = make<SignUpViewModel>();
    EXPECT_EQ(model->countries(), builtInCountryOptions());
    // No choice and China as the choice are different states: the selection stays empty while
    // shownCountry() already gives a value to display.
    EXPECT_FALSE(model->selectedCountry());
    EXPECT_EQ(model->shownCountry(), chinaCountryOption()) << "China stands in for no choice";
    // Two signals cover the whole request, so the challenge has none of its own. It must be in
    // place by the time the second one is raised, or a listener would miss it.
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    runTask(model->sendOtp(QStringLiteral("CN"), QStringLiteral("zh"), phone, QStringLiteral("ACME")));
    EXPECT_EQ(changes, 2) << "sending on, sending off";
    EXPECT_FALSE(model->sending());
    ASSERT_TRUE(model->challenge());
    EXPECT_EQ(model->challenge()->expiresInSeconds, 300);
    EXPECT_EQ(model->challenge()->resendAfterSeconds, 60);
    // The expected code is asked from the server by purpose, country and number, so the check does
    // not merely compare the answer with itself.
    EXPECT_EQ(model->challenge()->debugCode, testing::sentCode(admin, "register", "CN", phone));
    EXPECT_FALSE(model->phoneError());
    EXPECT_FALSE(model->message());

    const QJsonObject sent = lastTo("/api/auth/register/otp");
    EXPECT_EQ(keyOrder(sent), (QStringList{"country", "phoneNumber", "tenantCode"}));
    EXPECT_EQ(sent.value("body").toObject().value("tenantCode").toString(), QStringLiteral("ACME"));
    EXPECT_EQ(langOf(sent), QStringLiteral("zh-CN")) << "the UI's language, as the language step spells it";
    EXPECT_TRUE(sent.value("sealed").toBool());

    testing::setSignUpModes(admin, scope, {{"registerOtp", "no-debug-code"}});
    // The same model is used again on purpose: the new challenge must replace the old one whole,
    // and the debug code of the first answer must not linger.
    runTask(model->sendOtp(QStringLiteral("CN"), QStringLiteral("en"), testing::freshPhoneNumber("135"), QString()));
    ASSERT_TRUE(model->challenge());
    EXPECT_FALSE(model->challenge()->debugCode) << "an answer without a code passes none";
    EXPECT_EQ(langOf(lastTo("/api/auth/register/otp")), QStringLiteral("en"));
}

TEST_F(SignUpTest, APhoneFieldErrorIsKeptApartAndClearsWithTheNextRequest)
{
    auto model = make<SignUpViewModel>();
    // "12ab" is refused by the server with an error on the phone field, and that text goes to
    // phoneError() alone.
    runTask(model->sendOtp(QStringLiteral("CN"), QStringLiteral("en"), QStringLiteral("12ab"), QString()));
    EXPECT_EQ(model->phoneError(), QStringLiteral("Enter a valid phone number"));
    EXPECT_FALSE(model->message()) << "no message beside a phone error";
    EXPECT_FALSE(model->challenge());

    // The delay holds the answer back for 300 ms, which leaves time to look at the model while the
    // request is still running.
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/auth/register/otp"}, {"delayMs", 300}});
    // A QCoro task starts running when it is called, up to its first suspension. The sending flag
    // and the cleared error are therefore visible before runTask() waits for the end.
    auto next = model->sendOtp(QStringLiteral("CN"), QStringLiteral("en"), phone, QString());
    EXPECT_TRUE(model->sending());
    EXPECT_FALSE(model->phoneError()) << "cleared as the next request starts";
    runTask(std::move(next));
    EXPECT_FALSE(model->phoneError());
    EXPECT_TRUE(model->challenge());
}

TEST_F(SignUpTest, FailuresEndAsTheServersMessageOrUnableToSendVerificationCode)
{
    auto model = make<SignUpViewModel>();
    struct Case {
        const char* mode;
        int status;  // a canned answer instead of a mode
        QJsonObject body;
        const char* message;
    };
    // Only the rate limit brings a text of its own. The others end in the fallback for different
    // reasons: an answer without its numbers, a 503 with an empty body, and a 200 whose resend
    // time is the text "60". A status of 0 means that no canned answer is set.
    const Case cases[] = {
        {"rate-limited", 0, {}, "Too many code requests. Try again in 60 seconds."},
        {"without-numbers", 0, {}, "Unable to send verification code"},
        {"default", 503, {}, "Unable to send verification code"},
        {"default", 200, {{"expiresInSeconds", 300}, {"resendAfterSeconds", "60"}}, "Unable to send verification code"},
    };
    for (const Case& c : cases) {
        // The mode is set in every round because it lasts until it is changed. The rows with a
        // canned answer name "default" to undo the mode of the row before.
        testing::setSignUpModes(admin, scope, {{"registerOtp", c.mode}});
        if (c.status != 0)
            admin.respond(scope, "POST", "/api/auth/register/otp", c.status, c.body);
        // Clearing per row means that the log check after the loop sees only the last row, the 200
        // answer with a text for a number.
        logs.clear();
        runTask(model->sendOtp(QStringLiteral("CN"), QStringLiteral("en"), phone, QString()));
        EXPECT_EQ(model->message(), QString::fromLatin1(c.message)) << c.mode << ' ' << c.status;
        EXPECT_FALSE(model->phoneError());
        EXPECT_FALSE(model->challenge());
        EXPECT_FALSE(model->sending());
    }
    // The repository and the view model each have a constant for this text. The two must stay
    // equal, as the rows above expect one wording whether the server refused or its answer could
    // not be read.
    EXPECT_EQ(AuthRepository::kSendOtpFallbackMessage, SignUpViewModel::kUnableToSendCode);
    EXPECT_EQ(logs.startingWith(QStringLiteral("[SignUpViewModel] sendOtp failed: ")).size(), 1)
        << "the unreadable answer is logged";
}

TEST_F(SignUpTest, TheServersCountriesReplaceTheBuiltInListAndKeepTheSelection)
{
    auto model = make<SignUpViewModel>();
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    runTask(model->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(changes, 2) << "before and after the load";
    ASSERT_EQ(model->countries().size(), 16);
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("CN")) << "China stood in, and stays chosen";

    // Entry 2 is US. The next list spells its codes in lower case, so the selection survives only
    // if codes are matched without regard to case. The selected entry is then the one from the new
    // list, with the code "us" and still with its flag.
    model->selectCountry(model->countries().at(2));
    admin.setSignInModes(scope, {{"countries", "lower-case"}});
    runTask(model->loadCountries(QStringLiteral("zh")));
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("us")) << "the same code in another case";
    EXPECT_EQ(model->selectedCountry()->flag, QStringLiteral("🇺🇸"));

    // Without the chosen code: China (+86) when the list has it, else its first entry.
    admin.setSignInModes(scope, {{"countries", "default"}});
    // ZZ is not in the server's list, so the reload cannot keep it and has to fall back.
    model->selectCountry(CountryOption{QStringLiteral("ZZ"), QStringLiteral("Nowhere"), QStringLiteral("+999"), {}});
    runTask(model->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(model->selectedCountry()->code, QStringLiteral("CN"));
    admin.setSignInModes(scope, {{"countries", "no-china"}});
    // A new model has made no choice, so China stands in for it. This list lacks China, which
    // leaves the first entry, VN.
    auto other = make<SignUpViewModel>();
    runTask(other->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(other->selectedCountry()->code, QStringLiteral("VN"));

    // A bad or empty list changes nothing.
    for (const char* mode : {"no-example", "empty"}) {
        admin.setSignInModes(scope, {{"countries", mode}});
        auto fresh = make<SignUpViewModel>();
        // The counter is shared with the first model, so it starts again from zero for each mode.
        changes = 0;
        QObject::connect(fresh.get(), &ViewModelBase::changed, [&] { ++changes; });
        runTask(fresh->loadCountries(QStringLiteral("en")));
        EXPECT_EQ(fresh->countries(), builtInCountryOptions()) << mode;
        EXPECT_FALSE(fresh->selectedCountry()) << mode;
        EXPECT_EQ(changes, 2) << mode;
    }
}

TEST_F(SignUpTest, ARegistrationSignsInWithItsBodyInOrderAndABlankCountryAsCN)
{
    // The code is issued for CN before the country is blanked. The server can therefore accept the
    // registration only if the blank is replaced by CN on the way out.
    RegisterRequest request = codedRequest(phone);
    request.country = QStringLiteral("  ");
    auto model = make<RegistrationViewModel>();
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    ASSERT_TRUE(registerAccount(*model, request)) << model->message().value_or(QString()).toStdString();
    EXPECT_EQ(changes, 2) << "loading on, loading off";
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->message());

    const QJsonObject sent = lastTo("/api/auth/register");
    // Only the top-level keys are compared; "device" is an object whose own keys are not part of
    // the list.
    EXPECT_EQ(keyOrder(sent),
              (QStringList{"country", "phoneNumber", "otp", "password", "displayName", "device", "tenantCode"}));
    const QJsonObject body = sent.value("body").toObject();
    EXPECT_EQ(body.value("country").toString(), QStringLiteral("CN"));
    EXPECT_EQ(body.value("otp").toString().size(), 6);
    EXPECT_EQ(body.value("device").toObject().value("platform").toString(), QStringLiteral("DESKTOP"));
    EXPECT_EQ(langOf(sent), QStringLiteral("zh-CN"));

    // Success has to leave the complete session behind, including the whole answer as JSON, from
    // which the display name is read back below.
    EXPECT_EQ(keysLeft(), 5);
    const auto kept = QJsonDocument::fromJson(stored(session_key::kLoginResponse).value_or(QString()).toUtf8());
    EXPECT_EQ(kept.object().value("user").toObject().value("displayName").toString(), QStringLiteral("Ann Lee"));
    // This sign-in goes straight to the server and not through the app, so it leaves the stored
    // keys alone. The same user id on both sides shows that the app stored the account it had just
    // made.
    EXPECT_EQ(admin
                  .call("POST", QStringLiteral("/api/auth/login"),
                        QJsonObject{{"country", "CN"}, {"phoneNumber", phone}, {"password", "secret12"}})
                  .toObject()
                  .value("user")
                  .toObject()
                  .value("id")
                  .toString(),
              stored(session_key::kUserId).value_or(QString()))
        << "the new account signs in with its password";
}

TEST_F(SignUpTest, RefusalsSplitIntoTheMessageAndThePasswordError)
{
    // Each row changes one field of an otherwise good request, so a refusal can be traced to that
    // field alone.
    struct Case {
        const char* name;
        std::function<void(RegisterRequest&)> bend;
        std::optional<QString> passwordError;
        QString message;
    };
    const std::optional<QString> none;
    // Only the password refusal fills both places: its text is the password error and the message
    // as well. The other refusals leave the password error empty.
    const QString wrongCode = QStringLiteral("The code is wrong or has expired");
    const QString weak = QStringLiteral("This password is too easy to guess");
    const Case cases[] = {
        {"a wrong code",
         [](RegisterRequest& r) {
             // The real code is random and could be 000000 itself. In that case 111111 is sent, so
             // the code is wrong in every run.
             r.otp = r.otp == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
         },
         none, wrongCode},
        {"a common password", [](RegisterRequest& r) { r.password = QStringLiteral("Password1"); }, weak, weak},
        {"no name", [](RegisterRequest& r) { r.displayName = QString(); }, none, QStringLiteral("Validation failed")},
    };
    auto model = make<RegistrationViewModel>();
    // One code serves the whole test. The refusals must not use it up, because the last
    // registration still depends on it.
    RegisterRequest request = codedRequest(phone);
    for (const Case& c : cases) {
        // The row changes a copy, so its fault does not carry over to the next row or to the final
        // registration.
        RegisterRequest bent = request;
        c.bend(bent);
        EXPECT_FALSE(registerAccount(*model, bent)) << c.name;
        EXPECT_EQ(model->passwordError(), c.passwordError) << c.name;
        EXPECT_EQ(model->message(), c.message) << c.name;
        EXPECT_FALSE(model->loading()) << c.name;
        // A refused registration must not store any part of a session.
        EXPECT_EQ(keysLeft(), 0) << c.name;
    }
    // The answer has no message of its own.
    admin.respond(scope, "POST", "/api/auth/register", 503, QJsonObject{});
    // The unchanged request is sent here, so the canned 503 is the only reason for the refusal.
    // That answer serves a single call, and the next registration reaches the real route again.
    EXPECT_FALSE(registerAccount(*model, request));
    EXPECT_EQ(model->message(), AuthRepository::kFallbackMessage);
    EXPECT_FALSE(model->passwordError());
    // The logs are not cleared in this test, so this covers all the refusals above, the 503
    // included.
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[RegistrationViewModel]")).isEmpty()) << "refusals are no faults";
    // The code is still good after the refusals.
    EXPECT_TRUE(registerAccount(*model, request));
}

TEST_F(SignUpTest, AFailureAfterTheAnswerIsUnableToVerifyCodeAndLoggedWithoutSecrets)
{
    // The password is an unusual text, so finding it in a log line can only mean that it leaked
    // from the request.
    const RegisterRequest request = codedRequest(phone, QStringLiteral("p4ssw0rd"));
    auto model = make<RegistrationViewModel>();
    // The status says success, but the answer lacks the refresh token and the user. The failure
    // thus comes while the answer is handled, which gives a text other than a refusal and one log
    // line.
    admin.respond(scope, "POST", "/api/auth/register", 200, QJsonObject{{"deviceId", "d"}, {"accessToken", "t0k3n"}});
    EXPECT_FALSE(registerAccount(*model, request));
    EXPECT_EQ(model->message(), QStringLiteral("Unable to verify code"));
    EXPECT_FALSE(model->passwordError());
    ASSERT_EQ(logs.startingWith(QStringLiteral("[RegistrationViewModel] register failed: ")).size(), 1);
    // All captured lines are searched, not only those of this view model, since a lower layer
    // could log the request or the answer too.
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("p4ssw0rd"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("t0k3n"))) << line.toStdString();
        // Every text contains the empty string, so a missing code must not be searched for as one.
        // The dash takes its place.
        EXPECT_FALSE(line.contains(request.otp.value_or(QStringLiteral("-")))) << line.toStdString();
    }
    // A key that cannot be written: no key stays.
    storage.afterCall = [this](const QString& call) {
        // Once the refresh token has been written, one failure is armed for the next write. The
        // store thus breaks partway, with at least one key already in place that has to be taken
        // back.
        if (call == QLatin1String("write refreshToken"))
            storage.failures[QStringLiteral("write")] = 1;
    };
    // The canned answer was spent on the first call, so this one gets a real answer and goes on to
    // store its keys.
    EXPECT_FALSE(registerAccount(*model, request));
    // The hook and any failure that was not used up are removed before the keys are counted, so
    // they cannot disturb the check itself.
    storage.afterCall = nullptr;
    storage.failures.clear();
    EXPECT_EQ(model->message(), QStringLiteral("Unable to verify code"));
    EXPECT_EQ(keysLeft(), 0) << "the keys written before the failure are gone again";
}

TEST_F(SignUpTest, TheForgotRequestUsesTheUiLanguageAndTellsItsFailuresApart)
{
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("oldpass11"));
    auto model = make<ForgotPasswordViewModel>();
    // This model starts otherwise than the sign-up one: its list is empty until a load, and its
    // selection is never empty but China from the start.
    EXPECT_TRUE(model->countries().isEmpty());
    EXPECT_EQ(model->selectedCountry(), chinaCountryOption());
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    // The task is kept and not awaited yet, so the request is still under way when the second call
    // is made.
    auto sending = model->sendResetCode(QStringLiteral("CN"), QStringLiteral("zh"), phone, QStringLiteral("ACME"));
    EXPECT_TRUE(model->loading());
    EXPECT_FALSE(runTask(model->sendResetCode(QStringLiteral("CN"), QStringLiteral("zh"), phone, QString())))
        << "a second request while one runs";
    EXPECT_TRUE(runTask(std::move(sending)));
    // The refused second call raises no signal either; both belong to the first request.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(model->errorMessage());
    // A single logged request shows that the second call was stopped in the app and never sent.
    ASSERT_EQ(admin.requestsTo(scope, QStringLiteral("/api/auth/password/forgot")).size(), 1);
    const QJsonObject sent = lastTo("/api/auth/password/forgot");
    EXPECT_EQ(keyOrder(sent), (QStringList{"country", "phoneNumber", "tenantCode"}));
    EXPECT_EQ(langOf(sent), QStringLiteral("zh-CN"));
    EXPECT_FALSE(testing::sentCode(admin, "reset", "CN", phone).isEmpty());

    struct Case {
        const char* name;
        const char* mode;
        int status;
        const char* phone;
        const char* message;
    };
    // A null phone means the number of the fixture. This model has one place for errors, so the
    // phone field error appears there in place of the general message. A refusal without a text
    // and an answer without its numbers give different fallbacks here, while the sign-up model has
    // one text for both.
    const Case cases[] = {
        {"a phone field error wins", "default", 0, "12ab", "Enter a valid phone number"},
        {"a message-less refusal", "default", 503, nullptr, "Request failed"},
        {"no numbers", "without-numbers", 0, nullptr, "Unable to send verification code"},
        {"a rate limit", "rate-limited", 0, nullptr, "Too many code requests. Try again in 60 seconds."},
    };
    for (const Case& c : cases) {
        // Every row names its mode, since the one set before would otherwise still apply.
        testing::setSignUpModes(admin, scope, {{"forgot", c.mode}});
        if (c.status != 0)
            admin.respond(scope, "POST", "/api/auth/password/forgot", c.status, QJsonObject{});
        const QString number = c.phone ? QString::fromLatin1(c.phone) : phone;
        EXPECT_FALSE(runTask(model->sendResetCode(QStringLiteral("CN"), QStringLiteral("en"), number, QString())))
            << c.name;
        EXPECT_EQ(model->errorMessage(), QString::fromLatin1(c.message)) << c.name;
        EXPECT_FALSE(model->loading()) << c.name;
    }
    EXPECT_EQ(PasswordRecoveryRepository::kFallbackMessage, QStringLiteral("Request failed"));
}

TEST_F(SignUpTest, TheForgotCountriesKeepTheChosenCodeElseTakeTheFirst)
{
    auto model = make<ForgotPasswordViewModel>();
    int changes = 0;
    QObject::connect(model.get(), &ViewModelBase::changed, [&] { ++changes; });
    runTask(model->loadCountries(QStringLiteral("en")));
    // The sign-up model signals before and after its load; this one signals only when there is a
    // new list.
    EXPECT_EQ(changes, 1) << "once, after the answer";
    EXPECT_EQ(model->countries().size(), 16);
    EXPECT_EQ(model->selectedCountry().code, QStringLiteral("CN"));
    // Entry 3 is GB. It is also in the list without China, so the choice must survive the reload
    // and not fall back to the first entry.
    model->selectCountry(model->countries().at(3));
    admin.setSignInModes(scope, {{"countries", "no-china"}});
    runTask(model->loadCountries(QStringLiteral("zh")));
    EXPECT_EQ(model->selectedCountry().code, QStringLiteral("GB"));
    auto other = make<ForgotPasswordViewModel>();
    runTask(other->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(other->selectedCountry().code, QStringLiteral("VN")) << "China gone: the first entry";
    admin.setSignInModes(scope, {{"countries", "no-example"}});
    // The earlier loads have raised signals, so the counter starts again here.
    changes = 0;
    runTask(model->loadCountries(QStringLiteral("en")));
    EXPECT_EQ(changes, 0) << "a bad list changes nothing";
    // The 15 entries are those of the list without China loaded before. A bad list leaves the last
    // good one in place and does not bring back the full 16.
    EXPECT_EQ(model->countries().size(), 15);
}

TEST_F(SignUpTest, TheResetAndTheResendSendEnglishAndTellTheirFailuresApart)
{
    admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("oldpass11"));
    auto forgot = make<ForgotPasswordViewModel>();
    // This first request is made in Chinese, so the "en" found after the resend can only come from
    // the resend itself.
    ASSERT_TRUE(runTask(forgot->sendResetCode(QStringLiteral("CN"), QStringLiteral("zh"), phone, QString())));
    auto model = make<ResetPasswordViewModel>();

    // The resend: English, and only the message of a refusal counts.
    ASSERT_TRUE(runTask(model->resendCode(QStringLiteral("CN"), phone, QStringLiteral("ACME"))));
    EXPECT_EQ(langOf(lastTo("/api/auth/password/forgot")), QStringLiteral("en"));
    // The same number gives "Enter a valid phone number" in the forgot view model. Here the
    // general message of the refusal is shown, although the server also names the field.
    EXPECT_FALSE(runTask(model->resendCode(QStringLiteral("CN"), QStringLiteral("12ab"), QString())));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Validation failed")) << "field errors are not consulted";
    testing::setSignUpModes(admin, scope, {{"forgot", "without-numbers"}});
    EXPECT_FALSE(runTask(model->resendCode(QStringLiteral("CN"), phone, QString())));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Unable to send verification code"));
    // The mode must be back to default before the next resend, which has to succeed.
    testing::setSignUpModes(admin, scope, {{"forgot", "default"}});
    ASSERT_TRUE(runTask(model->resendCode(QStringLiteral("CN"), phone, QString())));
    // The server reports the last code it sent to a number, so this is read only after the last
    // resend to it.
    const QString code = testing::sentCode(admin, "reset", "CN", phone);

    struct Case {
        const char* name;
        const char* code;
        const char* password;
        int status;
        const char* message;
    };
    // A null code stands for the real one, so the second and third rows fail for the password or
    // the canned status and not for the code. As with the registration, these refusals leave the
    // code usable for the reset below.
    const Case cases[] = {
        {"a wrong code", "000000", "newpass22", 0, "The code is wrong or has expired"},
        {"a weak password", nullptr, "password1", 0, "This password is too easy to guess"},
        {"a message-less refusal", nullptr, "newpass22", 503, "Request failed"},
    };
    for (const Case& c : cases) {
        if (c.status != 0)
            admin.respond(scope, "POST", "/api/auth/password/reset", c.status, QJsonObject{});
        const QString typed = c.code ? QString::fromLatin1(c.code) : code;
        EXPECT_FALSE(runTask(
            model->submitPasswordReset(QStringLiteral("CN"), phone, QString(), typed, QString::fromLatin1(c.password))))
            << c.name;
        EXPECT_EQ(model->errorMessage(), QString::fromLatin1(c.message)) << c.name;
        EXPECT_FALSE(model->submitting()) << c.name;
    }

    // A reset and a resend may run side by side; a second reset may not.
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/auth/password/reset"}, {"delayMs", 300}});
    // The delay keeps this reset running while the second reset and the resend are tried.
    auto reset = model->submitPasswordReset(QStringLiteral("CN"), phone, QStringLiteral("ACME"), code,
                                            QStringLiteral("newpass22"));
    EXPECT_TRUE(model->submitting());
    EXPECT_FALSE(
        runTask(model->submitPasswordReset(QStringLiteral("CN"), phone, QString(), code, QStringLiteral("newpass22"))));
    // The resend goes to another number, so the code the running reset carries stays the last one
    // sent to this phone. The two actions have separate flags, which is why one does not block the
    // other.
    auto resend = model->resendCode(QStringLiteral("CN"), testing::freshPhoneNumber("135"), QString());
    EXPECT_TRUE(model->resending());
    EXPECT_TRUE(runTask(std::move(resend)));
    EXPECT_TRUE(runTask(std::move(reset))) << model->errorMessage().value_or(QString()).toStdString();
    const QJsonObject sent = lastTo("/api/auth/password/reset");
    EXPECT_EQ(keyOrder(sent), (QStringList{"country", "phoneNumber", "tenantCode", "otp", "newPassword"}));
    EXPECT_EQ(langOf(sent), QStringLiteral("en"));
    // Three requests come from the refused rows, the canned 503 among them, and one from the
    // successful reset. The reset tried while another was running would have made it five.
    EXPECT_EQ(admin.requestsTo(scope, QStringLiteral("/api/auth/password/reset")).size(), 4);

    // An answer without its number: the password changed, yet the reset reads as failed.
    forgot = make<ForgotPasswordViewModel>();
    ASSERT_TRUE(runTask(forgot->sendResetCode(QStringLiteral("CN"), QStringLiteral("en"), phone, QString())));
    testing::setSignUpModes(admin, scope, {{"reset", "without-number"}});
    // PasswordResetResult requires its count of revoked devices, so an answer without it cannot be
    // read even though the server has done its work.
    EXPECT_FALSE(runTask(model->submitPasswordReset(QStringLiteral("CN"), phone, QString(),
                                                    testing::sentCode(admin, "reset", "CN", phone),
                                                    QStringLiteral("newpass33"))));
    // This text is neither the server's message nor "Request failed", which is kept for a refusal
    // without a text.
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Unable to reset password"));
}

}  // namespace
}  // namespace quillo
