/*
 * Picks the text language from the locale's canonical language code alone; other parts of the
 * locale play no part.
 */
#include "lib/models/text_language.h"

#include "lib/base/language_codes.h"

namespace quillo {

TextLanguage textLanguageOf(const std::optional<AppLocale>& locale)
{
    if (locale && canonicalLanguageCode(locale->languageCode) == QLatin1String("zh"))
        return TextLanguage::Chinese;
    return TextLanguage::English;
}

}  // namespace quillo
