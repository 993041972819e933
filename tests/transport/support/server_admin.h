#pragma once

#include "lib/transport/http/http_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quillo::testing {

// The reference server's test routes (/__admin/...), the one client of them
// every test uses: canned answers and faults for one test scope, the scope's
// request log, signed-in sessions and expiries, the chat world, and the
// whole server's traffic. Calls block (they spin the event loop) and fail the
// test on an unexpected status.
class ServerAdmin {
public:
    // The reference server of the CTest fixture.
    ServerAdmin();
    // Another reference server, such as one a test runs for itself.
    explicit ServerAdmin(QUrl url);

    QUrl url() const { return url_; }
    QString urlText() const { return url_.toString(QUrl::FullyEncoded); }
    // A fresh scope name; requests carry it in the x-test-scope header.
    static QString newScope();

    // One call of a test route; its JSON answer (none for an empty one).
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonValue& body = {});

    // One rule of lib/scopes.js; the scope is added when the rule has none.
    void addRule(const QString& scope, QJsonObject rule);
    // Shortcut: answer `method path` with status and body, `times` times.
    void respond(const QString& scope, const QString& method, const QString& path, int status,
                 const QJsonValue& body = QJsonValue(QJsonValue::Null), int times = 1);
    QJsonArray requests(const QString& scope);
    // The logged requests of the scope whose path is `path` (any method).
    QJsonArray requestsTo(const QString& scope, const QString& path);

    // { user: { id, ... }, accessToken, refreshToken, deviceId, ... } of a new session.
    QJsonObject createSession(const QJsonObject& options = {});
    void expireAccessToken(const QString& accessToken);
    // An account that signs in with the phone number and the password; its user id.
    QString createAccount(const QString& country, const QString& phoneNumber, const QString& password);
    // The scope's sign-in modes (lib/sign_in.js): { login?, countries?, invalidMessage? }.
    void setSignInModes(const QString& scope, QJsonObject modes);
    void expireEncryptionSession(const QString& kid);
    // What the directory host answers the scope for a code from now on: a
    // document of the test's own, or one of the modes of lib/directory.js
    // ("status-400", "status-404", "status-500", "status-500-message",
    // "rate-limited", "list", "non-text-name").
    void setDirectoryDocument(const QString& scope, const QString& code, const QJsonValue& document);
    void setDirectoryMode(const QString& scope, const QString& code, const QString& mode);

    // The chat world (lib/chat_store.js): users, conversations, messages, ...;
    // the answer gives the ids of what was made.
    QJsonObject seedChat(const QJsonObject& world);
    // A stored conversation with every message and how it arrived.
    QJsonObject storedConversation(const QString& conversationId);

    // Everything the whole server received since resetTraffic(), REST and
    // socket alike: { count, upgrades, requests: ["GET /api/me", ...] }. Not
    // scoped, so only a server of the test's own tells anything by it.
    void resetTraffic();
    QJsonObject traffic();
    QStringList trafficRequests();
    // What the directory host received since resetTraffic(): ["GET /t/demo.json", ...].
    QStringList directoryTraffic();

private:
    QUrl url_;
    HttpClient client_;
};

}  // namespace quillo::testing
