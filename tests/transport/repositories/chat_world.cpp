#include "tests/transport/repositories/chat_world.h"

#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

namespace quillo::testing {

ChatWorld::ChatWorld() : url_(referenceServerUrl().toString(QUrl::FullyEncoded)) {}

QJsonValue ChatWorld::call(const QByteArray& method, const QString& path, const QJsonValue& body)
{
    HttpRequestOptions options = client_.newRequest(method, url_ + path);
    if (!body.isUndefined() && !body.isNull())
        options.body = HttpBody::fromJson(body);
    try {
        const HttpResponse response = runTask(client_.fetch(options));
        return response.json().value_or(QJsonValue());
    } catch (const HttpError& error) {
        ADD_FAILURE() << "chat admin " << method.constData() << ' ' << path.toStdString() << " failed: " << error.what()
                      << ' ' << error.body().constData();
        return {};
    }
}

QJsonObject ChatWorld::seed(const QJsonObject& body)
{
    return call("POST", QStringLiteral("/__admin/chat/seed"), body).toObject();
}

QStringList ChatWorld::addUsers(const QStringList& displayNames)
{
    QJsonArray users;
    for (const QString& name : displayNames)
        users.append(QJsonObject{{QStringLiteral("displayName"), name}});
    QStringList ids;
    for (const QJsonValue& id :
         seed(QJsonObject{{QStringLiteral("users"), users}}).value(QStringLiteral("users")).toArray())
        ids.append(id.toString());
    return ids;
}

ChatWorld::Seeded ChatWorld::addConversation(const QJsonObject& spec)
{
    const QJsonObject answer = seed(QJsonObject{{QStringLiteral("conversations"), QJsonArray{spec}}});
    const QJsonObject first = answer.value(QStringLiteral("conversations")).toArray().at(0).toObject();
    Seeded seeded;
    seeded.id = first.value(QStringLiteral("id")).toString();
    for (const QJsonValue& id : first.value(QStringLiteral("messages")).toArray())
        seeded.messageIds.append(id.toString());
    return seeded;
}

QJsonObject ChatWorld::stored(const QString& conversationId)
{
    return call("GET", QStringLiteral("/__admin/chat/conversations/") + conversationId).toObject();
}

QJsonArray ChatWorld::storedMessages(const QString& conversationId)
{
    return stored(conversationId).value(QStringLiteral("messages")).toArray();
}

void ChatWorldTest::SetUp()
{
    PipelineTest::SetUp();
    me = world.addUsers({QStringLiteral("Me")}).value(0);
    signInAs(me);
    api = std::make_shared<HttpApiClient>(client);
}

void ChatWorldTest::signInAs(const QString& userId)
{
    const QJsonObject session = admin.createSession(QJsonObject{{QStringLiteral("userId"), userId}});
    for (const char* key : {"accessToken", "refreshToken", "deviceId"})
        storage.values.insert(QLatin1String(key), session.value(QLatin1String(key)).toString());
    storage.values.insert(QStringLiteral("userId"), userId);
}

QJsonObject textMessage(const QString& sender, const QString& content)
{
    return QJsonObject{{QStringLiteral("sender"), sender}, {QStringLiteral("content"), content}};
}

}  // namespace quillo::testing
