// Files entering the attachment cache without a download (adopted uploads,
// imported local files, thumbnails and their aliases) and the download
// service of file messages: states, downloads on demand, download markers,
// copies saved into a temporary Downloads folder, the sign-out reset, and
// opening files (asking first for what may run code) through a scripted
// system opener. Against the reference server's storage and real files.
#include "lib/app/app_lifecycle.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/downloads_folder_saver.h"
#include "lib/media/file_opener.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/upload_service.h"
#include "lib/models/attachment_upload_job.h"
#include "lib/session/tenant_endpoint_store.h"
#include "tests/media/media_files.h"
#include "tests/support/held_thread_pool.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"
#include "tests/transport/repositories/chat_world.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// The byte at i is (i * 11 + 5) % 251, so the run starts 5, 16, 27; i = 22 gives 247 and i = 23
// wraps to 7. It repeats after 251 bytes, a length that does not divide power-of-two chunks, so a
// chunk that is lost, doubled or swapped changes the content. Equal sizes give equal bytes, and a
// shorter pattern is the start of a longer one.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 11 + 5) % 251);
    return bytes;
}

// Dialogs that answer with `answer` and record what they asked.
class ScriptedDialogs : public DialogHooks {
public:
    // A test that leaves this alone declines the dialog, so a file that unexpectedly asks also
    // stays unopened.
    bool answer = false;
    QList<ConfirmDialogRequest> asked;

    // Answers without suspending, so the code that asked goes on in the same turn. The request is
    // recorded before the answer is given, which lets a test count questions that were declined.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked << request;
        co_return answer;
    }
    // Info dialogs are dismissed at once and leave no record; `asked` counts confirmations alone.
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// Fixture with a real upload service, cache and download service on top of the test server, a
// clock moved by hand and two temporary folders. The dialog, toast and opener hooks are
// process-wide and point into this object, so SetUp installs them and TearDown must take them out
// again.
class AttachmentFilesTest : public ChatWorldTest {
protected:
    void SetUp() override
    {
        // The base goes first: the store, client, sessions and api it provides are handed to the
        // objects built below.
        ChatWorldTest::SetUp();
        ASSERT_TRUE(support.isValid() && home.isValid());
        // The same manual clock goes to the app, the upload service and the cache, so that one
        // advance() moves them all together.
        setAppClock(clock);
        endpoints = std::make_shared<TenantEndpointStore>(store, client, sessions, referenceDirectoryUrl().toString());
        DownloadsFolderOptions folders;
        // The folder is read when the saver asks for it, not when the saver is built. A test can
        // therefore assign `downloadsFolder` later, or empty it to stand for a system without a
        // Downloads folder.
        folders.downloadsFolder = [this] { return downloadsFolder; };
        folders.documentsFolder = [this] { return documents(); };
        UploadServiceOptions options;
        options.clock = clock;
        options.stallLimit = 30s;
        options.downloadsSaver = std::make_shared<DownloadsFolderSaver>(folders);
        uploads = std::make_shared<UploadService>(api, client, options);

        AttachmentCacheOptions cacheOptions;
        cacheOptions.clock = clock;
        // Wall time is a fixed start plus the manual clock's count in microseconds. Two access
        // times then differ by exactly what the test advanced: 31 s gives 31'000'000.
        cacheOptions.wallMicros = [this] { return wallStartMicros + clock->now().count(); };
        cacheOptions.supportFolder = [this] { return support.path() + QStringLiteral("/"); };
        cacheOptions.lifecycle = &lifecycle;
        cache = std::make_shared<AttachmentCache>(uploads, store, endpoints, cacheOptions);
        AttachmentDownloadServiceOptions serviceOptions;
        serviceOptions.documentsFolder = [this] { return documents(); };
        // The service works on the same cache object the tests use directly, so a change made
        // through one shows through the other.
        service = std::make_shared<AttachmentDownloadService>(uploads, cache, serviceOptions);
        // saveMessageAttachment and openFileFromBubble take no service argument and find it
        // through the locator, so both singletons must be registered before a test calls them.
        ServiceLocator::instance().registerSingleton<AttachmentCache>(cache);
        ServiceLocator::instance().registerSingleton<AttachmentDownloadService>(service);

        // Toast and dialog texts are compared literally, so the language is pinned here; tests
        // that check Chinese switch it themselves.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        setDialogHooks(&dialogs);
        // Clears what an earlier test left in the shared controller before this test's recorder is
        // attached.
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // The opener logs the URL even when it is told to fail, so `opened` counts attempts. The
        // function it replaces is kept for TearDown.
        previousOpener = setSystemUrlOpener([this](const QUrl& url) {
            opened << url;
            return openerSucceeds;
        });
        // The cache's folders are dereferenced just below, so its start-up has to be finished
        // first.
        runTask(cache->ensureReady());
        ASSERT_TRUE(cache->isReady());
        folders_ = *cache->folders();
    }

    // Takes things down in the reverse direction: the cache's work first, then the tasks still
    // running, then the global hooks, and the base fixture last.
    void TearDown() override
    {
        runTask(cache->clear());
        // Coroutines begun with start() or startVoid() use the services, dialogs and toasts of
        // this object, so they must have ended before those go. EXPECT rather than ASSERT lets the
        // hooks below be removed even if one hangs for 15 s. With no tasks the condition holds at
        // once.
        EXPECT_TRUE(
            waitUntil([this] { return std::all_of(done.begin(), done.end(), [](auto& d) { return *d; }); }, 15s));
        // From here on the process-wide hooks stop pointing at members that are about to be
        // destroyed.
        setSystemUrlOpener(previousOpener);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setDialogHooks(nullptr);
        ServiceLocator::instance().unregister<AttachmentDownloadService>();
        ServiceLocator::instance().unregister<AttachmentCache>();
        setAppClock(nullptr);
        ChatWorldTest::TearDown();
    }

    // Names the folder without creating it.
    QString documents() const { return home.path() + QStringLiteral("/Documents"); }

