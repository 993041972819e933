/*
 * Exercises picture loading end to end: which requests carry credentials, at what width pictures
 * are decoded, what the cache keeps in memory and on disk, and what avatars show without a
 * picture. Most tests load from a test server, with a fresh probe in the URL so that the requests
 * for one picture can be counted there. Races are staged rather than timed: the server holds
 * answers back, or WorkersHeld blocks the thread pool, until the clear, evict or close under test
 * has happened. The plain rules for widths, fitting and URLs are checked without a server.
 */
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/messages/views/painted_picture.h"
#include "lib/transport/api/media_urls.h"
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <memory>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// Both final states count, so a wait ends at once on a failed load too; the check for Shown or
// Failed then follows on its own line.
bool settled(const AuthenticatedImage& image)
{
    return image.state() == AuthenticatedImage::State::Shown || image.state() == AuthenticatedImage::State::Failed;
}

// A square picture config with everything else at its defaults; credentials are on by default, so
// a test without them switches withAuth off.
AuthenticatedImageConfig sized(const QString& url, qreal side)
{
    AuthenticatedImageConfig config;
    config.url = url;
    config.width = side;
    config.height = side;
    return config;
}

class ImageTest : public testing::ImageServerTest {};

// Keeps every worker of the shared pool busy, so that work queued on it
// cannot finish before the test has done what must come first. The workers
// share the semaphores, since one may still be leaving them after release.
class WorkersHeld {
public:
    // Starts one blocking task per worker and returns once all of them run. With 4 workers,
    // started is released 4 times before acquire(4) lets the constructor go on, so it also waits
    // for jobs that are already running.
    WorkersHeld() : count_(QThreadPool::globalInstance()->maxThreadCount()), gates_(std::make_shared<Gates>())
    {
        for (int i = 0; i < count_; ++i) {
            QThreadPool::globalInstance()->start([gates = gates_] {
                gates->started.release();
                gates->open.acquire();
            });
        }
        gates_->started.acquire(count_);
    }
    WorkersHeld(const WorkersHeld&) = delete;
    WorkersHeld& operator=(const WorkersHeld&) = delete;
    // Opens the gates when a failed ASSERT leaves the test early; otherwise the pool would stay
    // blocked for the tests after it.
    ~WorkersHeld() { release(); }

    // May be called again: released_ makes the destructor's call after an explicit one do nothing,
    // so open gets exactly one permit per held worker.
    void release()
    {
        if (!released_)
            gates_->open.release(count_);
        released_ = true;
    }

private:
    struct Gates {
        QSemaphore started;
        QSemaphore open;
    };
    // Read once, so that starting, waiting and releasing use the same number even if the pool's
    // limit changes meanwhile.
    int count_;
    bool released_ = false;
    std::shared_ptr<Gates> gates_;
};

// A path without a host is resolved against the API and gets the credentials; the full URL of
// another host gets none, whatever picture it names.
TEST_F(ImageTest, RelativePathCarriesTheBearerTokenAndAnotherHostNone)
{
    const QString token = signIn();
    const QString probe = newProbe();
    AuthenticatedImage own(sized(picturePath(QStringLiteral("private"), probe), 48));
    ASSERT_TRUE(waitUntil([&] { return settled(own); }));
    EXPECT_EQ(own.state(), AuthenticatedImage::State::Shown);
    EXPECT_TRUE(own.sentHeaders());
    const QString resolved = apiUrl(picturePath(QStringLiteral("private"), probe));
    // The identity joins the resolved URL, here twice, and a flag that is true for the API's own
    // host. Later tests compare it before and after a change to show that the picture is still the
    // same one.
    EXPECT_EQ(own.identity(), resolved + QStringLiteral("|") + resolved + QStringLiteral("|true"));
    const QJsonArray seen = probeRequests(probe);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0][QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(seen[0][QStringLiteral("accessToken")].toString(), token);
    EXPECT_EQ(seen[0][QStringLiteral("lang")].toString(), QStringLiteral("en"));

    // The same pictures from another host: no credentials at all.
    const QString elsewhere = newProbe();
    // Both use one probe, so one query returns the two requests. The private picture needs
    // credentials and fails without them; the public one shows that the host itself can be
    // reached.
    AuthenticatedImage privateElsewhere(sized(otherHostUrl(QStringLiteral("private"), elsewhere), 48));
    AuthenticatedImage publicElsewhere(sized(otherHostUrl(QStringLiteral("public"), elsewhere), 48));
    ASSERT_TRUE(waitUntil([&] { return settled(privateElsewhere) && settled(publicElsewhere); }));
    EXPECT_EQ(privateElsewhere.state(), AuthenticatedImage::State::Failed);
    EXPECT_EQ(publicElsewhere.state(), AuthenticatedImage::State::Shown);
    EXPECT_EQ(privateElsewhere.headerLookupCount() + publicElsewhere.headerLookupCount(), 0);
    EXPECT_TRUE(privateElsewhere.identity().endsWith(QStringLiteral("|false")));
    const QJsonArray other = probeRequests(elsewhere);
    ASSERT_EQ(other.size(), 2);
    for (const auto& entry : other) {
        EXPECT_TRUE(entry[QStringLiteral("authorization")].isNull());
        EXPECT_TRUE(entry[QStringLiteral("accessToken")].isNull());
        // The other host is the same server under the name localhost, which is why its probe log
        // holds these requests.
        EXPECT_TRUE(entry[QStringLiteral("host")].toString().startsWith(QStringLiteral("localhost:")));
    }
    // One lookup for three pictures: only the one on the API's host asked for credentials.
    EXPECT_EQ(auth->lookups, 1);
}

