#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <memory>

namespace quillo {

// One agreed session with a server origin: the server's key id, its expiry
// and the two AES-256-GCM keys, one per direction. Immutable once made.
struct EncryptionSession {
    QString kid;
    QDateTime expiresAt;
    QByteArray serverToClientKey;
    QByteArray clientToServerKey;
};

using EncryptionSessionPtr = std::shared_ptr<const EncryptionSession>;

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::EncryptionSessionPtr)
