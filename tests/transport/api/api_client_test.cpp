/*
 * Drives HttpApiClient through the pipeline of PipelineTest against a scripted server and checks
 * both directions: what a call puts on the wire and what its answer turns into. A test first
 * scripts answers with admin.respond, then runs the call to its end with runTask, and last looks
 * at the returned record, the exception or the request in the server's log. The scripting has to
 * come first, because the answer must be waiting when the request arrives. The table in rows()
 * feeds the one test that covers sending for all its endpoints; the other tests take reading, null
 * arguments, malformed answers, error answers and a changed base URL.
 */
#include "lib/models/json_reader.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/api_error.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/pipeline_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Awaits the task and drops its value, so calls with different result types all fit the Task<void>
// of Row::invoke. The answer is still read in full, and an exception from its reader still reaches
// runTask. Taking the task by value keeps it alive in this coroutine's frame while it is awaited.
template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// An entry without headers gives an empty object, so later lookups yield undefined values instead
// of failing.
QJsonObject headersOf(const QJsonObject& entry)
{
    return entry.value(QStringLiteral("headers")).toObject();
}

// Puts an API client on top of the inherited pipeline and signs in, so every test starts with a
// session.
class ApiClientTest : public PipelineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the client handed to HttpApiClient below is inherited
        // from it.
        PipelineTest::SetUp();
        api = std::make_unique<HttpApiClient>(client);
        // Rows with skipAuth false expect an authorization header, so a session has to exist
        // before any of them runs.
        signIn();
        token = storage.values.value(QStringLiteral("accessToken"));
    }

    // The newest logged request for the path in this test's scope, whatever its method.
    QJsonObject lastTo(const QString& path)
    {
        // An empty log is answered with an empty object, so that last() is not called on an empty
        // array.
        const QJsonArray log = admin.requestsTo(scope, path);
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

    // Held as the interface, so the tests can call only what ApiClient declares, as can the
    // table's lambdas.
    std::unique_ptr<ApiClient> api;
    QString token;
};

// Serves the teen mode rows and the reader test alike; the latter expects these three values back,
// so a change here has to be made there too.
const QJsonObject kTeenStatus{{QStringLiteral("enabled"), true},
                              {QStringLiteral("dailyMinutes"), 40},
                              {QStringLiteral("lockReason"), QStringLiteral("NIGHT")}};
// Answers the login, refresh and register rows and the reader test, which checks the token, the
// lifetime and the user id against it.
const QJsonObject kAuthSession{{QStringLiteral("deviceId"), QStringLiteral("d1")},
                               {QStringLiteral("accessToken"), QStringLiteral("a.b.c")},
                               {QStringLiteral("expiresInSeconds"), 3600},
                               {QStringLiteral("refreshToken"), QStringLiteral("r1")},
                               {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), 77}}}};

// One row of the endpoint table: how to call it, what the server must see,
// and a canned answer its reader accepts.
struct Row {
    // Only labels assertion messages; nothing is looked up by it.
    const char* name;
    QString method;
    // The path as the server logs it: still percent-encoded and without the query. The device id
    // d/1?x must show up as d%2F1%3Fx, which keeps it one segment.
    QString path;
    // Returns the running task rather than waiting for it, so the test decides when to spin the
    // event loop.
    std::function<QCoro::Task<void>(ApiClient&)> invoke;
    std::optional<QString> lang;  // none: the language step's UI language ("en" here)
    QJsonValue body;              // undefined: no body
    // True where the request must go out without an authorization header even though a session
    // exists.
    bool skipAuth;
    // A null is served as a 204 without content, anything else as a 200 with this body.
    QJsonValue answer;
};

