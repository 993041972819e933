// One 64 MiB file uploaded through an upload job against a raw HTTP PUT of
// the same file to the same loopback storage. The job is timed from its
// start to the answer of the complete call (create, signed PUT streamed from
// the file, complete; its turn and progress bookkeeping included, the cache
// adoption and the message send left out); the PUT alone goes through a bare
// QNetworkAccessManager to a signed address made for it. Each is run three
// times; the medians and their ratio are printed beside the bound of 1.5.
// The reference server is started here, on loopback:
//   QT_QPA_PLATFORM=offscreen build/bin/upload_job_benchmark
#include "benchmarks/support/benchmark_server.h"
#include "embedding/binary_messenger.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/upload_service.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/stores/secure_store.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace quillo;
using quillo::benchmarks::idleUntil;
using quillo::benchmarks::ReferenceServer;

// 67,108,864 bytes, a whole number of the 1 MiB blocks the file is written in, so the file ends at
// exactly this size.
constexpr qint64 kFileSize = 64 * 1024 * 1024;
constexpr double kBound = 1.5;
// Odd, so that the median is a value really measured.
constexpr int kRounds = 3;

// Stops the clock when the job hands its uploaded file over, and sends nothing.
class StopwatchSender : public AttachmentMessageSender {
public:
    // Called with the finished upload. Setting elapsedMs is what ends the wait in run(), so no
    // reply to a message is needed.
    QCoro::Task<ChatMessage> send(UploadedAttachment uploaded, AttachmentSendRequest request) override
    {
        // The clock is read before anything else, so building the answer below is not part of the
        // time.
        elapsedMs = double(timer->nsecsElapsed()) / 1e6;
        attachmentId = uploaded.attachmentId;
        ChatMessage::Fields f;
        // No server names this message, so the client's id serves as both ids.
        f.id = request.clientId;
        f.clientId = request.clientId;
        co_return ChatMessage(std::move(f));
    }
    // Borrowed from the round in run(); it must be set before the job starts.
    QElapsedTimer* timer = nullptr;
    // Negative means that the job has not come this far yet.
    double elapsedMs = -1;
    QString attachmentId;
};

// Gives a factory rather than an open file: each call opens the path anew and reads from its
// beginning, with a position of its own. A file that can't be opened gives null.
std::function<std::shared_ptr<QIODevice>()> opener(const QString& path)
{
    return [path]() -> std::shared_ptr<QIODevice> {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return nullptr;
        return file;
    };
}

// Both pointers are taken by value, so the coroutine keeps them alive while it is suspended. The
// answer goes out through the ticket, as a detached task returns nothing.
QCoro::Task<void> createTicket(std::shared_ptr<UploadService> uploads, std::shared_ptr<FileUploadTicket> ticket)
{
    FileUploadRequest request;
    request.purpose = QStringLiteral("MESSAGE");
    request.contentType = QStringLiteral("application/octet-stream");
    request.fileName = QStringLiteral("raw.bin");
    request.size = kFileSize;
    *ticket = co_await uploads->createUpload(request);
}

