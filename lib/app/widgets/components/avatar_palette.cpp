/*
 * Turns a name into the colours and letters of an avatar. A name can take either of two separate
 * paths: the gradient avatars hash its UTF-16 units, while the tiles add up its code points, so
 * one name may get different indices in the two palettes. Both initials functions split the name
 * with wordsOf, whereas the colour functions use it as given, blanks included. The only state is
 * constant data built on first use.
 */
#include "lib/app/widgets/components/avatar_palette.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cstdlib>

namespace quillo {
namespace {

QStringList wordsOf(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return name.trimmed().split(blanks, Qt::SkipEmptyParts);
}

QString firstGrapheme(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // An empty text has no next boundary, and left(1) then gives an empty string.
    return end > 0 ? text.left(end) : text.left(1);
}

}  // namespace

const std::array<ColorPair, 5>& avatarGradients()
{
    static const std::array<ColorPair, 5> table{{
        {QColor(0x8E, 0xC5, 0xFF), QColor(0x3B, 0x82, 0xF6)},
        {QColor(0xFF, 0xB3, 0xD1), QColor(0xEC, 0x48, 0x99)},
        {QColor(0xC9, 0xB8, 0xFF), QColor(0x7C, 0x5C, 0xFA)},
        {QColor(0xFF, 0xC4, 0x8A), QColor(0xF9, 0x73, 0x16)},
        {QColor(0x7E, 0xE7, 0xD2), QColor(0x0E, 0xA5, 0xA4)},
    }};
    return table;
}

const std::array<ColorPair, 5>& tileAvatarColors()
{
    static const std::array<ColorPair, 5> table{{
        {QColor(0x3B, 0x1D, 0x3A), QColor(0xF9, 0xA8, 0xD4)},
        {QColor(0x27, 0x2B, 0x5C), QColor(0xA5, 0xB4, 0xFC)},
        {QColor(0x0E, 0x35, 0x48), QColor(0x7D, 0xD3, 0xFC)},
        {QColor(0x12, 0x3D, 0x2E), QColor(0x6E, 0xE7, 0xB7)},
        {QColor(0x45, 0x31, 0x0E), QColor(0xFC, 0xD3, 0x4D)},
    }};
    return table;
}

qint32 stableTextHash(const QString& text)
{
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. "ab" gives
    // 97 * 31 + 98 = 3105.
    quint32 hash = 0;
    for (const QChar unit : text)
        hash = hash * 31u + unit.unicode();
    return static_cast<qint32>(hash);
}

int senderColorIndex(const QString& text)
{
    // Through 64 bits: the absolute value of the smallest 32-bit value does
    // not fit in 32.
    const qint64 hash = stableTextHash(text);
    // The sign must go before the remainder: -7 % 5 is -2, which is no index, while 7 % 5 is 2.
    return static_cast<int>(std::llabs(hash) % 5);
}

QString avatarInitials(const QString& name)
{
    const QStringList words = wordsOf(name);
    if (words.isEmpty() || words.first().isEmpty())
        return QStringLiteral("?");
    QString initials = words.first().left(1);
    // Middle words are skipped: "Ana Maria Lopez" gives "AL".
    if (words.size() >= 2)
        initials += words.last().left(1);
    return initials.toUpper();
}

QString tileAvatarInitials(const QString& name)
{
    const QStringList words = wordsOf(name);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials = firstGrapheme(words.first());
    if (words.size() >= 2)
        initials += firstGrapheme(words.last());
    return initials.toUpper();
}

int tileAvatarColorIndex(const QString& name)
{
    quint64 sum = 0;
    // toUcs4 joins surrogate pairs, so a character outside the 16-bit range adds one number. "Bo"
    // gives 66 + 111 = 177, index 2.
    for (const char32_t codePoint : name.toUcs4())
        sum += codePoint;
    return static_cast<int>(sum % 5);
}

QPointF alignmentPoint(const QRectF& box, qreal x, qreal y)
{
    return {box.center().x() + x * box.width() / 2.0, box.center().y() + y * box.height() / 2.0};
}

QLinearGradient avatarGradient(int index, const QRectF& box)
{
    // The double remainder wraps any index into the table, negative ones too: 7 becomes 2 and -1
    // becomes 4.
    const ColorPair& pair = avatarGradients().at(static_cast<size_t>(((index % 5) + 5) % 5));
    // The end points are in the box's own coordinates, so a moved or resized box needs a new
    // gradient. A 40 by 40 box at the origin runs from (11.6, 1.8) to (28.4, 38.2).
    QLinearGradient gradient(alignmentPoint(box, -0.42, -0.91), alignmentPoint(box, 0.42, 0.91));
    gradient.setColorAt(0.0, pair.first);
    gradient.setColorAt(1.0, pair.second);
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

QLinearGradient avatarFromName(const QString& name, const QRectF& box)
{
    return avatarGradient(senderColorIndex(name), box);
}

}  // namespace quillo
