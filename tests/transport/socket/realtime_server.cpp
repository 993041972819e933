/*
 * Drives the reference server through one Socket.IO connection, opened in the constructor and used
 * for commands. admin() sends a command and waits for its acknowledgement, adminLater() hands the
 * answer to a callback instead, and log() and events() are filters on top of admin(). Problems
 * surface as non-fatal GoogleTest failures, so a test keeps running after one.
 */
#include "tests/transport/socket/realtime_server.h"

#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

namespace quillo::testing {

RealtimeServer::RealtimeServer() : url_(referenceServerUrl())
{
    EXPECT_TRUE(url_.isValid() && !url_.isEmpty()) << "no reference server";
    // Host and port stay those of the reference server; only the path changes, and it names the
    // namespace to join.
    QUrl adminUrl = url_;
    adminUrl.setPath(QStringLiteral("/__admin"));
    SocketIoOptions options;
    options.transports = {QStringLiteral("websocket")};
    admin_ = std::make_unique<SocketIoClient>(adminUrl, options);
    admin_->open();
    EXPECT_TRUE(waitUntil([this] { return admin_->isConnected(); })) << "no realtime admin";
}

RealtimeServer::~RealtimeServer() = default;

QString RealtimeServer::sealedUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(url_.port());
}

QString RealtimeServer::plaintextUrl() const
{
    return QStringLiteral("http://localhost:%1").arg(url_.port());
}

QJsonObject RealtimeServer::admin(const QString& command, QJsonObject fields, int timeoutMs)
{
    std::optional<QJsonObject> answer;
    admin_->sendWithAck(command, {QVariant::fromValue(fields)}, [&answer](const SocketIoArgs& args) {
        answer = QJsonObject::fromVariantMap(args.value(0).toMap());
    });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(timeoutMs)))
        << "no answer to " << command.toStdString();
    // After a time-out the caller gets an empty object, whose fields read as defaults such as 0 or
    // an empty array.
    if (!answer)
        return {};
    // A refusal by the server fails the test too, but its answer is still returned.
    EXPECT_TRUE(answer->value(QStringLiteral("ok")).toBool())
        << command.toStdString() << ": " << answer->value(QStringLiteral("error")).toString().toStdString();
    return *answer;
}

void RealtimeServer::adminLater(const QString& command, QJsonObject fields,
                                std::function<void(const QJsonObject&)> done)
{
    admin_->sendWithAck(command, {QVariant::fromValue(fields)},
                        [done](const SocketIoArgs& args) { done(QJsonObject::fromVariantMap(args.value(0).toMap())); });
}

QJsonArray RealtimeServer::log(const QString& userId, const QString& type)
{
    const QJsonArray all =
        admin(QStringLiteral("log"), {{QStringLiteral("userId"), userId}}).value(QStringLiteral("log")).toArray();
    // The server is asked for the user's whole log; the type is filtered here.
    if (type.isEmpty())
        return all;
    QJsonArray matching;
    for (const QJsonValue& entry : all) {
        if (entry.toObject().value(QStringLiteral("type")).toString() == type)
            matching.append(entry);
    }
    return matching;
}

QJsonArray RealtimeServer::events(const QString& userId, const QString& name)
{
    QJsonArray matching;
    for (const QJsonValue& entry : log(userId, QStringLiteral("event"))) {
        if (name.isEmpty() || entry.toObject().value(QStringLiteral("event")).toString() == name)
            matching.append(entry);
    }
    return matching;
}

}  // namespace quillo::testing