// Builds the endpoint table. Entries are filled by position, so the order of Row's members is part
// of each one, and a member added in the middle shifts all that follow.
std::vector<Row> rows()
{
    // The JSON form of the DeviceInfo in the login row; the five values there and here have to
    // stay equal.
    const QJsonObject device{{QStringLiteral("deviceId"), QStringLiteral("inst-1")},
                             {QStringLiteral("platform"), QStringLiteral("linux")},
                             {QStringLiteral("deviceName"), QStringLiteral("box")},
                             {QStringLiteral("osVersion"), QStringLiteral("12")},
                             {QStringLiteral("appVersion"), QStringLiteral("0.2")}};
    const QJsonObject otp{{QStringLiteral("expiresInSeconds"), 300}, {QStringLiteral("resendAfterSeconds"), 60}};
    // The two kinds of nothing are kept apart: undefined says that no body is expected, while null
    // is a key sent with a null value or, as an answer, a 204.
    const QJsonValue none(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    // Lambdas that use this capture it by copy, because they run after this function has returned.
    const QString zh = QStringLiteral("zh-CN");
    return {
        {"login", "POST", "/api/auth/login",
         [](ApiClient& api) {
             // The absent tenant code is expected on the wire as an explicit null, not as a
             // missing key.
             return discard(api.login(LoginRequest{QStringLiteral("CN"), QStringLiteral("138"), QStringLiteral("pw"),
                                                   DeviceInfo{"inst-1", "linux", "box", "12", "0.2"}, std::nullopt}));
         },
         QStringLiteral("en"),
         QJsonObject{{QStringLiteral("country"), QStringLiteral("CN")},
                     {QStringLiteral("phoneNumber"), QStringLiteral("138")},
                     {QStringLiteral("password"), QStringLiteral("pw")},
                     {QStringLiteral("device"), device},
                     {QStringLiteral("tenantCode"), null}},
         true, kAuthSession},
        {"refreshToken", "POST", "/api/auth/refresh",
         [](ApiClient& api) { return discard(api.refreshToken(RefreshTokenRequest{QStringLiteral("r0")})); },
         QStringLiteral("en"), QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("r0")}}, true, kAuthSession},
        {"register", "POST", "/api/auth/register",
         [zh](ApiClient& api) {
             // The reverse of the login row: here the device is absent and sent as null, while the
             // tenant code has a value. The language is a separate argument and must appear in the
             // header, not in the body.
             return discard(api.registerAccount(
                 RegisterRequest{QStringLiteral("CN"), QStringLiteral("138"), QStringLiteral("123456"),
                                 QStringLiteral("pw"), QStringLiteral("Me"), std::nullopt, QStringLiteral("ACME")},
                 zh));
         },
         zh,
         QJsonObject{{QStringLiteral("country"), QStringLiteral("CN")},
                     {QStringLiteral("phoneNumber"), QStringLiteral("138")},
                     {QStringLiteral("otp"), QStringLiteral("123456")},
                     {QStringLiteral("password"), QStringLiteral("pw")},
                     {QStringLiteral("displayName"), QStringLiteral("Me")},
                     {QStringLiteral("device"), null},
                     {QStringLiteral("tenantCode"), QStringLiteral("ACME")}},
         false, kAuthSession},
        {"sendRegisterOtp", "POST", "/api/auth/register/otp",
         [zh](ApiClient& api) {
             // The answer carries debugCode as a number, so the row passes only if the reader
             // accepts that key and type.
             return discard(
                 api.sendRegisterOtp(PhoneOtpRequest{QStringLiteral("CN"), QStringLiteral("138"), std::nullopt}, zh));
         },
         zh,
         QJsonObject{{QStringLiteral("country"), QStringLiteral("CN")},
                     {QStringLiteral("phoneNumber"), QStringLiteral("138")},
                     {QStringLiteral("tenantCode"), null}},
         false,
         QJsonObject{{QStringLiteral("expiresInSeconds"), 300},
                     {QStringLiteral("resendAfterSeconds"), 60},
                     {QStringLiteral("debugCode"), 123456}}},
        {"forgotPassword", "POST", "/api/auth/password/forgot",
         [](ApiClient& api) {
             return discard(
                 api.forgotPassword(PhoneOtpRequest{QStringLiteral("CN"), QStringLiteral("138"), QStringLiteral("T")}));
         },
         QStringLiteral("en"),
         QJsonObject{{QStringLiteral("country"), QStringLiteral("CN")},
                     {QStringLiteral("phoneNumber"), QStringLiteral("138")},
                     {QStringLiteral("tenantCode"), QStringLiteral("T")}},
         false, otp},
        {"resetPassword", "POST", "/api/auth/password/reset",
         [](ApiClient& api) {
             // All five arguments are string literals, so their distinct values are what reveals a
             // swapped pair in the expected body.
             return discard(api.resetPassword(ResetPasswordRequest{QStringLiteral("CN"), QStringLiteral("138"),
                                                                   QStringLiteral("T"), QStringLiteral("1"),
                                                                   QStringLiteral("new")}));
         },
         QStringLiteral("en"),
         QJsonObject{{QStringLiteral("country"), QStringLiteral("CN")},
                     {QStringLiteral("phoneNumber"), QStringLiteral("138")},
                     {QStringLiteral("tenantCode"), QStringLiteral("T")},
                     {QStringLiteral("otp"), QStringLiteral("1")},
                     {QStringLiteral("newPassword"), QStringLiteral("new")}},
         false, QJsonObject{{QStringLiteral("revokedDevices"), 2}}},
        {"listCountries", "GET", "/api/auth/countries", [zh](ApiClient& api) { return discard(api.listCountries(zh)); },
         zh, none, false,
         QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("CN")},
                                {QStringLiteral("dialCode"), QStringLiteral("86")},
                                {QStringLiteral("name"), QStringLiteral("China")},
                                {QStringLiteral("example"), QStringLiteral("13800138000")},
                                {QStringLiteral("isDefault"), true}}}},
        {"getMyTenant", "GET", "/api/tenants/me", [](ApiClient& api) { return discard(api.getMyTenant()); },
         std::nullopt, none, false,
         QJsonObject{{QStringLiteral("code"), QStringLiteral("ACME")}, {QStringLiteral("memberCount"), 12}}},
        {"getMe", "GET", "/api/me", [](ApiClient& api) { return discard(api.getMe()); }, QStringLiteral("en"), none,
         false, QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}},
        {"updateMyProfile", "PATCH", "/api/me/profile",
         [](ApiClient& api) {
             ProfileUpdate update;
             update.bio = QStringLiteral("hello");
             // The empty optional assigned here must be sent as an explicit null. The expected
             // body holds just the two keys set in this lambda, so a field left untouched must not
             // appear.
             update.avatarFileId = std::optional<QString>();
             return discard(api.updateMyProfile(update));
         },
         QStringLiteral("en"),
         QJsonObject{{QStringLiteral("bio"), QStringLiteral("hello")}, {QStringLiteral("avatarFileId"), null}}, false,
         QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("bio"), QStringLiteral("hello")}}},
        {"getMyStats", "GET", "/api/me/stats", [](ApiClient& api) { return discard(api.getMyStats()); },
         QStringLiteral("en"), none, false, QJsonObject{{QStringLiteral("friends"), 3}}},
        {"checkNicknameAvailable", "GET", "/api/me/nickname-available",
         [](ApiClient& api) { return discard(api.checkNicknameAvailable(QStringLiteral("neo"))); },
         QStringLiteral("en"), none, false,
         QJsonObject{{QStringLiteral("nickname"), QStringLiteral("neo")}, {QStringLiteral("available"), true}}},
        {"getMySettings", "GET", "/api/me/settings", [](ApiClient& api) { return discard(api.getMySettings()); },
         QStringLiteral("en"), none, false,
         QJsonObject{{QStringLiteral("notifications"), QJsonObject{{QStringLiteral("sound"), false}}}}},
        {"updateMySettings", "PATCH", "/api/me/settings",
         [](ApiClient& api) {
             UserSettingsPatch patch;
             // An unset member is left out of a settings patch, unlike login's null tenant code:
             // the expected body holds appearance with theme alone.
             patch.appearance = AppearanceSettings{QStringLiteral("dark"), std::nullopt};
             return discard(api.updateMySettings(patch));
         },
         QStringLiteral("en"),
         QJsonObject{{QStringLiteral("appearance"), QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")}}}},
         false, QJsonObject{}},
        {"listDevices", "GET", "/api/me/devices", [](ApiClient& api) { return discard(api.listDevices()); },
         QStringLiteral("en"), none, false,
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}, {QStringLiteral("current"), true}}}},
        {"signOutOtherDevices", "POST", "/api/me/devices/sign-out-others",
         [](ApiClient& api) { return discard(api.signOutOtherDevices()); }, QStringLiteral("en"), none, false,
         QJsonObject{{QStringLiteral("revoked"), 1}}},
        {"signOutDevice", "DELETE", "/api/me/devices/d%2F1%3Fx",
         [](ApiClient& api) { return api.signOutDevice(QStringLiteral("d/1?x")); }, QStringLiteral("en"), none, false,
         null},
        {"changePassword", "PUT", "/api/me/password",
         [](ApiClient& api) {
             return discard(api.changePassword(PasswordChange{QStringLiteral("old"), QStringLiteral("new")}));
         },
         QStringLiteral("en"),
         QJsonObject{{QStringLiteral("currentPassword"), QStringLiteral("old")},
                     {QStringLiteral("newPassword"), QStringLiteral("new")}},
         false, QJsonObject{{QStringLiteral("revokedDevices"), 0}}},
        {"deleteAccount", "DELETE", "/api/me",
         [zh](ApiClient& api) { return api.deleteAccount(AccountDeletionRequest{QStringLiteral("pw")}, zh); }, zh,
         QJsonObject{{QStringLiteral("password"), QStringLiteral("pw")}}, false, null},
        {"getMyFeatures", "GET", "/api/me/features", [](ApiClient& api) { return discard(api.getMyFeatures()); },
         std::nullopt, none, false,
         QJsonObject{{QStringLiteral("features"), QJsonObject{{QStringLiteral("wallet"), true}}}}},
        {"getTeenMode", "GET", "/api/me/teen-mode", [zh](ApiClient& api) { return discard(api.getTeenMode(zh)); }, zh,
         none, false, kTeenStatus},
        {"sendTeenModeHeartbeat", "POST", "/api/me/teen-mode/heartbeat",
         [](ApiClient& api) { return discard(api.sendTeenModeHeartbeat()); }, QStringLiteral("en"), none, false,
         kTeenStatus},
        {"enableTeenMode", "POST", "/api/me/teen-mode/enable",
         [](ApiClient& api) { return discard(api.enableTeenMode(TeenModePin{QStringLiteral("1234")})); },
         QStringLiteral("en"), QJsonObject{{QStringLiteral("pin"), QStringLiteral("1234")}}, false, kTeenStatus},
        {"disableTeenMode", "POST", "/api/me/teen-mode/disable",
         [](ApiClient& api) { return discard(api.disableTeenMode(TeenModePin{QStringLiteral("1234")})); },
         QStringLiteral("en"), QJsonObject{{QStringLiteral("pin"), QStringLiteral("1234")}}, false, kTeenStatus},
        {"unlockTeenMode", "POST", "/api/me/teen-mode/unlock",
         [](ApiClient& api) { return discard(api.unlockTeenMode(TeenModePin{QStringLiteral("1234")})); },
         QStringLiteral("en"), QJsonObject{{QStringLiteral("pin"), QStringLiteral("1234")}}, false, kTeenStatus},
    };
}

