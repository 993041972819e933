#include "lib/app/system_overlay_style.h"

#include <cmath>

namespace quillo {
namespace {

// sRGB channel to linear light, as relative luminance defines it.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

SystemOverlayStyle systemOverlayStyleFor(const QColor& background)
{
    const QColor rgb = background.toRgb();
    const double luminance = 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    SystemOverlayStyle style;
    style.darkIcons = luminance > 0.5;
    return style;
}

}  // namespace quillo
