#pragma once

#include "lib/transport/api/api_client.h"
#include "tests/transport/support/pipeline_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillo::testing {

// The reference server's chat world as the tests seed and inspect it,
// through ServerAdmin. Every test seeds users of its own, so tests that run
// side by side never share data. Calls block and fail the test on an error.
class ChatWorld {
public:
    // New users with these display names; their ids in order.
    QStringList addUsers(const QStringList& displayNames);
    // The seed answer of lib/chat_store.js's admin route.
    QJsonObject seed(const QJsonObject& body);
    // One conversation: its id and its seeded message ids.
    struct Seeded {
        QString id;
        QStringList messageIds;
    };
    Seeded addConversation(const QJsonObject& spec);
    // The stored conversation with every message and how it arrived.
    QJsonObject stored(const QString& conversationId);
    QJsonArray storedMessages(const QString& conversationId);

private:
    ServerAdmin admin_;
};

// The shared pipeline against the reference server, signed in as a seeded
// user `me` (display name "Me"), with the REST client over it.
class ChatWorldTest : public PipelineTest {
protected:
    void SetUp() override;
    // Signs in as another seeded user (the stored tokens change).
    void signInAs(const QString& userId);

    ChatWorld world;
    QString me;
    std::shared_ptr<ApiClient> api;
};

QJsonObject textMessage(const QString& sender, const QString& content);

}  // namespace quillo::testing
