// The organization directory against the reference server's directory host,
// through the wired app: how a code reaches the directory, the failures of
// both lookups and how they read, the URL each lookup gives, what neither
// sends, the initials, and the tenant record of the organization's own API.
#include "lib/models/json_reader.h"
#include "lib/session/organization_lookup_error.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/support/test_server.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;

// What a lookup ended with: its answer or its failure, as text.
struct Outcome {
    // Stays empty when the lookup throws, so comparing it with an expected text also fails for a
    // lookup that ended in an error.
    QString answer;
    QString message;
    // Empty after a success as well as after a failure without an HTTP status, so it does not tell
    // the two apart; read it together with message.
    std::optional<int> status;
    bool hasApiError = false;
    // Set for a JsonFormatError, which reaches the caller as it is instead of as an
    // OrganizationLookupError; message then holds its what() text.
    bool readFailure = false;
};

// Fixture that ties the wired client and the test's ServerAdmin together through one scope. The
// client sends the scope as a default header, and the admin uses the same scope to set up the
// directory's answers and to read back what was sent, so one test's documents and requests stay
// apart from another's.
class OrganizationLookupTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        // Has to be known before wire(), which takes it in its options. If it is empty, the fatal
        // assertion leaves SetUp before anything is wired, and GoogleTest then skips the test
        // body.
        directory = testing::referenceDirectoryUrl().toString();
        ASSERT_FALSE(directory.isEmpty());
        wire(testing::testWiringOptions(directory));
        // Without this header the server could not match the client's requests to the documents
        // and modes that a test sets under its scope.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        // A stored token that neither lookup may send.
        store(session_key::kAccessToken, QStringLiteral("a-stored-token"));
    }

    // Asks the locator on every call, so it may be used only after wire() has run.
    std::shared_ptr<TenantRepository> tenants() { return ServiceLocator::instance().get<TenantRepository>(); }

    // Runs a lookup to its end and flattens the result into an Outcome, so that a success, a
    // lookup error and a failed read can be checked side by side. An exception of another type is
    // not caught here and fails the test.
    template <typename T> static Outcome outcomeOf(QCoro::Task<T> task, QString (*answerText)(const T&))
    {
        Outcome outcome;
        try {
            // A QCoro task can be moved but not copied, so it is handed over to runTask. The
            // conversion to text happens inside the try, after the task has returned.
            outcome.answer = answerText(runTask(std::move(task)));
        } catch (const OrganizationLookupError& error) {
            outcome.message = error.message();
            outcome.status = error.statusCode();
            outcome.hasApiError = error.apiError().has_value();
        } catch (const JsonFormatError& error) {
            outcome.readFailure = true;
            outcome.message = QString::fromUtf8(error.what());
        }
        return outcome;
    }
    static QString resultText(const OrganizationLookupResult& result)
    {
        return result.name + u'|' + result.code + u'|' + result.initials + u'|' + result.apiBaseUrl;
    }
    static QString urlText(const QString& url) { return url; }

    Outcome full(const QString& code) { return outcomeOf(tenants()->lookupOrganization(code), &resultText); }
    Outcome brief(const QString& code) { return outcomeOf(tenants()->lookupApiBaseUrl(code), &urlText); }

    QJsonArray lookupsOf(const QString& path) { return admin.requestsTo(scope, path); }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    QString directory;
};

