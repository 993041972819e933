#pragma once

#include "lib/base/single_flight.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/models/group_conversation.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <optional>

namespace quillo {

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
    QCoro::Task<void> resolveMyUserId();
    // One load at a time; a caller during a load joins it.
    QCoro::Task<void> loadPinnedMessages();

    QCoro::Task<bool> sendMessage(bool mentionAll, QStringList mentionUserIds, std::optional<ChatMessage> replyTo,
                                  std::optional<QString> replySenderName, QString text);
    // The actions on one message. An edit needs the signed-in user's id
    // (the view model's or the group record's) as the sender; it reaches
    // the list, the pinned messages and the search hits.
    QCoro::Task<bool> editMessage(ChatMessage message, QString text, bool mentionAll, QStringList mentionUserIds);
    // Marked deleted at once; a failure takes back only that mark.
    QCoro::Task<void> deleteMessage(ChatMessage message);
    // Pins or unpins by the local pinned list; the answer replaces it.
    QCoro::Task<bool> togglePin(ChatMessage message);
    bool isMessagePinned(const QString& messageId) const;
    // Applied at once and always sent; a failed toggle takes the user's
    // reaction back, a failed removal restores it.
    QCoro::Task<void> toggleReaction(ChatMessage message, QString emoji);
    QCoro::Task<void> removeReaction(ChatMessage message);
    QCoro::Task<bool> forwardMessage(QString messageId, QString targetConversationId);
    bool editing() const { return editing_; }

    void applySentMessage(const QString& clientId, const ChatMessage& sent);
    void markSendFailed(const QString& clientId);

    const GroupConversation& group() const { return group_; }
    const QString& conversationId() const { return conversationId_; }
    bool pinnedLoaded() const { return pinnedLoaded_; }
    // In-chat search hits; edits reach them too.
    const QList<ChatMessage>& searchResults() const { return searchResults_; }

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
    qint64 pageSize() const override { return kPageSize; }
    bool marksReadAfterNewerPages() const override { return true; }
    QCoro::Task<void> loadPinnedForReload() override { return loadPinnedMessages(); }
    void onTypingSentWhileDisconnected(const QString& conversationId) override;

private:
    QCoro::Task<void> fetchPinned();
    QCoro::Task<void> typingAfterReconnect(QString conversationId);

    GroupConversation group_;
    QString conversationId_;
    bool firstOpen_ = true;
    bool pinnedLoaded_ = false;
    QList<ChatMessage> searchResults_;
    SingleFlight<void> pinnedLoad_;
    bool editing_ = false;
};

}  // namespace quillo
