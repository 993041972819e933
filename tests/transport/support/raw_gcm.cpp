/*
 * Seals and opens AES-256-GCM buffers with direct OpenSSL calls and assembles whole envelopes
 * around a sealed payload. A sealed buffer is ciphertext followed by its 16-byte tag, and opening
 * splits it at the same place. An envelope draws a fresh 12-byte nonce, stores it in clear after
 * the two header bytes, and binds the header and the label through the codec's own associated
 * data.
 */
#include "tests/transport/support/raw_gcm.h"

#include "lib/transport/encryption/envelope_codec.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace quillo::testing {

namespace {
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
auto* u(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}
// Chosen for const arrays: constData() reads the shared buffer in place, where data() could detach
// a copy.
const auto* u(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}
}  // namespace

QByteArray rawGcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& plain)
{
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    // GCM ciphertext is as long as its plaintext: 20 bytes in make a 36-byte buffer, 20 of
    // ciphertext and 16 for the tag.
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int length = 0;
    // No IV length is set, so OpenSSL reads its default of 12 nonce bytes, and 32 bytes of key.
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce));
    // A null output pointer marks these bytes as associated data: authenticated, not encrypted,
    // and due before the first plaintext.
    EVP_EncryptUpdate(context.get(), nullptr, &length, u(aad), static_cast<int>(aad.size()));
    EVP_EncryptUpdate(context.get(), u(out), &length, u(plain), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context.get(), u(out) + length, &length);
    // The tag can be read only after the final step has run.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, u(out) + plain.size());
    return out;
}

QByteArray rawGcmOpen(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad,
                      const QByteArray& cipherAndTag, bool* ok)
{
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    const qsizetype size = cipherAndTag.size() - 16;
    QByteArray out(size, Qt::Uninitialized);
    QByteArray tag = cipherAndTag.right(16);
    int length = 0;
    EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce));
    EVP_DecryptUpdate(context.get(), nullptr, &length, u(aad), static_cast<int>(aad.size()));
    EVP_DecryptUpdate(context.get(), u(out), &length, u(cipherAndTag), static_cast<int>(size));
    // The expected tag must be in place before the final step, which does the comparison.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, u(tag));
    *ok = EVP_DecryptFinal_ex(context.get(), u(out) + length, &length) == 1;
    // The plaintext was written before the tag was checked, so on a mismatch it is dropped here.
    return *ok ? out : QByteArray();
}

QByteArray buildEnvelope(quint8 version, quint8 flags, const QByteArray& payload, const QString& label,
                         const QByteArray& key)
{
    QByteArray header;
    header.append(static_cast<char>(version));
    header.append(static_cast<char>(flags));
    const QByteArray nonce = randomBytes(12);
    return header + nonce + rawGcmSeal(key, nonce, envelopeAad(header, label), payload);
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

}  // namespace quillo::testing
