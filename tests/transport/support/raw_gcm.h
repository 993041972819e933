#pragma once

#include <QByteArray>

namespace quillo::testing {

// AES-256-GCM straight from OpenSSL, beside the codec: builds envelopes the
// codec would never make (other flags, hostile payloads) and measures the
// cipher alone. Returns ciphertext followed by the 16-byte tag.
QByteArray rawGcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& plain);
// Empty on a tag mismatch.
QByteArray rawGcmOpen(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad,
                      const QByteArray& cipherAndTag, bool* ok);

// header + nonce + sealed payload, with the codec's associated data.
QByteArray buildEnvelope(quint8 version, quint8 flags, const QByteArray& payload, const QString& label,
                         const QByteArray& key);

QByteArray randomBytes(int count);

}  // namespace quillo::testing