    // Uploads through the upload service and not through the cache, so the file exists on the
    // server while the cache knows nothing of it. That is the starting point for tests that need a
    // real download.
    QString storedFile(const QByteArray& bytes)
    {
        return runTask(uploads->uploadBytes(bytes, QStringLiteral("application/octet-stream"),
                                            QStringLiteral("data.bin"), QStringLiteral("MESSAGE")))
            .id;
    }
    // Adds the method and path to the caller's rule, so the fault hits downloads of this one file
    // and leaves other files alone. Such a rule is used up by one request: after a 500 or a stall
    // the next download of the same id gets through.
    void bendDownload(const QString& fileId, QJsonObject rule)
    {
        rule.insert(QStringLiteral("method"), QStringLiteral("GET"));
        rule.insert(QStringLiteral("path"), QStringLiteral("/files/") + fileId);
        admin.addRule(scope, rule);
    }
    // The server sends one byte and then holds the response. Tests wait for receivedBytes >= 1 to
    // know that the download is truly under way, and must end it themselves by a cancel or a
    // reset.
    void stallDownload(const QString& fileId)
    {
        bendDownload(
            fileId, QJsonObject{{QStringLiteral("fault"), QStringLiteral("stall")}, {QStringLiteral("afterBytes"), 1}});
    }
    // Counts finished GET requests from the server's log, adding 1 for each match. A request the
    // server is still holding is not counted yet, which is why the stall test expects 0 while its
    // download runs.
    int downloadsOf(const QString& fileId)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/files/") + fileId))
            count += entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("GET");
        return count;
    }

    // Builds the message locally, without sending it. The message id gets an "m-" prefix so that
    // it differs from the attachment id, which is the key for cache and download states. `size` is
    // what the message promises and may differ from the real file.
    static ChatMessage fileMessage(const QString& id, const QString& name, qint64 size,
                                   const QString& mimeType = QStringLiteral("application/octet-stream"))
    {
        ChatMessage::Fields fields;
        fields.id = QStringLiteral("m-") + id;
        fields.type = QStringLiteral("FILE");
        fields.setAttachmentId(id);
        fields.setFileName(name);
        fields.setFileSize(size);
        fields.setMimeType(mimeType);
        return ChatMessage(fields);
    }
    // A file message whose file is on the server and already in the cache.
    ChatMessage cachedMessage(const QString& name, const QByteArray& bytes)
    {
        // A new upload gives a new id each time, so two messages with the same file name are still
        // two separate attachments.
        const QString id = storedFile(bytes);
        AttachmentSendRequest request;
        request.fileName = name;
        // With the bytes in the request the cache has its source at hand and fills its entry
        // without a GET, so download counts stay untouched.
        request.data = bytes;
        runTask(cache->adoptUpload(request, UploadedAttachment{id, {}, {}, {}}));
        EXPECT_TRUE(cache->cachedEntry(id)) << name.toStdString();
        return fileMessage(id, name, bytes.size());
    }

    // Starts the task and records its end in `done` (TearDown waits for it).
    template <typename T> std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
    {
        // The result is shared with the coroutine because it may be written after the caller's
        // scope has ended. It stays empty while the task runs and also when the task throws. For a
        // task that itself yields an optional, has_value() means "ended" and the inner optional
        // tells whether there was a file.
        auto result = std::make_shared<std::optional<T>>();
        auto finished = std::make_shared<bool>(false);
        done.push_back(finished);
        running.push_back(watch(std::move(task), result, finished));
        return result;
    }
    // Static, with all parameters by value, so the coroutine frame owns what it needs and does not
    // depend on `this` or on the caller's locals.
    template <typename T>
    static QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result,
                                   std::shared_ptr<bool> finished)
    {
        // An exception ends here: `finished` is still set, so TearDown does not wait in vain,
        // while the empty result makes a test that waits for it fail.
        try {
            T value = co_await std::move(task);
            *result = std::move(value);
        } catch (...) {
        }
        *finished = true;
    }
    // For tasks without a value; the returned flag is all there is to wait for, and it is set
    // after an exception too.
    std::shared_ptr<bool> startVoid(QCoro::Task<void> task)
    {
        auto finished = std::make_shared<bool>(false);
        done.push_back(finished);
        running.push_back(watchVoid(std::move(task), finished));
        return finished;
    }
    // Separate from watch() because a void await has no value to store.
    static QCoro::Task<void> watchVoid(QCoro::Task<void> task, std::shared_ptr<bool> finished)
    {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        *finished = true;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Milliseconds times 1000 gives the microseconds the cache works with.
    const qint64 wallStartMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    QTemporaryDir support;
    QTemporaryDir home;
    // Its initial value uses `home`, so it has to stay declared below it.
    std::optional<QString> downloadsFolder = home.path() + QStringLiteral("/Downloads");
    // The cache gets a plain pointer to this. Members are destroyed from the bottom up, so keep it
    // above `cache`, which then drops its reference first.
    ScriptedLifecycleSource lifecycle;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<AttachmentCache> cache;
    std::shared_ptr<AttachmentDownloadService> service;
    // A copy of the cache's folder paths, taken once it is ready, for looking at the files on disk
    // behind the cache's back.
    AttachmentCacheFolders folders_;
    ScriptedDialogs dialogs;
    RecordingToasts toasts;
    QList<QUrl> opened;
    bool openerSucceeds = true;
    SystemUrlOpener previousOpener;
    // One flag for each started task; TearDown waits until all are true.
    std::vector<std::shared_ptr<bool>> done;
    // Holds the wrapper tasks for as long as the fixture lives, so a test may leave its scope
    // while one is still suspended.
    std::vector<QCoro::Task<void>> running;
};

// ---- imports ----

