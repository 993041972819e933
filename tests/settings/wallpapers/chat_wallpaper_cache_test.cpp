// The chat wallpaper cache against the reference server's file storage and
// real files in a temporary cache folder: the downloads with their image
// checks, keys, failures and single flight, the last-access refresh, the
// budget, discards, the entries recorded before the index loads, and the
// clear at sign-out.
#include "lib/base/clock.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"
#include "tests/transport/repositories/chat_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// Outcome of one request that a test doesn't wait for. An empty file means either still running or
// finished without a file, so done has to be read first.
struct Requested {
    bool done = false;
    std::optional<QString> file;
};

// Both parameters are taken by value, so the coroutine itself keeps the outcome alive while it is
// suspended. The file is set before done, so whoever sees done can read the file.
QCoro::Task<void> watch(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Requested> outcome)
{
    outcome->file = co_await std::move(task);
    outcome->done = true;
}

// Filler bytes behind the JPEG marker FF D8 FF. The size must be at least 3, because the marker is
// written to indexes 0 to 2.
QByteArray jpegOf(qsizetype size)
{
    QByteArray bytes(size, 'j');
    bytes[0] = '\xFF';
    bytes[1] = '\xD8';
    bytes[2] = '\xFF';
    return bytes;
}

// A file that can't be opened reads as empty, the same as an empty file. Tests that need the
// difference check for existence separately.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class ChatWallpaperCacheTest : public ChatWorldTest {
protected:
    // The base class goes first because the services built here use its store, client, sessions
    // and api. A failed assertion leaves before the cache exists, yet TearDown still runs, hence
    // the null check there.
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        endpoints = std::make_shared<TenantEndpointStore>(store, client, sessions, referenceDirectoryUrl().toString());
        UploadServiceOptions options;
        options.clock = clock;
        uploads = std::make_shared<UploadService>(api, client, options);
        cache = makeCache();
    }

    // Clearing first ends downloads still in flight, so the wait for started requests can finish.
    // The cache is dropped before the base class takes down what it was built on.
    void TearDown() override
    {
        if (cache)
            runTask(cache->clearOnce());
        EXPECT_TRUE(waitUntil(
            [this] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->done; }); }));
        cache.reset();
        ChatWorldTest::TearDown();
    }

    // Without an argument the cache uses the signed-in account's store. Caches made here share one
    // folder, so a second instance can load what the first one wrote.
    std::shared_ptr<ChatWallpaperCache> makeCache(std::shared_ptr<SecureStore> secure = nullptr)
    {
        ChatWallpaperCacheServices services;
        services.uploads = uploads;
        services.secureStore = secure ? secure : store;
        services.endpoints = endpoints;
        // Wall time moves only when a test advances the manual clock. Both terms are microseconds:
        // 30 s of advance adds 30'000'000, which the index shows as 30'000 ms.
        services.wallMicros = [this] { return wallStart + clock->now().count(); };
        services.cacheFolder = [this] { return folder.path(); };
        auto made = std::make_shared<ChatWallpaperCache>(services);
        // Tags the cache's own downloads with this test's scope, the value that downloadsOf and
        // bendDownload hand to the server's admin calls.
        made->downloadClient().setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        return made;
    }

    QString root() const { return folder.path() + QStringLiteral("/chat_wallpapers"); }
    QString indexPath() const { return cache->scopeFolder() + QStringLiteral("/index.json"); }
    // Parsed anew from disk at every call, so it shows what has been written and not what the
    // cache holds in memory. A missing file gives an empty object.
    QJsonObject index() const { return QJsonDocument::fromJson(readAll(indexPath())).object(); }

    // Labels any body as image/jpeg, including the PNG and the plain text. A differing verdict on
    // them therefore comes from the bytes, not from the declared type.
    QString stored(const QByteArray& bytes)
    {
        return runTask(uploads->uploadBytes(bytes, QStringLiteral("image/jpeg"), QStringLiteral("w.jpg"),
                                            QStringLiteral("MESSAGE")))
            .id;
    }
    static QString keyOf(const QString& id) { return QStringLiteral("/api/files/") + id; }

    // Counts GETs alone, so a request to the same path with another method doesn't distort the
    // number of downloads.
    int downloadsOf(const QString& id)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/files/") + id))
            count += entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("GET");
        return count;
    }
    // Method and path are inserted last and so win over the same names in the given rule.
    // Downloads of this one id are affected, its upload is not.
    void bendDownload(const QString& id, QJsonObject rule)
    {
        rule.insert(QStringLiteral("method"), QStringLiteral("GET"));
        rule.insert(QStringLiteral("path"), QStringLiteral("/files/") + id);
        admin.addRule(scope, rule);
    }
    // Returns without waiting for the result. QCoro tasks run at once up to their first
    // suspension, so two calls in a row give overlapping requests. The outcome is also kept in the
    // fixture so that TearDown can wait for it.
    std::shared_ptr<Requested> start(const QString& url)
    {
        auto outcome = std::make_shared<Requested>();
        outcomes.push_back(outcome);
        running.push_back(watch(cache->requestForeground(url), outcome));
        return outcome;
    }
    std::optional<QString> request(const QString& url) { return runTask(cache->requestForeground(url)); }

    // Members are destroyed in reverse order, so the cache goes before the folder and the clock
    // that its callbacks read through the fixture.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const qint64 wallStart = 1'800'000'000'000'000;
    QTemporaryDir folder;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<ChatWallpaperCache> cache;
    std::vector<std::shared_ptr<Requested>> outcomes;
    std::vector<QCoro::Task<void>> running;
};

}  // namespace