TEST_F(OrganizationLookupTest, TheCodeGoesTrimmedAsOnePercentEncodedSegmentWithoutLangOrCredentials)
{
    struct Case {
        // What the user types, with its outer spaces; code is the same text trimmed but not
        // encoded, and path is the encoded form that the server must have recorded.
        const char* typed;
        const char* code;
        const char* path;
    };
    // Inner spaces stay and become %20. An unencoded slash would split the code into two path
    // segments, and an unencoded # would start a fragment that is never sent. 中 is three UTF-8
    // bytes and so becomes %E4%B8%AD. Letters, digits and the marks - . _ ~ are unreserved in URLs
    // and stay as they are.
    const Case cases[] = {
        {"  a b ", "a b", "/t/a%20b.json"},
        {"x/y", "x/y", "/t/x%2Fy.json"},
        {" p#q", "p#q", "/t/p%23q.json"},
        {"中文", "中文", "/t/%E4%B8%AD%E6%96%87.json"},
        {"Ac-Me_1.2~", "Ac-Me_1.2~", "/t/Ac-Me_1.2~.json"},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        SCOPED_TRACE(c.path);
        admin.setDirectoryDocument(scope, code,
                                   QJsonObject{{"name", "Org " + code}, {"apiBaseUrl", "https://org.example/"}});
        // The name is "Org " plus the code, so the initials are O and the code's first character
        // in upper case: "a b" gives OA, while 中文 gives O中 because 中 has no upper case.
        EXPECT_EQ(full(QString::fromUtf8(c.typed)).answer,
                  QStringLiteral("Org %1|%1|O%2|https://org.example/").arg(code, code.left(1).toUpper()));
        EXPECT_EQ(brief(QString::fromUtf8(c.typed)).answer, QStringLiteral("https://org.example"));
        // The path differs from case to case, so the count of two is not disturbed by requests
        // from earlier cases.
        const QJsonArray sent = lookupsOf(QString::fromLatin1(c.path));
        ASSERT_EQ(sent.size(), 2) << "both lookups, to that path";
        for (const QJsonValue& request : sent) {
            const QJsonObject headers = request.toObject().value("headers").toObject();
            // The record names the host that took the request, so the same path sent to a
            // different host of the server would be noticed.
            EXPECT_EQ(request.toObject().value("host").toString(), QStringLiteral("directory"));
            EXPECT_FALSE(headers.contains("lang"));
            // This check has weight because SetUp stored an access token; with nothing stored, a
            // missing header would prove little.
            EXPECT_FALSE(headers.contains("authorization"));
            EXPECT_FALSE(headers.contains("accesstoken"));
            EXPECT_EQ(headers.value("accept").toString(), QStringLiteral("application/json"));
        }
    }
}

TEST_F(OrganizationLookupTest, ABlankCodeFailsAtOnceWithoutARequest)
{
    for (const char* code : {"", "   ", "\t\n"}) {
        // Both lookups have finished before the first check runs, since the list is built in full
        // before the loop starts.
        for (const Outcome& outcome : {full(QString::fromLatin1(code)), brief(QString::fromLatin1(code))}) {
            EXPECT_EQ(outcome.message, QStringLiteral("Organization code is required"));
            EXPECT_FALSE(outcome.status);
        }
    }
    // Asks for the scope's requests on whatever path, so a request with an empty segment or to
    // another endpoint would show up too.
    EXPECT_TRUE(admin.requests(scope).isEmpty());
}

