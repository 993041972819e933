/*
 * Seals bytes into an authenticated envelope and opens them again. An envelope is a header with
 * version and flags, then the nonce, the ciphertext and the tag. Sealing deflates the plaintext if
 * that makes it smaller, writes the header and encrypts; opening checks the header, decrypts and
 * only then inflates. Both directions feed the header and the caller's label to AES-GCM as
 * associated data, so an envelope opens only under the label and key it was sealed with. The
 * coroutine methods wrap the direct ones.
 */
#include "lib/transport/encryption/envelope_codec.h"

#include "lib/base/json_bytes.h"
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/openssl_library.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace quillo {

namespace {

// Gives the failures on the opening side one error code; the message and the attached cause tell
// them apart.
[[noreturn]] void badEnvelope(const QString& message, std::exception_ptr cause = {})
{
    throw EncryptionError(QString::fromLatin1(enc_code::kBadEnvelope), message, std::move(cause));
}

// libcrypto's functions; a library that cannot be opened fails the envelope.
const OpenSslFunctions& ssl()
{
    try {
        return openSsl();
    } catch (const LibraryUnavailableError&) {
        badEnvelope(QStringLiteral("Unable to load libcrypto"), std::current_exception());
    }
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { ssl().EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Fetched once: looking the algorithm up by name on every seal costs more
// than the cipher itself for small payloads.
const EVP_CIPHER* aes256Gcm()
{
    // The static is set on the first successful pass; if ssl() throws, the next call tries again.
    // The fetch itself can give null, so both users test the pointer.
    static EVP_CIPHER* cipher = ssl().EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// The non-const data() detaches a shared array, so writing through this pointer cannot change
// another copy. It also means the pointer must be taken again after a resize.
auto* bytes(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

const auto* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

// OpenSSL gets only a pointer to the key and reads 32 bytes from it, so a shorter array must be
// stopped here.
void requireKey(const QByteArray& key)
{
    if (key.size() != 32)
        badEnvelope(QStringLiteral("AES-256-GCM needs a 32-byte key"));
}

// Encrypts `payload` into `out` at the offsets of the envelope layout; `out`
// already has its final size and its header.
void encryptInto(QByteArray& out, const QByteArray& payload, const QByteArray& aad, const QByteArray& key)
{
    constexpr int nonceAt = EnvelopeCodec::kHeaderLength;
    constexpr int cipherAt = nonceAt + EnvelopeCodec::kNonceLength;
    // A new nonce is drawn for each envelope: GCM loses its protection when a nonce repeats under
    // the same key.
    if (ssl().RAND_bytes(bytes(out) + nonceAt, EnvelopeCodec::kNonceLength) != 1)
        badEnvelope(QStringLiteral("Unable to draw a random nonce"));
    CipherContext context(ssl().EVP_CIPHER_CTX_new());
    int length = 0;
    // The cipher is set first without key or nonce, so that its nonce length can be compared with
    // the layout before any nonce is read from the buffer.
    bool ok =
        context && aes256Gcm() && ssl().EVP_EncryptInit_ex(context.get(), aes256Gcm(), nullptr, nullptr, nullptr) == 1;
    ok = ok && ssl().EVP_CIPHER_CTX_get_iv_length(context.get()) == EnvelopeCodec::kNonceLength;
    if (!ok)
        badEnvelope(QStringLiteral("Unexpected AES-GCM nonce or tag length"));
    ok = ssl().EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(out) + nonceAt) == 1;
    // A null output marks this input as associated data: it is authenticated but not written out.
    // It has to come before the payload.
    ok = ok && ssl().EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(aad), static_cast<int>(aad.size())) == 1;
    // This overwrites the length left by the associated data, so the sum checked below counts
    // ciphertext only.
    ok = ok && ssl().EVP_EncryptUpdate(context.get(), bytes(out) + cipherAt, &length, bytes(payload),
                                       static_cast<int>(payload.size())) == 1;
    int finalLength = 0;
    ok = ok && ssl().EVP_EncryptFinal_ex(context.get(), bytes(out) + cipherAt + length, &finalLength) == 1;
    // GCM adds no padding, so the ciphertext must be as long as the payload; anything else would
    // not fit the layout.
    if (!ok || length + finalLength != payload.size())
        badEnvelope(QStringLiteral("Unable to encrypt envelope"));
    // The tag exists only after the final step. It goes right behind the ciphertext and fills the
    // rest of the buffer.
    if (ssl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, EnvelopeCodec::kTagLength,
                                  bytes(out) + cipherAt + payload.size()) != 1) {
        badEnvelope(QStringLiteral("Unexpected AES-GCM nonce or tag length"));
    }
}

// Throws std::runtime_error when the tag does not verify.
QByteArray decrypt(const QByteArray& envelope, const QByteArray& aad, const QByteArray& key)
{
    constexpr int nonceAt = EnvelopeCodec::kHeaderLength;
    constexpr int cipherAt = nonceAt + EnvelopeCodec::kNonceLength;
    // Relies on openNow() having refused envelopes below the minimum length; otherwise this could
    // be negative.
    const qsizetype cipherLength = envelope.size() - cipherAt - EnvelopeCodec::kTagLength;
    QByteArray plain(cipherLength, Qt::Uninitialized);
    CipherContext context(ssl().EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // A copy of its own, because the control call takes a non-const pointer.
    QByteArray tag = envelope.right(EnvelopeCodec::kTagLength);
    bool ok = context && aes256Gcm() &&
              ssl().EVP_DecryptInit_ex(context.get(), aes256Gcm(), nullptr, bytes(key), bytes(envelope) + nonceAt) == 1;
    ok = ok && ssl().EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(aad), static_cast<int>(aad.size())) == 1;
    ok = ok && ssl().EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(envelope) + cipherAt,
                                       static_cast<int>(cipherLength)) == 1;
    // The expected tag must be set before the final call, which does the comparison. Until that
    // succeeds the bytes in `plain` are unverified, and on failure they are dropped with the
    // exception.
    ok = ok &&
         ssl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, EnvelopeCodec::kTagLength, bytes(tag)) == 1;
    ok = ok && ssl().EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) == 1;
    if (!ok)
        throw std::runtime_error("AES-GCM authentication failed");
    return plain;
}

