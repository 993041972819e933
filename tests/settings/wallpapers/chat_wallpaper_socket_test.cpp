// The chat wallpaper cache's two socket subscriptions, over a socket
// connected to the reference server: "conversation:wallpaper" records an
// entry, "conversation:removed" (by "conversationId", else "id") drops it,
// and a blank id changes nothing.
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "tests/transport/socket/socket_service_fixture.h"

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

class ChatWallpaperSocketTest : public SocketServiceTest {
protected:
    void emitEvent(const char* event, const QJsonObject& payload)
    {
        server.admin("emit", {{"userId", userId}, {"event", event}, {"payload", payload}});
    }
};

}  // namespace

TEST_F(ChatWallpaperSocketTest, RecordsAndForgetsEntriesFromTheSocket)
{
    connectPlaintext();
    ChatWallpaperCacheServices services;
    // The fixture owns the service; the cache only listens to it.
    services.socket = std::shared_ptr<SocketService>(service.get(), [](SocketService*) {});
    auto cache = std::make_shared<ChatWallpaperCache>(services);
    int changes = 0;
    QObject::connect(cache.get(), &ChatWallpaperCache::changed, [&] { ++changes; });

    emitEvent("conversation:wallpaper", {{"conversationId", " c1 "},
                                         {"wallpaperId", " w1 "},
                                         {"wallpaperUrl", "https://cdn.example.com/api/files/x?sig=1"}});
    emitEvent("conversation:wallpaper", {{"conversationId", "c2"}, {"wallpaperId", "w2"}});
    ASSERT_TRUE(waitUntil([&] { return cache->entryFor(QStringLiteral("c2")).has_value(); }));
    ChatWallpaperEntry expected{QStringLiteral("w1"), QStringLiteral("/api/files/x")};
    EXPECT_EQ(cache->entryFor(QStringLiteral("c1")), expected);

    emitEvent("conversation:wallpaper", {{"conversationId", "  "}, {"wallpaperId", "ignored"}});
    emitEvent("conversation:removed", {{"conversationId", "c1"}});
    emitEvent("conversation:removed", {{"id", "c2"}});
    ASSERT_TRUE(waitUntil([&] { return !cache->entryFor(QStringLiteral("c2")).has_value(); }));
    EXPECT_FALSE(cache->entryFor(QStringLiteral("c1")));
    EXPECT_EQ(changes, 4) << "two entries recorded, two removed, the blank id ignored";
}
