// The attachment cache against the reference server's file storage and real
// files on disk: opening and recovering the index, the orphan and temporary
// sweeps, the file names, the budget with its pins and in-flight downloads,
// the debounced index write, the per-account folders, and the downloads with
// their queue, priorities, cancels, checks, progress and the clear that a
// running download survives.
#include "lib/app/app_lifecycle.h"
#include "lib/base/clock.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/media_registration.h"
#include "lib/media/upload_service.h"
#include "lib/models/chat_message.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_client.h"
#include "tests/media/attachment_cache_fixture.h"
#include "tests/media/media_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"
#include "tests/transport/repositories/chat_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// The extension is what follows the last dot of the trimmed name, in lower case and stripped of
// other characters than letters and digits. It counts with one to eight characters left; otherwise
// the MIME type decides, and ".bin" is the last resort.
TEST(AttachmentCacheNamesTest, TheExtensionComesFromAShortNameElseTheMimeType)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> mimeType;
        QString extension;
    };
    // Traced: "data.abcdefgh" has eight characters and keeps them, "data.abcdefghi" has nine and
    // falls to the MIME type, giving ".mov". "a.x-y_z" loses its two signs and becomes ".xyz",
    // while "weird.@#!" has nothing left. The dot that starts ".profile" does not begin an
    // extension. A MIME type matches in any letter case, but one with parameters such as ";
    // charset=x" does not match.
    const std::vector<Case> cases{
        {QStringLiteral("photo.JPG"), std::nullopt, QStringLiteral(".jpg")},
        {QStringLiteral("archive.tar.gz"), QStringLiteral("application/pdf"), QStringLiteral(".gz")},
        {QStringLiteral("  clip.Mp4  "), std::nullopt, QStringLiteral(".mp4")},
        {QStringLiteral(".profile"), QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("notes."), QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},
        {QStringLiteral("data.abcdefgh"), std::nullopt, QStringLiteral(".abcdefgh")},
        {QStringLiteral("data.abcdefghi"), QStringLiteral("video/quicktime"), QStringLiteral(".mov")},
        {QStringLiteral("weird.@#!"), QStringLiteral("IMAGE/JPEG"), QStringLiteral(".jpg")},
        {QStringLiteral("a.x-y_z"), std::nullopt, QStringLiteral(".xyz")},
        {std::nullopt, QStringLiteral("image/heic"), QStringLiteral(".bin")},
        {std::nullopt, QStringLiteral("image/jpeg; charset=x"), QStringLiteral(".bin")},
        {std::nullopt, std::nullopt, QStringLiteral(".bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or(QStringLiteral("(none)")).toStdString() + " / " +
                     c.mimeType.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(attachmentExtension(c.name, c.mimeType), c.extension);
    }
    // The digest is written out here because other tests build their expected names with
    // hexDigestOf itself. A change of the digest would pass there, yet files already on disk would
    // no longer be found under their names.
    EXPECT_EQ(hexDigestOf(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    AttachmentDownloadRequest request;
    request.attachmentId = QStringLiteral("abc");
    request.originalName = QStringLiteral("a.PNG");
    EXPECT_EQ(attachmentFileName(request), hexDigestOf(QStringLiteral("abc")) + QStringLiteral(".png"));
}

// The text comes from the cache's own writer, so Qt's parser serves as an independent reader: what
// it gives back must equal what went in.
TEST(AttachmentCacheNamesTest, TheIndexWriterEscapesWhatJsonNeedsAndKeepsEveryCharacter)
{
    CachedAttachment entry;
    entry.fileName = hexDigestOf(QStringLiteral("x")) + QStringLiteral(".bin");
    entry.sizeBytes = 3;
    // Covers the quote, the backslash, two control characters with short escapes, one without, and
    // an emoji that takes two UTF-16 units in a QString.
    entry.originalName = QStringLiteral("a\"b\\c\n\t\u0001 é 日本 😀.txt");
    entry.createdAt = -1500;  // rounded towards minus infinity: -2 ms
    entry.lastAccess = 2999;
    // The id becomes a member name in the JSON, so it needs the same escaping as the values.
    const QString id = QStringLiteral("id \"1\" 😀");
    const QByteArray text = serializeAttachmentIndex(CachedAttachments{{id, entry}}, {});
    const QJsonDocument document = QJsonDocument::fromJson(text);
    ASSERT_TRUE(document.isObject()) << text.toStdString();
    const QJsonObject record = document.object()[QStringLiteral("attachments")].toObject()[id].toObject();
    EXPECT_EQ(record[QStringLiteral("originalName")].toString(), *entry.originalName);
    // An unset field is written as null rather than left out. A missing member would read as
    // undefined, which does not equal null.
    EXPECT_EQ(record[QStringLiteral("mimeType")], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(record[QStringLiteral("createdAtMs")].toInteger(), -2);
    // Microseconds in memory become milliseconds in the file by rounding down: 2999 gives 2, just
    // as -1500 gives -2 where plain integer division would give -1.
    EXPECT_EQ(record[QStringLiteral("lastAccessMs")].toInteger(), 2);
    // The order of members is checked on the raw text, because a parsed QJsonObject sorts its keys
    // and no longer shows it.
    EXPECT_TRUE(text.startsWith("{\"version\":1,\"attachments\":{")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("},\"thumbnails\":{}}"));
}

// Each case prepares the folder of an account by hand, opens a fresh cache on it and looks at what
// survived. An index that can be used decides which files stay; files it does not name go.
TEST_F(AttachmentCacheTest, OpeningRecoversTheIndexAndSweepsWhatItCannotAccountFor)
{
    // Milliseconds, as the index stores them; the cache holds microseconds, hence the factor 1000
    // in a check below.
    const qint64 created = 1700000000123;
    const QString kept = contentName(QStringLiteral("kept"));
    const QString other = contentName(QStringLiteral("other"));
    const QString thumb = hexDigestOf(QStringLiteral("thumb")) + QStringLiteral(".jpg");
    // An undefined size leaves the member out altogether, which is a different case from a size
    // that is wrong.
    const auto entry = [&](const QString& fileName, const QJsonValue& size) {
        QJsonObject record{{QStringLiteral("fileName"), fileName}, {QStringLiteral("createdAtMs"), created}};
        if (!size.isUndefined())
            record.insert(QStringLiteral("sizeBytes"), size);
        return record;
    };
    const auto index = [](int version, const QJsonObject& attachments, const QJsonObject& thumbnails = {}) {
        return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                         {QStringLiteral("attachments"), attachments},
                                         {QStringLiteral("thumbnails"), thumbnails}})
            .toJson(QJsonDocument::Compact);
    };

    struct Case {
        const char* name;
        // Runs while no cache is open on the folder's content, so the files are in place before
        // the index is read.
        std::function<void(const AttachmentCacheFolders&)> arrange;
        std::function<void(AttachmentCache&, const AttachmentCacheFolders&, const LogCapture&)> check;
    };
    const std::vector<Case> cases{
        {"the backup is restored when the index is missing",
         [&](const AttachmentCacheFolders& f) {
             // Five bytes to match the recorded size of 5; with another length the entry would be
             // dropped and the case would fail for the wrong reason.
             writeFile(f.content + "/" + kept, "12345");
             writeFile(f.backupPath(), index(1, QJsonObject{{QStringLiteral("kept"), entry(kept, 5)}}));
         },
         [&](AttachmentCache& cache, const AttachmentCacheFolders& f, const LogCapture&) {
             // The lookup trims the id, so " kept " finds the record stored as "kept".
             ASSERT_TRUE(cache.cachedEntry(QStringLiteral(" kept ")));
             EXPECT_EQ(cache.cachedEntry(QStringLiteral("kept"))->sizeBytes, 5);
             // The clock has not moved since the opening, so this index is the backup put in its
             // place and not the product of the delayed write.
             EXPECT_TRUE(QFileInfo::exists(f.indexPath()));
             EXPECT_FALSE(QFileInfo::exists(f.backupPath()));
         }},
        {"a backup beside the index is dropped",
         [&](const AttachmentCacheFolders& f) {
             writeFile(f.content + "/" + kept, "12345");
             writeFile(f.indexPath(), index(1, QJsonObject{{QStringLiteral("kept"), entry(kept, 5)}}));
             // The backup lists no entries. Had it won over the index, "kept" would be missing
             // below.
             writeFile(f.backupPath(), index(1, {}));
         },
         [&](AttachmentCache& cache, const AttachmentCacheFolders& f, const LogCapture&) {
             EXPECT_TRUE(cache.cachedEntry(QStringLiteral("kept")));
             EXPECT_FALSE(QFileInfo::exists(f.backupPath()));
         }},
        {"invalid JSON is discarded and every file swept",
         [&](const AttachmentCacheFolders& f) {
             writeFile(f.content + "/" + kept, "12345");
             writeFile(f.thumbs + "/" + thumb, "jpeg");
             // Cut off in the middle, as an interrupted write could leave it.
             writeFile(f.indexPath(), "{\"version\":1,\"attachments\":{");
         },
         [&](AttachmentCache& cache, const AttachmentCacheFolders& f, const LogCapture& log) {
             EXPECT_TRUE(cache.entries().isEmpty());
             EXPECT_EQ(log.startingWith(QStringLiteral("[AttachmentCache] invalid index discarded: ")).size(), 1)
                 << log.lines().join('\n').toStdString();
             // Without a usable index no file has a record, so contents and thumbnails alike count
             // as orphans.
             EXPECT_EQ(filesIn(f.content), QStringList());
             EXPECT_EQ(filesIn(f.thumbs), QStringList());
         }},
        {"a text where a number belongs spoils the whole index",
         [&](const AttachmentCacheFolders& f) {
             writeFile(f.content + "/" + kept, "12345");
             writeFile(f.content + "/" + other, "1");
             QJsonObject bad = entry(other, 1);
             // One bad field in "other" also costs the sound record "kept": the index is taken
             // whole or not at all. The sweep then removes both files.
             bad.insert(QStringLiteral("width"), QStringLiteral("wide"));
             writeFile(f.indexPath(),
                       index(1, QJsonObject{{QStringLiteral("kept"), entry(kept, 5)}, {QStringLiteral("other"), bad}}));
         },
         [&](AttachmentCache& cache, const AttachmentCacheFolders& f, const LogCapture& log) {
             EXPECT_TRUE(cache.entries().isEmpty());
             EXPECT_EQ(log.startingWith(QStringLiteral("[AttachmentCache] invalid index discarded: ")).size(), 1);
             EXPECT_EQ(filesIn(f.content), QStringList());
         }},
        {"a recorded size that differs drops the entry and its file; a missing one takes the length",
         [&](const AttachmentCacheFolders& f) {
             // The file has 999 bytes against a recorded 1000, so the record cannot be trusted and
             // its file goes as well.
             writeFile(f.content + "/" + kept, QByteArray(999, 'k'));
             writeFile(f.content + "/" + other, QByteArray(7, 'o'));
             // This record has no size, so nothing contradicts the file and its length of 7 is
             // taken over.
             QJsonObject texts = entry(other, QJsonValue(QJsonValue::Undefined));
             // Digits in a text are accepted as a number, unlike the word "wide" in the case
             // above, which spoils the index.
             texts.insert(QStringLiteral("createdAtMs"), QString::number(created));
             writeFile(f.indexPath(), index(1, QJsonObject{{QStringLiteral("kept"), entry(kept, 1000)},
                                                           {QStringLiteral("other"), texts}}));
         },
         [&](AttachmentCache& cache, const AttachmentCacheFolders& f, const LogCapture&) {
             EXPECT_FALSE(cache.cachedEntry(QStringLiteral("kept")));
             EXPECT_FALSE(QFileInfo::exists(f.content + "/" + kept));
             const CachedAttachment entry = cache.entries().value(QStringLiteral("other"));
             EXPECT_EQ(entry.sizeBytes, 7);
             EXPECT_EQ(entry.createdAt, created * 1000) << "a text of digits reads like the number";
             EXPECT_EQ(entry.lastAccess, entry.createdAt) << "a missing last access takes the creation";
         }},
        {"temporaries are swept at every depth, folders stay",
         [&](const AttachmentCacheFolders& f) {
             // Leftovers in the three places where temporaries lie: beside the contents, beside
             // the thumbnails and in the root for the index.
             writeFile(f.content + "/" + kept + ".1.0.part", "p");
             writeFile(f.thumbs + "/" + thumb + ".1.1.tmp", "t");
             writeFile(f.root + "/index.1.2.tmp", "i");
             QDir().mkpath(f.content + "/folder");
         },
         [&](AttachmentCache& cache, const AttachmentCacheFolders& f, const LogCapture&) {
             EXPECT_TRUE(cache.entries().isEmpty());
             EXPECT_EQ(filesIn(f.content), QStringList());
             EXPECT_EQ(filesIn(f.thumbs), QStringList());
             // The root holds no index either, because the delayed write needs the clock to move
             // and it stands still here.
             EXPECT_EQ(filesIn(f.root), QStringList());
             EXPECT_TRUE(QFileInfo(f.content + "/folder").isDir());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This first cache serves to learn the account's folders. Clearing it removes them from
        // the disk, so they are made again before the case puts its files there.
        auto first = makeCache();
        const AttachmentCacheFolders folders = opened(first);
        runTask(first->clear());
        QDir().mkpath(folders.content);
        QDir().mkpath(folders.thumbs);
        c.arrange(folders);
        // Captured from here on, so the counts of log lines cover the second opening and not the
        // first cache.
        LogCapture log;
        auto cache = makeCache();
        // The same account leads to the same root; otherwise the new cache would open an empty
        // folder and the checks would say nothing about the arranged files.
        EXPECT_EQ(opened(cache).root, folders.root);
        c.check(*cache, folders, log);
        // Empties the folder for the next case and drops the write that may be pending on this
        // cache.
        runTask(cache->clear());
    }
}

// An index with an unknown version is treated differently from a broken one: the cache starts
// empty but spares the files, until its own first write replaces the index.
TEST_F(AttachmentCacheTest, AnIndexOfAnotherVersionIsLeftUntilTheFirstWriteReplacesIt)
{
    auto first = makeCache();
    const AttachmentCacheFolders folders = opened(first);
    runTask(first->clear());
    const QString name = contentName(QStringLiteral("old"));
    // The file is named by the version 2 index and by nothing the cache can read, so keeping it
    // shows that the sweep was skipped.
    writeFile(folders.content + "/" + name, "old");
    const QByteArray future =
        R"({"version":2,"attachments":{"old":{"fileName":")" + name.toUtf8() + R"(","sizeBytes":3}}})";
    writeFile(folders.indexPath(), future);

    auto cache = makeCache();
    opened(cache);
    EXPECT_TRUE(cache->entries().isEmpty());
    EXPECT_EQ(readFile(folders.indexPath()), future) << "nothing written yet";
    EXPECT_EQ(filesIn(folders.content), QStringList{name}) << "nothing deleted";

    // Nothing was scheduled by the test: the opening itself left a write pending, and the delay
    // alone brings it out.
    clock->advance(AttachmentCache::kPersistDelay);
    // The index exists already, so the wait looks for changed content and not for the file's
    // presence.
    ASSERT_TRUE(waitUntil([&] { return readFile(folders.indexPath()) != future; }));
    EXPECT_EQ(readFile(folders.indexPath()), QByteArray(R"({"version":1,"attachments":{},"thumbnails":{}})"));

    // The index now has version 1 and no entries, so this opening sweeps again and finds the old
    // file without a record.
    auto next = makeCache();
    opened(next);
    EXPECT_EQ(filesIn(folders.content), QStringList()) << "the old files are orphans now";
}

// First the exact bytes of a written index, then the timing of the write, then a reopening that
// reads the same values back.
TEST_F(AttachmentCacheTest, TheIndexKeepsItsMemberOrderAndAWriteComesOnce250MsAfterTheLastChange)
{
    const QByteArray bytes = patternBytes(64);
    const QString id = storedFile(bytes);
    auto cache = makeCache();
    const AttachmentCacheFolders folders = opened(cache);
    AttachmentDownloadRequest request = requestFor(id, bytes.size());
    // The quotes test the escaping in the file, and the capital letters show that the extension is
    // lowered while the original name is kept.
    request.originalName = QStringLiteral("pic \"1\".PNG");
    request.width = 4;
    const std::optional<CachedAttachment> entry = runTask(cache->fetch(request, AttachmentCachePriority::foreground));
    ASSERT_TRUE(entry);
    // The name gives ".png" although the MIME type is a general one: a usable name comes before
    // the type.
    EXPECT_EQ(entry->fileName, contentName(id, QStringLiteral(".png")));
    EXPECT_EQ(readFile(entry->path), bytes);
    flushPersist(folders);
    // The entry's time is in microseconds and the index stores milliseconds. Creation and last
    // access are the same number because the clock stood still during the fetch.
    const qint64 ms = entry->createdAt / 1000;
    // Compared byte for byte, which fixes the member order, the nulls for unset fields and the
    // escaped quotes in one go.
    const QByteArray expected =
        "{\"version\":1,\"attachments\":{\"" + id.toUtf8() + "\":{\"fileName\":\"" + entry->fileName.toUtf8() +
        "\",\"sizeBytes\":64,\"mimeType\":\"application/octet-stream\","
        "\"originalName\":\"pic \\\"1\\\".PNG\",\"width\":4,\"height\":null,"
        "\"durationMs\":null,\"createdAtMs\":" +
        QByteArray::number(ms) + ",\"lastAccessMs\":" + QByteArray::number(ms) + "}},\"thumbnails\":{}}";
    EXPECT_EQ(readFile(folders.indexPath()), expected);

    // Two changes 100 ms apart: one write, 250 ms after the second.
    QFile::remove(folders.indexPath());
    // Traced from this call as 0: the first change alone would be written at 250 ms, but the
    // second at 100 ms starts the delay anew. At 349 ms nothing may be there, and the last
    // millisecond reaches 350.
    cache->schedulePersist();
    clock->advance(100ms);
    cache->schedulePersist();
    clock->advance(249ms);
    // Gives a write that started too early the chance to land, so that the check for a missing
    // file means something.
    drainEvents();
    EXPECT_FALSE(QFileInfo::exists(folders.indexPath()));
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folders.indexPath()); }));
    // Removing the file makes a second write visible: it would bring the index back during the
    // second that follows.
    QFile::remove(folders.indexPath());
    clock->advance(1s);
    drainEvents(20);
    EXPECT_FALSE(QFileInfo::exists(folders.indexPath())) << "written once";

    // A reopen reads back what was written.
    cache->schedulePersist();
    // A write must be pending for this to return, which is why one is scheduled just before.
    flushPersist(folders);
    auto again = makeCache();
    opened(again);
    const std::optional<CachedAttachment> reread = again->cachedEntry(id);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->originalName, request.originalName);
    EXPECT_EQ(reread->width, 4);
    EXPECT_EQ(reread->height, std::nullopt);
    // Compared in whole milliseconds, since anything finer is not in the index.
    EXPECT_EQ(reread->createdAt, ms * 1000);
}

