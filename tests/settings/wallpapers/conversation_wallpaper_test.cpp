// A chat's wallpaper against the reference server: the conversation
// wallpaper controller (seeded, fetched, shared reloads, a late answer for
// an earlier binding, dispose) over the real repository and wallpaper cache, and
// the backdrop painting a cached image over its base colour, offscreen.
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/clock.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"
#include "tests/support/test_server.h"
#include "tests/transport/repositories/chat_world.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// The colour goes through lossy JPEG encoding, so pixels decoded from these bytes come back close
// to the given colour but not exactly equal. Checks on them therefore go through near instead of
// comparing for equality.
QByteArray jpegFilled(const QColor& color)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// Each channel must differ by less than 24. For red (230, 20, 20), a pixel of (210, 40, 20) passes
// with differences of 20, 20 and 0, while (206, 20, 20) fails because 24 is not below the limit.
// The colours used in the backdrop test lie much further apart, so one can't pass for another.
bool near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) < 24 && std::abs(qGreen(pixel) - color.green()) < 24 &&
           std::abs(qBlue(pixel) - color.blue()) < 24;
}

// One signed-in user's view: a real upload service, wallpaper cache and repository over the base
// fixture's connection. Tests create the controller themselves through makeController, after they
// have prepared the server and the cache.
class ConversationWallpaperTest : public testing::ChatWorldTest {
protected:
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        other = world.addUsers({QStringLiteral("Other")}).first();
        endpoints =
            std::make_shared<TenantEndpointStore>(store, client, sessions, testing::referenceDirectoryUrl().toString());
        UploadServiceOptions options;
        options.clock = clock;
        uploads = std::make_shared<UploadService>(api, client, options);
        ChatWallpaperCacheServices services;
        services.uploads = uploads;
        services.secureStore = store;
        services.endpoints = endpoints;
        // The wall time is a fixed base plus the manual clock, the same clock the upload service
        // gets, so the two can't drift apart.
        services.wallMicros = [this] { return 1'800'000'000'000'000 + clock->now().count(); };
        // Both lambdas capture the fixture, and this one reads the folder on each call. The cache
        // therefore must not outlive the fixture's members; TearDown drops it before they go.
        services.cacheFolder = [this] { return folder.path(); };
        cache = std::make_shared<ChatWallpaperCache>(services);
        // Downloads leave through the cache's own client, so it needs the scope header set on it
        // as well.
        cache->downloadClient().setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        runTask(cache->initialize());
        lookup = std::make_shared<ChatWallpaperRepository>(std::make_shared<ConversationRepository>(api));
    }
    void TearDown() override
    {
        // The controller shares ownership of the cache, so it goes first. Clearing needs a live
        // cache and a working connection, so it runs before the cache is released and before the
        // base class takes its part down.
        controller.reset();
        runTask(cache->clearOnce());
        cache.reset();
        ChatWorldTest::TearDown();
    }
    QString addConversation()
    {
        return world
            .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                         {QStringLiteral("members"), QJsonArray{me, other}}})
            .id;
    }
    std::shared_ptr<ConversationWallpaperController> makeController()
    {
        return std::make_shared<ConversationWallpaperController>(cache, lookup, nullptr, nullptr);
    }
    // Counts only GETs: the path is the conversation's own address, and a request to it with
    // another method must not look like a read. Each comparison adds 0 or 1.
    int detailReads(const QString& conversationId)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/api/conversations/") + conversationId))
            count += entry.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("GET");
        return count;
    }
    // Stores a filled JPEG on the server and returns its stable path: an id of "abc" gives
    // "/api/files/abc". The image is not requested from the cache here, so a test decides itself
    // whether it is cached beforehand.
    QString uploaded(const QColor& color)
    {
        const QString id = runTask(uploads->uploadBytes(jpegFilled(color), QStringLiteral("image/jpeg"),
                                                        QStringLiteral("w.jpg"), QStringLiteral("MESSAGE")))
                               .id;
        return QStringLiteral("/api/files/") + id;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QTemporaryDir folder;
    QString other;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<ChatWallpaperCache> cache;
    std::shared_ptr<ChatWallpaperRepository> lookup;
    std::shared_ptr<ConversationWallpaperController> controller;
};

