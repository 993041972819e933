// The wallpaper image view and layer over Ann's real cache against the
// reference server's file storage, offscreen: an undecodable file thrown away
// and fetched once more (and only once), a 10 MiB wallpaper decoded on a
// worker at the shown size, the previous picture kept while the next one
// decodes, and the layer's colour under an empty or unreadable file.
#include "lib/settings/wallpapers/views/chat_wallpaper_image.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"
#include "tests/settings/wallpapers/wallpaper_clients.h"

#include <QBuffer>
#include <QLabel>
#include <QtMath>

namespace quillo::testing {
namespace {

bool near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) < 40 && std::abs(qGreen(pixel) - color.green()) < 40 &&
           std::abs(qBlue(pixel) - color.blue()) < 40;
}

class ChatWallpaperImageTest : public WallpaperClientsTest {
protected:
    ChatWallpaperCache& cache() { return *sides[0].cache; }
    std::shared_ptr<ChatWallpaperCache> cachePtr() { return sides[0].cache; }
    // Raw bytes stored by Ann: their file id.
    QString uploadRaw(const QByteArray& bytes)
    {
        return runTask(sides[0].uploads->uploadBytes(bytes, QStringLiteral("image/jpeg"), QStringLiteral("w.jpg"),
                                                     QStringLiteral("MESSAGE")),
                       kLong)
            .id;
    }
    static QString urlOf(const QString& fileId) { return QStringLiteral("/api/files/") + fileId; }
    // Lets queued work (a repair, a download) run for a while.
    void drain()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            settle();
        }
    }
};

// A file whose body starts like a JPEG but cannot be decoded: the fallback,
// one repair (the file discarded, the generation raised, a second GET), and
// when the new file fails too the fallback stays with no third GET. A new URL
// resets the count.
TEST_F(ChatWallpaperImageTest, AnUndecodableFileIsDiscardedAndFetchedOnceMore)
{
    QByteArray broken("\xFF\xD8\xFF\xE0", 4);
    broken.append(QByteArray(2048, '\x5A'));
    const QString bad = uploadRaw(broken);
    const QString good = uploadImage(0, Qt::darkGreen);
    const QColor placeholder(200, 200, 200);
    const QColor fallback(20, 40, 200);

    ChatWallpaperImage view(cachePtr(), urlOf(bad), placeholder, fallback);
    view.resize(120, 180);
    view.show();
    EXPECT_FALSE(view.hasPicture());
    EXPECT_TRUE(near(view.grab().toImage().pixel(60, 90), placeholder)) << "no file yet: the placeholder";
    ASSERT_TRUE(waitUntil([&] { return view.retryCount() == 1 && view.generation() == 1; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return downloadsBy(0, bad) == 2 && view.showsFallback(); }, kLong));
    drain();
    EXPECT_EQ(downloadsBy(0, bad), 2) << "one repair per URL";
    EXPECT_TRUE(view.showsFallback());
    EXPECT_FALSE(view.isRecovering());
    EXPECT_FALSE(view.hasPicture());
    EXPECT_TRUE(view.imageKey().startsWith(urlOf(bad) + QLatin1Char('|')));
    EXPECT_TRUE(view.imageKey().endsWith(QStringLiteral("|1")));
    EXPECT_TRUE(near(view.grab().toImage().pixel(60, 90), fallback));

    // Another URL: the count starts again, and a good file shows.
    view.setSource(cachePtr(), urlOf(good));
    EXPECT_EQ(view.retryCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return view.hasPicture(); }, kLong));
    EXPECT_FALSE(view.showsFallback());
    EXPECT_TRUE(near(view.grab().toImage().pixel(60, 90), Qt::darkGreen));
    EXPECT_EQ(downloadsBy(0, good), 1);
}

