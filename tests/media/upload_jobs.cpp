/*
 * Runs attachment jobs through the real upload and send code while letting a test stop them at
 * chosen points. The fixture builds the chain of probe, cache, gated uploader, gated sender and
 * AttachmentUpload service on top of Alice's client. A job started with start() uploads, waits at
 * its upload gate, waits at its send gate and then sends. Gates are looked up by client id when
 * the job arrives, so a test has to close one before the job gets there.
 */
#include "tests/media/upload_jobs.h"

#include "lib/base/detached_task.h"

#include <QDir>

using namespace std::chrono_literals;

namespace quillo::testing {
namespace {

// How long reaches() waits for a status.
constexpr auto kLong = std::chrono::seconds(15);

// Suspends until the test moves the manual clock on by 10 ms; real time passing does not wake it.
// The timer's copy of the completer finishes the one awaited here.
QCoro::Task<void> tick(ManualClock* clock)
{
    Completer<void> done;
    const auto timer = clock->start(10ms, [done]() mutable { done.complete(); });
    co_await done.future();
}

}  // namespace

// Repeatable bytes from 0 to 250 that repeat every 251 positions, so shifted or swapped blocks
// tend to show up. Seed 5 gives 5, 18, 31 and, at index 19, 252 % 251 = 1.
QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + seed) % 251);
    return bytes;
}

QString localTempPath(const QString& name)
{
    // Static, so all names of one run share a folder, and the random id keeps runs apart. The file
    // itself is not created.
    static const QString folder = appTemporaryFolder() + QStringLiteral("/upload-jobs-test-") +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

QCoro::Task<UploadedAttachment> GatedUploader::upload(std::shared_ptr<HttpCancelToken> cancelToken,
                                                      HttpProgress onProgress, AttachmentSendRequest request)
{
    ++uploads;
    // Read once, so changing pacedSteps affects later uploads and not one under way.
    const int steps = pacedSteps;
    HttpProgress forwarded;
    if (steps == 0)
        forwarded = onProgress;
    // The id and the size are taken now because the request is moved into the base call below.
    const QString clientId = request.clientId;
    const qint64 size = request.byteSize();
    auto running = MessageAttachmentUploader::upload(cancelToken, forwarded, std::move(request));
    const UploadedAttachment uploaded = co_await std::move(running);
    // Four steps and 1000 bytes report 0, 250, 500, 750 and 1000, with a tick between reports and
    // none after the last. The steps > 0 test keeps an unpaced upload from dividing by zero.
    for (int i = 0; i <= steps && steps > 0; ++i) {
        onProgress(size * i / steps, size);
        if (i < steps)
            co_await tick(clock_);
    }
    // The transfer is complete at this point, but the caller does not learn of it until the gate
    // opens.
    co_await gates_->pass(clientId);
    co_return uploaded;
}

QCoro::Task<ChatMessage> GatedSender::send(UploadedAttachment uploaded, AttachmentSendRequest request)
{
    co_await gates_->pass(request.clientId);
    // Noted after the gate and before the send itself, so a held job is missing from the list, and
    // a send that then fails is in it.
    order << request.clientId;
    auto sending = ChatRepositoryMessageSender::send(std::move(uploaded), std::move(request));
    ChatMessage message = co_await std::move(sending);
    co_return message;
}

void UploadJobsTest::SetUp()
{
    // The base goes first, since everything below is built from Alice's client.
    TwoClientChatTest::SetUp();
    ASSERT_TRUE(support.isValid());
    conversationId = addDirectConversation();
    probe = std::make_shared<ConnectivityProbe>(&monitor);
    uploads = std::make_shared<UploadService>(alice->api, alice->http);
    endpoints = std::make_shared<TenantEndpointStore>(alice->store, alice->http, alice->sessions,
                                                      referenceDirectoryUrl().toString());
    AttachmentCacheOptions cacheOptions;
    cacheOptions.supportFolder = [this] { return support.path() + QStringLiteral("/"); };
    cache = std::make_shared<AttachmentCache>(uploads, alice->store, endpoints, cacheOptions);
    // Finished before the service exists, so no job meets a cache that is not ready.
    runTask(cache->ensureReady());
    uploader = std::make_shared<GatedUploader>(uploads, &uploadGates, &clock);
    sender = std::make_shared<GatedSender>(alice->chat, &sendGates);
    AttachmentUploadOptions options;
    options.connectivity = probe;
    // The callback holds the cache itself and not the fixture, so the cache lives as long as the
    // service may call it.
    const std::shared_ptr<AttachmentCache> adoptInto = cache;
    options.adoptUpload = [adoptInto](AttachmentSendRequest request, UploadedAttachment uploaded) {
        return adoptInto->adoptUpload(std::move(request), std::move(uploaded));
    };
    options.deleteLocalFile = &deleteLocalTempFile;
    // The same clock that paces the uploader, so one advance by the test moves both.
    options.clock = &clock;
    service = std::make_shared<AttachmentUpload>(uploader, sender, options);
}

void UploadJobsTest::TearDown()
{
    // Held jobs have to be let go first, or their coroutines would stay suspended. Then the jobs
    // are reset and settled before the cache they write to is cleared, and the base, which owns
    // the client they use, comes last.
    uploadGates.openAll();
    sendGates.openAll();
    service->resetAll();
    settle();
    runTask(cache->clear());
    service.reset();
    TwoClientChatTest::TearDown();
}

AttachmentSendRequest UploadJobsTest::request(const QByteArray& bytes, const QString& type, const QString& mimeType)
{
    AttachmentSendRequest r;
    r.createdAt = QDateTime::currentDateTimeUtc();
    // A new id for each request, so two requests with equal bytes are still separate jobs with
    // separate gates and states.
    r.clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.conversationId = conversationId;
    r.senderId = aliceId;
    r.type = type;
    r.fileName = QStringLiteral("data.bin");
    r.mimeType = mimeType;
    r.data = bytes;
    return r;
}

QString UploadJobsTest::start(const AttachmentSendRequest& request)
{
    const auto job = service->enqueue(request);
    EXPECT_TRUE(job);
    // Detached, so the test goes on while the job runs and follows it by the returned id.
    startDetached(service->runJob(job), QStringLiteral("Test"), QStringLiteral("run job"));
    return request.clientId;
}

AttachmentUploadState UploadJobsTest::stateOf(const QString& clientId) const
{
    const auto snapshot = service->uploadStateOf(clientId);
    EXPECT_TRUE(snapshot) << clientId.toStdString();
    // An unknown job is recorded as a failure and yields a default state, so the test goes on
    // instead of dereferencing nothing.
    return snapshot ? snapshot->state : AttachmentUploadState{};
}

bool UploadJobsTest::reaches(const QString& clientId, AttachmentUploadStatus status)
{
    return waitUntil(
        [&] {
            // A job that is not known yet counts as not there yet. The current status is compared,
            // so one the job has already left does not match.
            const auto snapshot = service->uploadStateOf(clientId);
            return snapshot && snapshot->state.status == status;
        },
        kLong);
}

// The rule matches POSTs to this conversation's messages, so uploads still work. The code is used
// as the message text too.
void UploadJobsTest::failSends(int times, int status, const QString& code)
{
    admin.addRule(scope,
                  QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                              {QStringLiteral("path"), messagesPath(conversationId)},
                              {QStringLiteral("times"), times},
                              {QStringLiteral("respond"),
                               QJsonObject{{QStringLiteral("status"), status},
                                           {QStringLiteral("body"), QJsonObject{{QStringLiteral("code"), code},
                                                                                {QStringLiteral("message"), code}}}}}});
}

}  // namespace quillo::testing
