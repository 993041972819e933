// CPU time of the realtime socket per inbound sealed event.
//
// SealedFrameDecode: what the client does with one carrier frame of a chat
// message once it is off the wire: the Socket.IO header and its binary
// attachment, the envelope opened, the [event, payload] frame read.
// SealedFlood/end_to_end: the reference server (started here, on loopback)
// sends 2,000 sealed "message:new" events a second for 10 s to a connected
// SocketService; reported are this process's CPU time per event (user and
// system, every thread) and whether all arrived in order.
//   QT_QPA_PLATFORM=offscreen build/bin/socket_benchmark
#include "benchmarks/support/benchmark_server.h"
#include "embedding/binary_messenger.h"
#include "lib/base/logger.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/encryption/envelope_codec.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/socket/socket_io_packet.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"
#include "quillo_build/encryption_test_config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace quillo;
using quillo::benchmarks::idleUntil;
using quillo::benchmarks::ReferenceServer;

// RUSAGE_SELF adds up all threads of this process but not its child processes. Example: 1.25 s
// user and 0.5 s system give 1 * 1000 + 750000 / 1000 = 1750 ms.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// seq and n both carry the number; n is the one the flood's listener reads to check the order.
QJsonObject messagePayload(int n)
{
    return QJsonObject{{"id", QStringLiteral("m-%1").arg(n)},
                       {"conversationId", "c-bench"},
                       {"senderId", "u-2"},
                       {"clientId", "k-123456"},
                       {"type", "TEXT"},
                       {"content", "A chat message of ordinary length, a sentence or two."},
                       {"seq", n},
                       {"createdAt", "2026-01-01T10:00:00.000Z"},
                       {"n", n}};
}

void SealedFrameDecode(benchmark::State& state)
{
    const EncryptionProtocol protocol = testing::test_deployment::encryptionProtocol();
    QByteArray key(32, Qt::Uninitialized);
    // Eight 32-bit words fill the 32 key bytes exactly.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
    const QString kid = QStringLiteral("k-benchmark");
    const QString label = protocol.socketInboundLabel(kid);
    EnvelopeCodec codec;
    const QByteArray plaintext =
        QJsonDocument(QJsonArray{"message:new", messagePayload(1)}).toJson(QJsonDocument::Compact);
    // Sealing and encoding happen once, outside the loop, so only the receiving side is timed.
    // Opening uses the same label and key as sealing.
    const QByteArray sealed = codec.sealNow(plaintext, label, key);
    const socketio::Encoded wire =
        socketio::encodeEvent(QStringLiteral("/"), QStringLiteral("e"), {sealed}, std::nullopt);
    for (auto _ : state) {
        auto packet = socketio::decodePacket(wire.header);
        auto args = socketio::reconstruct(packet->data.toArray(), wire.attachments);
        // Index 0 of the arguments is the outer event name "e" and index 1 the sealed bytes. Once
        // opened, the frame is [event, payload], hence at(1) on the next line.
        const QJsonArray frame = codec.openJsonNow(args->value(1).toByteArray(), label, key).toArray();
        const QJsonObject payload = frame.at(1).toObject();
        // Reading a field and handing it to DoNotOptimize keeps the decoding from being dropped as
        // unused work.
        benchmark::DoNotOptimize(payload.value(QStringLiteral("n")).toInt());
    }
    state.SetItemsProcessed(state.iterations());
}

