#pragma once

#include "lib/transport/http/http_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace quillo::testing {

// The reference server's test routes: canned answers and faults for one
// test scope, the scope's request log, and signed-in sessions. Calls block
// (they spin the event loop) and fail the test on an unexpected status.
class ServerAdmin {
public:
    ServerAdmin();

    QUrl url() const { return url_; }
    QString urlText() const { return url_.toString(QUrl::FullyEncoded); }
    // A fresh scope name; requests carry it in the x-test-scope header.
    static QString newScope();

    // One rule of lib/scopes.js; the scope is added when the rule has none.
    void addRule(const QString& scope, QJsonObject rule);
    // Shortcut: answer `method path` with status and body, `times` times.
    void respond(const QString& scope, const QString& method, const QString& path, int status,
                 const QJsonValue& body = QJsonValue(QJsonValue::Null), int times = 1);
    QJsonArray requests(const QString& scope);
    // The logged requests of the scope whose path is `path` (any method).
    QJsonArray requestsTo(const QString& scope, const QString& path);
    // { userId, accessToken, refreshToken, deviceId, ... } of a new session.
    QJsonObject createSession(const QJsonObject& options = {});
    void expireAccessToken(const QString& accessToken);
    void expireEncryptionSession(const QString& kid);

private:
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonValue& body = {});

    QUrl url_;
    HttpClient client_;
};

}  // namespace quillo::testing
