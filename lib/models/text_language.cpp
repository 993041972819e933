#include "lib/models/text_language.h"

#include "lib/app/base/app_state.h"
#include "lib/app/base/language_codes.h"

namespace quillo {

TextLanguage currentTextLanguage()
{
    const std::optional<AppLocale>& locale = appLocaleNotifier().value();
    if (locale && canonicalLanguageCode(locale->languageCode) == QLatin1String("zh"))
        return TextLanguage::Chinese;
    return TextLanguage::English;
}

}  // namespace quillo