TEST_F(ImageTest, FitChangeStartsNoLookupAndSizeChangesOnlyTheDecodeWidth)
{
    signIn();
    const QString probe = newProbe();
    AuthenticatedImageConfig config = sized(picturePath(QStringLiteral("private"), probe), 48);
    AuthenticatedImage image(config);
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    ASSERT_EQ(image.state(), AuthenticatedImage::State::Shown);
    const QString identity = image.identity();
    // Decoded at the shown width: the 256 × 128 picture arrives 48 × 24.
    EXPECT_EQ(image.decodeWidth(), 48);
    EXPECT_EQ(image.pixmap().size(), QSize(48, 24));
    EXPECT_EQ(cache->downloadCount(), 1);

    // Fit only matters when the pixels are painted, so neither the lookup nor the load runs again.
    config.fit = ImageFit::Contain;
    image.setConfig(config);
    EXPECT_EQ(image.headerLookupCount(), 1);
    EXPECT_EQ(image.identity(), identity);
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Shown);

    config.width = 96;
    config.height = 96;
    image.setConfig(config);
    // The new width is in force as soon as setConfig returns, while the wider pixmap comes later;
    // hence the wait for width 96 below.
    EXPECT_EQ(image.decodeWidth(), 96);
    EXPECT_EQ(image.identity(), identity);
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Shown);  // the old pixels stay until the new ones
    ASSERT_TRUE(waitUntil([&] { return image.pixmap().width() == 96; }));
    EXPECT_EQ(image.size(), QSize(96, 96));
    EXPECT_EQ(image.headerLookupCount(), 1);
    EXPECT_EQ(auth->lookups, 1);
    EXPECT_EQ(cache->downloadCount(), 1);  // the bytes came from the disk cache
    EXPECT_EQ(probeRequests(probe).size(), 1);
}

// Builds a real 8 × 4 PNG in memory and passes it as a data URL: the bytes are in the URL itself,
// so there is nothing to authorise and no lookup.
TEST_F(ImageTest, DataUrlIsShownWithoutWaitingForHeaders)
{
    signIn();
    QImage source(8, 4, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    AuthenticatedImage image(sized(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), 8));
    EXPECT_NE(image.state(), AuthenticatedImage::State::WaitingForHeaders);
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));  // decoded on a worker
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Shown);
    EXPECT_EQ(image.headerLookupCount(), 0);
    EXPECT_FALSE(image.sentHeaders());
    EXPECT_EQ(image.pixmap().size(), QSize(8, 4));
}

// The lookup belongs to the URL: a picture that failed while signed out stays failed after the
// sign-in, and a new URL is what starts the second lookup.
TEST_F(ImageTest, SigningInKeepsTheOldLookupUntilTheUrlChanges)
{
    const QString probe = newProbe();
    AuthenticatedImageConfig config = sized(picturePath(QStringLiteral("private"), probe), 40);
    AuthenticatedImage image(config);
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Failed);  // nobody signed in: no credentials
    EXPECT_FALSE(image.sentHeaders());
    EXPECT_EQ(image.headerLookupCount(), 1);

    signIn();
    config.fit = ImageFit::Fill;
    image.setConfig(config);
    // Lets any work the new config might have queued run first, so that an unwanted retry would
    // show in the checks below.
    testing::drainEvents();
    EXPECT_EQ(image.headerLookupCount(), 1);
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Failed);  // not retried under the same identity
    EXPECT_EQ(probeRequests(probe).size(), 1);

    const QString next = newProbe();
    config.url = picturePath(QStringLiteral("private"), next);
    image.setConfig(config);
    EXPECT_EQ(image.headerLookupCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return image.state() == AuthenticatedImage::State::Shown; }));
    EXPECT_TRUE(image.sentHeaders());
}

