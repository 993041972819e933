#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class AppIconBadge;
class BlockRepository;
class ChatRepository;
class ChatWallpaperCache;
class ConversationRepository;
class FriendRemarkStore;
class FriendsRepository;
class GroupRepository;
class IncomingCallHandler;

// The chips of the list and the query values each one sends.
enum class ChatFilter { all, unread, group, direct };
QString toString(ChatFilter filter);
std::optional<QString> filterQueryOf(ChatFilter filter);
std::optional<QString> typeQueryOf(ChatFilter filter);

// A pending invitation to a group's voice meeting; one per conversation.
struct MeetingInvitation {
    QString conversationId;
    QString meetingId;
    QString inviterName;
    QString key() const { return conversationId + QLatin1Char(':') + meetingId; }
    bool operator==(const MeetingInvitation&) const = default;
};

struct ChatListServices {
    std::shared_ptr<ConversationRepository> conversationRepository;
    std::shared_ptr<ChatRepository> chatRepository;
    std::shared_ptr<FriendsRepository> friendsRepository;
    std::shared_ptr<BlockRepository> blockRepository;
    std::shared_ptr<IncomingCallHandler> incomingCallHandler;
    std::shared_ptr<AppIconBadge> appIconBadge;
    std::shared_ptr<ChatWallpaperCache> wallpaperCache;
    std::shared_ptr<FriendRemarkStore> remarkStore;
    std::shared_ptr<GroupRepository> groupRepository;
    // Timers of the reload debounce and the typing marks; the app clock when none.
    Clock* clock = nullptr;
};

// The home conversation list: the direct and group rows, the incoming friend
// requests above them, paging, the filters, the socket's live changes and the
// row actions with their undo. Rows are replaced, never changed in place.
// Every list screen takes its own instance and disposes it. Log tag
// "[ChatListViewModel]".
class ChatListViewModel : public ViewModelBase {
    Q_OBJECT

public:
    static constexpr int kPageSize = 10;
    static constexpr int kRefreshMax = 50;
    static constexpr int kSeenKeysLimit = 500;
    static constexpr std::chrono::milliseconds kReloadDelay{400};
    static constexpr std::chrono::milliseconds kTypingDuration{5000};

    explicit ChatListViewModel(ChatListServices services);
    ~ChatListViewModel() override;

    // --- loading
    QCoro::Task<void> load(std::optional<QString> filter = std::nullopt, std::optional<QString> type = std::nullopt);
    // True on success or when the answer was no longer wanted.
    QCoro::Task<bool> refresh();
    QCoro::Task<void> loadMore();
    QCoro::Task<QList<FriendRequestEntry>> incomingFriendRequestsOf();
    qint64 totalUnread() const;
    // The number of rows with unread messages (the unread chip's figure).
    int unreadConversationCount() const;
    void dispose() override;

    // --- live updates
    void subscribeRealtime();
    void scheduleReload();
    QCoro::Task<void> markConversationRead(QString conversationId);
    void clearUnreadLocally(const QString& conversationId, bool refreshBadge);
    bool isTyping(const QString& conversationId) const;
    QSet<QString> typingConversationIds() const;
    std::optional<QString> lastMessageIdOf(const QString& conversationId) const;
    std::optional<MeetingInvitation> invitationFor(const QString& conversationId) const;
    void consumeInvitation(const MeetingInvitation& invitation);
    // The screen dismisses the prompt of an invitation that is still pending.
    void dismissInvitation(const MeetingInvitation& invitation);
    void removeDirectConversation(const QString& conversationId);
    void addGroupConversation(const GroupConversation& group);
    QCoro::Task<void> ensureInvitedGroupListed(MeetingInvitation invitation);

    // --- row actions
    QCoro::Task<bool> togglePin(DirectConversation row);
    QCoro::Task<bool> togglePin(GroupConversation row);
    QCoro::Task<bool> toggleMute(DirectConversation row, std::optional<MuteDuration> duration = std::nullopt);
    QCoro::Task<bool> toggleMute(GroupConversation row, std::optional<MuteDuration> duration = std::nullopt);
    QCoro::Task<std::optional<DeleteConversationOutcome>> deleteConversation(DirectConversation row);
    // Throws OwnerMustTransferError when the owner must hand the group over first.
    QCoro::Task<std::optional<DeleteConversationOutcome>> deleteConversation(GroupConversation row);
    QCoro::Task<bool> removeFriend(DirectConversation row);
    QCoro::Task<bool> blockPeer(DirectConversation row);
    QCoro::Task<bool> unblockPeer(DirectConversation row);
    QCoro::Task<bool> acceptFriendRequest(FriendRequestEntry request);
    QCoro::Task<bool> declineFriendRequest(FriendRequestEntry request);

