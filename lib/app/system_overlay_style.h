#pragma once

#include <QColor>

namespace quillo {

// The style of the system bars over a page of a background colour.
struct SystemOverlayStyle {
    bool statusBarTransparent = true;
    // Dark icons (and a light status bar where the platform tells them apart) on light pages.
    bool darkIcons = true;
    bool enforceContrast = false;

    bool operator==(const SystemOverlayStyle&) const = default;
};

// Dark icons when the colour's relative luminance is above 0.5, else light ones.
SystemOverlayStyle systemOverlayStyleFor(const QColor& background);

}  // namespace quillo
