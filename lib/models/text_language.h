#pragma once

#include <QString>

namespace quillo {

// The language of the user-visible texts the records produce. Every such
// text comes as a Chinese and English pair.
enum class TextLanguage { Chinese, English };

// Chinese when the app locale's language code is "zh", English otherwise
// (also when no locale is set).
TextLanguage currentTextLanguage();

inline QString pickText(TextLanguage language, const QString& chinese, const QString& english)
{
    return language == TextLanguage::Chinese ? chinese : english;
}

}  // namespace quillo
