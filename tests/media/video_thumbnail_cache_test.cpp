// Video metadata and first-frame thumbnails from real videos made at test
// time, read by the libmpv player: the early answer before the screenshot,
// one extraction for concurrent callers, rotation, the reset during an
// extraction, undecodable disk thumbnails, the memory limit, and the
// player's refusal of sources other than local files and http(s).
#include "lib/base/logger.h"
#include "lib/media/mpv_player.h"
#include "lib/media/video_thumbnail_cache.h"
#include "tests/media/fixture_videos.h"
#include "tests/media/media_files.h"
#include "tests/media/upload_jobs.h"
#include "tests/support/log_capture.h"

#include <QBuffer>
#include <QImage>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// An upper limit, not a delay: a wait that gets it ends as soon as its result is there, and only a
// stuck player or extraction uses up the 20 seconds.
constexpr auto kLong = std::chrono::seconds(20);

// The libmpv extractor, counted: how many runs, and whether the early answer
// of each came before its end.
class CountingExtractor : public VideoFrameExtractor {
public:
    // Delegates to the real extractor and counts on the way. A run that throws leaves runs one
    // ahead of ended, because the line after the await is then skipped.
    QCoro::Task<VideoMetadata> extract(QString source, std::function<void(VideoMetadata)> onEarly) override
    {
        ++runs;
        // The wrapper counts the early answer even when the caller passed no callback. It captures
        // onEarly by value, so the callback stays usable however long the real extractor keeps the
        // wrapper.
        const std::function<void(VideoMetadata)> early = [this, onEarly](VideoMetadata metadata) {
            earlyCalls++;
            if (onEarly)
                onEarly(std::move(metadata));
        };
        auto running = real.extract(std::move(source), early);
        VideoMetadata result = co_await std::move(running);
        // Raised only after the real extraction returned, so a test that sees ended at 0 knows
        // that its answer came while the extraction was still running.
        ++ended;
        co_return result;
    }

    MpvFrameExtractor real{SystemClock::shared().get()};
    int runs = 0;
    int earlyCalls = 0;
    int ended = 0;
};

// The cache under test sits on the base fixture's disk cache and on the counting extractor, so a
// test can check an answer in memory, on disk and by the number of extractions it cost.
class VideoThumbnailsTest : public UploadJobsTest {
protected:
    void SetUp() override
    {
        // The base goes first because the thumbnail cache below is built on its disk cache. A
        // failed assertion in SetUp keeps the test body from running, so no test meets a null
        // thumbnails pointer.
        UploadJobsTest::SetUp();
        ASSERT_TRUE(videos.isValid());
        landscape = videos.path() + QStringLiteral("/landscape.mp4");
        ASSERT_TRUE(makeTestVideo(landscape, 320, 180, 1.0));
        thumbnails = std::make_shared<VideoThumbnailCache>(cache, extractor);
    }
    void TearDown() override
    {
        // Runs before the base fixture's TearDown, while the objects that remaining work may use
        // still exist.
        settle();
        UploadJobsTest::TearDown();
    }

    // Declared first and therefore destroyed last of these members: the folder with the videos is
    // removed after the fixture has let go of the cache and the extractor.
    QTemporaryDir videos;
    QString landscape;
    // Shared with the cache so that the test can read the counters. A second cache built on the
    // same extractor adds to the same counts.
    std::shared_ptr<CountingExtractor> extractor = std::make_shared<CountingExtractor>();
    std::shared_ptr<VideoThumbnailCache> thumbnails;
};

}  // namespace

TEST_F(VideoThumbnailsTest, SizeAndDurationComeBeforeTheScreenshotAndTwoCallersShareOneExtraction)
{
    // Both requests are made before either is waited for. A QCoro task starts running when it is
    // called, so the second finds the first one's extraction under way.
    auto first = thumbnails->metadata(QStringLiteral("v1"), landscape);
    auto second = thumbnails->thumbnailFor(QStringLiteral("v1"), landscape);
    const VideoMetadata early = runTask(std::move(first), kLong);
    EXPECT_EQ(early.width, 320);
    EXPECT_EQ(early.height, 180);
    ASSERT_TRUE(early.durationMs);
    // The length of an encoded file need not match the requested second exactly, so 850 to 1150 ms
    // passes.
    EXPECT_NEAR(double(*early.durationMs), 1000.0, 150.0);
    EXPECT_FALSE(early.thumbnail) << "the early answer comes before the screenshot";
    EXPECT_EQ(extractor->ended, 0);

    // Unlike the metadata call, this one waits for the screenshot. One run after both answers
    // shows that it joined the extraction instead of starting its own.
    const std::optional<QByteArray> bytes = runTask(std::move(second), kLong);
    ASSERT_TRUE(bytes && !bytes->isEmpty());
    const QImage frame = QImage::fromData(*bytes);
    EXPECT_EQ(frame.size(), QSize(320, 180));
    EXPECT_EQ(extractor->runs, 1);
    EXPECT_EQ(thumbnails->cachedThumbnail(QStringLiteral("v1")), bytes);

    // Asked again: the stored record, without a player; and on disk for the next session.
    const VideoMetadata stored = runTask(thumbnails->metadata(QStringLiteral("v1"), landscape), kLong);
    EXPECT_EQ(stored.thumbnail, bytes);
    EXPECT_EQ(stored.width, 320);
    EXPECT_EQ(extractor->runs, 1);
    // Asks the disk cache directly, past the memory of the thumbnail cache, so a hit proves that
    // the record was written.
    const auto onDisk = runTask(cache->thumbnailOf(QStringLiteral("v1")));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->width, 320);
    EXPECT_EQ(onDisk->height, 180);
}

