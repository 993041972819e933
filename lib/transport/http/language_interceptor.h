#pragma once

#include "lib/transport/http/http_interceptor.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace quillo {

// "en" → "en"; "zh" and "zh-cn" → "zh-CN"; "zh-tw" → "zh-TW" (trimmed, any
// case); anything else, and anything that is not a text, → none.
std::optional<QString> normalizeLangHeader(const QVariant& value);

// Makes sure every request tells the server the user's language in `lang`:
// the first `lang` header (any case) that normalises wins, else the UI
// language. Leaves requests with the extra skipLanguage alone.
class LanguageInterceptor : public HttpInterceptor {
public:
    using LanguageSource = std::function<QString()>;

    // Without a source the app locale decides: "zh-CN" for Chinese, else "en".
    explicit LanguageInterceptor(LanguageSource uiLanguage = {});

    QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override;

    // The language code for the server from the app locale notifier.
    static QString appLocaleApiLanguage();

private:
    LanguageSource uiLanguage_;
};

}  // namespace quillo
