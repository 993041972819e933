// The file transfer service against the reference server and real files:
// the no-progress watchdog on both ways (stall, cancel, trickle, broken
// bodies), the headers of a storage request, the create body, the signed
// download addresses and their cache, fileIdFromPath, the file records, and
// an image and a file uploaded by one signed-in client that a second one
// fetches byte for byte.
#include "lib/base/clock.h"
#include "lib/base/logger.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/transfer_watchdog.h"
#include "lib/media/upload_service.h"
#include "lib/models/json_reader.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_client.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/run_task.h"
#include "tests/transport/repositories/chat_world.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// How a task that the test watches while it runs ended.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
};

// Both parameters are taken by value, so the coroutine's own frame keeps the task and the shared
// outcome alive until the end. A failure is turned into data here instead of being thrown at
// whoever holds the returned task, which lets a test look at it whenever it likes.
QCoro::Task<void> watch(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set last, after any error has been stored: a test that sees done as true can read the error
    // without waiting again.
    outcome->done = true;
}

// The byte counts a transfer reported.
struct Progress {
    QList<qint64> done;
    qint64 total = 0;
    // The callback holds the address of this object, so the object must stay where it is, neither
    // moved nor destroyed, until the transfer has ended.
    HttpProgress callback()
    {
        return [this](qint64 count, qint64 expected) {
            done.append(count);
            total = expected;
        };
    }
    // The -1 keeps "nothing reported yet" apart from a report of 0 bytes. The waits below depend
    // on it: a threshold of 0 is met only after a first report, one of -1 at once.
    qint64 last() const { return done.isEmpty() ? -1 : done.last(); }
};

// Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be null,
// because rethrowing a null one is undefined behaviour. Anything that is not an HttpError gives
// nullopt.
std::optional<HttpError> httpErrorOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError;
    } catch (...) {
        return std::nullopt;
    }
}

// Two kinds of missing code stay apart: an API error without a code gives an empty string, and an
// error that is no API error gives the marker text, which then shows up in the failure output of
// the comparison.
QString codeOf(std::exception_ptr error)
{
    const std::optional<ApiError> apiError = toApiError(error);
    return apiError ? apiError->code().value_or(QString()) : QStringLiteral("(not an API error)");
}

// Turns an upload that returns a file record into the Task<void> that start() takes. The bytes,
// the options and the three strings live in this coroutine's frame until the upload has ended, so
// they remain valid even where the service only refers to them.
QCoro::Task<void> uploadDroppingTheFile(std::shared_ptr<UploadService> uploads, QByteArray bytes,
                                        UploadBytesOptions options)
{
    const QString type = QStringLiteral("application/octet-stream");
    const QString name = QStringLiteral("s.bin");
    const QString purpose = QStringLiteral("MESSAGE");
    auto running = uploads->uploadBytes(bytes, type, name, purpose, options);
    co_await std::move(running);
}

// The values run 3, 10, 17 and so on, wrap from 248 at index 35 to 4 at index 36, and repeat after
// 251 bytes. Since 251 is a prime and no power of two, a block that is lost, doubled or shifted by
// a usual buffer size changes the content and fails a byte comparison. The product stays within
// int up to a size of about 306 million.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

// A second client: its own secure store, encryption sessions, HTTP and REST
// clients and file transfer service, signed in as its own user.
struct SignedInClient {
    // The order matters: the encryption sessions are an argument of createHttpClient, so the
    // client they use for their own requests must exist first and be a separate one. The signed-in
    // state comes from the admin interface rather than a login; its tokens and device id are put
    // straight into the storage under the same names as in the session object.
    SignedInClient(ServerAdmin& admin, const QString& scope, const QString& userId)
    {
        auto handshake = std::make_shared<HttpClient>();
        handshake->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        sessions =
            std::make_shared<EncryptionSessionManager>(parseEncKeyring(QString::fromUtf8(test_deployment::kEncKeyring)),
                                                       test_deployment::encryptionProtocol(), handshake);
        HttpClientSetup setup;
        setup.baseUrl = admin.urlText();
        setup.uiLanguage = [] { return QStringLiteral("en"); };
        client = createHttpClient(sessions, store, setup);
        // Both HTTP clients need the scope header, since the server's rules and its record of
        // requests are kept by scope.
        client->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        api = std::make_shared<HttpApiClient>(client);
        uploads = std::make_shared<UploadService>(api, client);
        const QJsonObject session = admin.createSession(QJsonObject{{QStringLiteral("userId"), userId}});
        for (const char* key : {"accessToken", "refreshToken", "deviceId"})
            storage.values.insert(QLatin1String(key), session.value(QLatin1String(key)).toString());
        storage.values.insert(QStringLiteral("userId"), userId);
    }

    // Declared first because the storage and the store both take its address. Members are
    // destroyed in reverse order, so it also outlives the storage that points to it.
    embedding::BinaryMessenger messenger;
    MemorySecureStorage storage{&messenger};
    std::shared_ptr<SecureStore> store = std::make_shared<SecureStore>(&messenger);
    std::shared_ptr<EncryptionSessionManager> sessions;
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<UploadService> uploads;
};

