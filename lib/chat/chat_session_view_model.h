#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/chat/chat_live_updates.h"
#include "lib/chat/message_window.h"
#include "lib/chat/staged_attachment.h"
#include "lib/models/attachment_upload_job.h"
#include "lib/models/chat_message.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class AppIconBadge;
class AttachmentUploadJobs;
class ChatRepository;
class MessageSearchRepository;
class VideoThumbnailSource;
struct MessageSearchHit;

// What both chat view models are built with. The badge and the upload jobs
// may be missing (tests that do not need them); the clock is the app's
// when none is given.
struct ChatSessionServices {
    std::shared_ptr<ChatRepository> chatRepository;
    std::shared_ptr<AttachmentUploadJobs> attachmentUpload;
    std::shared_ptr<AppIconBadge> appIconBadge;
    // The in-chat search; without it every search fails.
    std::shared_ptr<MessageSearchRepository> messageSearch;
    Clock* clock = nullptr;
};

// The half that the direct and the group chat share: one window of the
// conversation's messages (the latest page, older and newer pages, history
// mode and the return to the latest page), the read mark, the list rebuilt
// from the upload jobs, the reload after a socket loss and the outgoing
// typing mark. Every asynchronous step checks afterwards that the view model
// still lives and is not disposed before it touches its state.
class ChatSessionViewModel : public ViewModelBase {
    Q_OBJECT
public:
    static constexpr std::chrono::microseconds kTypingInterval{3'000'000};
    static constexpr qint64 kLatestPageReturnSize = 20;
    static constexpr qint64 kJumpPageSize = 10;
    // How long another member's typing mark shows after their last "typing".
    static constexpr std::chrono::milliseconds kTypingMarkDuration{5000};

    ~ChatSessionViewModel() override;

    const QList<ChatMessage>& messages() const { return messages_.list(); }
    // The word on each change of messages(): a reader that saw an earlier
    // word learns from it whether the list only grew at its end since.
    const ListRevision& messagesRevision() const { return messages_.revision(); }
    const QList<ChatMessage>& pinnedMessages() const { return pinnedMessages_; }
    const std::optional<QString>& myUserId() const { return myUserId_; }
    bool loading() const { return loading_; }
    bool loadingOlder() const { return loadingOlder_; }
    bool loadingNewer() const { return loadingNewer_; }
    bool hasMoreOlder() const { return hasMoreOlder_; }
    bool historyMode() const { return historyMode_; }
    int unseenWhileInHistory() const { return unseenWhileInHistory_; }
    const std::optional<QString>& lastMarkedReadId() const { return lastMarkedReadId_; }
    bool markReadPending() const { return markReadPending_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }
    // The error of the last failed upload job the rebuild met, and how many it met.
    std::exception_ptr lastUploadError() const { return lastUploadError_; }
    int uploadFailureCount() const { return uploadFailureCount_; }
    bool socketWasDown() const { return socketWasDown_; }
    // The member whose typing mark shows; none while nobody types.
    const std::optional<QString>& typingUserId() const { return typingUserId_; }

    // The composer's staged file: kept with size = byte count, then notifies;
    // clearing drops it and notifies.
    void stageAttachment(QByteArray bytes, QString mimeType, QString fileName, std::optional<int> width = std::nullopt,
                         std::optional<int> height = std::nullopt);
    void clearStagedAttachment();
    const std::optional<StagedAttachment>& stagedAttachment() const { return stagedAttachment_; }

