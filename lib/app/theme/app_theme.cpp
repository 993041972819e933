/*
 * Turns a brightness into colours, and the colours into a QPalette and a style sheet that widgets
 * draw from. Each theme's colour table is built once and shared; appPalette copies it into palette
 * roles, and the style sheet names those roles instead of colours. The Window role doubles as the
 * mark of the theme, since brightnessOf tells light from dark by it alone.
 */
#include "lib/app/theme/app_theme.h"

namespace quillo {
namespace {

AppThemeColors makeLight()
{
    // The fields are assigned one by one, so a colour added to AppThemeColors must be set here and
    // in makeDark; a field left out stays an invalid QColor.
    AppThemeColors c;
    c.primary = QColor(0x17, 0x7E, 0xFE);
    c.error = QColor(0xFA, 0x51, 0x51);
    c.secondaryAccent = QColor(0x00, 0xC2, 0xA8);
    c.pageBackground = QColor(0xF1, 0xF5, 0xFD);
    c.surface = QColor(0xFF, 0xFF, 0xFF);
    c.line = QColor(0xE2, 0xE9, 0xF5);
    c.appBarText = QColor(0x14, 0x21, 0x3D);
    c.dialogContent = QColor(0x5B, 0x68, 0x82);
    c.switchTrackOff = QColor(0xD7, 0xE0, 0xEF);
    c.onPrimary = QColor(Qt::white);
    c.secondaryText = QColor(0x5B, 0x68, 0x82);
    c.searchFill = QColor(0xE6, 0xEC, 0xF7);
    c.searchIcon = QColor(0x8F, 0x9A, 0xB0);
    c.searchText = QColor(0x14, 0x21, 0x3D);
    c.raisedSurface = QColor(0xF7, 0xF9, 0xFE);
    c.tabInactive = QColor(0x5B, 0x68, 0x82);
    c.tabBarBackground = QColor(0xFF, 0xFF, 0xFF);
    c.tabBarBorder = QColor(0xE2, 0xE9, 0xF5);
    c.barrier = QColor(0, 0, 0, 115);  // 45 %
    return c;
}

// The brand blue, the error red, the secondary accent and the text on the blue match the light
// theme; the other colours differ.
AppThemeColors makeDark()
{
    AppThemeColors c;
    c.primary = QColor(0x17, 0x7E, 0xFE);
    c.error = QColor(0xFA, 0x51, 0x51);
    c.secondaryAccent = QColor(0x00, 0xC2, 0xA8);
    c.pageBackground = QColor(0x0F, 0x11, 0x17);
    c.surface = QColor(0x1C, 0x20, 0x2B);
    c.line = QColor(0x2A, 0x30, 0x40);
    c.appBarText = QColor(0xF5, 0xF7, 0xFA);
    c.dialogContent = QColor(0x9A, 0xA3, 0xB2);
    c.switchTrackOff = QColor(0x3A, 0x42, 0x56);
    c.onPrimary = QColor(Qt::white);
    c.secondaryText = QColor(0x9A, 0xA3, 0xB2);
    c.searchFill = QColor(0x1C, 0x20, 0x2B);
    c.searchIcon = QColor(0x7C, 0x85, 0x96);
    c.searchText = QColor(0xF5, 0xF7, 0xFA);
    c.raisedSurface = QColor(0x24, 0x29, 0x36);
    c.tabInactive = QColor(0x9A, 0xA3, 0xB2);
    c.tabBarBackground = QColor(0x15, 0x18, 0x20);
    c.tabBarBorder = QColor(0x2A, 0x30, 0x40);
    c.barrier = QColor(0, 0, 0, 153);  // 60 %
    return c;
}

}  // namespace

const AppThemeColors& appThemeColors(Brightness brightness)
{
    // The first call builds both tables, whichever is asked for. They live until the process ends,
    // so callers may keep the reference.
    static const AppThemeColors light = makeLight();
    static const AppThemeColors dark = makeDark();
    return brightness == Brightness::Dark ? dark : light;
}

QPalette appPalette(Brightness brightness)
{
    const AppThemeColors& c = appThemeColors(brightness);
    QPalette palette;
    // The disabled group gets the full set too, and the faded colours further down then replace
    // some of its roles. That order matters: run later, this loop would undo them.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, c.pageBackground);
        palette.setColor(group, QPalette::WindowText, c.appBarText);
        palette.setColor(group, QPalette::Base, c.surface);
        palette.setColor(group, QPalette::AlternateBase, c.raisedSurface);
        palette.setColor(group, QPalette::Text, c.appBarText);
        palette.setColor(group, QPalette::PlaceholderText, c.searchIcon);
        palette.setColor(group, QPalette::Button, c.surface);
        palette.setColor(group, QPalette::ButtonText, c.appBarText);
        palette.setColor(group, QPalette::BrightText, c.error);
        palette.setColor(group, QPalette::Highlight, c.primary);
        palette.setColor(group, QPalette::HighlightedText, c.onPrimary);
        palette.setColor(group, QPalette::Link, c.primary);
        palette.setColor(group, QPalette::LinkVisited, c.primary);
        palette.setColor(group, QPalette::ToolTipBase, c.surface);
        palette.setColor(group, QPalette::ToolTipText, c.appBarText);
        // Lines and outlines.
        palette.setColor(group, QPalette::Mid, c.line);
        palette.setColor(group, QPalette::Midlight, c.line);
        // These bevel roles are borrowed for other colours: Light holds the raised surface, Dark
        // the unselected switch track and Shadow the translucent modal barrier. A style that draws
        // bevels from them gets these colours, not shades of the button.
        palette.setColor(group, QPalette::Light, c.raisedSurface);
        palette.setColor(group, QPalette::Dark, c.switchTrackOff);
        palette.setColor(group, QPalette::Shadow, c.barrier);
    }
    QColor disabledText = c.appBarText;
    // The text colour is opaque in both tables, so this leaves 40 % of it over whatever lies
    // behind. Placeholder, link and highlighted text keep full strength when disabled.
    disabledText.setAlphaF(0.4f);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    QColor disabledPrimary = c.primary;
    disabledPrimary.setAlphaF(0.4f);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, disabledPrimary);
    return palette;
}

Brightness brightnessOf(const QPalette& palette)
{
    // Lightness is the mean of the largest and smallest channel, from 0 to 255. The light page
    // background gives (253 + 241) / 2 = 247 and the dark one (23 + 15) / 2 = 19, both far from
    // the limit. Changing a page background must keep it on its own side of 128.
    return palette.color(QPalette::Window).lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

// The radii 24 and 14 and the height 44 are written out here and repeat the values in
// theme_metrics, so both places must change together. The flat rule wins over the plain button
// rule because its attribute selector is more specific; it replaces only background and text
// colour, and radius, height and padding still apply.
QString appStyleSheet()
{
    // Filled fields, filled and text buttons and dialogs of both
    // themes; every colour is a palette role, see appPalette.
    return QStringLiteral(
        "QDialog { background: palette(base); border: 1px solid palette(mid); border-radius: 24px; }\n"
        "QLineEdit, QTextEdit, QPlainTextEdit { background: palette(base); color: palette(text);"
        " border: 1px solid palette(mid); border-radius: 14px; padding: 14px 16px; }\n"
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 14px; min-height: 44px; padding: 0 16px; font-size: 14px; font-weight: 600; }\n"
        "QPushButton[flat=\"true\"] { background: transparent; color: palette(link); }\n");
}

}  // namespace quillo
