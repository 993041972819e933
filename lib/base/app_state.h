#pragma once

#include "lib/base/language_codes.h"
#include "lib/base/observable.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace quillo {

enum class ThemeMode { System, Light, Dark };

// "system", "light", "dark": the names stored in the preferences.
QString themeModeName(ThemeMode mode);
// The first mode whose name equals the text; none for anything else.
std::optional<ThemeMode> themeModeFromName(const QString& name);

// Process-wide app state that the preferences load and save.
Observable<ThemeMode>& themeModeNotifier();
Observable<std::optional<AppLocale>>& appLocaleNotifier();
Observable<bool>& privacyConsentNotifier();

// False until a language is loaded from the store or saved.
bool localeChosen();
void setLocaleChosen(bool chosen);

}  // namespace quillo
