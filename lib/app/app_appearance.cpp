#include "lib/app/app_appearance.h"

#include "lib/app/base/app_state.h"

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
    platformPrefersDark();
    appLocaleNotifier().addListener([this](const std::optional<AppLocale>&) { emit textsChanged(); });
    themeModeNotifier().addListener([this](const ThemeMode&) { emit themeChanged(); });
}

AppAppearance& AppAppearance::instance()
{
    static AppAppearance* appearance = new AppAppearance();
    return *appearance;
}

bool AppAppearance::isDark()
{
    switch (themeModeNotifier().value()) {
    case ThemeMode::Dark: return true;
    case ThemeMode::Light: return false;
    case ThemeMode::System: return systemSource() ? systemSource()() : platformPrefersDark();
    }
    return false;
}

void AppAppearance::setSystemPrefersDark(std::function<bool()> source)
{
    systemSource() = std::move(source);
}

const ShellColors& shellColors(bool dark)
{
    static const ShellColors light{QColor(0xF1F5FD), QColor(0xFFFFFF), QColor(0xE2E9F5), QColor(0x14213D),
                                   QColor(0x5B6882), QColor(0xFA5151), QColor(0x14213D), QColor(0xFFFFFF),
                                   false, 0.45};
    static const ShellColors darkColors{QColor(0x0F1117), QColor(0x1C202B), QColor(0x2A3040), QColor(0xF5F7FA),
                                        QColor(0x9AA3B2), QColor(0xFF6B6B), QColor(0x242938), QColor(0xF5F7FA),
                                        true, 0.60};
    return dark ? darkColors : light;
}

const ShellColors& currentShellColors()
{
    return shellColors(AppAppearance::isDark());
}

QString cssColor(const QColor& color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

}  // namespace quillo
