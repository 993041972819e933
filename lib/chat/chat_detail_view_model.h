#pragma once

#include "lib/base/completer.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/direct_conversation.h"

#include <QIODevice>
#include <QString>
#include <qcorotask.h>

#include <functional>

#include <memory>
#include <optional>

namespace quillo {

class BlockRepository;
class DirectConversationCache;
class FriendRemarkSource;
class FriendsRepository;
class VideoThumbnailSource;
class VoicePlayedMarkLoader;

struct ChatDetailServices : ChatSessionServices {
    std::shared_ptr<DirectConversationCache> directConversationCache;
    std::shared_ptr<FriendRemarkSource> friendRemarkStore;
    std::shared_ptr<VoicePlayedMarkLoader> voicePlayedMarks;
    // The videos' metadata for their upload jobs; may be missing.
    std::shared_ptr<VideoThumbnailSource> videoThumbnails;
    // The stranger banner's friend request and the blocked chat's unblock;
    // without them those actions answer false.
    std::shared_ptr<FriendsRepository> friendsRepository;
    std::shared_ptr<BlockRepository> blockRepository;
};

// One direct chat: it finds or creates the conversation with the peer
// (one resolution at a time), fills in the peer and its remark, shows what
// the caller already knew at once, then the latest page, and sends text
// optimistically. Log tag "[ChatDetailViewModel]".
class ChatDetailViewModel : public ChatSessionViewModel {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 15;

    explicit ChatDetailViewModel(ChatDetailServices services);
    ~ChatDetailViewModel() override;

    // Once, when the screen starts; the loads go on in the background.
    // `conversationId` may be empty: the conversation is then found or made.
    void open(DirectConversation target, QString conversationId, std::optional<ConversationDto> detail);

    // The resolved id, else the detail's, else the target's, else empty.
    QString effectiveConversationId() const;
    bool hasConversation() const { return !effectiveConversationId().isEmpty(); }
    void refresh() { notifyIfActive(); }

    // Joins the running resolution or starts one; never fails.
    QCoro::Task<void> ensureConversationLoaded();
    QCoro::Task<void> refreshPeerProfile(QString conversationId);
    QCoro::Task<void> loadPinned();

    // The text as a pending message, then over the repository: true when
    // the server accepted it; otherwise the message is failed and lastError
    // tells why.
    QCoro::Task<bool> sendMessage(std::optional<ChatMessage> replyTo, std::optional<QString> replySenderName,
                                  QString text);
    // A picked or recorded video as a video upload job (started, not
    // awaited): true when one was started. Refused without a conversation,
    // the own user id, a "video/" MIME type or a size in 1..200 MiB; the
    // local file is then deleted when `deleteAfter` is set.
    QCoro::Task<bool> sendVideoAttachment(QString mimeType, QString fileName, bool deleteAfter,
                                          std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                          qint64 size);
    // The staged file with this caption: false at once unless bytes, name and
    // MIME type are there and the bytes fit the limit.
    QCoro::Task<bool> sendStagedAttachment(std::optional<QString> caption);
    // A pending IMAGE or FILE message, then its upload job (started, not
    // awaited): true once handed over; false without a conversation. Throws
    // when no upload service runs.
    QCoro::Task<bool> sendAttachment(QByteArray bytes, std::optional<QString> caption, QString mimeType,
                                     QString fileName, std::optional<int> height, std::optional<int> width);
    // A recorded voice message as a pending VOICE message and its upload job:
    // true once handed over. Refused without a conversation or with a size
    // outside 1..20 MiB; the local file is then deleted.
    QCoro::Task<bool> sendVoiceMessage(qint64 durationMs, QString fileName,
                                       std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                       qint64 size);

    // The actions on one message. An edit is refused (false, no request)
    // while another runs or when the message is not the user's sent text;
    // the message is the user's by `myUserId`, else by its `isMine`.
    QCoro::Task<bool> editMessage(ChatMessage message, QString text);
    bool isPinned(const QString& messageId) const { return isMessagePinned(messageId); }
    // The options' edit rule: the user's sent text, under five minutes old.
    bool canEdit(const ChatMessage& message) const;