class UploadServiceTest : public ChatWorldTest {
protected:
    // The test's own copy of the service's no-progress limit. SetUp() passes no limit in the
    // options, so this value has to equal the service's default: the upload test expects silence
    // to be tolerated at 1 ms less and to end the transfer at exactly this value.
    static constexpr std::chrono::milliseconds kLimit = 60s;

    void SetUp() override
    {
        // Runs first because the api and client handed to the service below come from the base
        // fixture.
        ChatWorldTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        UploadServiceOptions options;
        // The manual clock counts in microseconds, hence the division by 1000 below: 54 minutes
        // are 3,240,000,000 counts and move the wall time by 3,240,000 ms. As wallStart is read
        // once, real time spent in a test never ages an address.
        options.clock = clock;
        // The addresses are judged by a wall time that moves with the manual clock.
        options.now = [this] { return wallStart.addMSecs(clock->now().count() / 1000); };
        uploads = std::make_shared<UploadService>(api, client, options);
    }

    // Waits for the started tasks before the base fixture is taken down, because they still use
    // its clients and may write into the folder. This matters most when an assertion left a test
    // early with a transfer running. With no tasks the condition holds at once.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil(
            [this] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->done; }); }));
        ChatWorldTest::TearDown();
    }

    // A QCoro task begins at once, so the transfer has run up to its first suspension when this
    // returns. The fixture keeps both the task and its outcome, which lets TearDown() wait for it
    // even after the test's own variables are gone.
    std::shared_ptr<Outcome> start(QCoro::Task<void> task)
    {
        auto outcome = std::make_shared<Outcome>();
        outcomes.push_back(outcome);
        running.push_back(watch(std::move(task), outcome));
        return outcome;
    }
    // The 15 s are real time and only bound a hang; the manual clock does not move while waiting.
    // A failed ASSERT leaves just this helper, and the calling test goes on with its next line.
    void finish(const std::shared_ptr<Outcome>& outcome)
    {
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 15s));
    }

    // A file of these bytes stored through the whole upload protocol; its id.
    QString storedFile(const QByteArray& bytes)
    {
        return runTask(uploads->uploadBytes(bytes, QStringLiteral("application/octet-stream"),
                                            QStringLiteral("data.bin"), QStringLiteral("MESSAGE")))
            .id;
    }
    // No address becomes an empty string here, so a caller that needs one has to check for it.
    QString signedUrlOf(const QString& fileId) { return runTask(uploads->signedUrl(fileId)).value_or(QString()); }
    // The next storage request of this method for the file fails or
    // misbehaves as the rule says (none: the next one for any file).
    void bendStorage(const char* method, QJsonObject rule, const QString& fileId = {})
    {
        // The rule is a copy, so the method and path added here do not show up in the table row it
        // came from, which the test reads again later.
        rule.insert(QStringLiteral("method"), QLatin1String(method));
        if (fileId.isEmpty())
            rule.insert(QStringLiteral("pathPrefix"), QStringLiteral("/files/"));
        else
            rule.insert(QStringLiteral("path"), QStringLiteral("/files/") + fileId);
        admin.addRule(scope, rule);
    }
    QString target(const QString& name) const { return folder.filePath(name); }
    QJsonObject lastRequestTo(const QString& path) { return admin.requestsTo(scope, path).last().toObject(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QDateTime wallStart = QDateTime::currentDateTimeUtc();
    std::shared_ptr<UploadService> uploads;
    // Removes itself and its files when the fixture object is destroyed, which comes after
    // TearDown() has waited for the transfers.
    QTemporaryDir folder;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<QCoro::Task<void>> running;
};

TEST(TransferWatchdogTest, OnlyAChangeOfTheCountRestartsTheLimit)
{
    ManualClock clock;
    int silences = 0;
    TransferWatchdog watchdog(clock, 60s, [&] { ++silences; });

    watchdog.start();
    clock.advance(59s);
    watchdog.report(0);
    clock.advance(59s);
    EXPECT_EQ(silences, 0) << "the first report restarts the limit, even of 0 bytes";
    // The time is now 118 s. The report at 59 s moved the end to 119 s; if this repeated count
    // restarted the limit as well, the end would be 178 s and the next second would pass in
    // silence.
    watchdog.report(0);
    clock.advance(1s);
    EXPECT_EQ(silences, 1) << "the same count again does not";
    clock.advance(120s);
    EXPECT_EQ(silences, 1) << "it speaks once";

    // The same watchdog can be started again after it has spoken. The reports at 30 s and 89 s
    // move its end to 90 s and then 149 s, and it is stopped at 148 s, so it runs for more than
    // twice the limit without speaking.
    watchdog.start();
    clock.advance(30s);
    watchdog.report(5);
    clock.advance(59s);
    watchdog.report(9);
    clock.advance(59s);
    watchdog.stop();
    clock.advance(120s);
    EXPECT_EQ(silences, 1) << "reports that move keep it quiet, and a stopped one never speaks";
}

// Each row stores a file, bends the signed GET of it, starts the download and acts on it while it
// runs. Afterwards either the whole file is at the path, or the error has the expected kind and
// nothing is left there.
TEST_F(UploadServiceTest, SignedTransfersEndBySilenceCancelOrTheirEnd)
{
    const QByteArray bytes = patternBytes(4000);

    struct Case {
        const char* name;
        QJsonObject rule;  // on the signed GET; empty for none
        // What the test does while the transfer runs, once this many bytes
        // have arrived (-1: at once).
        qint64 waitForBytes;
        // Null for a row that needs no push from the test: the server's behaviour alone ends the
        // transfer.
        std::function<void(const std::shared_ptr<HttpCancelToken>&)> act;
        std::optional<HttpFailureKind> failure;  // none: it succeeds
        QString code;                            // of the error model; empty when it has none
        std::optional<QString> message;
    };
    const auto silence = [this](const std::shared_ptr<HttpCancelToken>&) { clock->advance(kLimit); };
    const std::vector<Case> cases{
        {"silent from the start", QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")}}, -1,
         [this](const auto&) {
             // This row does not wait for a byte, so the limit has to count from the start of the
             // transfer and not from its first report. The two steps add up to exactly the limit.
             clock->advance(kLimit - 1ms);
             clock->advance(1ms);
         },
         HttpFailureKind::ReceiveTimeout, QStringLiteral("REQUEST_TIMEOUT"), std::nullopt},
        {"silent after some bytes",
         QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")}, {QStringLiteral("afterBytes"), 100}}, 100,
         silence, HttpFailureKind::ReceiveTimeout, QStringLiteral("REQUEST_TIMEOUT"), std::nullopt},
        {"cancelled by the caller",
         QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")}, {QStringLiteral("afterBytes"), 100}}, 100,
         [this](const std::shared_ptr<HttpCancelToken>& token) {
             // The full limit passes right after the cancel, yet the row expects the kind Cancel
             // and the caller's own words: whichever end comes first decides, and a later timeout
             // must not replace it.
             token->cancel(QStringLiteral("the chat was closed"));
             clock->advance(kLimit);
         },
         HttpFailureKind::Cancel, QStringLiteral("REQUEST_CANCELLED"), QStringLiteral("the chat was closed")},
        {"a trickle that moves within the limit",
         QJsonObject{{QStringLiteral("fault"), QStringLiteral("trickle")},
                     {QStringLiteral("chunkBytes"), 500},
                     {QStringLiteral("intervalMs"), 30}},
         0, nullptr, std::nullopt, QString(), std::nullopt},
        // Qt sends a GET again when the connection closes before the answer's
        // head was read, so these two break every try.
        {"a body that breaks off",
         QJsonObject{{QStringLiteral("fault"), QStringLiteral("truncated")}, {QStringLiteral("times"), -1}}, 0, nullptr,
         HttpFailureKind::ConnectionError, QString(), std::nullopt},
        {"a body shorter than its length",
         QJsonObject{{QStringLiteral("fault"), QStringLiteral("wrong-length")}, {QStringLiteral("times"), -1}}, 0,
         nullptr, HttpFailureKind::ConnectionError, QString(), std::nullopt},
        {"a refusal", QJsonObject{{QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 403}}}}, 0,
         nullptr, HttpFailureKind::BadResponse, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own: a request that never reached the storage leaves
        // its rule to no other case.
        const QString fileId = storedFile(bytes);
        const QString url = signedUrlOf(fileId);
        ASSERT_FALSE(url.isEmpty());
        // Comes after the file is stored, because the rule names the exact path and the id in it
        // exists only then. It is limited to GET, so the PUT that stores a file is not touched.
        bendStorage("GET", c.rule, fileId);
        const QString path = target(QString::fromLatin1(c.name) + QStringLiteral(".part"));
        auto token = std::make_shared<HttpCancelToken>();
        Progress progress;
        // This row has neither an action nor a failure, so it is recognised by its rule. It needs
        // the clock moved again and again during the transfer, not once.
        const bool trickle = c.rule.value(QStringLiteral("fault")).toString() == QStringLiteral("trickle");
        auto outcome = start(uploads->getSigned(token, path, progress.callback(), url));
        if (trickle) {
            // Each time bytes arrive, nearly the whole limit passes: far more
            // than the limit in all, never the limit in silence.
            qint64 seen = -1;
            // The 4000 bytes come in chunks of 500. If the eight are reported one by one, about
            // 480 s pass on the manual clock, eight times the limit, while no single pause reaches
            // 60 s.
            while (!outcome->done) {
                ASSERT_TRUE(waitUntil([&] { return outcome->done || progress.last() != seen; }, 15s));
                // The wait also ends when the task is done without a new count; the clock must
                // then stay where it is.
                if (progress.last() != seen) {
                    seen = progress.last();
                    clock->advance(kLimit - 1ms);
                }
            }
        } else if (c.act) {
            // The second condition lets a transfer that ended too early go straight on to the
            // checks below instead of sitting out the 15 s.
            ASSERT_TRUE(waitUntil([&] { return progress.last() >= c.waitForBytes || outcome->done; }, 15s));
            c.act(token);
        }
        finish(outcome);
        if (!c.failure) {
            ASSERT_FALSE(outcome->error) << describeError(outcome->error).toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes);
            EXPECT_EQ(progress.total, bytes.size());
            continue;
        }
        // Has to be an ASSERT: httpErrorOf() rethrows the pointer and must not get a null one.
        ASSERT_TRUE(outcome->error);
        EXPECT_FALSE(QFile::exists(path)) << "a failed download leaves no file";
        const std::optional<HttpError> error = httpErrorOf(outcome->error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), *c.failure) << error->what();
        // An empty code in the row means that the code is not checked, not that an empty one is
        // expected.
        if (!c.code.isEmpty()) {
            EXPECT_EQ(codeOf(outcome->error), c.code) << error->what();
        }
        if (*c.failure == HttpFailureKind::BadResponse) {
            EXPECT_EQ(error->statusCode(), 403);
        }
        if (c.message) {
            EXPECT_EQ(error->message(), *c.message);
        }
        // The signed address by itself opens the file, so an error text must not repeat its
        // signature.
        EXPECT_FALSE(QString::fromUtf8(error->what()).contains(QStringLiteral("sig="))) << error->what();
    }
    EXPECT_EQ(clock->pendingCount(), 0) << "no watchdog outlives its transfer";

    // A token cancelled before the start: nothing is sent and the path is emptied.
    const QString stale = target(QStringLiteral("stale.part"));
    // The old content has to be on disk and closed before the download starts; its absence at the
    // end then shows that even a transfer that never began clears its target path.
    QFile leftover(stale);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("old");
    leftover.close();
    auto cancelled = std::make_shared<HttpCancelToken>();
    cancelled->cancel(QStringLiteral("not wanted any more"));
    Progress none;
    // The address is a real, working one, so the cancelled token is the only thing that can stop
    // this download.
    auto outcome = start(uploads->getSigned(cancelled, stale, none.callback(), signedUrlOf(storedFile(bytes))));
    finish(outcome);
    EXPECT_EQ(codeOf(outcome->error), QStringLiteral("REQUEST_CANCELLED"));
    EXPECT_EQ(httpErrorOf(outcome->error)->message(), QStringLiteral("not wanted any more"));
    EXPECT_FALSE(QFile::exists(stale));
}