// Eviction walks from the oldest record and skips those that are pinned, that have a download
// running under their key or that were just added. It stops as soon as the total fits.
TEST_F(AttachmentCacheTest, OverTheBudgetOnlyTheOldestUnpinnedIdleUnprotectedRecordGoes)
{
    // Four records of 10 bytes on disk, oldest first: a pinned entry, a
    // thumbnail whose key is downloading, an entry, a newer entry.
    const QByteArray bytes = patternBytes(10);
    // This id has a thumbnail on disk but no content yet, so its download runs under the same key
    // as the thumbnail.
    const QString inFlight = storedFile(bytes);
    const QString added = storedFile(bytes);
    auto first = makeCache();
    const AttachmentCacheFolders folders = opened(first);
    runTask(first->clear());
    const QString thumb = hexDigestOf(inFlight) + QStringLiteral(".jpg");
    QJsonObject attachments;
    int age = 1;
    for (const char* id : {"pinned", "oldest", "newer"}) {
        const QString name = contentName(QLatin1String(id));
        writeFile(folders.content + "/" + name, bytes);
        // The loop gives the times 1000, 3000 and 4000. The gap at 2000 is for the thumbnail, so
        // the order by age is pinned, thumbnail, oldest, newer.
        const qint64 at = 1000LL * (age == 1 ? 1 : age + 1);
        attachments.insert(QLatin1String(id), QJsonObject{{QStringLiteral("fileName"), name},
                                                          {QStringLiteral("sizeBytes"), 10},
                                                          {QStringLiteral("createdAtMs"), at}});
        ++age;
    }
    writeFile(folders.thumbs + "/" + thumb, bytes);
    // No size is recorded for the thumbnail, so it has to count with the 10 bytes of its file.
    const QJsonObject thumbnails{
        {inFlight, QJsonObject{{QStringLiteral("fileName"), thumb}, {QStringLiteral("createdAtMs"), 2000}}}};
    writeFile(folders.indexPath(), QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                                             {QStringLiteral("attachments"), attachments},
                                                             {QStringLiteral("thumbnails"), thumbnails}})
                                       .toJson());

    // 50 bytes once the download lands: one over the budget.
    auto cache = makeCache(49);
    // The four records make 40 bytes and fit into 49, so opening evicts nothing, as the two counts
    // below confirm.
    opened(cache);
    ASSERT_EQ(cache->entries().size(), 3);
    ASSERT_EQ(cache->thumbnails().size(), 1);
    // A pin lasts until the matching release. Without it this record would be the first to go,
    // being the oldest.
    cache->acquire(QStringLiteral("pinned"));
    stallDownload(inFlight);
    auto held = startFetch(cache, requestFor(inFlight), AttachmentCachePriority::foreground);
    // The transfer must really be running before the next fetch, since that is what protects the
    // thumbnail.
    ASSERT_TRUE(waitUntil([&] { return receiving(cache, inFlight); }));
    // These 10 bytes raise the total to 50. The pinned record and the thumbnail are passed over,
    // "oldest" goes, and at 40 bytes the eviction ends with "newer" still there.
    ASSERT_TRUE(runTask(cache->fetch(requestFor(added, 10), AttachmentCachePriority::foreground)));

    QStringList left = cache->entries().keys();
    // The server chooses the id of the added file, so its place among the names is unknown;
    // sorting both lists makes them comparable.
    left.sort();
    QStringList expected{added, QStringLiteral("newer"), QStringLiteral("pinned")};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(cache->thumbnails().contains(inFlight));
    EXPECT_FALSE(QFileInfo::exists(folders.content + "/" + contentName(QStringLiteral("oldest"))));
    EXPECT_TRUE(QFileInfo::exists(folders.content + "/" + contentName(QStringLiteral("pinned"))));

    // Unpinned, the pinned one is the next to go.
    cache->release(QStringLiteral("pinned"));
    // Evicting by id does not depend on the budget: 40 of 49 bytes are in use, yet the record and
    // its file go.
    runTask(cache->evict(QStringLiteral("newer")));
    EXPECT_FALSE(cache->entries().contains(QStringLiteral("newer")));
    EXPECT_FALSE(QFileInfo::exists(folders.content + "/" + contentName(QStringLiteral("newer"))));
    // The clear ends the stalled download, and its fetch then returns neither an entry nor an
    // error.
    runTask(cache->clear());
    finish(held);
    EXPECT_FALSE(held->entry);
    EXPECT_FALSE(held->error) << errorText(held->error).toStdString();
}