TEST_F(ChatWallpaperCacheTest, KeepsOnlyImagesOfAtMostTenMebibytes)
{
    struct Case {
        const char* name;
        QByteArray body;
        const char* failure;  // none: stored
    };
    // The limit is inclusive: 10 × 1024 × 1024 = 10'485'760 bytes pass and 10'485'761 fail. The
    // three-byte case shows that a complete JPEG marker with nothing behind it isn't accepted,
    // while a 12-byte PNG is.
    const QList<Case> cases = {
        {"3 JPEG bytes", QByteArray("\xFF\xD8\xFF", 3), "Downloaded wallpaper is not an image"},
        {"exactly 10 MiB", jpegOf(10'485'760), nullptr},
        {"one byte more", jpegOf(10'485'761), "Downloaded wallpaper exceeds 10 MB"},
        {"PNG", QByteArray("\x89PNG\r\n\x1A\nrest", 12), nullptr},
        {"plain text", QByteArray("hello world"), "Downloaded wallpaper is not an image"},
    };
    for (const auto& c : cases) {
        const QString id = stored(c.body);
        // A fresh capture per case, so a line logged for an earlier case can't satisfy this one.
        LogCapture log;
        const std::optional<QString> file = request(keyOf(id));
        if (c.failure) {
            EXPECT_FALSE(file) << c.name;
            EXPECT_TRUE(log.contains(QStringLiteral("[ChatWallpaperCache] download failed ") + keyOf(id) +
                                     QStringLiteral(": ") + QString::fromLatin1(c.failure)))
                << c.name << log.lines().join('\n').toStdString();
            EXPECT_FALSE(cache->files().contains(keyOf(id))) << c.name;
            continue;
        }
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(readAll(*file), c.body) << c.name;
        // The name is the digest of the key, not of the content, so different URLs for one key
        // lead to the same file.
        EXPECT_EQ(QFileInfo(*file).fileName(), hexDigest256(keyOf(id)) + QStringLiteral(".img")) << c.name;
        // Read without calling persistIndex first: the record has to be on disk by the time the
        // request has finished.
        const QJsonObject record = index().value(QStringLiteral("files")).toObject().value(keyOf(id)).toObject();
        EXPECT_EQ(record.value(QStringLiteral("size")).toInteger(), c.body.size()) << c.name;
    }
    // No temporary file is left behind.
    EXPECT_TRUE(QDir(cache->scopeFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(ChatWallpaperCacheTest, OneFileAndOneGetPerKey)
{
    const QString id = stored(jpegOf(64));
    const QString absolute = QStringLiteral("https://cdn.example.com/api/files/") + id + QStringLiteral("?sig=abc");
    // Two spellings of one key overlap here, so the second has to join the running download. The
    // later request and the lookup are answered from the stored file, which leaves one GET in
    // total.
    auto first = start(absolute);
    auto second = start(keyOf(id));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->file);
    EXPECT_EQ(first->file, second->file);
    EXPECT_EQ(request(absolute), first->file);
    EXPECT_EQ(cache->cachedFileFor(keyOf(id)), first->file);
    EXPECT_EQ(downloadsOf(id), 1);
}

TEST_F(ChatWallpaperCacheTest, FailuresAnswerNoneAndLogWithoutTheSignature)
{
    LogCapture log;
    // A key that names no stored file is never fetched, each time.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(request(QStringLiteral("https://images.example.com/sky.png?x=1")));
    // For a foreign URL the line keeps host and path but drops ?x=1. Two matching lines show that
    // the second attempt was refused anew and not silently answered from the first.
    EXPECT_EQ(
        log.startingWith(QStringLiteral("[ChatWallpaperCache] download failed https://images.example.com/sky.png: "
                                        "Unsupported wallpaper image path"))
            .size(),
        2);
    for (const int status : {404, 500}) {
        const QString id = stored(jpegOf(16));
        // The rule has to be used up by the first GET, since the repeated request below must
        // succeed. The expected two downloads are one failed and one good.
        bendDownload(id, QJsonObject{{QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), status}}}});
        log.clear();
        EXPECT_FALSE(request(keyOf(id))) << status;
        const QStringList lines = log.startingWith(QStringLiteral("[ChatWallpaperCache] download failed "));
        ASSERT_EQ(lines.size(), 1) << status;
        EXPECT_EQ(lines[0],
                  QStringLiteral("[ChatWallpaperCache] download failed %1: HTTP status %2").arg(keyOf(id)).arg(status));
        EXPECT_FALSE(lines[0].contains(QLatin1Char('?'))) << "no signed URL in the line";
        // A failed download leaves no record; asking again fetches again.
        EXPECT_TRUE(request(keyOf(id))) << status;
        EXPECT_EQ(downloadsOf(id), 2) << status;
    }
}

