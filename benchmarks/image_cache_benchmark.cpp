// Avatars of a list shown from the picture cache's disk folder: 50 pictures
// of 512 x 512 (JPEG and PNG) read and decoded for a 40 px avatar at device
// pixel ratio 2. Reading and decoding run on a worker; what the figure counts
// is the UI thread's own CPU time (its thread clock across the whole round:
// starting the loads, resuming them, making the pixmaps, the event loop's
// dispatch), divided by the number of avatars. Waiting for the worker costs
// the UI thread nothing and is not counted.
//
// And a full disk folder: 10,000 cached pictures at the budget, one more
// downloaded (from a loopback server on a thread of its own) and written past
// it. The figure is the UI thread's CPU time for that picture, from the load
// to its pixmap, with the eviction it sets off running on a worker (target
// under 1 ms); the eviction's own wall time is reported beside it.
#include "lib/app/image_cache/network_image_cache.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quillo;

namespace {

constexpr int kAvatars = 50;
constexpr int kSourceSide = 512;
constexpr int kDecodeWidth = 40 * 2;
constexpr double kTargetMs = 0.2;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Photo-like enough that the codecs do real work: a gradient, shapes and noise.
QImage avatarPicture(int index)
{
    QImage image(kSourceSide, kSourceSide, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient gradient(QPointF(kSourceSide * 0.4, kSourceSide * 0.35), kSourceSide * 0.8);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 250));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 180) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor::fromHsv((index * 53) % 360, 90, 230));
    painter.drawEllipse(QRectF(kSourceSide * 0.3, kSourceSide * 0.15, kSourceSide * 0.4, kSourceSide * 0.45));
    painter.end();
    quint32 seed = 2654435761u * static_cast<quint32>(index + 1);
    for (int y = 0; y < kSourceSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSourceSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28) - 8;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + noise, 0, 255), std::clamp(qGreen(pixel) + noise, 0, 255),
                           std::clamp(qBlue(pixel) + noise, 0, 255));
        }
    }
    return image;
}

// The cache folder of a list of people, written once.
struct AvatarFolder {
    QTemporaryDir dir;
    QStringList keys;
    bool ok = true;

    AvatarFolder()
    {
        const NetworkImageCache writer(dir.path());
        for (int i = 0; i < kAvatars; ++i) {
            const bool jpeg = i % 2 == 0;
            const QString key = QStringLiteral("https://api.example.test/avatars/%1.%2")
                                    .arg(i)
                                    .arg(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
            ok = ok && avatarPicture(i).save(writer.diskPath(key), jpeg ? "JPG" : "PNG", jpeg ? 85 : -1);
            keys.append(key);
        }
    }
};

QCoro::Task<void> showAvatar(NetworkImageCache* cache, QString key, int* shown, int* failed)
{
    NetworkImageRequest request{key, key, std::nullopt, kDecodeWidth};
    try {
        QCoro::Task<QPixmap> loading = cache->load(std::move(request));
        const QPixmap pixmap = co_await std::move(loading);
        if (pixmap.width() == kDecodeWidth)
            ++*shown;
        else
            ++*failed;
    } catch (...) {
        ++*failed;
    }
}

double g_uiMsPerAvatar = -1;

void AvatarsFromDisk(benchmark::State& state)
{
    AvatarFolder folder;
    if (!folder.ok) {
        state.SkipWithError("the avatars could not be written");
        return;
    }
    double uiMs = 0;
    double wallMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        // A fresh cache each round: nothing in memory, everything on disk.
        NetworkImageCache cache(folder.dir.path());
        int shown = 0;
        int failed = 0;
        std::vector<QCoro::Task<void>> loads;
        loads.reserve(kAvatars);
        QElapsedTimer wall;
        wall.start();
        const double before = threadCpuMs();
        for (const QString& key : folder.keys)
            loads.push_back(showAvatar(&cache, key, &shown, &failed));
        while (shown + failed < kAvatars)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double roundUiMs = threadCpuMs() - before;
        const double roundWallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        if (failed > 0) {
            state.SkipWithError("an avatar was not shown at the avatar size");
            return;
        }
        state.SetIterationTime(roundUiMs / 1e3);
        uiMs += roundUiMs;
        wallMs += roundWallMs;
        ++rounds;
    }
    g_uiMsPerAvatar = uiMs / rounds / kAvatars;
    state.counters["ui_ms_per_avatar"] = g_uiMsPerAvatar;
    state.counters["wall_ms_per_50"] = wallMs / rounds;
    state.SetLabel("target: under 0.2 ms on the UI thread");
}

