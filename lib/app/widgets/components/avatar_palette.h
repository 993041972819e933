#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

namespace quillo {

struct ColorPair {
    QColor first;
    QColor second;
};

// The gradients of UserAvatar and GroupAvatar: (start, end) per index 0..4.
const std::array<ColorPair, 5>& avatarGradients();
// The tiles of TileAvatar: (tile, letters) per index 0..4.
const std::array<ColorPair, 5>& tileAvatarColors();

// A hash of the text's UTF-16 code units that is the same in every run and
// on every machine (h = 31 * h + unit, in 32-bit two's complement), so that
// a person keeps the same colours from one start of the app to the next.
qint32 stableTextHash(const QString& text);
// 0..4: |stableTextHash| mod 5. Sender names and avatars agree through it.
int senderColorIndex(const QString& text);

// "?" for a blank name; the first code unit of a single word; the first code
// units of the first and the last word; upper-cased.
QString avatarInitials(const QString& name);

// The initials of TileAvatar: user-perceived characters instead of code units.
QString tileAvatarInitials(const QString& name);
// The sum of the code points of the whole (untrimmed) name, mod 5.
int tileAvatarColorIndex(const QString& name);

// The avatar gradient of a palette entry laid over a box: from alignment
// (-0.42, -0.91) to (0.42, 0.91), clamped beyond both ends.
QLinearGradient avatarGradient(int index, const QRectF& box);
// The gradient of a name (entry senderColorIndex(name)).
QLinearGradient avatarFromName(const QString& name, const QRectF& box);

// A point of the box in alignment coordinates (-1 left/top, +1 right/bottom).
QPointF alignmentPoint(const QRectF& box, qreal x, qreal y);

}  // namespace quillo
