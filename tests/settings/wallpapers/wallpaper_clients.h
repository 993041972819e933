/*
 * Gives wallpaper tests three client instances in one server scope, each with its own cache,
 * upload service and organization background store over that client's session and socket. SetUp
 * creates the users, builds one side per user and adds a group and a direct chat, but itself
 * connects no socket and starts no background store. The helpers work from two ends: some act
 * through a side as its user, others use the server's admin interface to change state, hold
 * answers and count requests. TearDown stops everything that listens before it frees what the
 * listeners use.
 */
#pragma once

#include "lib/base/detached_task.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/tenant_chat_background_store.h"
#include "lib/transport/http/transport_ui_hooks.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"
#include "tests/support/test_server.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillo::testing {

// The repository is taken by value so that the coroutine holds its own share until the answer is
// in. With a reference, the caller's pointer could be gone by the time the coroutine resumes.
inline QCoro::Task<TenantInfo> currentTenantOf(std::shared_ptr<TenantRepository> tenants)
{
    auto call = tenants->currentTenant();
    co_return co_await std::move(call);
}

// The wallpaper services of one client instance: its own cache folder, its
// own organization background store, over that client's session and socket.
struct WallpaperSide {
    // Not owned: it points to an object held by the fixture's clients, so a side must be gone
    // before its client.
    ChatClient* client = nullptr;
    // Declared before the cache, so when a side is destroyed the cache goes first and the folder
    // is removed after it.
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<ChatWallpaperCache> cache;
    std::shared_ptr<ChatWallpaperRepository> wallpapers;
    std::shared_ptr<TenantChatBackgroundStore> organization;
};

