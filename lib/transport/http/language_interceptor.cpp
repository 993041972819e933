/*
 * Settles the `lang` header of an outgoing request. The request hook reads what the caller set,
 * reduces the first recognised value to one of three codes, and asks its language source only when
 * none was recognised. Both of its paths return none, so it does not answer a request itself.
 */
#include "lib/transport/http/language_interceptor.h"

#include "lib/base/app_state.h"
#include "lib/base/language_codes.h"

namespace quillo {

std::optional<QString> normalizeLangHeader(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("en"))
        return QStringLiteral("en");
    if (text == QLatin1String("zh") || text == QLatin1String("zh-cn"))
        return QStringLiteral("zh-CN");
    if (text == QLatin1String("zh-tw"))
        return QStringLiteral("zh-TW");
    return std::nullopt;
}

// An empty function is replaced here, so onRequest can call uiLanguage_ without checking it.
LanguageInterceptor::LanguageInterceptor(LanguageSource uiLanguage)
    : uiLanguage_(uiLanguage ? std::move(uiLanguage) : LanguageSource(&LanguageInterceptor::appLocaleApiLanguage))
{
}

QString LanguageInterceptor::appLocaleApiLanguage()
{
    const auto& locale = appLocaleNotifier().value();
    if (locale && canonicalLanguageCode(locale->languageCode) == QLatin1String("zh"))
        return QStringLiteral("zh-CN");
    return QStringLiteral("en");
}

QCoro::Task<std::optional<HttpResponse>> LanguageInterceptor::onRequest(HttpRequestOptions& options)
{
    if (options.extraFlag(QString::fromLatin1(http_extra::kSkipLanguage)))
        co_return std::nullopt;
    std::optional<QString> language;
    for (const auto& [name, value] : options.headers.entries()) {
        if (name.toLower() != QLatin1String("lang"))
            continue;
        language = normalizeLangHeader(QVariant(value));
        if (language)
            break;
    }
    // The list is changed only after the loop, which iterates over it. "LANG: fr" and "Lang:
    // ZH-CN" become the single entry "lang: zh-CN".
    options.headers.set(QStringLiteral("lang"), language ? *language : uiLanguage_());
    co_return std::nullopt;
}

}  // namespace quillo
