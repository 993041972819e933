/*
 * Turns language and theme-mode changes into the signals that pages listen to, and picks the
 * shell's colours for the current mode. isDark() resolves the mode, and currentShellColors() uses
 * its answer to choose between two palettes that are built once and kept. The listeners are
 * registered when instance() is first called, so earlier changes raise no signal.
 */
#include "lib/app/app_appearance.h"

#include "lib/app/theme/app_theme.h"
#include "lib/base/app_state.h"

#include <QGuiApplication>
#include <QPalette>

namespace quillo {
namespace {

std::function<bool()>& systemSource()
{
    static std::function<bool()> source;
    return source;
}

bool platformPrefersDark()
{
    // Read once, before the shell styles anything with its own palette.
    static const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark;
}

}  // namespace

AppAppearance::AppAppearance()
{
    // Called only to fill its static now, so a palette the application sets later cannot change
    // the answer.
    platformPrefersDark();
    appLocaleNotifier().addListener([this](const std::optional<AppLocale>&) { emit textsChanged(); });
    themeModeNotifier().addListener([this](const ThemeMode&) { emit themeChanged(); });
}

AppAppearance& AppAppearance::instance()
{
    // Never deleted, so the listeners that captured this stay valid until the process ends.
    static AppAppearance* appearance = new AppAppearance();
    return *appearance;
}

bool AppAppearance::isDark()
{
    switch (themeModeNotifier().value()) {
    case ThemeMode::Dark: return true;
    case ThemeMode::Light: return false;
    // The source is asked afresh on each call, while the platform fallback stays as first read.
    case ThemeMode::System: return systemSource() ? systemSource()() : platformPrefersDark();
    }
    return false;
}

void AppAppearance::setSystemPrefersDark(std::function<bool()> source)
{
    // Emits nothing; pages already shown learn of a new answer through notifyThemeChanged().
    systemSource() = std::move(source);
}

namespace {

// Values are positional and must follow the field order of ShellColors.
ShellColors makeShellColors(bool dark)
{
    const AppThemeColors& theme = appThemeColors(dark ? Brightness::Dark : Brightness::Light);
    // The dark theme's dialogs use a softer red than the theme's error
    // colour; the toast is a dark pill in both themes.
    return ShellColors{theme.pageBackground,
                       theme.surface,
                       theme.line,
                       theme.appBarText,
                       theme.dialogContent,
                       dark ? QColor(0xFF6B6B) : theme.error,
                       dark ? QColor(0x242938) : theme.appBarText,
                       dark ? theme.appBarText : theme.onPrimary,
                       dark,
                       theme.barrier};
}

}  // namespace

const ShellColors& shellColors(bool dark)
{
    static const ShellColors light = makeShellColors(false);
    static const ShellColors darkColors = makeShellColors(true);
    return dark ? darkColors : light;
}

const ShellColors& currentShellColors()
{
    return shellColors(AppAppearance::isDark());
}

QString cssColor(const QColor& color)
{
    // HexRgb drops alpha, so it serves opaque colours only; black at alpha 128 becomes "rgba(0, 0,
    // 0, 128)".
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

}  // namespace quillo
