#pragma once

#include "lib/calls/call_repository.h"
#include "tests/chat/chat_clients.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace quillo::testing {

// The call events one client's socket received, in order, by wire name.
class CallEventLog {
public:
    explicit CallEventLog(SocketService& socket);
    QList<QJsonObject> of(const QString& event) const;
    int count(const QString& event) const { return int(of(event).size()); }

    QList<QPair<QString, QJsonObject>> events;

private:
    QObject context_;
};

// Two users with a direct chat, Alice calling Bob, each with a client of
// their own on the sealed transport and a calls facade over it.
class CallsServerTest : public TwoClientChatTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects the client's socket; the log of its call events.
    CallEventLog& connect(ChatClient& client);
    std::shared_ptr<CallRepository> callsOf(ChatClient& client) const;
    // A third client: another user, or another device of a user.
    ChatClient& addClient(const QString& userId);
    // The call's ring time-out starts again, `ms` from now.
    void setRingTimeout(const QString& callId, int ms);
    // How many `method` requests under `pathPrefix` the server received
    // since watchRequests.
    void watchRequests(const QString& method, const QString& pathPrefix);
    int watchedRequests();

    QString conversationId;
    std::shared_ptr<CallRepository> aliceCalls;
    std::shared_ptr<CallRepository> bobCalls;
    std::vector<std::unique_ptr<ChatClient>> extraClients;
    std::vector<std::unique_ptr<CallEventLog>> logs;
};

}  // namespace quillo::testing