TEST_F(ConversationWallpaperTest, BindingShowsTheSeedFetchesOnceAndRemembersTheAnswer)
{
    const QString id = addConversation();
    // The server holds wp-1 before any controller exists, while the seed below says "old". The two
    // values show at each check whether the seed or the fetched answer is in effect.
    const ConversationWallpaperChange set = runTask(lookup->setConversationWallpaper(id, QStringLiteral("wp-1")));
    ASSERT_EQ(set.wallpaperId, QStringLiteral("wp-1"));
    controller = makeController();
    QSignalSpy changed(controller.get(), &ConversationWallpaperController::changed);

    // Seeded with what the opener knew, at once; the fetch the bind starts
    // and two reloads meanwhile share one read.
    controller->bindConversation(id, ChatWallpaperEntry{QStringLiteral("old"), QStringLiteral("/api/files/old")});
    // No task has been run to its end since the bind, so this URL comes from the seed and not from
    // the server.
    EXPECT_EQ(controller->effectiveWallpaperUrl(), QStringLiteral("/api/files/old"));
    EXPECT_TRUE(controller->isKnown());
    EXPECT_GE(changed.count(), 1);
    // Both reloads are started before either is awaited, so they overlap with each other and with
    // the read from the bind. If they did not join it, the count below would be 3 instead of 1.
    auto first = controller->reload();
    auto second = controller->reload();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(detailReads(id), 1);
    EXPECT_EQ(controller->wallpaperId(), QStringLiteral("wp-1"));
    EXPECT_EQ(controller->wallpaperUrl(), set.wallpaperUrl);
    EXPECT_EQ(controller->effectiveWallpaperUrl(), set.wallpaperUrl);
    ASSERT_TRUE(cache->entryFor(id));
    EXPECT_EQ(cache->entryFor(id)->wallpaperId, QStringLiteral("wp-1"));

    // Binding the same id again does nothing; the next reload reads again;
    // a later controller starts from the cache.
    const int notices = changed.count();
    // The spaces around the id are deliberate input: the controller has to compare the trimmed id.
    // Otherwise this would count as a new binding, with another notice and another read.
    controller->bindConversation(QStringLiteral(" ") + id + QStringLiteral(" "));
    EXPECT_EQ(changed.count(), notices);
    EXPECT_EQ(detailReads(id), 1);
    runTask(controller->reload());
    EXPECT_EQ(detailReads(id), 2);
    auto next = makeController();
    // No seed is given, and the values are checked before a fetch can be awaited, so wp-1 must
    // come from the cache entry the first controller left.
    next->bindConversation(id);
    EXPECT_EQ(next->wallpaperId(), QStringLiteral("wp-1"));
    EXPECT_TRUE(next->isKnown());
    // A reload joins a read already on its way, so this also waits for the one the bind started
    // while next still exists.
    runTask(next->reload());
}