// With withAuth off even the API's own host gets a bare request, though an account is signed in.
// The picture is public, so it still loads.
TEST_F(ImageTest, WithAuthOffSendsNothingToTheApi)
{
    signIn();
    const QString probe = newProbe();
    AuthenticatedImageConfig config = sized(picturePath(QStringLiteral("public"), probe), 40);
    config.withAuth = false;
    AuthenticatedImage image(config);
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Shown);
    EXPECT_EQ(image.headerLookupCount(), 0);
    EXPECT_TRUE(probeRequests(probe)[0][QStringLiteral("authorization")].isNull());
}

TEST_F(ImageTest, CacheSharesDownloadsAndKeepsBytesOnDisk)
{
    const QString url = apiUrl(picturePath(QStringLiteral("public"), newProbe()));
    // In order: the address to fetch, the key to cache under, the credentials to send and the
    // decode width. Without a width the picture keeps its full 256 × 128.
    NetworkImageRequest request{url, url, std::nullopt, 32};
    // Two loads at once: one download, one decode.
    auto first = cache->load(request);
    // Started before the first is awaited, so it joins the load already under way.
    auto second = cache->load(request);
    EXPECT_EQ(runTask(std::move(first)).width(), 32);
    EXPECT_EQ(runTask(std::move(second)).width(), 32);
    EXPECT_EQ(cache->downloadCount(), 1);
    EXPECT_EQ(cache->decodeCount(), 1);
    // Pixmaps are kept by key and width together: having width 32 says nothing for 64.
    EXPECT_TRUE(cache->cachedPixmap(url, 32).has_value());
    EXPECT_FALSE(cache->cachedPixmap(url, 64).has_value());

    // A cache over the same folder (the next run of the app) reads the disk.
    NetworkImageCache later(cacheFolder.path());
    NetworkImageRequest full{url, url, std::nullopt, std::nullopt};
    // Held before the load starts; otherwise a quick worker could finish it before isReady() is
    // read.
    WorkersHeld workers;
    auto fromDisk = later.load(full);
    EXPECT_FALSE(fromDisk.isReady());  // read and decoded on a worker, not in the caller's turn
    // Must come before runTask, which would otherwise wait for a worker that never gets free.
    workers.release();
    EXPECT_EQ(runTask(std::move(fromDisk)).size(), QSize(256, 128));
    EXPECT_EQ(later.downloadCount(), 0);

    // A failed download leaves nothing behind.
    const QString missing = apiUrl(QStringLiteral("/api/test-media/missing.png"));
    NetworkImageRequest failing{missing, missing, std::nullopt, std::nullopt};
    EXPECT_THROW(runTask(cache->load(failing)), ImageLoadError);
    EXPECT_THROW(runTask(cache->load(failing)), ImageLoadError);
    // One for the picture above and one for each failed try: a failure is not remembered, so the
    // second load asks the server again.
    EXPECT_EQ(cache->downloadCount(), 3);
}

// The server-media check takes http(s) in any letter case, so the loader does too.
TEST_F(ImageTest, CacheLoadsASchemeInAnyLetterCase)
{
    QString url = apiUrl(picturePath(QStringLiteral("public"), newProbe()));
    ASSERT_TRUE(url.startsWith(QLatin1String("http://")));
    // Replaces just the first four letters, the scheme; host, port and path stay as they were, so
    // the server still finds the picture.
    url.replace(0, 4, QStringLiteral("HtTP"));
    EXPECT_EQ(runTask(cache->load({url, url, std::nullopt, 32})).width(), 32);
}