TEST_F(ChatWallpaperCacheTest, RefreshesTheLastAccessOnlyAfterThirtySeconds)
{
    const QString id = stored(jpegOf(32));
    ASSERT_TRUE(request(keyOf(id)));
    const auto lastAccess = [&] {
        return index()
            .value(QStringLiteral("files"))
            .toObject()
            .value(keyOf(id))
            .toObject()
            .value(QStringLiteral("lastAccessMs"))
            .toInteger();
    };
    const qint64 storedAt = lastAccess();
    EXPECT_EQ(storedAt, wallStart / 1000);
    // Just under the threshold: the lookup finds the file but leaves the time alone. Forcing a
    // write afterwards rules out that the index is merely late, and the record in memory is
    // checked as well.
    clock->advance(29'900ms);
    EXPECT_TRUE(cache->cachedFileFor(keyOf(id)));
    runTask(cache->persistIndex());
    EXPECT_EQ(lastAccess(), storedAt);
    EXPECT_EQ(cache->files().value(keyOf(id)).lastAccessMicros, wallStart);
    // Brings the age to exactly 30'000 ms, so the threshold itself already counts as due.
    clock->advance(100ms);
    // With the index removed, its return proves that the lookup caused a write by itself. That
    // write finishes after the lookup returns, hence the wait.
    QFile::remove(indexPath());
    EXPECT_TRUE(cache->cachedFileFor(keyOf(id)));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(indexPath()); }));
    EXPECT_EQ(lastAccess(), storedAt + 30'000);

    // A file gone from the disk drops its record at the lookup.
    QFile::remove(cache->scopeFolder() + QLatin1Char('/') + hexDigest256(keyOf(id)) + QStringLiteral(".img"));
    EXPECT_FALSE(cache->cachedFileFor(keyOf(id)));
    ASSERT_TRUE(waitUntil([&] { return !index().value(QStringLiteral("files")).toObject().contains(keyOf(id)); }));
}