TEST_F(VideoThumbnailsTest, AQuarterTurnSwapsTheSides)
{
    // Both values name the same turn, since -270 + 360 = 90, so a 320x180 video must be shown as
    // 180x320 for either sign.
    for (const int rotation : {90, -270}) {
        SCOPED_TRACE(rotation);
        const QString path = videos.path() + QStringLiteral("/turned%1.mp4").arg(rotation);
        ASSERT_TRUE(makeTestVideo(path, 320, 180, 0.5, rotation));
        // The path serves as key and as source, which gives each rotation its own record. Under
        // one common key the second round would get the first one's answer.
        const VideoMetadata metadata = runTask(thumbnails->metadata(path, path), kLong);
        EXPECT_EQ(metadata.width, 180);
        EXPECT_EQ(metadata.height, 320);
        const std::optional<QByteArray> bytes = runTask(thumbnails->thumbnailFor(path, path), kLong);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(QImage::fromData(*bytes).size(), QSize(180, 320)) << "the frame is turned too";
    }
}

TEST(MpvVideoParams, TheShownSizeTurnsWithAQuarterRotationOfEitherSign)
{
    struct Case {
        qint64 rotate;
        bool swapped;
    };
    // The sides swap when the angle is an odd multiple of 90: 450 is a full turn plus 90 and
    // swaps, while 360 and -180 leave the sides as they are.
    const Case cases[] = {{0, false},   {90, true},   {-90, true}, {180, false}, {270, true},
                          {-270, true}, {360, false}, {450, true}, {-180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        MpvVideoParams params;
        params.width = 640;
        params.height = 480;
        params.rotate = c.rotate;
        EXPECT_EQ(params.shownWidth(), c.swapped ? 480 : 640);
        EXPECT_EQ(params.shownHeight(), c.swapped ? 640 : 480);
        // The display size wins over the decoded size when it is set.
        params.displayWidth = 720;
        // Only the width differs from the decoded size, so an unturned case must now give 720
        // instead of 640.
        params.displayHeight = 480;
        EXPECT_EQ(params.shownWidth(), c.swapped ? 480 : 720);
    }
}

TEST_F(VideoThumbnailsTest, AResetDuringAnExtractionReturnsTheRecordButStoresNothing)
{
    auto running = thumbnails->thumbnailFor(QStringLiteral("r1"), landscape);
    // The early answer marks a moment when the extraction has surely begun and its result is not
    // yet stored, which is when the reset has to come.
    ASSERT_TRUE(waitUntil([&] { return extractor->earlyCalls == 1; }, kLong));
    thumbnails->reset();
    const std::optional<QByteArray> bytes = runTask(std::move(running), kLong);
    ASSERT_TRUE(bytes && !bytes->isEmpty()) << "the caller still gets what was extracted";
    EXPECT_FALSE(thumbnails->cachedThumbnail(QStringLiteral("r1")));
    EXPECT_TRUE(thumbnails->memoryKeys().isEmpty());
    EXPECT_FALSE(runTask(cache->thumbnailOf(QStringLiteral("r1"))));
}

TEST_F(VideoThumbnailsTest, AnUndecodableDiskThumbnailIsDeletedAndTheNextLookupExtracts)
{
    runTask(cache->saveThumbnail(QStringLiteral("d1"), QByteArray("not an image"), 1000, 180, 320));
    // The disk cache accepts the bytes without decoding them. This check makes sure the record
    // exists, so that the empty answer below comes from the failed decoding and not from a missing
    // record.
    ASSERT_TRUE(runTask(cache->thumbnailOf(QStringLiteral("d1"))));
    EXPECT_FALSE(runTask(thumbnails->thumbnailBytes(QStringLiteral("d1"))));
    EXPECT_FALSE(runTask(cache->thumbnailOf(QStringLiteral("d1")))) << "deleted";
    EXPECT_EQ(extractor->runs, 0) << "thumbnailBytes never extracts";

    // Saved anew because the lookup above deleted the record. This time the call brings a source,
    // so it can replace the bad bytes by extracting.
    runTask(cache->saveThumbnail(QStringLiteral("d1"), QByteArray("still not an image"), 1000, 180, 320));
    const std::optional<QByteArray> bytes = runTask(thumbnails->thumbnailFor(QStringLiteral("d1"), landscape), kLong);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(QImage::fromData(*bytes).isNull());
    EXPECT_EQ(extractor->runs, 1);
    EXPECT_EQ(runTask(cache->thumbnailBytes(QStringLiteral("d1"))), bytes);

    // A good disk thumbnail answers without a player.
    const auto fresh = std::make_shared<VideoThumbnailCache>(cache, extractor);
    // The new cache has nothing in memory, so the thumbnail can only come from disk, and the
    // shared counter would show an extraction.
    const VideoMetadata fromDisk = runTask(fresh->metadata(QStringLiteral("d1"), landscape), kLong);
    EXPECT_EQ(fromDisk.thumbnail, bytes);
    EXPECT_EQ(fromDisk.width, 320);
    EXPECT_EQ(extractor->runs, 1);
}

TEST_F(VideoThumbnailsTest, The101stKeyPushesOutTheFirstAndAStoreAgainKeepsItsPlace)
{
    const QByteArray red = jpegBytes(Qt::red);
    for (int i = 0; i < 100; ++i)
        runTask(thumbnails->storeCaptured(QStringLiteral("k%1").arg(i), red, 1000, 6, 8));
    EXPECT_EQ(thumbnails->memoryKeys().size(), 100);
    const QByteArray blue = jpegBytes(Qt::blue);
    // Replaces the bytes of k0 but leaves it the oldest key. The next new key therefore drops k0;
    // an order by last use would have dropped k1.
    runTask(thumbnails->storeCaptured(QStringLiteral("k0"), blue, 1000, 6, 8));
    EXPECT_EQ(thumbnails->memoryKeys().first(), QStringLiteral("k0"));
    EXPECT_EQ(thumbnails->cachedThumbnail(QStringLiteral("k0")), blue);
    runTask(thumbnails->storeCaptured(QStringLiteral("k100"), red, 1000, 6, 8));
    EXPECT_EQ(thumbnails->memoryKeys().size(), 100);
    EXPECT_FALSE(thumbnails->cachedThumbnail(QStringLiteral("k0")));
    EXPECT_EQ(thumbnails->memoryKeys().first(), QStringLiteral("k1"));
    EXPECT_EQ(thumbnails->memoryKeys().last(), QStringLiteral("k100"));
    // Blank keys and empty bytes are not stored.
    runTask(thumbnails->storeCaptured(QStringLiteral("  "), red, 1000, 6, 8));
    runTask(thumbnails->storeCaptured(QStringLiteral("e"), QByteArray(), 1000, 6, 8));
    EXPECT_FALSE(thumbnails->cachedThumbnail(QStringLiteral("e")));
}

TEST_F(VideoThumbnailsTest, ThePlayerOpensOnlyLocalFilesAndHttpAddresses)
{
    struct Case {
        QString source;
        bool allowed;
    };
    const Case cases[] = {
        {landscape, true},
        {QStringLiteral("https://media.example.com/v.mp4?sig=1"), true},
        {QStringLiteral("HTTP://media.example.com/v.mp4"), true},
        {QStringLiteral("av://lavfi:testsrc"), false},
        {QStringLiteral("ytdl://someone"), false},
        {QStringLiteral("file://") + landscape, false},
        {QStringLiteral("relative/clip.mp4"), false},
        {videos.path() + QStringLiteral("/missing.mp4"), false},
        {videos.path(), false},
        {QString(), false},
        {QStringLiteral("http://"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MpvPlayer::isAllowedSource(c.source), c.allowed) << c.source.toStdString();

    LogCapture log;
    // A refused source does not throw to the caller: it gives a record with all fields empty and a
    // line in the log, which the capture has to be in place to catch.
    const VideoMetadata refused =
        runTask(thumbnails->metadata(QStringLiteral("x"), QStringLiteral("av://lavfi:testsrc")), kLong);
    EXPECT_FALSE(refused.width || refused.height || refused.durationMs || refused.thumbnail);
    EXPECT_FALSE(log.startingWith(QStringLiteral("[VideoThumbnailCache] inspect failed: ")).isEmpty());
}
