/*
 * Runs call tests between clients of a test server and records the call events that each connected
 * socket receives. SetUp makes a direct conversation and a call repository for each of the two
 * base clients, but a socket opens only when a test calls connect, which also starts that client's
 * event log. Requests under /__admin let a test shorten a ring time-out or count what the server
 * received within the test's scope. TearDown goes in a fixed order: logs, sockets of added
 * clients, the base fixture, then the added clients themselves.
 */
#include "tests/calls/calls_server_fixture.h"

#include "lib/transport/socket/socket_service.h"
#include "tests/support/run_task.h"

#include <QUrlQuery>

namespace quillo::testing {

// The listeners capture `this`, so a log must stay at one address while it listens; `context_` is
// the object they are tied to. Events outside this table are not recorded.
CallEventLog::CallEventLog(SocketService& socket)
{
    using Stream = void (SocketService::*)(const QJsonObject&);
    const std::pair<const char*, Stream> streams[] = {
        {"call:incoming", &SocketService::callIncomingStream},
        {"call:participant-joined", &SocketService::callJoinedStream},
        {"call:participant-invited", &SocketService::callInvitedStream},
        {"call:participant-left", &SocketService::callLeftStream},
        {"call:participant-rejected", &SocketService::callRejectedStream},
        {"call:ended", &SocketService::callEndedStream},
        {"call:connected", &SocketService::callConnectedStream},
        {"call:offer", &SocketService::callOfferStream},
        {"call:media-state", &SocketService::callMediaStateStream},
    };
    for (const auto& [name, stream] : streams) {
        // Captured by value, because the listener runs long after the loop has ended.
        const QString event = QString::fromLatin1(name);
        socket.listen(stream, &context_, [this, event](const QJsonObject& payload) {
            events.append({event, payload});
        });
    }
}

// Copies the matching payloads in order of arrival; an event that never came gives an empty list.
QList<QJsonObject> CallEventLog::of(const QString& event) const
{
    QList<QJsonObject> found;
    for (const auto& [name, payload] : events) {
        if (name == event)
            found.append(payload);
    }
    return found;
}

void CallsServerTest::SetUp()
{
    // Must come first: the lines below use the clients it creates.
    TwoClientChatTest::SetUp();
    conversationId = addDirectConversation();
    aliceCalls = callsOf(*alice);
    bobCalls = callsOf(*bob);
}

void CallsServerTest::TearDown()
{
    logs.clear();
    for (auto& client : extraClients)
        client->socket->reset();
    TwoClientChatTest::TearDown();
    extraClients.clear();
}

// Recording starts only after the connection is made. The returned reference stays valid when
// later calls grow `logs`, because each log has its own allocation.
CallEventLog& CallsServerTest::connect(ChatClient& client)
{
    const QString token = client.storage.values.value(QStringLiteral("accessToken"));
    runTask(client.socket->connect(token, admin.urlText()), std::chrono::seconds(20));
    logs.push_back(std::make_unique<CallEventLog>(*client.socket));
    return *logs.back();
}

std::shared_ptr<CallRepository> CallsServerTest::callsOf(ChatClient& client) const
{
    return std::make_shared<CallRepository>(client.api);
}

ChatClient& CallsServerTest::addClient(const QString& userId)
{
    extraClients.push_back(std::make_unique<ChatClient>(admin, scope, userId, &clock));
    return *extraClients.back();
}

void CallsServerTest::setRingTimeout(const QString& callId, int ms)
{
    admin.call("POST", QStringLiteral("/__admin/calls/") + callId + QStringLiteral("/ring-timeout"),
               QJsonObject{{QStringLiteral("ms"), ms}});
}

void CallsServerTest::watchRequests(const QString& method, const QString& pathPrefix)
{
    admin.call("POST", QStringLiteral("/__admin/in-flight"),
               QJsonObject{{QStringLiteral("scope"), scope},
                           {QStringLiteral("method"), method},
                           {QStringLiteral("pathPrefix"), pathPrefix}});
}

// Uses the same scope as watchRequests. A reply without a number under "total" reads as 0.
int CallsServerTest::watchedRequests()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("scope"), scope);
    return admin.call("GET", QStringLiteral("/__admin/in-flight?") + query.toString(QUrl::FullyEncoded))
        .toObject()
        .value(QStringLiteral("total"))
        .toInt();
}

}  // namespace quillo::testing
