#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/chat/staged_attachment.h"
#include "lib/models/chat_message.h"
#include "lib/transport/http/api_error.h"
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

namespace quillo {

class AppIconBadge;
class AttachmentUploadJobs;
class ChatRepository;

// What both chat view models are built with. The badge and the upload jobs
// may be missing (tests that do not need them); the clock is the app's
// when none is given.
struct ChatSessionServices {
    std::shared_ptr<ChatRepository> chatRepository;
    std::shared_ptr<AttachmentUploadJobs> attachmentUpload;
    std::shared_ptr<AppIconBadge> appIconBadge;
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

    const QList<ChatMessage>& messages() const { return messages_; }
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

    // Cancels the subscriptions and withdraws the typing mark.
    void dispose() override;

    // History mode begins with a jump into the past, which the chat screens
    // bring; until then tests enter it here.
    void setHistoryModeForTesting(bool on) { historyMode_ = on; }

protected:
    using Alive = std::shared_ptr<bool>;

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

    void logFailure(const QString& operation, const std::exception_ptr& error) const;
    // Drops the old subscriptions; follows the connection state, the upload
    // jobs and the message streams anew.
    void resubscribe();
    // The streams only one kind of chat follows, added by resubscribe.
    virtual void subscribeOwnStreams() {}
    // The list a message stream produced: stored and notified when it is another list.
    bool storeIfChanged(const QList<ChatMessage>& updated);
    void markReadUpToLast();
    void startInBackground(QCoro::Task<void> task, const QString& what) const;
    // The pending message of a text send.
    ChatMessage pendingTextMessage(const QString& clientId, const QString& text,
                                   const std::optional<ChatMessage>& replyTo,
                                   const std::optional<QString>& replySenderName) const;
    static QString newClientId();
    QDateTime localNow() const;

    ChatSessionServices services_;
    Alive alive_ = std::make_shared<bool>(true);

    QList<ChatMessage> messages_;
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
    std::exception_ptr lastUploadError_;
    int uploadFailureCount_ = 0;
    bool socketWasDown_ = false;
    std::optional<std::chrono::microseconds> lastTypingSentAt_;
    QList<QMetaObject::Connection> subscriptions_;
    std::optional<QString> typingUserId_;
    std::unique_ptr<ClockTimer> typingTimer_;
};

}  // namespace quillo