// The 128 records add up to 134'217'728 bytes, which still fits. One more MiB goes over by a
// single record, so exactly the oldest, old0, has to leave.
TEST_F(ChatWallpaperCacheTest, EvictsTheLeastRecentlyUsedDownToTheBudget)
{
    runTask(cache->initialize());
    ASSERT_TRUE(cache->isReady());
    const QString scopeFolder = cache->scopeFolder();
    // 128 records of 1 MiB each, the oldest being a conversation's wallpaper.
    QJsonObject files;
    // The records claim 1 MiB each while the files written below hold 8 bytes, so the budget is
    // reckoned from the recorded sizes. Access times run from 1000 to 1127 ms, which makes old0
    // the oldest.
    for (int i = 0; i < 128; ++i) {
        const QString key = QStringLiteral("/api/files/old%1").arg(i);
        const QString name = hexDigest256(key) + QStringLiteral(".img");
        files.insert(key, QJsonObject{{QStringLiteral("fileName"), name},
                                      {QStringLiteral("size"), 1'048'576},
                                      {QStringLiteral("lastAccessMs"), 1000 + i}});
    }
    const QJsonObject conversations{
        {QStringLiteral("c1"), QJsonObject{{QStringLiteral("wallpaperId"), QStringLiteral("w")},
                                           {QStringLiteral("wallpaperUrl"), QStringLiteral("/api/files/old0")}}}};
    // Resets the cache so that the next initialize reads the hand-written index. It also deletes
    // the folder, so the folder path was saved earlier and the files are created afterwards.
    runTask(cache->clearOnce());
    ASSERT_TRUE(QDir().mkpath(scopeFolder));
    for (int i = 0; i < 128; ++i) {
        const QString key = QStringLiteral("/api/files/old%1").arg(i);
        QFile file(scopeFolder + QLatin1Char('/') + hexDigest256(key) + QStringLiteral(".img"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(8));
    }
    QFile indexFile(scopeFolder + QStringLiteral("/index.json"));
    ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly));
    indexFile.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                              {QStringLiteral("conversations"), conversations},
                                              {QStringLiteral("files"), files}})
                        .toJson());
    // QFile buffers its writes, and this object lives until the end of the test. Without the
    // close, initialize could read an incomplete index.
    indexFile.close();
    runTask(cache->initialize());
    ASSERT_EQ(cache->files().size(), 128);

    const QString id = stored(jpegOf(1'048'576));
    ASSERT_TRUE(request(keyOf(id)));
    EXPECT_EQ(cache->files().size(), 128);
    EXPECT_TRUE(cache->files().contains(keyOf(id)));
    EXPECT_FALSE(cache->files().contains(QStringLiteral("/api/files/old0")));
    EXPECT_TRUE(cache->files().contains(QStringLiteral("/api/files/old1")));
    EXPECT_FALSE(QFileInfo::exists(scopeFolder + QLatin1Char('/') + hexDigest256(QStringLiteral("/api/files/old0")) +
                                   QStringLiteral(".img")));
    // Eviction removes the file and its record, but the conversation keeps its wallpaper URL.
    // Being in use by a conversation didn't protect the file either.
    EXPECT_EQ(cache->entryFor(QStringLiteral("c1"))->wallpaperUrl, QStringLiteral("/api/files/old0"));
    EXPECT_EQ(index().value(QStringLiteral("files")).toObject().size(), 128);
}

TEST_F(ChatWallpaperCacheTest, ADiscardRacingANewDownloadEndsWithTheNewFile)
{
    const QString id = stored(jpegOf(40));
    const std::optional<QString> first = request(keyOf(id));
    ASSERT_TRUE(first);
    // The discard is started but not awaited, so the new request begins while it may still be
    // under way.
    auto discard = cache->discardFile(keyOf(id));
    auto again = start(keyOf(id));
    runTask(std::move(discard));
    ASSERT_TRUE(waitUntil([&] { return again->done; }));
    // The path depends on the key alone and is the same for the old and the new file. The proof of
    // a fresh download is the count of two GETs below.
    ASSERT_EQ(again->file, first);
    EXPECT_EQ(readAll(*again->file), jpegOf(40));
    EXPECT_TRUE(QDir(cache->scopeFolder()).entryList({QStringLiteral("*.discard")}, QDir::Files).isEmpty());
    EXPECT_EQ(downloadsOf(id), 2);
}

