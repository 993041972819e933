/*
 * Sends requests through an HttpClient to the server behind ServerAdmin and judges the client by
 * what that server logged and by the HttpError it throws. The fixture puts a fresh scope into the
 * client's base headers, and rules and logs are addressed by the same scope, so one test's traffic
 * stays apart from another's. Coroutines are driven to their end by runTask, while fetchError
 * turns an expected failure into a value. The order of interceptor hooks is read from one trace
 * list that the scripted interceptors share.
 */
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// gtest builds a new fixture object for each test, so interceptors added to the client in one test
// are gone in the next.
class HttpClientTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp before the client exists, and gtest then skips the test
    // body, so no test runs with a null client.
    void SetUp() override
    {
        ASSERT_FALSE(admin.url().isEmpty());
        HttpBaseOptions base;
        base.baseUrl = admin.urlText();
        // The header sits in the base options, so tests need not add it; without it the log
        // look-up by scope would not find their requests.
        base.headers.set(QStringLiteral("x-test-scope"), scope);
        client = std::make_unique<HttpClient>(base);
    }

    // The options are taken by value, so a test can send the same ones again afterwards.
    // Exceptions other than HttpError pass through and fail the test at the call.
    HttpError fetchError(HttpRequestOptions options)
    {
        try {
            runTask(client->fetch(std::move(options)));
        } catch (const HttpError& error) {
            return error;
        }
        ADD_FAILURE() << "the request succeeded";
        // ADD_FAILURE records the failure but does not leave the function, so some value has to be
        // returned. Unknown also makes the callers' checks for a specific kind fail.
        return HttpError(HttpFailureKind::Unknown);
    }

    // Takes the last entry as the newest, so call it after the fetch has ended and before another
    // is sent. An empty log gives an empty object, whose look-ups yield undefined values instead
    // of failing.
    QJsonObject lastLogged()
    {
        const QJsonArray log = admin.requests(scope);
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

    ServerAdmin admin;
    // Set when the fixture is built, before SetUp copies it into the client's headers. Changing it
    // later would separate the rules and logs from the requests.
    QString scope = ServerAdmin::newScope();
    std::unique_ptr<HttpClient> client;
};

