// The chat video page on the real libmpv player with videos made at test
// time and served through the reference server's signed URLs: the download
// ring, the cached file, the signed URL without a cache, the failures, the
// damaged cached file, remote sources, two pages and the coordinator, the
// thumbnail capture and the lifecycle; offscreen at 1280 x 720 in both
// languages with screenshots.
#include "lib/base/app_state.h"
#include "lib/media/mpv_player.h"
#include "lib/media/video_playback_coordinator.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/media/views/chat_video_player.h"
#include "tests/media/media_playback_world.h"
#include "tests/support/screen_support.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace quillo;
using namespace quillo::testing;
using namespace std::chrono_literals;

namespace {

// An upper limit in real time for the player and the downloads. Waits return as soon as their
// condition holds, so a passing test does not spend it.
constexpr auto kLong = std::chrono::seconds(20);

// Each test gets its own clip, thumbnail cache and coordinator on top of the base fixture's cache,
// clock and server.
class ChatVideoPlayerTest : public MediaPlaybackTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the clip's folder and the cache handed to the
        // thumbnails come from it.
        MediaPlaybackTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        clip = media.path() + QStringLiteral("/clip.mp4");
        ASSERT_TRUE(makeTestVideo(clip, 320, 180, 2.0));
        thumbnails = std::make_shared<VideoThumbnailCache>(cache);
    }
    void TearDown() override
    {
        // The pages use the cache, the clock and the uploads of the base fixture, so they are
        // closed before it takes those down.
        pages.clear();
        appLocaleNotifier().setValue(std::nullopt);
        MediaPlaybackTest::TearDown();
    }

    // With the service lookup off, a cache left out here stays out, so options(false) really tests
    // a page without one.
    ChatVideoPlaybackOptions options(bool withCache = true)
    {
        ChatVideoPlaybackOptions options;
        options.lifecycle = &lifecycle;
        options.clock = clock.get();
        options.lookUpServices = false;
        if (withCache)
            options.cache = cache;
        options.thumbnails = thumbnails;
        options.coordinator = coordinator;
        options.uploads = uploads;
        return options;
    }
    // The vector owns the page and the caller gets a plain pointer. It stays valid when more pages
    // are added, since just the owning pointers move, but not after the page is erased or cleared.
    ChatVideoPlayer* open(const ChatMessage& message, ChatVideoPlaybackOptions with)
    {
        pages.push_back(std::make_unique<ChatVideoPlayer>(message, std::move(with)));
        ChatVideoPlayer* page = pages.back().get();
        page->resize(1280, 720);
        page->show();
        return page;
    }
    ChatMessage video(const QString& path, std::optional<qint64> durationMs = 2000)
    {
        const QString id = storedFileFrom(path, QStringLiteral("video/mp4"));
        ChatMessage message = attachmentMessage(id, QStringLiteral("VIDEO"), QStringLiteral("video/mp4"));
        ChatMessage::Changes changes;
        // The default of 2000 ms matches the two-second clip made in SetUp.
        changes.durationMs = durationMs;
        return message.copyWith(changes);
    }
    bool plays(ChatVideoPlayer* page)
    {
        // The end of loading alone is not enough, because a failure ends it too. So the error text
        // must be absent and a decoded frame must have reached the view, each wait with its own
        // limit.
        return waitUntil([&] { return !page->playback().loading(); }, kLong) && !page->playback().errorText() &&
               waitUntil([&] { return !page->findChild<VideoFrameView*>()->frame().isNull(); }, kLong);
    }
    bool failed(ChatVideoPlayer* page)
    {
        return waitUntil([&] { return page->playback().errorText().has_value(); }, kLong);
    }
    template <typename T> T* child(ChatVideoPlayer* page, const char* name)
    {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    void shoot(ChatVideoPlayer* page, const QString& name)
    {
        const QImage image = page->grab().toImage();
        // The grab is in device pixels: at a ratio of 2 the image is 2560 x 1440.
        EXPECT_EQ(image.size(), QSize(1280, 720) * image.devicePixelRatio());
        EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(name)));
    }

    QString clip;
    std::shared_ptr<VideoThumbnailCache> thumbnails;
    // Shared by all pages of a test, which is how a second page can pause the first.
    std::shared_ptr<VideoPlaybackCoordinator> coordinator = std::make_shared<VideoPlaybackCoordinator>();
    std::vector<std::unique_ptr<ChatVideoPlayer>> pages;
};

}  // namespace