TEST_F(UploadServiceTest, AnUploadThatStallsTimesOutAndACancelledOneSaysWhy)
{
    struct Case {
        const char* name;
        bool cancelByCaller;
        QString code;
    };
    for (const Case& c : {Case{"silent storage", false, QStringLiteral("REQUEST_TIMEOUT")},
                          Case{"caller's cancel", true, QStringLiteral("REQUEST_CANCELLED")}}) {
        SCOPED_TRACE(c.name);
        // The upload itself creates the file, so its id is unknown here. The rule therefore
        // matches by prefix and has to be in place before the upload starts.
        bendStorage("PUT", QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")}});
        const QByteArray bytes = patternBytes(3000);
        auto token = std::make_shared<HttpCancelToken>();
        Progress progress;
        UploadBytesOptions options;
        options.cancelToken = token;
        options.onProgress = progress.callback();
        auto outcome = start(uploadDroppingTheFile(uploads, bytes, options));
        // The body is out; the storage never answers.
        ASSERT_TRUE(waitUntil([&] { return progress.last() == bytes.size() || outcome->done; }, 15s));
        // The whole body has been reported, but a finished body is not a finished upload: the
        // watchdog has to keep guarding the wait for the storage's answer.
        ASSERT_FALSE(outcome->done);
        if (c.cancelByCaller)
            token->cancel(QStringLiteral("upload removed"));
        else
            clock->advance(kLimit - 1ms);
        // Gives a timeout that fired too early the chance to finish the task. Without this step,
        // done would still be false right after the clock moved and the next check would prove
        // nothing.
        drainEvents();
        EXPECT_EQ(outcome->done, c.cancelByCaller) << "the limit is not reached yet";
        // For the silent storage this completes the 60 s and ends the upload. The cancelled one
        // has ended already, and the extra time must not change its code or message.
        clock->advance(1ms);
        finish(outcome);
        EXPECT_EQ(codeOf(outcome->error), c.code);
        if (c.cancelByCaller) {
            EXPECT_EQ(httpErrorOf(outcome->error)->message(), QStringLiteral("upload removed"));
        }
    }
}

TEST_F(UploadServiceTest, AStorageRequestCarriesTheTicketsHeadersOnly)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> headers;
        std::optional<qint64> contentLength;
        // A list of pairs rather than a map, so a second length header would show up as an extra
        // entry, and the spelling of the names is compared too.
        QList<QPair<QString, QString>> expected;
    };
    // The rows pin down one rule: null values are dropped first, and the known length is added
    // only if no length header is left, whatever its letter case. So a ticket with a null
    // Content-Length and a known length of 7 ends up with the added 7 alone.
    const std::vector<Case> cases{
        {"no headers", std::nullopt, std::nullopt, {}},
        {"a null value is dropped, a number becomes text",
         QJsonObject{{QStringLiteral("x-a"), QJsonValue::Null}, {QStringLiteral("x-b"), 2}},
         std::nullopt,
         {{QStringLiteral("x-b"), QStringLiteral("2")}}},
        {"the local-file path adds the length",
         QJsonObject{},
         12,
         {{QStringLiteral("content-length"), QStringLiteral("12")}}},
        {"the ticket's own length in another case stays alone",
         QJsonObject{{QStringLiteral("Content-LENGTH"), QStringLiteral("12")}},
         12,
         {{QStringLiteral("Content-LENGTH"), QStringLiteral("12")}}},
        {"a null length of the ticket is replaced",
         QJsonObject{{QStringLiteral("Content-Length"), QJsonValue::Null}},
         7,
         {{QStringLiteral("content-length"), QStringLiteral("7")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadTarget target;
        target.headers = c.headers;
        EXPECT_EQ(UploadService::uploadHeaders(target, c.contentLength).entries(), c.expected);
    }

    // On the wire: the in-memory path, a ticket with a null header and no method.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                     {QStringLiteral("path"), QStringLiteral("/api/files")},
                                     {QStringLiteral("upload"),
                                      QJsonObject{{QStringLiteral("method"), QJsonValue::Null},
                                                  {QStringLiteral("headers"),
                                                   QJsonObject{{QStringLiteral("content-type"), QStringLiteral("a/b")},
                                                               {QStringLiteral("x-dropped"), QJsonValue::Null},
                                                               {QStringLiteral("x-kept"), QStringLiteral("yes")}}}}}});
    UploadBytesOptions dimensions;
    dimensions.width = 0;
    dimensions.height = 0;
    const UploadedFile file =
        runTask(uploads->uploadBytes(QByteArrayLiteral("abc"), QStringLiteral("a/b"), QStringLiteral("a.txt"),
                                     QStringLiteral("AVATAR"), dimensions));
    EXPECT_EQ(file.status, QStringLiteral("READY"));
    // The raw text is compared, so the order of the keys counts as well as their values.
    EXPECT_EQ(lastRequestTo(QStringLiteral("/api/files")).value(QStringLiteral("bodyText")).toString(),
              QStringLiteral(R"({"purpose":"AVATAR","contentType":"a/b","fileName":"a.txt","size":3})"))
        << "width and height of 0 are left out";
    const QJsonObject put = lastRequestTo(QStringLiteral("/files/") + file.id);
    EXPECT_EQ(put.value(QStringLiteral("method")).toString(), QStringLiteral("PUT")) << "a ticket without a method";
    const QJsonObject sent = put.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(sent.value(QStringLiteral("x-kept")).toString(), QStringLiteral("yes"));
    EXPECT_EQ(sent.value(QStringLiteral("content-type")).toString(), QStringLiteral("a/b"));
    // The first name is the null header of the ticket. The ticket did not give the others either,
    // so the client must not add them on its own to a request that goes to the storage.
    for (const char* absent : {"x-dropped", "authorization", "accesstoken", "x-enc-kid", "x-request-id", "lang"})
        EXPECT_FALSE(sent.contains(QLatin1String(absent))) << absent;
    EXPECT_FALSE(put.value(QStringLiteral("sealed")).toBool());

    // The local-file path with a ticket that names its own length, and an empty method.
    const QByteArray bytes = patternBytes(5000);
    admin.addRule(
        scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                           {QStringLiteral("path"), QStringLiteral("/api/files")},
                           {QStringLiteral("upload"),
                            QJsonObject{{QStringLiteral("method"), QStringLiteral("")},
                                        {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Length"),
                                                                                 QString::number(bytes.size())}}}}}});
    LocalFileUpload local;
    local.contentType = QStringLiteral("application/pdf");
    local.fileName = QStringLiteral("doc.pdf");
    local.size = bytes.size();
    // Each call makes a new buffer that starts at position 0 and holds its own QByteArray, so the
    // stream stays valid when the variables of this test are not at hand.
    local.openStream = [bytes] {
        auto buffer = std::make_shared<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
    const UploadedFile doc = runTask(uploads->uploadLocalFile(local));
    const QJsonObject docPut = lastRequestTo(QStringLiteral("/files/") + doc.id);
    EXPECT_EQ(docPut.value(QStringLiteral("method")).toString(), QStringLiteral("PUT")) << "an empty method";
    EXPECT_EQ(docPut.value(QStringLiteral("headers")).toObject().value(QStringLiteral("content-length")).toString(),
              QString::number(bytes.size()))
        << "one length (the server refuses a request with two)";
    // The upload was given no purpose, and MESSAGE is what goes out.
    EXPECT_EQ(lastRequestTo(QStringLiteral("/api/files")).value(QStringLiteral("body")).toObject(),
              (QJsonObject{{QStringLiteral("purpose"), QStringLiteral("MESSAGE")},
                           {QStringLiteral("contentType"), QStringLiteral("application/pdf")},
                           {QStringLiteral("fileName"), QStringLiteral("doc.pdf")},
                           {QStringLiteral("size"), bytes.size()}}));

    // A storage address that is no network address is never used.
    admin.addRule(scope,
                  QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                              {QStringLiteral("path"), QStringLiteral("/api/files")},
                              {QStringLiteral("upload"),
                               QJsonObject{{QStringLiteral("url"), QUrl::fromLocalFile(target("x")).toString()}}}});
    EXPECT_THROW(runTask(uploads->uploadBytes(QByteArrayLiteral("abc"), QStringLiteral("a/b"), QStringLiteral("x"),
                                              QStringLiteral("MESSAGE"))),
                 HttpError);
    // Qt's network access accepts file: addresses and a PUT to one writes a local file. The
    // missing file shows that the address was turned down and not merely answered with an error
    // afterwards.
    EXPECT_FALSE(QFile::exists(target("x")));
}

