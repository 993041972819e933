/*
 * Combines the theme mode with the desktop's scheme into one brightness and signals only when that
 * result changes. Both sources lead to update(), which resolves afresh from their current values;
 * without a desktop scheme, mode System means light.
 */
#include "lib/app/theme/theme_controller.h"

namespace quillo {

ThemeController::ThemeController(Observable<ThemeMode>& mode, SystemColorScheme* system, QObject* parent)
    : QObject(parent), mode_(mode), system_(system)
{
    listener_ = mode_.addListener([this](const ThemeMode&) { update(); });
    if (system_)
        connect(system_, &SystemColorScheme::brightnessChanged, this, &ThemeController::update);
    brightness_ = resolve(mode_.value(), system_ ? system_->brightness() : Brightness::Light);
}

ThemeController::~ThemeController()
{
    // The listener captures this object, so it must go first; mode_ has to outlive the controller.
    mode_.removeListener(listener_);
}

Brightness ThemeController::resolve(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::Light: return Brightness::Light;
    case ThemeMode::Dark: return Brightness::Dark;
    case ThemeMode::System: break;
    }
    return system;
}

void ThemeController::update()
{
    const Brightness next = resolve(mode_.value(), system_ ? system_->brightness() : Brightness::Light);
    if (next == brightness_)
        return;
    // Stored before the signal, so a slot that reads brightness() gets the new value.
    brightness_ = next;
    emit brightnessChanged(next);
}

}  // namespace quillo