TEST_F(OrganizationLookupTest, TheDirectorysAnswersReadAsTheScreensShowThem)
{
    // The short lookup drops a trailing slash and is expected to return this text unchanged, which
    // holds only while urlText() ends without one.
    const QString api = admin.urlText();
    // Undefined marks a case without a document. JSON null could not serve as the mark, because it
    // is a value that a document may hold.
    const QJsonValue none(QJsonValue::Undefined);
    struct Case {
        const char* code;
        const char* mode;  // else the document below
        QJsonValue document;
        const char* fullMessage;  // "" for a success, "read" for a failed read
        const char* briefMessage;
        // The status expected from the full lookup and, where the short one fails, from that too.
        // It is empty for the case whose full lookup ends in a failed read and whose short lookup
        // succeeds.
        std::optional<int> status;
        bool hasApiError;
    };
    // A 400 and a 404 both read as 404 without an ApiError, while a 500 and a 429 keep their
    // status and carry one. The server's message replaces the general text when there is one. A
    // 200 with an unusable body fails with status 200 and no ApiError. The lookups differ where
    // just one field is bad: a missing name fails the full lookup alone, and the number 7 as URL
    // is a failed read for the full lookup but an unavailable URL for the short one.
    const Case cases[] = {
        {"bad-request", "status-400", none, "Organization not found", "Organization not found", 404, false},
        {"gone", "status-404", none, "Organization not found", "Organization not found", 404, false},
        {"unknown-to-the-directory", nullptr, none, "Organization not found", "Organization not found", 404, false},
        {"broken", "status-500", none, "Organization not found", "Organization not found", 500, true},
        {"maintenance", "status-500-message", none, "Directory is under maintenance", "Directory is under maintenance",
         500, true},
        {"busy", "rate-limited", none, "Too many lookups. Try again in 60 seconds.",
         "Too many lookups. Try again in 60 seconds.", 429, true},
        {"listed", "list", none, "Invalid response format", "Organization API URL is unavailable", 200, false},
        {"numbered", "non-text-name", none, "read", "", std::nullopt, false},
        {"nameless", nullptr, QJsonObject{{"apiBaseUrl", api}}, "Organization not found", "", 200, false},
        {"blank-name", nullptr, QJsonObject{{"name", "  "}, {"apiBaseUrl", api}}, "Organization not found", "", 200,
         false},
        {"no-url", nullptr, QJsonObject{{"name", "No URL"}, {"apiBaseUrl", QJsonValue::Null}},
         "Organization API URL is unavailable", "Organization API URL is unavailable", 200, false},
        {"blank-url", nullptr, QJsonObject{{"name", "Blank"}, {"apiBaseUrl", " "}},
         "Organization API URL is unavailable", "Organization API URL is unavailable", 200, false},
        {"numeric-url", nullptr, QJsonObject{{"name", "Number"}, {"apiBaseUrl", 7}}, "read",
         "Organization API URL is unavailable", 200, false},
        {"text-body", nullptr, QJsonValue(QStringLiteral("not an object")), "Invalid response format",
         "Organization API URL is unavailable", 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        // A case with neither a mode nor a document sets nothing up, so the directory answers for
        // a code it has never been told about.
        if (c.mode)
            admin.setDirectoryMode(scope, code, QString::fromLatin1(c.mode));
        else if (!c.document.isUndefined())
            admin.setDirectoryDocument(scope, code, c.document);
        const Outcome looked = full(code);
        // "read" is a marker in the table, not an expected message. Such a failure has no status
        // or ApiError to compare, so the flag is checked alone.
        if (QLatin1String(c.fullMessage) == QLatin1String("read")) {
            EXPECT_TRUE(looked.readFailure) << "passes through unchanged: " << looked.message.toStdString();
        } else {
            EXPECT_EQ(looked.message, QString::fromLatin1(c.fullMessage));
            EXPECT_EQ(looked.status, c.status);
            EXPECT_EQ(looked.hasApiError, c.hasApiError);
        }
        // The trailing underscore is needed because short is a C++ keyword.
        const Outcome short_ = brief(code);
        if (*c.briefMessage) {
            EXPECT_EQ(short_.message, QString::fromLatin1(c.briefMessage));
            // A missing status counts as 200 on both sides, so in a 200 case the check passes
            // whether the short lookup's error carries 200 or no status.
            EXPECT_EQ(short_.status.value_or(200), c.status.value_or(200));
        } else {
            EXPECT_EQ(short_.answer, api) << "the short lookup reads only the URL";
        }
    }
}

TEST_F(OrganizationLookupTest, AnUnreachableDirectoryAsksToCheckTheConnection)
{
    // A directory endpoint nobody listens on.
    auto endpoints = std::make_shared<TenantEndpointStore>(
        ServiceLocator::instance().get<SecureStore>(), ServiceLocator::instance().get<HttpClient>(),
        ServiceLocator::instance().get<EncryptionSessionManager>(), QStringLiteral("http://127.0.0.2:1"));
    // Shares the wired HttpClient but has its own endpoint store, so the directory address changes
    // for this object alone and the registered repository stays as it was.
    TenantRepository unreachable(ServiceLocator::instance().get<HttpClient>(), endpoints, nullptr);
    for (const Outcome& outcome : {outcomeOf(unreachable.lookupOrganization(QStringLiteral("acme")), &resultText),
                                   outcomeOf(unreachable.lookupApiBaseUrl(QStringLiteral("acme")), &urlText)}) {
        EXPECT_EQ(outcome.message, QStringLiteral("Unable to connect. Please check your internet connection."));
        // No HTTP answer arrived, so there is no status to report, yet the transport's ApiError
        // still travels with the lookup error.
        EXPECT_FALSE(outcome.status);
        EXPECT_TRUE(outcome.hasApiError);
    }
}

TEST_F(OrganizationLookupTest, TheFullLookupKeepsTheUrlsSlashTheShortOneDropsItAndTheErrorCarriesItsApiError)
{
    // The name has outer and doubled inner spaces and the URL has outer spaces and a slash, so the
    // checks below can tell trimming, collapsing and slash removal apart.
    admin.setDirectoryDocument(
        scope, QStringLiteral("acme"),
        QJsonObject{{"name", " Acme  Design Team "}, {"apiBaseUrl", "  https://acme.example/api/  "}});
    const OrganizationLookupResult result = runTask(tenants()->lookupOrganization(QStringLiteral(" acme ")));
    EXPECT_EQ(result.name, QStringLiteral(" Acme  Design Team ")) << "as received";
    EXPECT_EQ(result.code, QStringLiteral("acme"));
    // Outer spaces and the doubled inner one make no empty words: the first two words are Acme and
    // Design, which gives AD.
    EXPECT_EQ(result.initials, QStringLiteral("AD"));
    EXPECT_EQ(result.apiBaseUrl, QStringLiteral("https://acme.example/api/"));
    EXPECT_EQ(runTask(tenants()->lookupApiBaseUrl(QStringLiteral("acme"))), QStringLiteral("https://acme.example/api"));
    EXPECT_FALSE(stored(session_key::kApiBaseUrl)) << "a lookup saves nothing";

    // From here the mode decides the answer for "acme", although a document was stored for the
    // same code above.
    admin.setDirectoryMode(scope, QStringLiteral("acme"), QStringLiteral("status-500-message"));
    try {
        runTask(tenants()->lookupOrganization(QStringLiteral("acme")));
        // Without this line a lookup that returned normally would skip the catch block and let the
        // test pass.
        ADD_FAILURE() << "the lookup should fail";
    } catch (const OrganizationLookupError& error) {
        // Has to be called inside the handler, because std::current_exception() returns null once
        // no exception is being handled.
        const std::optional<ApiError> apiError = toApiError(std::current_exception());
        ASSERT_TRUE(apiError);
        EXPECT_EQ(apiError->statusCode(), 500);
        EXPECT_EQ(apiError->message(), QStringLiteral("Directory is under maintenance"));
        EXPECT_EQ(apiError->code(), QStringLiteral("INTERNAL"));
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Directory is under maintenance"));
    }
}

TEST(OrganizationInitialsTest, FirstLettersOfTwoWordsElseTheFirstTwoCharacters)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // One word gives its first two characters and two or more words give the first character of
    // the first two. A one-letter name gives one letter, an empty name none, and tabs separate
    // words like spaces. The emoji takes two UTF-16 units, so characters have to be counted as
    // whole code points: "😀x" gives 😀X, not half a pair.
    const Case cases[] = {
        {"Acme Design Team", "AD"},
        {"acme", "AC"},
        {"维斯", "维斯"},
        {"维斯聊天", "维斯"},
        {"  x  ", "X"},
        {"", ""},
        {"a \t b", "AB"},
        {"émile zola", "ÉZ"},
        {"😀 smile", "😀S"},
        {"😀x", "😀X"},
        {"中国 移动", "中移"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TenantRepository::organizationInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials))
            << c.name;
    }
}

