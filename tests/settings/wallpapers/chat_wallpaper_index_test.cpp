/*
 * Runs the wallpaper index code on plain values and small files: the signature check for image
 * bytes, the hex digest, the loader and the serializer. The loader tests write JSON text into a
 * temporary folder and read it back, judging both the returned index and the optional string that
 * reports a discarded file. Two kinds of bad input are told apart: a wrong type or time range
 * empties the whole index, while a bad name, an oversized file or a blank key costs only that
 * member. The serializer is compared byte for byte.
 */
#include "lib/settings/wallpapers/chat_wallpaper_index.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Fills up to an exact total length, so size must not be below the head's: "RIFF" padded to 11
// gets seven fillers and ends one byte short of the 12 that the WEBP row has.
QByteArray padded(QByteArray head, qsizetype size)
{
    head.append(QByteArray(size - head.size(), 'x'));
    return head;
}

// Lower-case letters matter here: a name of the same length in capitals is skipped by the loader.
const QString kName = QString(64, QLatin1Char('a')) + QStringLiteral(".img");

class IndexFile : public ::testing::Test {
protected:
    // Each call overwrites the same path. The file is closed when it goes out of scope on return,
    // so the text is on disk before the loader opens it.
    QString write(const QByteArray& text)
    {
        const QString path = dir_.path() + QStringLiteral("/index.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir dir_;
};

}  // namespace

TEST(WallpaperImageCheck, AcceptsOnlyJpegPngAndWebpSignatures)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool accepted;
    };
    // The rows sit on the boundaries: three bytes against four for JPEG, seven of the eight
    // signature bytes for PNG, and for RIFF the four letters at offset 8, which must be WEBP.
    const QList<Case> cases = {
        {"three JPEG bytes", QByteArray("\xFF\xD8\xFF", 3), false},
        {"four JPEG bytes", QByteArray("\xFF\xD8\xFF\xE0", 4), true},
        {"PNG signature and data", padded(QByteArray("\x89PNG\r\n\x1A\n", 8), 20), true},
        {"PNG signature cut short", QByteArray("\x89PNG\r\n\x1A", 7), false},
        {"RIFF in 11 bytes", padded("RIFF", 11), false},
        {"RIFF ???? WEBP", QByteArray("RIFF\x01\x02\x03\x04WEBP", 12), true},
        {"RIFF ???? WAVE", QByteArray("RIFF\x01\x02\x03\x04WAVE", 12), false},
        {"GIF", padded("GIF89a", 16), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWallpaperImage(c.bytes), c.accepted) << c.name;
}

