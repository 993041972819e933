#pragma once

#include "lib/base/app_state.h"

#include <QString>

#include <optional>

namespace quillo {

// The language of the user-visible texts the records produce. Every such
// text comes as a Chinese and English pair.
enum class TextLanguage { Chinese, English };

// Chinese when the locale's language code is "zh", English otherwise (also
// when no locale is set).
TextLanguage textLanguageOf(const std::optional<AppLocale>& locale);

inline QString pickText(TextLanguage language, const QString& chinese, const QString& english)
{
    return language == TextLanguage::Chinese ? chinese : english;
}

}  // namespace quillo
