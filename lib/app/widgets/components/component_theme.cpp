#include "lib/app/widgets/components/component_theme.h"

#include "lib/base/app_state.h"

#include <QApplication>

namespace quillo {

bool isDarkTheme(const QWidget* widget)
{
    // A widget made see-through by a transparent window colour shows what is
    // behind it, so its own (black) colour says nothing about the theme.
    while (widget && widget->palette().color(QPalette::Window).alpha() == 0)
        widget = widget->parentWidget();
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return brightnessOf(palette) == Brightness::Dark;
}

const AppThemeColors& themeColorsOf(const QWidget* widget)
{
    return appThemeColors(isDarkTheme(widget) ? Brightness::Dark : Brightness::Light);
}

void applyAppTheme(Brightness brightness)
{
    QApplication::setPalette(appPalette(brightness));
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && app->styleSheet().isEmpty())
        app->setStyleSheet(appStyleSheet());
}

QFont appFont(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

TextsWatcher::TextsWatcher(QObject* parent, std::function<void()> onChange)
    : QObject(parent), onChange_(std::move(onChange))
{
    listener_ = appLocaleNotifier().addListener([this](const std::optional<AppLocale>&) {
        if (onChange_)
            onChange_();
    });
}

TextsWatcher::~TextsWatcher()
{
    appLocaleNotifier().removeListener(listener_);
}

}  // namespace quillo