// Three users (Ann, Ben, Cai) in one group, Ann and Ben also in a direct
// chat, each with a client of their own in a scope of the test's own.
class WallpaperClientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp, and the test body is skipped, but TearDown still runs.
        // It therefore has to cope with sides and clients that are empty or only partly filled.
        ASSERT_FALSE(admin.url().isEmpty()) << "the reference server is not running";
        // The hooks are registered by address, so TearDown must unregister them before this
        // fixture goes away.
        setTransportUiHooks(&hooks);
        // The order sets the indexes used throughout: 0 is Ann, 1 is Ben and 2 is Cai, the same in
        // userIds, clients and sides.
        userIds = world.addUsers({QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cai")});
        for (const QString& id : userIds) {
            clients.push_back(std::make_unique<ChatClient>(admin, scope, id, &clock));
            ChatClient* client = clients.back().get();
            WallpaperSide side;
            side.client = client;
            side.folder = std::make_unique<QTemporaryDir>();
            ASSERT_TRUE(side.folder->isValid());
            side.endpoints = std::make_shared<TenantEndpointStore>(client->store, client->http, client->sessions,
                                                                   referenceDirectoryUrl().toString());
            UploadServiceOptions options;
            options.clock = uploadClock;
            side.uploads = std::make_shared<UploadService>(client->api, client->http, options);
            ChatWallpaperCacheServices services;
            services.uploads = side.uploads;
            services.secureStore = client->store;
            services.endpoints = side.endpoints;
            services.socket = client->socket;
            // Reads the upload clock, so the upload service and the cache of every side share one
            // time. The clients run on the separate clock member.
            services.wallMicros = [this] { return 1'800'000'000'000'000 + uploadClock->now().count(); };
            // The path is copied into the lambda because side is a local that is moved away at the
            // end of this pass; a reference to it would dangle.
            const QString path = side.folder->path();
            services.cacheFolder = [path] { return path; };
            side.cache = std::make_shared<ChatWallpaperCache>(services);
            side.cache->downloadClient().setDefaultHeader(QStringLiteral("x-test-scope"), scope);
            side.wallpapers = std::make_shared<ChatWallpaperRepository>(client->conversations);
            const auto tenants = std::make_shared<TenantRepository>(client->http, side.endpoints, client->api);
            // The lambda holds a share of the repository, which nothing else keeps after this
            // pass. Each call starts a new request.
            TenantRecordFetch fetch = [tenants] { return currentTenantOf(tenants); };
            side.organization =
                std::make_shared<TenantChatBackgroundStore>(std::move(fetch), side.cache, client->socket);
            sides.push_back(std::move(side));
        }
        // Cai is in this group but not in the direct chat below, which gives tests a client that
        // is no member of directId.
        groupId = world
                      .addConversation(
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                      {QStringLiteral("name"), QStringLiteral("Crew")},
                                      {QStringLiteral("members"), QJsonArray{userIds[0], userIds[1], userIds[2]}},
                                      {QStringLiteral("owner"), userIds[0]}})
                      .id;
        directId = world
                       .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                                    {QStringLiteral("members"), QJsonArray{userIds[0], userIds[1]}}})
                       .id;
    }

    void TearDown() override
    {
        // Controllers and stores are shut down first, then settle lets running tasks finish while
        // the objects they may use still exist. Only after that are the controllers released and
        // the caches cleared.
        for (const auto& controller : controllers)
            controller->dispose();
        for (WallpaperSide& side : sides)
            side.organization->stop();
        settle();
        controllers.clear();
        for (WallpaperSide& side : sides)
            runTask(side.cache->clearOnce());
        // Sides go before clients, because each side holds a plain pointer to its client and
        // services built on its connection.
        sides.clear();
        clients.clear();
        hooks.closeDialogs();
        settle();
        setTransportUiHooks(nullptr);
    }

    // Waits until no detached task is running. If one is still there after 20 seconds, the test
    // fails but goes on, so TearDown can still finish.
    void settle()
    {
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, kLong));
    }

    // The assertion leaves only this helper: on failure the calling test is marked as failed but
    // carries on with its next line.
    void connectSocket(int side)
    {
        runTask(sides[side].client->chat->ensureSocketConnected(), kLong);
        ASSERT_TRUE(sides[side].client->socket->isConnected());
    }

    // The fixture keeps a share of each controller made here, so TearDown can dispose it while its
    // side is still alive, even if the test has dropped its own pointer.
    std::shared_ptr<ConversationWallpaperController> controllerOf(int side)
    {
        const WallpaperSide& s = sides[side];
        controllers.push_back(
            std::make_shared<ConversationWallpaperController>(s.cache, s.wallpapers, s.client->socket, s.organization));
        return controllers.back();
    }

    // An image stored by the side's user: its file id.
    QString uploadImage(int side, const QColor& color)
    {
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return runTask(sides[side].uploads->uploadBytes(bytes, QStringLiteral("image/jpeg"), QStringLiteral("w.jpg"),
                                                        QStringLiteral("MESSAGE")),
                       kLong)
            .id;
    }

    void setLibrary(const QJsonArray& items)
    {
        admin.call("POST", QStringLiteral("/__admin/chat/wallpapers"),
                   QJsonObject{{QStringLiteral("scope"), scope}, {QStringLiteral("items"), items}});
    }
    void withdraw(const QString& wallpaperId)
    {
        admin.call("POST", QStringLiteral("/__admin/chat/wallpapers/withdraw"),
                   QJsonObject{{QStringLiteral("scope"), scope}, {QStringLiteral("wallpaperId"), wallpaperId}});
    }
    // Sets (a text) or clears (null) the organization background; the event
    // reaches the three users.
    void setBackground(const QJsonValue& url)
    {
        // The recipients are listed by name of id, so all three users get the event whether or not
        // their stores are started. The URL key is always sent; passing null sends it as null,
        // which clears the background.
        QJsonArray users;
        for (const QString& id : userIds)
            users.append(id);
        admin.call("POST", QStringLiteral("/__admin/tenant/chat-background"),
                   QJsonObject{{QStringLiteral("scope"), scope},
                               {QStringLiteral("chatBackgroundUrl"), url},
                               {QStringLiteral("userIds"), users}});
    }

    // Counts requests by all clients in the scope. The method is compared as well, since one path
    // can take several methods.
    int requestCount(const QString& method, const QString& path)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, path))
            count += entry.toObject().value(QStringLiteral("method")).toString() == method;
        return count;
    }
    // The signed downloads of a stored file by one side's user.
    int downloadsBy(int side, const QString& fileId)
    {
        // The signed address names its user in the query, which is what tells apart downloads of
        // the same file: one fetched by Ann and Ben counts once for side 0 and once for side 1.
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, QStringLiteral("/files/") + fileId)) {
            const QJsonObject request = entry.toObject();
            count += request.value(QStringLiteral("method")).toString() == QStringLiteral("GET") &&
                     request.value(QStringLiteral("query")).toObject().value(QStringLiteral("user")).toString() ==
                         userIds[side];
        }
        return count;
    }
    // Every signed download in the scope.
    int allDownloads()
    {
        // Matches the start of the path, so "/files/abc" counts while "/api/files/abc", the stable
        // address of the same file, does not.
        int count = 0;
        for (const QJsonValue& entry : admin.requests(scope)) {
            const QJsonObject request = entry.toObject();
            count += request.value(QStringLiteral("method")).toString() == QStringLiteral("GET") &&
                     request.value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/files/"));
        }
        return count;
    }
    void hold(const QString& method, const QString& path, int ms, std::optional<int> status = std::nullopt,
              const QJsonValue& body = QJsonValue(QJsonValue::Null))
    {
        // Without a status the rule only delays the server's real answer, and body is ignored.
        // With one, the given status and body are sent instead: 800 and 503 mean a failure after
        // 800 ms.
        QJsonObject rule{
            {QStringLiteral("method"), method}, {QStringLiteral("path"), path}, {QStringLiteral("delayMs"), ms}};
        if (status)
            rule.insert(QStringLiteral("respond"),
                        QJsonObject{{QStringLiteral("status"), *status}, {QStringLiteral("body"), body}});
        admin.addRule(scope, rule);
    }
    QString conversationPath(const QString& id) const { return QStringLiteral("/api/conversations/") + id; }

    // An upper limit, not a pause: waits end as soon as their condition holds, so only a failing
    // test takes this long.
    static constexpr std::chrono::seconds kLong{20};

    ServerAdmin admin;
    // Each test gets a new fixture object and with it a new scope, so rules and request counts
    // don't carry over from one test to the next.
    QString scope = ServerAdmin::newScope();
    RecordingUiHooks hooks;
    ChatWorld world;
    ManualClock clock;
    std::shared_ptr<ManualClock> uploadClock = std::make_shared<ManualClock>();
    QStringList userIds;
    // Held through pointers so that a client keeps its address when the vector grows; the sides
    // built in earlier passes point at it.
    std::vector<std::unique_ptr<ChatClient>> clients;
    std::vector<WallpaperSide> sides;
    std::vector<std::shared_ptr<ConversationWallpaperController>> controllers;
    QString groupId;
    QString directId;
};

}  // namespace quillo::testing
