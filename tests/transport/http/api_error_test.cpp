/*
 * Feeds hand-built HttpError values and thrown exceptions into the ApiError conversion and
 * compares the resulting record field by field, without any network. The helpers json() and
 * answered() give an error the same raw bytes, parsed body and headers that an answer would bring.
 * From there fromHttpError() reads one HttpError, while toApiError() first looks inside an
 * exception for a ready ApiError, a carrier or a cause. Absent values are expected as std::nullopt
 * throughout, so a row also checks what must not be filled in.
 */
#include "lib/transport/http/api_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo {
namespace {

// What the encryption step rejects a request with before it is sent; only its
// kind matters here: it is neither an ApiError nor a carrier of one.
class EncryptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shape of the wallet's, the sign-in calls' and the meeting start's errors.
class WrappingError : public std::runtime_error, public ApiErrorCarrier {
public:
    explicit WrappingError(std::optional<ApiError> error) : std::runtime_error("wrapped"), error_(std::move(error)) {}
    // Returns a copy, so the record outlives the exception it was taken from.
    std::optional<ApiError> apiError() const override { return error_; }

private:
    // Empty means a carrier with nothing to pass on, which toApiError() must report as no error
    // record at all.
    std::optional<ApiError> error_;
};

// Parses text into the value a response body would have. fromJson() gives a null document for
// malformed input, for which both checks below fail, so an HTML page ends up as Undefined instead
// of an empty object.
QJsonValue json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

// Builds the error for a request the server did answer. The kind is fixed to BadResponse, so the
// status alone decides which transport code a case gets. The body goes in twice, raw and parsed,
// and the parse stops at the first NUL byte because json() takes a C string.
HttpError answered(int status, const QByteArray& body, QHash<QByteArray, QByteArray> headers = {})
{
    HttpError error(HttpFailureKind::BadResponse);
    error.withResponse(status, body, json(body.constData()), std::move(headers));
    return error;
}

// One row: the error to convert, then the five expected fields. An empty optional demands that the
// field is absent; it does not mean the field goes unchecked.
struct ConversionCase {
    const char* name;
    HttpError error;
    std::optional<int> status;
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> requestId;
    std::optional<int> retryAfter;
};

TEST(ApiErrorTest, FromHttpErrorReadsBodyAndTransportCodes)
{
    // A code in the body beats the one derived from the status: 503 alone gives
    // SERVICE_UNAVAILABLE, but with " MAINTENANCE " in the body the trimmed MAINTENANCE wins.
    // Numbers are treated differently per field: the retry hint 12.7 is cut to 12 and the text "5"
    // is ignored, while the code 42 is accepted as the text "42". A blank request id counts as
    // missing, so the header's " req-7 " is used, trimmed.
    const ConversionCase cases[] = {
        {"503 without code",
         answered(503, R"({"message":"down"})"),
         503,
         QStringLiteral("SERVICE_UNAVAILABLE"),
         QStringLiteral("down"),
         {},
         {}},
        {"503 with own code",
         answered(503, R"({"code":" MAINTENANCE "})"),
         503,
         QStringLiteral("MAINTENANCE"),
         {},
         {},
         {}},
        {"html 404", answered(404, "<html><body>Not found</body></html>"), 404, {}, {}, {}, {}},
        {"blank message and request id, header used",
         answered(400, R"({"message":"   ","requestId":"  "})", {{"X-Request-Id", " req-7 "}}),
         400,
         {},
         {},
         QStringLiteral("req-7"),
         {}},
        {"body request id wins over header",
         answered(400, R"({"requestId":"body-1"})", {{"x-request-id", "hdr"}}),
         400,
         {},
         {},
         QStringLiteral("body-1"),
         {}},
        {"429 with retry hint",
         answered(429, R"({"retryAfterSeconds":12.7})"),
         429,
         QStringLiteral("TOO_MANY_REQUESTS"),
         {},
         {},
         12},
        {"retry hint as text ignored, numeric code as text",
         answered(400, R"({"retryAfterSeconds":"5","code":42})"),
         400,
         QStringLiteral("42"),
         {},
         {},
         {}},
        {"408", answered(408, ""), 408, QStringLiteral("REQUEST_TIMEOUT"), {}, {}, {}},
        {"500", answered(500, "[]"), 500, QStringLiteral("INTERNAL_SERVER_ERROR"), {}, {}, {}},
        {"401 leaves code empty",
         answered(401, R"({"message":"Unauthorized"})"),
         401,
         {},
         QStringLiteral("Unauthorized"),
         {},
         {}},
        {"connection refused",
         HttpError(HttpFailureKind::ConnectionError, "refused"),
         {},
         QStringLiteral("NETWORK_ERROR"),
         {},
         {},
         {}},
        {"receive time-out",
         HttpError(HttpFailureKind::ReceiveTimeout),
         {},
         QStringLiteral("REQUEST_TIMEOUT"),
         {},
         {},
         {}},
        {"cancelled", HttpError(HttpFailureKind::Cancel), {}, QStringLiteral("REQUEST_CANCELLED"), {}, {}, {}},
    };
    for (const ConversionCase& c : cases) {
        // All rows share the expectations below, so the row name is what identifies a failing one.
        SCOPED_TRACE(c.name);
        const ApiError error = ApiError::fromHttpError(c.error);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.requestId(), c.requestId);
        EXPECT_EQ(error.retryAfterSeconds(), c.retryAfter);
        // No row sets request extras, so nothing may claim that the user has already seen the
        // message.
        EXPECT_FALSE(error.messagePresented());
    }
}

