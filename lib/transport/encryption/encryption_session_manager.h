#pragma once

#include "lib/base/completer.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/encryption_protocol.h"
#include "lib/transport/encryption/encryption_session.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class HttpClient;

// Keeps one encryption session per server origin. The first caller for an
// origin runs the signed handshake; callers that arrive meanwhile wait for
// the same one. A session is used until 30 s before it expires; after that
// the next use makes a new one. Nothing renews sessions in the background.
class EncryptionSessionManager {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kRenewBeforeExpirySeconds = 30;

    // `plainClient` serves the handshake; without one the manager builds its
    // own (no base URL, 15 s time-outs, only the language step), so the
    // handshake is never sealed, never carries a token and is never retried.
    EncryptionSessionManager(EncryptionKeyring keyring, EncryptionProtocol protocol,
                             std::shared_ptr<HttpClient> plainClient = {}, Clock clock = {});
    ~EncryptionSessionManager();
    EncryptionSessionManager(const EncryptionSessionManager&) = delete;
    EncryptionSessionManager& operator=(const EncryptionSessionManager&) = delete;

    const EncryptionKeyring& keyring() const { return keyring_; }
    const EncryptionProtocol& protocol() const { return protocol_; }

    // None when the URL's host has no pinned keys. Throws EncryptionError
    // when a needed handshake fails (the failure is not cached).
    QCoro::Task<EncryptionSessionPtr> sessionFor(QUrl url);
    // The same for a base URL given as text; a text that is no URL gives none.
    QCoro::Task<EncryptionSessionPtr> sessionForBaseUrl(QString baseUrl);
    // Forgets the origin's cached session only when it still has this key id.
    void invalidate(const QUrl& url, const QString& kid);
    // Forgets every session and every handshake in flight; a caller already
    // waiting for a handshake still gets its result, which is not cached.
    void reset();

    // scheme://host, plus :port only when it is not the scheme's default.
    static QString originKey(const QUrl& url);

private:
    struct Flight {
        quint64 id = 0;
        Completer<EncryptionSessionPtr> result;
    };

    bool isFresh(const EncryptionSessionPtr& session) const;
    QCoro::Task<EncryptionSessionPtr> handshake(QUrl origin, EncryptionKeyring::KeyMap keys);

    EncryptionKeyring keyring_;
    EncryptionProtocol protocol_;
    std::shared_ptr<HttpClient> plainClient_;
    Clock clock_;
    QHash<QString, EncryptionSessionPtr> cache_;
    QHash<QString, Flight> inFlight_;
    quint64 nextFlightId_ = 0;
    quint64 generation_ = 0;
};

// Whether a value's text, upper-cased, names an expired or required
// encryption session (socket connect errors carry it that way).
bool isSessionExpiredCode(const QVariant& value);

}  // namespace quillo
