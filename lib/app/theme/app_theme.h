#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace quillo {

enum class Brightness { Light, Dark };

// The colours of one theme. The first group comes with the themes
// themselves; the rest are the shared components' own pairs.
struct AppThemeColors {
    QColor primary;  // the brand blue, also the seed of the scheme
    QColor error;
    QColor secondaryAccent;
    QColor pageBackground;  // page and app bar background
    QColor surface;         // cards and dialogs
    QColor line;            // lines, outlines, input borders
    QColor appBarText;      // app bar text and dialog titles
    QColor dialogContent;   // dialog content text
    QColor switchTrackOff;  // unselected switch track
    QColor onPrimary;       // text on the brand blue

    QColor secondaryText;
    QColor searchFill;  // also the skeleton bone colour
    QColor searchIcon;  // search symbol and hint
    QColor searchText;
    QColor raisedSurface;  // raised cards, the skeleton highlight
    QColor tabInactive;    // unselected tab labels
    QColor tabBarBackground;
    QColor tabBarBorder;
    QColor barrier;  // behind modal dialogs
};

const AppThemeColors& appThemeColors(Brightness brightness);

// The palette that carries a theme to every widget. Brightness can be read
// back from any palette made here (brightnessOf).
QPalette appPalette(Brightness brightness);
Brightness brightnessOf(const QPalette& palette);

// The one style sheet of the app; it takes its colours from the palette
// roles, so the same sheet serves both themes.
QString appStyleSheet();

// Corner radii and sizes the components share.
namespace theme_metrics {
inline constexpr int kDialogRadius = 24;
inline constexpr int kFieldRadius = 14;
inline constexpr int kButtonRadius = 14;
inline constexpr int kButtonMinHeight = 44;
}  // namespace theme_metrics

}  // namespace quillo