TEST_F(AttachmentFilesTest, AdoptingAnUploadTakesTheFirstSourceThatAppliesAndChecksItsLength)
{
    // One content for all the sources, so a stored file is compared with the same 1000 bytes
    // whichever source it came from.
    const QByteArray bytes = patternBytes(1000);
    const QString localFile = home.path() + QStringLiteral("/picked.bin");
    writeFile(localFile, bytes);
    // One row describes the sources offered and what is expected: whether an entry appears and how
    // many times the stream function was called.
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> localPath;
        std::optional<QByteArray> streamBytes;  // none: no stream function
        std::optional<qint64> size;
        bool stored;
        int streamOpens;
    };
    // The order under test is the request's bytes, then a readable local file, then the stream. In
    // the second row both file and stream are offered and 0 opens are expected, so the file wins;
    // in the sixth the file is missing and the stream is opened once. A promised size of 1000
    // rejects a stream of 999, and an empty stream is rejected even without a promised size.
    const std::vector<Case> cases{
        {"its own bytes", bytes, std::nullopt, std::nullopt, std::nullopt, true, 0},
        {"a local file", {}, localFile, bytes, 1000, true, 0},
        {"a local path of a blob goes through the stream", {}, QStringLiteral("blob:abc"), bytes, 1000, true, 1},
        {"an http path goes through the stream", {}, QStringLiteral("https://x/y"), bytes, 1000, true, 1},
        {"an http path without a stream", {}, QStringLiteral("http://x/y"), std::nullopt, 1000, false, 0},
        {"a missing local file falls back to the stream", {}, home.path() + "/gone", bytes, 1000, true, 1},
        {"a stream yielding 999 of 1000 bytes", {}, std::nullopt, bytes.left(999), 1000, false, 1},
        {"an empty stream", {}, std::nullopt, QByteArray(), std::nullopt, false, 1},
        {"nothing at all", {}, std::nullopt, std::nullopt, 1000, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id for each row, as an id that is already cached would be answered from its
        // entry and hide the source under test.
        const QString id = QStringLiteral("adopt-") + QString::number(n++);
        int opens = 0;
        AttachmentSendRequest request;
        request.fileName = QStringLiteral("report.pdf");
        request.mimeType = QStringLiteral("application/pdf");
        request.data = c.data;
        request.localPath = c.localPath;
        request.size = c.size;
        request.width = 5;
        // Rows without stream bytes leave the function unset, which is a different case from a
        // stream that yields nothing.
        if (c.streamBytes) {
            // Copied into the lambda by value; `opens` can be taken by reference because runTask()
            // finishes the adoption within this iteration.
            const QByteArray streamed = *c.streamBytes;
            request.openStream = [&opens, streamed] {
                ++opens;
                auto buffer = std::make_shared<QBuffer>();
                buffer->setData(streamed);
                buffer->open(QIODevice::ReadOnly);
                return std::static_pointer_cast<QIODevice>(buffer);
            };
        }
        // The leading space must be trimmed, since the entry is looked up under the plain id.
        // Width 5 comes from the request and height 7 from the upload's answer, so the entry has
        // to combine the two.
        runTask(cache->adoptUpload(request, UploadedAttachment{QStringLiteral(" ") + id, {}, {}, 7}));
        const std::optional<CachedAttachment> entry = cache->cachedEntry(id);
        EXPECT_EQ(entry.has_value(), c.stored);
        EXPECT_EQ(opens, c.streamOpens);
        if (entry) {
            EXPECT_EQ(readFile(entry->path), bytes);
            EXPECT_EQ(entry->sizeBytes, 1000);
            EXPECT_EQ(entry->originalName, QStringLiteral("report.pdf"));
            EXPECT_EQ(entry->width, 5);
            EXPECT_EQ(entry->height, 7);
            // The stored file takes its extension from the sender's name.
            EXPECT_TRUE(entry->path.endsWith(QStringLiteral(".pdf")));
            EXPECT_EQ(cache->transferStateOf(id).status, AttachmentCacheTransferStatus::ready);
        }
        // Checked after failing rows too: the stream cut off at 999 bytes must not leave its
        // partial file behind.
        for (const QString& file : filesIn(folders_.content))
            EXPECT_FALSE(file.endsWith(QStringLiteral(".part"))) << file.toStdString();
    }

    // An id already cached keeps its file; the new source is not even opened.
    int opens = 0;
    AttachmentSendRequest again;
    // Same length but another first byte, so a replaced file could not pass for the old one by its
    // size.
    again.data = patternBytes(1000).replace(0, 1, "!");
    again.openStream = [&opens] {
        ++opens;
        return std::shared_ptr<QIODevice>();
    };
    runTask(cache->adoptUpload(again, UploadedAttachment{QStringLiteral("adopt-0"), {}, {}, {}}));
    EXPECT_EQ(readFile(cache->cachedEntry(QStringLiteral("adopt-0"))->path), bytes);
    EXPECT_EQ(opens, 0);
    // A blank id adopts nothing.
    const qsizetype before = cache->entries().size();
    // The request still carries usable bytes; the blank id alone is what stops it.
    runTask(cache->adoptUpload(again, UploadedAttachment{QStringLiteral("  "), {}, {}, {}}));
    EXPECT_EQ(cache->entries().size(), before);
}

// A large upload adopted from its stream: a file is copied on a worker, any
// other device is read a chunk at a time between turns of the event loop;
// neither is read whole inside the caller's turn.
TEST_F(AttachmentFilesTest, AnAdoptedStreamIsWrittenOffTheUiThreadAndNeverDrainedInOneTurn)
{
    // 4 MiB is 64 chunks of 64 KiB, far more than one turn may read, so a stream drained in one go
    // shows up clearly.
    const QByteArray bytes = patternBytes(4 * 1024 * 1024);
    const QString localFile = home.path() + QStringLiteral("/recording.bin");
    writeFile(localFile, bytes);
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "a file stream" : "a buffer");
        const QString id = fromFile ? QStringLiteral("stream-file") : QStringLiteral("stream-buffer");
        std::shared_ptr<QIODevice> device;
        // The two devices take different routes: a QFile can be copied by a worker, while a
        // QBuffer has to be read where it lives.
        if (fromFile) {
            device = std::make_shared<QFile>(localFile);
        } else {
            auto buffer = std::make_shared<QBuffer>();
            buffer->setData(bytes);
            device = buffer;
        }
        AttachmentSendRequest request;
        request.fileName = QStringLiteral("voice.m4a");
        request.mimeType = QStringLiteral("audio/mp4");
        request.size = bytes.size();
        // The device is handed over unopened, so the adoption has to open it itself. No bytes and
        // no local path are set, which leaves the stream as the one source.
        request.openStream = [device] { return device; };
        // A file is copied on the pool, which could finish before the caller
        // awaits it (the caller preempted by its own worker): held, the copy
        // waits, and a copy in the caller's turn would still end it.
        std::optional<HeldThreadPool> pool;
        if (fromFile)
            pool.emplace();
        // The coroutine runs inside this call up to its first suspension, so whatever has been
        // read when it returns was read in the caller's turn.
        auto adopting = cache->adoptUpload(request, UploadedAttachment{id, {}, {}, {}});
        EXPECT_FALSE(adopting.isReady()) << "the caller's turn goes on while the stream is written";
        // Lets the held copy go. This must come before runTask() below, which would otherwise wait
        // for a copy that cannot start. For the buffer there is no pool and nothing happens.
        pool.reset();
        // The position has to be looked at before the event loop runs again, because later turns
        // read on to the end.
        if (!fromFile) {
            EXPECT_LE(device->pos(), 64 * 1024) << "at most one chunk read in the caller's turn";
        }
        runTask(std::move(adopting));
        const std::optional<CachedAttachment> entry = cache->cachedEntry(id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->sizeBytes, bytes.size());
        EXPECT_EQ(readFile(entry->path), bytes);
    }
}

TEST_F(AttachmentFilesTest, ImportingALocalFileCopiesItUnlessItIsEmptyMissingOrCachedAlready)
{
    const QString file = home.path() + QStringLiteral("/saved/notes.txt");
    writeFile(file, "hello notes");
    const QString empty = home.path() + QStringLiteral("/empty.txt");
    writeFile(empty, "");
    AttachmentDownloadRequest request;
    request.attachmentId = QStringLiteral("imp");
    request.originalName = QStringLiteral("notes.txt");

    request.attachmentId = QStringLiteral("imp-empty");
    // Three refusals in a row under one id: an empty file, a missing one and a blank path. They
    // give no entry rather than an exception.
    EXPECT_FALSE(runTask(cache->importFile(request, empty)));
    EXPECT_FALSE(runTask(cache->importFile(request, home.path() + QStringLiteral("/missing.txt"))));
    EXPECT_FALSE(runTask(cache->importFile(request, QStringLiteral("  "))));
    // Looks at the folder itself, so a leftover partial or empty file would be caught as well.
    EXPECT_TRUE(filesIn(folders_.content).isEmpty()) << filesIn(folders_.content).join(' ').toStdString();

    // Spaces around the id are trimmed; the entry carries the plain "imp".
    request.attachmentId = QStringLiteral(" imp ");
    const std::optional<CachedAttachment> entry = runTask(cache->importFile(request, file));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->attachmentId, QStringLiteral("imp"));
    EXPECT_EQ(entry->sizeBytes, 11);
    EXPECT_EQ(readFile(entry->path), QByteArray("hello notes"));
    EXPECT_TRUE(QFileInfo::exists(file)) << "the source stays where it is";
    EXPECT_TRUE(entry->path.startsWith(folders_.content));

    // Importing again gives the cached entry, not a second copy.
    writeFile(file, "changed");
    // The source now holds other text, so getting "hello notes" back proves that the existing
    // entry was returned and the file was not copied again.
    const std::optional<CachedAttachment> again = runTask(cache->importFile(request, file));
    ASSERT_TRUE(again);
    EXPECT_EQ(readFile(again->path), QByteArray("hello notes"));
}