// Takes each row through the same steps: script the answer, make the call, then compare the one
// new log entry with the row.
TEST_F(ApiClientTest, EveryRowSendsItsMethodPathLangBodyAndExtras)
{
    for (const Row& row : rows()) {
        // An empty object is not null, so updateMySettings is answered with a 200 and {}, while
        // signOutDevice gets a 204.
        admin.respond(scope, row.method, row.path, row.answer.isNull() ? 204 : 200, row.answer);
        // The log is kept by path and grows over the whole loop, and some rows share a path. After
        // getMySettings has run, updateMySettings starts with one entry for /api/me/settings and
        // must end with two.
        const qsizetype before = admin.requestsTo(scope, row.path).size();
        // Rethrows whatever the call threw, so a canned answer that its reader refuses fails the
        // test here.
        runTask(row.invoke(*api));
        const QJsonArray log = admin.requestsTo(scope, row.path);
        // Exactly one more entry, so a request sent twice fails as well. The assertion leaves the
        // test on a mismatch, before last() can be taken from an empty log.
        ASSERT_EQ(log.size(), before + 1) << row.name;
        const QJsonObject sent = log.last().toObject();
        const QJsonObject headers = headersOf(sent);
        EXPECT_EQ(sent.value(QStringLiteral("method")).toString(), row.method) << row.name;
        EXPECT_EQ(headers.value(QStringLiteral("lang")).toString(), row.lang.value_or(QStringLiteral("en")))
            << row.name;
        EXPECT_TRUE(sent.value(QStringLiteral("sealed")).toBool()) << row.name;
        // The server logs a missing body as null. An undefined QJsonValue does not equal a null
        // one, so these rows need a check of their own.
        if (row.body.isUndefined())
            EXPECT_TRUE(sent.value(QStringLiteral("body")).isNull()) << row.name;
        else
            EXPECT_EQ(sent.value(QStringLiteral("body")), row.body) << row.name;
        // Works in both directions: login and refreshToken must not carry the header, and the
        // other rows must.
        EXPECT_EQ(headers.contains(QStringLiteral("authorization")), !row.skipAuth) << row.name;
    }
}