// The folder's name is a digest over the server address, the tenant code and the user, so a change
// in one of them leads to another folder.
TEST_F(AttachmentCacheTest, TwoAccountsOneAfterTheOtherKeepApartFolders)
{
    const QByteArray bytes = patternBytes(32);
    const QString id = storedFile(bytes);
    auto cache = makeCache();
    const AttachmentCacheFolders mine = opened(cache);
    // Trailing slashes are cut before hashing, so the same server written with and without one
    // gives the same folder.
    const QString base = TenantEndpointStore::trimTrailingSlashes(runTask(endpoints->apiBaseUrl()));
    // Nothing stands between the two bars because no tenant code is stored for this account.
    EXPECT_EQ(mine.root,
              support.path() + QStringLiteral("/attachment_cache/") + hexDigestOf(base + QStringLiteral("||") + me));
    ASSERT_TRUE(runTask(cache->fetch(requestFor(id), AttachmentCachePriority::foreground)));
    EXPECT_EQ(filesIn(mine.content).size(), 1);

    // Cleared before the sign-in changes, so that the folder removed is the one of the account
    // that was using it.
    runTask(cache->clear());
    EXPECT_FALSE(QFileInfo::exists(mine.root)) << "the account's folder goes with it";
    EXPECT_FALSE(cache->isReady());

    const QString other = world.addUsers({QStringLiteral("Other")}).value(0);
    signInAs(other);
    // The spaces are trimmed before hashing; the expected root below has "|acme|".
    storage.values.insert(QStringLiteral("tenantCode"), QStringLiteral(" acme "));
    // The same cache object opens again and works out its folders anew, rather than holding on to
    // those of the first account.
    const AttachmentCacheFolders theirs = opened(cache);
    EXPECT_EQ(theirs.root, support.path() + QStringLiteral("/attachment_cache/") +
                               hexDigestOf(base + QStringLiteral("|acme|") + other));
    EXPECT_TRUE(cache->entries().isEmpty());
    // The id was cached a moment ago for the other account, so finding it here would mean that
    // records crossed over.
    EXPECT_FALSE(cache->cachedEntry(id));
    EXPECT_EQ(filesIn(theirs.content), QStringList());

    // Without a signed-in user there is no cache to open.
    runTask(cache->clear());
    storage.values.remove(QStringLiteral("userId"));
    storage.values.remove(QStringLiteral("accessToken"));
    // Called directly, because the helper opened expects a ready cache. Having no user is not an
    // error: the call completes and the cache stays closed.
    runTask(cache->ensureReady());
    EXPECT_FALSE(cache->isReady());
    EXPECT_EQ(runTask(cache->fetch(requestFor(id), AttachmentCachePriority::foreground)), std::nullopt);
}