TEST(ApiErrorTest, StatusFromBodyOnlyWithoutAnswerStatus)
{
    // Without withResponse() the error has neither a status nor a body.
    HttpError noAnswer(HttpFailureKind::Unknown);
    const ApiError plain = ApiError::fromHttpError(noAnswer);
    EXPECT_FALSE(plain.statusCode());
    EXPECT_EQ(plain.code(), QStringLiteral("NETWORK_ERROR"));

    const ApiError fromAnswer = ApiError::fromHttpError(answered(502, R"({"statusCode":418})"));
    // The answer's own status outranks the 418 in the body, and the code follows it too: 502 maps
    // to SERVICE_UNAVAILABLE.
    EXPECT_EQ(fromAnswer.statusCode(), 502);
    EXPECT_EQ(fromAnswer.code(), QStringLiteral("SERVICE_UNAVAILABLE"));
}

TEST(ApiErrorTest, FieldErrorsKeepCompleteEntriesAndLaterWins)
{
    // Only the two "phone" entries have both a field and a message that are not blank. The others
    // are dropped one by one without spoiling the rest of the list.
    const QJsonValue errors = json(R"([
        {"message":"no field"},
        {"field":"phone","message":"first"},
        "not an object",
        {"field":"  ","message":"blank field"},
        {"field":"name","message":"   "},
        {"field":"phone","message":" second "}
    ])");
    // The second "phone" entry replaces the first, and its text is trimmed from " second " to
    // "second".
    const auto map = fieldErrorsOf(errors);
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(QStringLiteral("phone")), QStringLiteral("second"));
    // A single entry outside an array is not accepted, even though it is complete.
    EXPECT_TRUE(fieldErrorsOf(json(R"({"field":"phone","message":"x"})")).isEmpty());
    EXPECT_TRUE(fieldErrorsOf(QJsonValue(QStringLiteral("text"))).isEmpty());

    // The same filter applies when the list arrives inside a response body: the entry without a
    // field is dropped and "otp" stays.
    const ApiError error = ApiError::fromHttpError(
        answered(422, R"({"errors":[{"message":"x"},{"field":"otp","message":"Invalid code"}]})"));
    ASSERT_EQ(error.fieldErrors().size(), 1);
    EXPECT_EQ(error.fieldErrors().value(QStringLiteral("otp")), QStringLiteral("Invalid code"));
}

