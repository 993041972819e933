// The attachment view and the image and album viewers with pictures stored
// on the reference server: the cached file at once and its pins, the corrupt
// file downloaded once more, the URL fallback when the cache drops the file
// and the return once it is ready again; the double-tap zoom, the single tap,
// the album's index, counter, plain network pictures and the swipe that
// closes it; offscreen at 1280 x 720 in both languages with screenshots.
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/app_state.h"
#include "lib/base/service_locator.h"
#include "lib/media/views/attachment_thumbnail_image.h"
#include "lib/media/views/image_viewers.h"
#include "lib/media/views/zoomable_view.h"
#include "tests/media/media_playback_world.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// The bound for waits that take in a download from the reference server and the decoding of its
// picture.
constexpr auto kLong = std::chrono::seconds(20);

// A PNG with a darker box of half the width and height in the middle: at 600 x 480 the box is 300
// x 240 and starts at (150, 120). The box makes position and zoom visible in the screenshots.
QByteArray picture(QColor colour, QSize size = QSize(600, 480))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2), colour.darker(160));
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MediaViewersTest : public MediaPlaybackTest {
protected:
    void SetUp() override
    {
        // Comes first because it creates the cache that is registered next.
        MediaPlaybackTest::SetUp();
        // The views are given no cache when they are made, so they have to find this one, whose
        // pins and downloads the tests count.
        ServiceLocator::instance().registerSingleton<AttachmentCache>(cache);
        // Two separate clocks: this one moves the zoom animation, the app's clock below runs out
        // the wait for a second tap. Neither moves unless a test advances it.
        setAppAnimationClock(animation);
        setAppClock(appTime);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    }
    // Undoes the global settings before the base class clears and drops the cache, so the locator
    // no longer hands it out by then.
    void TearDown() override
    {
        appLocaleNotifier().setValue(std::nullopt);
        setAppClock(nullptr);
        setAppAnimationClock(nullptr);
        ServiceLocator::instance().unregister<AttachmentCache>();
        MediaPlaybackTest::TearDown();
    }

    QString storedPicture(QColor colour)
    {
        return storedFile(picture(colour), QStringLiteral("p.png"), QStringLiteral("image/png"));
    }
    static AttachmentDownloadRequest pictureRequest(const QString& id)
    {
        AttachmentDownloadRequest request;
        request.attachmentId = id;
        request.originalName = QStringLiteral("p.png");
        return request;
    }
    // Carries both the id and a URL, so a view has something to fall back on when the cache does
    // not hold the file.
    static AttachmentImageInputs inputsFor(const QString& id)
    {
        AttachmentImageInputs inputs;
        inputs.attachmentId = id;
        inputs.url = QStringLiteral("/api/files/") + id;
        inputs.priority = AttachmentCachePriority::foreground;
        return inputs;
    }
    // Waits for the decoded picture as well as the state, so callers can measure the image at
    // once. False when the time runs out.
    static bool showsImage(const AttachmentThumbnailImage& view)
    {
        return waitUntil(
            [&] {
                return view.loader().display() == AttachmentImageLoader::Display::image &&
                       !view.loader().image().isNull();
            },
            kLong);
    }
    // Saves the page as a screenshot. The page must already be 1280 x 720; grab() returns device
    // pixels, so at a ratio of 2 the expected image is 2560 x 1440.
    void shoot(QWidget* page, const QString& name)
    {
        const QImage image = page->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 720) * image.devicePixelRatio());
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(name)));
    }

    std::shared_ptr<ManualAnimationClock> animation = std::make_shared<ManualAnimationClock>();
    std::shared_ptr<ManualClock> appTime = std::make_shared<ManualClock>();
};

}  // namespace

