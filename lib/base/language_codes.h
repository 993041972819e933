#pragma once

#include <QLocale>
#include <QString>

namespace quillo {

// A locale as the app reasons about it: a language code with an optional
// script and country. Unlike QLocale it keeps codes that Qt does not know and
// a language without a country.
struct AppLocale {
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    static AppLocale fromLanguageCode(const QString& code);
    static AppLocale fromQLocale(const QLocale& locale);
    QLocale toQLocale() const;
    bool operator==(const AppLocale&) const = default;
};

// A language code in its canonical form: deprecated ISO 639 codes map to
// their current forms ("iw" → "he", "in" → "id", "ji" → "yi", ...); a code
// without a mapping stays as it is.
QString canonicalLanguageCode(const QString& code);

// The locale the app starts in before a stored choice is loaded: Chinese when
// the platform's language is Chinese, else English.
AppLocale initialAppLocale(const QLocale& platform = QLocale::system());

// The language subtag of a locale ("zh" for zh_CN), in canonical form.
QString languageCodeOf(const QLocale& locale);

}  // namespace quillo
