/*
 * Agrees on a pair of AES keys with a server origin through a signed X25519 exchange and keeps the
 * result for reuse. A call for a session is answered from the cache, joins a handshake that is
 * already running, or starts one. The handshake posts a fresh public key, checks the answer's
 * Ed25519 signature against a pinned key and derives both keys with HKDF. Calls overlap at each
 * co_await and share the cache, the in-flight table and the generation counter, so the state is
 * compared again after the wait. The members are used without a lock, so calls to one manager must
 * not run in parallel threads.
 */
#include "lib/transport/encryption/encryption_session_manager.h"

#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/openssl_library.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"

#include <QJsonObject>
#include <QStringList>

#include <array>
#include <memory>

namespace quillo {

namespace {

const QString kHandshakeFailed = QString::fromLatin1(enc_code::kHandshakeFailed);

// Being noreturn, it lets callers such as ssl() end in a catch block without a return value. The
// cause travels inside the new exception.
[[noreturn]] void handshakeFailed(const QString& message, std::exception_ptr cause = {})
{
    throw EncryptionError(kHandshakeFailed, message, std::move(cause));
}

// libcrypto's functions; a library that cannot be opened fails the handshake.
const OpenSslFunctions& ssl()
{
    try {
        return openSsl();
    } catch (const LibraryUnavailableError&) {
        handshakeFailed(QStringLiteral("Unable to load libcrypto"), std::current_exception());
    }
}

// Frees through the same function table that made the key. unique_ptr skips the deleter for null,
// so a failed creation needs no cleanup of its own.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { ssl().EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct PkeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { ssl().EVP_PKEY_CTX_free(context); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { ssl().EVP_MD_CTX_free(context); }
};
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { ssl().EVP_KDF_free(kdf); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { ssl().EVP_KDF_CTX_free(context); }
};

const auto* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

// The ephemeral X25519 key of one handshake; its secret is wiped when it goes.
class EphemeralKey {
public:
    EphemeralKey()
    {
        // Any 32 random bytes will do as a private key, because X25519 itself fixes the bits that
        // must have set values.
        if (ssl().RAND_priv_bytes(secret_.data(), static_cast<int>(secret_.size())) != 1)
            handshakeFailed(QStringLiteral("Unable to generate an X25519 client key"));
        key_.reset(ssl().EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret_.data(), secret_.size()));
        // Goes in as the buffer's size and comes back as the number of bytes written, which is why
        // it is compared with 32 again below.
        size_t length = 32;
        publicKey_.resize(32);
        if (!key_ ||
            ssl().EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(publicKey_.data()),
                                              &length) != 1 ||
            length != 32) {
            handshakeFailed(QStringLiteral("Unable to generate an X25519 client key"));
        }
    }
    ~EphemeralKey() { ssl().OPENSSL_cleanse(secret_.data(), secret_.size()); }
    // A copy would leave a second secret in memory with its own lifetime.
    EphemeralKey(const EphemeralKey&) = delete;
    EphemeralKey& operator=(const EphemeralKey&) = delete;

    const QByteArray& publicKey() const { return publicKey_; }

    // Empty when the peer key is unusable (OpenSSL refuses low-order points).
    QByteArray sharedSecret(const QByteArray& peerPublic) const
    {
        // A peer key of the wrong length gives null here and so ends in the empty result below.
        Pkey peer(ssl().EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublic),
                                                    static_cast<size_t>(peerPublic.size())));
        std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree> context(ssl().EVP_PKEY_CTX_new(key_.get(), nullptr));
        size_t length = 0;
        // The order is fixed: init, then the peer, then derive. This derive call has no output
        // buffer and only asks for the size needed.
        if (!peer || !context || ssl().EVP_PKEY_derive_init(context.get()) != 1 ||
            ssl().EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1 ||
            ssl().EVP_PKEY_derive(context.get(), nullptr, &length) != 1) {
            return {};
        }
        QByteArray secret(static_cast<qsizetype>(length), Qt::Uninitialized);
        if (ssl().EVP_PKEY_derive(context.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) != 1)
            return {};
        secret.truncate(static_cast<qsizetype>(length));
        return secret;
    }

private:
    std::array<unsigned char, 32> secret_{};
    Pkey key_;
    QByteArray publicKey_;
};

// Ed25519 hashes the message itself, so no digest is named and the whole message goes in with one
// call. A key that cannot be loaded counts as a failed verification, not as a separate error.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    Pkey key(ssl().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey),
                                               static_cast<size_t>(publicKey.size())));
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(ssl().EVP_MD_CTX_new());
    if (!key || !context || ssl().EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a valid signature; a mismatch and an internal error both have other values, so
    // testing for non-zero would not do.
    return ssl().EVP_DigestVerify(context.get(), bytes(signature), static_cast<size_t>(signature.size()),
                                  bytes(message), static_cast<size_t>(message.size())) == 1;
}

