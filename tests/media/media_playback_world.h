#pragma once

// A signed-in client with the real file transfer service and an attachment
// cache in a temporary folder, on the fixture's manual clock and a scripted
// lifecycle; files stored on the reference server's storage and its rules
// that bend their downloads; audio and videos made at test time.
#include "lib/app/app_lifecycle.h"
#include "lib/base/clock.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/mpv_library.h"
#include "lib/media/upload_service.h"
#include "lib/models/chat_message.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/media/fixture_videos.h"
#include "tests/media/media_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"
#include "tests/transport/repositories/chat_world.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>

namespace quillo::testing {

// An AAC audio file in an MP4 of a sine tone at `path`; false when it could
// not be made.
inline bool makeTestAudio(const QString& path, double seconds)
{
    const QByteArray source =
        QStringLiteral("av://lavfi:sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds).toUtf8();
    return encodeTestMedia(path, source, {{"oac", "aac"}, {"vid", "no"}});
}

class MediaPlaybackTest : public ChatWorldTest {
protected:
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        ASSERT_TRUE(support.isValid());
        ASSERT_TRUE(media.isValid());
        endpoints = std::make_shared<TenantEndpointStore>(store, client, sessions, referenceDirectoryUrl().toString());
        UploadServiceOptions options;
        options.clock = clock;
        uploads = std::make_shared<UploadService>(api, client, options);
        AttachmentCacheOptions cacheOptions;
        cacheOptions.clock = clock;
        cacheOptions.wallMicros = [this] { return wallStartMicros + clock->now().count(); };
        cacheOptions.supportFolder = [this] { return support.path() + QStringLiteral("/"); };
        cacheOptions.lifecycle = &lifecycle;
        cache = std::make_shared<AttachmentCache>(uploads, store, endpoints, cacheOptions);
        runTask(cache->ensureReady());
    }
    void TearDown() override
    {
        if (cache)
            runTask(cache->clear());
        cache.reset();
        ChatWorldTest::TearDown();
    }

    // A file on the server's storage; its id.
    QString storedFile(const QByteArray& bytes, const QString& name, const QString& mimeType)
    {
        return runTask(uploads->uploadBytes(bytes, mimeType, name, QStringLiteral("MESSAGE"))).id;
    }
    QString storedFileFrom(const QString& path, const QString& mimeType)
    {
        return storedFile(readFile(path), QFileInfo(path).fileName(), mimeType);
    }
    void bendDownload(const QString& fileId, QJsonObject rule)
    {
        rule.insert(QStringLiteral("method"), QStringLiteral("GET"));
        rule.insert(QStringLiteral("path"), QStringLiteral("/files/") + fileId);
        admin.addRule(scope, rule);
    }
    // Headers and `afterBytes` bytes, then silence until the test ends.
    void stallDownload(const QString& fileId, int afterBytes)
    {
        bendDownload(fileId, QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")},
                                         {QStringLiteral("afterBytes"), afterBytes}});
    }
    int downloadsOf(const QString& fileId)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/files/") + fileId))
            count += entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("GET");
        return count;
    }
    // Puts bytes in place of the cached file (a damaged copy).
    void damageCachedFile(const QString& id)
    {
        const std::optional<CachedAttachment> entry = cache->cachedEntry(id);
        ASSERT_TRUE(entry);
        QFile file(entry->path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        file.seek(0);
        file.write(QByteArray(int(size), 'x'));
    }
    static ChatMessage attachmentMessage(const QString& id, const QString& type, const QString& mimeType,
                                         std::optional<QString> url = std::nullopt)
    {
        ChatMessage::Fields fields;
        fields.id = QStringLiteral("m-") + id;
        fields.type = type;
        fields.setAttachmentId(id);
        fields.setMimeType(mimeType);
        fields.setMediaUrl(url);
        fields.setFileName(QStringLiteral("file"));
        return ChatMessage(fields);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const qint64 wallStartMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    QTemporaryDir support;
    QTemporaryDir media;
    ScriptedLifecycleSource lifecycle;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<AttachmentCache> cache;
    LogCapture logs;
};

}  // namespace quillo::testing