// Four fetches for three ids: two join in one download, two downloads fill the slots, and the last
// id has to wait.
TEST_F(AttachmentCacheTest, OneDownloadPerIdAndAtMostTwoAtOnce)
{
    const QByteArray bytes = patternBytes(300);
    const QString a = storedFile(bytes);
    const QString b = storedFile(bytes);
    const QString c = storedFile(bytes);
    auto cache = makeCache();
    opened(cache);
    // The two stalled downloads hold their slots until the clock moves, which leaves the queue in
    // a steady state to look at.
    stallDownload(a);
    stallDownload(b);
    auto a1 = startFetch(cache, requestFor(a), AttachmentCachePriority::prefetch);
    // The space in front is trimmed, so this is the same id and joins the running download instead
    // of starting another.
    auto a2 = startFetch(cache, requestFor(QStringLiteral(" ") + a), AttachmentCachePriority::foreground);
    auto fromB = startFetch(cache, requestFor(b), AttachmentCachePriority::foreground);
    auto fromC = startFetch(cache, requestFor(c), AttachmentCachePriority::foreground);
    ASSERT_TRUE(waitUntil([&] { return receiving(cache, a) && receiving(cache, b); }));
    // The file c is not stalled, so if a third download were let through it would show up during
    // this pause.
    drainEvents();
    EXPECT_EQ(cache->runningDownloads(), 2);
    EXPECT_EQ(downloadsOf(c), 0);
    EXPECT_EQ(cache->transferStateOf(c).status, AttachmentCacheTransferStatus::idle);
    EXPECT_TRUE(downloading(cache, a));

    // The server stays silent for the stall limit: both fail, c runs.
    clock->advance(kStallLimit);
    finish(a1);
    finish(a2);
    finish(fromB);
    finish(fromC);
    ASSERT_TRUE(a1->error);
    ASSERT_TRUE(a2->error);
    // Exception pointers are equal only if they refer to the same exception object, so equality
    // shows one shared failure and not two similar ones.
    EXPECT_EQ(a1->error, a2->error) << "both fetches waited on the one download";
    EXPECT_EQ(toApiError(a1->error)->code(), QStringLiteral("REQUEST_TIMEOUT")) << errorText(a1->error).toStdString();
    // The failed state and its error stay readable after the download is over, until a new fetch
    // replaces them.
    EXPECT_EQ(cache->transferStateOf(a).status, AttachmentCacheTransferStatus::failed);
    EXPECT_TRUE(cache->transferStateOf(a).error);
    ASSERT_TRUE(fromC->entry) << errorText(fromC->error).toStdString();
    EXPECT_EQ(readFile(fromC->entry->path), bytes);
    EXPECT_EQ(downloadsOf(c), 1);

    // A new fetch after the failure downloads again; the next one reads the cache.
    const std::optional<CachedAttachment> again =
        runTask(cache->fetch(requestFor(a), AttachmentCachePriority::foreground));
    ASSERT_TRUE(again);
    EXPECT_EQ(cache->transferStateOf(a).status, AttachmentCacheTransferStatus::ready);
    // The path is the one from the fetch before, and the count of GETs below stays at 1, so this
    // result came from the disk.
    EXPECT_EQ(runTask(cache->fetch(requestFor(a), AttachmentCachePriority::prefetch))->path, again->path);
    EXPECT_EQ(downloadsOf(a), 1) << "the new GET (a held one that was given up is never logged); the cached read "
                                    "needs none";
    EXPECT_EQ(cache->runningDownloads(), 0);
}