// RFC 5869 with SHA-256; empty on failure.
QByteArray hkdfSha256(const QByteArray& secret, const QByteArray& salt, const QByteArray& info, int length)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(ssl().EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return {};
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(ssl().EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        return {};
    char digest[] = "SHA256";
    // The parameters hold plain pointers to these buffers, so the copies must live until the
    // derive call is done. Calling data() detaches each copy from the caller's array, so the wipe
    // below does not zero the caller's secret.
    QByteArray secretCopy = secret;
    QByteArray saltCopy = salt;
    QByteArray infoCopy = info;
    const OSSL_PARAM params[] = {
        ssl().OSSL_PARAM_construct_utf8_string("digest", digest, 0),
        ssl().OSSL_PARAM_construct_octet_string("key", secretCopy.data(), static_cast<size_t>(secretCopy.size())),
        ssl().OSSL_PARAM_construct_octet_string("salt", saltCopy.data(), static_cast<size_t>(saltCopy.size())),
        ssl().OSSL_PARAM_construct_octet_string("info", infoCopy.data(), static_cast<size_t>(infoCopy.size())),
        ssl().OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, Qt::Uninitialized);
    const bool ok = ssl().EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char*>(out.data()),
                                         static_cast<size_t>(out.size()), params) == 1;
    // Wiped before the outcome is looked at, so a failed derivation clears the copy too.
    ssl().OPENSSL_cleanse(secretCopy.data(), static_cast<size_t>(secretCopy.size()));
    return ok ? out : QByteArray();
}

// A required answer field: a text that is not blank, used as received.
QString requiredField(const QJsonObject& body, const QString& field)
{
    // An absent field reads as an undefined value, which is no string, so it fails like a null or
    // a number.
    const QJsonValue value = body.value(field);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        handshakeFailed(QStringLiteral("Handshake response is missing ") + field);
    // Returned untrimmed: the signature covers the exact characters the server sent.
    return value.toString();
}

// Decodes strictly and checks the length, so a 64-byte signature that arrives with 63 bytes is
// refused here. Both faults give the same message; the attached cause tells them apart.
QByteArray decodeField(const QString& field, const QString& text, qsizetype expected)
{
    // Without the abort option Qt would skip illegal characters. Characters outside Latin-1 become
    // '?', which is not in the Base64 alphabet and is refused as well.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    std::exception_ptr cause;
    if (!decoded) {
        cause = std::make_exception_ptr(EncryptionFormatError(field + QStringLiteral(" is not valid base64")));
    } else if (decoded.decoded.size() != expected) {
        cause = std::make_exception_ptr(
            EncryptionFormatError(QStringLiteral("%1 has %2 bytes").arg(field).arg(decoded.decoded.size())));
    }
    if (cause)
        handshakeFailed(QStringLiteral("Handshake response contains an invalid ") + field, cause);
    return decoded.decoded;
}

// Tries the form with milliseconds first, then the one without. It throws when neither fits, so no
// session is made with an invalid expiry.
QDateTime parseExpiry(const QString& text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        handshakeFailed(QStringLiteral("Invalid handshake expiry"),
                        std::make_exception_ptr(EncryptionFormatError(QStringLiteral("Invalid date: ") + text)));
    }
    return parsed.toUTC();
}

// A body field as text: a text as it is, a number in decimal; else empty.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // 17 significant digits keep every double distinct, while a whole number stays plain: 4001
    // gives "4001".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return {};
}

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    // QUrl::port() also uses -1 for "no port", so with an unknown scheme any explicit port differs
    // from this and is kept.
    return -1;
}

// Drops path, query and user info, and lower-cases scheme and host. An https URL with port 443
// gives the same origin as one without a port, while port 8443 stays part of it.
QUrl originUrl(const QUrl& url)
{
    QUrl origin;
    const QString scheme = url.scheme().toLower();
    origin.setScheme(scheme);
    origin.setHost(url.host().toLower());
    if (url.port() != -1 && url.port() != defaultPort(scheme))
        origin.setPort(url.port());
    return origin;
}

std::shared_ptr<HttpClient> makePlainClient()
{
    auto client = std::make_shared<HttpClient>();
    client->addInterceptor(std::make_shared<LanguageInterceptor>());
    return client;
}

}  // namespace