    // The largest staged file or image, and the largest voice message, in bytes.
    static constexpr qint64 kStagedSizeLimit = 26'214'400;
    static constexpr qint64 kVoiceSizeLimit = 20'971'520;
    // The largest video a chat sends.
    static constexpr qint64 kVideoSizeLimit = 209'715'200;
    // The actions on a pending or failed attachment message; its upload job
    // is the one of its client id, else of its id.
    // The job restarts (not awaited) and the message is sending again.
    void retryUpload(const ChatMessage& message);
    // False, changing nothing, while the job's file is already up (only its
    // message send is left); otherwise the job is stopped, the local file
    // deleted and every copy of the message removed.
    QCoro::Task<bool> discardUpload(ChatMessage message);
    // Stops the job unless its message is being sent, deletes the local file,
    // removes every copy and, for a message the server knows, deletes it
    // there too (a failure there is ignored).
    QCoro::Task<void> cancelUploadAndDelete(ChatMessage message);

    // The socket's message streams while the chat is open (subscribed by
    // open). Each checks the conversation and notifies only on a change,
    // except where its comment says otherwise.
    // "message:new": merged, or only counted in history mode; always notifies.
    void onMessageNew(const QJsonObject& payload);
    // "message:incoming": the early copy; dropped in history mode.
    void onMessageIncoming(const QJsonObject& payload);
    virtual void onMessageEdited(const QJsonObject& payload);
    void onMessageDeleted(const QJsonObject& payload);
    void onReaction(const QJsonObject& payload);
    virtual void onPinEvent(const QJsonObject& payload) = 0;
    // Always notifies.
    void onTyping(const QJsonObject& payload);
    void onTransferUpdated(const QJsonObject& payload);
    void onRedPacketUpdated(const QJsonObject& payload);
    // Ends the typing mark without notifying.
    void clearTyping();

    // The latest page merged into the list; leaves history mode; marks the
    // newest message read. Failures are logged; the list stays.
    QCoro::Task<void> loadMessages();
    // The read mark for a message of this chat (see the rules in the .cpp).
    QCoro::Task<void> markRead(ChatMessage message);
    // The page before the oldest message: the page's count (0 when nothing
    // was fetched). A failed fetch is rethrown.
    QCoro::Task<int> loadOlderMessages();
    // In history mode, the page after the newest message; an empty page
    // leaves history mode.
    QCoro::Task<void> loadNewerMessages();
    // The latest page in place of the window; false when nothing was
    // loaded (then lastError tells a failure).
    QCoro::Task<bool> loadLatestPage();
    // Latest page, then the pinned messages; nothing while loading.
    QCoro::Task<void> reload();
    // The page around a message in place of the window, which enters history
    // mode: true when the page holds the message. A check that answers false
    // once the page arrived leaves the window alone. Does not notify.
    using StillWanted = std::function<bool()>;
    QCoro::Task<bool> jumpToMessage(QString messageId, StillWanted stillWanted = {});
    // True at once when the message is loaded; else the jump, and a notice
    // when it succeeded.
    QCoro::Task<bool> jumpToMessageIfAbsent(QString messageId, StillWanted stillWanted = {});
    bool hasMessage(const QString& messageId) const;
    void rebuildMessages();
    void onConnectionState(SocketConnectionState state);
    // Every change of the composer's text.
    void onComposerTextChanged(const QString& text);

    // In-chat search over the server's search of this conversation. The
    // newest search wins: an answer for an older or cleared one is dropped.
    const QString& searchQuery() const { return searchQuery_; }
    // In the server's order; a result is a plain text stub of its message.
    const QList<ChatMessage>& searchResults() const { return searchResults_; }
    const std::optional<QString>& searchNextCursor() const { return searchNextCursor_; }
    bool searching() const { return searching_; }
    bool loadingMoreSearchResults() const { return loadingMoreSearchResults_; }
    bool searchFailed() const { return searchFailed_; }
    const std::optional<ApiError>& searchError() const { return searchError_; }
    bool hasMoreSearchResults() const;
    // The first page for the trimmed query; a blank query (or no
    // conversation) clears the search and asks nothing.
    QCoro::Task<void> searchInChat(QString query);
    // The next page, one at a time; its hits already listed are skipped.
    QCoro::Task<void> loadMoreSearchResults();
    void clearSearch();
    // Makes sure the result's message is in the window: its neighbours on
    // both sides and its own record are merged in (the window is not
    // replaced and history mode stays as it was); when they fail, the
    // message alone. True when the window then holds it.
    QCoro::Task<bool> ensureSearchResultLoaded(ChatMessage result);