TEST_F(AttachmentFilesTest, ThumbnailsAreStoredReadAndTouchedAtMostEvery30Seconds)
{
    const QByteArray jpeg = jpegBytes(Qt::red);
    // The numbers are duration, height and width in that order: 6 is read back as the height and 8
    // as the width.
    runTask(cache->saveThumbnail(QStringLiteral(" clip "), jpeg, 1500, 6, 8));
    // Without bytes nothing is recorded, so an empty thumbnail never hides that there is none.
    runTask(cache->saveThumbnail(QStringLiteral("nothing"), QByteArray(), 1, 1, 1));
    EXPECT_FALSE(cache->thumbnails().contains(QStringLiteral("nothing")));
    const std::optional<CachedThumbnailInfo> info = runTask(cache->thumbnailOf(QStringLiteral("clip")));
    ASSERT_TRUE(info);
    // The file name is the digest of the trimmed key, so " clip " and "clip" lead to the same
    // file.
    EXPECT_EQ(QFileInfo(info->path).fileName(), hexDigestOf(QStringLiteral("clip")) + QStringLiteral(".jpg"));
    EXPECT_EQ(info->width, 8);
    EXPECT_EQ(info->height, 6);
    EXPECT_EQ(info->durationMs, 1500);
    EXPECT_EQ(runTask(cache->thumbnailBytes(QStringLiteral("clip"))), jpeg);
    EXPECT_TRUE(runTask(isDecodableImage(jpeg)));
    EXPECT_FALSE(runTask(isDecodableImage(QByteArray("not a picture"))));
    // The first 20 bytes still start like a JPEG, so this fails only if the check really decodes
    // the picture instead of looking at its first bytes.
    EXPECT_FALSE(runTask(isDecodableImage(jpeg.left(20))));

    // Let the save's index write land, then read within and past 30 s.
    clock->advance(AttachmentCache::kPersistDelay);
    // Advancing the clock makes the delayed write due; the file itself appears later, hence the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folders_.indexPath()); }));
    const qint64 saved = cache->thumbnails().value(QStringLiteral("clip")).lastAccess;
    clock->advance(29s);
    // With the index file gone, its return is the sign that a new write took place.
    QFile::remove(folders_.indexPath());
    ASSERT_TRUE(runTask(cache->thumbnailOf(QStringLiteral("clip"))));
    EXPECT_EQ(cache->thumbnails().value(QStringLiteral("clip")).lastAccess, saved);
    clock->advance(AttachmentCache::kPersistDelay);
    // Gives a write that is due a chance to run, so that the missing file below means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(folders_.indexPath())) << "a read within 30 s schedules no write";

    clock->advance(1500ms);  // 31 s after the last access
    ASSERT_TRUE(runTask(cache->thumbnailOf(QStringLiteral("clip"))));
    const qint64 touched = cache->thumbnails().value(QStringLiteral("clip")).lastAccess;
    // Since the save the clock has moved by 29 s, 1.5 s and two persist delays. The expected 31 s
    // therefore rests on a persist delay of 250 ms; another delay needs another advance above. The
    // first read came at 29.25 s, still within the limit.
    EXPECT_EQ(touched - saved, 31'000'000);
    clock->advance(AttachmentCache::kPersistDelay);
    // The touch past 30 s does reach the disk, unlike the one before it.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folders_.indexPath()); }));

    // A vanished file drops the thumbnail; removing deletes the file.
    runTask(cache->saveThumbnail(QStringLiteral("gone"), jpeg, {}, {}, {}));
    // Deletes the JPEG behind the cache's back while its record stays, so the next read has to
    // notice the difference.
    QFile::remove(runTask(cache->thumbnailOf(QStringLiteral("gone")))->path);
    EXPECT_FALSE(runTask(cache->thumbnailOf(QStringLiteral("gone"))));
    EXPECT_FALSE(cache->thumbnails().contains(QStringLiteral("gone")));
    const QString clipPath = info->path;
    runTask(cache->removeThumbnail(QStringLiteral("clip")));
    EXPECT_FALSE(QFileInfo::exists(clipPath));
    EXPECT_FALSE(runTask(cache->thumbnailBytes(QStringLiteral("clip"))));
}