// Checks the values the readers produce, which the table test throws away in discard.
TEST_F(ApiClientTest, ReadersTurnAnswersIntoRecords)
{
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/auth/login"), 200, kAuthSession);
    // The server answers from its script, so a default LoginRequest is enough to get to the
    // reader.
    const AuthSession session = runTask(api->login(LoginRequest{}));
    EXPECT_EQ(session.accessToken, QStringLiteral("a.b.c"));
    EXPECT_EQ(session.expiresInSeconds, 3600);
    // Stops the test before the next line dereferences a user that is not there.
    ASSERT_TRUE(session.user);
    // The server sent the id as the number 77; the record holds it as a string.
    EXPECT_EQ(session.user->id, QStringLiteral("77"));

    admin.respond(
        scope, QStringLiteral("GET"), QStringLiteral("/api/me/devices"), 200,
        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}, {QStringLiteral("current"), true}},
                   QJsonObject{{QStringLiteral("id"), QStringLiteral("d2")},
                               {QStringLiteral("deviceName"), QStringLiteral("phone")}}});
    // Neither device has all three keys: the first lacks deviceName and the second lacks current.
    // Reading the list without an exception shows that both may be missing.
    const auto devices = runTask(api->listDevices());
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(devices.size(), 2);
    EXPECT_TRUE(devices[0].current);
    EXPECT_EQ(devices[1].id, QStringLiteral("d2"));
    EXPECT_EQ(devices[1].deviceName, QStringLiteral("phone"));

    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/teen-mode"), 200, kTeenStatus);
    const TeenModeStatus teen = runTask(api->getTeenMode());
    EXPECT_EQ(teen.enabled, true);
    EXPECT_EQ(teen.dailyMinutes, 40);
    // The wire text NIGHT has become an enumerator.
    EXPECT_EQ(teen.lockReason, TeenModeLockReason::night);
}