// Whether deflate cannot possibly pay: the byte entropy of a sample (eight
// spread windows of 128 bytes) is near 8 bits. Text and JSON, whatever their
// script, stay far below it, so they always get the real attempt; random,
// encrypted or already compressed bytes skip a deflate pass that would cost
// many times the cipher and end with the plaintext anyway.
bool looksIncompressible(const QByteArray& data)
{
    constexpr qsizetype kWindow = 128;
    constexpr int kWindows = 8;
    constexpr int kMaxSample = kWindow * kWindows;
    constexpr double kEntropyBits = 7.0;
    // n·log2(n) for every count a sample can reach, so the estimate needs no
    // logarithm per byte value.
    static const auto nLog2n = [] {
        // Entry 0 stays 0, since log2(0) is not finite; byte values that do not occur then add
        // nothing to the sum.
        std::array<double, kMaxSample + 1> table{};
        for (int n = 1; n <= kMaxSample; ++n)
            table[n] = n * std::log2(static_cast<double>(n));
        return table;
    }();
    std::array<int, 256> counts{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype sampled = 0;
    const auto count = [&](qsizetype from, qsizetype length) {
        for (qsizetype i = from; i < from + length; ++i)
            ++counts[bytes[i]];
        sampled += length;
    };
    if (data.size() <= kMaxSample) {
        count(0, data.size());
    } else {
        // Spreads the windows from the first byte to the last. For 8128 bytes the starts run from
        // 0 to 8000, and the last window ends exactly at 8128. At 1025 bytes, the smallest size
        // that gets here, the windows still do not overlap.
        for (int window = 0; window < kWindows; ++window)
            count((data.size() - kWindow) * window / (kWindows - 1), kWindow);
    }
    double sum = 0;
    for (const int n : counts)
        sum += nLog2n[n];
    // In a sample of 1024 bytes with each of the 256 values 4 times, the sum is 256·4·2 = 2048 and
    // H = 10 - 2 = 8, so deflate is skipped. With 64 values 16 times each, H = 10 - 4 = 6 and
    // deflate is tried. A sample of 128 bytes or fewer cannot exceed 7 bits and is always tried.
    const double total = static_cast<double>(sampled);
    // H = log2(N) - (1/N)·Σ n·log2(n)
    return std::log2(total) - sum / total > kEntropyBits;
}

}  // namespace

// Puts the label's UTF-8 bytes directly behind the header. The header needs no separator because
// its length is fixed.
QByteArray envelopeAad(const QByteArray& header, const QString& label)
{
    const QByteArray labelBytes = label.toUtf8();
    QByteArray aad(header.size() + labelBytes.size(), Qt::Uninitialized);
    std::copy(header.begin(), header.end(), aad.begin());
    std::copy(labelBytes.begin(), labelBytes.end(), aad.begin() + header.size());
    return aad;
}

QByteArray rawDeflate(const QByteArray& input)
{
    z_stream stream{};
    // Level 1: the answer must stay cheap next to AES-GCM, and JSON still
    // shrinks well at this level.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound() gives the largest possible output, so a single call with Z_FINISH can
    // complete the stream. The negative window size above selects raw deflate, without zlib header
    // or checksum.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(input.size()))), Qt::Uninitialized);
    stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Read before deflateEnd(), which in turn comes before the test, so the stream is released
    // even when this throws.
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    out.truncate(written);
    return out;
}