// A 10 MiB wallpaper in a tile: decoded on a worker at no more than the
// tile's size times the pixel ratio (cover), not whole; the previous picture
// stays while the next cached file decodes.
TEST_F(ChatWallpaperImageTest, ALargeWallpaperDecodesOffTheUiThreadAtTheShownSize)
{
    QImage large(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            line[x] = qRgb(200, (x * 7 + y * 13) % 40 + 20, (x ^ y) % 50 + 20);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "JPEG", 100));
    // Padded after the end marker up to the cache's size limit.
    ASSERT_LT(bytes.size(), ChatWallpaperLimits::kMaxImageBytes);
    bytes.append(QByteArray(ChatWallpaperLimits::kMaxImageBytes - bytes.size(), '\0'));
    ASSERT_EQ(bytes.size(), 10 * 1024 * 1024);
    const QString big = uploadRaw(bytes);
    const QString blue = uploadImage(0, Qt::darkBlue);
    ASSERT_TRUE(runTask(cache().requestForeground(urlOf(blue)), kLong));

    ChatWallpaperImage tile(cachePtr(), urlOf(big), QColor(), QColor());
    tile.resize(110, 170);
    tile.show();
    ASSERT_TRUE(waitUntil([&] { return tile.hasPicture(); }, kLong));
    EXPECT_TRUE(tile.decodedOffUiThread());
    const qreal ratio = tile.devicePixelRatioF();
    const QSize shown(qCeil(110 * ratio), qCeil(170 * ratio));
    const QSize decoded = tile.decodedSize();
    // Cover: one side matches the tile, the other is at most the tile's
    // longer side — never 4000 x 3000.
    EXPECT_TRUE(decoded.width() >= shown.width() && decoded.height() >= shown.height())
        << decoded.width() << "x" << decoded.height();
    EXPECT_LE(decoded.width(), qCeil(shown.height() * 4.0 / 3.0) + 1);
    EXPECT_LE(decoded.height(), shown.height() + 1);
    EXPECT_TRUE(near(tile.grab().toImage().pixel(55, 85), QColor(200, 40, 45)));

    // The next cached file: the red picture stays until the blue one is decoded.
    tile.setSource(cachePtr(), urlOf(blue));
    EXPECT_TRUE(tile.hasPicture());
    EXPECT_TRUE(tile.isDecoding() || near(tile.grab().toImage().pixel(55, 85), Qt::darkBlue));
    ASSERT_TRUE(waitUntil([&] { return near(tile.grab().toImage().pixel(55, 85), Qt::darkBlue); }, kLong));
}

// The layer: its colour over the whole area, the wallpaper (cover) once
// decoded, its content on top filling it; an unreadable file leaves the
// colour showing; a blank URL is none.
TEST_F(ChatWallpaperImageTest, TheLayerShowsItsColourUntilTheWallpaperIsDecoded)
{
    const QColor base(20, 40, 200);
    const QColor red(230, 20, 20);
    const QString cached = uploadImage(0, red);
    ASSERT_TRUE(runTask(cache().requestForeground(urlOf(cached))));
    QByteArray broken("\xFF\xD8\xFF\xE0", 4);
    broken.append(QByteArray(512, '\x11'));
    const QString bad = uploadRaw(broken);

    auto* content = new QLabel(QStringLiteral("content"));
    ChatWallpaperLayer layer(QStringLiteral("   "), cachePtr(), base, content);
    layer.resize(1280, 720);
    layer.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(layer.image(), nullptr) << "a blank URL is none";
    EXPECT_EQ(content->geometry(), layer.rect());
    EXPECT_TRUE(near(layer.grab().toImage().pixel(1270, 710), base));

    layer.setImageSource(QStringLiteral(" ") + urlOf(cached));
    ASSERT_TRUE(waitUntil([&] { return layer.hasImage(); }, kLong));
    const QImage painted = layer.grab().toImage();
    for (const QPoint point : {QPoint(2, 2), QPoint(1277, 2), QPoint(640, 360), QPoint(2, 717), QPoint(1277, 717)})
        EXPECT_TRUE(near(painted.pixel(point), red)) << point.x() << "," << point.y();
    EXPECT_EQ(layer.content(), content);

    layer.setImageSource(urlOf(bad));
    ASSERT_TRUE(waitUntil([&] { return layer.image()->showsFallback() && downloadsBy(0, bad) == 2; }, kLong));
    drain();
    EXPECT_FALSE(layer.hasImage());
    EXPECT_TRUE(near(layer.grab().toImage().pixel(640, 360), base)) << "the colour shows through the empty fallback";

    layer.setImageSource(std::nullopt);
    EXPECT_EQ(layer.image(), nullptr);
    EXPECT_TRUE(near(layer.grab().toImage().pixel(640, 360), base));
}

}  // namespace
}  // namespace quillo::testing