TEST_F(AttachmentFilesTest, AliasingMovesAThumbnailUnlessTheTargetHasOneOrTheSourceVanished)
{
    const QByteArray red = jpegBytes(Qt::red);
    const QByteArray blue = jpegBytes(Qt::blue);
    // Works out the file's place from the key alone, so the disk can be checked even when the
    // cache no longer lists the key.
    const auto thumbPath = [&](const QString& key) {
        return folders_.thumbs + QLatin1Char('/') + hexDigestOf(key) + QStringLiteral(".jpg");
    };
    struct Case {
        const char* name;
        bool sourceFile;      // the source's JPEG is still on disk
        bool targetHas;       // the target has a thumbnail (blue) already
        bool sourceIsCached;  // the source key is also a cached attachment
        bool sourceKept;
        std::optional<QByteArray> targetBytes;
    };
    // A target's own thumbnail is kept in every row that has one, and the source's goes away
    // regardless. The source stays only where its key is also a cached attachment, which still
    // needs its picture. A vanished source onto a free key gives the target nothing.
    const std::vector<Case> cases{
        {"onto a free key", true, false, false, false, red},
        {"onto a key with its own thumbnail", true, true, false, false, blue},
        {"from a vanished file", false, false, false, false, std::nullopt},
        {"from a vanished file onto a key with a thumbnail", false, true, false, false, blue},
        {"from a cached attachment onto a free key", true, false, true, true, red},
        {"from a cached attachment onto a key with a thumbnail", true, true, true, true, blue},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = QStringLiteral("from-") + QString::number(n);
        // The number goes up here, after `from` has used it, so both keys of a row share it.
        const QString to = QStringLiteral("to-") + QString::number(n++);
        // Red with 900 ms for the source and blue with 100 ms for the target: picture and duration
        // both tell which thumbnail ended up under the target key.
        runTask(cache->saveThumbnail(from, red, 900, 6, 8));
        if (c.targetHas)
            runTask(cache->saveThumbnail(to, blue, 100, 1, 1));
        // Imports a file under the thumbnail's own key, which turns that key into a cached
        // attachment as well.
        if (c.sourceIsCached) {
            const QString file = home.path() + QStringLiteral("/") + from;
            writeFile(file, "video bytes");
            AttachmentDownloadRequest request;
            request.attachmentId = from;
            ASSERT_TRUE(runTask(cache->importFile(request, file)));
        }
        // Removes just the file, so the cache still lists a thumbnail whose picture is gone.
        if (!c.sourceFile)
            QFile::remove(thumbPath(from));
        // A snapshot that includes the keys left by earlier rows, to catch an alias that touches
        // someone else's thumbnail.
        const CachedThumbnails before = cache->thumbnails();

        runTask(cache->aliasThumbnail(from, QStringLiteral(" ") + to));

        EXPECT_EQ(cache->thumbnails().contains(from), c.sourceKept);
        // Record and file must go together: a file without a record would stay behind, and a
        // record without a file would show nothing.
        EXPECT_EQ(QFileInfo::exists(thumbPath(from)), c.sourceKept);
        if (c.targetBytes) {
            ASSERT_TRUE(cache->thumbnails().contains(to));
            EXPECT_EQ(readFile(thumbPath(to)), *c.targetBytes);
            // A moved thumbnail brings its duration along, not just its picture.
            if (!c.targetHas) {
                EXPECT_EQ(cache->thumbnails().value(to).durationMs, 900);
            }
        } else {
            EXPECT_FALSE(cache->thumbnails().contains(to));
        }
        // Nothing but the two keys changed.
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() != from && it.key() != to) {
                EXPECT_TRUE(cache->thumbnails().contains(it.key())) << it.key().toStdString();
            }
        }
    }
    // The same key twice, or a key without a thumbnail, does nothing.
    runTask(cache->aliasThumbnail(QStringLiteral("to-0"), QStringLiteral("to-0")));
    // The rows used the numbers 0 to 5, so "to-9" is a free key and would show a record made from
    // nothing.
    runTask(cache->aliasThumbnail(QStringLiteral("none"), QStringLiteral("to-9")));
    EXPECT_TRUE(cache->thumbnails().contains(QStringLiteral("to-0")));
    EXPECT_FALSE(cache->thumbnails().contains(QStringLiteral("to-9")));
}

// ---- the download service ----

TEST_F(AttachmentFilesTest, ACachedFileShowsDownloadedAndOpensWithoutAnyRequest)
{
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + patternBytes(300);
    const ChatMessage message = cachedMessage(QStringLiteral("report.pdf"), pdf);
    const QString id = *message->attachmentId();
    // Taken after the message is set up, so the comparison below covers just the state query and
    // the open.
    const int before = downloadsOf(id);
    // Nothing was downloaded through the service, so this state has to come from the cache entry,
    // including both byte counts.
    const AttachmentDownloadState state = service->stateOf(message);
    EXPECT_EQ(state.status, AttachmentDownloadStatus::downloaded);
    EXPECT_EQ(state.receivedBytes, pdf.size());
    EXPECT_EQ(state.totalBytes, pdf.size());
    EXPECT_EQ(state.localPath, cache->cachedEntry(id)->path);

    // A bare QObject stands in for the chat bubble.
    QObject bubble;
    runTask(FileBubbleActions::open(&bubble, message, service));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(*state.localPath));
    EXPECT_TRUE(dialogs.asked.isEmpty()) << "a PDF opens without asking";
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(downloadsOf(id), before);

    // An opener that fails is reported; a message without an id stays idle.
    openerSucceeds = false;
    // The file is present and the state is fine; the failure comes from the system opener alone
    // and must still reach the user as a toast.
    runTask(FileBubbleActions::open(&bubble, message, service));
    EXPECT_EQ(toasts.shown, QStringList{QStringLiteral("Could not open this file")});
    EXPECT_EQ(service->stateOf(ChatMessage()).status, AttachmentDownloadStatus::idle);
    EXPECT_EQ(toString(AttachmentDownloadStatus::downloaded), QStringLiteral("AttachmentDownloadStatus.downloaded"));
    EXPECT_EQ(toString(AttachmentDownloadError::storage), QStringLiteral("AttachmentDownloadError.storage"));
}

TEST_F(AttachmentFilesTest, ATapWhileDownloadingDoesNothingAndOneAfterANetworkFailureDownloadsAgain)
{
    const QByteArray bytes = QByteArray("%PDF-1.4\n") + patternBytes(500);
    const QString stalled = storedFile(bytes);
    stallDownload(stalled);
    const ChatMessage slow = fileMessage(stalled, QStringLiteral("slow.pdf"), bytes.size());
    // Started without waiting, because the task cannot end before it is cancelled.
    const auto first = start(service->ensureDownloaded(slow));
    ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(stalled).receivedBytes >= 1; }, 10s));
    EXPECT_EQ(service->stateOf(slow).status, AttachmentDownloadStatus::downloading);
    // The first download is still held, so this can return only if the second call gives up at
    // once instead of joining the first.
    EXPECT_FALSE(runTask(service->ensureDownloaded(slow))) << "a second download of the same id gives none";
    QObject bubble;
    // A tap during a download gets no file back, yet that is not a failure: no toast may appear.
    runTask(FileBubbleActions::open(&bubble, slow, service));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(downloadsOf(stalled), 0) << "the held request is the only one";
    service->cancel(slow);
    // Waits for the outer optional, the end of the run; the inner one is then empty because no
    // file came out of it.
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    EXPECT_EQ(**first, std::nullopt);
    // A cancel leads back to idle, not to failed, so it is not presented as an error.
    EXPECT_EQ(service->stateOf(slow).status, AttachmentDownloadStatus::idle);

    const QString flaky = storedFile(bytes);
    // Answers one download with status 500.
    bendDownload(flaky, QJsonObject{{QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 500}}}});
    const ChatMessage message = fileMessage(flaky, QStringLiteral("flaky.pdf"), bytes.size());
    runTask(FileBubbleActions::open(&bubble, message, service));
    const AttachmentDownloadState failed = service->stateOf(message);
    EXPECT_EQ(failed.status, AttachmentDownloadStatus::failed);
    EXPECT_EQ(failed.error, AttachmentDownloadError::network);
    ASSERT_TRUE(failed.apiError);
    // The server's error is kept in the state, so its status code can still be read after the
    // download has ended.
    EXPECT_EQ(failed.apiError->statusCode(), 500);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(toasts.shown.size(), 1);

    runTask(FileBubbleActions::open(&bubble, message, service));
    // One GET for each tap: the first got the 500 and was not repeated on its own, and the second
    // got the file.
    EXPECT_EQ(downloadsOf(flaky), 2);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(readFile(opened[0].toLocalFile()), bytes);
    EXPECT_EQ(service->stateOf(message).status, AttachmentDownloadStatus::downloaded);
}

