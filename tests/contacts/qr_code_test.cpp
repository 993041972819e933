/*
 * Checks the friend-code text, the drawing and reading of QR symbols, and the saving of pictures,
 * without a signed-in account. Text goes through friendQrPayload into a QrCardView, is rendered to
 * an image and read back as text, so drawing and reading are checked against each other.
 * renderView opens the shared module before it paints, because a view has no code to draw until
 * then; one test skips that step to cover the late arrival. The saving test stands apart and works
 * on a temporary folder.
 */
#include "lib/contacts/friend_qr_payload.h"
#include "lib/contacts/qr_code_reader.h"
#include "lib/contacts/qr_module_loader.h"
#include "lib/contacts/views/qr_card_view.h"
#include "runner/linux/gallery_channel.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// A missing id means the text is not a friend code; an empty string means it is one, but with an
// empty id.
struct PayloadCase {
    const char* text;
    std::optional<const char*> id;
};

TEST(FriendQrPayloadTest, ReadsTheIdOfFriendCodesOnly)
{
    const PayloadCase cases[] = {
        {"torvi://add-friend/AbC9", "AbC9"},
        {"TORVI://ADD-FRIEND/AbC9", "AbC9"},
        {"torvi://add-friend/AbC9/", "AbC9"},
        {"TORVI://ADD-FRIEND/AbC9/more/parts", "AbC9"},
        {"torvi://add-friend/AbC9?x=1", "AbC9"},
        {"torvi://add-friend/AbC9#f", "AbC9"},
        {"torvi://me:pw@add-friend:77/AbC9", "AbC9"},
        {"torvi://add-friend", std::nullopt},
        {"torvi://add-friend/", std::nullopt},
        {"torvi://add-friend//AbC9", ""},
        {"torvi://other/AbC9", std::nullopt},
        {"https://add-friend/AbC9", std::nullopt},
        {"hello", std::nullopt},
        {"", std::nullopt},
        {"torvi://add-friend/a%2Fb", "a%2Fb"},
        {"torvi://add-friend/a%2Fb/c", "a%2Fb"},
    };
    for (const PayloadCase& c : cases) {
        const std::optional<QString> id = parseFriendQrPayload(QString::fromUtf8(c.text));
        if (c.id) {
            ASSERT_TRUE(id.has_value()) << c.text;
            EXPECT_EQ(id->toStdString(), std::string(*c.id)) << c.text;
        } else {
            EXPECT_FALSE(id.has_value()) << c.text << " gave " << id.value_or(QString()).toStdString();
        }
    }
}

TEST(FriendQrPayloadTest, WritesTheIdUnencodedAndNothingForAnEmptyId)
{
    EXPECT_EQ(friendQrPayload(QStringLiteral("AbC9")), QStringLiteral("torvi://add-friend/AbC9"));
    EXPECT_EQ(friendQrPayload(QString()), QString());
    for (const QString& id : {QStringLiteral("u-1_x"), QStringLiteral("用户7")})
        EXPECT_EQ(parseFriendQrPayload(friendQrPayload(id)), id);
}

// Paints the view into size * ratio pixels, so 186 at ratio 3 gives 558 a side. The ratio must be
// set before rendering: without it the view would cover only the top left 186 pixels. The grey
// fill makes any spot the view leaves unpainted differ from white.
QImage renderOf(QrCardView& view, qreal ratio)
{
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::gray);
    view.render(&image);
    return image;
}

// The view as the screen paints it, at a device-pixel ratio, once the module
// is open.
QImage renderView(const QString& payload, int size, qreal ratio)
{
    runTask(qrModuleLoader().open());
    QrCardView view(payload, size);
    return renderOf(view, ratio);
}

TEST(QrCardViewTest, ACardMadeBeforeTheModuleIsOpenDrawsItsCodeOnceItIs)
{
    // The first card of the process opens the module on a worker; its code
    // comes when the open ends.
    const QString payload = friendQrPayload(QStringLiteral("6650f1c2a9b3e4d5f6a7b8c9"));
    QrCardView view(payload, 186);
    // This wait has work to do only when nothing earlier in the process opened the module.
    EXPECT_TRUE(waitUntil([&] { return qrModuleLoader().isLoaded(); }));
    EXPECT_TRUE(waitUntil([&] {
        // Rendered anew on each poll, since the module can be open before the view has taken up
        // its code.
        const QImage image = renderOf(view, 1);
        return readBarcodeTexts(image) == QStringList{payload};
    }));
}

