#pragma once

#include "lib/models/message_dto.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The local delivery state of a message.
enum class MessageSendState {
    Sending,    // own message not yet confirmed, or own media still uploading
    Sent,       // stored on the server; every message read from the server
    Delivered,  // receipt states set by the chat session
    Seen,
    Failed,  // the send or the upload failed
};

// "sending", "sent", "delivered", "seen", "failed".
QString messageSendStateName(MessageSendState state);

// One emoji's reactions on a message.
struct ReactionSummary {
    QString emoji;
    qint64 count = 0;
    bool mine = false;

    // The optimistic toggle's copy: the same emoji, this count, mine.
    ReactionSummary withMyReaction(qint64 newCount) const { return ReactionSummary{emoji, newCount, true}; }

    bool operator==(const ReactionSummary&) const = default;
};

// The message every chat, list and preview works with: flat and immutable,
// with the replied-to message flattened into the reply fields. Copies share
// one block of data, so a list of messages copies pointers, not messages.
class ChatMessage {
public:
    // Every field, in record order, with the defaults a builder gets.
    struct Fields {
        QString id;  // server id; while only local, the client id
        std::optional<QString> clientId;
        std::optional<qint64> seq;
        QString senderId;
        std::optional<QString> senderName;       // none when senderDeleted
        std::optional<QString> senderAvatarUrl;  // none when senderDeleted
        QString content;
        QDateTime createdAt;  // stored in local time
        bool isMine = false;
        MessageSendState sendState = MessageSendState::Sent;
        QStringList mentionedUserIds;
        bool mentionsAll = false;
        QString type = QStringLiteral("TEXT");
        std::optional<QString> attachmentId;
        std::optional<QString> mediaUrl;
        std::optional<QString> fileName;
        std::optional<qint64> width;
        std::optional<qint64> height;
        std::optional<QString> mimeType;
        std::optional<qint64> fileSize;
        std::optional<qint64> durationMs;
        std::optional<QDateTime> editedAt;  // stored in local time
        std::optional<QString> stickerUrl;
        std::optional<QString> stickerPreviewUrl;
        std::optional<QString> stickerTitle;
        std::optional<QString> replySenderName;  // none when replySenderDeleted
        std::optional<QString> replyContent;
        bool senderDeleted = false;
        bool replySenderDeleted = false;
        std::optional<QString> replyToId;
        std::optional<QString> replyType;
        std::optional<QString> replyMediaUrl;
        std::optional<QString> replyAttachmentId;
        std::optional<QString> replyMimeType;
        std::optional<qint64> replyFileSize;
        std::optional<qint64> replyWidth;
        std::optional<qint64> replyHeight;
        std::optional<qint64> replyDurationMs;
        std::optional<QString> replyFileName;
        bool isDeleted = false;
        QList<ReactionSummary> reactions;
        bool forwarded = false;
        bool isCheckIn = false;
        std::optional<qint64> checkInStreak;
        std::optional<QJsonObject> metadata;

        bool operator==(const Fields&) const = default;
    };