TEST_F(AttachmentFilesTest, ADownloadMarkerNamingAFileIsImportedAndDeleted)
{
    // The id mixes characters that need escaping with some that stay: the space becomes %20, the
    // slash %2F and ü its two UTF-8 bytes %C3%BC, while ( ) and * are kept. Escaping the slash
    // keeps the marker a single file in its folder.
    const QString id = QStringLiteral("a b/ü(1)*");
    const QString marker = service->legacyMarkerFile(id);
    EXPECT_EQ(marker, documents() + QStringLiteral("/attachment_downloads/a%20b%2F%C3%BC(1)*.path"));
    const QString saved = home.path() + QStringLiteral("/Downloads/old copy.txt");
    writeFile(saved, "saved earlier");
    // A marker holds nothing but the path of the saved copy, as UTF-8.
    writeFile(marker, saved.toUtf8());
    const ChatMessage message = fileMessage(id, QStringLiteral("old copy.txt"), 13);

    runTask(service->refreshState(message));
    const AttachmentDownloadState state = service->stateOf(message);
    EXPECT_EQ(state.status, AttachmentDownloadStatus::downloaded);
    ASSERT_TRUE(state.localPath);
    EXPECT_TRUE(state.localPath->startsWith(folders_.content)) << state.localPath->toStdString();
    EXPECT_EQ(readFile(*state.localPath), QByteArray("saved earlier"));
    // Once the cache has its own copy the marker has done its work, but the user's file in
    // Downloads is left alone.
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(QFileInfo::exists(saved));

    // A marker naming a missing file is deleted and the state is idle; so is
    // one naming an empty file that the cache refuses, which then shows the
    // file itself.
    const ChatMessage lost = fileMessage(QStringLiteral("lost"), QStringLiteral("x.txt"), 3);
    const QString lostMarker = service->legacyMarkerFile(QStringLiteral("lost"));
    writeFile(lostMarker, (home.path() + QStringLiteral("/nowhere.txt")).toUtf8());
    // Stores a stale "downloaded" state first, so the idle state below shows that the refresh
    // replaced it.
    service->setState(QStringLiteral("lost"), AttachmentDownloadState::downloaded(3, QStringLiteral("/old")));
    runTask(service->refreshState(lost));
    EXPECT_FALSE(QFileInfo::exists(lostMarker));
    EXPECT_EQ(service->stateOf(lost).status, AttachmentDownloadStatus::idle);

    const QString empty = home.path() + QStringLiteral("/empty.txt");
    writeFile(empty, "");
    const ChatMessage hollow = fileMessage(QStringLiteral("hollow"), QStringLiteral("e.txt"), 0);
    const QString hollowMarker = service->legacyMarkerFile(QStringLiteral("hollow"));
    writeFile(hollowMarker, empty.toUtf8());
    runTask(service->refreshState(hollow));
    // With no cache entry to point to, the state names the empty file itself, and the marker stays
    // as the one record of where it is.
    EXPECT_EQ(service->stateOf(hollow).localPath, empty);
    EXPECT_TRUE(QFileInfo::exists(hollowMarker));
}

