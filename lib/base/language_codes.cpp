/*
 * Converts between Qt's locales and the app's own three-part locale, and settles deprecated
 * language codes on the way. Both ways of building an AppLocale here send the language through
 * canonicalLanguageCode, so two locales that differ only in an old and a new code for one language
 * compare equal. The way back to QLocale joins the parts into a name and lets Qt parse it, which
 * can lose a code that Qt has no data for.
 */
#include "lib/base/language_codes.h"

#include <QHash>
#include <QStringList>

namespace quillo {

// The match is exact and case-sensitive, and covers the bare language only: "iw" gives "he", but
// "IW" and "iw_IL" come back unchanged. The table is built on the first call and only read after
// that.
QString canonicalLanguageCode(const QString& code)
{
    // The IANA registry's deprecated language subtags with a preferred value.
    static const QHash<QString, QString> replacements = {
        {QStringLiteral("in"), QStringLiteral("id")},   {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},   {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},   {QStringLiteral("aam"), QStringLiteral("aas")},
        {QStringLiteral("adp"), QStringLiteral("dz")},  {QStringLiteral("aue"), QStringLiteral("ktz")},
        {QStringLiteral("ayx"), QStringLiteral("nun")}, {QStringLiteral("bgm"), QStringLiteral("bcg")},
        {QStringLiteral("bjd"), QStringLiteral("drl")}, {QStringLiteral("ccq"), QStringLiteral("rki")},
        {QStringLiteral("cjr"), QStringLiteral("mom")}, {QStringLiteral("cka"), QStringLiteral("cmr")},
        {QStringLiteral("cmk"), QStringLiteral("xch")}, {QStringLiteral("coy"), QStringLiteral("pij")},
        {QStringLiteral("cqu"), QStringLiteral("quh")}, {QStringLiteral("drh"), QStringLiteral("khk")},
        {QStringLiteral("drw"), QStringLiteral("prs")}, {QStringLiteral("gav"), QStringLiteral("dev")},
        {QStringLiteral("gfx"), QStringLiteral("vaj")}, {QStringLiteral("ggn"), QStringLiteral("gvr")},
        {QStringLiteral("gti"), QStringLiteral("nyc")}, {QStringLiteral("guv"), QStringLiteral("duz")},
        {QStringLiteral("hrr"), QStringLiteral("jal")}, {QStringLiteral("ibi"), QStringLiteral("opa")},
        {QStringLiteral("ilw"), QStringLiteral("gal")}, {QStringLiteral("jeg"), QStringLiteral("oyb")},
        {QStringLiteral("kgc"), QStringLiteral("tdf")}, {QStringLiteral("kgh"), QStringLiteral("kml")},
        {QStringLiteral("koj"), QStringLiteral("kwv")}, {QStringLiteral("krm"), QStringLiteral("bmf")},
        {QStringLiteral("ktr"), QStringLiteral("dtp")}, {QStringLiteral("kvs"), QStringLiteral("gdj")},
        {QStringLiteral("kwq"), QStringLiteral("yam")}, {QStringLiteral("kxe"), QStringLiteral("tvd")},
        {QStringLiteral("kzj"), QStringLiteral("dtp")}, {QStringLiteral("kzt"), QStringLiteral("dtp")},
        {QStringLiteral("lii"), QStringLiteral("raq")}, {QStringLiteral("lmm"), QStringLiteral("rmx")},
        {QStringLiteral("meg"), QStringLiteral("cir")}, {QStringLiteral("mst"), QStringLiteral("mry")},
        {QStringLiteral("mwj"), QStringLiteral("vaj")}, {QStringLiteral("myt"), QStringLiteral("mry")},
        {QStringLiteral("nad"), QStringLiteral("xny")}, {QStringLiteral("ncp"), QStringLiteral("kdz")},
        {QStringLiteral("nnx"), QStringLiteral("ngv")}, {QStringLiteral("nts"), QStringLiteral("pij")},
        {QStringLiteral("oun"), QStringLiteral("vaj")}, {QStringLiteral("pcr"), QStringLiteral("adx")},
        {QStringLiteral("pmc"), QStringLiteral("huw")}, {QStringLiteral("pmu"), QStringLiteral("phr")},
        {QStringLiteral("ppa"), QStringLiteral("bfy")}, {QStringLiteral("ppr"), QStringLiteral("lcq")},
        {QStringLiteral("pry"), QStringLiteral("prt")}, {QStringLiteral("puz"), QStringLiteral("pub")},
        {QStringLiteral("sca"), QStringLiteral("hle")}, {QStringLiteral("skk"), QStringLiteral("oyb")},
        {QStringLiteral("tdu"), QStringLiteral("dtp")}, {QStringLiteral("thc"), QStringLiteral("tpo")},
        {QStringLiteral("thx"), QStringLiteral("oyb")}, {QStringLiteral("tie"), QStringLiteral("ras")},
        {QStringLiteral("tkk"), QStringLiteral("twm")}, {QStringLiteral("tlw"), QStringLiteral("weo")},
        {QStringLiteral("tmp"), QStringLiteral("tyj")}, {QStringLiteral("tne"), QStringLiteral("kak")},
        {QStringLiteral("tnf"), QStringLiteral("prs")}, {QStringLiteral("tsf"), QStringLiteral("taj")},
        {QStringLiteral("uok"), QStringLiteral("ema")}, {QStringLiteral("xba"), QStringLiteral("cax")},
        {QStringLiteral("xia"), QStringLiteral("acn")}, {QStringLiteral("xkh"), QStringLiteral("waw")},
        {QStringLiteral("xsj"), QStringLiteral("suj")}, {QStringLiteral("ybd"), QStringLiteral("rki")},
        {QStringLiteral("yma"), QStringLiteral("lrr")}, {QStringLiteral("ymt"), QStringLiteral("mtm")},
        {QStringLiteral("yos"), QStringLiteral("zom")}, {QStringLiteral("yuu"), QStringLiteral("yug")},
    };
    // One lookup is enough because no replacement is itself a key of the table; a new entry must
    // keep it so, or a code would need several passes to settle.
    const auto it = replacements.constFind(code);
    return it == replacements.constEnd() ? code : it.value();
}

QString languageCodeOf(const QLocale& locale)
{
    // QLocale::name() is "language_TERRITORY" (or "C"); its first part is the code.
    const QString name = locale.name();
    // For "zh_CN" the separator is at 2 and left(2) gives "zh"; "C" has no separator and is used
    // whole.
    const qsizetype sep = name.indexOf(u'_');
    return canonicalLanguageCode(sep < 0 ? name : name.left(sep));
}

AppLocale initialAppLocale(const QLocale& platform)
{
    // Only the language decides, so zh_TW and zh_CN both start as plain "zh" with no script or
    // country.
    const bool chinese = languageCodeOf(platform) == QLatin1String("zh");
    return AppLocale::fromLanguageCode(chinese ? QStringLiteral("zh") : QStringLiteral("en"));
}

AppLocale AppLocale::fromLanguageCode(const QString& code)
{
    // The code is not split into parts: a script or country inside it would stay in languageCode.
    return AppLocale{canonicalLanguageCode(code), {}, {}};
}

AppLocale AppLocale::fromQLocale(const QLocale& locale)
{
    // "zh_CN" → zh / CN; the script only where Qt names one (zh_Hant_TW).
    const QStringList parts = locale.name().split(u'_');
    // value() gives an empty string for an index past the end, so a name without a territory, such
    // as "C", leaves the country empty.
    AppLocale result{canonicalLanguageCode(parts.value(0)), {}, parts.value(1)};
    const QStringList tags = locale.bcp47Name().split(u'-');
    // QLocale::name() leaves the script out, so it is looked for in the BCP 47 name. mid(1) drops
    // the language subtag first.
    for (const QString& tag : tags.mid(1)) {
        // A script subtag has four letters, while a region has two letters or three digits, so
        // length tells them apart: in "sr-Latn" the tail "Latn" is taken as the script.
        if (tag.size() == 4)
            result.scriptCode = tag;
    }
    return result;
}

QLocale AppLocale::toQLocale() const
{
    // The parts must go in the order language, script, country for QLocale to parse them: "zh",
    // "Hant" and "TW" give "zh_Hant_TW". Empty parts are left out together with their separator.
    QString name = languageCode;
    if (!scriptCode.isEmpty())
        name += u'_' + scriptCode;
    if (!countryCode.isEmpty())
        name += u'_' + countryCode;
    // Qt falls back to the C locale for a name it has no data for, and picks a territory itself
    // when none is given, so converting back need not return the same AppLocale.
    return QLocale(name);
}

}  // namespace quillo