TEST(QrCardViewTest, EveryRenderDecodesToItsPayload)
{
    const QString friendCode = friendQrPayload(QStringLiteral("6650f1c2a9b3e4d5f6a7b8c9"));
    const QString groupLink = QStringLiteral("https://chat.example/g/invite?code=Q7xP2mZ9&group=65f0a1b2");
    struct Case {
        QString payload;
        int size;
        qreal ratio;
    };
    const Case cases[] = {{friendCode, 186, 1}, {friendCode, 186, 3}, {groupLink, 240, 1}, {groupLink, 240, 3}};
    const QString folder = QDir(qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath()))
                               .filePath(QStringLiteral("../test-screenshots"));
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        const QImage image = renderView(c.payload, c.size, c.ratio);
        EXPECT_EQ(image.size(), QSize(c.size, c.size) * c.ratio);
        // White to the edge: the quiet padding is part of the square.
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << c.size << "@" << c.ratio;
        EXPECT_EQ(readBarcodeTexts(image), QStringList{c.payload}) << c.size << "@" << c.ratio;
        image.save(QDir(folder).filePath(QStringLiteral("qr_card_view_%1_x%2.png").arg(c.size).arg(c.ratio)));
    }
}

TEST(QrCardViewTest, UsesLevelHAndGrowsTheVersionWithThePayload)
{
    // Version 1 at level H holds 7 bytes (21 modules); a longer text needs a larger symbol.
    EXPECT_EQ(qrModuleImage(QStringLiteral("AbC9")).width(), 21);
    // The prefix has 19 characters and the id 40, so the symbol must hold 59 bytes.
    EXPECT_GT(qrModuleImage(friendQrPayload(QString(40, QLatin1Char('x')))).width(), 21);
    EXPECT_TRUE(qrModuleImage(QString()).isNull());
}

TEST(QrCodeReaderTest, PhotosWithoutACodeOrUnreadableFilesGiveNothing)
{
    QTemporaryDir dir;
    const QString code = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(renderView(friendQrPayload(QStringLiteral("AbC9")), 186, 2).save(code));
    // A photo: the code small in a large grey picture, saved as JPEG.
    QImage photo(1280, 960, QImage::Format_RGB32);
    photo.fill(QColor(0x80, 0x80, 0x80));
    {
        // The painter has to end before the photo is saved, hence the block. At 186 pixels a side
        // the code spans 700 to 886 across and 500 to 686 down, well inside the picture.
        QPainter painter(&photo);
        painter.drawImage(QPointF(700, 500), renderView(friendQrPayload(QStringLiteral("AbC9")), 186, 1));
    }
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 90));
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::darkGreen);
    const QString noCode = dir.filePath(QStringLiteral("blank.png"));
    ASSERT_TRUE(blank.save(noCode));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The 8 signature bytes of a PNG and 10 bytes of text, 18 in all: the file passes for a
        // PNG by its start but cannot be decoded. The block closes it, so the bytes are on disk
        // before the reader opens it.
        file.write(QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    }
    const QStringList friendText{friendQrPayload(QStringLiteral("AbC9"))};
    EXPECT_EQ(runTask(readBarcodeTextsFromFile(code)), friendText);
    EXPECT_EQ(runTask(readBarcodeTextsFromFile(jpeg)), friendText);
    EXPECT_TRUE(runTask(readBarcodeTextsFromFile(noCode)).isEmpty());
    EXPECT_TRUE(runTask(readBarcodeTextsFromFile(broken)).isEmpty());
    EXPECT_TRUE(runTask(readBarcodeTextsFromFile(dir.filePath(QStringLiteral("missing.png")))).isEmpty());
}

TEST(GalleryChannelTest, WritesPlainPngNamesOntoAFreeNameOnly)
{
    QTemporaryDir dir;
    // This folder does not exist yet; the first save has to create it.
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    const QByteArray bytes("png bytes");
    const QString name = QStringLiteral("my_qr_code_1767225600000.png");
    EXPECT_EQ(runner::savePictureFile(folder, name, bytes), QDir(folder).filePath(name));
    // A taken name gets a number before the extension, and the returned path tells the caller
    // which name was used.
    EXPECT_EQ(runner::savePictureFile(folder, name, "second"),
              QDir(folder).filePath(QStringLiteral("my_qr_code_1767225600000 (1).png")));
    QFile first(QDir(folder).filePath(name));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), bytes) << "an existing picture is never replaced";
    // Refused are a parent path, a subfolder, a bare extension, another file type, an empty name,
    // a hidden file and a backslash. The name is rejected as a whole, not cleaned up and written
    // elsewhere.
    for (const char* refused : {"../escape.png", "sub/a.png", ".png", "a.jpg", "", ".hidden.png", "a\\b.png"})
        EXPECT_FALSE(runner::savePictureFile(folder, QString::fromUtf8(refused), bytes)) << refused;
    EXPECT_FALSE(runner::savePictureFile(folder, QStringLiteral("empty.png"), QByteArray()));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
    // This is where "../escape.png" would land, one level above the target folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.png"))));
}

}  // namespace
}  // namespace quillo::testing