    // Overrides of a copy. A field left none keeps the current value, so no
    // field can be cleared this way. senderId, senderAvatarUrl, createdAt,
    // isCheckIn and checkInStreak are always carried over.
    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> clientId{};
        std::optional<qint64> seq{};
        std::optional<QString> senderName{};
        std::optional<QString> content{};
        std::optional<bool> isMine{};
        std::optional<MessageSendState> sendState{};
        std::optional<QStringList> mentionedUserIds{};
        std::optional<bool> mentionsAll{};
        std::optional<QString> type{};
        std::optional<QString> attachmentId{};
        std::optional<QString> mediaUrl{};
        std::optional<QString> fileName{};
        std::optional<qint64> width{};
        std::optional<qint64> height{};
        std::optional<QString> mimeType{};
        std::optional<qint64> fileSize{};
        std::optional<qint64> durationMs{};
        std::optional<QDateTime> editedAt{};
        std::optional<QString> stickerUrl{};
        std::optional<QString> stickerPreviewUrl{};
        std::optional<QString> stickerTitle{};
        std::optional<QString> replySenderName{};
        std::optional<QString> replyContent{};
        std::optional<bool> senderDeleted{};
        std::optional<bool> replySenderDeleted{};
        std::optional<QString> replyToId{};
        std::optional<QString> replyType{};
        std::optional<QString> replyMediaUrl{};
        std::optional<QString> replyAttachmentId{};
        std::optional<QString> replyMimeType{};
        std::optional<qint64> replyFileSize{};
        std::optional<qint64> replyWidth{};
        std::optional<qint64> replyHeight{};
        std::optional<qint64> replyDurationMs{};
        std::optional<QString> replyFileName{};
        std::optional<bool> isDeleted{};
        std::optional<QList<ReactionSummary>> reactions{};
        std::optional<bool> forwarded{};
        std::optional<QJsonObject> metadata{};
    };

    // An empty message (empty id, sender and content, no time).
    ChatMessage();
    // Applies the record's rules: a deleted sender has no name or avatar, a
    // deleted replied-to sender no name, and times are kept in local time.
    explicit ChatMessage(Fields fields);

    const Fields& fields() const { return d_->fields; }
    const Fields* operator->() const { return &d_->fields; }

    ChatMessage copyWith(const Changes& changes) const;

    // The forwarded flag, or a forward origin in the metadata.
    bool isForwarded() const;

    // A copy whose reactions hold the signed-in user's change to `emoji`
    // (none takes the user's reaction back): a user keeps at most one
    // reaction, so the own entries of other emoji go; choosing the emoji one
    // already has changes nothing.
    ChatMessage withReactionChange(const std::optional<QString>& emoji) const;

    // Sending, own, and a media type still on its way: it stays at the bottom.
    bool isOwnPendingMedia() const { return keys_.ownPendingMedia; }
    // Both handles point at the same data.
    bool sharesDataWith(const ChatMessage& other) const { return d_ == other.d_; }

    // Keys the list rules scan, held in the handle itself: a pass over a long
    // chat then reads one contiguous array instead of visiting every message.
    // Equal keys only say "maybe the same"; the fields decide.
    struct ListKeys {
        qint64 seq = 0;             // valid when hasSeq
        qint64 createdAtMs = 0;     // createdAt since the epoch; the minimum without a time
        quint32 idHash = 0;         // of id
        quint32 clientKeyHash = 0;  // of (senderId, clientId); valid when hasClientKey
        bool hasSeq = false;
        bool hasClientKey = false;  // clientId present and not empty
        bool ownPendingMedia = false;
        // Own, and sent or delivered: a read receipt may make it seen.
        bool awaitingRead = false;
        // A transfer or a red packet, whose status events name it.
        bool statusCard = false;
    };
    const ListKeys& listKeys() const { return keys_; }

    bool operator==(const ChatMessage& other) const { return d_ == other.d_ || d_->fields == other.d_->fields; }

private:
    struct Data : QSharedData {
        Fields fields;
    };

    QExplicitlySharedDataPointer<const Data> d_;
    ListKeys keys_;
};

// "forwardedFrom" is present in the metadata and not null.
bool metadataHasForwardOrigin(const std::optional<QJsonObject>& metadata);

// The sender's display name trimmed, else the nickname trimmed, else none
// (also none without a sender).
std::optional<QString> senderDisplayNameOrNull(const MessageDto& dto);

// A message from the server as the chat shows it. `ownUserId` is the
// signed-in user's id (may be empty); `senderAvatarUrl` is the sender's
// avatar as the caller resolved it.
ChatMessage chatMessageFromDto(const MessageDto& dto, const QString& ownUserId,
                               const std::optional<QString>& senderAvatarUrl);

}  // namespace quillo