TEST_F(ChatWallpaperCacheTest, EntriesRecordedBeforeTheIndexLoadsAreLaidOverIt)
{
    runTask(cache->initialize());
    cache->rememberConversationWallpaper(
        {QStringLiteral("gone"), QStringLiteral("w1"), QStringLiteral("/api/files/a")});
    cache->rememberConversationWallpaper(
        {QStringLiteral("kept"), QStringLiteral("w2"), QStringLiteral("/api/files/b")});
    runTask(cache->persistIndex());
    const QString scopeFolder = cache->scopeFolder();
    const QByteArray text = readAll(indexPath());
    ASSERT_FALSE(text.isEmpty());

    // A new process over the same folder: a removal arrives before the load.
    auto next = makeCache();
    // Nothing is loaded yet, so the removal must be remembered and applied after the load, or the
    // entry would return from disk. The padded id also has to match "gone".
    next->forgetConversation(QStringLiteral(" gone "));
    next->rememberTenantBackground(QStringLiteral("https://h/api/files/bg?s=1"));
    runTask(next->initialize());
    ASSERT_TRUE(next->isReady());
    EXPECT_FALSE(next->entryFor(QStringLiteral("gone")));
    EXPECT_EQ(next->entryFor(QStringLiteral("kept"))->wallpaperId, QStringLiteral("w2"));
    EXPECT_EQ(next->tenantBackgroundUrl(), QStringLiteral("/api/files/bg"));
    // Writes the merged state and reads it back, so the removal and the new background are shown
    // to reach the disk and not just memory.
    runTask(next->persistIndex());
    const QJsonObject written = QJsonDocument::fromJson(readAll(scopeFolder + QStringLiteral("/index.json"))).object();
    EXPECT_FALSE(written.value(QStringLiteral("conversations")).toObject().contains(QStringLiteral("gone")));
    EXPECT_EQ(written.value(QStringLiteral("tenantChatBackground")).toObject().value(QStringLiteral("url")),
              QStringLiteral("/api/files/bg"));
}

TEST_F(ChatWallpaperCacheTest, SigningOutCancelsTheStalledDownloadAndDeletesEverything)
{
    const QString id = stored(jpegOf(4096));
    // The server sends one of 4096 bytes and then holds the rest, so the download can't finish by
    // itself during the test.
    bendDownload(id,
                 QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")}, {QStringLiteral("afterBytes"), 1}});
    LogCapture log;
    auto first = start(keyOf(id));
    auto second = start(keyOf(id));
    // The signed URL is known: the GET is on its way and the server holds it.
    ASSERT_TRUE(waitUntil([&] { return uploads->cachedSignedUrlIds().contains(id); }));
    EXPECT_EQ(cache->currentDownload(), keyOf(id));
    // Makes the later check meaningful: the folder exists now, so its absence afterwards is the
    // work of the clear.
    ASSERT_TRUE(QFileInfo::exists(root()));
    runTask(cache->clearOnce());
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    // Both waiting callers are released with no file instead of hanging, and a cancelled download
    // isn't logged as a failed one.
    EXPECT_FALSE(first->file);
    EXPECT_FALSE(second->file);
    EXPECT_TRUE(log.startingWith(QStringLiteral("[ChatWallpaperCache] download failed")).isEmpty())
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_FALSE(cache->isReady());

    // The next account gets its own folder.
    signInAs(world.addUsers({QStringLiteral("Other")}).value(0));
    runTask(cache->initialize());
    ASSERT_TRUE(cache->isReady());
    EXPECT_TRUE(QFileInfo::exists(cache->scopeFolder()));
}

TEST_F(ChatWallpaperCacheTest, WithoutAUserIdNothingIsCachedOrWritten)
{
    // The messenger is declared first because the storage and the store hold pointers to it.
    // Locals are destroyed in reverse order, so it outlives them.
    embedding::BinaryMessenger emptyMessenger;
    MemorySecureStorage emptyStorage{&emptyMessenger};
    auto empty = std::make_shared<SecureStore>(&emptyMessenger);
    auto anonymous = makeCache(empty);
    // Uploaded through the signed-in service, so the file does exist on the server. The empty
    // answer comes from the missing user id, and the count of zero shows that no GET was sent.
    const QString id = stored(jpegOf(16));
    EXPECT_FALSE(runTask(anonymous->requestForeground(keyOf(id))));
    anonymous->rememberConversationWallpaper({QStringLiteral("c"), QStringLiteral("w"), keyOf(id)});
    runTask(anonymous->persistIndex());
    EXPECT_FALSE(anonymous->isReady());
    // The fixture's own cache shares this folder but hasn't been used in this test, so a folder
    // found here would come from the anonymous one.
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_EQ(downloadsOf(id), 0);
}
