#pragma once

#include "lib/transport/http/http_error.h"

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <string>

namespace quillo {

// The one failure record the screens see for a server call: what the server
// said, or a transport code naming what went wrong on the way. Immutable.
class ApiError : public std::exception {
public:
    struct Fields {
        std::optional<int> statusCode;
        std::optional<QString> message;
        std::optional<QString> code;
        QMap<QString, QString> fieldErrors;
        std::optional<int> retryAfterSeconds;
        std::optional<QString> requestId;
        bool messagePresented = false;
    };

    ApiError() : ApiError(Fields{}) {}
    explicit ApiError(Fields fields);
    // An error other subsystems raise with only a machine code.
    static ApiError withCode(const QString& code);
    static ApiError fromHttpError(const HttpError& error);

    const char* what() const noexcept override { return what_.c_str(); }

    std::optional<int> statusCode() const { return fields_.statusCode; }
    std::optional<QString> message() const { return fields_.message; }
    std::optional<QString> code() const { return fields_.code; }
    const QMap<QString, QString>& fieldErrors() const { return fields_.fieldErrors; }
    std::optional<int> retryAfterSeconds() const { return fields_.retryAfterSeconds; }
    std::optional<QString> requestId() const { return fields_.requestId; }
    bool messagePresented() const { return fields_.messagePresented; }

    bool operator==(const ApiError& other) const;

private:
    Fields fields_;
    std::string what_;
};

// Errors of other subsystems that wrap the ApiError of the call that failed
// (the wallet's, the organization lookup's, the sign-in calls', the meeting
// start's) derive from this, so toApiError can unwrap them without knowing them.
class ApiErrorCarrier {
public:
    virtual ~ApiErrorCarrier();
    // None when the failure did not come from a server call.
    virtual std::optional<ApiError> apiError() const = 0;
};

// The request extra the authentication step sets once it has shown the
// server's message in a dialog.
inline constexpr const char* kApiErrorMessagePresentedExtra = "apiErrorMessagePresented";

// Whatever a call threw, as an ApiError; none for failures that are not a
// server call's (format errors, the caller's own time-outs). Never throws.
std::optional<ApiError> toApiError(std::exception_ptr error);
std::optional<ApiError> toApiError(const std::exception& error);

// The transport code for a failure the server's body did not name.
std::optional<QString> transportErrorCode(HttpFailureKind kind, std::optional<int> statusCode);

// The value's text form trimmed; none for none, null or blank text.
std::optional<QString> nonEmptyTrimmed(const QJsonValue& value);
std::optional<QString> nonEmptyTrimmed(const QVariant& value);
std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& value);

// The body's `errors` list as field → message; a later entry for a field wins.
QMap<QString, QString> fieldErrorsOf(const QJsonValue& errors);

}  // namespace quillo