    // --- state
    const std::optional<QString>& currentUserId() const { return currentUserId_; }
    const QList<DirectConversation>& directConversations() const { return direct_; }
    const QList<GroupConversation>& groupConversations() const { return groups_; }
    QList<GroupConversation> groupConversationsView() const { return groups_; }
    const QList<FriendRequestEntry>& incomingFriendRequests() const { return requests_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    bool hasMore() const { return nextCursor_.has_value() && !nextCursor_->isEmpty(); }
    const std::optional<QString>& typeFilter() const { return typeFilter_; }
    const std::optional<QString>& filter() const { return filter_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& loadError() const { return loadError_; }
    const std::optional<ApiError>& actionError() const { return actionError_; }
    bool isLoading() const { return isLoading_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    bool hasLoadedOnce() const { return hasLoadedOnce_; }
    // Pending invitations in the order they came.
    const QList<MeetingInvitation>& meetingInvitations() const { return invitations_; }
    const QSet<QString>& dismissedInvitationKeys() const { return dismissedInvitationKeys_; }
    int subscriptionCount() const { return static_cast<int>(subscriptions_.size()); }
    int seenMessageKeyCount() const { return static_cast<int>(seenMessageKeys_.size()); }

    // Seeds rows as a page would (no request); the benchmark and the row
    // model's tests start from it.
    void seedRows(QList<DirectConversation> direct, QList<GroupConversation> groups);
    // The handlers of the socket streams, reachable for the benchmark.
    void onMessage(const QJsonObject& payload);

signals:
    // A join request of the user was declined (the screen's toast).
    void joinRequestDeclined();

private:
    using Alive = std::shared_ptr<bool>;

    // Static: after a wait the view model may be gone, and even a member
    // call on it would then touch freed memory; only a live one is read.
    static bool live(const Alive& alive, const ChatListViewModel* self) { return *alive && !self->isDisposed(); }
    QDateTime localNow() const;
    void applyPage(const ConversationListPage& page);
    void applyWallpapers(const ConversationListPage& page);
    void applyBadge(qint64 pageTotalUnread);
    void applyRemarks();
    void markOwnLastMessages();
    void harvestRemarks(const QList<DirectConversation>& rows);
    void refreshBadgeDebounced();
    void start(QCoro::Task<void> task, const QString& what);
    QCoro::Task<void> runRefresh();

    // live updates
    void onTyping(const QJsonObject& payload);
    void onPresence(const QJsonObject& payload);
    void onConversationUpdated(const QJsonObject& payload);
    void onConversationRemoved(const QJsonObject& payload);
    void onFriendEvent(const QJsonObject& payload);
    void onReadPinBlock(const QJsonObject& payload);
    void onJoinRequestUpdated(const QJsonObject& payload);
    void onConnectionState(SocketConnectionState state);
    void onMeetingInvite(const QJsonObject& payload);
    void onMeetingEnded(const QJsonObject& payload);
    QCoro::Task<void> refreshFriendRequests();
    bool messageMentionsMe(const ChatMessage& message) const;
    std::optional<ChatMessage> parseConversationPreview(const QJsonObject& payload) const;
    int directIndexOf(const QString& id) const;
    int groupIndexOf(const QString& id) const;
    int invitationIndexOf(const QString& conversationId) const;
    bool removeInvitationOf(const QString& conversationId);
    void cancelTyping(const QString& conversationId);

    // actions
    QCoro::Task<bool> togglePinOf(QString id, bool isGroup);
    QCoro::Task<bool> toggleMuteOf(QString id, bool isGroup, std::optional<MuteDuration> duration);
    QCoro::Task<bool> answerFriendRequest(QString requestId, bool accept);
    void setActionError(std::exception_ptr error);

    ChatListServices services_;
    Clock* clock_;
    Alive alive_ = std::make_shared<bool>(true);
    QMetaObject::Connection remarkConnection_;

    std::optional<QString> currentUserId_;
    QList<DirectConversation> direct_;
    QList<GroupConversation> groups_;
    QList<FriendRequestEntry> requests_;
    std::optional<QString> nextCursor_;
    std::optional<QString> typeFilter_;
    std::optional<QString> filter_;
    std::optional<QString> errorKey_;
    std::optional<ApiError> loadError_;
    std::optional<ApiError> actionError_;
    bool isLoading_ = false;
    bool isLoadingMore_ = false;
    std::vector<QMetaObject::Connection> subscriptions_;
    std::unique_ptr<ClockTimer> reloadTimer_;
    quint64 requestGeneration_ = 0;
    bool hasLoadedOnce_ = false;
    bool sawDisconnect_ = false;
    std::map<QString, std::unique_ptr<ClockTimer>> typingTimers_;
    QSet<QString> seenMessageKeys_;
    QList<MeetingInvitation> invitations_;
    QSet<QString> dismissedInvitationKeys_;
    QSet<QString> invitedGroupFetches_;
    QSet<QString> friendRequestsInFlight_;
};

}  // namespace quillo
