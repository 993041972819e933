#pragma once

#include "embedding/export.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace embedding {

struct MethodCall {
    QString method;
    QVariant arguments;
};

struct MethodError {
    QString code;
    QString message;
    QVariant details;
};

// One envelope: either a result value or an error.
struct MethodEnvelope {
    std::optional<QVariant> result;
    std::optional<MethodError> error;
};

// Encodes calls and envelopes as QDataStream-serialised QVariants (stream
// version Qt 6.0). The values that cross are the channel kinds: none, bool,
// int, uint, long long, unsigned long long, double, float, text, bytes, text
// lists, lists, maps and hashes of them, nested at most 64 deep. Decoding
// reads only those kinds and checks every length against the bytes there
// are, so a malformed message (truncated, lengths past its end, another
// kind, bytes left over) gives none and never allocates what its lengths
// claim; the channels turn that into a PlatformException.
class EMBEDDING_EXPORT MethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    // None for a malformed call or an empty method name.
    static std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);
    static QByteArray encodeSuccess(const QVariant& result);
    static QByteArray encodeError(const MethodError& error);
    // None for a malformed envelope.
    static std::optional<MethodEnvelope> decodeEnvelope(const QByteArray& bytes);
};

}  // namespace embedding