// Five files compete for two slots. The stalls are spaced so that one slot comes free at a known
// moment while the other stays taken.
TEST_F(AttachmentCacheTest, AForegroundFetchOvertakesQueuedPrefetchesAndARaisedOneSurvivesTheirCancel)
{
    const QByteArray bytes = patternBytes(200);
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids.append(storedFile(bytes));
    const QString &first = ids[0], &second = ids[1], &c = ids[2], &d = ids[3], &e = ids[4];
    auto cache = makeCache();
    opened(cache);
    // The file e is left out, so it completes as soon as it gets a slot.
    for (const QString& id : {first, second, c, d})
        stallDownload(id);
    auto fromFirst = startFetch(cache, requestFor(first), AttachmentCachePriority::prefetch);
    ASSERT_TRUE(waitUntil([&] { return receiving(cache, first); }));
    // The start of the second download is put off by half the limit. With 5 s the first one fails
    // at 5 s and the second could last until 7.5 s, so one advance ends just the first.
    clock->advance(kStallLimit / 2);
    auto fromSecond = startFetch(cache, requestFor(second), AttachmentCachePriority::prefetch);
    ASSERT_TRUE(waitUntil([&] { return receiving(cache, second); }));
    // Both slots are taken, so these three go into the queue.
    auto fromC = startFetch(cache, requestFor(c), AttachmentCachePriority::prefetch);
    auto fromD = startFetch(cache, requestFor(d), AttachmentCachePriority::prefetch);
    auto fromE = startFetch(cache, requestFor(e), AttachmentCachePriority::prefetch);
    // This does not queue e a second time: the waiting prefetch is raised to foreground, and one
    // download answers both fetches.
    auto fromEAgain = startFetch(cache, requestFor(e), AttachmentCachePriority::foreground);
    // The second one is raised while it runs.
    auto raised = startFetch(cache, requestFor(second), AttachmentCachePriority::foreground);
    drainEvents();

    // The first falls silent; its slot goes to the foreground fetch.
    clock->advance(kStallLimit / 2);
    // The first has now been silent for 5 s and the second for 2.5 s.
    finish(fromFirst);
    finish(fromE);
    finish(fromEAgain);
    ASSERT_TRUE(fromEAgain->entry) << errorText(fromEAgain->error).toStdString();
    // Equal paths show that the earlier prefetch got the result of the raised download.
    EXPECT_EQ(fromE->entry->path, fromEAgain->entry->path);
    EXPECT_FALSE(receiving(cache, c)) << "e overtook c and d";
    EXPECT_FALSE(receiving(cache, d));

    // d, the newest prefetch, now runs in e's slot, c waits; cancelling the
    // prefetches ends both and spares the raised download.
    ASSERT_TRUE(waitUntil([&] { return receiving(cache, d) || fromD->done; }));
    // The raised download has half its limit left and still holds its slot, so d and c share the
    // one that remains.
    EXPECT_FALSE(fromSecond->done) << errorText(fromSecond->error).toStdString();
    EXPECT_FALSE(downloading(cache, c)) << "two run at most";
    // Reaches a running prefetch and a queued one alike. Both fetches end without an entry or an
    // error, and their state goes back to idle instead of failed.
    cache->cancelPrefetches();
    finish(fromC);
    finish(fromD);
    EXPECT_EQ(fromC->entry, std::nullopt);
    EXPECT_FALSE(fromC->error) << errorText(fromC->error).toStdString();
    EXPECT_EQ(cache->transferStateOf(c).status, AttachmentCacheTransferStatus::idle);
    EXPECT_EQ(fromD->entry, std::nullopt);
    EXPECT_EQ(cache->transferStateOf(d).status, AttachmentCacheTransferStatus::idle);
    // Gives a cancel that wrongly reached the raised download time to show.
    drainEvents();
    EXPECT_FALSE(fromSecond->done);
    EXPECT_TRUE(downloading(cache, second));
    EXPECT_EQ(cache->taskFor(second)->priority, AttachmentCachePriority::foreground);

    // Cancelling the task itself ends it whatever its priority, and both fetches waiting on it are
    // released.
    cache->cancelTask(cache->taskFor(second));
    finish(raised);
    finish(fromSecond);
    EXPECT_EQ(raised->entry, std::nullopt);
    EXPECT_FALSE(raised->error);
    EXPECT_EQ(cache->transferStateOf(second).status, AttachmentCacheTransferStatus::idle);
}