void SealedFloodEndToEnd(benchmark::State& state)
{
    // Declared first and therefore destroyed last, after the clients that are connected to it.
    ReferenceServer server;
    if (!server.start()) {
        state.SkipWithError("the reference server did not start");
        return;
    }
    const QJsonObject account = server.createSession();
    const QString userId = account.value("user").toObject().value("id").toString();
    embedding::BinaryMessenger messenger;
    auto store = std::make_shared<SecureStore>(&messenger);
    auto sessions = std::make_shared<EncryptionSessionManager>(
        parseEncKeyring(QString::fromUtf8(testing::test_deployment::kEncKeyring)),
        testing::test_deployment::encryptionProtocol());
    // The HTTP client and the socket service share one store and one session manager.
    auto http = createHttpClient(sessions, store, HttpClientSetup{server.url(), {}});
    SocketService service(tokenRefresherOf(*http), store, sessions);

    int received = 0;
    bool ordered = true;
    QObject context;
    service.listen(&SocketService::messageNewStream, &context, [&](const QJsonObject& message) {
        // Compared before counting, so the first event must carry 0, the next 1 and so on. Once
        // false, ordered stays false, so a single gap or swap shows in the result.
        ordered = ordered && message.value("n").toInt() == received;
        ++received;
    });
    bool connected = false;
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would live in the temporary lambda, which is gone after
    // this statement although the coroutine may still be suspended.
    auto connecting = [](SocketService* socket, QString token, QString url, bool* done) -> QCoro::Task<void> {
        co_await socket->connect(token, url);
        *done = true;
    }(&service, account.value("accessToken").toString(), server.url(), &connected);
    // A connection without a session key id is refused too, since the flood is meant to measure
    // sealed events.
    if (!idleUntil([&] { return connected; }, 15000) || service.sessionKeyId().isEmpty()) {
        state.SkipWithError("no sealed connection");
        return;
    }

    SocketIoOptions adminOptions;
    adminOptions.transports = {QStringLiteral("websocket")};
    // A second connection carries the flood command, apart from the service being measured.
    SocketIoClient admin(QUrl(server.url() + QStringLiteral("/__admin")), adminOptions);
    admin.open();
    idleUntil([&] { return admin.isConnected(); }, 10000);

    const int perSecond = 2000;
    // The argument registered below: 10 s at 2,000 a second make 20,000 events.
    const int seconds = static_cast<int>(state.range(0));
    const int total = perSecond * seconds;
    for (auto _ : state) {
        received = 0;
        bool floodDone = false;
        // Taken just before the command is sent, so connecting and key setup are not counted. The
        // admin client runs in this process, so its small share is.
        const double cpuBefore = processCpuMs();
        admin.sendWithAck(QStringLiteral("flood"),
                          {QVariantMap{{"userId", userId},
                                       {"event", "message:new"},
                                       {"perSecond", perSecond},
                                       {"seconds", seconds},
                                       {"extra", messagePayload(0).toVariantMap()}}},
                          [&](const SocketIoArgs&) { floodDone = true; });
        // The acknowledgement and the events travel on different connections and may finish in
        // either order, so both are awaited. With 10 s of flood the limit is 40 s; running into it
        // is not an error but shows as lost events.
        idleUntil([&] { return floodDone && received == total; }, (seconds + 30) * 1000);
        const double cpuMs = processCpuMs() - cpuBefore;
        // Example: 1,500 ms over 20,000 events is 75 microseconds each. The max avoids dividing by
        // zero when nothing arrived.
        state.counters["cpu_us_per_event"] = cpuMs * 1000.0 / std::max(received, 1);
        state.counters["events"] = received;
        state.counters["lost"] = total - received;
        state.counters["in_order"] = ordered ? 1 : 0;
    }
}

BENCHMARK(SealedFrameDecode)->Unit(benchmark::kMicrosecond);
// One fixed iteration, because the library would otherwise choose the count itself and could
// repeat the 10 s flood.
BENCHMARK(SealedFloodEndToEnd)->Name("SealedFlood/end_to_end")->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    using quillo::setLogToStderr;
    // The sockets need an application object for their event loop, so it exists before any
    // benchmark runs.
    QCoreApplication application(argc, argv);
    // Every event writes a debug line; the terminal's cost is not the socket's.
    setLogToStderr(qEnvironmentVariableIsSet("QUILLO_BENCH_LOG"));
    // Takes the library's own flags, such as --benchmark_filter, out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