// A null client and an empty clock are replaced here, so the other methods use both without
// testing them.
EncryptionSessionManager::EncryptionSessionManager(EncryptionKeyring keyring, EncryptionProtocol protocol,
                                                   std::shared_ptr<HttpClient> plainClient, Clock clock)
    : keyring_(std::move(keyring)), protocol_(std::move(protocol)),
      plainClient_(plainClient ? std::move(plainClient) : makePlainClient()),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

EncryptionSessionManager::~EncryptionSessionManager() = default;

QString EncryptionSessionManager::originKey(const QUrl& url)
{
    return originUrl(url).toString(QUrl::FullyEncoded);
}

// With an expiry of 12:00:00 a session is fresh up to, but not including, 11:59:30. A null session
// is not fresh, which covers a cache miss.
bool EncryptionSessionManager::isFresh(const EncryptionSessionPtr& session) const
{
    return session && clock_() < session->expiresAt.addSecs(-kRenewBeforeExpirySeconds);
}

// The URL is taken by value because the coroutine may still need it after the caller's own object
// is gone.
QCoro::Task<EncryptionSessionPtr> EncryptionSessionManager::sessionFor(QUrl url)
{
    if (!keyring_.hasKeysFor(url))
        co_return EncryptionSessionPtr{};
    const QString key = originKey(url);
    if (const auto cached = cache_.value(key); isFresh(cached))
        co_return cached;
    cache_.remove(key);
    // There is no co_await between this lookup and the insert below, so a second caller cannot
    // slip in and start another handshake for the same origin.
    if (inFlight_.contains(key)) {
        auto running = inFlight_.value(key).result.future();
        co_return co_await std::move(running);
    }

    Flight flight{++nextFlightId_, {}};
    inFlight_.insert(key, flight);
    // Remembered before the wait, so that a reset() during the handshake shows up as a difference
    // afterwards.
    const quint64 generation = generation_;
    const QUrl origin = originUrl(url);
    const EncryptionKeyring::KeyMap keys = keyring_.keysForHost(url.host());
    EncryptionSessionPtr session;
    std::exception_ptr failure;
    // The exception is held back, not let through, because the in-flight entry must go and the
    // waiting callers must be told first. An entry left behind would make later callers wait on a
    // finished handshake.
    try {
        session = co_await handshake(origin, keys);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a reset() the entry may belong to a newer handshake. If flight 1 is running, reset()
    // clears the table and flight 2 starts for the same key, then flight 1 finds id 2 here and
    // leaves that entry alone.
    if (inFlight_.contains(key) && inFlight_.value(key).id == flight.id)
        inFlight_.remove(key);
    if (failure) {
        flight.result.completeError(failure);
        std::rethrow_exception(failure);
    }
    // A session made before a reset belongs to an endpoint that was left.
    if (generation == generation_)
        cache_.insert(key, session);
    // Completed once the table and the cache are up to date, so a waiter that resumes sees their
    // final state.
    flight.result.complete(session);
    co_return session;
}

QCoro::Task<EncryptionSessionPtr> EncryptionSessionManager::sessionForBaseUrl(QString baseUrl)
{
    const QUrl url(baseUrl.trimmed(), QUrl::TolerantMode);
    // A text such as "host/path" parses as a valid relative URL, so scheme and host are tested
    // separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return EncryptionSessionPtr{};
    co_return co_await sessionFor(url);
}

// The key id guards a newer session. If two requests sealed under k1 are both refused, the first
// call drops k1 and a handshake may cache k2; the second call, still naming k1, then leaves k2 in
// place.
void EncryptionSessionManager::invalidate(const QUrl& url, const QString& kid)
{
    const QString key = originKey(url);
    const auto cached = cache_.value(key);
    if (cached && cached->kid == kid)
        cache_.remove(key);
}

// Clearing the in-flight table makes the next caller start its own handshake, and the new
// generation stops those still running from filling the cache.
void EncryptionSessionManager::reset()
{
    cache_.clear();
    inFlight_.clear();
    ++generation_;
}

// Runs one exchange and returns a session only after the signature, the key agreement, the
// derivation and the expiry have all succeeded; each failed step throws. Caching is left to
// sessionFor().
QCoro::Task<EncryptionSessionPtr> EncryptionSessionManager::handshake(QUrl origin, EncryptionKeyring::KeyMap keys)
{
    // Lives in the coroutine frame across the network wait and is destroyed, with its secret
    // wiped, on success and on failure.
    const EphemeralKey clientKey;
    const QString clientPub = QString::fromLatin1(clientKey.publicKey().toBase64());

    HttpRequestOptions request =
        plainClient_->newRequest("POST", origin.toString(QUrl::FullyEncoded) + QStringLiteral("/api/crypto/handshake"));
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.body = HttpBody::fromJson(QJsonObject{{QStringLiteral("v"), 1}, {QStringLiteral("clientPub"), clientPub}});
    // Accepts each status, so that an error answer arrives as a response and its code and message
    // can be read below.
    request.validateStatus = [](int) { return true; };

    HttpResponse response;
    std::exception_ptr unreachable;
    try {
        response = co_await plainClient_->fetch(request);
    } catch (...) {
        unreachable = std::current_exception();
    }
    if (unreachable)
        handshakeFailed(QStringLiteral("Unable to reach the encryption handshake endpoint"), unreachable);

    const std::optional<QJsonValue> data = response.json();
    // Anything but an object becomes an empty one, so the error branch can look up fields without
    // further tests.
    const QJsonObject body = data && data->isObject() ? data->toObject() : QJsonObject();
    // The server's own code and message win. A 503 with an HTML body has neither, so it gives the
    // general handshake code and "Encryption handshake failed with HTTP 503".
    if (response.statusCode != 200) {
        QString code = textOf(body.value(QStringLiteral("code")));
        QString message = textOf(body.value(QStringLiteral("message")));
        if (code.isEmpty())
            code = kHandshakeFailed;
        if (message.isEmpty())
            message = QStringLiteral("Encryption handshake failed with HTTP %1").arg(response.statusCode);
        throw EncryptionError(code, message);
    }
    if (!data || !data->isObject())
        handshakeFailed(QStringLiteral("Encryption handshake returned an invalid response"));

    const QString kid = requiredField(body, QStringLiteral("kid"));
    const QString serverPub = requiredField(body, QStringLiteral("serverPub"));
    const QString expiresAt = requiredField(body, QStringLiteral("expiresAt"));
    const QString signKeyId = requiredField(body, QStringLiteral("signKeyId"));
    const QString sig = requiredField(body, QStringLiteral("sig"));

    // The answer may only choose among the keys pinned for this host; it cannot bring its own.
    if (!keys.contains(signKeyId)) {
        throw EncryptionError(QString::fromLatin1(enc_code::kUnknownSigningKey),
                              QStringLiteral("Server selected unknown signing key ") + signKeyId);
    }
    const QByteArray pinned = QByteArray::fromBase64(keys.value(signKeyId).toLatin1());
    const QByteArray serverPublic = decodeField(QStringLiteral("serverPub"), serverPub, 32);
    const QByteArray signature = decodeField(QStringLiteral("sig"), sig, 64);

    // The server signed exactly this text, so the fields go in as received, in this order, not
    // decoded and encoded again. Including clientPub ties the signature to this handshake: an
    // answer recorded for another client key does not verify.
    const QByteArray context =
        QStringList{protocol_.handshakeLabel, clientPub, serverPub, kid, expiresAt}.join(u'|').toUtf8();
    // Checked before the server's key is used and before the expiry is parsed, so no unsigned
    // value reaches the session.
    if (!verifyEd25519(pinned, context, signature)) {
        throw EncryptionError(QString::fromLatin1(enc_code::kBadSignature),
                              QStringLiteral("Handshake signature verification failed"));
    }

    const QByteArray shared = clientKey.sharedSecret(serverPublic);
    if (shared.isEmpty())
        handshakeFailed(QStringLiteral("Handshake response contains an invalid serverPub"));
    // The salt is the client's public key followed by the server's, as raw bytes. The server must
    // use the same order, or the two sides derive different keys.
    const QByteArray derived =
        hkdfSha256(shared, clientKey.publicKey() + serverPublic, protocol_.handshakeLabel.toUtf8(), 64);
    if (derived.size() != 64)
        handshakeFailed(QStringLiteral("HKDF returned an unexpected key length"));

    auto session = std::make_shared<EncryptionSession>();
    session->kid = kid;
    session->expiresAt = parseExpiry(expiresAt);
    // Bytes 0 to 31 serve server-to-client traffic and bytes 32 to 63 the other way. Swapping the
    // halves would make each side open with the wrong key.
    session->serverToClientKey = derived.left(32);
    session->clientToServerKey = derived.mid(32, 32);
    co_return session;
}

// Searches inside the text, so "connect failed: enc_key_expired" matches too. A value with no text
// form gives an empty string and false.
bool isSessionExpiredCode(const QVariant& value)
{
    const QString text = value.toString().toUpper();
    return text.contains(QLatin1String("ENC_KEY_EXPIRED")) || text.contains(QLatin1String("ENC_REQUIRED"));
}

}  // namespace quillo