TEST_F(MediaViewersTest, ACachedAttachmentShowsAtOnceAndEveryViewHoldsItsPin)
{
    const QString id = storedPicture(QColor(40, 120, 220));
    // Fills the cache before a view exists. This is the one download the last check of the test
    // allows.
    runTask(cache->fetch(pictureRequest(id), AttachmentCachePriority::foreground));
    // Declared outside the block because the view's signal writes into it for as long as the view
    // lives.
    std::vector<AttachmentImageLoader::Display> seen;
    {
        AttachmentThumbnailImage first(inputsFor(id), {ImageFit::Cover, 160.0, 90.0, std::nullopt});
        // The state right after construction is taken by hand, since the signal can only be
        // connected once the view exists.
        seen.push_back(first.loader().display());
        QObject::connect(&first.loader(), &AttachmentImageLoader::changed,
                         [&] { seen.push_back(first.loader().display()); });
        EXPECT_EQ(cache->pinCount(id), 1);
        ASSERT_TRUE(showsImage(first));
        // The stored picture is 600 wide. In proportion a width of 160 gives a height of 128,
        // enough to cover the 90 asked for.
        EXPECT_EQ(first.loader().image().width(), 160) << "decoded at the shown width";
        for (const auto display : seen)
            EXPECT_NE(display, AttachmentImageLoader::Display::loading) << "no loading box for a cached file";
        {
            AttachmentThumbnailImage second(inputsFor(id));
            EXPECT_EQ(cache->pinCount(id), 2) << "two views pin twice";
        }
        EXPECT_EQ(cache->pinCount(id), 1);
    }
    EXPECT_EQ(cache->pinCount(id), 0) << "the pin goes with the view";
    // The fetch at the start accounts for it: neither view downloaded anything.
    EXPECT_EQ(downloadsOf(id), 1);
}

TEST_F(MediaViewersTest, ACorruptCachedFileIsEvictedAndDownloadedOnce)
{
    const QString id = storedPicture(QColor(220, 90, 40));
    runTask(cache->fetch(pictureRequest(id), AttachmentCachePriority::foreground));
    // The damage keeps the file's length, so a comparison of sizes would not notice it; the fault
    // shows when the picture is decoded.
    damageCachedFile(id);
    AttachmentThumbnailImage view(inputsFor(id));
    ASSERT_TRUE(showsImage(view));
    // The first fetch and the one that replaced the damaged copy.
    EXPECT_EQ(downloadsOf(id), 2);
    // Evicting and loading again neither loses the view's pin nor adds a second one.
    EXPECT_EQ(cache->pinCount(id), 1);

    // A file that is no picture on the server either: the error, one retry.
    const QString broken = storedFile(QByteArray(300, 'q'), QStringLiteral("b.png"), QStringLiteral("image/png"));
    // Nothing was fetched beforehand, so the view makes both downloads: the first does not decode
    // and is evicted, the second fails the same way and ends in the error state.
    AttachmentThumbnailImage bad(inputsFor(broken));
    // Both conditions are needed: the second request is counted on the server before the view has
    // tried to decode its answer.
    ASSERT_TRUE(waitUntil(
        [&] { return downloadsOf(broken) == 2 && bad.loader().display() == AttachmentImageLoader::Display::error; },
        kLong));
    // Here running out of time is the success: a third download would have to show up within the
    // 300 ms.
    EXPECT_FALSE(waitUntil([&] { return downloadsOf(broken) > 2; }, 300ms)) << "evicted once, not again";
}