// The text "true" must not count. QVariant::toBool() would turn it into true, so the conversion
// has to look at the stored type as well as the value.
TEST(ApiErrorTest, MessagePresentedOnlyForExplicitTrueExtra)
{
    struct Case {
        QVariant extra;
        bool presented;
    };
    const Case cases[] = {{QVariant(true), true},
                          {QVariant(false), false},
                          {QVariant(QStringLiteral("true")), false},
                          {QVariant(), false}};
    for (const Case& c : cases) {
        HttpError error = answered(403, R"({"message":"Action not allowed"})");
        QVariantMap extras;
        // The invalid QVariant stands for a request that never carried the extra, so the key is
        // left out.
        if (c.extra.isValid())
            extras.insert(QString::fromLatin1(kApiErrorMessagePresentedExtra), c.extra);
        error.withRequestExtras(extras);
        EXPECT_EQ(ApiError::fromHttpError(error).messagePresented(), c.presented) << c.extra.toString().toStdString();
    }
}

TEST(ApiErrorTest, ToApiErrorUnwrapsKnownKinds)
{
    const ApiError server = ApiError::fromHttpError(answered(409, R"({"code":"MEETING_RUNNING"})"));
    const ApiError own = ApiError::withCode(QStringLiteral("MICROPHONE_PERMISSION_REQUIRED"));

    // An ApiError that was thrown directly comes back unchanged.
    EXPECT_EQ(toApiError(std::make_exception_ptr(own)), own);
    EXPECT_EQ(toApiError(std::make_exception_ptr(WrappingError(server))), server);
    // An empty carrier gives no record, not a generic network error.
    EXPECT_EQ(toApiError(std::make_exception_ptr(WrappingError(std::nullopt))), std::nullopt);

    HttpError withApiCause(HttpFailureKind::Unknown);
    withApiCause.withCause(std::make_exception_ptr(own));
    // The cause takes precedence over the HttpError around it. Converted by itself, an Unknown
    // failure without a status would give NETWORK_ERROR and hide the permission code.
    EXPECT_EQ(toApiError(std::make_exception_ptr(withApiCause)), own);

    HttpError withWrappedCause(HttpFailureKind::Unknown);
    // Two layers have to be opened here: the HttpError holds a carrier, and the carrier holds the
    // record.
    withWrappedCause.withCause(std::make_exception_ptr(WrappingError(server)));
    EXPECT_EQ(toApiError(std::make_exception_ptr(withWrappedCause)), server);

    HttpError plain = answered(404, "{}");
    // With no cause to prefer, the result is the plain conversion.
    EXPECT_EQ(toApiError(std::make_exception_ptr(plain)), ApiError::fromHttpError(plain));

    EXPECT_EQ(toApiError(std::make_exception_ptr(std::invalid_argument("bad format"))), std::nullopt);
    // A thrown int does not derive from std::exception, so it gets past handlers for that type and
    // needs a catch-all.
    EXPECT_EQ(toApiError(std::make_exception_ptr(42)), std::nullopt);
    // Rethrowing a null exception_ptr is undefined behaviour, so this input has to be answered
    // without a rethrow.
    EXPECT_EQ(toApiError(std::exception_ptr()), std::nullopt);
}

// The cause offers no ApiError, so the conversion falls back to the HttpError itself, whose
// Unknown kind without a status gives NETWORK_ERROR.
TEST(ApiErrorTest, EncryptionCauseBecomesNetworkErrorWithoutStatus)
{
    HttpError error(HttpFailureKind::Unknown, QStringLiteral("sealing failed"));
    error.withCause(std::make_exception_ptr(EncryptionError("no session")));
    const auto converted = toApiError(std::make_exception_ptr(error));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->code(), QStringLiteral("NETWORK_ERROR"));
    EXPECT_FALSE(converted->statusCode());
    // The same through the reference overload used by catch blocks.
    EXPECT_EQ(toApiError(static_cast<const std::exception&>(error)), converted);
}

