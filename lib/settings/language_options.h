#pragma once

#include "lib/app/app_localizations.h"

#include <QList>
#include <QString>

namespace quillo {

// One language the app can be shown in: its code, its name in itself and its
// name in the app's current language.
struct LanguageOption {
    QString code;
    QString nativeName;
    QString localizedName;

    bool operator==(const LanguageOption&) const = default;
};

// The app's languages in their order (English, then Chinese), named for
// `texts`. A language without names of its own would show its code.
QList<LanguageOption> languageOptions(const AppLocalizations& texts);

// Whether the option passes the search: the text trimmed and lower-cased is
// empty, or found in the option's lower-cased native name, localized name or code.
bool languageOptionMatches(const LanguageOption& option, const QString& search);

}  // namespace quillo
