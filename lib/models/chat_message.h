#pragma once

#include "lib/models/message_dto.h"
#include "lib/models/sparse_fields.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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
    // Every field with the defaults a builder gets. The fields most messages
    // leave unset are kept apart in `rare`, where only the ones that are set
    // take room, and are read and set through the functions of their names;
    // unset, they read as none (or the empty list).
    struct Fields {
        QString id;  // server id; while only local, the client id
        std::optional<QString> clientId;
        std::optional<qint64> seq;
        QString senderId;
        std::optional<QString> senderName;       // none when senderDeleted
        std::optional<QString> senderAvatarUrl;  // none when senderDeleted
        QString content;
        QDateTime createdAt;  // stored in local time
        QString type = QStringLiteral("TEXT");
        MessageSendState sendState = MessageSendState::Sent;
        bool isMine = false;
        bool mentionsAll = false;
        bool senderDeleted = false;
        bool replySenderDeleted = false;
        bool isDeleted = false;
        bool forwarded = false;
        bool isCheckIn = false;

        // The fields kept apart: one type per slot, in the order of RareSlot.
        using Rare =
            SparseFields<QStringList, std::optional<QString>, std::optional<QString>, std::optional<QString>,
                         std::optional<qint64>, std::optional<qint64>, std::optional<QString>, std::optional<qint64>,
                         std::optional<qint64>, std::optional<QDateTime>, std::optional<QString>,
                         std::optional<QString>, std::optional<QString>, std::optional<QString>, std::optional<QString>,
                         std::optional<QString>, std::optional<QString>, std::optional<QString>, std::optional<QString>,
                         std::optional<QString>, std::optional<qint64>, std::optional<qint64>, std::optional<qint64>,
                         std::optional<qint64>, std::optional<QString>, QList<ReactionSummary>, std::optional<qint64>,
                         std::optional<QJsonObject>>;
        enum RareSlot : std::size_t {
            mentionedUserIdsSlot,
            attachmentIdSlot,
            mediaUrlSlot,
            fileNameSlot,
            widthSlot,
            heightSlot,
            mimeTypeSlot,
            fileSizeSlot,
            durationMsSlot,
            editedAtSlot,
            stickerUrlSlot,
            stickerPreviewUrlSlot,
            stickerTitleSlot,
            replySenderNameSlot,
            replyContentSlot,
            replyToIdSlot,
            replyTypeSlot,
            replyMediaUrlSlot,
            replyAttachmentIdSlot,
            replyMimeTypeSlot,
            replyFileSizeSlot,
            replyWidthSlot,
            replyHeightSlot,
            replyDurationMsSlot,
            replyFileNameSlot,
            reactionsSlot,
            checkInStreakSlot,
            metadataSlot,
            rareSlotCount
        };
        static_assert(Rare::kSlots == rareSlotCount);

        const QStringList& mentionedUserIds() const { return rare.get<mentionedUserIdsSlot>(); }
        void setMentionedUserIds(QStringList value) { rare.set<mentionedUserIdsSlot>(std::move(value)); }
        const std::optional<QString>& attachmentId() const { return rare.get<attachmentIdSlot>(); }
        void setAttachmentId(std::optional<QString> value) { rare.set<attachmentIdSlot>(std::move(value)); }
        const std::optional<QString>& mediaUrl() const { return rare.get<mediaUrlSlot>(); }
        void setMediaUrl(std::optional<QString> value) { rare.set<mediaUrlSlot>(std::move(value)); }
        const std::optional<QString>& fileName() const { return rare.get<fileNameSlot>(); }
        void setFileName(std::optional<QString> value) { rare.set<fileNameSlot>(std::move(value)); }
        const std::optional<qint64>& width() const { return rare.get<widthSlot>(); }
        void setWidth(std::optional<qint64> value) { rare.set<widthSlot>(std::move(value)); }
        const std::optional<qint64>& height() const { return rare.get<heightSlot>(); }
        void setHeight(std::optional<qint64> value) { rare.set<heightSlot>(std::move(value)); }
        const std::optional<QString>& mimeType() const { return rare.get<mimeTypeSlot>(); }
        void setMimeType(std::optional<QString> value) { rare.set<mimeTypeSlot>(std::move(value)); }
        const std::optional<qint64>& fileSize() const { return rare.get<fileSizeSlot>(); }
        void setFileSize(std::optional<qint64> value) { rare.set<fileSizeSlot>(std::move(value)); }
        const std::optional<qint64>& durationMs() const { return rare.get<durationMsSlot>(); }
        void setDurationMs(std::optional<qint64> value) { rare.set<durationMsSlot>(std::move(value)); }
        const std::optional<QDateTime>& editedAt() const { return rare.get<editedAtSlot>(); }  // stored in local time
        void setEditedAt(std::optional<QDateTime> value) { rare.set<editedAtSlot>(std::move(value)); }
        const std::optional<QString>& stickerUrl() const { return rare.get<stickerUrlSlot>(); }
        void setStickerUrl(std::optional<QString> value) { rare.set<stickerUrlSlot>(std::move(value)); }
        const std::optional<QString>& stickerPreviewUrl() const { return rare.get<stickerPreviewUrlSlot>(); }
        void setStickerPreviewUrl(std::optional<QString> value) { rare.set<stickerPreviewUrlSlot>(std::move(value)); }
        const std::optional<QString>& stickerTitle() const { return rare.get<stickerTitleSlot>(); }
        void setStickerTitle(std::optional<QString> value) { rare.set<stickerTitleSlot>(std::move(value)); }
        const std::optional<QString>& replySenderName() const
        {
            return rare.get<replySenderNameSlot>();
        }  // none when replySenderDeleted
        void setReplySenderName(std::optional<QString> value) { rare.set<replySenderNameSlot>(std::move(value)); }
        const std::optional<QString>& replyContent() const { return rare.get<replyContentSlot>(); }
        void setReplyContent(std::optional<QString> value) { rare.set<replyContentSlot>(std::move(value)); }
        const std::optional<QString>& replyToId() const { return rare.get<replyToIdSlot>(); }
        void setReplyToId(std::optional<QString> value) { rare.set<replyToIdSlot>(std::move(value)); }
        const std::optional<QString>& replyType() const { return rare.get<replyTypeSlot>(); }
        void setReplyType(std::optional<QString> value) { rare.set<replyTypeSlot>(std::move(value)); }
        const std::optional<QString>& replyMediaUrl() const { return rare.get<replyMediaUrlSlot>(); }
        void setReplyMediaUrl(std::optional<QString> value) { rare.set<replyMediaUrlSlot>(std::move(value)); }
        const std::optional<QString>& replyAttachmentId() const { return rare.get<replyAttachmentIdSlot>(); }
        void setReplyAttachmentId(std::optional<QString> value) { rare.set<replyAttachmentIdSlot>(std::move(value)); }
        const std::optional<QString>& replyMimeType() const { return rare.get<replyMimeTypeSlot>(); }
        void setReplyMimeType(std::optional<QString> value) { rare.set<replyMimeTypeSlot>(std::move(value)); }
        const std::optional<qint64>& replyFileSize() const { return rare.get<replyFileSizeSlot>(); }
        void setReplyFileSize(std::optional<qint64> value) { rare.set<replyFileSizeSlot>(std::move(value)); }
        const std::optional<qint64>& replyWidth() const { return rare.get<replyWidthSlot>(); }
        void setReplyWidth(std::optional<qint64> value) { rare.set<replyWidthSlot>(std::move(value)); }
        const std::optional<qint64>& replyHeight() const { return rare.get<replyHeightSlot>(); }
        void setReplyHeight(std::optional<qint64> value) { rare.set<replyHeightSlot>(std::move(value)); }
        const std::optional<qint64>& replyDurationMs() const { return rare.get<replyDurationMsSlot>(); }
        void setReplyDurationMs(std::optional<qint64> value) { rare.set<replyDurationMsSlot>(std::move(value)); }
        const std::optional<QString>& replyFileName() const { return rare.get<replyFileNameSlot>(); }
        void setReplyFileName(std::optional<QString> value) { rare.set<replyFileNameSlot>(std::move(value)); }
        const QList<ReactionSummary>& reactions() const { return rare.get<reactionsSlot>(); }
        void setReactions(QList<ReactionSummary> value) { rare.set<reactionsSlot>(std::move(value)); }
        const std::optional<qint64>& checkInStreak() const { return rare.get<checkInStreakSlot>(); }
        void setCheckInStreak(std::optional<qint64> value) { rare.set<checkInStreakSlot>(std::move(value)); }
        const std::optional<QJsonObject>& metadata() const { return rare.get<metadataSlot>(); }
        void setMetadata(std::optional<QJsonObject> value) { rare.set<metadataSlot>(std::move(value)); }

        Rare rare;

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