// Hidden files are listed too, so that no leftover file goes unnoticed. Subfolders are not.
QStringList cachedFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Sign-out clears the cache while a picture fetched with the old account's
// token is still downloading; the next account signs in and shows the same
// URL. Either download may finish first.
TEST_F(ImageTest, ADownloadHeldAcrossSignOutServesNothingOfTheOldAccount)
{
    for (const bool oldAnswersFirst : {true, false}) {
        SCOPED_TRACE(oldAnswersFirst ? "the old download answers first" : "the new download answers first");
        const QString scope = testing::ServerAdmin::newScope();
        holdPictures(scope);
        // Nothing stays held on the server when a check ends the case early.
        const auto releaseAll = qScopeGuard([&] { releasePictures(scope); });
        const QString probe = newProbe();
        const QString url = apiUrl(picturePath(QStringLiteral("private"), probe));
        // The fixture's cache serves both rounds, so downloads are counted from here and not from
        // zero.
        const int downloadsBefore = cache->downloadCount();

        const QString oldToken = signIn();
        auto oldShown = cache->load({url, url, credentials(oldToken, scope), 48});
        // A second width of the same picture: the two loads share one download, which is why the
        // server holds one request, yet each has to end in an error of its own.
        auto oldFull = cache->load({url, url, credentials(oldToken, scope), std::nullopt});
        // Waiting for the server to hold the request makes sure that the clear below falls in the
        // middle of the download.
        ASSERT_TRUE(waitUntil([&] { return heldPictures(scope).size() == 1; }));

        // What resetAppSession does, then the next account.
        cache->clearMemory();
        cache->clearDisk();
        const QString newToken = signIn();
        // Only the token differs from the first load, so nothing in address or key tells the two
        // apart; the clear has to.
        auto newShown = cache->load({url, url, credentials(newToken, scope), 48});
        ASSERT_TRUE(waitUntil([&] { return heldPictures(scope).size() == 2; }));
        const QJsonArray held = heldPictures(scope);
        EXPECT_EQ(held[0][QStringLiteral("accessToken")].toString(), oldToken);
        EXPECT_EQ(held[1][QStringLiteral("accessToken")].toString(), newToken);
        EXPECT_EQ(cache->downloadCount(), downloadsBefore + 2);  // its own request, not the held one

        QPixmap shown;
        if (oldAnswersFirst) {
            EXPECT_EQ(releasePictures(scope, oldToken), 1);
            EXPECT_THROW(runTask(std::move(oldShown)), ImageLoadError);
            EXPECT_THROW(runTask(std::move(oldFull)), ImageLoadError);
            EXPECT_EQ(cachedFiles(cacheFolder.path()), QStringList());
            EXPECT_FALSE(cache->cachedPixmap(url, 48).has_value());
            // The old answer for the same key must not complete the new load either.
            EXPECT_FALSE(newShown.isReady());
            EXPECT_EQ(releasePictures(scope), 1);
            shown = runTask(std::move(newShown));
            EXPECT_EQ(cachedFiles(cacheFolder.path()).size(), 1);
        } else {
            EXPECT_EQ(releasePictures(scope, newToken), 1);
            shown = runTask(std::move(newShown));
            // Emptied again, so that a late write of the old download would show.
            ASSERT_TRUE(QFile::remove(cache->diskPath(url)));
            EXPECT_EQ(releasePictures(scope), 1);
            // The old callers get nothing, not even the new account's picture in memory.
            EXPECT_THROW(runTask(std::move(oldShown)), ImageLoadError);
            EXPECT_THROW(runTask(std::move(oldFull)), ImageLoadError);
            EXPECT_EQ(cachedFiles(cacheFolder.path()), QStringList());
        }
        EXPECT_EQ(shown.size(), QSize(48, 24));
        const auto kept = cache->cachedPixmap(url, 48);
        ASSERT_TRUE(kept.has_value());
        // Equal cache keys mean the memory holds the very pixmap the new load returned, not
        // another decode.
        EXPECT_EQ(kept->cacheKey(), shown.cacheKey());
        // Only the old account asked for the full size, so a full-size entry could have come from
        // nowhere else.
        EXPECT_FALSE(cache->cachedPixmap(url, std::nullopt).has_value());

        const QJsonArray seen = probeRequests(probe);
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0][QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + oldToken);
        EXPECT_EQ(seen[1][QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + newToken);
    }
}

// Work on a worker outlives what it was for: a clear, or the cache itself.
TEST_F(ImageTest, ADiskReadFinishingAfterAClearOrTheCacheIsDropped)
{
    const QString url = apiUrl(picturePath(QStringLiteral("public"), newProbe()));
    runTask(cache->load({url, url, std::nullopt, std::nullopt}));
    ASSERT_EQ(cachedFiles(cacheFolder.path()).size(), 1);
    enum class Ending { cleared, evicted, closed };
    // The order matters: the evicted round deletes the file and its last load downloads it again,
    // so the closed round still starts with a file.
    for (const Ending ending : {Ending::cleared, Ending::evicted, Ending::closed}) {
        const bool closed = ending == Ending::closed;
        SCOPED_TRACE(closed ? "cache closed" : ending == Ending::evicted ? "picture evicted" : "memory cleared");
        // A cache of its own for each round: its memory is empty, so the load has to go to the
        // folder.
        auto reader = std::make_unique<NetworkImageCache>(cacheFolder.path());
        WorkersHeld workers;
        auto reading = reader->load({url, url, std::nullopt, 32});
        ASSERT_FALSE(reading.isReady());
        if (closed) {
            reader.reset();
        } else if (ending == Ending::evicted) {
            reader->evict(url);
        } else {
            reader->clearMemory();
        }
        workers.release();
        EXPECT_THROW(runTask(std::move(reading)), ImageLoadError);
        if (reader) {
            EXPECT_FALSE(reader->cachedPixmap(url, 32).has_value());
            EXPECT_EQ(runTask(reader->load({url, url, std::nullopt, 32})).width(), 32);  // the next load reads again
            // An evicted picture's file is gone too: its next load downloads it.
            EXPECT_EQ(reader->downloadCount(), ending == Ending::evicted ? 1 : 0);
        }
    }
}