// Losing the focus and being hidden are two different changes: the first must leave downloads
// alone, the second ends prefetches, running or queued.
TEST_F(AttachmentCacheTest, LeavingTheForegroundCancelsPrefetchesOnlyAndLosingTheFocusNothing)
{
    const QByteArray bytes = patternBytes(100);
    const QString prefetched = storedFile(bytes);
    const QString opened_ = storedFile(bytes);
    const QString queued = storedFile(bytes);
    // The third file is not stalled, yet it waits because these two hold both slots.
    for (const QString& id : {prefetched, opened_})
        stallDownload(id);

    // The desktop's own source: a window that loses the focus stays resumed.
    QWindow window;
    window.resize(200, 200);
    window.show();
    WindowLifecycleSource source;
    // The source follows this window, so what is done to it below reaches the cache through the
    // lifecycle.
    source.setWindow(&window);
    auto cache = makeCache(5368709120, &source);
    opened(cache);
    auto fromPrefetch = startFetch(cache, requestFor(prefetched), AttachmentCachePriority::prefetch);
    auto fromForeground = startFetch(cache, requestFor(opened_), AttachmentCachePriority::foreground);
    auto fromQueue = startFetch(cache, requestFor(queued), AttachmentCachePriority::prefetch);
    ASSERT_TRUE(waitUntil([&] { return receiving(cache, prefetched) && receiving(cache, opened_); }));
    QWindow other;
    other.resize(100, 100);
    other.show();
    // Moves the focus to a second window; the first stays visible, which is why the state remains
    // Resumed.
    other.requestActivate();
    drainEvents(20);
    EXPECT_EQ(source.state(), AppLifecycleState::Resumed);
    EXPECT_FALSE(fromPrefetch->done);
    EXPECT_TRUE(downloading(cache, prefetched));

    // Hiding the window: the prefetches end, the foreground download goes on.
    window.hide();
    // No clock step is needed: the hiding itself ends the prefetches, well before the stall limit.
    finish(fromPrefetch);
    finish(fromQueue);
    EXPECT_EQ(fromPrefetch->entry, std::nullopt);
    EXPECT_FALSE(fromPrefetch->error);
    EXPECT_EQ(cache->transferStateOf(prefetched).status, AttachmentCacheTransferStatus::idle);
    EXPECT_EQ(cache->transferStateOf(queued).status, AttachmentCacheTransferStatus::idle);
    // It was dropped from the queue. Without a GET in the log it cannot have taken the slot that
    // came free.
    EXPECT_EQ(downloadsOf(queued), 0);
    drainEvents();
    EXPECT_FALSE(fromForeground->done);
    EXPECT_TRUE(downloading(cache, opened_));

    // A scripted lifecycle that goes to hidden does the same.
    auto scripted = makeCache(5368709120, &lifecycle);
    opened(scripted);
    // Stalled this time, so that the prefetch is running and not already finished when the state
    // changes.
    stallDownload(queued);
    auto again = startFetch(scripted, requestFor(queued), AttachmentCachePriority::prefetch);
    ASSERT_TRUE(waitUntil([&] { return receiving(scripted, queued); }));
    lifecycle.setState(AppLifecycleState::Hidden);
    finish(again);
    EXPECT_EQ(again->entry, std::nullopt);
    EXPECT_EQ(scripted->transferStateOf(queued).status, AttachmentCacheTransferStatus::idle);
    runTask(scripted->clear());
    // The foreground download is still stalled, and this clear is what lets the last fetch end.
    runTask(cache->clear());
    finish(fromForeground);
    EXPECT_EQ(fromForeground->entry, std::nullopt) << "the clear ends it without a result";
}

// One table for the ways a download can end. A result is cached if the length agrees with what is
// known, and a failure must leave no file and no task behind.
TEST_F(AttachmentCacheTest, TheDownloadChecksWhatArrived)
{
    struct Case {
        const char* name;
        // The length really stored on the server; requestSize is what the message claims, and the
        // two may differ on purpose.
        int bytes;
        std::optional<qint64> requestSize;
        std::function<void(const QString& id)> bend;
        std::optional<QString> failure;  // none: cached
        std::optional<int> status;       // of the HTTP error
        // Storage requests expected in the log, which tells a retry from a single attempt.
        int gets;
    };
    // The rule refuses the given number of GETs and then lets the server answer as usual.
    const auto refuse = [this](int times) {
        return [this, times](const QString& id) {
            bendDownload(id, QJsonObject{{QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 403}}},
                                         {QStringLiteral("times"), times}});
        };
    };
    // A chunked body declares no length. The 700 bytes come in seven pieces 20 ms apart, which
    // leaves time to step in while the download runs.
    const auto chunked = [this](const QString& id) {
        bendDownload(id, QJsonObject{{QStringLiteral("fault"), QStringLiteral("trickle")},
                                     {QStringLiteral("chunked"), true},
                                     {QStringLiteral("chunkBytes"), 100},
                                     {QStringLiteral("intervalMs"), 20}});
    };
    // One refusal is followed by one more try, so refuse(1) succeeds with 2 GETs and refuse(2)
    // fails after the same 2. That failure is judged by its status, not by a text. A file of 99
    // bytes against a claimed 100 is not tried again. An empty file is a valid result when no size
    // is known.
    const std::vector<Case> cases{
        {"a refusal, then success", 50, 50, refuse(1), std::nullopt, std::nullopt, 2},
        {"refused twice", 50, 50, refuse(2), QString(), 403, 2},
        {"shorter than the message says", 99, 100, nullptr, QStringLiteral("Cached attachment size mismatch"),
         std::nullopt, 1},
        {"an empty file of unknown size", 0, std::nullopt, nullptr, std::nullopt, std::nullopt, 1},
        {"no length declared and none reported: any length goes", 700, std::nullopt, chunked, std::nullopt,
         std::nullopt, 1},
        {"a transfer that reported another total", 700, std::nullopt, chunked,
         QStringLiteral("Cached attachment length mismatch"), std::nullopt, 1},
        {"no signed address", 50, 50,
         [this](const QString& id) {
             // The request for the address succeeds but brings only spaces. That counts as no
             // address, so the fetch fails before a storage GET is made.
             admin.respond(scope, "GET", QStringLiteral("/api/files/") + id + QStringLiteral("/url"), 200,
                           QJsonObject{{QStringLiteral("url"), QStringLiteral("   ")}});
         },
         QStringLiteral("Signed attachment URL is unavailable"), std::nullopt, 0},
    };
    // One cache serves the whole table; the cases stay apart because each uploads a file with an
    // id of its own.
    auto cache = makeCache();
    const AttachmentCacheFolders folders = opened(cache);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = patternBytes(c.bytes);
        const QString id = storedFile(bytes);
        if (c.bend)
            c.bend(id);
        auto outcome = startFetch(cache, requestFor(id, c.requestSize), AttachmentCachePriority::foreground);
        if (c.failure && *c.failure == QStringLiteral("Cached attachment length mismatch")) {
            // The body has no declared length; the transfer once reports a total all the same.
            ASSERT_TRUE(waitUntil([&] { return receiving(cache, id) || outcome->done; }));
            ASSERT_FALSE(outcome->done);
            // Reports a total of 705 while 700 bytes will arrive. With no declared length and no
            // size in the request, this report is the one thing left to contradict the body.
            cache->onDownloadProgress(cache->taskFor(id), 1, c.bytes + 5);
        }
        finish(outcome);
        EXPECT_EQ(downloadsOf(id), c.gets);
        // Filtered by the digest of this id, so files cached by earlier cases do not count, while
        // a temporary that carries the digest in its name does.
        const QStringList leftovers = filesIn(folders.content).filter(hexDigestOf(id));
        if (!c.failure) {
            ASSERT_TRUE(outcome->entry) << errorText(outcome->error).toStdString();
            EXPECT_EQ(outcome->entry->sizeBytes, c.bytes);
            EXPECT_EQ(readFile(outcome->entry->path), bytes);
            // Exactly the final file, so the temporary was renamed or removed.
            EXPECT_EQ(leftovers, QStringList{contentName(id)});
            EXPECT_EQ(cache->transferStateOf(id).status, AttachmentCacheTransferStatus::ready);
            continue;
        }
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(leftovers, QStringList()) << "a failed download leaves no file";
        EXPECT_EQ(cache->transferStateOf(id).status, AttachmentCacheTransferStatus::failed);
        // The task is gone although the failed state remains, so a later fetch can start afresh.
        EXPECT_EQ(cache->taskFor(id), nullptr);
        if (c.status) {
            ASSERT_TRUE(httpErrorOf(outcome->error));
            EXPECT_EQ(httpErrorOf(outcome->error)->statusCode(), *c.status);
        } else {
            EXPECT_EQ(errorText(outcome->error), *c.failure);
        }
    }
}

