/*
 * Fills and words the HttpError that the HTTP client throws. The chained setters change the error
 * in place and return it, and its what_ text is rebuilt when a part of it changes. A helper cuts
 * the queries out of addresses before they reach a message.
 */
#include "lib/transport/http/http_error.h"

#include <QRegularExpression>

namespace quillo {

HttpError::HttpError(HttpFailureKind kind, QString message) : kind_(kind), message_(std::move(message))
{
    refreshWhat();
}

HttpError& HttpError::withResponse(int statusCode, QByteArray body, QJsonValue data,
                                   QHash<QByteArray, QByteArray> headers)
{
    statusCode_ = statusCode;
    body_ = std::move(body);
    data_ = std::move(data);
    headers_.clear();
    // Lower-cased here too, so the lookup by name does not depend on the caller having done it.
    for (auto it = headers.begin(); it != headers.end(); ++it)
        headers_.insert(it.key().toLower(), it.value());
    refreshWhat();
    return *this;
}

HttpError& HttpError::withCause(std::exception_ptr cause)
{
    cause_ = std::move(cause);
    return *this;
}

HttpError& HttpError::withRequestExtras(QVariantMap extras)
{
    requestExtras_ = std::move(extras);
    return *this;
}

// Gives, for example, "HttpError(bad response, status 404, The server answered with status 404)";
// a missing status or an empty message is left out.
void HttpError::refreshWhat()
{
    QString text = QStringLiteral("HttpError(%1").arg(httpFailureKindName(kind_));
    if (statusCode_)
        text += QStringLiteral(", status %1").arg(*statusCode_);
    if (!message_.isEmpty())
        text += QStringLiteral(", ") + message_;
    text += u')';
    what_ = text.toStdString();
}

QString httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("connection timeout");
    case HttpFailureKind::SendTimeout: return QStringLiteral("send timeout");
    case HttpFailureKind::ReceiveTimeout: return QStringLiteral("receive timeout");
    case HttpFailureKind::BadCertificate: return QStringLiteral("bad certificate");
    case HttpFailureKind::BadResponse: return QStringLiteral("bad response");
    case HttpFailureKind::Cancel: return QStringLiteral("cancelled");
    case HttpFailureKind::ConnectionError: return QStringLiteral("connection error");
    case HttpFailureKind::Unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString withoutUrlQueries(const QString& text)
{
    // Group 1 runs from the scheme up to the first ? or #, and \S* swallows the rest to the next
    // space: from an address ending in /a?b=1#c, /a stays. Punctuation stuck to the query goes
    // with it.
    static const QRegularExpression url(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^\\s?#]*)[?#]\\S*"));
    QString cleaned = text;
    cleaned.replace(url, QStringLiteral("\\1"));
    return cleaned;
}

}  // namespace quillo