// Evicting one picture drops its file and its pixmaps at every decode width,
// and nothing of another key, not even one that begins with the same text;
// a picture showing it loads it again.
TEST_F(ImageTest, EvictDropsOnePictureAtEveryWidthAndShownPicturesLoadItAgain)
{
    const QString probe = newProbe();
    const QString url = apiUrl(picturePath(QStringLiteral("public"), probe));
    const QString other = apiUrl(picturePath(QStringLiteral("public"), newProbe()));
    const QString longer = url + QStringLiteral("@32");
    runTask(cache->load({url, url, std::nullopt, 32}));
    runTask(cache->load({url, url, std::nullopt, std::nullopt}));
    runTask(cache->load({other, other, std::nullopt, 32}));
    // Fetches the same address under the longer key. Eviction goes by key, so this entry has to
    // outlive the evict of url.
    runTask(cache->load({url, longer, std::nullopt, 32}));
    AuthenticatedImage image(sized(url, 24));
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    ASSERT_EQ(image.state(), AuthenticatedImage::State::Shown);
    // The address has been fetched under two keys by now, so the reload is counted from here.
    const int seen = static_cast<int>(probeRequests(probe).size());
    QStringList evicted;
    const auto heard =
        QObject::connect(cache.get(), &NetworkImageCache::evicted, [&](const QString& key) { evicted << key; });

    cache->evict(url);
    QObject::disconnect(heard);
    EXPECT_EQ(evicted, QStringList{url});
    EXPECT_FALSE(cache->cachedPixmap(url, 32).has_value());
    EXPECT_FALSE(cache->cachedPixmap(url, 24).has_value());
    EXPECT_FALSE(cache->cachedPixmap(url, std::nullopt).has_value());
    EXPECT_FALSE(QFile::exists(cache->diskPath(url)));
    EXPECT_TRUE(cache->cachedPixmap(other, 32).has_value());
    EXPECT_TRUE(QFile::exists(cache->diskPath(other)));
    EXPECT_TRUE(cache->cachedPixmap(longer, 32).has_value());
    EXPECT_TRUE(QFile::exists(cache->diskPath(longer)));
    // Gone as soon as evict returns, unlike after a size change, where the old pixels stay; so the
    // wait below is for the reload.
    EXPECT_TRUE(image.pixmap().isNull());
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    EXPECT_EQ(image.state(), AuthenticatedImage::State::Shown);
    EXPECT_EQ(image.pixmap().width(), 24);
    EXPECT_EQ(probeRequests(probe).size(), seen + 1);
    EXPECT_TRUE(QFile::exists(cache->diskPath(url)));
}

// A picture painted inside a message part follows an evict of its URL too.
TEST_F(ImageTest, APaintedPictureOfAnEvictedUrlLoadsItAgain)
{
    const QString probe = newProbe();
    const QString url = apiUrl(picturePath(QStringLiteral("public"), probe));
    int changes = 0;
    AttachmentImageInputs inputs;
    inputs.url = url;
    inputs.decodeWidth = 32;
    PaintedPicture picture(inputs, false, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return picture.state() == PaintedPicture::State::Shown; }));
    const qint64 shownKey = picture.pixmap().cacheKey();

    cache->evict(url);
    EXPECT_EQ(picture.state(), PaintedPicture::State::Loading);
    ASSERT_TRUE(waitUntil([&] { return picture.state() == PaintedPicture::State::Shown; }));
    // A different cache key shows that the pixmap was decoded anew and is not the evicted one.
    EXPECT_NE(picture.pixmap().cacheKey(), shownKey);
    EXPECT_EQ(picture.pixmap().width(), 32);
    EXPECT_EQ(probeRequests(probe).size(), 2);
    EXPECT_GE(changes, 3);  // shown, loading, shown again
}

