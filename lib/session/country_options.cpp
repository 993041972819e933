#include "lib/session/country_options.h"

#include "lib/transport/repositories/auth_repository.h"

#include <QHash>

namespace quillo {
namespace {

constexpr char32_t kRegionalIndicatorOffset = 127397;

const QHash<QString, QString>& chineseNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("CN"), QStringLiteral("中国")},     {QStringLiteral("VN"), QStringLiteral("越南")},
        {QStringLiteral("US"), QStringLiteral("美国")},     {QStringLiteral("GB"), QStringLiteral("英国")},
        {QStringLiteral("HK"), QStringLiteral("中国香港")}, {QStringLiteral("TW"), QStringLiteral("中国台湾")},
        {QStringLiteral("JP"), QStringLiteral("日本")},     {QStringLiteral("KR"), QStringLiteral("韩国")},
        {QStringLiteral("MY"), QStringLiteral("马来西亚")}, {QStringLiteral("TH"), QStringLiteral("泰国")},
        {QStringLiteral("IN"), QStringLiteral("印度")},     {QStringLiteral("AU"), QStringLiteral("澳大利亚")},
        {QStringLiteral("CA"), QStringLiteral("加拿大")},   {QStringLiteral("DE"), QStringLiteral("德国")},
        {QStringLiteral("FR"), QStringLiteral("法国")},     {QStringLiteral("SG"), QStringLiteral("新加坡")},
    };
    return names;
}

}  // namespace

QString countryFlag(const QString& code)
{
    QString flag;
    for (const char32_t character : code.toUpper().toUcs4()) {
        const char32_t shifted = character + kRegionalIndicatorOffset;
        flag += QString::fromUcs4(&shifted, 1);
    }
    return flag;
}

CountryOption chinaCountryOption()
{
    return {QStringLiteral("CN"), QStringLiteral("China"), QStringLiteral("+86"), countryFlag(QStringLiteral("CN"))};
}

QList<CountryOption> builtInCountryOptions()
{
    static const char* const kCountries[][3] = {
        {"CN", "China", "+86"},          {"VN", "Vietnam", "+84"},     {"US", "United States", "+1"},
        {"GB", "United Kingdom", "+44"}, {"HK", "Hong Kong", "+852"},  {"TW", "Taiwan", "+886"},
        {"JP", "Japan", "+81"},          {"KR", "South Korea", "+82"}, {"SG", "Singapore", "+65"},
        {"MY", "Malaysia", "+60"},       {"TH", "Thailand", "+66"},    {"IN", "India", "+91"},
        {"AU", "Australia", "+61"},      {"CA", "Canada", "+1"},       {"DE", "Germany", "+49"},
        {"FR", "France", "+33"},
    };
    QList<CountryOption> countries;
    for (const auto& entry : kCountries) {
        const QString code = QString::fromLatin1(entry[0]);
        countries.append({code, QString::fromLatin1(entry[1]), QString::fromLatin1(entry[2]), countryFlag(code)});
    }
    return countries;
}

CountryOption CountryOption::fromDto(const CountryDto& dto)
{
    return {dto.code, dto.name, u'+' + dto.dialCode, countryFlag(dto.code)};
}

std::optional<QString> chineseCountryName(const QString& code)
{
    const auto it = chineseNames().constFind(code.toUpper());
    if (it == chineseNames().constEnd())
        return std::nullopt;
    return it.value();
}

QString countryDisplayName(const CountryOption& country, const QString& languageCode)
{
    if (languageCode == QLatin1String("zh")) {
        if (const auto chinese = chineseCountryName(country.code))
            return *chinese;
    }
    return country.name;
}

QCoro::Task<QList<CountryOption>> countryOptions(AuthRepository& auth, QString languageCode)
{
    const std::optional<QString> lang = languageCode;
    const QList<CountryDto> countries = co_await auth.listCountries(lang);
    QList<CountryOption> options;
    options.reserve(countries.size());
    for (const CountryDto& country : countries)
        options.append(CountryOption::fromDto(country));
    co_return options;
}

std::optional<CountryOption> defaultCountry(const QList<CountryOption>& countries)
{
    for (const CountryOption& country : countries) {
        if (country.code.toUpper() == QLatin1String("CN") && country.dialCode == QLatin1String("+86"))
            return country;
    }
    if (countries.isEmpty())
        return std::nullopt;
    return countries.first();
}

std::optional<CountryOption> countryWithCode(const QList<CountryOption>& countries, const QString& code)
{
    const QString wanted = code.toUpper();
    for (const CountryOption& country : countries) {
        if (country.code.toUpper() == wanted)
            return country;
    }
    return std::nullopt;
}

QList<CountryOption> filterCountries(const QList<CountryOption>& countries, const QString& query,
                                     const QString& languageCode)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return countries;
    QList<CountryOption> matches;
    for (const CountryOption& country : countries) {
        if (countryDisplayName(country, languageCode).toLower().contains(q) || country.name.toLower().contains(q) ||
            country.dialCode.contains(q))
            matches.append(country);
    }
    return matches;
}

}  // namespace quillo