// Sorts its own copy and takes the middle: 120, 100, 110 becomes 100, 110, 120 and gives 110. The
// list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Answers the exit code: 0 within the bound, 2 over it, 1 when the set-up or a transfer failed and
// there is nothing to compare.
int run()
{
    ReferenceServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the reference server did not start\n");
        return 1;
    }
    const QJsonObject account = server.createSession();
    embedding::BinaryMessenger messenger;
    quillo::testing::MemorySecureStorage storage(&messenger);
    for (const char* key : {"accessToken", "refreshToken", "deviceId"})
        storage.values.insert(QLatin1String(key), account.value(QLatin1String(key)).toString());
    // The user's id sits one level deeper in the answer than the tokens, hence its own line.
    storage.values.insert(QStringLiteral("userId"), account.value("user").toObject().value("id").toString());
    auto store = std::make_shared<SecureStore>(&messenger);
    auto sessions = std::make_shared<EncryptionSessionManager>(
        parseEncKeyring(QString::fromUtf8(quillo::testing::test_deployment::kEncKeyring)),
        quillo::testing::test_deployment::encryptionProtocol());
    auto http = createHttpClient(sessions, store, HttpClientSetup{server.url(), {}});
    auto api = std::make_shared<HttpApiClient>(http);
    auto uploads = std::make_shared<UploadService>(api, http);

    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/file.bin");
    {
        // The inner scope closes the file, so its last buffered bytes are on the disk before the
        // first upload opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, '\0');
        // A fixed pattern that repeats every 251 bytes: 7, 38, 69 and so on, with i = 8 wrapping
        // from 255 to 4.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 31 + 7) % 251);
        for (qint64 written = 0; written < kFileSize; written += block.size())
            file.write(block);
    }

    std::vector<double> jobTimes;
    std::vector<double> rawTimes;
    QNetworkAccessManager network;
    // Job and raw PUT take turns, so a slow spell of the machine tends to touch both series and
    // not just one.
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        auto sender = std::make_shared<StopwatchSender>();
        sender->timer = &timer;
        AttachmentUpload service(std::make_shared<MessageAttachmentUploader>(uploads), sender);
        AttachmentSendRequest request;
        request.createdAt = QDateTime::currentDateTimeUtc();
        request.clientId = QStringLiteral("bench-%1").arg(round);
        request.conversationId = QStringLiteral("c-bench");
        request.senderId = QStringLiteral("me");
        request.type = QStringLiteral("FILE");
        request.fileName = QStringLiteral("file.bin");
        request.mimeType = QStringLiteral("application/octet-stream");
        request.size = kFileSize;
        request.openStream = opener(path);
        // Started before the job is queued, so the time in the queue counts.
        timer.start();
        const auto job = service.enqueue(request);
        startDetached(service.runJob(job), QStringLiteral("Benchmark"), QStringLiteral("job"));
        // The wait looks only every 5 ms, but the time was taken inside send(), so that step does
        // not blur it.
        if (!idleUntil([&] { return sender->elapsedMs >= 0; }, 120000)) {
            const auto state = service.uploadStateOf(request.clientId);
            std::fprintf(stderr, "the job did not finish (%s)\n",
                         state ? qPrintable(toString(state->state.status)) : "gone");
            return 1;
        }
        jobTimes.push_back(sender->elapsedMs);
        // The job still has work after send() returns. Letting it end keeps it from competing with
        // the raw PUT, and from outliving the service, which belongs to this round.
        idleUntil([] { return runningDetachedTasks() == 0; }, 10000);

        const auto ticket = std::make_shared<FileUploadTicket>();
        bool made = false;
        // The lambda captures nothing on purpose: captures would live in the temporary lambda,
        // which is gone after this statement, while parameters are copied into the coroutine and
        // last as long as it does.
        startDetached(
            [](std::shared_ptr<UploadService> u, std::shared_ptr<FileUploadTicket> t, bool* done) -> QCoro::Task<void> {
                co_await createTicket(u, t);
                *done = true;
            }(uploads, ticket, &made),
            QStringLiteral("Benchmark"), QStringLiteral("ticket"));
        if (!idleUntil([&] { return made; }, 10000))
            return 1;
        QNetworkRequest put{QUrl(ticket->upload.url)};
        // Address, method and headers all come from the one ticket, made outside the timed
        // stretch.
        const HttpHeaders headers = UploadService::uploadHeaders(ticket->upload, kFileSize);
        for (const auto& [name, value] : headers.entries())
            put.setRawHeader(name.toUtf8(), value.toUtf8());
        // The network manager reads from this file while it sends and does not own it, so it has
        // to outlive the reply.
        auto body = std::make_unique<QFile>(path);
        body->open(QIODevice::ReadOnly);
        QElapsedTimer raw;
        raw.start();
        QNetworkReply* reply = network.sendCustomRequest(put, ticket->upload.method.toUtf8(), body.get());
        idleUntil([reply] { return reply->isFinished(); }, 120000);
        rawTimes.push_back(double(raw.nsecsElapsed()) / 1e6);
        if (reply->error() != QNetworkReply::NoError) {
            std::fprintf(stderr, "the raw PUT failed: %s\n", qPrintable(reply->errorString()));
            return 1;
        }
        delete reply;
    }
    const double job = median(jobTimes);
    const double raw = median(rawTimes);
    // For example, 120 ms against 100 ms is 1.20 and passes; 160 ms against 100 ms is 1.60 and
    // ends with exit code 2.
    const double ratio = job / raw;
    std::printf("upload job, 64 MiB, start to complete answer: %.1f ms (median of %d)\n", job, kRounds);
    std::printf("raw PUT to the same storage:                  %.1f ms (median of %d)\n", raw, kRounds);
    std::printf("ratio job / raw PUT: %.2f (bound %.1f) %s\n", ratio, kBound, ratio <= kBound ? "OK" : "OVER");
    return ratio <= kBound ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Only the variable's presence counts; even an empty value turns the log on.
    quillo::setLogToStderr(qEnvironmentVariableIsSet("QUILLO_BENCH_LOG"));
    return run();
}