// Goes through the attachment uploader with both sources, bytes in memory and a stream, and then
// reads the results back as another user with separate keys, storage and clients, so nothing kept
// by the sender can help the reader.
TEST_F(UploadServiceTest, AnImageAndAFileReachASecondClientByteForByte)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer pngBuffer(&png);
    ASSERT_TRUE(pngBuffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&pngBuffer, "PNG"));
    const QString documentPath = target(QStringLiteral("report.pdf"));
    const QByteArray document = patternBytes(300 * 1024);
    {
        // The block closes the file, which flushes it, before the uploader opens it again by its
        // path.
        QFile file(documentPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(document);
    }

    MessageAttachmentUploader attachments(uploads);
    AttachmentSendRequest picture;
    picture.type = QStringLiteral("IMAGE");
    picture.fileName = QStringLiteral("photo.png");
    picture.mimeType = QStringLiteral("image/png");
    picture.data = png;
    picture.width = 64;
    picture.height = 48;
    Progress pictureProgress;
    const UploadedAttachment sentPicture = runTask(attachments.upload(nullptr, pictureProgress.callback(), picture));
    EXPECT_EQ(sentPicture.url, QStringLiteral("/api/files/") + sentPicture.attachmentId);
    EXPECT_EQ(sentPicture.width, 64);
    // Compares the highest count rather than the last, so the check does not depend on the order
    // in which the reports came.
    EXPECT_EQ(*std::max_element(pictureProgress.done.begin(), pictureProgress.done.end()), png.size());

    AttachmentSendRequest file;
    file.type = QStringLiteral("FILE");
    file.fileName = QStringLiteral("report.pdf");
    file.mimeType = QStringLiteral("application/pdf");
    file.size = document.size();
    int opened = 0;
    file.openStream = [&opened, documentPath]() -> std::shared_ptr<QIODevice> {
        ++opened;
        auto stream = std::make_shared<QFile>(documentPath);
        stream->open(QIODevice::ReadOnly);
        return stream;
    };
    const UploadedAttachment sentFile = runTask(attachments.upload(nullptr, {}, file));
    // The size comes from the request, so the uploader has no need to open the file beforehand to
    // measure it; one open serves the whole upload.
    EXPECT_EQ(opened, 1);
    // Dimensions that were not given stay absent and do not turn into 0.
    EXPECT_EQ(sentFile.width, std::nullopt);

    const QString reader = world.addUsers({QStringLiteral("Reader")}).value(0);
    SignedInClient second(admin, scope, reader);
    for (const auto& [id, expected] :
         {std::pair{sentPicture.attachmentId, png}, std::pair{sentFile.attachmentId, document}}) {
        const std::optional<QString> url = runTask(second.uploads->signedUrl(id));
        ASSERT_TRUE(url);
        // The address names the user who asked for it, which shows that it was made for the second
        // client.
        EXPECT_TRUE(url->contains(QStringLiteral("user=") + reader));
        const QString path = target(id + QStringLiteral(".download"));
        Progress progress;
        runTask(second.uploads->getSigned(nullptr, path, progress.callback(), *url));
        QFile fetched(path);
        ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
        EXPECT_EQ(fetched.readAll(), expected);
        EXPECT_EQ(progress.last(), expected.size());
    }
    QImage decoded;
    // The name does not end in .png; with no format given, Qt recognises the image by its content.
    ASSERT_TRUE(decoded.load(target(sentPicture.attachmentId + QStringLiteral(".download"))));
    EXPECT_EQ(decoded.size(), QSize(64, 48));

    // Has no type, no data and no stream. It is reported as a wrong argument, not as a failed
    // transfer.
    AttachmentSendRequest empty;
    EXPECT_THROW(runTask(attachments.upload(nullptr, {}, empty)), std::invalid_argument);
}

