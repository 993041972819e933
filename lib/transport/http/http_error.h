#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <string>

namespace quillo {

// How an HTTP request failed, as the client saw it.
enum class HttpFailureKind {
    ConnectionTimeout,  // the connection could not be opened in time
    SendTimeout,        // sending the request took too long
    ReceiveTimeout,     // the answer (or its decoding) took too long
    BadCertificate,     // the server's TLS certificate was rejected
    BadResponse,        // the server answered with an error status
    Cancel,             // the caller cancelled the request
    ConnectionError,    // the connection broke or could not be made
    Unknown,            // anything else, including an interceptor's rejection
};

// The HTTP client's error. An interceptor or the transport that rejects a
// request puts the value it rejected with in `cause`; with an answer, the
// status, the raw body, its decoded JSON and the headers are kept.
class HttpError : public std::exception {
public:
    HttpError(HttpFailureKind kind, QString message = {});

    const char* what() const noexcept override { return what_.c_str(); }

    HttpFailureKind kind() const { return kind_; }
    QString message() const { return message_; }

    bool hasResponse() const { return statusCode_.has_value(); }
    std::optional<int> statusCode() const { return statusCode_; }
    const QByteArray& body() const { return body_; }
    // The body decoded as JSON; undefined when it is empty or not JSON.
    const QJsonValue& data() const { return data_; }
    // Header names in lower case.
    QByteArray header(const QByteArray& name) const { return headers_.value(name.toLower()); }
    const QHash<QByteArray, QByteArray>& headers() const { return headers_; }

    std::exception_ptr cause() const { return cause_; }
    // The failed request's per-request options, as the pipeline left them.
    const QVariantMap& requestExtras() const { return requestExtras_; }

    HttpError& withResponse(int statusCode, QByteArray body, QJsonValue data, QHash<QByteArray, QByteArray> headers);
    HttpError& withCause(std::exception_ptr cause);
    HttpError& withRequestExtras(QVariantMap extras);

private:
    void refreshWhat();

    HttpFailureKind kind_;
    QString message_;
    std::optional<int> statusCode_;
    QByteArray body_;
    QJsonValue data_ = QJsonValue(QJsonValue::Undefined);
    QHash<QByteArray, QByteArray> headers_;
    std::exception_ptr cause_;
    QVariantMap requestExtras_;
    std::string what_;
};

QString httpFailureKindName(HttpFailureKind kind);

// The text with every URL in it cut before its query and fragment. Qt's
// error texts name the request's URL, and a signed URL's query is its
// credential, so no error or log line carries one.
QString withoutUrlQueries(const QString& text);

}  // namespace quillo
