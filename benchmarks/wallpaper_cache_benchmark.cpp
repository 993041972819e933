// The chat wallpaper cache's synchronous lookup, which views call on every
// build: `cachedFileFor` of a cached key among 1,000 records, the check of
// its file on the disk included. The median of several rounds is printed
// beside its bound of 20 µs a call.
//   build/bin/wallpaper_cache_benchmark
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

// Opens the cache once to learn its folder, lays out files and an index there by hand, opens it
// again to load them, then times the lookups. Exit code 0 means within the bound; 1 means over it
// or a failed set-up.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kRecords = 1000;
    constexpr int kCalls = 20000;
    constexpr double kBoundMicros = 20.0;

    QTemporaryDir folder;
    embedding::BinaryMessenger messenger;
    testing::MemorySecureStorage storage(&messenger);
    storage.values.insert(QString::fromLatin1(session_key::kUserId), QStringLiteral("bench-user"));
    storage.values.insert(QString::fromLatin1(session_key::kApiBaseUrl), QStringLiteral("http://127.0.0.1:1"));
    auto store = std::make_shared<SecureStore>(&messenger);
    ChatWallpaperCacheServices services;
    services.secureStore = store;
    services.endpoints =
        std::make_shared<TenantEndpointStore>(store, std::make_shared<HttpClient>(), nullptr, QString());
    // In microseconds and fixed, so the cache's clock stands still; divided by 1000 it is the
    // records' last access, which therefore never looks old.
    const qint64 now = 1'800'000'000'000'000;
    services.wallMicros = [now] { return now; };
    services.cacheFolder = [&folder] { return folder.path(); };
    ChatWallpaperCache cache(services);
    testing::runTask(cache.initialize());
    if (!cache.isReady()) {
        std::printf("the cache did not open\n");
        return 1;
    }

    QJsonObject files;
    for (int i = 0; i < kRecords; ++i) {
        const QString key = QStringLiteral("/api/files/bench-%1").arg(i);
        // The key holds slashes and can't be a file name itself, so its digest is used.
        const QString name = hexDigest256(key) + QStringLiteral(".img");
        QFile file(cache.scopeFolder() + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("\xFF\xD8\xFF\xE0");
        // The size matches the four bytes written to each file.
        files.insert(key, QJsonObject{{QStringLiteral("fileName"), name},
                                      {QStringLiteral("size"), 4},
                                      {QStringLiteral("lastAccessMs"), now / 1000}});
    }
    // Copied before the clearing, since the files and the index are laid out under this path
    // afterwards.
    const QString scopeFolder = cache.scopeFolder();
    testing::runTask(cache.clearOnce());
    QDir().mkpath(scopeFolder);
    // Writes each file again after the clearing, under the name its record holds, so that every
    // record has its file on the disk.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QFile file(scopeFolder + QLatin1Char('/') + it.value().toObject().value(QStringLiteral("fileName")).toString());
        if (file.open(QIODevice::WriteOnly))
            file.write("\xFF\xD8\xFF\xE0");
    }
    QFile index(scopeFolder + QStringLiteral("/index.json"));
    if (index.open(QIODevice::WriteOnly))
        index.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("files"), files}})
                        .toJson(QJsonDocument::Compact));
    // Closing flushes the index, which must be complete before the cache reads it in the next
    // step.
    index.close();
    testing::runTask(cache.initialize());
    // A record dropped on loading would make the measured table smaller than the one reported, so
    // the count has to match exactly.
    if (cache.files().size() != kRecords) {
        std::printf("the index held %lld records\n", static_cast<long long>(cache.files().size()));
        return 1;
    }

    // A full address with a query, while the record's key is the bare path: the lookup has to
    // bring one to the other, and that work is timed too.
    const QString wanted = QStringLiteral("https://cdn.example.com/api/files/bench-500?sig=1");
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        for (int i = 0; i < kCalls; ++i)
            found += cache.cachedFileFor(wanted).has_value();
        // Nanoseconds to microseconds, then per call: a round of 100 ms is 100,000 us, over 20,000
        // calls 5 us each.
        rounds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kCalls);
        // One miss spoils the round, as a miss may take a different path than the hit being
        // measured.
        if (found != kCalls) {
            std::printf("the lookup missed\n");
            return 1;
        }
    }
    // Seven rounds, so index 3 is the true middle and a single slow round does not move it.
    std::sort(rounds.begin(), rounds.end());
    const double median = rounds[rounds.size() / 2];
    std::printf("cachedFileFor among %d records: %.2f us a call (bound %.0f us, ratio %.2f)\n", kRecords, median,
                kBoundMicros, median / kBoundMicros);
    return median <= kBoundMicros ? 0 : 1;
}