TEST_F(UploadServiceTest, SignedAddressesAreReusedWhileFreshAndFetchedAgainAfter)
{
    const QString path = QStringLiteral("/api/files/x/url");
    // The expiry is worked out from the same wall time that the service gets in SetUp(), so it
    // lies exactly the given number of seconds ahead of what the service takes for now.
    const auto answer = [&](const QString& url, std::optional<qint64> expiresInSeconds) {
        QJsonObject body{{QStringLiteral("url"), url}};
        if (expiresInSeconds)
            body.insert(
                QStringLiteral("expiresAt"),
                wallStart.addMSecs(clock->now().count() / 1000 + *expiresInSeconds * 1000).toString(Qt::ISODateWithMs));
        admin.respond(scope, "GET", path, 200, body);
    };
    const auto lookUp = [&] { return runTask(uploads->signedUrl(QStringLiteral("x"))); };

    // An address with a date is reused until 30 s before its end. With 20 s left that moment has
    // already passed, so the next look-up asks the server again, although the address was stored.
    answer(QStringLiteral("https://files.test/a"), 20);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/a"));
    answer(QStringLiteral("https://files.test/b"), 20);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/b")) << "20 s ahead is stale at once";
    EXPECT_EQ(countOf(path), 2);

    answer(QStringLiteral("https://files.test/c"), std::nullopt);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/c"));
    // Without a date an address counts as fresh for 55 minutes from when it was fetched. At 54 the
    // count of requests stays at 3; one minute later the server is asked again.
    clock->advance(54min);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/c")) << "undated: reused at 54 min";
    EXPECT_EQ(countOf(path), 3);
    clock->advance(1min);
    answer(QString(), std::nullopt);
    EXPECT_EQ(lookUp(), std::nullopt) << "an empty address gives none";
    EXPECT_EQ(uploads->cachedSignedUrlIds(), QStringList{QStringLiteral("x")}) << "and keeps the stale entry";
    answer(QStringLiteral("https://files.test/d"), 600);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/d")) << "fetched again at 55 min";
    // The address lasts 600 s, so it is reused up to 570 s. At 569 s the count of requests is
    // still 5: a, b, c, the empty answer and d. The next second reaches 570 s and e is fetched.
    clock->advance(9min + 29s);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/d"));
    EXPECT_EQ(countOf(path), 5);
    clock->advance(1s);
    answer(QStringLiteral("https://files.test/e"), 600);
    EXPECT_EQ(lookUp(), QStringLiteral("https://files.test/e")) << "30 s before its end";

    // Needed before the 404 below: address e is still fresh and would be returned from the cache
    // without a request.
    uploads->forgetSignedUrl(QStringLiteral("x"));
    EXPECT_TRUE(uploads->cachedSignedUrlIds().isEmpty());
    admin.respond(scope, "GET", path, 404, QJsonObject{{QStringLiteral("code"), QStringLiteral("FILE_NOT_FOUND")}});
    EXPECT_THROW(lookUp(), HttpError) << "other failures reach the caller";

    // A look-up still running when the account leaves stores nothing.
    admin.addRule(scope,
                  QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                              {QStringLiteral("path"), path},
                              {QStringLiteral("delayMs"), 200},
                              {QStringLiteral("respond"),
                               QJsonObject{{QStringLiteral("status"), 200},
                                           {QStringLiteral("body"),
                                            QJsonObject{{QStringLiteral("url"), QStringLiteral("https://f/g")}}}}}});
    // The look-up is already running when the cache is cleared, and the delayed answer arrives
    // afterwards. The caller still gets its address, but storing it would bring an entry of the
    // old account into the emptied cache.
    auto late = uploads->signedUrl(QStringLiteral("x"));
    uploads->clearSignedUrls();
    EXPECT_EQ(runTask(std::move(late)), QStringLiteral("https://f/g"));
    EXPECT_TRUE(uploads->cachedSignedUrlIds().isEmpty());
}