TEST_F(OrganizationLookupTest, TheTenantRecordComesFromTheOrganizationsApiAndReadsItsTextsAsText)
{
    // Signed in at the organization, which is the reference server itself.
    runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                    QStringLiteral("demo")));
    const QJsonObject account = admin.createSession();
    // The tenant record is read as a signed-in user, so the new account's token replaces the one
    // that SetUp stored.
    store(session_key::kAccessToken, account.value("accessToken").toString());
    const TenantInfo tenant = runTask(tenants()->currentTenant());
    EXPECT_EQ(tenant.code, QStringLiteral("demo"));
    EXPECT_EQ(tenant.name, QStringLiteral("Demo Organization"));
    EXPECT_EQ(tenant.apiBaseUrl, admin.urlText());
    EXPECT_FALSE(tenant.chatBackgroundUrl);
    EXPECT_TRUE(tenant.memberCount.has_value());
    // Has to be read before the canned answers below are used, because those reads go to the same
    // path and would raise the count.
    const QJsonArray reads = admin.requestsTo(scope, QStringLiteral("/api/tenants/me"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_TRUE(reads.first().toObject().value("sealed").toBool()) << "the organization's API is encrypted";

    // A numeric code reads as text; a count written as text fails the read.
    admin.respond(scope, "GET", "/api/tenants/me", 200,
                  QJsonObject{{"code", 42}, {"name", "Numbers"}, {"id", 7.5}, {"internalTransferOnly", "yes"}});
    const TenantInfo numbers = runTask(tenants()->currentTenant());
    EXPECT_EQ(numbers.code, QStringLiteral("42"));
    EXPECT_EQ(numbers.id, QStringLiteral("7.5"));
    // A wrong type is tolerated for this flag, which reads as false instead of throwing;
    // memberCount below is strict and refuses the text "12".
    EXPECT_EQ(numbers.internalTransferOnly, false) << "true only for the JSON value true";
    admin.respond(scope, "GET", "/api/tenants/me", 200, QJsonObject{{"code", "demo"}, {"memberCount", "12"}});
    EXPECT_THROW(runTask(tenants()->currentTenant()), JsonFormatError);
}

}  // namespace
}  // namespace quillo