TEST_F(ChatVideoPlayerTest, AnUncachedVideoShowsTheRingWithAPercentageThenPlaysTheLocalFile)
{
    const ChatMessage message = video(clip);
    const QString id = *message->attachmentId();
    // Chunks of 1024 bytes at 40 ms intervals come to 25,600 bytes a second, slow enough for the
    // ring and its percentage to be seen before the video plays.
    bendDownload(id, QJsonObject{{QStringLiteral("fault"), QStringLiteral("trickle")},
                                 {QStringLiteral("chunkBytes"), 1024},
                                 {QStringLiteral("intervalMs"), 40}});
    ChatVideoPlayer* page = open(message, options());
    auto* ring = child<QWidget>(page, "videoProgressRing");
    auto* percent = child<QLabel>(page, "videoProgressPercent");
    ASSERT_TRUE(ring && percent);
    EXPECT_TRUE(ring->isVisible());
    ASSERT_TRUE(waitUntil([&] { return percent->isVisible(); }, kLong)) << "the total is known: a percentage";
    EXPECT_TRUE(percent->text().endsWith(QLatin1Char('%')));
    // The percent sign is cut off before the conversion, so "37%" is read as 37.
    const int shown = percent->text().chopped(1).toInt();
    EXPECT_GE(shown, 0);
    EXPECT_LT(shown, 100);
    shoot(page, QStringLiteral("video_downloading_en.png"));
    // Progress reaches the page at most every 100 ms of the cache's clock.
    QString last = percent->text();
    // The cache's clock stands still by itself, so each round moves it one step and then waits
    // briefly in real time for the label. The round limit keeps a stalled download from looping
    // for ever; plays() then reports it.
    for (int i = 0; i < 100 && page->playback().loading(); ++i) {
        clock->advance(100ms);
        waitUntil([&] { return percent->text() != last || !page->playback().loading(); }, 200ms);
        last = percent->text();
    }

    ASSERT_TRUE(plays(page));
    const std::optional<CachedAttachment> entry = cache->cachedEntry(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(page->playback().source(), entry->path) << "the local file plays";
    EXPECT_EQ(cache->pinCount(id), 1) << "pinned while shown";
    EXPECT_FALSE(ring->isVisible());
    EXPECT_TRUE(child<QWidget>(page, "videoControls")->isVisible());
    EXPECT_EQ(coordinator->current(), &page->playback().player());
    // A still of the local video becomes the message's thumbnail.
    ASSERT_TRUE(waitUntil([&] { return page->playback().captureDone(); }, kLong));
    EXPECT_TRUE(page->playback().captureRan());
    const std::optional<QByteArray> still = thumbnails->cachedThumbnail(id);
    ASSERT_TRUE(still);
    // The still has the clip's own size, so it was taken from the video and not from the 1280 x
    // 720 page.
    EXPECT_EQ(QImage::fromData(*still).size(), QSize(320, 180));
    shoot(page, QStringLiteral("video_playing_en.png"));

    pages.clear();
    EXPECT_EQ(cache->pinCount(id), 0) << "closing releases the pin";
    // The page that was current is gone, so the coordinator must not go on pointing to its player.
    EXPECT_EQ(coordinator->current(), nullptr);
}

TEST_F(ChatVideoPlayerTest, WithoutACacheTheSignedUrlPlaysUnpinnedAndUncaptured)
{
    const ChatMessage message = video(clip);
    ChatVideoPlayer* page = open(message, options(false));
    ASSERT_TRUE(plays(page));
    ASSERT_TRUE(page->playback().source());
    EXPECT_TRUE(page->playback().source()->startsWith(QLatin1String("http://"))) << *page->playback().source();
    EXPECT_EQ(page->playback().pinnedAttachmentId(), std::nullopt);
    EXPECT_FALSE(page->playback().captureRan()) << "no still from a remote source";
    // The thumbnail cache was passed in even here, so it stays empty because no capture took place
    // and not for want of a place to store one.
    EXPECT_FALSE(thumbnails->cachedThumbnail(*message->attachmentId()));
}

TEST_F(ChatVideoPlayerTest, FailuresShowTheTextAndCloseInBothLanguages)
{
    struct Case {
        const char* language;
        const char* text;
        const char* close;
    };
    const Case cases[] = {{"en", "Couldn't play this video", "Close"}, {"zh", "视频播放失败", "关闭"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(c.language)));
        // The message has neither an attachment id nor a media URL, so there is nothing to play
        // and the failure needs no broken file.
        ChatMessage::Fields nothing;
        nothing.id = QStringLiteral("m-empty");
        nothing.type = QStringLiteral("VIDEO");
        ChatVideoPlayer* page = open(ChatMessage(nothing), options());
        ASSERT_TRUE(failed(page));
        EXPECT_EQ(child<QLabel>(page, "videoError")->text(), QString::fromUtf8(c.text));
        auto* close = child<QPushButton>(page, "videoClose");
        ASSERT_TRUE(close);
        EXPECT_TRUE(close->isVisible());
        EXPECT_EQ(close->text(), QString::fromUtf8(c.close));
        EXPECT_FALSE(child<QWidget>(page, "videoProgressRing")->isVisible());
        shoot(page, QStringLiteral("video_failed_%1.png").arg(QString::fromLatin1(c.language)));
    }
}

