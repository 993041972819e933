#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/message_dto.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/repositories/current_user_source.h"
#include "lib/transport/socket/socket_service.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class SecureStore;

// The optional parts of a send.
struct ChatSendOptions {
    QString type = QStringLiteral("TEXT");
    std::optional<QString> attachmentId;
    std::optional<qint64> durationMs;
    QStringList mentionUserIds;
    bool mentionAll = false;
};

// The optional parts of an edit: the mentions go only with includeMentions.
struct ChatEditOptions {
    QStringList mentionUserIds;
    bool mentionAll = false;
    bool includeMentions = false;
};

// One page of a conversation's shared content, in the server's order.
struct SharedContentPage {
    QList<ChatMessage> items;
    std::optional<QString> nextCursor;
};

// The chat data service of both chat view models: history pages, sending,
// forwarding, editing, deleting, pins, reactions and the read mark, with the
// server's messages turned into ChatMessage records. It keeps no message
// state; every call goes to the server and its errors reach the caller
// unchanged.
//
// A send goes two ways at once: a REST post, and "message:send" over the
// socket with the same client id (at once when connected; otherwise after a
// reconnect, and only if the REST answer has not arrived by then). The socket
// leg never fails the send; the REST answer alone decides the result.
class ChatRepository : public CurrentUserSource {
public:
    using IdGenerator = std::function<QString()>;
    using SendOptions = ChatSendOptions;
    using EditOptions = ChatEditOptions;

    // `endpoint` gives the organization's API base URL; `newId` makes client
    // ids (UUID v4 unless replaced).
    ChatRepository(std::shared_ptr<SocketService> socket, std::shared_ptr<ApiClient> api,
                   std::shared_ptr<SecureStore> store, std::shared_ptr<ApiBaseUrlSource> endpoint,
                   IdGenerator newId = {});

    // The signed-in user's id; empty when none.
    QCoro::Task<QString> currentUserId() override;

    // Ordered by sequence.
    QCoro::Task<QList<ChatMessage>> fetchMessages(QString conversationId, qint64 limit,
                                                  std::optional<QString> before = std::nullopt,
                                                  std::optional<QString> after = std::nullopt,
                                                  std::optional<QString> around = std::nullopt);
    QCoro::Task<QList<ChatMessage>> toChatMessages(QList<MessageDto> messages, bool orderBySeq = true);
    // A page of 20 items of the kind before the cursor (the first page
    // without one), kept in the server's order; failures reach the caller.
    QCoro::Task<SharedContentPage> fetchSharedPage(QString conversationId, SharedKind kind,
                                                   std::optional<QString> before = std::nullopt);
    static constexpr qint64 kSharedPageLimit = 20;

    QCoro::Task<ChatMessage> sendMessage(QString clientId, std::optional<QString> content, QString conversationId,
                                         std::optional<QString> replyToId, QString senderId, SendOptions options = {});
    // The user's typing mark for the conversation, over the socket only;
    // dropped while the socket is down.
    void sendTyping(const QString& conversationId, bool isTyping);
    bool isSocketConnected() const { return socket_->isConnected(); }
    // Connects the socket when it is not; never fails.
    QCoro::Task<void> ensureSocketConnected();
    QCoro::Task<ChatMessage> forwardMessage(QString targetConversationId, QString sourceMessageId);
    QCoro::Task<ChatMessage> editMessage(QString content, QString messageId, EditOptions options = {});
    QCoro::Task<void> deleteMessage(QString messageId);
    // In the server's order.
    QCoro::Task<QList<ChatMessage>> listPinned(QString conversationId);
    // The conversation's pinned messages after the change, in the server's order.
    QCoro::Task<QList<ChatMessage>> setMessagePinned(QString messageId, bool pinned);
    QCoro::Task<QList<ReactionDetail>> listReactions(QString messageId);
    QCoro::Task<QList<ReactionCountDto>> addReaction(QString emoji, QString messageId);
    QCoro::Task<QList<ReactionCountDto>> removeReaction(QString messageId);
    // The conversation's unread count after the mark, or none.
    QCoro::Task<std::optional<qint64>> markRead(QString conversationId, QString lastReadMessageId);

    // A stored file's signed download address, from the account's cache
    // while it is fresh, else from the server; none on any failure. An entry
    // with an expiry goes stale 30 s before it, one without 55 minutes after
    // it was fetched, both measured on the app's clock. The cache holds the
    // newest kSignedFileUrlLimit ids, dropping the oldest stored. It belongs
    // to the signed-in account: another account never gets its addresses,
    // and clearSignedFileUrls (one of the session resets at sign-out) empties
    // it.
    QCoro::Task<std::optional<QString>> signedFileUrl(QString fileId);
    void clearSignedFileUrls();
    static constexpr int kSignedFileUrlLimit = 200;

    // The socket's streams for the chat view models (the message, typing,
    // conversation, read/pin/block, call, meeting and connection-state
    // streams), the same ones on every call.
    template <typename... Args, typename Fn>
    QMetaObject::Connection listen(void (SocketService::*stream)(Args...), const QObject* context, Fn listener)
    {
        return socket_->listen(stream, context, std::move(listener));
    }

    // "group:join-request", "group:join-request-updated" and
    // "conversation:new", passed on from the socket for the group pages.
    template <typename Fn> QMetaObject::Connection joinRequestStream(const QObject* context, Fn listener)
    {
        return listen(&SocketService::groupJoinRequestStream, context, std::move(listener));
    }
    template <typename Fn> QMetaObject::Connection joinRequestUpdatedStream(const QObject* context, Fn listener)
    {
        return listen(&SocketService::groupJoinRequestUpdatedStream, context, std::move(listener));
    }
    template <typename Fn> QMetaObject::Connection conversationNewStream(const QObject* context, Fn listener)
    {
        return listen(&SocketService::conversationNewStream, context, std::move(listener));
    }

private:
    QCoro::Task<QString> apiBaseUrl();

    std::shared_ptr<SocketService> socket_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<ApiBaseUrlSource> endpoint_;
    IdGenerator newId_;

    // A cached address with its times on the app's clock: `staleAt` is when
    // it must be fetched again.
    struct CachedFileUrl {
        QString url;
        std::chrono::microseconds staleAt{0};
    };
    void storeSignedFileUrl(const QString& fileId, const SignedFileUrl& answer);

    // The signed-URL cache, for the account it was filled for, with its ids
    // in the order they were stored; a lookup that started before a clear
    // stores nothing.
    QHash<QString, CachedFileUrl> signedUrls_;
    QList<QString> signedUrlOrder_;
    QString signedUrlsAccount_;
    quint64 signedUrlsGeneration_ = 0;
};

}  // namespace quillo