// Covers arguments that are absent: a language not given, a nickname not given, and a nickname
// that is given but empty.
TEST_F(ApiClientTest, LanguageKindsAndNullQueriesFollowTheMethodShape)
{
    // A caller-kind method given no language sends none of its own; the
    // language step puts in the UI language (this pipeline's: "en").
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/auth/countries"), 200, QJsonArray{});
    runTask(api->listCountries(std::nullopt));
    EXPECT_EQ(headersOf(lastTo(QStringLiteral("/api/auth/countries"))).value(QStringLiteral("lang")).toString(),
              QStringLiteral("en"));

    // Scripted once for both calls below, which differ only in their nickname argument.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/nickname-available"), 200,
                  QJsonObject{{QStringLiteral("nickname"), QString()}, {QStringLiteral("available"), false}}, 2);
    // Without a value the key must be missing from the query altogether, not sent empty.
    runTask(api->checkNicknameAvailable(std::nullopt));
    EXPECT_FALSE(lastTo(QStringLiteral("/api/me/nickname-available"))
                     .value(QStringLiteral("query"))
                     .toObject()
                     .contains(QStringLiteral("nickname")));
    // QString() is a null string, yet the optional made from it does hold a value, so the key is
    // sent with an empty text.
    runTask(api->checkNicknameAvailable(QString()));
    // Compares the whole query object, so an extra parameter would fail here too.
    EXPECT_EQ(lastTo(QStringLiteral("/api/me/nickname-available")).value(QStringLiteral("query")).toObject(),
              (QJsonObject{{QStringLiteral("nickname"), QString()}}));
}