// An evict while the picture is still downloading: the running download
// stores and answers nothing, and a load after the evict does not join it
// but downloads again. Either download may finish first.
TEST_F(ImageTest, AnEvictDuringADownloadStoresNothingOfItAndALaterLoadDownloadsAgain)
{
    for (const bool oldAnswersFirst : {true, false}) {
        SCOPED_TRACE(oldAnswersFirst ? "the old download answers first" : "the new download answers first");
        const QString scope = testing::ServerAdmin::newScope();
        holdPictures(scope);
        const auto releaseAll = qScopeGuard([&] { releasePictures(scope); });
        const QString url = apiUrl(picturePath(QStringLiteral("private"), newProbe()));
        // Two sessions, only so that the server can answer the two downloads one at a time.
        const QString oldToken = signIn();
        auto early = cache->load({url, url, credentials(oldToken, scope), 48});
        ASSERT_TRUE(waitUntil([&] { return heldPictures(scope).size() == 1; }));

        // Comes while the server still holds the first answer, and unlike in the sign-out test
        // nothing else is cleared.
        cache->evict(url);
        const QString newToken = signIn();
        auto late = cache->load({url, url, credentials(newToken, scope), 48});
        ASSERT_TRUE(waitUntil([&] { return heldPictures(scope).size() == 2; }));

        QPixmap shown;
        if (oldAnswersFirst) {
            EXPECT_EQ(releasePictures(scope, oldToken), 1);
            EXPECT_THROW(runTask(std::move(early)), ImageLoadError);
            EXPECT_EQ(cachedFiles(cacheFolder.path()), QStringList());
            EXPECT_FALSE(cache->cachedPixmap(url, 48).has_value());
            EXPECT_FALSE(late.isReady());
            EXPECT_EQ(releasePictures(scope), 1);
            shown = runTask(std::move(late));
        } else {
            EXPECT_EQ(releasePictures(scope, newToken), 1);
            shown = runTask(std::move(late));
            ASSERT_TRUE(QFile::remove(cache->diskPath(url)));  // so that a late write of the old one would show
            EXPECT_EQ(releasePictures(scope), 1);
            EXPECT_THROW(runTask(std::move(early)), ImageLoadError);
            EXPECT_EQ(cachedFiles(cacheFolder.path()), QStringList());
        }
        EXPECT_EQ(shown.size(), QSize(48, 24));
        const auto kept = cache->cachedPixmap(url, 48);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->cacheKey(), shown.cacheKey());
        // The folder has to be empty for the next round, which expects to find no file after the
        // old answer.
        cache->clearMemory();
        cache->clearDisk();
    }
}

// A cache closed while its download waits on the server ends the wait with an
// error instead of leaving the load suspended for ever.
TEST_F(ImageTest, ACacheClosedMidDownloadEndsTheLoad)
{
    const QString scope = testing::ServerAdmin::newScope();
    holdPictures(scope);
    const auto releaseAll = qScopeGuard([&] { releasePictures(scope); });
    const QString url = apiUrl(picturePath(QStringLiteral("private"), newProbe()));
    const QString token = signIn();
    // A cache of its own, so that it can be closed while the fixture's goes on.
    auto closing = std::make_unique<NetworkImageCache>(cacheFolder.path());
    auto loading = closing->load({url, url, credentials(token, scope), 48});
    ASSERT_TRUE(waitUntil([&] { return heldPictures(scope).size() == 1; }));
    closing.reset();
    // The load outlives its cache: the task is still owned here, and awaiting it ends in the
    // error.
    EXPECT_THROW(runTask(std::move(loading)), ImageLoadError);
    EXPECT_EQ(cachedFiles(cacheFolder.path()), QStringList());
}

TEST_F(ImageTest, DamagedOrOversizedCacheFilesAreMissesAndReplaced)
{
    struct Case {
        const char* name;
        QByteArray (*damage)(const QByteArray& picture);
    };
    const Case cases[] = {
        // A real picture with trailing padding: it would decode, were it not over the cap.
        {"oversized",
         [](const QByteArray& picture) {
             // Pads to one byte over the cap, whatever the size: a picture of 1000 bytes gets
             // kMaxDiskFileBytes - 999 zeros.
             return picture + QByteArray(NetworkImageCache::kMaxDiskFileBytes + 1 - picture.size(), '\0');
         }},
        {"not a picture", [](const QByteArray&) { return QByteArray("<html>gateway timeout</html>"); }},
        {"truncated", [](const QByteArray& picture) { return picture.left(40); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString probe = newProbe();
        const QString url = apiUrl(picturePath(QStringLiteral("public"), probe));
        runTask(cache->load({url, url, std::nullopt, std::nullopt}));
        QFile stored(cache->diskPath(url));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray picture = stored.readAll();
        stored.close();
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write(c.damage(picture));
        stored.close();

        // A new cache has no pixmap in memory and so has to look at the damaged file.
        NetworkImageCache later(cacheFolder.path());
        EXPECT_EQ(runTask(later.load({url, url, std::nullopt, 32})).size(), QSize(32, 16));
        EXPECT_EQ(later.downloadCount(), 1);
        // The load that stored the good file and the one that replaced the damaged copy.
        EXPECT_EQ(probeRequests(probe).size(), 2);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), picture);  // the damaged file gave way to the new download
    }
}

