/*
 * Gives contacts tests their services and view models for two chat clients, and the means to steer
 * the test server. of() builds one set of repositories per client on first use, and view models
 * made for that client share it. Users and friendships go in through world, canned answers through
 * admin rules and live events through realtime. Created view models are remembered so that
 * TearDown can dispose them before the services and clients go.
 */
#pragma once

#include "lib/contacts/contacts_view_model.h"
#include "lib/contacts/friend_requests_view_model.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <memory>
#include <vector>

namespace quillo::testing {

// Two users, each with a client of their own, and the contacts services of
// each built over that client's session.
class ContactsTest : public TwoClientChatTest {
protected:
    struct Contacts {
        std::shared_ptr<FriendsRepository> friends;
        std::shared_ptr<BlockRepository> blocks;
        std::shared_ptr<AccountRepository> account;
    };

    Contacts& of(ChatClient& client)
    {
        // operator[] inserts an empty entry for a client it has not met, so a null friends pointer
        // means the set is still to be built. Map references stay valid when other clients are
        // added later.
        auto& entry = services[&client];
        if (!entry.friends) {
            entry.friends = std::make_shared<FriendsRepository>(client.api, client.remarks, client.http);
            entry.blocks = std::make_shared<BlockRepository>(client.api);
            entry.account = std::make_shared<AccountRepository>(client.api);
        }
        return entry;
    }
    std::shared_ptr<ContactsViewModel> newContacts(ChatClient& client)
    {
        ContactsServices s;
        s.friends = of(client).friends;
        s.conversations = client.conversations;
        s.blocks = of(client).blocks;
        s.account = of(client).account;
        s.remarks = client.remarks;
        s.socket = client.socket;
        // The view model runs on the test's clock, so its search debounce ends when a test
        // advances that clock.
        s.clock = &clock;
        auto vm = std::make_shared<ContactsViewModel>(std::move(s));
        viewModels.push_back(vm);
        return vm;
    }
    std::shared_ptr<FriendRequestsViewModel> newRequests(ChatClient& client)
    {
        auto vm = std::make_shared<FriendRequestsViewModel>(of(client).friends, client.socket);
        viewModels.push_back(vm);
        return vm;
    }
    void connect(ChatClient& client) { runTask(client.chat->ensureSocketConnected(), std::chrono::seconds(15)); }
    void befriend(const QString& a, const QString& b, const QJsonValue& remarkOfA = QJsonValue())
    {
        QJsonObject pair{{QStringLiteral("a"), a}, {QStringLiteral("b"), b}};
        // The default is a JSON null, which is no string, so the pair is then seeded without any
        // remark.
        if (remarkOfA.isString())
            pair.insert(QStringLiteral("remarkOfA"), remarkOfA);
        world.seed(QJsonObject{{QStringLiteral("friends"), QJsonArray{pair}}});
    }
    QStringList addUsers(const QJsonArray& users)
    {
        QStringList ids;
        // The answer's order is kept, because tests pair ids[i] with the i-th user they passed.
        for (const QJsonValue& id :
             world.seed(QJsonObject{{QStringLiteral("users"), users}}).value(QStringLiteral("users")).toArray())
            ids.append(id.toString());
        return ids;
    }
    // The server answers the next `method path` with `status` and `body`.
    void answer(const QString& method, const QString& path, int status, const QJsonValue& body, int times = 1)
    {
        admin.addRule(scope, QJsonObject{{QStringLiteral("method"), method},
                                         {QStringLiteral("path"), path},
                                         {QStringLiteral("times"), times},
                                         {QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), status},
                                                                                 {QStringLiteral("body"), body}}}});
    }
    QJsonArray requestsTo(const QString& path) { return admin.requestsTo(scope, path); }
    void emitTo(const QString& userId, const QString& event, const QJsonObject& payload)
    {
        realtime.admin(QStringLiteral("emit"), {{"userId", userId}, {"event", event}, {"payload", payload}});
    }
    void TearDown() override
    {
        // Dispose first, then settle so that work in flight ends while the repositories still
        // exist. The base class goes last because the services are built on its clients.
        for (auto& vm : viewModels)
            vm->dispose();
        settle();
        viewModels.clear();
        services.clear();
        TwoClientChatTest::TearDown();
    }

    // Keyed by the client's address, so a client passed to of() should outlive its entry.
    std::map<ChatClient*, Contacts> services;
    std::vector<std::shared_ptr<ViewModelBase>> viewModels;
};

}  // namespace quillo::testing