TEST_F(UploadServiceTest, TheCacheHoldsTwoHundredInTheOrderTheyCame)
{
    // The rule stays for the whole test and its answers carry no date, so the entries go stale
    // together after 55 minutes.
    admin.addRule(scope,
                  QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                              {QStringLiteral("pathPrefix"), QStringLiteral("/api/files/")},
                              {QStringLiteral("times"), -1},
                              {QStringLiteral("respond"),
                               QJsonObject{{QStringLiteral("status"), 200},
                                           {QStringLiteral("body"),
                                            QJsonObject{{QStringLiteral("url"), QStringLiteral("https://f/s")}}}}}});
    QStringList ids;
    // The bound is inclusive: with a limit of 200 this makes 201 ids, id-0 to id-200, one more
    // than the cache holds.
    for (int i = 0; i <= UploadService::kSignedUrlCacheLimit; ++i)
        ids << QStringLiteral("id-%1").arg(i);
    for (const QString& id : ids)
        ASSERT_TRUE(runTask(uploads->signedUrl(id)));
    EXPECT_EQ(uploads->cachedSignedUrlIds(), ids.mid(1)) << "the 201st pushed out the first";

    // Stale, so the next look-ups store again. A stored id keeps its place;
    // at the limit the oldest goes first, even when it is the id being stored.
    clock->advance(55min);
    // The cache is full with id-1 to id-200. Room is made before storing, without looking whether
    // the id is already there, so id-1 goes and id-5 is renewed in its place. That leaves 199
    // entries.
    ASSERT_TRUE(runTask(uploads->signedUrl(ids[5])));
    EXPECT_EQ(uploads->cachedSignedUrlIds(), ids.mid(2));
    // Fills the free place and brings the cache back to 200, so nothing is pushed out.
    ASSERT_TRUE(runTask(uploads->signedUrl(QStringLiteral("id-new"))));
    // The cache is full again and id-2 is now the oldest. It is pushed out to make room for itself
    // and therefore returns at the end, behind id-new, instead of keeping its place.
    ASSERT_TRUE(runTask(uploads->signedUrl(ids[2])));
    EXPECT_EQ(uploads->cachedSignedUrlIds(), ids.mid(3) + QStringList({QStringLiteral("id-new"), ids[2]}));
}