TEST(ApiErrorTest, TransportCodeTable)
{
    struct Case {
        HttpFailureKind kind;
        std::optional<int> status;
        std::optional<QString> code;
    };
    // A status matters even for kinds other than BadResponse: ConnectionError and Unknown give
    // NETWORK_ERROR only while there is none. Server errors are matched one by one and not as a
    // range, since 502 and 504 have a code and 501 has none.
    const Case cases[] = {
        {HttpFailureKind::ConnectionTimeout, {}, QStringLiteral("CONNECTION_TIMEOUT")},
        {HttpFailureKind::SendTimeout, {}, QStringLiteral("REQUEST_TIMEOUT")},
        {HttpFailureKind::ReceiveTimeout, {}, QStringLiteral("REQUEST_TIMEOUT")},
        {HttpFailureKind::BadCertificate, {}, QStringLiteral("SECURE_CONNECTION_ERROR")},
        {HttpFailureKind::Cancel, {}, QStringLiteral("REQUEST_CANCELLED")},
        {HttpFailureKind::BadResponse, 408, QStringLiteral("REQUEST_TIMEOUT")},
        {HttpFailureKind::BadResponse, 429, QStringLiteral("TOO_MANY_REQUESTS")},
        {HttpFailureKind::BadResponse, 500, QStringLiteral("INTERNAL_SERVER_ERROR")},
        {HttpFailureKind::BadResponse, 502, QStringLiteral("SERVICE_UNAVAILABLE")},
        {HttpFailureKind::BadResponse, 504, QStringLiteral("SERVICE_UNAVAILABLE")},
        {HttpFailureKind::BadResponse, 403, std::nullopt},
        {HttpFailureKind::BadResponse, 501, std::nullopt},
        {HttpFailureKind::ConnectionError, {}, QStringLiteral("NETWORK_ERROR")},
        {HttpFailureKind::ConnectionError, 400, std::nullopt},
        {HttpFailureKind::Unknown, {}, QStringLiteral("NETWORK_ERROR")},
        {HttpFailureKind::Unknown, 500, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transportErrorCode(c.kind, c.status), c.code)
            << httpFailureKindName(c.kind).toStdString() << " " << c.status.value_or(-1);
}

TEST(ApiErrorTest, NonEmptyTrimmedTextForms)
{
    // Numbers and booleans are turned into text, and a whole number gets no decimal part. Null,
    // undefined and blank values all become std::nullopt, so callers have a single form of
    // "nothing" to test for.
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(QStringLiteral("  x "))), QStringLiteral("x"));
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(QStringLiteral(" \t"))), std::nullopt);
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(7)), QStringLiteral("7"));
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(true)), QStringLiteral("true"));
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(QJsonValue::Null)), std::nullopt);
    EXPECT_EQ(nonEmptyTrimmed(QJsonValue(QJsonValue::Undefined)), std::nullopt);
    EXPECT_EQ(nonEmptyTrimmed(QVariant()), std::nullopt);
    EXPECT_EQ(nonEmptyTrimmed(QVariant(QStringLiteral(" y"))), QStringLiteral("y"));
    EXPECT_EQ(nonEmptyTrimmed(std::optional<QString>(QStringLiteral("  "))), std::nullopt);

    // The record keeps the invariant however it was built.
    ApiError::Fields fields;
    fields.message = QStringLiteral("  ");
    fields.code = QStringLiteral(" C ");
    // The constructor cleans the raw fields: the blank message becomes absent and " C " becomes
    // "C".
    const ApiError built(fields);
    EXPECT_FALSE(built.message());
    EXPECT_EQ(built.code(), QStringLiteral("C"));
}

}  // namespace
}  // namespace quillo