TEST_F(AttachmentFilesTest, SavedCopiesLandDirectlyInDownloadsUnderAFreeName)
{
    struct Case {
        QString sender;
        QString saved;  // relative to Downloads
    };
    // The rows share one folder, so their order matters: "report.pdf" comes first, then (1), then
    // (2) for the padded name after trimming. The number goes before the last extension, as in
    // "archive.tar (1).gz", but after ".env", whose leading dot starts no extension. Both slash
    // kinds count as separators, and just the last part of a path is kept.
    const std::vector<Case> cases{
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("report.pdf"), QStringLiteral("report (1).pdf")},
        {QStringLiteral(" report.pdf "), QStringLiteral("report (2).pdf")},
        {QStringLiteral(".env"), QStringLiteral(".env")},
        {QStringLiteral(".env"), QStringLiteral(".env (1)")},
        {QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar.gz")},
        {QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar (1).gz")},
        {QStringLiteral("../../x"), QStringLiteral("x")},
        {QStringLiteral("a\\..\\b"), QStringLiteral("b")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("C:\\Windows\\evil.dll"), QStringLiteral("evil.dll")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender.toStdString());
        // Two rows with the same name also have the same bytes, so they show that a name in use
        // gets a number even when the content is equal.
        const QByteArray bytes = c.sender.toUtf8() + patternBytes(64);
        const ChatMessage message = cachedMessage(c.sender, bytes);
        const std::optional<QString> copy = runTask(service->saveToDownloads(message));
        ASSERT_TRUE(copy);
        // Comparing the full path also proves that no subfolder was made from the sender's name.
        EXPECT_EQ(*copy, *downloadsFolder + QLatin1Char('/') + c.saved);
        EXPECT_EQ(readFile(*copy), bytes);
        EXPECT_FALSE(QFileInfo(*copy).permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    }
    // "..", "." and a blank name take the cached file's own name.
    for (const QString& sender : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("dir/ ")}) {
        SCOPED_TRACE(sender.toStdString());
        const ChatMessage message = cachedMessage(sender, patternBytes(10));
        const std::optional<QString> copy = runTask(service->saveToDownloads(message));
        ASSERT_TRUE(copy);
        EXPECT_EQ(QFileInfo(*copy).path(), *downloadsFolder);
        // These names leave nothing usable after trimming and cutting, so the copy is named after
        // the file in the cache.
        EXPECT_EQ(QFileInfo(*copy).fileName(),
                  QFileInfo(cache->cachedEntry(*message->attachmentId())->path).fileName());
    }
    // With neither a sender's name nor a path to borrow from, a fixed name is the last resort.
    EXPECT_EQ(DownloadsFolderSaver::fileNameFor(std::nullopt, QString()), QStringLiteral("attachment"));
    // Lists the files directly in the home folder, one level above Downloads; the copies below it
    // do not show up here.
    EXPECT_EQ(filesIn(home.path()), QStringList()) << "nothing escaped the Downloads folder";
}

TEST_F(AttachmentFilesTest, TheSaverFallsBackToDocumentsAndFailsAsStorageWhenItCannotWrite)
{
    const ChatMessage message = cachedMessage(QStringLiteral("notes.txt"), "some notes");
    const QString id = *message->attachmentId();

    // No Downloads known folder, and one that cannot be made (a file is in its way).
    for (const std::optional<QString>& downloads :
         {std::optional<QString>(), std::optional<QString>(home.path() + QStringLiteral("/blocker/Downloads"))}) {
        // A folder cannot be created beneath a plain file, so the second round cannot make its
        // Downloads folder.
        writeFile(home.path() + QStringLiteral("/blocker"), "a file, not a folder");
        // Takes effect for the next save, since the saver asks for the folder each time.
        downloadsFolder = downloads;
        const std::optional<QString> copy = runTask(service->saveToDownloads(message));
        ASSERT_TRUE(copy);
        EXPECT_EQ(QFileInfo(*copy).path(), documents() + QStringLiteral("/downloads"));
    }

    // Every numbered name taken: the save fails as a storage error.
    const QString full = home.path() + QStringLiteral("/full");
    downloadsFolder = full;
    // The plain name and all the numbers up to the limit are taken, which makes kMaxNumberedNames
    // + 1 files. The count is checked again at the end to show that the failed save left nothing
    // extra.
    writeFile(full + QStringLiteral("/notes.txt"), "x");
    for (int number = 1; number <= DownloadsFolderSaver::kMaxNumberedNames; ++number)
        writeFile(full + QStringLiteral("/notes (") + QString::number(number) + QStringLiteral(").txt"), "x");
    // The service turns the failure into an empty result and keeps the reason in the state, while
    // the saver called directly further down throws.
    EXPECT_FALSE(runTask(service->saveToDownloads(message)));
    AttachmentDownloadState state = service->stateOf(message);
    EXPECT_EQ(state.status, AttachmentDownloadStatus::downloaded) << "the cache entry wins over the stored failure";
    // Deleting the file on disk is enough to make the cache entry stop counting, and the stored
    // failure behind it comes to light.
    QFile::remove(cache->cachedEntry(id)->path);
    state = service->stateOf(message);
    EXPECT_EQ(state.status, AttachmentDownloadStatus::failed);
    EXPECT_EQ(state.error, AttachmentDownloadError::storage);
    EXPECT_EQ(filesIn(full).size(), DownloadsFolderSaver::kMaxNumberedNames + 1);

    // A missing cached file, straight to the saver.
    const auto saver = uploads->downloadsSaver();
    try {
        // Bypasses the service to see the exception itself, with the path that was missing.
        runTask(saver->save(QStringLiteral("a.txt"), std::nullopt, home.path() + QStringLiteral("/none")));
        ADD_FAILURE() << "saved a missing file";
    } catch (const FileSystemError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Cached attachment does not exist")));
        EXPECT_EQ(error.path(), home.path() + QStringLiteral("/none"));
    }
    // An executable source gives a copy that is not executable.
    const QString program = home.path() + QStringLiteral("/tool.sh");
    writeFile(program, "#!/bin/sh\necho hi\n");
    // Gives the source its execute bits, so the check below can tell a plain copy of permissions
    // from one that drops them.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
    downloadsFolder = home.path() + QStringLiteral("/Downloads");
    const QString copy = runTask(saver->save(QStringLiteral("tool.sh"), std::nullopt, program));
    EXPECT_FALSE(QFileInfo(copy).permissions() &
                 (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
}

TEST_F(AttachmentFilesTest, TheRenamedOperationsDoWhatTheirBuiltNamesSay)
{
    struct Case {
        const char* name;
        // An ASSERT that fails inside one of these lambdas leaves just that lambda, so the
        // remaining cases still run.
        std::function<void()> check;
    };
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + patternBytes(100);
    const std::vector<Case> cases{
        {"refreshState brings the state up to date from the cache",
         [&] {
             const ChatMessage m = cachedMessage(QStringLiteral("r.pdf"), pdf);
             service->setState(*m->attachmentId(), AttachmentDownloadState::idle());
             runTask(service->refreshState(m));
             EXPECT_EQ(service->stateOf(m).status, AttachmentDownloadStatus::downloaded);
             // This holds because the case comes first: later ones save into the same folder.
             EXPECT_TRUE(filesIn(*downloadsFolder).isEmpty()) << "refreshing saves nothing";
         }},
        {"saveToDownloads gives the copy's path",
         [&] {
             const ChatMessage m = cachedMessage(QStringLiteral("s.pdf"), pdf);
             EXPECT_EQ(runTask(service->saveToDownloads(m)), *downloadsFolder + QStringLiteral("/s.pdf"));
         }},
        {"saveMessageAttachment saves a copy through the registered service",
         [&] {
             const ChatMessage m = cachedMessage(QStringLiteral("t.pdf"), pdf);
             runTask(saveMessageAttachment(m));
             EXPECT_EQ(readFile(*downloadsFolder + QStringLiteral("/t.pdf")), pdf);
             EXPECT_TRUE(opened.isEmpty()) << "saving opens nothing";
         }},
        {"openFileFromBubble opens the file through the registered service",
         [&] {
             const ChatMessage m = cachedMessage(QStringLiteral("o.pdf"), pdf);
             QObject bubble;
             runTask(openFileFromBubble(m, &bubble));
             ASSERT_EQ(opened.size(), 1);
             EXPECT_EQ(opened[0], QUrl::fromLocalFile(cache->cachedEntry(*m->attachmentId())->path));
             // The cases share one fixture, so what this one opened is cleared away for those
             // after it.
             opened.clear();
         }},
        {"cancelTask of the id's task ends the download with none",
         [&] {
             const QString id = storedFile(pdf);
             stallDownload(id);
             // Goes straight to the cache, without the service, so the cancel tested here is the
             // cache's own.
             const auto fetched = start(cache->fetch(attachmentDownloadRequestOf(fileMessage(id, "c.pdf", pdf.size())),
                                                     AttachmentCachePriority::foreground));
             ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(id).receivedBytes >= 1; }, 10s));
             cache->cancelTask(cache->taskFor(id));
             ASSERT_TRUE(waitUntil([&] { return fetched->has_value(); }));
             EXPECT_EQ(**fetched, std::nullopt);
             EXPECT_EQ(cache->transferStateOf(id).status, AttachmentCacheTransferStatus::idle);
         }},
        {"cancel stops the service's download and shows idle",
         [&] {
             const QString id = storedFile(pdf);
             stallDownload(id);
             const ChatMessage m = fileMessage(id, QStringLiteral("d.pdf"), pdf.size());
             const auto path = start(service->ensureDownloaded(m));
             ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(id).receivedBytes >= 1; }, 10s));
             // Connected after the first byte and disconnected right after cancel(), so progress
             // signals are not counted and the change must be announced within the call itself.
             int notified = 0;
             const auto connection =
                 QObject::connect(service.get(), &AttachmentDownloadService::changed, [&] { ++notified; });
             service->cancel(m);
             QObject::disconnect(connection);
             EXPECT_GE(notified, 1);
             ASSERT_TRUE(waitUntil([&] { return path->has_value(); }));
             EXPECT_EQ(**path, std::nullopt);
             EXPECT_EQ(service->stateOf(m).status, AttachmentDownloadStatus::idle);
             EXPECT_FALSE(cache->taskFor(id));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST_F(AttachmentFilesTest, AResetDuringAForegroundDownloadLeavesTheNewSessionsStateAlone)
{
    const QByteArray bytes = patternBytes(400);
    const QString id = storedFile(bytes);
    stallDownload(id);
    const ChatMessage message = fileMessage(id, QStringLiteral("big.bin"), bytes.size());
    const auto path = start(service->ensureDownloaded(message));
    ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(id).receivedBytes >= 1; }, 10s));
    // A stored state with no file or cache entry behind it, to show that the reset drops states
    // besides stopping downloads.
    service->setState(QStringLiteral("other"), AttachmentDownloadState::downloaded(1, QStringLiteral("/x")));

    service->reset();
    // True at once, although the coroutine of the old run has not ended yet.
    EXPECT_FALSE(service->isRunning(id));
    EXPECT_FALSE(cache->taskFor(id)) << "the running download is cancelled";
    EXPECT_EQ(service->stateOf(fileMessage(QStringLiteral("other"), "o", 1)).status, AttachmentDownloadStatus::idle);
    // The new session stores its own state before the old run ends.
    AttachmentDownloadState fresh = AttachmentDownloadState::failed(AttachmentDownloadError::unknown, nullptr);
    // A failed state is easy to tell from the idle one a cancelled run leaves, so it shows whether
    // the old run wrote over it when it ended.
    service->setState(id, fresh);
    ASSERT_TRUE(waitUntil([&] { return path->has_value(); }));
    EXPECT_EQ(**path, std::nullopt);
    const AttachmentDownloadState state = service->stateOf(message);
    EXPECT_EQ(state.status, AttachmentDownloadStatus::failed);
    EXPECT_EQ(state.error, AttachmentDownloadError::unknown);

    // The new session downloads the file afresh.
    // The stall rule held one request only.
    const std::optional<QString> downloaded = runTask(service->ensureDownloaded(message));
    ASSERT_TRUE(downloaded);
    // A complete file shows that the cancelled attempt left no partial data that got mixed into
    // the new one.
    EXPECT_EQ(readFile(*downloaded), bytes);
}

