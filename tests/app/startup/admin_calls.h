/*
 * Wraps a test server's admin routes in blocking calls, with each helper going through call and
 * reading its JSON answer.
 */
#pragma once

#include "lib/transport/http/http_client.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace quillo::testing {

// Plain calls to a reference server's test routes.
class AdminCalls {
public:
    explicit AdminCalls(QString url) : url_(std::move(url)) {}

    // Only a JSON object is sent as a body, so the default null value sends none. An answer
    // without readable JSON becomes null, which the helpers turn into an empty object.
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonValue& body = {})
    {
        HttpRequestOptions options = client_.newRequest(method, url_ + path);
        if (body.isObject())
            options.body = HttpBody::fromJson(body);
        const HttpResponse response = runTask(client_.fetch(options));
        return response.json().value_or(QJsonValue());
    }
    QJsonObject traffic() { return call("GET", QStringLiteral("/__admin/traffic")).toObject(); }
    // A missing "requests" entry gives an empty list.
    QStringList requests()
    {
        QStringList seen;
        for (const QJsonValue& entry : traffic().value("requests").toArray())
            seen << entry.toString();
        return seen;
    }
    // The chat world's seed (users, conversations, messages, ...).
    QJsonObject seed(const QJsonObject& world)
    {
        return call("POST", QStringLiteral("/__admin/chat/seed"), world).toObject();
    }

private:
    QString url_;
    HttpClient client_;
};

}  // namespace quillo::testing
