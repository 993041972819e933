// Feeds the envelope opener (EnvelopeCodec::openNow and openJsonNow): the bytes
// as an envelope under the harness's fixed key (some seeds are sealed under
// it), and the bytes as the payload of envelopes really sealed under that key,
// plain and flagged deflated, so they reach the inflater and the JSON reader
// past the tag check. Every failure must be an EncryptionError; a plain
// payload, and any input sealed by sealNow, must come back unchanged.
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/envelope_codec.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using quillo::EncryptionError;
using quillo::EnvelopeCodec;

const QByteArray kKey(32, '\x5a');
const QString kLabel = QStringLiteral("fuzz-label");

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "envelope_open_fuzz: %s\n", what);
    std::abort();
}

// An envelope with the given flags around `payload`, sealed the way the codec
// seals, with a fixed nonce.
QByteArray sealAs(quint8 flags, const QByteArray& payload)
{
    QByteArray out(EnvelopeCodec::kMinimumLength + payload.size(), '\0');
    out[0] = char(EnvelopeCodec::kVersion);
    out[1] = char(flags);
    auto* at = reinterpret_cast<unsigned char*>(out.data());
    const QByteArray aad = quillo::envelopeAad(out.left(EnvelopeCodec::kHeaderLength), kLabel);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    const auto* key = reinterpret_cast<const unsigned char*>(kKey.constData());
    unsigned char* nonce = at + EnvelopeCodec::kHeaderLength;
    unsigned char* cipher = nonce + EnvelopeCodec::kNonceLength;
    bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1;
    ok = ok && EVP_EncryptUpdate(context.get(), nullptr, &length,
                                 reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) == 1;
    ok = ok && EVP_EncryptUpdate(context.get(), cipher, &length,
                                 reinterpret_cast<const unsigned char*>(payload.constData()), int(payload.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(context.get(), cipher + length, &finalLength) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, EnvelopeCodec::kTagLength,
                                   cipher + payload.size()) == 1;
    if (!ok)
        fault("the harness could not seal");
    return out;
}

// Opens `envelope`; true when it opened. Only an EncryptionError may escape the codec.
bool open(const QByteArray& envelope, QByteArray* plain)
{
    const EnvelopeCodec codec;
    try {
        *plain = codec.openNow(envelope, kLabel, kKey);
    } catch (const EncryptionError&) {
        return false;
    }
    try {
        (void)codec.openJsonNow(envelope, kLabel, kKey);
    } catch (const EncryptionError&) {
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray plain;
    (void)open(input, &plain);

    if (!open(sealAs(0, input), &plain) || plain != input)
        fault("a plain sealed payload did not come back unchanged");
    if (open(sealAs(EnvelopeCodec::kFlagDeflated, input), &plain) && plain.size() > EnvelopeCodec::kInflateLimit)
        fault("an inflated payload passed the limit");

    const QByteArray sealed = EnvelopeCodec().sealNow(input, kLabel, kKey);
    if (!open(sealed, &plain) || plain != input)
        fault("a sealed input did not come back unchanged");
    return 0;
}
