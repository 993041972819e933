#pragma once

#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/chat_media_hooks.h"
#include "lib/base/app_preferences.h"
#include "lib/base/clock.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/transport/repositories/chat_world.h"
#include "tests/transport/socket/realtime_server.h"
#include "tests/transport/support/memory_secure_storage.h"
#include "tests/transport/support/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillo::testing {

// Preferences kept in memory.
class MemoryPreferenceStorage : public PreferenceStorage {
public:
    QCoro::Task<QVariantMap> readAll() override;
    QCoro::Task<bool> write(QString key, QVariant value) override;
    QCoro::Task<bool> remove(QString key) override;

    QVariantMap entries;
};

// One client instance of the app with a session of its own, built directly
// rather than through the process-wide service locator: its own in-memory
// secure store (signed in as `userId`), HTTP client and encryption session,
// socket and repositories, remark store and badge, all against the reference
// server on the sealed transport under the test's scope.
class ChatClient {
public:
    ChatClient(ServerAdmin& admin, const QString& scope, const QString& userId, Clock* clock);
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    std::shared_ptr<ChatDetailViewModel> newDirectChat();
    std::shared_ptr<GroupChatViewModel> newGroupChat(GroupConversation group);
    // This user as a peer sees them (id and display name).
    UserSummary asPeer(const QString& displayName) const;
    // The messages the server received from this user over the socket, by event name.
    int socketEvents(RealtimeServer& realtime, const QString& event) const;

    const QString userId;
    Clock* const clock;
    embedding::BinaryMessenger messenger;
    MemorySecureStorage storage{&messenger};
    std::shared_ptr<SecureStore> store = std::make_shared<SecureStore>(&messenger);
    std::shared_ptr<HttpClient> handshakeClient;
    std::shared_ptr<EncryptionSessionManager> sessions;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<ChatRepository> chat;
    std::shared_ptr<ConversationRepository> conversations;
    std::shared_ptr<MemoryPreferenceStorage> preferenceStorage = std::make_shared<MemoryPreferenceStorage>();
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<FriendRemarkStore> remarks;
    std::shared_ptr<DirectConversationCache> cache;
    std::shared_ptr<FriendsRepository> friends;
    std::shared_ptr<BlockRepository> blocks;
    std::shared_ptr<MessageSearchRepository> search;
    std::shared_ptr<int> badgeLoads = std::make_shared<int>(0);
    std::shared_ptr<AppIconBadge> badge;
    // The upload jobs the chats show; none unless a test gives its own.
    std::shared_ptr<AttachmentUploadJobs> uploads;
};

// Two users, each with a client of their own, in a scope of the test's own,
// with the manual clock for the view models' timers.
class TwoClientChatTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A direct conversation of the two, with these messages ({sender, content}).
    QString addDirectConversation(const QJsonArray& messages = {});
    QString messagesPath(const QString& conversationId) const;
    int requestCount(const QString& method, const QString& path);
    // The server holds `method path` for `ms` (and answers `status` when given).
    void hold(const QString& method, const QString& path, int ms, std::optional<int> status = std::nullopt,
              const QJsonValue& body = QJsonValue(QJsonValue::Null));
    // Waits until no background task of the view models runs.
    void settle();

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    RecordingUiHooks hooks;
    ChatWorld world;
    RealtimeServer realtime;
    ManualClock clock;
    QString aliceId;
    QString bobId;
    std::unique_ptr<ChatClient> alice;
    std::unique_ptr<ChatClient> bob;
};

QJsonObject says(const QString& sender, const QString& content);

}  // namespace quillo::testing