    // Cancels the subscriptions and withdraws the typing mark.
    void dispose() override;

    // History mode begins with a jump into the past, which the chat screens
    // bring; until then tests enter it here.
    void setHistoryModeForTesting(bool on) { historyMode_ = on; }

    // The actions on one message, by the kind's `MessageActionRules`.
    // Marked deleted at once; a failure takes back only that mark.
    QCoro::Task<void> deleteMessage(ChatMessage message);
    // Pins or unpins by the local pinned list; the answer replaces it.
    QCoro::Task<bool> togglePin(ChatMessage message);
    bool isMessagePinned(const QString& messageId) const;
    // Applied at once. Without the rules' roll-back a message without an id
    // changes only here and a failure leaves the local change (the next
    // reaction event corrects it); with it the reaction is always sent, a
    // failed toggle takes the user's reaction back and a failed removal
    // restores it.
    QCoro::Task<void> toggleReaction(ChatMessage message, QString emoji);
    QCoro::Task<void> removeReaction(ChatMessage message);
    // True when the target conversation received the copy.
    QCoro::Task<bool> forwardMessage(QString messageId, QString targetConversationId);
    bool editing() const { return editing_; }
    // The signed-in user's id from the server, once; a failure leaves it
    // unknown.
    QCoro::Task<void> resolveMyUserId();

protected:
    using Alive = std::shared_ptr<bool>;

    // How a kind of chat runs the actions on one message.
    struct MessageActionRules {
        // The failure log's operation names.
        QString editLog;
        QString deleteLog;
        QString pinLog;
        QString forwardLog;
        // An edit takes the server's mentions and reaches the pinned
        // messages and the search results too.
        bool editCarriesMentions = false;
        // A failed pin is the view model's lastError.
        bool pinFailureIsLastError = false;
        bool reactionsRollBack = false;
    };
    virtual MessageActionRules messageActionRules() const = 0;
    // The edit of the user's own (`mine`) sent text: refused (false, no
    // request) while another runs or when the text cannot be edited.
    QCoro::Task<bool> editAsSender(ChatMessage message, QString trimmed, bool mine, ChatEditOptions options);
    // The id just learned: the kind's list and state that depend on it.
    virtual void adoptOwnUserId(const QString& id);
    // A voice message as a pending message and its upload job (started, not
    // awaited) when `permitted` and its size fits; else its file is deleted.
    QCoro::Task<bool> sendVoiceAs(bool permitted, QString conversationId, QString senderId, qint64 durationMs,
                                  QString fileName, std::function<std::shared_ptr<QIODevice>()> openStream,
                                  QString localPath, qint64 size);
    // A video job (started, not awaited) for a "video/" MIME type of 1 byte
    // to 200 MiB when `permitted`; a declined video's file is deleted when
    // `deleteAfter`.
    QCoro::Task<bool> startVideoJobAs(bool permitted, QString conversationId, QString senderId, QString mimeType,
                                      QString fileName, bool deleteAfter,
                                      std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                      qint64 size, std::shared_ptr<VideoThumbnailSource> thumbnails);

    explicit ChatSessionViewModel(ChatSessionServices services);

    // The conversation every operation works on; empty while there is none.
    virtual QString activeConversationId() const = 0;
    // The signed-in user's id as the list rebuild and the sends use it.
    virtual std::optional<QString> ownUserId() const = 0;
    virtual QString logTag() const = 0;
    virtual qint64 pageSize() const = 0;
    virtual bool marksReadAfterNewerPages() const = 0;
    virtual QCoro::Task<void> loadPinnedForReload() = 0;
    // The upload error as this chat keeps it.
    virtual void onUploadFailed(const std::exception_ptr& error);
    // After a typing mark true went out while the socket was down.
    virtual void onTypingSentWhileDisconnected(const QString& conversationId);
    // The search result a hit becomes in this chat.
    virtual ChatMessage searchResultOf(const MessageSearchHit& hit) const;