BENCHMARK(AvatarsFromDisk)
    ->Name("AvatarsFromDisk/50x512px_at_40px_dpr2")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kCachedPictures = 10000;
constexpr double kEvictionTargetMs = 1.0;

// Answers every request with one PNG, on its own thread so that serving costs
// the UI thread nothing.
class PictureServer : public QObject {
public:
    explicit PictureServer(QByteArray png) : png_(std::move(png)) {}
    quint16 start()
    {
        server_ = new QTcpServer(this);
        server_->listen(QHostAddress::LocalHost);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    request_.clear();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_->serverPort();
    }

private:
    QByteArray png_;
    QByteArray request_;
    QTcpServer* server_ = nullptr;
};

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double g_evictionUiMs = -1;
double g_evictionWallMs = -1;

void WritePastAFullFolder(benchmark::State& state)
{
    const QByteArray picture = pngOf(avatarPicture(7).scaled(96, 96));
    QThread serving;
    PictureServer server(picture);
    server.moveToThread(&serving);
    serving.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        &server, [&] { return server.start(); }, Qt::BlockingQueuedConnection, &port);

    double uiMs = 0;
    double wallMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        qint64 total = 0;
        {
            const NetworkImageCache naming(folder.path(), 1024, 0);
            for (int i = 0; i < kCachedPictures; ++i) {
                QFile file(naming.diskPath(QStringLiteral("https://api.example.test/cached/%1.png").arg(i)));
                if (file.open(QIODevice::WriteOnly))
                    total += file.write(picture);
            }
        }
        NetworkImageCache cache(folder.path(), 64ll * 1024 * 1024, total);
        while (cache.diskWorkRunning())
            QThread::msleep(1);
        const QString url = QStringLiteral("http://127.0.0.1:%1/new-%2.png").arg(port).arg(rounds);
        state.ResumeTiming();

        int shown = 0;
        int failed = 0;
        const double before = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        QCoro::Task<void> task = showAvatar(&cache, url, &shown, &failed);
        while (shown + failed == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double roundUiMs = threadCpuMs() - before;
        while (cache.diskWorkRunning())
            QThread::yieldCurrentThread();
        const double roundWallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        if (failed > 0 || cache.diskBytes() > total || !QFile::exists(cache.diskPath(url))) {
            state.SkipWithError("the new picture was not shown, or the folder stayed over its budget");
            break;
        }
        state.SetIterationTime(roundUiMs / 1e3);
        uiMs += roundUiMs;
        wallMs += roundWallMs;
        ++rounds;
    }
    serving.quit();
    serving.wait();
    if (rounds > 0) {
        g_evictionUiMs = uiMs / rounds;
        g_evictionWallMs = wallMs / rounds;
        state.counters["ui_ms"] = g_evictionUiMs;
        state.counters["wall_ms_with_eviction"] = g_evictionWallMs;
    }
    state.SetLabel("target: under 1 ms on the UI thread");
}

BENCHMARK(WritePastAFullFolder)
    ->Name("WritePastAFullFolder/10000_pictures")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_uiMsPerAvatar >= 0) {
        std::printf("UI-thread time per avatar: %.4f ms (target: under %.1f ms on the UI thread) %s\n", g_uiMsPerAvatar,
                    kTargetMs, g_uiMsPerAvatar < kTargetMs ? "met" : "MISSED");
    }
    if (g_evictionUiMs >= 0) {
        std::printf("UI-thread time of a picture written past a full folder of %d: %.4f ms (target: under %.1f ms) %s; "
                    "with the eviction on a worker %.1f ms wall\n",
                    kCachedPictures, g_evictionUiMs, kEvictionTargetMs,
                    g_evictionUiMs < kEvictionTargetMs ? "met" : "MISSED", g_evictionWallMs);
    }
    return 0;
}