// The limit measures silence and not the whole duration: a transfer may take much longer as long
// as bytes keep coming.
TEST_F(AttachmentCacheTest, ASilentServerFailsAtTheStallLimitAndATrickleWithinItDoesNot)
{
    const QByteArray bytes = patternBytes(2000);
    auto cache = makeCache();
    opened(cache);

    const QString silent = storedFile(bytes);
    // Part of the body arrives first, so the limit is tested in the middle of a transfer and not
    // while waiting for the headers.
    stallDownload(silent, 100);
    auto stalled = startFetch(cache, requestFor(silent, bytes.size()), AttachmentCachePriority::foreground);
    ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(silent).receivedBytes == 100; }));
    // At 4999 ms the download still runs, and the one millisecond added below makes it 5000 and
    // ends it.
    clock->advance(kStallLimit - 1ms);
    drainEvents();
    EXPECT_FALSE(stalled->done);
    clock->advance(1ms);
    finish(stalled);
    EXPECT_EQ(toApiError(stalled->error)->code(), QStringLiteral("REQUEST_TIMEOUT"));

    const QString slow = storedFile(bytes);
    // 2000 bytes in pieces of 400 make five chunks, sent 30 ms apart in real time while the manual
    // clock moves in leaps.
    bendDownload(slow, QJsonObject{{QStringLiteral("fault"), QStringLiteral("trickle")},
                                   {QStringLiteral("chunkBytes"), 400},
                                   {QStringLiteral("intervalMs"), 30}});
    auto trickled = startFetch(cache, requestFor(slow, bytes.size()), AttachmentCachePriority::foreground);
    // Starts below zero so that the first count seen, even 0, is taken as a change.
    qint64 seen = -1;
    while (!trickled->done) {
        ASSERT_TRUE(
            waitUntil([&] { return trickled->done || cache->transferStateOf(slow).receivedBytes != seen; }, 15s));
        // The wait also ends when the fetch is done, and then the count may be unchanged and the
        // clock must not move again.
        if (cache->transferStateOf(slow).receivedBytes != seen) {
            seen = cache->transferStateOf(slow).receivedBytes;
            // Nearly the whole limit passes at every chunk, never all of it in silence.
            clock->advance(kStallLimit - 1ms);
        }
    }
    // Several steps of 4999 ms add up to far more than the limit, so a timer that was not
    // restarted by arriving bytes would have failed the fetch.
    ASSERT_TRUE(trickled->entry) << errorText(trickled->error).toStdString();
    EXPECT_EQ(readFile(trickled->entry->path), bytes);
}

// Reports are fed in by hand so that their times and counts are exact; the real transfer is
// stalled and adds none.
TEST_F(AttachmentCacheTest, ProgressReachesListenersAbout10TimesASecondAndOnceAtTheTotal)
{
    const QByteArray bytes = patternBytes(1000);
    const QString id = storedFile(bytes);
    auto cache = makeCache();
    opened(cache);
    // Not one byte of the body is sent, so the counts below come from the test alone.
    stallDownload(id, 0);
    QList<qint64> shown;
    QObject listener;
    // The listener is the context of the connection, so the connection ends with it and the lambda
    // does not outlive the locals it refers to.
    QObject::connect(cache.get(), &AttachmentCache::changed, &listener, [&] {
        const AttachmentTransferState state = cache->transferStateOf(id);
        if (state.status == AttachmentCacheTransferStatus::downloading)
            shown.append(state.receivedBytes);
    });
    auto outcome = startFetch(cache, requestFor(id, bytes.size()), AttachmentCachePriority::foreground);
    ASSERT_TRUE(waitUntil([&] { return downloading(cache, id); }));
    drainEvents();
    EXPECT_EQ(shown, QList<qint64>{0}) << "the start shows 0 of the size";
    EXPECT_EQ(cache->transferStateOf(id).totalBytes, 1000);
    // Reports are addressed to a task and not to an id, so the test needs the task that is
    // running.
    const std::shared_ptr<AttachmentDownloadTask> task = cache->taskFor(id);
    ASSERT_TRUE(task);
    shown.clear();
    // A report every 10 ms; the same count twice is no news.
    for (int i = 1; i <= 100; ++i) {
        clock->advance(10ms);
        // The total is given as -1, meaning unknown; the cache then uses the 1000 from the
        // request, and so it can recognise the last report.
        cache->onDownloadProgress(task, i * 10, -1);
        cache->onDownloadProgress(task, i * 10, -1);
    }
    // Time and bytes advance alike, 10 per step. The first report shows at once, the next at 110
    // because 100 ms must pass, and so on to 910. The next would be due at 1010, but 1000 is the
    // total and is shown without waiting. That makes 11 notices from 200 reports.
    QList<qint64> expected{10};
    for (qint64 at = 110; at <= 910; at += 100)
        expected.append(at);
    expected.append(1000);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(cache->transferStateOf(id).totalBytes, 1000) << "an unknown total shows the message's size";

    cache->cancelTask(task);
    finish(outcome);
    EXPECT_EQ(outcome->entry, std::nullopt);
    // A report may still arrive after the cancel. It must not bring the transfer back to life,
    // even when it says that all bytes are there.
    cache->onDownloadProgress(task, 1000, 1000);
    EXPECT_EQ(cache->transferStateOf(id).status, AttachmentCacheTransferStatus::idle) << "a cancelled task is quiet";
}