TEST_F(HttpClientTest, TheLanguageStepNormalisesOrSuppliesLang)
{
    // The callback supplies the language for a request that has none or has one that is not
    // supported. The cases below expect its zh-CN in both situations.
    client->addInterceptor(std::make_shared<LanguageInterceptor>([] { return QStringLiteral("zh-CN"); }));
    struct Case {
        const char* name;
        // No value leaves the header unset. The names are spelled LANG, Lang and lang on purpose,
        // since the step has to find the header whatever its case.
        std::optional<QPair<QString, QString>> header;
        bool skip;
        // No value means that the header must be missing from the logged request, which differs
        // from being there with empty text.
        std::optional<QString> sent;
    };
    // For example, "  ZH-CN " is trimmed and rewritten as zh-CN, plain zh is widened to zh-CN, and
    // fr is replaced by the callback's zh-CN. With the skip flag fr goes out untouched and a
    // missing header stays missing.
    const Case cases[] = {
        {"capitals and blanks", QPair<QString, QString>{QStringLiteral("LANG"), QStringLiteral("  ZH-CN ")}, false,
         QStringLiteral("zh-CN")},
        {"zh", QPair<QString, QString>{QStringLiteral("lang"), QStringLiteral("zh")}, false, QStringLiteral("zh-CN")},
        {"zh-tw", QPair<QString, QString>{QStringLiteral("Lang"), QStringLiteral("zh-TW")}, false,
         QStringLiteral("zh-TW")},
        {"en", QPair<QString, QString>{QStringLiteral("lang"), QStringLiteral("EN")}, false, QStringLiteral("en")},
        {"unsupported", QPair<QString, QString>{QStringLiteral("lang"), QStringLiteral("fr")}, false,
         QStringLiteral("zh-CN")},
        {"absent", std::nullopt, false, QStringLiteral("zh-CN")},
        {"skipped keeps it", QPair<QString, QString>{QStringLiteral("lang"), QStringLiteral("fr")}, true,
         QStringLiteral("fr")},
        {"skipped without", std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/api/health"));
        if (c.header)
            options.headers.set(c.header->first, c.header->second);
        if (c.skip)
            options.extras.insert(QStringLiteral("skipLanguage"), true);
        runTask(client->fetch(options));
        // QJsonObject keys are case-sensitive, so the log must hold header names in lower case for
        // the request that set LANG to be found here.
        const QJsonObject headers = lastLogged().value(QStringLiteral("headers")).toObject();
        if (c.sent)
            EXPECT_EQ(headers.value(QStringLiteral("lang")).toString(), *c.sent) << c.name;
        else
            EXPECT_FALSE(headers.contains(QStringLiteral("lang"))) << c.name;
    }
    // A value that is not text, here the number 7, gives no language at all, while text is trimmed
    // and brought to its standard case.
    EXPECT_EQ(normalizeLangHeader(QVariant(7)), std::nullopt);
    EXPECT_EQ(normalizeLangHeader(QVariant(QStringLiteral(" zh-cn "))), QStringLiteral("zh-CN"));
}

// A QVariant() holds no value and its key is dropped, whereas a QString() is still a string and
// its key is sent with an empty value.
TEST_F(HttpClientTest, QueryValuesThatAreNullAreLeftOutAndTheRestEncoded)
{
    HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/api/health"));
    // Space, plus, ampersand and equals sign have a meaning of their own in a query, so the first
    // value comes back whole only if they are encoded. The number and the flag travel as text and
    // are logged as "20" and "true".
    options.query = {{QStringLiteral("q"), QStringLiteral("a b+c&d=é")},
                     {QStringLiteral("empty"), QString()},
                     {QStringLiteral("none"), QVariant()},
                     {QStringLiteral("limit"), 20},
                     {QStringLiteral("online"), true}};
    runTask(client->fetch(options));
    const QJsonObject query = lastLogged().value(QStringLiteral("query")).toObject();
    EXPECT_EQ(query, (QJsonObject{{QStringLiteral("q"), QStringLiteral("a b+c&d=é")},
                                  {QStringLiteral("empty"), QString()},
                                  {QStringLiteral("limit"), QStringLiteral("20")},
                                  {QStringLiteral("online"), QStringLiteral("true")}}));
}

// A refused status must not lose information: the error carries the status, the decoded JSON body,
// the headers and the extras the caller attached to the request.
TEST_F(HttpClientTest, AnErrorStatusFailsWithTheAnswerAndTheRequestExtras)
{
    HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/api/nothing-here"));
    options.extras.insert(QStringLiteral("mark"), 3);
    const HttpError error = fetchError(options);
    EXPECT_EQ(error.kind(), HttpFailureKind::BadResponse);
    EXPECT_EQ(error.statusCode(), 404);
    EXPECT_EQ(error.data().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("NOT_FOUND"));
    EXPECT_TRUE(error.header("Content-Type").startsWith("application/json"));
    EXPECT_EQ(error.requestExtras().value(QStringLiteral("mark")).toInt(), 3);

    // A status the request accepts is a success.
    options.validateStatus = [](int) { return true; };
    // The options are the ones that just failed; with the new predicate the same 404 is returned
    // as a response, so runTask does not throw.
    EXPECT_EQ(runTask(client->fetch(options)).statusCode, 404);
}

// The rule holds answers back for 2000 ms, far longer than the 300 ms receive timeout and the 100
// ms until the cancel, so each of them ends its request before an answer arrives.
TEST_F(HttpClientTest, ASilentServerTimesOutAndACallerCanCancel)
{
    // Two uses are enough: one for the request that times out and one for the request cancelled
    // midway. The third fetch is expected not to reach the server.
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/health")},
                          {QStringLiteral("delayMs"), 2000},
                          {QStringLiteral("times"), 2}});
    HttpRequestOptions slow = client->newRequest("GET", QStringLiteral("/api/health"));
    slow.receiveTimeout = std::chrono::milliseconds(300);
    const HttpError timeout = fetchError(slow);
    EXPECT_EQ(timeout.kind(), HttpFailureKind::ReceiveTimeout);
    EXPECT_FALSE(timeout.hasResponse());
    EXPECT_EQ(ApiError::fromHttpError(timeout).code(), QStringLiteral("REQUEST_TIMEOUT"));

    HttpRequestOptions cancelled = client->newRequest("GET", QStringLiteral("/api/health"));
    cancelled.cancelToken = std::make_shared<HttpCancelToken>();
    HttpCancelToken* token = cancelled.cancelToken.get();
    // The token is also the timer's context object, so the callback is dropped if the token is
    // destroyed first. That is why a raw pointer will do in the lambda, while the options keep the
    // token alive.
    QTimer::singleShot(100, token, [token] { token->cancel(); });
    const HttpError cancel = fetchError(cancelled);
    EXPECT_EQ(cancel.kind(), HttpFailureKind::Cancel);
    EXPECT_EQ(ApiError::fromHttpError(cancel).code(), QStringLiteral("REQUEST_CANCELLED"));

    // A token cancelled before the start stops the request at once.
    const int before = static_cast<int>(admin.requests(scope).size());
    // Copies of the options share one token through the shared_ptr, so this second fetch starts
    // with the token that the timer has already cancelled.
    EXPECT_EQ(fetchError(cancelled).kind(), HttpFailureKind::Cancel);
    EXPECT_EQ(admin.requests(scope).size(), before);
}

