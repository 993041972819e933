#pragma once

#include "lib/transport/http/api_error.h"
#include "lib/transport/http/http_error.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace quillo {

// The one failure of every wallet call that reached the server or tried to:
// the ApiError of the HTTP client's error. A reader's format error is not
// one; it passes unchanged.
class WalletException : public std::exception, public ApiErrorCarrier {
public:
    explicit WalletException(ApiError error);

    const ApiError& error() const { return error_; }
    std::optional<ApiError> apiError() const override { return error_; }
    std::optional<int> statusCode() const { return error_.statusCode(); }
    bool isForbidden() const { return statusCode() == 403; }
    bool isBadRequest() const { return statusCode() == 400; }

    // "WalletException(403, FORBIDDEN)", "null" for a missing value.
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ApiError error_;
    std::string what_;
};

// Runs one wallet request: its value, or, when the HTTP client failed, a
// WalletException over ApiError::fromHttpError of that failure. Any other
// failure passes unchanged.
template <typename T> QCoro::Task<T> runWalletRequest(std::function<QCoro::Task<T>()> request)
{
    std::optional<WalletException> failure;
    try {
        QCoro::Task<T> call = request();
        co_return co_await std::move(call);
    } catch (const HttpError& error) {
        failure.emplace(ApiError::fromHttpError(error));
    }
    throw *failure;
}

}  // namespace quillo