// Holding reports back could leave the display on an old count when the transfer pauses, so a
// timer shows the last one later.
TEST_F(AttachmentCacheTest, AReportHeldBackIsShownOnceTheTransferPauses)
{
    const QByteArray bytes = patternBytes(1000);
    const QString id = storedFile(bytes);
    auto cache = makeCache();
    opened(cache);
    stallDownload(id, 0);
    auto outcome = startFetch(cache, requestFor(id, bytes.size()), AttachmentCachePriority::foreground);
    ASSERT_TRUE(waitUntil([&] { return downloading(cache, id); }));
    drainEvents();
    const std::shared_ptr<AttachmentDownloadTask> task = cache->taskFor(id);
    ASSERT_TRUE(task);
    clock->advance(100ms);
    // Shown at once and starts the interval. The report of 500 comes at the same instant and is
    // held.
    cache->onDownloadProgress(task, 100, 1000);
    cache->onDownloadProgress(task, 500, 1000);
    EXPECT_EQ(cache->transferStateOf(id).receivedBytes, 100) << "within the interval the report waits";
    // After 150 ms the count still stands at 100, since time alone does not release the report at
    // the end of one interval.
    clock->advance(150ms);
    EXPECT_EQ(cache->transferStateOf(id).receivedBytes, 100);
    // Now 200 ms have passed since the report, which is two intervals of 100 ms, and the held
    // count of 500 appears.
    clock->advance(50ms);
    EXPECT_EQ(cache->transferStateOf(id).receivedBytes, 500) << "two intervals without news show what came";
    cache->cancelTask(task);
    finish(outcome);
    // Goes well past the timer, so one left over from the cancelled task would show itself by
    // changing the state.
    clock->advance(1s);
    EXPECT_EQ(cache->transferStateOf(id).status, AttachmentCacheTransferStatus::idle);
}

// A message is fetched ahead only if its type is exactly IMAGE or VOICE, it is not deleted and its
// attachment id is not blank.
TEST_F(AttachmentCacheTest, PrefetchTakesOnlyShownImagesAndVoiceMessages)
{
    const QByteArray bytes = patternBytes(40);
    struct Case {
        const char* name;
        QString type;
        bool deleted;
        bool blankId;
        bool fetched;
    };
    // The type is compared with its letter case, so "image" is not taken although "IMAGE" is.
    const std::vector<Case> cases{
        {"an image", QStringLiteral("IMAGE"), false, false, true},
        {"a voice message", QStringLiteral("VOICE"), false, false, true},
        {"a deleted image", QStringLiteral("IMAGE"), true, false, false},
        {"a type in lower case", QStringLiteral("image"), false, false, false},
        {"a video", QStringLiteral("VIDEO"), false, false, false},
        {"a file", QStringLiteral("FILE"), false, false, false},
        {"a blank attachment id", QStringLiteral("IMAGE"), false, true, false},
    };
    auto cache = makeCache();
    opened(cache);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is uploaded in every case, so a missing download comes from the decision and
        // not from a missing file.
        const QString id = storedFile(bytes);
        ChatMessage::Fields fields;
        fields.id = QStringLiteral("m-") + id;
        fields.type = c.type;
        fields.isDeleted = c.deleted;
        fields.setAttachmentId(c.blankId ? QStringLiteral("  ") : id);
        fields.setFileSize(bytes.size());
        fields.setMimeType(QStringLiteral("image/png"));
        // The call hands back nothing to wait on here, so the checks follow the transfer state by
        // id.
        cache->prefetchMessage(ChatMessage(fields));
        if (c.fetched) {
            ASSERT_TRUE(
                waitUntil([&] { return cache->transferStateOf(id).status == AttachmentCacheTransferStatus::ready; }));
            // No file name is set on the message, so the extension comes from the MIME type,
            // giving ".png".
            EXPECT_EQ(cache->cachedEntry(id)->fileName, contentName(id, QStringLiteral(".png")));
        } else {
            // Lets a prefetch that was wrongly started get under way before the three checks for
            // its absence.
            drainEvents();
            EXPECT_EQ(cache->taskFor(id), nullptr);
            EXPECT_FALSE(cache->cachedEntry(id));
            EXPECT_EQ(downloadsOf(id), 0);
        }
    }
}

// A clear overlaps with a running download and with a new fetch by another user for the same id.
// The old download must give nothing, and the new one must land in the new folder.
TEST_F(AttachmentCacheTest, AClearDuringADownloadGivesNoneAndAddsNothingToTheNextAccount)
{
    const QByteArray bytes = patternBytes(500);
    const QString id = storedFile(bytes);
    auto cache = makeCache();
    const AttachmentCacheFolders mine = opened(cache);
    stallDownload(id, 100);
    auto outcome = startFetch(cache, requestFor(id, bytes.size()), AttachmentCachePriority::foreground);
    // Waits for the bytes before the pause, so the temporary file exists and the clear has
    // something on disk to remove.
    ASSERT_TRUE(waitUntil([&] { return cache->transferStateOf(id).receivedBytes == 100; }));
    ASSERT_EQ(filesIn(mine.content).filter(QStringLiteral(".part")).size(), 1) << "the temporary is there";

    const QString other = world.addUsers({QStringLiteral("Next")}).value(0);
    // Started but not awaited, so the sign-in and the next fetch fall into the time while it runs.
    auto clearing = cache->clear();
    signInAs(other);
    // A fetch for the next account while the clear runs waits for it.
    auto next = startFetch(cache, requestFor(id, bytes.size()), AttachmentCachePriority::foreground);
    runTask(std::move(clearing));
    finish(outcome);
    EXPECT_EQ(outcome->entry, std::nullopt);
    // Being cleared is not a failure, so the waiting fetch sees no error.
    EXPECT_FALSE(outcome->error) << errorText(outcome->error).toStdString();
    EXPECT_FALSE(QFileInfo::exists(mine.root));

    finish(next);
    ASSERT_TRUE(next->entry) << errorText(next->error).toStdString();
    const AttachmentCacheFolders theirs = cache->folders().value();
    EXPECT_NE(theirs.root, mine.root);
    // Neither a temporary nor a second copy from the old download may appear in this folder.
    EXPECT_EQ(filesIn(theirs.content), QStringList{contentName(id)}) << "only the next account's own download";
    EXPECT_EQ(cache->entries().size(), 1);
}

}  // namespace

namespace {

// The cleanup at sign-out gets no cache passed in; it works on the one registered in the service
// locator. The user is still stored at that point, so the account's folder can be told.
TEST_F(AttachmentCacheTest, TheSignOutPlaceClearsTheAccountsCacheWhileItsUserIsStored)
{
    const QByteArray bytes = patternBytes(20);
    const QString id = storedFile(bytes);
    auto cache = makeCache();
    const AttachmentCacheFolders folders = opened(cache);
    // Puts a file into the folder, so its removal below is more than the removal of an empty one.
    ASSERT_TRUE(runTask(cache->fetch(requestFor(id), AttachmentCachePriority::foreground)));
    auto& locator = ServiceLocator::instance();
    locator.registerSingleton<AttachmentCache>(cache);
    // Begins after the fetch, so the captured lines belong to the cleanup.
    LogCapture log;
    runTask(clearMediaCache());
    // The locator is shared by the whole process; without the reset a later test would find this
    // cache in it.
    locator.reset();
    EXPECT_FALSE(QFileInfo::exists(folders.root));
    EXPECT_FALSE(cache->isReady());
    // The log lines are printed on failure, so an unexpected message from the reset can be read in
    // the test's output.
    EXPECT_TRUE(log.startingWith(QStringLiteral("[SessionReset] ")).isEmpty()) << log.lines().join('\n').toStdString();
}

}  // namespace
