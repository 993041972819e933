/*
 * Builds immutable chat messages and their changed copies. Server data enters through
 * chatMessageFromDto, which fills a Fields record; later changes go through copyWith, which edits
 * a copy of that record, and withReactionChange builds on it. Both routes end in the constructor
 * taking Fields, where names of deleted senders are dropped, times become local and the list keys
 * are computed. Handles share one const data block, so a change always produces a new block and
 * leaves older handles as they were.
 */
#include "lib/models/chat_message.h"

#include "lib/models/json_reader.h"
#include "lib/models/text_helpers.h"

#include "lib/models/timestamp.h"
#include <algorithm>
#include <limits>

namespace quillo {

namespace {

// Stickers and GIFs are not listed, so one that is still sending does not count as own pending
// media.
bool isPendingMediaType(const QString& type)
{
    return type == QLatin1String("VIDEO") || type == QLatin1String("IMAGE") || type == QLatin1String("FILE") ||
           type == QLatin1String("VOICE");
}

// The two overloads never compete: for an optional field this one would deduce two different types
// for T and drops out, leaving the one below.
template <typename T> void apply(T& field, const std::optional<T>& change)
{
    if (change)
        field = *change;
}

// std::optional fields take a present override as their new value.
template <typename T> void apply(std::optional<T>& field, const std::optional<T>& change)
{
    if (change)
        field = *change;
}

// The same for the fields kept apart.
template <std::size_t Slot, typename T> void applyRare(ChatMessage::Fields& fields, const std::optional<T>& change)
{
    // An empty list inside the optional is a present value and replaces the old one; taking back
    // the last reaction depends on this.
    if (change)
        fields.rare.set<Slot>(*change);
}

}  // namespace

QString messageSendStateName(MessageSendState state)
{
    switch (state) {
    case MessageSendState::Sending: return QStringLiteral("sending");
    case MessageSendState::Sent: return QStringLiteral("sent");
    case MessageSendState::Delivered: return QStringLiteral("delivered");
    case MessageSendState::Seen: return QStringLiteral("seen");
    case MessageSendState::Failed: return QStringLiteral("failed");
    }
    // Only a value outside the enum gets here, and it reads as sent.
    return QStringLiteral("sent");
}

ChatMessage::ChatMessage()
{
    // Default messages all share this one block, so creating many of them allocates it once. It
    // goes through the Fields constructor, which keeps this from calling itself, and the keys are
    // copied along with the pointer.
    static const ChatMessage empty{Fields{}};
    *this = empty;
}

ChatMessage::ChatMessage(Fields fields)
{
    // Cleared here, the name and avatar are gone for good: a later copy with senderDeleted set to
    // false does not bring them back.
    if (fields.senderDeleted) {
        fields.senderName.reset();
        fields.senderAvatarUrl.reset();
    }
    if (fields.replySenderDeleted)
        fields.setReplySenderName(std::nullopt);
    // Taken before the local-time conversion: on a UTC time it is cheap.
    keys_.createdAtMs =
        fields.createdAt.isValid() ? fields.createdAt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    // The conversion changes how the time is shown, not the instant, so createdAtMs above stays
    // right.
    if (fields.createdAt.isValid())
        fields.createdAt = fields.createdAt.toLocalTime();
    if (fields.editedAt() && fields.editedAt()->isValid())
        fields.setEditedAt(fields.editedAt()->toLocalTime());

    // A missing seq and a real 0 both store 0 here; hasSeq tells them apart.
    keys_.seq = fields.seq.value_or(0);
    keys_.hasSeq = fields.seq.has_value();
    keys_.idHash = quint32(qHash(fields.id));
    keys_.hasClientKey = fields.clientId && !fields.clientId->isEmpty();
    // The sender's hash seeds the client id's, so the same client id from two senders normally
    // gives different keys. The cast keeps 32 bits, so a match still has to be confirmed on the
    // fields.
    if (keys_.hasClientKey)
        keys_.clientKeyHash = quint32(qHash(*fields.clientId, qHash(fields.senderId)));
    keys_.ownPendingMedia =
        fields.isMine && fields.sendState == MessageSendState::Sending && isPendingMediaType(fields.type);
    keys_.statusCard = fields.type == QLatin1String("TRANSFER") || fields.type == QLatin1String("RED_PACKET");
    // Messages still sending, failed or already seen are left out, since a read receipt has
    // nothing to change on them.
    keys_.awaitingRead = fields.isMine && (fields.sendState == MessageSendState::Sent ||
                                           fields.sendState == MessageSendState::Delivered);

    fields.rare.squeeze();
    auto* data = new Data;
    // The fields are moved from here on and then const behind the shared pointer, so every rule
    // and key that needs them must come earlier.
    data->fields = std::move(fields);
    d_ = QExplicitlySharedDataPointer<const Data>(data);
}

bool metadataHasForwardOrigin(const std::optional<QJsonObject>& metadata)
{
    if (!metadata)
        return false;
    const QJsonValue origin = metadata->value(QLatin1String("forwardedFrom"));
    // Only the presence of a value counts: an absent key and a JSON null mean not forwarded, while
    // even an empty string or object counts as an origin.
    return !origin.isNull() && !origin.isUndefined();
}

bool ChatMessage::isForwarded() const
{
    return d_->fields.forwarded || metadataHasForwardOrigin(d_->fields.metadata());
}

ChatMessage ChatMessage::withReactionChange(const std::optional<QString>& emoji) const
{
    QList<ReactionSummary> kept;
    bool alreadyMine = false;
    for (const ReactionSummary& r : d_->fields.reactions()) {
        if (r.mine && (!emoji || r.emoji != *emoji))
            continue;
        if (r.mine)
            alreadyMine = true;
        kept.append(r);
    }
    // When the user already has this emoji the count must not rise again. Otherwise an entry with
    // count 2 from others becomes count 3 and mine in its old place, and an emoji not yet in the
    // list is appended with count 1.
    if (emoji && !alreadyMine) {
        const auto existing =
            std::find_if(kept.begin(), kept.end(), [&](const ReactionSummary& r) { return r.emoji == *emoji; });
        if (existing != kept.end())
            *existing = existing->withMyReaction(existing->count + 1);
        else
            kept.append(ReactionSummary{*emoji, 1, true});
    }
    Changes changes;
    // Set even when nothing is left, because an unset override would keep the old reactions.
    changes.reactions = kept;
    return copyWith(changes);
}

ChatMessage ChatMessage::copyWith(const Changes& c) const
{
    Fields f = d_->fields;
    apply(f.id, c.id);
    apply(f.clientId, c.clientId);
    apply(f.seq, c.seq);
    apply(f.senderName, c.senderName);
    apply(f.content, c.content);
    apply(f.isMine, c.isMine);
    apply(f.sendState, c.sendState);
    // Many slots hold the same type, so a slot paired with the wrong change would still compile;
    // slot and change must carry the same name.
    applyRare<Fields::mentionedUserIdsSlot>(f, c.mentionedUserIds);
    apply(f.mentionsAll, c.mentionsAll);
    apply(f.type, c.type);
    applyRare<Fields::attachmentIdSlot>(f, c.attachmentId);
    applyRare<Fields::mediaUrlSlot>(f, c.mediaUrl);
    applyRare<Fields::fileNameSlot>(f, c.fileName);
    applyRare<Fields::widthSlot>(f, c.width);
    applyRare<Fields::heightSlot>(f, c.height);
    applyRare<Fields::mimeTypeSlot>(f, c.mimeType);
    applyRare<Fields::fileSizeSlot>(f, c.fileSize);
    applyRare<Fields::durationMsSlot>(f, c.durationMs);
    applyRare<Fields::editedAtSlot>(f, c.editedAt);
    applyRare<Fields::stickerUrlSlot>(f, c.stickerUrl);
    applyRare<Fields::stickerPreviewUrlSlot>(f, c.stickerPreviewUrl);
    applyRare<Fields::stickerTitleSlot>(f, c.stickerTitle);
    applyRare<Fields::replySenderNameSlot>(f, c.replySenderName);
    applyRare<Fields::replyContentSlot>(f, c.replyContent);
    apply(f.senderDeleted, c.senderDeleted);
    apply(f.replySenderDeleted, c.replySenderDeleted);
    applyRare<Fields::replyToIdSlot>(f, c.replyToId);
    applyRare<Fields::replyTypeSlot>(f, c.replyType);
    applyRare<Fields::replyMediaUrlSlot>(f, c.replyMediaUrl);
    applyRare<Fields::replyAttachmentIdSlot>(f, c.replyAttachmentId);
    applyRare<Fields::replyMimeTypeSlot>(f, c.replyMimeType);
    applyRare<Fields::replyFileSizeSlot>(f, c.replyFileSize);
    applyRare<Fields::replyWidthSlot>(f, c.replyWidth);
    applyRare<Fields::replyHeightSlot>(f, c.replyHeight);
    applyRare<Fields::replyDurationMsSlot>(f, c.replyDurationMs);
    applyRare<Fields::replyFileNameSlot>(f, c.replyFileName);
    apply(f.isDeleted, c.isDeleted);
    applyRare<Fields::reactionsSlot>(f, c.reactions);
    applyRare<Fields::metadataSlot>(f, c.metadata);
    // A forward origin in the metadata becomes the flag of the copy.
    f.forwarded = c.forwarded.value_or(isForwarded());
    // The flag falls back to this message's own state, so replacing the metadata with one that has
    // no origin still leaves the copy forwarded. The constructor then applies its rules again: a
    // copy that sets both senderDeleted and senderName ends without a name, and the list keys
    // follow the new fields.
    return ChatMessage(std::move(f));
}

std::optional<QString> senderDisplayNameOrNull(const MessageDto& dto)
{
    if (!dto.sender)
        return std::nullopt;
    if (auto name = nonEmptyTrimmed(dto.sender->displayName))
        return name;
    return nonEmptyTrimmed(dto.sender->nickname);
}

ChatMessage chatMessageFromDto(const MessageDto& dto, const QString& ownUserId,
                               const std::optional<QString>& senderAvatarUrl)
{
    std::optional<QString> actorId;
    if (dto.metadata)
        actorId = jsonTextForm(dto.metadata->value(QLatin1String("actorId")));

    // Picks the first source that has an id. An empty senderId counts as missing, but a sender
    // object's id is taken even when empty, so the metadata's actorId is reached only when that
    // object is absent or carries no id.
    QString senderId;
    if (dto.senderId && !dto.senderId->isEmpty())
        senderId = *dto.senderId;
    else if (dto.sender && dto.sender->id)
        senderId = *dto.sender->id;
    else if (actorId && !actorId->isEmpty())
        senderId = *actorId;

    ChatMessage::Fields f;
    // Falls back to the client id, then to an empty id, so the field is always set.
    f.id = dto.id.value_or(dto.clientId.value_or(QString()));
    f.clientId = dto.clientId;
    f.seq = dto.seq;
    f.senderId = senderId;
    f.senderName = senderDisplayNameOrNull(dto);
    f.senderAvatarUrl = senderAvatarUrl;
    f.content = dto.content.value_or(QString());
    f.createdAt = timeOrNow(dto.createdAt);
    // Without the empty test, a message with no known sender would count as the user's own
    // whenever no user id is given, as two empty strings are equal.
    f.isMine = !ownUserId.isEmpty() && ownUserId == senderId;
    f.sendState = MessageSendState::Sent;
    f.setMentionedUserIds(dto.mentionedUserIds);
    f.mentionsAll = dto.mentionsAll;
    f.type = dto.type.value_or(QStringLiteral("TEXT"));

    if (dto.attachment) {
        f.setAttachmentId(dto.attachment->id);
        f.setFileName(dto.attachment->originalName);
        f.setWidth(dto.attachment->width);
        f.setHeight(dto.attachment->height);
        f.setMimeType(dto.attachment->mimeType);
        f.setFileSize(dto.attachment->size);
    }
    // Runs after the attachment so that its sizes win and external media only fills gaps: an
    // attachment with width 800 and no height, next to external media of 1024 by 600, gives 800 by
    // 600.
    if (dto.externalMedia) {
        f.setMediaUrl(dto.externalMedia->url);
        if (!f.width())
            f.setWidth(dto.externalMedia->width);
        if (!f.height())
            f.setHeight(dto.externalMedia->height);
        // These two types carry the same address twice, as media URL and as sticker URL; other
        // types leave the sticker fields unset.
        if (f.type == QLatin1String("STICKER") || f.type == QLatin1String("GIF")) {
            f.setStickerUrl(dto.externalMedia->url);
            f.setStickerPreviewUrl(dto.externalMedia->previewUrl);
            f.setStickerTitle(dto.externalMedia->title);
        }
    }
    f.setDurationMs(dto.durationMs);
    f.setEditedAt(dto.editedAt);

    if (dto.replyTo) {
        const ReplyPreviewDto& reply = *dto.replyTo;
        f.setReplyToId(reply.id);
        f.setReplyType(reply.type);
        f.setReplyContent(reply.content);
        f.setReplyDurationMs(reply.durationMs);
        if (reply.externalMedia)
            f.setReplyMediaUrl(reply.externalMedia->url);
        if (reply.attachment) {
            f.setReplyAttachmentId(reply.attachment->id);
            f.setReplyMimeType(reply.attachment->mimeType);
            f.setReplyFileSize(reply.attachment->size);
            f.setReplyWidth(reply.attachment->width);
            f.setReplyHeight(reply.attachment->height);
            f.setReplyFileName(reply.attachment->originalName);
        }
        if (reply.sender) {
            // The name is still set below; the constructor removes it when this flag is on.
            f.replySenderDeleted = reply.sender->deletedAt.has_value();
            // Taken as the server wrote it: neither trimmed nor tested for
            // emptiness.
            f.setReplySenderName(reply.sender->displayName ? reply.sender->displayName : reply.sender->nickname);
        }
    }

    f.isDeleted = dto.deletedAt.has_value();
    f.senderDeleted = dto.sender && dto.sender->deletedAt.has_value();
    QList<ReactionSummary> reactions;
    for (const ReactionCountDto& reaction : dto.reactions) {
        // A missing count becomes 0, so an entry without a count is skipped just like one without
        // an emoji or with a negative count.
        const qint64 count = reaction.count.value_or(0);
        if (!reaction.emoji || count <= 0)
            continue;
        reactions.append({*reaction.emoji, count, reaction.mine.value_or(false)});
    }
    f.setReactions(std::move(reactions));
    // Stored as a flag as well, so the message stays forwarded even if a later copy replaces the
    // metadata.
    f.forwarded = metadataHasForwardOrigin(dto.metadata);
    f.setMetadata(dto.metadata);
    return ChatMessage(std::move(f));
}

}  // namespace quillo
