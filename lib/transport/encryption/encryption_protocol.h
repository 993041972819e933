#pragma once

#include <QString>

namespace quillo {

// The fixed texts the client shares with its server deployment: the label of
// the handshake (it opens the signed context and is the key derivation's
// info) and the four words that open the envelope labels. They are build-time
// settings next to the keyring (see encryption_build_config.h).
struct EncryptionProtocol {
    QString handshakeLabel;
    QString httpRequestWord;
    QString httpResponseWord;
    QString socketOutboundWord;
    QString socketInboundWord;

    // Label of a sealed request body.
    QString httpRequestLabel(const QString& kid, const QString& method, const QString& path, const QString& requestId,
                             const QString& timestamp) const;
    // Label of a sealed answer body, success or error; status 0 without an answer.
    QString httpResponseLabel(const QString& kid, const QString& method, const QString& path, const QString& requestId,
                              int status) const;
    // Labels of socket frames, client to server and server to client.
    QString socketOutboundLabel(const QString& kid) const;
    QString socketInboundLabel(const QString& kid) const;

    bool operator==(const EncryptionProtocol&) const = default;
};

}  // namespace quillo
