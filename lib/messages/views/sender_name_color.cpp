/*
 * Both tables share one slot, so senderColorIndex must return 0 to 4.
 */
#include "lib/messages/views/sender_name_color.h"

#include "lib/app/widgets/components/avatar_palette.h"

#include <array>

namespace quillo {

QColor senderNameColor(const QString& name, bool dark)
{
    static const std::array<QRgb, 5> light{0x0B7AC7, 0xBE185D, 0x047857, 0xB45309, 0x0369A1};
    static const std::array<QRgb, 5> darkTable{0x7CC8FA, 0xF9A8D4, 0x6EE7B7, 0xFCD34D, 0x7DD3FC};
    const int slot = senderColorIndex(name);
    // fromRgb ignores the alpha byte, so these entries come out opaque.
    return QColor::fromRgb(dark ? darkTable[slot] : light[slot]);
}

}  // namespace quillo
