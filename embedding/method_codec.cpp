#include "embedding/method_codec.h"

#include <QDataStream>
#include <QIODevice>

namespace embedding {
namespace {
constexpr quint8 kSuccess = 0;
constexpr quint8 kError = 1;
}  // namespace

QByteArray MethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << call.method << call.arguments;
    return bytes;
}

std::optional<MethodCall> MethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    QDataStream in(bytes);
    MethodCall call;
    in >> call.method >> call.arguments;
    if (in.status() != QDataStream::Ok || call.method.isEmpty())
        return std::nullopt;
    return call;
}

QByteArray MethodCodec::encodeSuccess(const QVariant& result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kSuccess << result;
    return bytes;
}

QByteArray MethodCodec::encodeError(const MethodError& error)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kError << error.code << error.message << error.details;
    return bytes;
}

std::optional<MethodEnvelope> MethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    QDataStream in(bytes);
    quint8 tag = 0xff;
    in >> tag;
    MethodEnvelope envelope;
    if (tag == kSuccess) {
        QVariant value;
        in >> value;
        envelope.result = value;
    } else if (tag == kError) {
        MethodError error;
        in >> error.code >> error.message >> error.details;
        envelope.error = error;
    } else {
        return std::nullopt;
    }
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return envelope;
}

}  // namespace embedding