TEST_F(ChatVideoPlayerTest, ADamagedCachedFileIsDownloadedOnceMoreAndASecondFailureReleasesThePin)
{
    const ChatMessage message = video(clip);
    const QString id = *message->attachmentId();
    // The first download happens here, before the file is damaged, so the page starts from a
    // cached entry that looks complete.
    runTask(cache->fetch(attachmentDownloadRequestOf(message), AttachmentCachePriority::foreground));
    damageCachedFile(id);
    ChatVideoPlayer* page = open(message, options());
    ASSERT_TRUE(plays(page));
    // One download was the fetch above and one the page's own after the player rejected the file.
    EXPECT_EQ(downloadsOf(id), 2) << "evicted and downloaded once";
    EXPECT_EQ(cache->pinCount(id), 1);

    // These bytes are no video at all, so the second download is as unplayable as the first and
    // the page has to give up.
    const QString broken =
        storedFile(QByteArray(20000, 'v'), QStringLiteral("broken.mp4"), QStringLiteral("video/mp4"));
    ChatVideoPlayer* second =
        open(attachmentMessage(broken, QStringLiteral("VIDEO"), QStringLiteral("video/mp4")), options());
    ASSERT_TRUE(failed(second));
    EXPECT_EQ(*second->playback().errorText(), QStringLiteral("Couldn't play this video"));
    EXPECT_EQ(downloadsOf(broken), 2) << "one retry, not more";
    // Without this release the useless file would stay pinned in the cache for as long as the
    // failed page is open.
    EXPECT_EQ(cache->pinCount(broken), 0) << "the failure releases the pin";
    EXPECT_FALSE(second->playback().captureRan());
}

TEST_F(ChatVideoPlayerTest, AnHttpsSourceIsNeitherPinnedNorEvictedNorCaptured)
{
    const ChatMessage cached = video(clip);
    // An unrelated cached video that serves as a witness: if the remote failure led to an
    // eviction, its entry could be missing at the end.
    runTask(cache->fetch(attachmentDownloadRequestOf(cached), AttachmentCachePriority::foreground));
    ChatMessage::Fields remote;
    remote.id = QStringLiteral("m-remote");
    remote.type = QStringLiteral("VIDEO");
    remote.setAttachmentId(QStringLiteral("f-remote"));
    // The URL points at the local machine and playback is expected to fail there, so the test
    // needs no outside network.
    remote.setMediaUrl(QStringLiteral("https://127.0.0.1:1/files/f-remote.mp4"));
    // No cache: the message's URL is the source.
    ChatVideoPlaybackOptions without = options(false);
    // Without uploads the page cannot ask for a signed URL either, which leaves the URL in the
    // message.
    without.uploads = nullptr;
    ChatVideoPlayer* page = open(ChatMessage(remote), without);
    ASSERT_TRUE(failed(page));
    EXPECT_EQ(page->playback().source(), remote.mediaUrl());
    EXPECT_EQ(page->playback().pinnedAttachmentId(), std::nullopt);
    EXPECT_FALSE(page->playback().captureRan());
    // Depends on the wording of the retry's log line, so a change to that text has to be made here
    // as well.
    EXPECT_TRUE(logs.lines().filter(QStringLiteral("downloading again")).isEmpty()) << "no retry of a remote source";
    EXPECT_TRUE(cache->cachedEntry(*cached->attachmentId())) << "nothing was evicted";
}

TEST_F(ChatVideoPlayerTest, ASecondPagePausesTheFirstAndClosingTheFirstLeavesTheSecondCurrent)
{
    const ChatMessage one = video(clip);
    ChatVideoPlayer* first = open(one, options());
    ASSERT_TRUE(plays(first));
    // The first page must really be playing before the second opens; otherwise the pause checked
    // below could be that of a player that had not started.
    ASSERT_TRUE(waitUntil([&] { return !first->playback().player().isPaused(); }));

    // A thumbnail already in memory: no capture.
    const ChatMessage two = video(clip);
    QImage still(16, 9, QImage::Format_RGB32);
    still.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    still.save(&buffer, "JPEG");
    runTask(thumbnails->storeCaptured(*two->attachmentId(), jpeg, 2000, 9, 16));
    ChatVideoPlayer* second = open(two, options());
    ASSERT_TRUE(plays(second));
    EXPECT_TRUE(first->playback().player().isPaused()) << "one chat video plays at a time";
    EXPECT_EQ(coordinator->current(), &second->playback().player());
    // Done without having run: the thumbnail in memory settles the matter, and the stored bytes
    // must stay as they were.
    ASSERT_TRUE(waitUntil([&] { return second->playback().captureDone(); }));
    EXPECT_FALSE(second->playback().captureRan());
    EXPECT_EQ(thumbnails->cachedThumbnail(*two->attachmentId()), jpeg);

    // Closing a page may clear the coordinator just when its own player is the current one, and
    // here that is the second page's.
    pages.erase(pages.begin());
    EXPECT_EQ(coordinator->current(), &second->playback().player()) << "the second stays current";

    // Leaving the foreground pauses; coming back does not resume.
    ASSERT_TRUE(waitUntil([&] { return !second->playback().player().isPaused(); }));
    lifecycle.setState(AppLifecycleState::Hidden);
    ASSERT_TRUE(waitUntil([&] { return second->playback().player().isPaused(); }));
    lifecycle.setState(AppLifecycleState::Resumed);
    // This wait is meant to run out: for 300 ms the player must not start again by itself.
    EXPECT_FALSE(waitUntil([&] { return !second->playback().player().isPaused(); }, 300ms));
}