TEST_F(MediaViewersTest, AFileTheCacheDropsFallsBackToTheUrlAndReturnsWhenReady)
{
    const QString id = storedPicture(QColor(60, 170, 90));
    runTask(cache->fetch(pictureRequest(id), AttachmentCachePriority::foreground));
    AttachmentThumbnailImage view(inputsFor(id));
    view.resize(200, 120);
    ASSERT_TRUE(showsImage(view));
    // The view still holds its pin, yet an explicit eviction goes through. The view has changed to
    // the URL by the time the task ends, so the checks below need no wait.
    runTask(cache->evict(id));
    EXPECT_EQ(view.loader().display(), AttachmentImageLoader::Display::url);
    ASSERT_TRUE(view.urlImage());
    // The key is built from the id and not from the URL, so it stays the same when the URL
    // changes.
    EXPECT_EQ(view.urlImage()->config().cacheKey, QStringLiteral("attachment:") + id);
    EXPECT_TRUE(view.urlImage()->config().withAuth) << "an attachment's URL may carry the API's headers";
    EXPECT_EQ(cache->pinCount(id), 0);

    // Nothing is said to the view here: it has to notice by itself that the cache holds the file
    // again, drop its URL image and take a new pin.
    runTask(cache->fetch(pictureRequest(id), AttachmentCachePriority::foreground));
    ASSERT_TRUE(showsImage(view)) << "back once the cache has it";
    EXPECT_EQ(view.urlImage(), nullptr);
    EXPECT_EQ(cache->pinCount(id), 1);

    // Without an id, the plain URL; with neither, nothing.
    AttachmentImageInputs plain;
    plain.url = QStringLiteral(" https://cdn.example/a.png ");
    // New inputs on a live view release the pin of the attachment it showed before.
    view.setInputs(plain);
    EXPECT_EQ(view.loader().display(), AttachmentImageLoader::Display::url);
    EXPECT_EQ(view.loader().urlToShow(), QStringLiteral("https://cdn.example/a.png"));
    // There is no attachment behind this URL, so it is requested without the API's headers.
    EXPECT_FALSE(view.loader().urlWithHeaders());
    EXPECT_EQ(cache->pinCount(id), 0);
    view.setInputs(AttachmentImageInputs());
    EXPECT_EQ(view.loader().display(), AttachmentImageLoader::Display::empty);
}

TEST_F(MediaViewersTest, ADoubleTapZoomsAroundThePointAndBackAndASingleTapCloses)
{
    const QString id = storedPicture(QColor(200, 60, 160));
    // The page is built anew for each language, as the single tap at the end closes it.
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        // The host is not the reference server's. The picture still appears because the page takes
        // the id out of the URL and loads the file through the cache.
        ImageViewerPage page(QStringLiteral("https://h.example/api/files/") + id + QStringLiteral("?sig=1"));
        EXPECT_EQ(page.fileId(), id) << "the file id of the URL";
        page.resize(1280, 720);
        page.show();
        auto* image = page.findChild<AttachmentThumbnailImage*>();
        ASSERT_TRUE(image);
        ASSERT_TRUE(showsImage(*image));
        shoot(&page, QStringLiteral("image_viewer_%1.png").arg(QString::fromLatin1(language)));

        ZoomableView* zoom = page.zoomView();
        const QPoint at(400, 300);
        QTest::mouseDClick(zoom, Qt::LeftButton, {}, at);
        // Half of the 220 ms the zoom takes, so the scale must lie strictly between the two ends;
        // the second half brings it to exactly 2.5.
        animation->advance(110);
        EXPECT_GT(zoom->transform().scale, 1.0);
        EXPECT_LT(zoom->transform().scale, 2.5);
        animation->advance(110);
        EXPECT_DOUBLE_EQ(zoom->transform().scale, 2.5);
        EXPECT_EQ(zoom->transform().map(at), QPointF(at)) << "the tapped point stays";
        // The zoom resizes the image widget itself: 1280 x 2.5 = 3200 and 720 x 2.5 = 1800.
        EXPECT_EQ(image->geometry().size(), QSize(3200, 1800));
        // A different point from the first one, because the way back does not depend on where the
        // tap lands.
        QTest::mouseDClick(zoom, Qt::LeftButton, {}, QPoint(10, 10));
        animation->advance(220);
        EXPECT_TRUE(zoom->transform().isIdentity()) << "back to 1×";
        // One millisecond past the double-click interval, when a single tap wrongly left pending
        // by the double taps would take effect and close the page.
        appTime->advance(std::chrono::milliseconds(QApplication::doubleClickInterval() + 1));
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.isVisible()) << "a double tap does not close";

        QTest::mouseClick(zoom, Qt::LeftButton, {}, at);
        EXPECT_TRUE(page.isVisible()) << "a tap waits for a possible second one";
        // With no second tap inside the interval, the click now counts as a single one and closes
        // the page.
        appTime->advance(std::chrono::milliseconds(QApplication::doubleClickInterval() + 1));
        ASSERT_TRUE(waitUntil([&] { return !page.isVisible(); }));
    }
}

