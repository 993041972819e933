/*
 * SetUp builds one endpoint store and one upload service, and the caches from makeCache share both
 * along with a single manual clock, so one advance moves stall timers, write delays and wall time
 * together. A test starts a download with startFetch, steers the server rules or the clock, and
 * reads the shared outcome after finish. Caches made in one test also share the support folder, so
 * a second cache can reopen what the first one wrote. TearDown uses the recorded caches and
 * fetches to end what still runs before the base world goes.
 */
#pragma once

// The attachment cache's test fixture: a chat world on the reference server,
// an upload service whose stall limit runs on the manual clock, caches in a
// support folder of the test's own, and fetches watched while they run.
#include "lib/app/app_lifecycle.h"
#include "lib/base/clock.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_client.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"
#include "tests/transport/repositories/chat_world.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quillo::testing {

using namespace std::chrono_literals;

// How a fetch that the test watches while it runs ended.
struct Fetched {
    // Set last, so once it is true the other two can be read. With both of them empty the fetch
    // ended without a result, as a cancelled or cleared download does.
    bool done = false;
    std::optional<CachedAttachment> entry;
    std::exception_ptr error;
};

// Both parameters are taken by value so that the coroutine frame owns them: startFetch returns at
// the first suspension, and a reference to its locals would dangle. An exception becomes part of
// the outcome instead of staying in a task nobody awaits.
inline QCoro::Task<void> watchFetch(QCoro::Task<std::optional<CachedAttachment>> task, std::shared_ptr<Fetched> outcome)
{
    try {
        outcome->entry = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("(none)");
    return describeError(error);
}

// The error must not be null, because rethrowing a null exception pointer is undefined; callers
// assert it first.
inline std::optional<HttpError> httpErrorOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError;
    } catch (...) {
        return std::nullopt;
    }
}

// The bytes run 3, 10, 17 and wrap at index 36, where 255 % 251 gives 4. They repeat only after
// 251 bytes, so shifted or cut content does not compare equal.
inline QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

inline QString contentName(const QString& id, const QString& extension = QStringLiteral(".bin"))
{
    return hexDigestOf(id) + extension;
}

class AttachmentCacheTest : public ChatWorldTest {
protected:
    static constexpr std::chrono::milliseconds kStallLimit = 5s;

    void SetUp() override
    {
        ChatWorldTest::SetUp();
        ASSERT_TRUE(support.isValid());
        endpoints = std::make_shared<TenantEndpointStore>(store, client, sessions, referenceDirectoryUrl().toString());
        UploadServiceOptions options;
        options.clock = clock;
        options.stallLimit = kStallLimit;
        uploads = std::make_shared<UploadService>(api, client, options);
    }

    void TearDown() override
    {
        // Clearing comes before the wait because it ends downloads a test left stalled. Their
        // stall limit would not run out by itself on a manual clock.
        for (const auto& cache : caches)
            runTask(cache->clear());
        EXPECT_TRUE(waitUntil(
            [this] { return std::all_of(fetches.begin(), fetches.end(), [](const auto& f) { return f->done; }); }));
        caches.clear();
        ChatWorldTest::TearDown();
    }

    // The default budget is far above what the tests store, so eviction needs a small budget
    // passed in.
    std::shared_ptr<AttachmentCache> makeCache(qint64 budget = 5368709120, AppLifecycleSource* source = nullptr)
    {
        AttachmentCacheOptions options;
        options.clock = clock;
        options.wallMicros = [this] { return wallStartMicros + clock->now().count(); };
        // The slash at the end matters: the cache's root is expected at this path followed
        // directly by "attachment_cache/".
        options.supportFolder = [this] { return support.path() + QStringLiteral("/"); };
        options.budgetBytes = budget;
        options.lifecycle = source ? source : &lifecycle;
        auto cache = std::make_shared<AttachmentCache>(uploads, store, endpoints, options);
        caches.push_back(cache);
        return cache;
    }
    // A cache opened for the signed-in account; its folders.
    AttachmentCacheFolders opened(const std::shared_ptr<AttachmentCache>& cache)
    {
        runTask(cache->ensureReady());
        EXPECT_TRUE(cache->isReady());
        return cache->folders().value_or(AttachmentCacheFolders());
    }
    // Lets the pending index write run and land on the disk.
    void flushPersist(const AttachmentCacheFolders& folders)
    {
        // With the old index gone, its return proves a new write; otherwise the wait would pass at
        // once. A write must already be pending when this is called.
        QFile::remove(folders.indexPath());
        clock->advance(AttachmentCache::kPersistDelay);
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folders.indexPath()); }));
    }

    QString storedFile(const QByteArray& bytes)
    {
        return runTask(uploads->uploadBytes(bytes, QStringLiteral("application/octet-stream"),
                                            QStringLiteral("data.bin"), QStringLiteral("MESSAGE")))
            .id;
    }
    void bendDownload(const QString& fileId, QJsonObject rule)
    {
        // These inserts replace a method or path already in the rule, so it bends just the storage
        // GET of this file.
        rule.insert(QStringLiteral("method"), QStringLiteral("GET"));
        rule.insert(QStringLiteral("path"), QStringLiteral("/files/") + fileId);
        admin.addRule(scope, rule);
    }
    // Headers and `afterBytes` bytes, then silence; a download that shows
    // that many bytes is running.
    void stallDownload(const QString& fileId, int afterBytes = 1)
    {
        bendDownload(fileId, QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")},
                                         {QStringLiteral("afterBytes"), afterBytes}});
    }
    // Finished storage GETs of the file (a held one is logged once it ends).
    int downloadsOf(const QString& fileId)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/files/") + fileId))
            count += entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("GET");
        return count;
    }
    // Stronger than downloading, which is already true while 0 bytes have arrived.
    bool receiving(const std::shared_ptr<AttachmentCache>& cache, const QString& id)
    {
        return cache->transferStateOf(id).receivedBytes >= 1;
    }

    static AttachmentDownloadRequest requestFor(const QString& id, std::optional<qint64> size = std::nullopt)
    {
        AttachmentDownloadRequest request;
        request.attachmentId = id;
        request.originalName = QStringLiteral("data.bin");
        request.mimeType = QStringLiteral("application/octet-stream");
        request.sizeBytes = size;
        return request;
    }
    std::shared_ptr<Fetched> startFetch(const std::shared_ptr<AttachmentCache>& cache,
                                        const AttachmentDownloadRequest& request, AttachmentCachePriority priority)
    {
        auto outcome = std::make_shared<Fetched>();
        // Recorded before the fetch starts, so TearDown waits for it even if the test returns
        // early.
        fetches.push_back(outcome);
        running.push_back(watchFetch(cache->fetch(request, priority), outcome));
        return outcome;
    }
    void finish(const std::shared_ptr<Fetched>& outcome)
    {
        // A failed assertion here leaves only this helper, so the test itself goes on.
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 15s));
    }
    bool downloading(const std::shared_ptr<AttachmentCache>& cache, const QString& id)
    {
        return cache->transferStateOf(id).status == AttachmentCacheTransferStatus::downloading;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const qint64 wallStartMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    // Declared before the caches, so the folder is deleted after them.
    QTemporaryDir support;
    ScriptedLifecycleSource lifecycle;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<UploadService> uploads;
    std::vector<std::shared_ptr<AttachmentCache>> caches;
    std::vector<std::shared_ptr<Fetched>> fetches;
    std::vector<QCoro::Task<void>> running;
};

}  // namespace quillo::testing
