#pragma once

#include "lib/base/single_flight.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/models/group_conversation.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class VideoThumbnailSource;

// One group chat: the latest page at open, paging and history mode, text
// sends with mentions and the typing mark. Log tag "[GroupChatViewModel]".
class GroupChatViewModel : public ChatSessionViewModel {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 20;

    GroupChatViewModel(GroupConversation group, ChatSessionServices services);
    ~GroupChatViewModel() override;

    // Queued by the screen once it is shown; the first open tells its
    // listeners from a task queued after the current one.
    void open();
    // One load at a time; a caller during a load joins it.
    QCoro::Task<void> loadPinnedMessages();

    QCoro::Task<bool> sendMessage(bool mentionAll, QStringList mentionUserIds, std::optional<ChatMessage> replyTo,
                                  std::optional<QString> replySenderName, QString text);
    // The actions on one message. An edit needs the signed-in user's id
    // (the view model's or the group record's) as the sender; it reaches
    // the list, the pinned messages and the search hits.
    QCoro::Task<bool> editMessage(ChatMessage message, QString text, bool mentionAll, QStringList mentionUserIds);

    // Sends. Each declines (false) while the group is locked or the user may
    // not send here, and without the user's id.
    // The staged file with the caption, mentions and reply, as a pending
    // message and its upload job (started, not awaited); also declines
    // without a staged file or above 25 MiB. Throws when no upload service runs.
    QCoro::Task<bool> sendAttachment(std::optional<QString> caption, bool mentionAll, QStringList mentionUserIds,
                                     std::optional<ChatMessage> replyTo, std::optional<QString> replySenderName);
    // A video job (started, not awaited) for a "video/" MIME type of 1 byte
    // to 200 MiB; a declined video's local file is deleted when `deleteAfter`.
    QCoro::Task<bool> sendVideo(QString mimeType, QString fileName, bool deleteAfter,
                                std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath, qint64 size);
    // As the direct chat's; a declined voice message's file is deleted.
    QCoro::Task<bool> sendVoiceMessage(qint64 durationMs, QString fileName,
                                       std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                       qint64 size);
    // A failed upload's removal: the job is stopped unless its file is up,
    // and every copy of the message leaves the list.
    void removeFailedUpload(const ChatMessage& message);
    // The videos' metadata for their jobs; may stay missing.
    void setVideoThumbnails(std::shared_ptr<VideoThumbnailSource> thumbnails)
    {
        videoThumbnails_ = std::move(thumbnails);
    }
    // Not locked, and the user is an owner or admin or everyone may send.
    bool canSendMessages() const;

    void applySentMessage(const QString& clientId, const ChatMessage& sent);
    void markSendFailed(const QString& clientId);

    const GroupConversation& group() const { return group_; }
    // The group detail's newer record: name, avatar, counts, settings, role
    // and permissions, features and the lock time (cleared when it has none);
    // the window of messages stays. Notifies.
    void applyGroupRecord(const GroupConversation& detail);
    // The chat's clear of its local history: messages and pinned messages
    // go, the pinned load and the older pages start over, history mode is
    // set and the read mark forgotten. Notifies.
    void clearLocalMessages();
    // A meeting of the group ended: its card, in the messages and the pinned
    // ones, shows it ended (chat_meeting_end.cpp). Nothing for an empty id;
    // notifies only when a message matched.
    void markMeetingEnded(const QString& messageId, std::optional<qint64> durationSec,
                          std::optional<qint64> participantCount);
    const QString& conversationId() const { return conversationId_; }
    bool pinnedLoaded() const { return pinnedLoaded_; }

    // Edits reach the list, the pinned messages and the search hits.
    void onMessageEdited(const QJsonObject& payload) override;
    // Silent when nothing changes; a message known nowhere starts the pinned load.
    void onPinEvent(const QJsonObject& payload) override;
    // The upload error as the group keeps it.
    std::optional<ApiError> lastUploadApiError() const { return toApiError(lastUploadError_); }

protected:
    QString activeConversationId() const override { return conversationId_; }
    std::optional<QString> ownUserId() const override;
    QString logTag() const override { return QStringLiteral("GroupChatViewModel"); }
    MessageActionRules messageActionRules() const override;
    qint64 pageSize() const override { return kPageSize; }
    bool marksReadAfterNewerPages() const override { return true; }
    QCoro::Task<void> loadPinnedForReload() override { return loadPinnedMessages(); }
    void onTypingSentWhileDisconnected(const QString& conversationId) override;
    // The group's results also carry the hit's mentions.
    ChatMessage searchResultOf(const MessageSearchHit& hit) const override;

private:
    QCoro::Task<void> fetchPinned();
    QCoro::Task<void> typingAfterReconnect(QString conversationId);

    GroupConversation group_;
    QString conversationId_;
    bool firstOpen_ = true;
    bool pinnedLoaded_ = false;
    SingleFlight<void> pinnedLoad_;
    std::shared_ptr<VideoThumbnailSource> videoThumbnails_;
};

}  // namespace quillo
