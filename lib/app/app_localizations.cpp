/*
 * Chooses between Chinese and English texts by the app locale, and derives date formats and server
 * language codes from the same choice. Language codes are made canonical before they are compared.
 * The functions that read the app locale differ when none is set: appTextsOf() falls back to the
 * initial locale, the others to English.
 */
#include "lib/app/app_localizations.h"

#include "lib/base/app_state.h"

namespace quillo {
namespace {

const QString kChinese = QStringLiteral("zh");
const QString kEnglish = QStringLiteral("en");

QString canonicalCodeOf(const AppLocale& locale)
{
    return canonicalLanguageCode(locale.languageCode);
}

}  // namespace

QString AppLocalizations::localeName() const
{
    return isChinese() ? kChinese : kEnglish;
}

QLocale AppLocalizations::formattingLocale() const
{
    // The territory is fixed, so an app locale of en_GB still formats dates the en_US way.
    return isChinese() ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString AppLocalizations::pick(const char* zh, const char* en) const
{
    return QString::fromUtf8(isChinese() ? zh : en);
}

namespace {
QString localeText(const AppLocale& locale)
{
    QStringList parts{locale.languageCode};
    if (!locale.scriptCode.isEmpty())
        parts << locale.scriptCode;
    if (!locale.countryCode.isEmpty())
        parts << locale.countryCode;
    // The parts zh, Hant and TW give "zh_Hant_TW"; empty parts are left out above, so no stray
    // underscore appears.
    return parts.join(u'_');
}
}  // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const AppLocale& locale)
    : std::invalid_argument(
          QStringLiteral("AppLocalizations has no texts for the locale \"%1\"").arg(localeText(locale)).toStdString())
{
}

bool appLocalizationsSupports(const AppLocale& locale)
{
    const QString code = canonicalCodeOf(locale);
    return code == kEnglish || code == kChinese;
}

AppLocalizations loadAppLocalizations(const AppLocale& locale)
{
    const QString code = canonicalCodeOf(locale);
    if (code == kChinese)
        return AppLocalizations::chinese();
    if (code == kEnglish)
        return AppLocalizations::english();
    throw UnsupportedLocaleError(locale);
}

AppLocalizations appTextsOf(const QObject* /*context*/)
{
    const auto& locale = appLocaleNotifier().value();
    const AppLocale shown = locale ? *locale : initialLocale();
    // The support test must come first because loadAppLocalizations() throws for other languages;
    // a French locale gives English here.
    return appLocalizationsSupports(shown) ? loadAppLocalizations(shown) : AppLocalizations::english();
}

bool isChinese(const QObject* context)
{
    return appTextsOf(context).isChinese();
}

AppLocalizations currentAppTexts()
{
    const auto& locale = appLocaleNotifier().value();
    if (locale && canonicalCodeOf(*locale) == kChinese)
        return AppLocalizations::chinese();
    return AppLocalizations::english();
}

QString currentLanguageCode()
{
    const auto& locale = appLocaleNotifier().value();
    if (!locale)
        return kEnglish;
    const QString code = canonicalCodeOf(*locale);
    // Not limited to the two text languages: "fr" stays "fr", and "iw" becomes "he".
    return code.isEmpty() ? kEnglish : code;
}

QString apiLanguage()
{
    const auto& locale = appLocaleNotifier().value();
    // Script and country play no part, so zh_Hant_TW also yields "zh-CN".
    if (locale && canonicalCodeOf(*locale) == kChinese)
        return QStringLiteral("zh-CN");
    return kEnglish;
}

QString apiLanguageCode(const AppLocalizations& texts)
{
    return texts.isChinese() ? QStringLiteral("zh-CN") : kEnglish;
}

QString formatShortRelativeDate(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now,
                                const QTimeZone& zone)
{
    // Both instants are moved to the same zone before their dates are compared. Elapsed hours
    // would not do: a time of 23:50 looked at from 00:10 is only 20 minutes old but must read
    // "Yesterday".
    const QDateTime local = time.toTimeZone(zone);
    const QDate day = local.date();
    const QDate today = now.toTimeZone(zone).date();
    const QLocale locale = texts.formattingLocale();
    if (day == today)
        return locale.toString(local.time(), QStringLiteral("HH:mm"));
    if (day == today.addDays(-1))
        return texts.pick("昨天", "Yesterday");
    // Also reached by dates after today, which get month and day like older ones; the year is not
    // shown.
    return locale.toString(day, texts.isChinese() ? QStringLiteral("M月d日") : QStringLiteral("MMM d"));
}

QColor brandAccentColor()
{
    return QColor(0x17, 0x7E, 0xFE);
}

}  // namespace quillo