TEST_F(HttpClientTest, ARefusedConnectionIsAConnectionErrorWithoutAnswer)
{
    // Listening makes the system pick a free port, and closing leaves that port without a
    // listener, so a connection to it is refused. The port must be read before close, since a
    // closed QTcpServer reports port 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const HttpError error =
        fetchError(client->newRequest("GET", QStringLiteral("http://127.0.0.1:%1/api/health").arg(port)));
    EXPECT_EQ(error.kind(), HttpFailureKind::ConnectionError);
    EXPECT_FALSE(error.hasResponse());
    EXPECT_EQ(ApiError::fromHttpError(error).code(), QStringLiteral("NETWORK_ERROR"));
}

TEST_F(HttpClientTest, ProgressIsReportedBothWays)
{
    const QByteArray upload(1024 * 1024, 'u');
    // The 3000 short strings make an answer of about 21 kB, and the upload is 1 MiB, so both
    // directions have a real body to report on.
    admin.respond(
        scope, QStringLiteral("PUT"), QStringLiteral("/api/files/blob"), 200,
        QJsonObject{{QStringLiteral("items"), QJsonArray::fromStringList(QStringList(3000, QStringLiteral("item")))}});
    HttpRequestOptions options = client->newRequest("PUT", QStringLiteral("/api/files/blob"));
    options.body = HttpBody::fromBytes(upload);
    QList<QPair<qint64, qint64>> sent;
    QList<QPair<qint64, qint64>> received;
    // The callbacks write to local lists by reference, which works because runTask does not return
    // before the fetch has ended.
    options.onSendProgress = [&](qint64 done, qint64 total) { sent.append({done, total}); };
    options.onReceiveProgress = [&](qint64 done, qint64 total) { received.append({done, total}); };
    const HttpResponse response = runTask(client->fetch(options));
    EXPECT_EQ(response.json()->toObject().value(QStringLiteral("items")).toArray().size(), 3000);
    // Intermediate reports depend on how the data is split up, so just the report of the complete
    // upload, 1048576 of 1048576, is required.
    EXPECT_TRUE(sent.contains(QPair<qint64, qint64>{upload.size(), upload.size()}));
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last().first, response.rawBody.size());
    // No content type was set on the request, so a body made from bytes has to bring this one
    // itself.
    EXPECT_EQ(lastLogged().value(QStringLiteral("headers")).toObject().value(QStringLiteral("content-type")).toString(),
              QStringLiteral("application/octet-stream"));
}

// Following the redirect would hand the Authorization header to another host. The test therefore
// counts the requests logged for the scope: one is the original, a second would mean the redirect
// was followed.
TEST_F(HttpClientTest, RedirectsToAnotherOriginAreNotFollowed)
{
    QUrl elsewhere = admin.url();
    // Scheme and port stay as they were; a different host name is enough to make it another
    // origin.
    elsewhere.setHost(QStringLiteral("localhost"));
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/old")},
                          {QStringLiteral("respond"),
                           QJsonObject{{QStringLiteral("status"), 302},
                                       {QStringLiteral("headers"),
                                        QJsonObject{{QStringLiteral("Location"),
                                                     elsewhere.toString() + QStringLiteral("/api/health")}}}}}});
    HttpRequestOptions options = client->newRequest("GET", QStringLiteral("/api/old"));
    options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer secret"));
    // Whether the 302 is returned or thrown does not matter here, so both ways lead on to the
    // count.
    try {
        runTask(client->fetch(options));
    } catch (const HttpError&) {
    }
    EXPECT_EQ(admin.requests(scope).size(), 1);
}