// Needs no server: it only watches which folders stand beside the cache's own, first those of an
// earlier run, then the one a clear moves aside.
TEST(ImageCacheFolderTest, FoldersMovedAsideAreDeletedAtStartAndAfterAClear)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir parent(root.path());
    const QString folder = parent.filePath(QStringLiteral("pictures"));
    // Left behind by a run that quit before deleting them.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".retired-1f2e/nested")));
    // One level down, so that the folder is only gone if it is deleted with all its contents.
    QFile leftover(folder + QStringLiteral(".retired-1f2e/nested/a.img"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("bytes");
    leftover.close();
    // Neighbours that only look alike stay.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral(".retired")));
    ASSERT_TRUE(QDir().mkpath(parent.filePath(QStringLiteral("pictures-other"))));
    // In the order of the name sort below, where '-' comes before '.'. The test never creates
    // pictures itself; the cache has to.
    const QStringList kept = {QStringLiteral("pictures"), QStringLiteral("pictures-other"),
                              QStringLiteral("pictures.retired")};

    NetworkImageCache cache(folder);
    const auto entries = [&] { return parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); };
    // Polled, because the deletion may go on after the constructor returns.
    EXPECT_TRUE(waitUntil([&] { return entries() == kept; })) << entries().join(QStringLiteral(", ")).toStdString();

    QFile picture(QDir(folder).filePath(QStringLiteral("b.img")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("bytes");
    picture.close();
    cache.clearDisk();
    // Checked at once: the folder has to be empty when clearDisk returns, even if the old files
    // are still being deleted beside it.
    EXPECT_EQ(cachedFiles(folder), QStringList());
    EXPECT_TRUE(waitUntil([&] { return entries() == kept; })) << entries().join(QStringLiteral(", ")).toStdString();
}

// The width times the ratio, rounded: 40.4 × 1.5 = 60.6 gives 61. Without a usable width (none,
// zero, negative, infinite or NaN) there is no decode width, and the picture keeps its full size.
TEST(ImageRulesTest, DecodeWidth)
{
    struct Case {
        std::optional<qreal> width;
        qreal ratio;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {std::nullopt, 1.0, std::nullopt},
        {0.0, 1.0, std::nullopt},
        {-5.0, 1.0, std::nullopt},
        {std::numeric_limits<qreal>::infinity(), 2.0, std::nullopt},
        {std::numeric_limits<qreal>::quiet_NaN(), 2.0, std::nullopt},
        {48.0, 1.0, 48},
        {48.0, 2.0, 96},
        {40.4, 1.5, 61},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthenticatedImage::decodeWidthFor(c.width, c.ratio), c.expected);
}

// The picture is scaled, then centred in the box. Cover takes the larger scale, max(100/200,
// 50/200) = 0.5, so 100 × 100 at y = (50 - 100) / 2 = -25. Contain takes the smaller, 0.25, so 50
// × 50 at x = 25. None keeps 200 × 200 and starts at (-50, -75).
TEST(ImageRulesTest, FittedRect)
{
    const QRectF box(0, 0, 100, 50);
    const QSizeF picture(200, 200);
    struct Case {
        ImageFit fit;
        QRectF expected;
    };
    const Case cases[] = {
        {ImageFit::Cover, QRectF(0, -25, 100, 100)},
        {ImageFit::Contain, QRectF(25, 0, 50, 50)},
        {ImageFit::Fill, box},
        {ImageFit::FitWidth, QRectF(0, -25, 100, 100)},
        {ImageFit::FitHeight, QRectF(25, 0, 50, 50)},
        {ImageFit::None, QRectF(-50, -75, 200, 200)},
        {ImageFit::ScaleDown, QRectF(25, 0, 50, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedImageRect(picture, box, c.fit), c.expected) << static_cast<int>(c.fit);
    // ScaleDown does not enlarge a picture smaller than the box: 20 × 10 stays and is centred at x
    // = (100 - 20) / 2 = 40 and y = 20.
    EXPECT_EQ(fittedImageRect(QSizeF(20, 10), box, ImageFit::ScaleDown), QRectF(40, 20, 20, 10));
}

// A path with a leading slash is joined to the base, whose trailing slashes are dropped first.
// Full URLs, data URLs and paths without that slash are not joined. Blanks at the ends are cut, so
// blanks alone give an empty string.
TEST(ImageRulesTest, MediaResolution)
{
    const QString base = QStringLiteral("https://api.example.test/base//");
    EXPECT_EQ(resolveMediaUrlOnBase(base, QStringLiteral("  /a/b.png ")),
              QStringLiteral("https://api.example.test/base/a/b.png"));
    EXPECT_EQ(resolveMediaUrlOnBase(base, QStringLiteral("HTTPS://x.test/a.png")),
              QStringLiteral("HTTPS://x.test/a.png"));
    EXPECT_EQ(resolveMediaUrlOnBase(base, QStringLiteral("a/b.png")), QStringLiteral("a/b.png"));
    EXPECT_EQ(resolveMediaUrlOnBase(base, QStringLiteral(" data:image/png;base64,AA ")),
              QStringLiteral("data:image/png;base64,AA"));
    EXPECT_EQ(resolveMediaUrlOnBase(base, QStringLiteral("   ")), QString());
}

TEST_F(ImageTest, AvatarsShowPicturesAndTheirOwnFallbacks)
{
    signIn();
    // A person's picture of the API, with credentials.
    UserAvatar person(
        {.name = QStringLiteral("Alice"), .avatarUrl = picturePath(QStringLiteral("private"), newProbe())});
    ASSERT_NE(person.image(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return settled(*person.image()); }));
    EXPECT_EQ(person.image()->state(), AuthenticatedImage::State::Shown);
    EXPECT_TRUE(person.image()->config().circular);

    // A new URL replaces the picture component and looks the credentials up again.
    const QPointer<AuthenticatedImage> before = person.image();
    const int lookups = auth->lookups;
    person.setConfig({.name = QStringLiteral("Alice"), .avatarUrl = picturePath(QStringLiteral("public"), newProbe())});
    // QPointer turns null when its object is destroyed, and it has to be so as soon as setConfig
    // returns.
    EXPECT_TRUE(before.isNull());  // the old component is gone
    EXPECT_NE(person.image(), nullptr);
    EXPECT_EQ(auth->lookups, lookups + 1);

    // A deleted account never shows its picture.
    UserAvatar deleted({.name = QStringLiteral("Gone"),
                        .avatarUrl = picturePath(QStringLiteral("public"), newProbe()),
                        .showPresence = true,
                        .online = true,
                        .deleted = true});
    // The deleted flag wins over the URL and over both presence flags: no image is even made.
    EXPECT_EQ(deleted.look(), UserAvatar::Look::Deleted);
    EXPECT_EQ(deleted.image(), nullptr);
    EXPECT_FALSE(deleted.showsPresenceDot());

    // A group picture that fails shows the group tile, not a broken picture.
    GroupAvatar group(QStringLiteral("Team"), otherHostUrl(QStringLiteral("private"), newProbe()), 48);
    // Needed for isVisible() below, which is true only under a shown widget.
    group.show();
    ASSERT_TRUE(waitUntil([&] { return settled(*group.image()); }));
    // Fails because another host gets no credentials for a private picture.
    EXPECT_EQ(group.image()->state(), AuthenticatedImage::State::Failed);
    const auto* tile = group.image()->findChild<GroupAvatarTile*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isVisible());

    // Blanks are a URL for the tile avatar: it fails and shows the tile.
    TileAvatar wallet(QStringLiteral("Bob"), QStringLiteral("   "), 40);
    wallet.show();
    ASSERT_TRUE(wallet.showsPicture());
    ASSERT_TRUE(waitUntil([&] { return settled(*wallet.image()); }));
    EXPECT_EQ(wallet.image()->state(), AuthenticatedImage::State::Failed);
    EXPECT_EQ(wallet.colorIndex(), 0);
    // The person and group avatars take the same blanks for no picture at all, so their fallback
    // comes without a failed load.
    UserAvatar blank({.name = QStringLiteral("Bob"), .avatarUrl = QStringLiteral("   ")});
    EXPECT_EQ(blank.look(), UserAvatar::Look::Initials);
    GroupAvatar blankGroup(QStringLiteral("Team"), QStringLiteral("  "), 40);
    EXPECT_FALSE(blankGroup.showsPicture());
}

}  // namespace
}  // namespace quillo
