#pragma once

#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/models/group_conversation.h"

#include <QPixmap>
#include <QRect>

#include <array>

class QPainter;
class QWidget;

namespace quillo {

// One group of the signed-in user's groups page as its row shows it.
struct ContactsGroupEntry {
    GroupConversation group;
    qint64 memberCount = 0;
    bool owned = false;
};

// The group row of the groups page as a paint helper (no widget), for the
// page's own painted list: a 44 square avatar (the picture, else a gradient
// tile of the row's palette entry with the people symbol), the name (bold,
// up to 2 lines), the "Owner" tag, the member count, the mute symbol and the
// chevron; 67 high, tappable as a whole.
class ContactsGroupRow {
public:
    static constexpr int kHeight = 67;
    static constexpr int kAvatarSize = 44;

    // The two five-entry palettes; the list's flag picks one.
    static const std::array<ColorPair, 5>& palette(bool alternate);
    // The entry at index modulo 5.
    static ColorPair gradientAt(int index, bool alternate);

    struct Layout {
        QRect row;  // the tap target
        QRectF avatar;
        QRect name;
        QRect ownerTag;  // empty when not the owner
        QRect members;
        QRect mute;  // empty when not muted
        QRect chevron;
    };
    static Layout layout(const QRect& rect, const ContactsGroupEntry& entry, bool chinese);

    // `picture`: the loaded avatar, painted in place of the tile when given.
    static void paint(QPainter& painter, const QRect& rect, const ContactsGroupEntry& entry, int index,
                      bool alternatePalette, const QWidget* widget, const QPixmap& picture = QPixmap());

    static QString ownerTag(bool chinese);
    // The count followed by " members" / " 人".
    static QString memberText(qint64 count, bool chinese);
};

}  // namespace quillo