// Interceptors of a test: each hook does what its flags say.
class ScriptedInterceptor : public HttpInterceptor {
public:
    QString name;
    // Borrowed from the test and shared by its interceptors, so that one list shows the order
    // across them. It must be set before the first request, as the hooks use it unchecked.
    QStringList* trace = nullptr;
    bool resolveRequest = false;
    bool rejectRequest = false;
    bool replaceError = false;
    bool resolveError = false;

    // Three endings are possible: throwing rejects the request, a response answers it without the
    // server, and no value passes it on. Rejecting is tested first and wins when both flags are
    // set.
    QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions&) override
    {
        // Written before the flags are looked at, so a hook that throws still leaves its mark.
        trace->append(name + QStringLiteral(":request"));
        if (rejectRequest)
            throw HttpError(HttpFailureKind::Unknown, QStringLiteral("rejected by ") + name);
        if (resolveRequest) {
            HttpResponse canned;
            canned.statusCode = 299;
            co_return canned;
        }
        co_return std::nullopt;
    }
    QCoro::Task<void> onResponse(HttpResponse&, HttpRequestOptions&) override
    {
        trace->append(name + QStringLiteral(":response"));
        co_return;
    }
    // The error's text goes into the trace, which shows whether a later interceptor sees the
    // original error or the one an earlier hook put in its place.
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error, HttpRequestOptions&) override
    {
        trace->append(name + QStringLiteral(":error:") + error.message());
        if (replaceError)
            throw HttpError(HttpFailureKind::Unknown, QStringLiteral("replaced by ") + name);
        if (resolveError) {
            HttpResponse canned;
            // Differs from the 299 of onRequest, so the status alone tells which hook answered.
            canned.statusCode = 298;
            co_return canned;
        }
        co_return std::nullopt;
    }
};

TEST_F(HttpClientTest, HooksRunInListOrderAndEndInOneOfThreeWays)
{
    QStringList trace;
    auto first = std::make_shared<ScriptedInterceptor>();
    auto second = std::make_shared<ScriptedInterceptor>();
    first->name = QStringLiteral("first");
    second->name = QStringLiteral("second");
    // One assignment chain points both at the same list; with two lists the relative order could
    // not be checked.
    first->trace = second->trace = &trace;
    client->addInterceptor(first);
    client->addInterceptor(second);

    runTask(client->fetch(client->newRequest("GET", QStringLiteral("/api/health"))));
    EXPECT_EQ(trace, (QStringList{"first:request", "second:request", "first:response", "second:response"}));

    trace.clear();
    // The first interceptor swaps the 404 for its own error, and the second receives that one and
    // turns it into a response with 298. The trace has two request and two error entries, and no
    // response entry.
    first->replaceError = true;
    second->resolveError = true;
    EXPECT_EQ(runTask(client->fetch(client->newRequest("GET", QStringLiteral("/api/missing")))).statusCode, 298);
    EXPECT_EQ(trace.size(), 4);
    EXPECT_EQ(trace.value(3), QStringLiteral("second:error:replaced by first"));

    trace.clear();
    first->resolveRequest = true;
    EXPECT_EQ(runTask(client->fetch(client->newRequest("GET", QStringLiteral("/api/health")))).statusCode, 299);
    // A response from the first request hook ends the chain: the second interceptor is not asked,
    // and no response hook runs on the canned answer.
    EXPECT_EQ(trace, QStringList{"first:request"});

    trace.clear();
    first->resolveRequest = false;
    second->rejectRequest = true;
    // replaceError and resolveError are still set from the second step. The error nevertheless
    // arrives unchanged and no error entry appears, so a rejection by a request hook does not pass
    // through the error hooks.
    const HttpError rejected = fetchError(client->newRequest("GET", QStringLiteral("/api/health")));
    EXPECT_EQ(rejected.message(), QStringLiteral("rejected by second"));
    EXPECT_EQ(trace, (QStringList{"first:request", "second:request"}));
}

}  // namespace
