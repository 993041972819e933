/*
 * Keeps the app's shared state in function-local statics, each built on the first call and living
 * until the process ends, so callers need no set-up order among them.
 */
#include "lib/base/app_state.h"

namespace quillo {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System: return QStringLiteral("system");
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

std::optional<ThemeMode> themeModeFromName(const QString& name)
{
    // Going through themeModeName keeps both directions in step: a mode missing from this list
    // would be saved but read back as none. The match is exact, so "dark" gives Dark and "Dark"
    // gives none.
    for (ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (themeModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

Observable<ThemeMode>& themeModeNotifier()
{
    static Observable<ThemeMode> notifier(ThemeMode::Light);
    return notifier;
}

Observable<std::optional<AppLocale>>& appLocaleNotifier()
{
    // Until the stored choice is loaded the app speaks the platform's language.
    static Observable<std::optional<AppLocale>> notifier(initialAppLocale());
    return notifier;
}

Observable<bool>& privacyConsentNotifier()
{
    static Observable<bool> notifier(false);
    return notifier;
}

namespace {
bool& chosenFlag()
{
    static bool chosen = false;
    return chosen;
}
}  // namespace

bool localeChosen()
{
    return chosenFlag();
}

void setLocaleChosen(bool chosen)
{
    chosenFlag() = chosen;
}

}  // namespace quillo
