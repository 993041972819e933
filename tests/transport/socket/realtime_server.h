#pragma once

#include "lib/transport/socket/socket_io_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace quillo::testing {

// The realtime side of the reference server of the CTest fixture, as the
// socket tests drive it over the test namespace "/__admin": rules, emits to
// a user's sockets, floods, server-side disconnects, what it received. Its
// HTTP test routes are ServerAdmin's. Calls block while spinning the event
// loop.
class RealtimeServer {
public:
    RealtimeServer();
    ~RealtimeServer();

    // http://127.0.0.1:<port>: a keyring host, so sockets are sealed.
    QString sealedUrl() const;
    // http://localhost:<port>: no keys for the host, so sockets are plaintext.
    QString plaintextUrl() const;

    // One command of the realtime admin ("rule", "emit", "flood",
    // "kick", "log", "sockets"); the answer's object.
    QJsonObject admin(const QString& command, QJsonObject fields, int timeoutMs = 30000);
    // The same without waiting: `done` gets the answer later.
    void adminLater(const QString& command, QJsonObject fields, std::function<void(const QJsonObject&)> done);
    // The user's realtime log entries, only those of `type` when given.
    QJsonArray log(const QString& userId, const QString& type = {});
    // Sealed or plaintext events the server received from the user.
    QJsonArray events(const QString& userId, const QString& name = {});

private:
    QUrl url_;
    std::unique_ptr<SocketIoClient> admin_;
};

}  // namespace quillo::testing
