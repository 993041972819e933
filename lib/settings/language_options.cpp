/*
 * Builds the list of languages to choose from by joining the supported codes with a table of
 * names, and filters one option by a search text.
 */
#include "lib/settings/language_options.h"

namespace quillo {
namespace {

struct LanguageNames {
    const char* code;
    const char* nativeName;
    const char* zhName;
    const char* enName;
};

const LanguageNames kNames[] = {
    {"en", "English", "英语", "English"},
    {"zh", "中文 (简体)", "简体中文", "Simplified Chinese"},
};

// The languages the texts delegate supports, in order.
const char* const kSupported[] = {"en", "zh"};

}  // namespace

QList<LanguageOption> languageOptions(const AppLocalizations& texts)
{
    QList<LanguageOption> options;
    for (const char* supported : kSupported) {
        const QString code = QString::fromLatin1(supported);
        // All three fields start as the code and the names replace it on a match: "zh" ends with
        // its native name and whichever of its two other names pick returns.
        LanguageOption option{code, code, code};
        for (const LanguageNames& names : kNames) {
            if (code == QLatin1String(names.code)) {
                option.nativeName = QString::fromUtf8(names.nativeName);
                option.localizedName = texts.pick(names.zhName, names.enName);
            }
        }
        options.append(option);
    }
    return options;
}

bool languageOptionMatches(const LanguageOption& option, const QString& search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return true;
    // A hit in one field is enough: " CHIN " becomes "chin" and finds Chinese by its English name,
    // but only while that is the localized name.
    return option.nativeName.toLower().contains(query) || option.localizedName.toLower().contains(query) ||
           option.code.toLower().contains(query);
}

}  // namespace quillo
