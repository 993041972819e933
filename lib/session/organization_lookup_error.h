#pragma once

#include "lib/transport/http/api_error.h"

#include <QString>

#include <optional>
#include <string>

namespace quillo {

// Why a company code could not be looked up in the organization directory:
// one of the fixed texts below or the directory's own message, the answer's
// status when there was one, and the parsed error of a failed request (none
// for the fixed "Organization not found" of a 400 or 404).
class OrganizationLookupError : public std::exception, public ApiErrorCarrier {
public:
    static inline const QString kCodeRequired = QStringLiteral("Organization code is required");
    static inline const QString kInvalidResponse = QStringLiteral("Invalid response format");
    static inline const QString kNotFound = QStringLiteral("Organization not found");
    static inline const QString kApiUrlUnavailable = QStringLiteral("Organization API URL is unavailable");
    static inline const QString kUnableToConnect =
        QStringLiteral("Unable to connect. Please check your internet connection.");

    explicit OrganizationLookupError(QString message, std::optional<int> statusCode = std::nullopt,
                                     std::optional<ApiError> apiError = std::nullopt);

    const char* what() const noexcept override { return what_.c_str(); }
    std::optional<ApiError> apiError() const override { return apiError_; }
    const QString& message() const { return message_; }
    std::optional<int> statusCode() const { return statusCode_; }

private:
    QString message_;
    std::optional<int> statusCode_;
    std::optional<ApiError> apiError_;
    std::string what_;
};

}  // namespace quillo
