#include "lib/contacts/friend_qr_payload.h"
#include "lib/contacts/qr_module_loader.h"
#include "lib/contacts/views/qr_card_view.h"
#include "tests/support/log_capture.h"
#include "tests/support/mapped_libraries.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::LogCapture;
using testing::mappedLibraries;

QStringList qrLibraries()
{
    return mappedLibraries(QStringLiteral("libZXing")) + mappedLibraries(QStringLiteral("libqrencode"));
}

// The code's modules drawn at `scale` pixels each inside a white quiet zone
// of four modules, at `origin` of a picture of `side` pixels.
void drawCode(QImage& picture, const QImage& modules, QPoint origin, int scale)
{
    QPainter painter(&picture);
    const int quiet = 4 * scale;
    const int side = modules.width() * scale;
    painter.fillRect(QRect(origin, QSize(side + 2 * quiet, side + 2 * quiet)), Qt::white);
    painter.drawImage(QRect(origin + QPoint(quiet, quiet), QSize(side, side)), modules);
}

QImage pictureOf(const QImage& modules)
{
    const int scale = 6;
    const int side = (modules.width() + 8) * scale;
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::white);
    drawCode(picture, modules, QPoint(0, 0), scale);
    return picture;
}

// This binary links neither QR library: the first code drawn opens the
// module, and what it draws reads back as the text it was given.
TEST(QrModuleLoaderTest, OpensOnFirstUseAndReadsBackWhatItDraws)
{
    ASSERT_EQ(qrLibraries(), QStringList());
    EXPECT_EQ(QrModuleLoader::defaultPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/libquillo_qr_module.so"));
    LogCapture log;
    QrModuleLoader loader;
    EXPECT_FALSE(loader.isLoaded());

    const QString texts[] = {
        QStringLiteral("AbC9"),
        friendQrPayload(QStringLiteral("6650f1c2a9b3e4d5f6a7b8c9")),
        QStringLiteral("用户7 · ünïcødé ✓ 🙂"),
        QStringLiteral("https://chat.example/g/invite?code=Q7xP2mZ9&group=65f0a1b2&") + QString(120, QLatin1Char('x')),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QImage modules = loader.moduleImage(text);
        ASSERT_FALSE(modules.isNull());
        EXPECT_EQ(modules.width(), modules.height());
        EXPECT_EQ(modules.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(loader.readTexts(pictureOf(modules)), QStringList{text});
    }
    EXPECT_TRUE(loader.isLoaded());
    // The smallest version at error correction H holds 7 bytes: "AbC9" fits,
    // and more bytes grow the code.
    EXPECT_EQ(loader.moduleImage(texts[0]).width(), 21);
    EXPECT_GT(loader.moduleImage(texts[3]).width(), loader.moduleImage(texts[1]).width());
    EXPECT_TRUE(loader.moduleImage(QString()).isNull());
    EXPECT_TRUE(loader.readTexts(QImage()).isEmpty());

    // Every code of a picture is read, and a picture without one reads as none.
    QImage two(900, 420, QImage::Format_Grayscale8);
    two.fill(0x70);
    drawCode(two, loader.moduleImage(texts[0]), QPoint(20, 40), 8);
    drawCode(two, loader.moduleImage(texts[2]), QPoint(450, 40), 6);
    QStringList found = loader.readTexts(two);
    found.sort();
    QStringList expected{texts[0], texts[2]};
    expected.sort();
    EXPECT_EQ(found, expected);
    QImage blank(320, 240, QImage::Format_Grayscale8);
    blank.fill(0xff);
    EXPECT_TRUE(loader.readTexts(blank).isEmpty());

    EXPECT_EQ(mappedLibraries(QStringLiteral("libZXing")).size(), 1);
    EXPECT_EQ(mappedLibraries(QStringLiteral("libqrencode")).size(), 1);
    EXPECT_EQ(log.startingWith(QStringLiteral("[QrModule]")),
              QStringList{QStringLiteral("[QrModule] loaded ") + QrModuleLoader::defaultPath()});
}

// A module that is missing or lacks its entry draws no code and reads none,
// reported once: later calls neither try again nor log again. The card then
// shows its white square and logo without a code.
TEST(QrModuleLoaderTest, AnUnusableModuleDrawsAndReadsNoCode)
{
    QrModuleLoader working;
    const QImage code = pictureOf(working.moduleImage(QStringLiteral("AbC9")));
    ASSERT_EQ(working.readTexts(code), QStringList{QStringLiteral("AbC9")});

    const QString missing = QCoreApplication::applicationDirPath() + QStringLiteral("/libquillo_no_such_module.so");
    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {missing,
         QStringLiteral("cannot open %1: %1: cannot open shared object file: No such file or directory").arg(missing)},
        {QStringLiteral("libz.so.1"), QStringLiteral("libz.so.1 has no quillo_qr_module")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LogCapture log;
        QrModuleLoader loader(c.path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_TRUE(loader.moduleImage(QStringLiteral("AbC9")).isNull());
            EXPECT_EQ(loader.readTexts(code), QStringList());
        }
        EXPECT_FALSE(loader.isLoaded());
        EXPECT_EQ(log.startingWith(QStringLiteral("[QrModule]")),
                  QStringList{QStringLiteral("[QrModule] load failed: ") + c.reason});

        QImage card(200, 200, QImage::Format_RGB32);
        card.fill(Qt::gray);
        QPainter painter(&card);
        QrCardView::paintCode(painter, QRectF(0, 0, 200, 200), loader.moduleImage(QStringLiteral("AbC9")));
        painter.end();
        EXPECT_EQ(card.pixelColor(15, 15), QColor(Qt::white));
        EXPECT_EQ(working.readTexts(card), QStringList());
    }
}

}  // namespace
}  // namespace quillo
