/*
 * Builds the texts that bind an envelope to its use: a configured word, then the key id and, for
 * HTTP, the request's details, joined by '|' in an order that both sides must share.
 */
#include "lib/transport/encryption/encryption_protocol.h"

#include <QStringList>

namespace quillo {

namespace {
// With word "w" and parts "k1" and "POST" the result is "w|k1|POST".
QString joinLabel(const QString& word, const QStringList& parts)
{
    return word + u'|' + parts.join(u'|');
}
}  // namespace

QString EncryptionProtocol::httpRequestLabel(const QString& kid, const QString& method, const QString& path,
                                             const QString& requestId, const QString& timestamp) const
{
    // Upper-casing makes "post" and "POST" give the same label.
    return joinLabel(httpRequestWord, {kid, method.toUpper(), path, requestId, timestamp});
}

QString EncryptionProtocol::httpResponseLabel(const QString& kid, const QString& method, const QString& path,
                                              const QString& requestId, int status) const
{
    return joinLabel(httpResponseWord, {kid, method.toUpper(), path, requestId, QString::number(status)});
}

QString EncryptionProtocol::socketOutboundLabel(const QString& kid) const
{
    return joinLabel(socketOutboundWord, {kid});
}

QString EncryptionProtocol::socketInboundLabel(const QString& kid) const
{
    return joinLabel(socketInboundWord, {kid});
}

}  // namespace quillo
