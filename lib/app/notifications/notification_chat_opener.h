#pragma once

#include "lib/base/clock.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/group_conversation.h"
#include "lib/models/pages.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ConversationRepository;
class ConversationWallpaperMemory;
class SecureStore;

// The key of one chat-open request: conversation id + ":" + message id; none
// without a message id (such requests are not deduplicated by key).
std::optional<QString> chatOpenRequestKey(const QString& conversationId, const std::optional<QString>& messageId);

// "未知联系人" when the app texts are Chinese (also when no language is chosen), else "Unknown".
QString unknownContactLabel();

// Opens a conversation that something outside the chat screens asks for by
// id (a notification, an incoming-call screen, a group page, or a request
// kept from before sign-in): it waits for the home screen, finds the
// conversation among the first page of the list (or fetches its summary),
// remembers the conversations' wallpapers and pushes the chat route.
// Repeated requests are served once; a request while signed out is kept
// (the newest wins) until the next sign-in. Nothing here throws.
class NotificationChatOpener {
public:
    // Turns a group's summary into the group row, for the signed-in user.
    using GroupBuilder = std::function<QCoro::Task<GroupConversation>(ConversationDetailDto detail, QString ownUserId)>;

    static constexpr int kListPageSize = 50;
    static constexpr int kRememberedKeys = 200;
    static constexpr std::chrono::milliseconds kHomeWait{10000};
    static constexpr std::chrono::milliseconds kHomePoll{200};

    // Without wallpapers nothing is remembered; without a clock the app's.
    NotificationChatOpener(std::shared_ptr<ConversationRepository> conversations, GroupBuilder groups,
                           std::shared_ptr<SecureStore> store, std::shared_ptr<ConversationWallpaperMemory> wallpapers,
                           Clock* clock = nullptr);
    virtual ~NotificationChatOpener();
    NotificationChatOpener(const NotificationChatOpener&) = delete;
    NotificationChatOpener& operator=(const NotificationChatOpener&) = delete;

    // True when the chat was opened or already is; false otherwise.
    QCoro::Task<bool> open(QString conversationId, std::optional<QString> messageId = std::nullopt);
    // Serves the request kept while signed out, if there is one.
    QCoro::Task<void> openPending();
    // Sign-out: forgets the pending request, what is being opened, what was
    // opened last and every served key. Virtual for the sign-out roster's tests.
    virtual void clearPending();

    std::optional<QString> pendingConversationId() const { return pendingConversationId_; }
    std::optional<QString> pendingMessageId() const { return pendingMessageId_; }
    const QStringList& openedRequestKeys() const { return openedKeys_; }

private:
    using Alive = std::shared_ptr<bool>;

    QCoro::Task<bool> openNow(Alive alive, QString conversationId, std::optional<QString> key);
    QCoro::Task<bool> waitForHome(Alive alive);
    QCoro::Task<void> openFromSummary(Alive alive, QString conversationId, ConversationListPage page);
    bool isAlreadyOpen(const QString& conversationId) const;
    void rememberKey(const std::optional<QString>& key);
    void finishOpening(const QString& conversationId);
    Clock& clock() const;

    std::shared_ptr<ConversationRepository> conversations_;
    GroupBuilder groups_;
    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<ConversationWallpaperMemory> wallpapers_;
    Clock* clock_;
    Alive alive_ = std::make_shared<bool>(true);

    std::optional<QString> pendingConversationId_;
    std::optional<QString> pendingMessageId_;
    std::optional<QString> openingConversationId_;
    std::optional<QString> lastOpenedConversationId_;
    QStringList openedKeys_;
};

// Starts the opener's pending request when the opener is registered.
QCoro::Task<void> openPendingChatIfRegistered();

// Asks the app's native incoming channel for a chat a notification left
// behind and opens it; silent when no native side answers (as on this desktop).
QCoro::Task<void> consumeNativePendingChat();

}  // namespace quillo