TEST(FileIdFromPathTest, OneSegmentAfterTheFileApiOnly)
{
    // Spaces around the id are trimmed, and an id that is empty after that counts as none. A
    // further segment, a query or a fragment rules the path out altogether instead of being cut
    // off, and so does a full address with a host.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases{
        {"/api/files/f1", QStringLiteral("f1")}, {"/api/files/ f2 ", QStringLiteral("f2")},
        {"/api/files/f1/url", std::nullopt},     {"/api/files/f1?x=1", std::nullopt},
        {"/api/files/f1#top", std::nullopt},     {"/api/files/", std::nullopt},
        {"/api/files/  ", std::nullopt},         {"https://host/api/files/f1", std::nullopt},
        {"/api/users/f1", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(fileIdFromPath(QString::fromUtf8(text)), expected) << text;
}

TEST(LinkCancellationTest, TheNewTokenFollowsTheCallersOneWay)
{
    // Without a caller's token there is still a usable one, so the transfer code need not check
    // for null.
    EXPECT_FALSE(linkCancellation(nullptr)->isCancelled());

    auto early = std::make_shared<HttpCancelToken>();
    early->cancel(QStringLiteral("early"));
    // The caller's token was cancelled before the link was made; its reason has to be taken over
    // at once, since no later signal will come.
    EXPECT_EQ(linkCancellation(early)->reason(), QStringLiteral("early"));

    auto caller = std::make_shared<HttpCancelToken>();
    auto linked = linkCancellation(caller);
    linked->cancel(QStringLiteral("own"));
    EXPECT_FALSE(caller->isCancelled()) << "cancelling the new one leaves the caller's alone";
    caller->cancel(QStringLiteral("later"));
    EXPECT_EQ(linked->reason(), QStringLiteral("own")) << "a token is cancelled once";

    auto second = std::make_shared<HttpCancelToken>();
    auto follower = linkCancellation(second);
    // The caller's token may outlive the one that follows it, as when one token serves several
    // transfers. Cancelling it afterwards must not reach for the follower that is gone.
    follower.reset();
    second->cancel(QStringLiteral("after the follower went"));
    auto third = linkCancellation(second);
    EXPECT_EQ(third->reason(), QStringLiteral("after the follower went"));
}

TEST(FileRecordsTest, TheFileApiRecordsReadLenientlyAndWriteBack)
{
    const auto object = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
    // The odd values show how reading works: the number 7 becomes text, 640.9 is cut to 640 and
    // not rounded, 1.5e3 is taken as 1500, and a date that cannot be read becomes none instead of
    // an error.
    const FileUploadTicket ticket = createFileResponseFromJson(object(R"({
        "file": {"id": 7, "width": 640.9, "height": 480, "size": 1.5e3, "status": "PENDING",
                 "url": "file:///etc/passwd", "createdAt": "2024-05-06T07:08:09Z"},
        "upload": {"url": "https://s/put", "headers": {"a": "b"}, "expiresAt": "soon"}})"));
    EXPECT_EQ(ticket.file.id, QStringLiteral("7"));
    EXPECT_EQ(ticket.file.width, 640);
    EXPECT_EQ(ticket.file.size, 1500);
    EXPECT_EQ(ticket.file.url, std::nullopt) << "a local file named by the server is not taken";
    EXPECT_EQ(ticket.upload.method, QStringLiteral("PUT"));
    EXPECT_EQ(ticket.upload.expiresAt, std::nullopt);
    EXPECT_EQ(createFileResponseFromJson(ticket.toJson()), ticket);

    // A string and an array where objects belong are read like empty objects, so the fields get
    // their defaults.
    const FileUploadTicket bare = createFileResponseFromJson(object(R"({"file": "x", "upload": [1]})"));
    EXPECT_EQ(bare.file.id, QString());
    EXPECT_EQ(bare.upload.method, QStringLiteral("PUT"));
    EXPECT_EQ(bare.upload.url, QString());
    EXPECT_FALSE(bare.upload.toJson().contains(QStringLiteral("headers")));
    // Only a missing method becomes PUT when the record is read. An empty one is kept as it is and
    // becomes PUT later, when the storage request is sent.
    EXPECT_EQ(UploadTarget::fromJson(object(R"({"method": ""})")).method, QString()) << "an empty method stays empty";
    // The exception to the lenient reading: headers of the wrong type throw instead of counting as
    // absent.
    EXPECT_THROW(UploadTarget::fromJson(object(R"({"headers": "a"})")), JsonFormatError);

    UploadedFile complete;
    complete.id = QStringLiteral("f1");
    complete.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    complete.mimeType = QStringLiteral("image/png");
    const QJsonObject written = complete.toJson();
    // QJsonObject returns its keys sorted, hence this order. Fields that were never set are left
    // out, not written as null.
    EXPECT_EQ(written.keys(),
              (QStringList{QStringLiteral("createdAt"), QStringLiteral("id"), QStringLiteral("mimeType")}));
    EXPECT_EQ(fileRecordFromJson(written), complete);
}

}  // namespace
