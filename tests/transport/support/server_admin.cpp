/*
 * Turns test helpers into blocking HTTP requests to the reference server's admin routes. The
 * requests all go through call(), which appends the path to the base URL, runs the fetch to its
 * end and returns the JSON, so a helper only shapes a body and picks fields from the answer. A
 * failed request is recorded as a test failure and reads as null, which the helpers pass on as an
 * empty object, array or string.
 */
#include "tests/transport/support/server_admin.h"

#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace quillo::testing {

ServerAdmin::ServerAdmin() : url_(referenceServerUrl()) {}

ServerAdmin::ServerAdmin(QUrl url) : url_(std::move(url)) {}

QString ServerAdmin::newScope()
{
    // A random UUID keeps tests that share one server out of each other's rules and logs.
    return QStringLiteral("scope-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonValue ServerAdmin::call(const QByteArray& method, const QString& path, const QJsonValue& body)
{
    HttpRequestOptions options = client_.newRequest(method, urlText() + path);
    // The default argument is a JSON null, so a call without a body sends none; for the same
    // reason a literal null cannot be sent as one.
    if (!body.isUndefined() && !body.isNull())
        options.body = HttpBody::fromJson(body);
    try {
        const HttpResponse response = runTask(client_.fetch(options));
        // An answer without a JSON value becomes null, and toObject() in the callers makes an
        // empty object of it.
        return response.json().value_or(QJsonValue());
    } catch (const HttpError& error) {
        // ADD_FAILURE does not stop the test, so the caller goes on with the null returned below.
        // Exceptions other than HttpError leave this method.
        ADD_FAILURE() << "admin " << method.constData() << ' ' << path.toStdString() << " failed: " << error.what()
                      << ' ' << error.body().constData();
        return {};
    }
}

void ServerAdmin::addRule(const QString& scope, QJsonObject rule)
{
    // A scope already in the rule wins over the argument.
    if (!rule.contains(QStringLiteral("scope")))
        rule.insert(QStringLiteral("scope"), scope);
    call("POST", QStringLiteral("/__admin/rules"), rule);
}

void ServerAdmin::respond(const QString& scope, const QString& method, const QString& path, int status,
                          const QJsonValue& body, int times)
{
    // The fields to match stand at the top level and the answer is nested under "respond". No
    // scope is set here, so addRule() adds it.
    addRule(scope, QJsonObject{{QStringLiteral("method"), method},
                               {QStringLiteral("path"), path},
                               {QStringLiteral("times"), times},
                               {QStringLiteral("respond"),
                                QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}}}});
}

QJsonArray ServerAdmin::requests(const QString& scope)
{
    // Encoding keeps a character such as "&" in the scope from ending the query value early; the
    // encoded form is plain ASCII, so Latin-1 loses nothing.
    const QString path =
        QStringLiteral("/__admin/requests?scope=") + QString::fromLatin1(QUrl::toPercentEncoding(scope));
    return call("GET", path).toObject().value(QStringLiteral("requests")).toArray();
}

QJsonArray ServerAdmin::requestsTo(const QString& scope, const QString& path)
{
    QJsonArray matching;
    for (const QJsonValue& entry : requests(scope)) {
        // The whole path must be equal: asking for "/api/wallet" leaves out
        // "/api/wallet/transfers". The order of the log is kept.
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            matching.append(entry);
    }
    return matching;
}

QJsonObject ServerAdmin::createSession(const QJsonObject& options)
{
    return call("POST", QStringLiteral("/__admin/sessions"), options).toObject();
}

QString ServerAdmin::createAccount(const QString& country, const QString& phoneNumber, const QString& password)
{
    const QJsonObject account{{QStringLiteral("country"), country},
                              {QStringLiteral("phoneNumber"), phoneNumber},
                              {QStringLiteral("password"), password}};
    return call("POST", QStringLiteral("/__admin/accounts"), account)
        .toObject()
        .value(QStringLiteral("userId"))
        .toString();
}

void ServerAdmin::setSignInModes(const QString& scope, QJsonObject modes)
{
    // Unlike in addRule(), the argument replaces a scope the modes already carry.
    modes.insert(QStringLiteral("scope"), scope);
    call("POST", QStringLiteral("/__admin/sign-in-modes"), modes);
}

void ServerAdmin::expireAccessToken(const QString& accessToken)
{
    call("POST", QStringLiteral("/__admin/expire-access-token"),
         QJsonObject{{QStringLiteral("accessToken"), accessToken}});
}

void ServerAdmin::expireEncryptionSession(const QString& kid)
{
    call("POST", QStringLiteral("/__admin/expire-encryption-session"), QJsonObject{{QStringLiteral("kid"), kid}});
}

void ServerAdmin::setDirectoryDocument(const QString& scope, const QString& code, const QJsonValue& document)
{
    call("POST", QStringLiteral("/__admin/directory"),
         QJsonObject{
             {QStringLiteral("scope"), scope}, {QStringLiteral("code"), code}, {QStringLiteral("document"), document}});
}

void ServerAdmin::setDirectoryMode(const QString& scope, const QString& code, const QString& mode)
{
    // The same route as for a document; the key "mode" in place of "document" tells the two apart.
    call("POST", QStringLiteral("/__admin/directory"),
         QJsonObject{{QStringLiteral("scope"), scope}, {QStringLiteral("code"), code}, {QStringLiteral("mode"), mode}});
}

QJsonObject ServerAdmin::seedChat(const QJsonObject& world)
{
    return call("POST", QStringLiteral("/__admin/chat/seed"), world).toObject();
}

QJsonObject ServerAdmin::storedConversation(const QString& conversationId)
{
    return call("GET", QStringLiteral("/__admin/chat/conversations/") + conversationId).toObject();
}

void ServerAdmin::resetTraffic()
{
    call("POST", QStringLiteral("/__admin/traffic/reset"));
}

QJsonObject ServerAdmin::traffic()
{
    return call("GET", QStringLiteral("/__admin/traffic")).toObject();
}

QStringList ServerAdmin::trafficRequests()
{
    QStringList seen;
    // toArray() returns the array by value, so it lives through the loop although the object it
    // came from is gone.
    for (const QJsonValue& entry : traffic().value(QStringLiteral("requests")).toArray())
        seen << entry.toString();
    return seen;
}

QStringList ServerAdmin::directoryTraffic()
{
    QStringList seen;
    for (const QJsonValue& entry : traffic().value(QStringLiteral("directory")).toArray())
        seen << entry.toString();
    return seen;
}

}  // namespace quillo::testing