    void setStateByClientId(const QString& clientId, MessageSendState state,
                            const std::optional<QString>& serverId = std::nullopt);

    // Notifies after every event of this chat, changed or not.
    void onPinEvent(const QJsonObject& payload) override;
    // "message:read" (the peer's read receipt) and "block:updated"; the other
    // events of that stream are not this chat's.
    void onReadOrBlock(const QJsonObject& payload);
    // "friend:added", "friend:remark", "friend:removed",
    // "friend:request-canceled", "friend:request-declined".
    void onFriendEvent(const QJsonObject& payload);
    // A friend request from the peer.
    void onFriendRequest(const QJsonObject& payload);
    // The peer's relationship; notifies only on a change.
    void setPeerRelationship(const QString& relationship);

    // What the page shows of the peer. Blocked compares the relationship
    // upper-cased with "BLOCKED"; a stranger's is exactly "NONE".
    bool isBlocked() const;
    bool isStranger() const;
    // An upload job waits for the network; the typing line then hides.
    bool hasUploadsWaitingForNetwork() const;
    bool isTypingShown() const;
    // The unblock of a blocked peer (DELETE of the block): true when the
    // server lifted it; the peer is then a stranger ("NONE"), not a friend.
    // False at once without a peer id or while one runs; a failure sets
    // lastError.
    QCoro::Task<bool> unblockPeer();
    bool unblockingPeer() const { return unblockingPeer_; }
    // A friend request to a stranger: true when the server took it; the
    // relationship changes only with the server's friend events. False at
    // once unless the relationship is "NONE", none is being sent and the
    // peer id is known; a failure sets lastError.
    QCoro::Task<bool> sendFriendRequest();
    bool sendingFriendRequest() const { return sendingFriendRequest_; }
    // The info page's clear-local-messages: the list empties and notifies.
    void clearLocalMessages();
    // The remark store changed: a new remark of the peer (or its removal)
    // renames the peer here; nothing once disposed.
    void onRemarksChanged();

    const std::optional<DirectConversation>& target() const { return target_; }
    const std::optional<ConversationDto>& conversationDetail() const { return conversationDetail_; }
    const std::optional<QString>& conversationId() const { return conversationId_; }
    const QString& peerId() const { return peerId_; }
    bool resolvingConversation() const { return resolvingConversation_; }
    bool conversationResolveFailed() const { return conversationResolveFailed_; }
    const std::optional<ApiError>& conversationResolveError() const { return conversationResolveError_; }

protected:
    QString activeConversationId() const override { return effectiveConversationId(); }
    std::optional<QString> ownUserId() const override { return myUserId_; }
    QString logTag() const override { return QStringLiteral("ChatDetailViewModel"); }
    MessageActionRules messageActionRules() const override;
    void adoptOwnUserId(const QString& id) override;
    qint64 pageSize() const override { return kPageSize; }
    bool marksReadAfterNewerPages() const override { return false; }
    QCoro::Task<void> loadPinnedForReload() override { return loadPinned(); }
    void subscribeOwnStreams() override;

private:
    QCoro::Task<void> resolveDirectConversation(Completer<void> done);
    // The peer id by the member rule, the remark and the cache entry, as
    // open derives them; again once the signed-in user is known.
    void derivePeerFromDetail();
    void applyStoredRemark();
    void cacheTarget();
    // The peer with this remark (none clears it), kept in the remark store too.
    void setPeerRemark(const std::optional<QString>& remark);
    QCoro::Task<void> reloadLatestAndPinned();

    ChatDetailServices detailServices_;
    std::optional<DirectConversation> target_;
    std::optional<ConversationDto> conversationDetail_;
    std::optional<QString> conversationId_;
    QString peerId_;
    bool resolvingConversation_ = false;
    bool conversationResolveFailed_ = false;
    std::optional<ApiError> conversationResolveError_;
    std::optional<Completer<void>> ensureLoaded_;
    bool unblockingPeer_ = false;
    bool sendingFriendRequest_ = false;
};

}  // namespace quillo
