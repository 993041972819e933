/*
 * Seeds and reads the reference server's chat data through the admin interface, and prepares a
 * signed-in client for tests. Users and conversations both go through one seed call, whose JSON
 * answer yields the new ids. The fixture's setup runs in a fixed order: pipeline first, then a
 * seeded user, then that user's session in storage, and last the REST client over the shared
 * pipeline client.
 */
#include "tests/transport/repositories/chat_world.h"

namespace quillo::testing {

QJsonObject ChatWorld::seed(const QJsonObject& body)
{
    return admin_.seedChat(body);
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
    // The route takes a list of conversations, so the one spec goes in as an array of one and its
    // answer is read back at index 0.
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
    return admin_.storedConversation(conversationId);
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
    // Signing in again overwrites the same four storage keys, while client and api stay the same
    // objects.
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