    void logFailure(const QString& operation, const std::exception_ptr& error) const;
    // Marks the message deleted at once and asks the server; a failure takes
    // back only that message's mark, so messages that arrived meanwhile stay.
    QCoro::Task<void> deleteMarkingAtOnce(ChatMessage message, QString logOperation);
    // Drops the old subscriptions; follows the connection state, the upload
    // jobs and the message streams anew.
    void resubscribe();
    // The streams only one kind of chat follows, added by resubscribe.
    virtual void subscribeOwnStreams() {}
    // The list a message stream produced: stored and notified when it is another list.
    bool storeIfChanged(const QList<ChatMessage>& updated);
    // The one message a stream changed, replaced in place, and notified.
    bool storeIfChanged(const MessageChange& change);
    // The messages a stream changed (in rising order), each replaced in place, and notified once.
    bool storeIfChanged(const std::vector<MessageChange>& changes);
    void markReadUpToLast();
    void startInBackground(QCoro::Task<void> task, const QString& what) const;
    // The pending message of a text send.
    ChatMessage pendingTextMessage(const QString& clientId, const QString& text,
                                   const std::optional<ChatMessage>& replyTo,
                                   const std::optional<QString>& replySenderName) const;
    static QString newClientId();
    // The shown copy of an attachment send, before its job reports.
    ChatMessage pendingAttachmentMessage(const QString& clientId, const QString& type, const QString& caption,
                                         const QString& fileName, const QString& mimeType, qint64 size,
                                         std::optional<qint64> width, std::optional<qint64> height) const;
    // "IMAGE" for an "image/" MIME type, else "FILE".
    static QString attachmentTypeOf(const QString& mimeType);
    // The upload service, or an error when none runs here.
    std::shared_ptr<AttachmentUploadJobs> uploadJobsOrThrow() const;
    // Hands the request to the upload jobs without waiting.
    void startAttachmentJob(const std::shared_ptr<AttachmentUploadJobs>& uploads, AttachmentSendRequest request) const;
    QDateTime localNow() const;

    ChatSessionServices services_;
    Alive alive_ = std::make_shared<bool>(true);

    MessageWindow messages_;
    QList<ChatMessage> pinnedMessages_;
    std::optional<QString> myUserId_;
    bool loading_ = false;
    bool loadingOlder_ = false;
    bool loadingNewer_ = false;
    bool hasMoreOlder_ = true;
    bool historyMode_ = false;
    int unseenWhileInHistory_ = 0;
    std::optional<QString> lastMarkedReadId_;
    bool markReadPending_ = true;
    std::optional<StagedAttachment> stagedAttachment_;
    std::optional<ApiError> lastError_;
    bool editing_ = false;
    std::exception_ptr lastUploadError_;
    int uploadFailureCount_ = 0;
    bool socketWasDown_ = false;
    std::optional<std::chrono::microseconds> lastTypingSentAt_;
    QList<QMetaObject::Connection> subscriptions_;
    std::optional<QString> typingUserId_;
    std::unique_ptr<ClockTimer> typingTimer_;

    QString searchQuery_;
    QList<ChatMessage> searchResults_;
    std::optional<QString> searchNextCursor_;
    bool searching_ = false;
    bool loadingMoreSearchResults_ = false;
    bool searchFailed_ = false;
    std::optional<ApiError> searchError_;
    // Raised by every new search and every clear: an answer of an older one is dropped.
    int searchGeneration_ = 0;
    // The further page that owns loadingMoreSearchResults.
    int searchPageRun_ = 0;
};

}  // namespace quillo
