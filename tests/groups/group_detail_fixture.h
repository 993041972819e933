#pragma once

// Three users on clients of their own (an owner, an admin and a member of
// the groups a test adds, or an outsider) against the reference server, with
// the manual clock for the view models' timers, and the group detail view
// models a test makes, disposed at its end.
#include "lib/base/detached_task.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

namespace quillo::testing {

inline constexpr auto kGroupWait = std::chrono::seconds(15);

// The group services of one client.
struct GroupSide {
    ChatClient* client = nullptr;
    std::shared_ptr<GroupRepository> groups;
    std::shared_ptr<GroupAccessCache> cache;
};

class GroupDetailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(admin.url().isEmpty()) << "the reference server is not running";
        setTransportUiHooks(&hooks);
        const QStringList ids = addSides({QStringLiteral("Olive"), QStringLiteral("Adam"), QStringLiteral("Mia")});
        ownerId = ids.value(0);
        adminId = ids.value(1);
        memberId = ids.value(2);
    }

    void TearDown() override
    {
        // A test's listeners capture its locals, which are gone by now: a
        // load still finishing must not notify them.
        for (const auto& detail : details)
            QObject::disconnect(detail.get(), &ViewModelBase::changed, nullptr, nullptr);
        settle();
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        sides.clear();
        clients.clear();
        hooks.closeDialogs();
        settle();
        setTransportUiHooks(nullptr);
    }

    // Users of these names, each signed in on a client of their own with
    // its group services appended to `sides`; their ids in order.
    QStringList addSides(const QStringList& names)
    {
        const QStringList ids = world.addUsers(names);
        for (const QString& id : ids) {
            clients.push_back(std::make_unique<ChatClient>(admin, scope, id, &clock));
            ChatClient* client = clients.back().get();
            const std::shared_ptr<SecureStore> store = client->store;
            GroupSide side;
            side.client = client;
            side.groups = std::make_shared<GroupRepository>(client->api, client->http, client->store);
            side.cache =
                std::make_shared<GroupAccessCache>(client->preferences, [store] { return readCurrentUserId(*store); });
            sides.push_back(side);
        }
        return ids;
    }

    void settle()
    {
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, kGroupWait));
    }

    // The owner, the admin and, unless `withMember` is false, the member.
    QString addGroup(const QJsonObject& settings = {}, bool withMember = true)
    {
        QJsonArray members{ownerId, adminId};
        if (withMember)
            members.append(memberId);
        return world.addConversation(crewSeed(members, QJsonArray{adminId}, settings)).id;
    }

    // "Crew" of `members`, the owner's, with these admins and, when given,
    // these settings.
    QJsonObject crewSeed(const QJsonArray& members, const QJsonArray& admins, const QJsonObject& settings = {}) const
    {
        QJsonObject seed{{QStringLiteral("type"), QStringLiteral("GROUP")},
                         {QStringLiteral("name"), QStringLiteral("Crew")},
                         {QStringLiteral("members"), members},
                         {QStringLiteral("owner"), ownerId},
                         {QStringLiteral("admins"), admins}};
        if (!settings.isEmpty())
            seed.insert(QStringLiteral("settings"), settings);
        return seed;
    }

    // The owner's friends, as the pickers list them.
    void befriend(const QStringList& ids)
    {
        QJsonArray friends;
        for (const QString& id : ids)
            friends.append(QJsonObject{{QStringLiteral("a"), ownerId}, {QStringLiteral("b"), id}});
        world.seed(QJsonObject{{QStringLiteral("friends"), friends}});
    }

    // The row a list would hand over: the id and name only.
    static GroupConversation row(const QString& id)
    {
        GroupConversation::Fields f;
        f.id = id;
        f.name = QStringLiteral("Crew");
        return GroupConversation(std::move(f));
    }

    // Repository and cache only: no socket, no clock.
    std::shared_ptr<GroupDetailViewModel> detailOf(int side, const QString& id)
    {
        auto detail = std::make_shared<GroupDetailViewModel>(row(id), sides[side].groups, sides[side].cache);
        details.push_back(detail);
        return detail;
    }

    // Every service of the client, the socket and the manual clock included.
    std::shared_ptr<GroupDetailViewModel> liveDetailOf(int side, const QString& id,
                                                       std::optional<GroupConversation> group = std::nullopt)
    {
        GroupDetailServices services;
        services.groups = sides[side].groups;
        services.chats = sides[side].client->chat;
        services.conversations = sides[side].client->conversations;
        services.accessCache = sides[side].cache;
        services.socket = sides[side].client->socket;
        services.clock = &clock;
        auto detail = std::make_shared<GroupDetailViewModel>(group.value_or(row(id)), services);
        details.push_back(detail);
        return detail;
    }

    // Repository, cache and the manual clock, refreshed from the server.
    std::shared_ptr<GroupDetailViewModel> detailFor(int side, const QString& id)
    {
        GroupDetailServices services;
        services.groups = sides[side].groups;
        services.accessCache = sides[side].cache;
        services.clock = &clock;
        auto detail = std::make_shared<GroupDetailViewModel>(row(id), services);
        details.push_back(detail);
        runTask(detail->refresh(), kGroupWait);
        return detail;
    }

    void connectSocket(int side)
    {
        runTask(sides[side].client->chat->ensureSocketConnected(), kGroupWait);
        ASSERT_TRUE(sides[side].client->socket->isConnected());
    }

    QString detailPath(const QString& id) const { return QStringLiteral("/api/conversations/") + id; }

    // The logged requests of `method path`.
    QList<QJsonObject> requestsOf(const QString& method, const QString& path)
    {
        QList<QJsonObject> found;
        for (const QJsonValue& entry : admin.requestsTo(scope, path)) {
            if (entry.toObject().value(QStringLiteral("method")).toString() == method)
                found << entry.toObject();
        }
        return found;
    }
    int detailRequests(const QString& id) { return static_cast<int>(requestsOf("GET", detailPath(id)).size()); }

    // The server holds `method path` back for `ms` (once).
    void hold(const QString& method, const QString& path, int ms)
    {
        admin.addRule(scope, QJsonObject{{QStringLiteral("method"), method},
                                         {QStringLiteral("path"), path},
                                         {QStringLiteral("delayMs"), ms}});
    }

    // The lock and send permission as the service's administrators set them.
    void changeGroup(const QString& id, const QJsonObject& change)
    {
        admin.call("POST", QStringLiteral("/__admin/chat/groups/") + id, change);
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    RecordingUiHooks hooks;
    ChatWorld world;
    ManualClock clock;
    std::vector<std::unique_ptr<ChatClient>> clients;
    std::vector<GroupSide> sides;
    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
    QString ownerId;
    QString adminId;
    QString memberId;
};

}  // namespace quillo::testing