TEST_F(ConversationWallpaperTest, ALateAnswerForAnEarlierBindingOrAfterDisposeAppliesNothing)
{
    const QString first = addConversation();
    const QString second = world
                               .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                            {QStringLiteral("name"), QStringLiteral("Team")},
                                                            {QStringLiteral("members"), QJsonArray{me, other}},
                                                            {QStringLiteral("owner"), me}})
                               .id;
    runTask(lookup->setConversationWallpaper(first, QStringLiteral("wp-1")));
    controller = makeController();

    // Without a conversation a reload reads nothing.
    runTask(controller->reload());
    EXPECT_EQ(detailReads(first), 0);

    // The delay keeps the first chat's answer on its way while the controller is bound to the
    // second one.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                     {QStringLiteral("path"), QStringLiteral("/api/conversations/") + first},
                                     {QStringLiteral("delayMs"), 400}});
    controller->bindConversation(first);
    auto late = controller->reload();
    controller->bindConversation(second);
    runTask(std::move(late));
    // Lets the second chat's own read finish, so the missing wallpaper checked below is that
    // chat's answer. The second chat was never given one; wp-1 here would mean the late answer had
    // been applied.
    runTask(controller->reload());
    EXPECT_EQ(detailReads(first), 1);
    EXPECT_EQ(controller->boundConversationId(), second);
    EXPECT_EQ(controller->wallpaperId(), std::nullopt) << "the first chat's wallpaper stays out";

    // Disposed: a reload reads nothing and nobody hears of changes.
    QSignalSpy changed(controller.get(), &ConversationWallpaperController::changed);
    // The spy is attached before this call, so the count of 0 covers the dispose itself as well as
    // the bind and reload after it.
    controller->dispose();
    controller->bindConversation(first);
    runTask(controller->reload());
    EXPECT_EQ(detailReads(first), 1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ConversationWallpaperTest, TheBackdropCoversItsAreaWithTheCachedImage)
{
    const QColor base(20, 40, 200);
    const QColor red(230, 20, 20);
    const QColor green(20, 200, 40);
    const QString cached = uploaded(red);
    // Only the red image is put into the cache up front. The green one is uploaded but not
    // requested, which gives the last part of the test its uncached source.
    ASSERT_TRUE(runTask(cache->requestForeground(cached)));
    const QString later = uploaded(green);

    auto* content = new QLabel(QStringLiteral("content"));
    ChatWallpaperLayer backdrop(std::nullopt, cache, base, content);
    backdrop.resize(1280, 720);
    backdrop.show();
    // Lets the pending show and layout events run before the geometry and pixels are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(content->geometry(), backdrop.rect()) << "the content fills the backdrop";
    EXPECT_FALSE(backdrop.hasImage());
    EXPECT_TRUE(near(backdrop.grab().toImage().pixel(1270, 710), base));

    // A blank source is none.
    backdrop.setImageSource(QStringLiteral("   "));
    EXPECT_FALSE(backdrop.hasImage());

    // Cached: painted over the whole area, corners included (cover, not fit).
    backdrop.setImageSource(QStringLiteral(" ") + cached);
    // Even a cached image is waited for here, as it need not be there when setImageSource returns.
    ASSERT_TRUE(waitUntil([&] { return backdrop.hasImage(); }, std::chrono::seconds(10)));
    const QImage painted = backdrop.grab().toImage();
    // The image is 64 by 40 and the area 1280 by 720. Fitting would scale by 18 to 1152 by 720 and
    // leave bands of 64 pixels at the left and right, where the points at x 2 and 1277 lie.
    // Covering scales by 20 to 1280 by 800 and cuts off 80 rows, so all five points are red.
    for (const QPoint point : {QPoint(2, 2), QPoint(1277, 2), QPoint(640, 360), QPoint(2, 717), QPoint(1277, 717)})
        EXPECT_TRUE(near(painted.pixel(point), red)) << point.x() << "," << point.y();

    // Not cached yet: the base colour until the cache has fetched it.
    backdrop.setImageSource(later);
    // The red image must be gone as soon as the source changes; the old picture does not stay up
    // while the new one loads.
    EXPECT_FALSE(backdrop.hasImage());
    ASSERT_TRUE(waitUntil([&] { return backdrop.hasImage(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(near(backdrop.grab().toImage().pixel(640, 360), green));
    ASSERT_TRUE(backdrop.grab().save(
        QDir(testing::screenshotFolder()).filePath(QStringLiteral("chat_wallpaper_backdrop.png"))));

    // Back to none: the base colour again.
    backdrop.setImageSource(std::nullopt);
    EXPECT_FALSE(backdrop.hasImage());
    EXPECT_TRUE(near(backdrop.grab().toImage().pixel(640, 360), base));
}

}  // namespace
}  // namespace quillo