// Inflates raw deflate data into a growing buffer and throws when the result is larger than
// `limit` bytes, the stream is broken or cut short, or bytes follow its end.
QByteArray rawInflate(const QByteArray& input, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    // Releases the stream on each way out, including the throws in the loop.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, &inflateEnd);
    stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    QByteArray out;
    // Starts at four times the input but at least 16 KiB: 100 bytes of input get 16384. The cap is
    // limit + 1, because one spare byte is enough to tell a result of exactly `limit` from one
    // that is too large.
    qsizetype capacity = std::min<qsizetype>(std::max<qsizetype>(input.size() * 4, 16 * 1024), limit + 1);
    for (;;) {
        out.resize(capacity);
        // Taken anew each round: resize() keeps the bytes written so far but may move the buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = static_cast<uInt>(capacity - static_cast<qsizetype>(stream.total_out));
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            if (static_cast<qsizetype>(stream.total_out) > limit)
                throw std::runtime_error("inflated payload exceeds the limit");
            if (stream.avail_in != 0)
                throw std::runtime_error("data after the end of the deflate stream");
            out.truncate(static_cast<qsizetype>(stream.total_out));
            return out;
        }
        // Z_BUF_ERROR only says that no progress was possible; the tests below find out whether
        // input or room ran out.
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw std::runtime_error("invalid deflate data");
        if (stream.avail_out != 0) {
            // Inflate stopped with room to spare: the input ended mid-stream.
            throw std::runtime_error("truncated deflate data");
        }
        // The buffer of limit + 1 bytes is full, so the payload is too large. Otherwise the buffer
        // doubles, up to that cap.
        if (capacity > limit)
            throw std::runtime_error("inflated payload exceeds the limit");
        capacity = std::min(capacity * 2, limit + 1);
    }
}

QByteArray EnvelopeCodec::sealNow(const QByteArray& plaintext, const QString& label, const QByteArray& key) const
{
    requireKey(key);
    QByteArray deflated;
    bool compressed = false;
    if (plaintext.size() >= kCompressFrom && !looksIncompressible(plaintext)) {
        deflated = rawDeflate(plaintext);
        // Deflated data of equal size is not used, since it would save nothing and cost an inflate
        // on opening.
        compressed = deflated.size() < plaintext.size();
    }
    const QByteArray& payload = compressed ? deflated : plaintext;
    QByteArray out(kMinimumLength + payload.size(), Qt::Uninitialized);
    // The header must be complete before encryptInto(), because the associated data is built from
    // it.
    out[0] = static_cast<char>(kVersion);
    out[1] = static_cast<char>(compressed ? kFlagDeflated : 0);
    encryptInto(out, payload, envelopeAad(out.left(kHeaderLength), label), key);
    return out;
}

QByteArray EnvelopeCodec::openNow(const QByteArray& envelope, const QString& label, const QByteArray& key) const
{
    if (envelope.size() < kMinimumLength)
        badEnvelope(QStringLiteral("Encrypted envelope is too short"));
    const auto version = static_cast<unsigned char>(envelope.at(0));
    const auto flags = static_cast<unsigned char>(envelope.at(1));
    if (version != kVersion)
        badEnvelope(QStringLiteral("Unsupported envelope version %1").arg(version));
    // Flags are limited to zero or the deflate bit, so an envelope with an unknown feature is
    // refused instead of being read wrongly.
    if (flags > kFlagDeflated)
        badEnvelope(QStringLiteral("Unsupported envelope flags %1").arg(flags));
    requireKey(key);
    try {
        QByteArray plain = decrypt(envelope, envelopeAad(envelope.left(kHeaderLength), label), key);
        // The flag can be relied on here: it is part of the associated data, so a changed flag has
        // already failed the tag. Inflating after decryption also keeps unverified data away from
        // zlib.
        if (flags & kFlagDeflated)
            return rawInflate(plain, kInflateLimit);
        // Errors that already carry a code pass unchanged through the first handler below; a
        // failed tag or bad deflate data is wrapped with its cause.
        return plain;
    } catch (const EncryptionError&) {
        throw;
    } catch (...) {
        badEnvelope(QStringLiteral("Unable to decrypt or inflate envelope"), std::current_exception());
    }
}

QJsonValue EnvelopeCodec::openJsonNow(const QByteArray& envelope, const QString& label, const QByteArray& key) const
{
    const QByteArray plain = openNow(envelope, label, key);
    const auto value = parseJsonBytes(plain);
    if (!value) {
        // The envelope itself was authentic here, so this points to what the sender sealed, not to
        // a wrong key or label.
        badEnvelope(QStringLiteral("Decrypted payload is not valid JSON"),
                    std::make_exception_ptr(std::runtime_error("invalid UTF-8 JSON")));
    }
    return *value;
}

// There is no co_await inside, so the work runs without suspending, and a large payload occupies
// the calling thread. Errors reach the caller when it awaits the task.
QCoro::Task<QByteArray> EnvelopeCodec::seal(QByteArray plaintext, QString label, QByteArray key) const
{
    co_return sealNow(plaintext, label, key);
}

QCoro::Task<QByteArray> EnvelopeCodec::open(QByteArray envelope, QString label, QByteArray key) const
{
    co_return openNow(envelope, label, key);
}

QCoro::Task<QJsonValue> EnvelopeCodec::openJson(QByteArray envelope, QString label, QByteArray key) const
{
    co_return openJsonNow(envelope, label, key);
}

}  // namespace quillo
