/*
 * Converts between Qt locales and the app's language, script and country parts, replacing outdated
 * language codes on the way in. canonicalLanguageCode() is the shared step: languageCodeOf() and
 * both AppLocale factories pass the language through it. toQLocale() joins the parts again into a
 * name for Qt.
 */
#include "lib/app/base/language_codes.h"

#include <QHash>
#include <QStringList>

namespace quillo {

QString canonicalLanguageCode(const QString& code)
{
    // The IANA registry's deprecated language subtags with a preferred value.
    static const QHash<QString, QString> replacements = {
        {QStringLiteral("in"), QStringLiteral("id")},  {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},  {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
        {QStringLiteral("aam"), QStringLiteral("aas")}, {QStringLiteral("adp"), QStringLiteral("dz")},
        {QStringLiteral("aue"), QStringLiteral("ktz")}, {QStringLiteral("ayx"), QStringLiteral("nun")},
        {QStringLiteral("bjd"), QStringLiteral("drl")}, {QStringLiteral("ccq"), QStringLiteral("rki")},
        {QStringLiteral("cjr"), QStringLiteral("mom")}, {QStringLiteral("cka"), QStringLiteral("cmr")},
        {QStringLiteral("cmk"), QStringLiteral("xch")}, {QStringLiteral("drh"), QStringLiteral("khk")},
        {QStringLiteral("drw"), QStringLiteral("prs")}, {QStringLiteral("gav"), QStringLiteral("dev")},
        {QStringLiteral("hrr"), QStringLiteral("jal")}, {QStringLiteral("ibi"), QStringLiteral("opa")},
        {QStringLiteral("kgh"), QStringLiteral("kml")}, {QStringLiteral("lcq"), QStringLiteral("ppr")},
        {QStringLiteral("mst"), QStringLiteral("mry")}, {QStringLiteral("myt"), QStringLiteral("mry")},
        {QStringLiteral("sca"), QStringLiteral("hle")}, {QStringLiteral("tie"), QStringLiteral("ras")},
        {QStringLiteral("tkk"), QStringLiteral("twm")}, {QStringLiteral("tlw"), QStringLiteral("weo")},
        {QStringLiteral("tnf"), QStringLiteral("prs")}, {QStringLiteral("ybd"), QStringLiteral("rki")},
        {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    // The match is exact, so "iw" becomes "he" but "iw_IL" comes back unchanged; a full locale
    // name must be split first. No replacement is itself a key, which is why one lookup is enough,
    // and a new entry has to keep it so.
    const auto it = replacements.constFind(code);
    return it == replacements.constEnd() ? code : it.value();
}

QString languageCodeOf(const QLocale& locale)
{
    // QLocale::name() is "language_TERRITORY" (or "C"); its first part is the code.
    const QString name = locale.name();
    const qsizetype sep = name.indexOf(u'_');
    return canonicalLanguageCode(sep < 0 ? name : name.left(sep));
}

AppLocale AppLocale::fromLanguageCode(const QString& code)
{
    return AppLocale{canonicalLanguageCode(code), {}, {}};
}

AppLocale AppLocale::fromQLocale(const QLocale& locale)
{
    // "zh_CN" → zh / CN; the script only where Qt names one (zh_Hant_TW).
    const QStringList parts = locale.name().split(u'_');
    // value() gives an empty string for a missing part, so the name "C" yields an empty country
    // instead of an out-of-range access.
    AppLocale result{canonicalLanguageCode(parts.value(0)), {}, parts.value(1)};
    const QStringList tags = locale.bcp47Name().split(u'-');
    for (const QString& tag : tags.mid(1)) {
        // The language subtag is already skipped, and a subtag of four characters is taken as the
        // script: from "zh-Hant-TW", "Hant" is kept and "TW" passed over.
        if (tag.size() == 4)
            result.scriptCode = tag;
    }
    return result;
}

QLocale AppLocale::toQLocale() const
{
    // QLocale expects the order language, script, country, so zh, Hant and TW become "zh_Hant_TW".
    // Empty parts add no underscore.
    QString name = languageCode;
    if (!scriptCode.isEmpty())
        name += u'_' + scriptCode;
    if (!countryCode.isEmpty())
        name += u'_' + countryCode;
    return QLocale(name);
}

}  // namespace quillo