TEST(WallpaperDigest, IsSha256InLowerCaseHex)
{
    EXPECT_EQ(hexDigest256(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(IndexFile, IgnoresOtherVersionsAndDiscardsTypeErrorsWhole)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool discarded;
    };
    // Only the size is wrong, a string instead of a number, so nothing else in this record can
    // explain the discard.
    const QByteArray file = "{\"fileName\":\"" + kName.toUtf8() + "\",\"size\":\"12\",\"lastAccessMs\":1}";
    // Another version or a non-object is ignored without being reported. The time of 9e15 ms would
    // be 9e18 microseconds, still within 64 bits, so its refusal is a range rule and not an
    // overflow.
    const QList<Case> cases = {
        {"version 2", "{\"version\":2,\"conversations\":{\"c\":{\"wallpaperId\":\"w\"}}}", false},
        {"not an object", "[1,2]", false},
        {"size as text", "{\"version\":1,\"conversations\":{\"c\":{}},\"files\":{\"/api/files/a\":" + file + "}}",
         true},
        {"time out of range",
         "{\"version\":1,\"files\":{\"/api/files/a\":{\"fileName\":\"" + kName.toUtf8() +
             "\",\"size\":1,\"lastAccessMs\":9e15}}}",
         true},
        {"not JSON", "{", true},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that one row's report cannot leak into the next.
        std::optional<QString> discarded;
        const ChatWallpaperIndex index = loadChatWallpaperIndex(write(c.text), &discarded);
        EXPECT_EQ(discarded.has_value(), c.discarded) << c.name;
        EXPECT_TRUE(index.conversations.isEmpty()) << c.name;
        EXPECT_TRUE(index.files.isEmpty()) << c.name;
        EXPECT_FALSE(index.tenantBackgroundKnown) << c.name;
    }
}

TEST_F(IndexFile, SkipsBadMembersAndKeepsTheRest)
{
    const QString upper = QString(64, QLatin1Char('A')) + QStringLiteral(".img");
    // The sizes straddle 10 MiB: 10485760 is kept and 10485761 is skipped.
    const QByteArray text = "{\"version\":1,\"tenantChatBackground\":{\"url\":\"https://h/api/files/bg?sig=1\"},"
                            "\"conversations\":{\" c1 \":{\"wallpaperId\":\" w1 \",\"wallpaperUrl\":\"/api/files/x\"},"
                            "\"  \":{\"wallpaperId\":\"skip\"},\"c2\":{\"wallpaperId\":\"\",\"wallpaperUrl\":null}},"
                            "\"files\":{"
                            "\"/api/files/upper\":{\"fileName\":\"" +
                            upper.toUtf8() +
                            "\",\"size\":1,\"lastAccessMs\":1},"
                            "\"/api/files/big\":{\"fileName\":\"" +
                            kName.toUtf8() +
                            "\",\"size\":10485761,\"lastAccessMs\":1},"
                            "\"/api/files/ok\":{\"fileName\":\"" +
                            kName.toUtf8() + "\",\"size\":10485760,\"lastAccessMs\":1700000000123}}}";
    std::optional<QString> discarded;
    const ChatWallpaperIndex index = loadChatWallpaperIndex(write(text), &discarded);
    EXPECT_FALSE(discarded);
    EXPECT_TRUE(index.tenantBackgroundKnown);
    // Host and query are cut off, leaving the path as the key.
    EXPECT_EQ(index.tenantBackground, QStringLiteral("/api/files/bg"));
    ASSERT_EQ(index.conversations.size(), 2);
    EXPECT_EQ(index.conversations.value(QStringLiteral("c1")).wallpaperId, QStringLiteral("w1"));
    EXPECT_EQ(index.conversations.value(QStringLiteral("c1")).wallpaperUrl, QStringLiteral("/api/files/x"));
    // An empty id and a null URL both load as absent, yet the entry itself stays.
    EXPECT_EQ(index.conversations.value(QStringLiteral("c2")), ChatWallpaperEntry());
    ASSERT_EQ(index.files.size(), 1);
    EXPECT_EQ(index.files.value(QStringLiteral("/api/files/ok")).lastAccessMicros, 1'700'000'000'123'000);
}

TEST(WallpaperIndexText, KeepsTheKeyOrderWithoutIndentationAndFloorsTimes)
{
    ChatWallpaperIndex index;
    index.tenantBackgroundKnown = true;
    index.conversations.insert(QStringLiteral("c"), ChatWallpaperEntry{QStringLiteral("w"), std::nullopt});
    // Minus one microsecond must floor to -1 ms; truncation would write 0.
    ChatWallpaperFileRecord record{kName, 5, -1};
    index.files.insert(QStringLiteral("/api/files/a"), record);
    EXPECT_EQ(serializeChatWallpaperIndex(index),
              "{\"version\":1,\"tenantChatBackground\":{\"url\":null},"
              "\"conversations\":{\"c\":{\"wallpaperId\":\"w\",\"wallpaperUrl\":null}},"
              "\"files\":{\"/api/files/a\":{\"fileName\":\"" +
                  kName.toUtf8() + "\",\"size\":5,\"lastAccessMs\":-1}}}");
    EXPECT_EQ(floorMicrosToMillis(1999), 1);
    // Integer division would give -1 here, since C++ rounds towards zero.
    EXPECT_EQ(floorMicrosToMillis(-1001), -2);
}
