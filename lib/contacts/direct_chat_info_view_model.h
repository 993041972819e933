#pragma once

#include "lib/app/view_model/optimistic_saver.h"
#include "lib/app/view_model/view_model_base.h"
#include "lib/models/direct_conversation.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/http/api_error.h"

#include <QJsonObject>
#include <QMetaObject>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ConversationRepository;
class FriendRemarkStore;
class FriendsRepository;
class SocketService;
class UsersRepository;

// What the direct chat's info page reads and saves through.
struct DirectChatInfoServices {
    std::shared_ptr<ConversationRepository> conversations;
    // Every use is skipped when absent.
    std::shared_ptr<FriendRemarkStore> remarks;
    std::shared_ptr<FriendsRepository> friends;
    // The friend-event stream; none leaves the page without live updates.
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<UsersRepository> users;
};

// The mute switch's saved value: the duration of a mute, and whether
// notifications are on.
struct MuteChoice {
    std::optional<MuteDuration> duration;
    bool enabled = true;
};

// The direct chat's info page: the conversation kept current with friend
// events and remark changes, the two switches saved optimistically (only the
// newest value reaches the server; a failure of the newest one rolls the
// switch back), the shared-content and common-groups counts, and the delete
// of the chat history. Results that arrive after dispose are dropped. Log tag
// "[DirectChatInfoViewModel]".
class DirectChatInfoViewModel : public ViewModelBase {
    Q_OBJECT
public:
    static std::shared_ptr<DirectChatInfoViewModel> create(DirectConversation conversation,
                                                           DirectChatInfoServices services);
    DirectChatInfoViewModel(DirectConversation conversation, DirectChatInfoServices services);
    ~DirectChatInfoViewModel() override;

    const DirectConversation& conversation() const { return conversation_; }
    const UserSummary& peer() const { return conversation_->peer; }
    bool notificationsOn() const { return notificationsOn_; }
    bool pinned() const { return pinned_; }
    bool friendFallback() const { return friendFallback_; }
    const std::optional<qint64>& sharedCount() const { return sharedCount_; }
    const std::optional<qint64>& commonGroupsCount() const { return commonGroupsCount_; }
    bool busy() const { return busy_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }

    // The counts, and the friends-list lookup when the record has no
    // relationship; completes when all of them have.
    QCoro::Task<void> load();
    QCoro::Task<bool> savePin(bool value);
    QCoro::Task<bool> saveMute(bool enabled, std::optional<MuteDuration> duration);
    // The server calls behind the savers; true on success, else last error.
    QCoro::Task<bool> requestPin(bool value);
    QCoro::Task<bool> requestMute(MuteChoice choice);
    // False at once while one runs; true only when the conversation was
    // cleared (an answer of "LEFT" or "DISSOLVED" is a failure without error).
    QCoro::Task<bool> clearHistory();

    // A remark saved on the remark page: into the store, then onto the peer.
    void applyRemark(const std::optional<QString>& remark);
    // Renames the peer (none clears the remark); notifies only on a change.
    void setPeerRemark(const std::optional<QString>& remark);
    // The record's relationship is "FRIEND"; without one, the lookup's result.
    bool isFriend() const;

    QCoro::Task<void> resolveFriendship();
    void onFriendEvent(const QJsonObject& payload);
    void applyStoredRemark();

    void dispose() override;

private:
    using Alive = std::shared_ptr<bool>;
    QCoro::Task<void> loadSharedCount();
    QCoro::Task<void> loadCommonGroupsCount();
    void replacePeer(const UserSummary& peer, const std::optional<QString>& relationship);
    QString peerId() const { return conversation_->peer->id; }

    DirectConversation conversation_;
    DirectChatInfoServices services_;
    bool notificationsOn_ = true;
    bool pinned_ = false;
    bool friendFallback_ = false;
    std::optional<qint64> sharedCount_;
    std::optional<qint64> commonGroupsCount_;
    bool busy_ = false;
    std::optional<ApiError> lastError_;
    // The savers' requests outlive this object; they reach it through this.
    std::shared_ptr<std::optional<ApiError>> saveError_ = std::make_shared<std::optional<ApiError>>();
    std::unique_ptr<OptimisticSaver<bool>> pinSaver_;
    std::unique_ptr<OptimisticSaver<MuteChoice>> muteSaver_;
    QMetaObject::Connection friendEvents_;
    QMetaObject::Connection remarkChanges_;
    Alive alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