TEST_F(MediaViewersTest, TheAlbumClampsItsIndexCountsItsPicturesAndASwipeUpOrDownClosesIt)
{
    QStringList urls;
    for (const QColor colour : {QColor(230, 80, 60), QColor(60, 150, 230), QColor(90, 200, 120)})
        urls << QStringLiteral("/api/files/") + storedPicture(colour);
    // The fourth address has nothing after its "files" segment and so yields no id. The album
    // holds five pictures, with this one at index 3.
    urls << QStringLiteral("https://cdn.example/media/files")
         << QStringLiteral("/api/files/") + storedPicture(Qt::yellow);
    {
        AlbumViewerPage page(urls, 9);
        page.resize(1280, 720);
        page.show();
        EXPECT_EQ(page.index(), 4) << "past its end: the last picture";
        auto* counter = page.findChild<QLabel*>(QStringLiteral("albumCounter"));
        ASSERT_TRUE(counter);
        EXPECT_EQ(counter->text(), QStringLiteral("5 of 5"));
        EXPECT_TRUE(page.pageAt(3)->findChild<AuthenticatedImage*>(QStringLiteral("viewerUrlImage")))
            << "a URL ending in \"files\" is a plain network picture";
        EXPECT_FALSE(page.pageAt(3)->findChild<AttachmentThumbnailImage*>());
        EXPECT_TRUE(page.pageAt(1)->findChild<AttachmentThumbnailImage*>());

        // A swipe to the right goes back one picture.
        QTest::mousePress(&page, Qt::LeftButton, {}, QPoint(600, 360));
        // 300 pixels across against 10 down, so the drag counts as a sideways swipe and not as one
        // that closes the album.
        QTest::mouseMove(&page, QPoint(900, 370));
        QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(900, 370));
        EXPECT_EQ(page.index(), 3);
        EXPECT_EQ(counter->text(), QStringLiteral("4 of 5"));
        // Two swipes to the left: the first goes from index 3 to 4, the second has nowhere to go
        // and leaves it at 4.
        QTest::mousePress(&page, Qt::LeftButton, {}, QPoint(900, 360));
        QTest::mouseMove(&page, QPoint(500, 350));
        QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(500, 350));
        QTest::mousePress(&page, Qt::LeftButton, {}, QPoint(900, 360));
        QTest::mouseMove(&page, QPoint(400, 350));
        QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(400, 350));
        EXPECT_EQ(page.index(), 4) << "not beyond the end";
        page.setIndex(1);
        auto* shown = page.pageAt(1)->findChild<AttachmentThumbnailImage*>();
        // The screenshots below need the decoded picture, not a page that is still loading.
        ASSERT_TRUE(showsImage(*shown));
        for (const char* language : {"en", "zh"}) {
            // Changed while the page is open, so the counter is checked on a live page and not on
            // one built in that language.
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
            EXPECT_EQ(counter->text(), QStringLiteral("2 of 5")) << "the same in both languages";
            shoot(&page, QStringLiteral("album_viewer_%1.png").arg(QString::fromLatin1(language)));
        }
    }
    for (const int dy : {-200, 200}) {
        SCOPED_TRACE(dy);
        AlbumViewerPage page(urls, 0);
        page.resize(1280, 720);
        page.show();
        QTest::mousePress(&page, Qt::LeftButton, {}, QPoint(640, 360));
        // Half the distance, 100 pixels up or down: the page must still be there, as only letting
        // go decides. The 10 pixels sideways leave the drag clearly vertical.
        QTest::mouseMove(&page, QPoint(650, 360 + dy / 2));
        EXPECT_TRUE(page.isVisible());
        QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(650, 360 + dy));
        EXPECT_FALSE(page.isVisible()) << "dragged away, the album closes";
    }
    AlbumViewerPage single(QStringList{urls.first()}, 0);
    EXPECT_EQ(single.counterText(), QString());
    // The label exists even for one picture but is hidden. The page was never shown, so
    // isVisible() would be false in any case; isVisibleTo() asks whether the label would appear
    // along with the page.
    EXPECT_FALSE(single.findChild<QLabel*>(QStringLiteral("albumCounter"))->isVisibleTo(&single))
        << "one picture, no counter";
}
