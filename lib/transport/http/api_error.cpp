/*
 * Turns whatever a server call threw into one ApiError record. Both toApiError overloads try the
 * same order: an ApiError as it is, then a carrier's wrapped error, then an HttpError, whose cause
 * is looked at before its own body. fromHttpError reads the JSON body first for the texts and
 * falls back to the transport kind or a response header. Texts pass through the nonEmptyTrimmed
 * overloads, so a blank value and a missing one look the same to callers.
 */
#include "lib/transport/http/api_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quillo {
namespace {

// A JSON number's integer part; none for other kinds or values out of range.
std::optional<int> integerPart(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    // Checked before the cast because converting an out-of-range double to int is undefined
    // behaviour. Truncation comes first, so 12.9 gives 12 and 2147483647.9 still fits.
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

QString numberText(double number)
{
    // Whole numbers below 1e15 print as plain integers, so a code of 1001.0 reads "1001". The rest
    // use 17 significant digits, enough to restore the same double: 0.5 stays "0.5", but 0.1
    // becomes "0.10000000000000001".
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', 17);
}

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Rethrowing is how the type behind an exception_ptr is found. A carrier that holds no ApiError
// makes the result none, without falling back to the HTTP error. A cause that is itself a plain
// HttpError is not followed further; the outer error is used.
std::optional<ApiError> unwrapCause(std::exception_ptr cause, const HttpError& error)
{
    if (cause) {
        try {
            std::rethrow_exception(cause);
        } catch (const ApiError& apiError) {
            return apiError;
        } catch (const ApiErrorCarrier& carrier) {
            return carrier.apiError();
        } catch (...) {
            // Any other cause (an encryption failure among them) reads as the
            // HTTP error itself.
        }
    }
    return ApiError::fromHttpError(error);
}

}  // namespace

ApiError::ApiError(Fields fields) : fields_(std::move(fields))
{
    // The record's invariant: texts are trimmed and never empty.
    fields_.message = nonEmptyTrimmed(fields_.message);
    fields_.code = nonEmptyTrimmed(fields_.code);
    fields_.requestId = nonEmptyTrimmed(fields_.requestId);
    // Built once and stored, because what() returns a pointer into what_. Status 404 with code
    // NOT_FOUND and message "No user" gives "ApiError(status 404, NOT_FOUND, No user)"; with none
    // of the three it is "ApiError()".
    QString text = QStringLiteral("ApiError(");
    QStringList parts;
    if (fields_.statusCode)
        parts << QStringLiteral("status %1").arg(*fields_.statusCode);
    if (fields_.code)
        parts << *fields_.code;
    if (fields_.message)
        parts << *fields_.message;
    text += parts.join(QStringLiteral(", ")) + u')';
    what_ = text.toStdString();
}

ApiError ApiError::withCode(const QString& code)
{
    Fields fields;
    fields.code = code;
    return ApiError(std::move(fields));
}

ApiError ApiError::fromHttpError(const HttpError& error)
{
    // A body that is not an object is read as an empty one, so the lookups below yield none
    // instead of needing their own checks.
    const QJsonObject body = error.data().isObject() ? error.data().toObject() : QJsonObject();
    Fields fields;
    fields.fieldErrors = fieldErrorsOf(body.value(QStringLiteral("errors")));
    // The real HTTP status wins over the body's statusCode. It has to be settled before the code,
    // since transportErrorCode depends on it: a 503 whose body has no code becomes
    // SERVICE_UNAVAILABLE.
    fields.statusCode = error.statusCode();
    if (!fields.statusCode)
        fields.statusCode = integerPart(body.value(QStringLiteral("statusCode")));
    fields.message = nonEmptyTrimmed(body.value(QStringLiteral("message")));
    fields.code = nonEmptyTrimmed(body.value(QStringLiteral("code")));
    if (!fields.code)
        fields.code = transportErrorCode(error.kind(), fields.statusCode);
    fields.retryAfterSeconds = integerPart(body.value(QStringLiteral("retryAfterSeconds")));
    fields.requestId = nonEmptyTrimmed(body.value(QStringLiteral("requestId")));
    if (!fields.requestId)
        fields.requestId = trimmedOrNone(QString::fromUtf8(error.header(QByteArrayLiteral("x-request-id"))));
    const QVariant presented = error.requestExtras().value(QString::fromLatin1(kApiErrorMessagePresentedExtra));
    // The type test keeps out values that toBool() would convert, such as the number 1 or the text
    // "true"; a missing extra also reads as false.
    fields.messagePresented = presented.typeId() == QMetaType::Bool && presented.toBool();
    return ApiError(std::move(fields));
}

bool ApiError::operator==(const ApiError& other) const
{
    const Fields& a = fields_;
    const Fields& b = other.fields_;
    // what_ is left out because it is derived from these fields. A field added to Fields must be
    // added here as well.
    return a.statusCode == b.statusCode && a.message == b.message && a.code == b.code &&
           a.fieldErrors == b.fieldErrors && a.retryAfterSeconds == b.retryAfterSeconds && a.requestId == b.requestId &&
           a.messagePresented == b.messagePresented;
}

ApiErrorCarrier::~ApiErrorCarrier() = default;

std::optional<ApiError> toApiError(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& apiError) {
        return apiError;
    } catch (const ApiErrorCarrier& carrier) {
        return carrier.apiError();
    } catch (const HttpError& httpError) {
        return unwrapCause(httpError.cause(), httpError);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ApiError> toApiError(const std::exception& error)
{
    if (const auto* apiError = dynamic_cast<const ApiError*>(&error))
        return *apiError;
    // A cross-cast: ApiErrorCarrier is unrelated to std::exception, so this finds it only when the
    // thrown object derives from both. The pointer form gives null on a mismatch instead of
    // throwing.
    if (const auto* carrier = dynamic_cast<const ApiErrorCarrier*>(&error))
        return carrier->apiError();
    if (const auto* httpError = dynamic_cast<const HttpError*>(&error))
        return unwrapCause(httpError->cause(), *httpError);
    return std::nullopt;
}

std::optional<QString> transportErrorCode(HttpFailureKind kind, std::optional<int> statusCode)
{
    switch (kind) {
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("CONNECTION_TIMEOUT");
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout: return QStringLiteral("REQUEST_TIMEOUT");
    case HttpFailureKind::BadCertificate: return QStringLiteral("SECURE_CONNECTION_ERROR");
    case HttpFailureKind::Cancel: return QStringLiteral("REQUEST_CANCELLED");
    case HttpFailureKind::BadResponse:
        if (!statusCode)
            return std::nullopt;
        switch (*statusCode) {
        case 408: return QStringLiteral("REQUEST_TIMEOUT");
        case 429: return QStringLiteral("TOO_MANY_REQUESTS");
        case 500: return QStringLiteral("INTERNAL_SERVER_ERROR");
        case 502:
        case 503:
        case 504: return QStringLiteral("SERVICE_UNAVAILABLE");
        // A status outside the list, 404 for example, gets no made-up code, so callers must cope
        // with an ApiError that has only a status.
        default: return std::nullopt;
        }
    case HttpFailureKind::ConnectionError:
    case HttpFailureKind::Unknown:
        // A status means that a server did answer, so the failure is not reported as a network
        // error.
        if (statusCode)
            return std::nullopt;
        return QStringLiteral("NETWORK_ERROR");
    }
    return std::nullopt;
}

// Only null, undefined and blank strings count as missing. Zero gives "0", false gives "false" and
// an empty array gives "[]", while objects and arrays become compact JSON.
std::optional<QString> nonEmptyTrimmed(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return std::nullopt;
    case QJsonValue::String: return trimmedOrNone(value.toString());
    case QJsonValue::Double: return numberText(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return trimmedOrNone(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return trimmedOrNone(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    }
    return std::nullopt;
}

std::optional<QString> nonEmptyTrimmed(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return nonEmptyTrimmed(QJsonValue::fromVariant(value));
}

std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return trimmedOrNone(*value);
}

// Entries without both a field and a message are skipped, and anything but an array gives an empty
// map. A field " email " with message "Taken" is stored as email → Taken.
QMap<QString, QString> fieldErrorsOf(const QJsonValue& errors)
{
    QMap<QString, QString> result;
    if (!errors.isArray())
        return result;
    const QJsonArray list = errors.toArray();
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const auto field = nonEmptyTrimmed(entry.value(QStringLiteral("field")));
        const auto message = nonEmptyTrimmed(entry.value(QStringLiteral("message")));
        if (field && message)
            result.insert(*field, *message);
    }
    return result;
}

}  // namespace quillo