// ---- opening ----

TEST_F(AttachmentFilesTest, FilesThatMayRunCodeAskFirstAndCancelOpensNothing)
{
    // A real program from the system serves as content, so this test needs a Unix-like machine
    // that has /bin/true.
    QFile elf(QStringLiteral("/bin/true"));
    ASSERT_TRUE(elf.open(QIODevice::ReadOnly));
    const QByteArray program = elf.readAll();
    struct Case {
        QString sender;
        QByteArray content;
        bool asks;
    };
    // Either the name or the content is enough to ask. "Tool.AppImage" holds meaningless bytes and
    // asks for its name; "tool" and "script" have no extension and ask for what is in them. The
    // last three rows must open without a question.
    const std::vector<Case> cases{
        {QStringLiteral("setup.exe"), "MZ" + patternBytes(100), true},
        {QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n", true},
        {QStringLiteral("app.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n", true},
        {QStringLiteral("Tool.AppImage"), patternBytes(50), true},
        {QStringLiteral("tool"), program, true},
        {QStringLiteral("script"), "#!/bin/sh\nrm -rf ~\n", true},
        {QStringLiteral("report.pdf"), QByteArray("%PDF-1.4\n") + patternBytes(100), false},
        {QStringLiteral("photo.jpg"), jpegBytes(Qt::green), false},
        {QStringLiteral("notes.txt"), "plain notes", false},
    };
    QObject bubble;
    for (const char* language : {"en", "zh"}) {
        // Set before the files are opened, because the dialog's texts are taken from the current
        // language at that time.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.sender.toStdString());
            const ChatMessage message = cachedMessage(c.sender, c.content);
            const QString path = cache->cachedEntry(*message->attachmentId())->path;
            // The check gets the cached file for its content and the sender's name as well.
            EXPECT_EQ(mayRunCode(path, c.sender), c.asks);
            for (const bool answer : {false, true}) {
                dialogs.asked.clear();
                opened.clear();
                toasts.shown.clear();
                dialogs.answer = answer;
                runTask(FileBubbleActions::open(&bubble, message, service));
                EXPECT_EQ(dialogs.asked.size(), c.asks ? 1 : 0);
                // Reads as (!c.asks || answer) ? 1 : 0. A file that asks opens 0 times after "no"
                // and once after "yes"; one that does not ask opens once either way.
                EXPECT_EQ(opened.size(), !c.asks || answer ? 1 : 0);
                EXPECT_TRUE(toasts.shown.isEmpty()) << "declining shows nothing";
            }
            // Whatever the sender's file was, the cached copy has no execute bits, even after the
            // user agreed to open it.
            EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
            if (c.asks) {
                // Left from the round answered with "yes", as the list is cleared before each
                // round.
                const ConfirmDialogRequest& asked = dialogs.asked.last();
                const bool zh = std::string(language) == "zh";
                EXPECT_EQ(asked.title, zh ? QStringLiteral("要打开此文件吗？") : QStringLiteral("Open this file?"));
                EXPECT_EQ(asked.message,
                          zh ? QStringLiteral("此文件可能会在你的电脑上运行程序，请仅在信任发送者时打开。")
                             : QStringLiteral("This file can run programs on your computer. Open it only if you "
                                              "trust the sender."));
                EXPECT_EQ(asked.confirmLabel, zh ? QStringLiteral("打开") : QStringLiteral("Open"));
                EXPECT_EQ(asked.cancelLabel, zh ? QStringLiteral("取消") : QStringLiteral("Cancel"));
                EXPECT_TRUE(asked.destructive);
            }
        }
    }
}

TEST_F(AttachmentFilesTest, AFailedOpenShowsItsToastInBothLanguagesWhileTheBubbleIsShown)
{
    const QByteArray bytes = patternBytes(5);
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        toasts.shown.clear();
        // The message promises more bytes than the file has: the cache's own check fails.
        const ChatMessage message = fileMessage(storedFile(bytes), QStringLiteral("short.pdf"), 10);
        QObject bubble;
        runTask(FileBubbleActions::open(&bubble, message, service));
        const AttachmentDownloadState state = service->stateOf(message);
        EXPECT_EQ(state.status, AttachmentDownloadStatus::failed);
        // The request itself succeeded, with 5 bytes where 10 were promised, so the error is not
        // reported as a network one.
        EXPECT_EQ(state.error, AttachmentDownloadError::unknown);
        const bool zh = std::string(language) == "zh";
        EXPECT_EQ(toasts.shown,
                  QStringList{zh ? QStringLiteral("无法打开此文件") : QStringLiteral("Could not open this file")});
        EXPECT_TRUE(opened.isEmpty());
    }

    // The bubble goes away while its download runs: nothing is shown or opened.
    toasts.shown.clear();
    const QString id = storedFile(bytes);
    stallDownload(id);
    const ChatMessage message = fileMessage(id, QStringLiteral("gone.pdf"), bytes.size());
    // Held by pointer so that it can be destroyed while the open is still waiting for its
    // download.
    auto bubble = std::make_unique<QObject>();
    const auto tapped = startVoid(FileBubbleActions::open(bubble.get(), message, service));
    ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(id).receivedBytes >= 1; }, 10s));
    // The bubble goes before the cancel, so the open finds it gone when it resumes.
    bubble.reset();
    service->cancel(message);
    // The flag is set when the tapped open has run to its end, so a toast or an opened file would
    // have been recorded by now.
    ASSERT_TRUE(waitUntil([&] { return *tapped; }));
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
