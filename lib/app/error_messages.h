#pragma once

#include "lib/transport/http/api_error.h"

#include <QString>

#include <exception>
#include <optional>

namespace quillo {

// The localized text of an error code (trimmed, upper-cased) in the app
// locale's language, English when none is set; none for codes without text.
std::optional<QString> errorCodeMessage(const std::optional<QString>& code);

struct ErrorMessageOptions {
    std::optional<QString> genericFallback;
    // A text for a situation the caller recognised itself; wins over everything.
    std::optional<QString> override;
};

// The one line a screen shows for a failure: the override; nothing when the
// message was already shown in a dialog; the server's message; the code's
// text; the caller's fallback; the generic fallback. Texts come back trimmed.
std::optional<QString> errorMessageOf(const std::optional<ApiError>& error,
                                      const std::optional<QString>& fallback = std::nullopt,
                                      const ErrorMessageOptions& options = {});
std::optional<QString> errorMessageOfException(std::exception_ptr error,
                                               const std::optional<QString>& fallback = std::nullopt,
                                               const ErrorMessageOptions& options = {});

}  // namespace quillo
