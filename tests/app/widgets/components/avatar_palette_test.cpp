/*
 * Pins the avatar helpers to fixed results, so that a given name keeps its initials and colours.
 * Two rules for the colour index exist side by side: sender colours come from a text hash, tile
 * colours from a sum of code points. Either index picks one colour pair from a table, and the
 * gradient tests check how such a pair is laid over a box.
 */
#include "lib/app/widgets/components/avatar_palette.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

// One word gives its first character, several give those of the first and last word. A tab
// separates words like a space does, 李雷 has no blank and so counts as one word, and an empty or
// blank name gives a question mark.
TEST(AvatarPaletteTest, Initials)
{
    struct Case {
        QString name;
        QString initials;
    };
    const Case cases[] = {
        {QStringLiteral("  alice  "), QStringLiteral("A")},
        {QStringLiteral("zhang san feng"), QStringLiteral("ZF")},  // the middle word is skipped
        {QStringLiteral("李雷"), QStringLiteral("李")},
        {QStringLiteral("bob\tmarley"), QStringLiteral("BM")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral("   "), QStringLiteral("?")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name.toStdString();
}

TEST(AvatarPaletteTest, TileInitialsTakeWholeCharacters)
{
    struct Case {
        QString name;
        QString initials;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("?")},
        {QStringLiteral("  "), QStringLiteral("?")},
        {QStringLiteral("bob"), QStringLiteral("B")},
        {QStringLiteral("zhang san feng"), QStringLiteral("ZF")},
        // A character outside the basic plane and one with a combining mark stay whole.
        {QStringLiteral("\U0001F600 e\u0301mile"), QStringLiteral("\U0001F600E\u0301")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileAvatarInitials(c.name), c.initials) << c.name.toStdString();
}

TEST(AvatarPaletteTest, ColourIndexesAreTheSameInEveryRun)
{
    // Expected values computed independently of this code base (h = 31h + unit
    // over UTF-16 in 32 bits), so a seeded or platform hash would fail here.
    struct Case {
        QString text;
        qint32 hash;
        int index;
    };
    const Case cases[] = {
        {QStringLiteral("alice"), 92903040, 0},
        {QStringLiteral("Bob"), 66965, 0},
        {QStringLiteral("张三"), 774889, 4},
        {QString(), 0, 0},
        {QStringLiteral("zhang san feng"), -1297670996, 1},
        {QStringLiteral("Wang Fang"), 740856753, 3},
        // The smallest 32-bit value: its absolute value still gives an index.
        {QStringLiteral("polygenelubricants"), std::numeric_limits<qint32>::min(), 3},
    };
    for (const Case& c : cases) {
        // Worked for "Bob": 66 * 31 * 31 + 111 * 31 + 98 = 66965.
        EXPECT_EQ(stableTextHash(c.text), c.hash) << c.text.toStdString();
        // The expected indexes equal the hash's absolute value modulo 5: 774889 gives 4, and
        // 2147483648 gives 3. That last number does not fit in a signed 32-bit integer, so a plain
        // 32-bit absolute value would overflow.
        EXPECT_EQ(senderColorIndex(c.text), c.index) << c.text.toStdString();
    }
}

TEST(AvatarPaletteTest, TileColourIsTheCodePointSumOfTheUntrimmedName)
{
    EXPECT_EQ(tileAvatarColorIndex(QString()), 0);
    EXPECT_EQ(tileAvatarColorIndex(QStringLiteral("Bob")), 0);    // 275
    EXPECT_EQ(tileAvatarColorIndex(QStringLiteral(" Bob ")), 4);  // 339: blanks count
    // 26446 + 38647 = 65093, which leaves 3 when divided by 5.
    EXPECT_EQ(tileAvatarColorIndex(QStringLiteral("李雷")), 3);
    // Code points, not UTF-16 units.
    EXPECT_EQ(tileAvatarColorIndex(QStringLiteral("\U0001F600 Zo\u00EB")), 0);
}

TEST(AvatarPaletteTest, Tables)
{
    // Spot checks on chosen entries; the order matters as much as the colours, because the indexes
    // above point into these tables.
    const auto& gradients = avatarGradients();
    EXPECT_EQ(gradients[0].first, QColor(QStringLiteral("#8EC5FF")));
    EXPECT_EQ(gradients[0].second, QColor(QStringLiteral("#3B82F6")));
    EXPECT_EQ(gradients[1].second, QColor(QStringLiteral("#EC4899")));
    EXPECT_EQ(gradients[2].first, QColor(QStringLiteral("#C9B8FF")));
    EXPECT_EQ(gradients[3].second, QColor(QStringLiteral("#F97316")));
    EXPECT_EQ(gradients[4].first, QColor(QStringLiteral("#7EE7D2")));
    const auto& tiles = tileAvatarColors();
    EXPECT_EQ(tiles[0].first, QColor(QStringLiteral("#3B1D3A")));
    EXPECT_EQ(tiles[0].second, QColor(QStringLiteral("#F9A8D4")));
    EXPECT_EQ(tiles[2].second, QColor(QStringLiteral("#7DD3FC")));
    EXPECT_EQ(tiles[4].first, QColor(QStringLiteral("#45310E")));
}

TEST(AvatarPaletteTest, GradientRunsSteeperThanTheDiagonal)
{
    const QRectF box(0, 0, 100, 100);
    const QLinearGradient gradient = avatarGradient(2, box);
    // The line is centred on the box: from the middle (50, 50) each end lies 21 across and 45.5
    // down or up. It therefore falls 91 for every 42 across, where a diagonal would fall as far as
    // it runs.
    EXPECT_NEAR(gradient.start().x(), 29.0, 1e-9);
    EXPECT_NEAR(gradient.start().y(), 4.5, 1e-9);
    EXPECT_NEAR(gradient.finalStop().x(), 71.0, 1e-9);
    EXPECT_NEAR(gradient.finalStop().y(), 95.5, 1e-9);
    EXPECT_EQ(gradient.spread(), QGradient::PadSpread);
    EXPECT_EQ(gradient.stops().first().second, avatarGradients()[2].first);
    EXPECT_EQ(gradient.stops().last().second, avatarGradients()[2].second);
    // Joins the two halves: 张三 hashes to index 4, so its gradient must end in the second colour of
    // entry 4.
    EXPECT_EQ(avatarFromName(QStringLiteral("张三"), box).stops().last().second, avatarGradients()[4].second);
}

}  // namespace
}  // namespace quillo
