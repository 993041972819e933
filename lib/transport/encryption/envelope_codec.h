#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <qcorotask.h>

namespace quillo {

// The sealed envelope every encrypted payload travels in:
//   [version 1][flags][12-byte nonce][AES-256-GCM ciphertext][16-byte tag]
// with the two header bytes and the label's UTF-8 bound in as associated
// data. Flags bit 0 marks a payload raw-deflated before sealing. Every
// failure is an EncryptionError with code ENC_BAD_ENVELOPE.
class EnvelopeCodec {
public:
    static constexpr int kVersion = 1;
    static constexpr int kFlagDeflated = 1;
    static constexpr int kHeaderLength = 2;
    static constexpr int kNonceLength = 12;
    static constexpr int kTagLength = 16;
    static constexpr int kMinimumLength = kHeaderLength + kNonceLength + kTagLength;
    static constexpr qsizetype kCompressFrom = 512;
    static constexpr qsizetype kInflateLimit = 64 * 1024 * 1024;

    QCoro::Task<QByteArray> seal(QByteArray plaintext, QString label, QByteArray key) const;
    QCoro::Task<QByteArray> open(QByteArray envelope, QString label, QByteArray key) const;
    QCoro::Task<QJsonValue> openJson(QByteArray envelope, QString label, QByteArray key) const;

    // The same work without a task, for callers that are not coroutines.
    QByteArray sealNow(const QByteArray& plaintext, const QString& label, const QByteArray& key) const;
    QByteArray openNow(const QByteArray& envelope, const QString& label, const QByteArray& key) const;
    QJsonValue openJsonNow(const QByteArray& envelope, const QString& label, const QByteArray& key) const;
};

// Header bytes followed by the label's UTF-8 bytes.
QByteArray envelopeAad(const QByteArray& header, const QString& label);

// Raw deflate (no zlib header, no checksum) and its inverse with an output
// cap; inflate throws std::runtime_error on bad data or when the output
// would pass `limit`.
QByteArray rawDeflate(const QByteArray& input);
QByteArray rawInflate(const QByteArray& input, qsizetype limit);

}  // namespace quillo