// A successful status with an unusable body must surface as JsonFormatError, which toApiError does
// not take for an error reported by the server.
TEST_F(ApiClientTest, AnswersOfTheWrongShapeFailWithATypeErrorThatIsNoApiError)
{
    struct Case {
        const char* name;
        int status;
        QJsonValue body;
    };
    // The first two have the same null body and differ in status, so a missing record is refused
    // for a 200 and a 204 alike. The last has nickname but lacks available.
    const Case cases[] = {
        {"empty 200", 200, QJsonValue(QJsonValue::Null)},
        {"204", 204, QJsonValue(QJsonValue::Null)},
        {"a list", 200, QJsonArray{}},
        {"a required key missing", 200, QJsonObject{{QStringLiteral("nickname"), QStringLiteral("x")}}},
    };
    for (const Case& c : cases) {
        admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/nickname-available"), c.status, c.body);
        try {
            runTask(api->checkNicknameAvailable(QStringLiteral("x")));
            // Reached only when nothing was thrown. ADD_FAILURE lets the loop go on to the
            // remaining cases, whereas an exception of another type escapes the catch and ends the
            // test as failed.
            ADD_FAILURE() << c.name << " was read";
        } catch (const JsonFormatError&) {
            // std::current_exception returns null outside a handler, so this check has to stay
            // inside the catch block.
            EXPECT_FALSE(toApiError(std::current_exception()).has_value()) << c.name;
        }
    }
    // An object without keys and a bare number: the whole list must be refused, not shortened to
    // the readable entries.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/devices"), 200, QJsonArray{QJsonObject{}, 5});
    EXPECT_THROW(runTask(api->listDevices()), JsonFormatError);
    // Ignored answers accept an empty 200 and a 204 alike.
    admin.respond(scope, QStringLiteral("DELETE"), QStringLiteral("/api/me/devices/d1"), 200);
    // There is no value to compare; the call passes by not throwing, since runTask would rethrow
    // an exception into the test.
    runTask(api->signOutDevice(QStringLiteral("d1")));
    admin.respond(scope, QStringLiteral("DELETE"), QStringLiteral("/api/me/devices/d1"), 204);
    runTask(api->signOutDevice(QStringLiteral("d1")));
    // An id that cannot stay one path segment would reach another endpoint.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(runTask(api->signOutDevice(bad)), std::invalid_argument) << bad;
}

// An error status must arrive as HttpError with its details intact, before any attempt to read the
// body as settings.
TEST_F(ApiClientTest, ErrorAnswersNeverReachAReaderAndPassUnchanged)
{
    // The body is well-formed JSON but holds no settings, only an error code and a list of field
    // errors.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/settings"), 409,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("CONFLICT")},
                              {QStringLiteral("errors"),
                               QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("theme")},
                                                      {QStringLiteral("message"), QStringLiteral("bad")}}}}});
    try {
        // A JsonFormatError from here would mean that the reader had seen the error body; the
        // catch below does not match it, so the test would fail.
        runTask(api->getMySettings());
        FAIL() << "read an error answer";
    } catch (const HttpError& error) {
        const ApiError apiError = ApiError::fromHttpError(error);
        EXPECT_EQ(apiError.statusCode(), 409);
        EXPECT_EQ(apiError.code(), QStringLiteral("CONFLICT"));
        // The list of field errors has become a map from field to message: the entry with field
        // theme and message bad is found under theme.
        EXPECT_EQ(apiError.fieldErrors().value(QStringLiteral("theme")), QStringLiteral("bad"));
    }
}

// Starts one call before the base URL changes and one after it, then tells them apart by the
// answers and the log.
TEST_F(ApiClientTest, ANewBaseUrlTakesEffectForCallsBuiltAfterIt)
{
    // Only the host name changes; scheme and port stay, so both addresses lead to the same server
    // and the same log.
    QUrl localhost = admin.url();
    localhost.setHost(QStringLiteral("localhost"));
    // Answers for one path are handed out in the order they were scripted: a goes to the first
    // request, b to the second.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me"), 200,
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}});
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me"), 200,
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("b")}});
    // A QCoro task starts running when it is called, not when it is awaited, so this request is
    // built with the old address although runTask comes later.
    auto before = api->getMe();
    client->setBaseUrl(localhost.toString());
    // A QCoro task can be moved but not copied, hence the move into runTask. Finishing this call
    // before the next one starts also fixes the order of the log.
    EXPECT_EQ(runTask(std::move(before)).id, QStringLiteral("a"));
    EXPECT_EQ(runTask(api->getMe()).id, QStringLiteral("b"));
    const QJsonArray log = admin.requestsTo(scope, QStringLiteral("/api/me"));
    // Both entries have to exist before they are read by index below.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].toObject().value(QStringLiteral("sealed")).toBool());
    // localhost has no pinned keys: the same server, now in plaintext.
    EXPECT_FALSE(log[1].toObject().value(QStringLiteral("sealed")).toBool());
    // The host header may carry a port; section keeps what precedes the first colon, so
    // localhost:8080 would compare as localhost.
    EXPECT_EQ(headersOf(log[1].toObject()).value(QStringLiteral("host")).toString().section(u':', 0, 0),
              QStringLiteral("localhost"));
}

}  // namespace
