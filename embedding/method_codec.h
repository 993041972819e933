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

// Encodes calls and envelopes as QDataStream-serialised QVariants, so every
// value a QVariant can carry (maps, lists, texts, bytes, numbers) crosses intact.
class EMBEDDING_EXPORT MethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    static std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);
    static QByteArray encodeSuccess(const QVariant& result);
    static QByteArray encodeError(const MethodError& error);
    static std::optional<MethodEnvelope> decodeEnvelope(const QByteArray& bytes);
};

}  // namespace embedding
