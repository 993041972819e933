/*
 * Fits a message delivered as JSON into one chat's list. mergeIncomingMessageInto first rejects
 * other conversations and unreadable payloads, then sends system, transfer and red packet messages
 * to appendServerMessage and pairs the rest by server id or by sender and client id. A pair is
 * refreshed in place, an unpaired message is appended, and seq order is restored where needed.
 * appendIncomingPreview may come earlier and leaves a copy under the client id for the merge to
 * find. MessageKeyFilter holds hashed keys of the same list, so new arrivals can skip the search.
 */
#include "lib/chat/chat_incoming_merge.h"

#include "lib/base/optional_text.h"
#include "lib/models/json_reader.h"
#include "lib/models/message_list_rules.h"
#include "lib/models/user_summary.h"

#include <QJsonValue>

#include <algorithm>

namespace quillo {
namespace {

// A value without a text form becomes an empty string, so callers treat a missing field and an
// empty one alike.
QString textOf(const QJsonValue& value)
{
    return jsonTextForm(value).value_or(QString());
}

// Payloads come from other users' clients through the server: a value of an
// unexpected kind makes the whole message unusable rather than half read.
std::optional<MessageDto> readMessage(const QJsonObject& message)
{
    try {
        return messageDtoFromJson(message);
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
}

int indexOfId(const QList<ChatMessage>& messages, const QString& id)
{
    if (id.isEmpty())
        return -1;
    // The stored 32-bit hash rules out nearly every message cheaply; the string comparison still
    // decides, because different ids can share a hash. The hash must be formed exactly as the list
    // keys form theirs, or nothing would match.
    const quint32 hash = quint32(qHash(id));
    for (int i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages.at(i);
        if (m.listKeys().idHash == hash && m->id == id)
            return i;
    }
    return -1;
}

int indexOfClientKey(const QList<ChatMessage>& messages, const QString& senderId, const QString& clientId)
{
    // The sender's hash seeds the client id's, so the same client id from two senders gives two
    // keys. The seed order has to agree with the one behind clientKeyHash.
    const quint32 hash = quint32(qHash(clientId, qHash(senderId)));
    for (int i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages.at(i);
        const ChatMessage::ListKeys& keys = m.listKeys();
        if (keys.hasClientKey && keys.clientKeyHash == hash && *m->clientId == clientId && m->senderId == senderId)
            return i;
    }
    return -1;
}

// The first message with the id and the first with the sender's client id,
// found in one pass: a chat may hold a hundred thousand messages.
struct Matches {
    int id = -1;
    int client = -1;
    // Whether the list as it came is in seq order; valid only when the walk
    // saw every message (it stops once both matches are found).
    SeqOrderScan order;
    bool walkedAll = false;
};

Matches matchesOf(const QList<ChatMessage>& messages, const QString& id, const QString& senderId,
                  const QString& clientId, const MessageKeyFilter* keys)
{
    Matches found;
    const bool byId = !id.isEmpty();
    const quint32 idHash = byId ? quint32(qHash(id)) : 0;
    const quint32 clientHash = quint32(qHash(clientId, qHash(senderId)));
    // The usual arrival is new to the list: a filter that denies both keys
    // spares the walk, and it knows the order the walk would have found.
    if (keys && keys->count() == messages.size() && !keys->mayHoldClientKey(clientHash) &&
        (!byId || !keys->mayHoldId(idHash))) {
        // The filter can deny a key for certain but never confirm one, so only a denial of both
        // keys ends the search here. Equal length is the sole check that filter and list belong
        // together, so after replacing an entry the caller has to rebuild the filter.
        found.order = keys->order();
        found.walkedAll = true;
        return found;
    }
    int i = 0;
    // Runs until the client match is found and, if there is an id, the id match too. When a
    // pending copy sits at index 7 and the server id is not listed yet, the walk therefore goes on
    // to the end.
    for (; i < messages.size() && (found.client < 0 || (byId && found.id < 0)); ++i) {
        const ChatMessage& m = messages.at(i);
        const ChatMessage::ListKeys& keys = m.listKeys();
        found.order.add(keys);
        if (byId && found.id < 0 && keys.idHash == idHash && m->id == id)
            found.id = i;
        if (found.client < 0 && keys.hasClientKey && keys.clientKeyHash == clientHash && *m->clientId == clientId &&
            m->senderId == senderId)
            found.client = i;
    }
    found.walkedAll = i == messages.size();
    return found;
}

// The fields every new message of the chat branch and the early copy share.
ChatMessage::Fields chatFieldsOf(const QList<ChatMessage>& messages, const MessageDto& dto, const QJsonObject& raw,
                                 const QString& senderId, const QString& myUserId, const QDateTime& now)
{
    // Starts from what the DTO yields and then overrides the fields for which the raw payload, the
    // arrival time or the list's history has the say.
    ChatMessage::Fields f = chatMessageFromDto(dto, myUserId, std::nullopt).fields();
    f.senderId = senderId;
    // The empty check keeps a message without a sender from counting as the user's own while
    // myUserId is still unknown.
    f.isMine = !myUserId.isEmpty() && senderId == myUserId;
    // Takes the arrival time, whereas appendServerMessage prefers the server's createdAt.
    f.createdAt = now;
    f.sendState = MessageSendState::Sent;
    if (const std::optional<QString> attachmentId = jsonTextForm(raw.value(QLatin1String("attachmentId"))))
        f.setAttachmentId(attachmentId);
    f.setMentionedUserIds(mentionedUserIdsOf(dto));
    f.setReactions(reactionsFromJson(dto.reactions));
    const ReplyPreviewFields reply = replyPreviewFromJson(dto.replyTo);
    f.setReplyToId(reply.replyToId);
    f.setReplySenderName(reply.replySenderName);
    f.replySenderDeleted = reply.replySenderDeleted;
    f.setReplyType(reply.replyType);
    f.setReplyContent(reply.replyContent);
    f.setReplyMediaUrl(reply.replyMediaUrl);
    f.setReplyAttachmentId(reply.replyAttachmentId);
    f.setReplyFileName(reply.replyFileName);
    f.setReplyMimeType(reply.replyMimeType);
    f.setReplyFileSize(reply.replyFileSize);
    f.setReplyWidth(reply.replyWidth);
    f.setReplyHeight(reply.replyHeight);
    f.setReplyDurationMs(reply.replyDurationMs);
    f.senderName = senderNameFromHistory(messages, senderId, raw, dto);
    f.senderAvatarUrl = senderAvatarFromHistory(messages, senderId);
    return f;
}

QList<ChatMessage> ordered(QList<ChatMessage> messages)
{
    orderMessagesBySeq(messages);
    return messages;
}

// System, transfer and red packet messages: once per id. The server may give
// them a client id of its own and announce them early ("message:incoming"):
// the early copy under the sender's client id then becomes this message
// instead of staying beside it (a second card that no status update reaches).
QList<ChatMessage> appendServerMessage(QList<ChatMessage> messages, const MessageDto& dto, const QJsonObject& raw,
                                       const QString& type, const QString& clientId, const QString& myUserId,
                                       const QDateTime& now, bool& changed)
{
    changed = false;
    // Without an id a repeated delivery could not be recognised, so such a message is dropped just
    // like one already listed.
    const QString id = dto.id.value_or(QString());
    if (id.isEmpty() || indexOfId(messages, id) >= 0)
        return messages;
    const bool system = type == QLatin1String("SYSTEM");
    QString senderId = dto.senderId.value_or(QString());
    // A system message may name no sender; the acting user in its metadata then stands in, which
    // lets the name and avatar lookups below work.
    if (system && senderId.isEmpty() && dto.metadata)
        senderId = textOf(dto.metadata->value(QLatin1String("actorId")));

    ChatMessage::Fields f;
    f.id = id;
    f.senderId = senderId;
    f.isMine = !senderId.isEmpty() && senderId == myUserId;
    f.createdAt = dto.createdAt ? dto.createdAt->toLocalTime() : now;
    f.content = dto.content.value_or(QString());
    f.setMetadata(dto.metadata);
    f.type = type;
    f.sendState = MessageSendState::Sent;
    f.seq = dto.seq;
    if (system && dto.metadata && dto.metadata->value(QLatin1String("kind")).toString() == QLatin1String("checkin")) {
        f.isCheckIn = true;
        f.setCheckInStreak(readIntFlexible(dto.metadata->value(QLatin1String("streak"))));
    }
    // These lookups run before the early copy is replaced, so a name or avatar it carries can
    // still be picked up.
    f.senderName = senderNameFromHistory(messages, senderId, raw, dto);
    f.senderAvatarUrl = senderAvatarFromHistory(messages, senderId);
    f.senderDeleted = senderDeletedFromHistory(messages, senderId, dto);
    // appendIncomingPreview files the early copy under the payload's own senderId, so the search
    // uses that value and not the actor id that may have replaced it above.
    const int early = clientId.isEmpty() ? -1 : indexOfClientKey(messages, dto.senderId.value_or(QString()), clientId);
    if (!clientId.isEmpty())
        f.clientId = clientId;
    // The early copy is replaced as a whole; unlike in refreshed, none of its other fields are
    // carried over.
    if (early >= 0)
        messages[early] = ChatMessage(std::move(f));
    else
        messages.append(ChatMessage(std::move(f)));
    changed = true;
    return ordered(std::move(messages));
}

// The pending or earlier copy refreshed by the server's message.
ChatMessage refreshed(const ChatMessage& old, const QList<ChatMessage>& messages, const MessageDto& dto,
                      const QJsonObject& raw, const QString& senderId, const QString& clientId, const QString& myUserId)
{
    const ChatMessage::Fields fresh = chatMessageFromDto(dto, myUserId, std::nullopt).fields();
    ChatMessage::Changes c;
    // An empty server id is not passed on, so it cannot wipe the id the copy already has.
    if (dto.id && !dto.id->isEmpty())
        c.id = *dto.id;
    c.seq = dto.seq;
    c.clientId = clientId;
    // Once a copy is marked as the user's own it stays so, even if myUserId is still empty when
    // the server's message arrives.
    c.isMine = old->isMine || (!myUserId.isEmpty() && senderId == myUserId);
    c.senderDeleted = senderDeletedFromHistory(messages, senderId, dto);
    // A receipt can overtake the server's message: a copy already Delivered or Seen keeps that
    // state, while a copy in another state, such as pending or failed, becomes Sent.
    const MessageSendState state = old->sendState;
    if (state == MessageSendState::Seen || state == MessageSendState::Delivered)
        c.sendState = state;
    else
        c.sendState = MessageSendState::Sent;
    c.type = fresh.type;
    // The attachment id at the top of the raw message goes first; the one read through the DTO is
    // the fallback.
    c.attachmentId = jsonTextForm(raw.value(QLatin1String("attachmentId")));
    if (!c.attachmentId)
        c.attachmentId = fresh.attachmentId();
    c.fileName = fresh.fileName();
    c.width = fresh.width();
    c.height = fresh.height();
    c.mimeType = fresh.mimeType();
    c.fileSize = fresh.fileSize();
    c.mediaUrl = fresh.mediaUrl();
    c.durationMs = fresh.durationMs();
    c.editedAt = fresh.editedAt();
    c.content = fresh.content;
    c.forwarded = fresh.forwarded;
    c.mentionedUserIds = mentionedUserIdsOf(dto);
    c.mentionsAll = dto.mentionsAll;
    c.stickerUrl = fresh.stickerUrl();
    c.stickerPreviewUrl = fresh.stickerPreviewUrl();
    c.stickerTitle = fresh.stickerTitle();
    c.reactions = reactionsFromJson(dto.reactions);
    c.isDeleted = dto.deletedAt.has_value();
    if (dto.replyTo) {
        const ReplyPreviewFields reply = replyPreviewFromJson(dto.replyTo);
        c.replyToId = reply.replyToId;
        c.replySenderName = reply.replySenderName;
        c.replyType = reply.replyType;
        c.replyContent = reply.replyContent;
        c.replyMediaUrl = reply.replyMediaUrl;
        c.replyAttachmentId = reply.replyAttachmentId;
        c.replyFileName = reply.replyFileName;
        c.replyMimeType = reply.replyMimeType;
        c.replyFileSize = reply.replyFileSize;
        c.replyWidth = reply.replyWidth;
        c.replyHeight = reply.replyHeight;
        c.replyDurationMs = reply.replyDurationMs;
        c.replySenderDeleted = reply.replySenderDeleted;
    } else {
        c.replySenderDeleted = false;
    }
    // The server's metadata is already free of local paths; the old copy's may
    // hold the paths of an own upload, which the server's message supersedes.
    if (dto.metadata)
        c.metadata = *dto.metadata;
    else
        c.metadata = withoutLocalFilePaths(old->metadata().value_or(QJsonObject()));
    return old.copyWith(c);
}

}  // namespace

// Accepts both payload shapes: an envelope with the message object under "message", or the bare
// message itself. A "message" value that is not an object makes the payload count as the message.
QJsonObject deliveredMessageOf(const QJsonObject& payload)
{
    const QJsonValue message = payload.value(QLatin1String("message"));
    if (message.isObject())
        return message.toObject();
    return payload;
}

QString deliveredConversationIdOf(const QJsonObject& payload)
{
    // The message's own conversation id wins over the envelope's. The result is empty when neither
    // has one, which mergeIncomingMessageInto accepts as its own chat.
    const QString own = textOf(deliveredMessageOf(payload).value(QLatin1String("conversationId")));
    if (!own.isEmpty())
        return own;
    return textOf(payload.value(QLatin1String("conversationId")));
}

ReplyPreviewFields replyPreviewFromJson(const std::optional<ReplyPreviewDto>& replyTo)
{
    ReplyPreviewFields r;
    if (!replyTo)
        return r;
    r.replyToId = replyTo->id;
    if (replyTo->sender) {
        // A deleted sender's name is left unset even if the server still sends it; the flag alone
        // tells that the account is gone.
        r.replySenderDeleted = replyTo->sender->deletedAt.has_value();
        if (!r.replySenderDeleted)
            r.replySenderName = replyTo->sender->displayName ? replyTo->sender->displayName : replyTo->sender->nickname;
    }
    r.replyType = replyTo->type;
    r.replyContent = replyTo->content;
    if (replyTo->externalMedia)
        r.replyMediaUrl = replyTo->externalMedia->url;
    if (replyTo->attachment) {
        r.replyAttachmentId = replyTo->attachment->id;
        r.replyFileName = replyTo->attachment->originalName;
        r.replyMimeType = replyTo->attachment->mimeType;
        r.replyFileSize = replyTo->attachment->size;
        r.replyWidth = replyTo->attachment->width;
        r.replyHeight = replyTo->attachment->height;
    }
    r.replyDurationMs = replyTo->durationMs;
    return r;
}

QStringList mentionedUserIdsOf(const MessageDto& message)
{
    return normalizeIdList(message.mentionedUserIds);
}

QList<ReactionSummary> reactionsFromJson(const QList<ReactionCountDto>& reactions)
{
    QList<ReactionSummary> summaries;
    for (const ReactionCountDto& reaction : reactions) {
        // A reaction without an emoji has nothing to show and is skipped; a missing count means 1
        // and a missing "mine" means false.
        if (!reaction.emoji || reaction.emoji->isEmpty())
            continue;
        summaries.append({*reaction.emoji, reaction.count.value_or(1), reaction.mine.value_or(false)});
    }
    return summaries;
}

std::optional<QString> senderNameFromHistory(const QList<ChatMessage>& messages, const QString& senderId,
                                             const QJsonObject& raw, const MessageDto& message)
{
    // Names are tried in this order: the payload's senderName, the DTO sender's display name or
    // nickname, then the sender's newest listed message.
    std::optional<QString> delivered = jsonTextForm(raw.value(QLatin1String("senderName")));
    if (!delivered && message.sender)
        delivered = message.sender->displayName ? message.sender->displayName : message.sender->nickname;
    if (std::optional<QString> name = trimmedOrNone(delivered))
        return name;
    // The sender's newest message decides; the search stops there, so a long
    // chat is not walked for a sender who never had a name.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const ChatMessage& m = messages.at(i);
        if (m->senderId != senderId)
            continue;
        // The deleted flag goes before the stored name, so an old name does not come back on a new
        // message.
        if (m->senderDeleted)
            return deletedAccountLabel();
        if (m->senderName && !m->senderName->isEmpty())
            return m->senderName;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> senderAvatarFromHistory(const QList<ChatMessage>& messages, const QString& senderId)
{
    // Messages without a sender all share the empty id, so without this check one could take the
    // avatar of another.
    if (senderId.isEmpty())
        return std::nullopt;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const ChatMessage& m = messages.at(i);
        if (m->senderId != senderId)
            continue;
        if (m->senderAvatarUrl && !m->senderAvatarUrl->isEmpty())
            return m->senderAvatarUrl;
        // The sender's newest message decides here as well: if it has no avatar, older ones are
        // not asked.
        return std::nullopt;
    }
    return std::nullopt;
}

bool senderDeletedFromHistory(const QList<ChatMessage>& messages, const QString& senderId, const MessageDto& message)
{
    // The server's deletion mark counts at once; otherwise the flag of the sender's newest message
    // is inherited, and an unknown sender counts as not deleted.
    if (message.sender && message.sender->deletedAt)
        return true;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i)->senderId == senderId)
            return messages.at(i)->senderDeleted;
    }
    return false;
}

QList<ChatMessage> mergeIncomingMessage(const QString& conversationId, QList<ChatMessage> messages,
                                        const QJsonObject& payload, const QString& myUserId, const QDateTime& now)
{
    // Without a filter the list is walked on every call that gets as far as matching.
    return mergeIncomingMessageInto(conversationId, std::move(messages), payload, myUserId, now, nullptr).messages;
}

IncomingMerge mergeIncomingMessageInto(const QString& conversationId, QList<ChatMessage> messages,
                                       const QJsonObject& payload, const QString& myUserId, const QDateTime& now,
                                       const MessageKeyFilter* keys)
{
    using Change = IncomingMerge::Change;
    IncomingMerge result;
    const QString deliveredConversation = deliveredConversationIdOf(payload);
    // Only a conversation id that is present and different turns the payload away, and the list
    // then goes back untouched.
    if (!deliveredConversation.isEmpty() && deliveredConversation != conversationId) {
        result.messages = std::move(messages);
        return result;
    }
    const QJsonObject raw = deliveredMessageOf(payload);
    const std::optional<MessageDto> read = readMessage(raw);
    if (!read) {
        result.messages = std::move(messages);
        return result;
    }
    const MessageDto& dto = *read;
    const QString type = dto.type.value_or(QStringLiteral("TEXT"));
    // The envelope's client id goes before the message's own.
    QString clientId = textOf(payload.value(QLatin1String("clientId")));
    if (clientId.isEmpty())
        clientId = dto.clientId.value_or(QString());
    // Handled before the client id check below, because these types are recognised by server id
    // and may come without a client id.
    if (type == QLatin1String("SYSTEM") || type == QLatin1String("TRANSFER") || type == QLatin1String("RED_PACKET")) {
        // Either nothing changes or the message is added (or takes its early
        // copy's place) and the list ordered.
        bool changed = false;
        result.messages = appendServerMessage(std::move(messages), dto, raw, type, clientId, myUserId, now, changed);
        result.change = changed ? Change::Other : Change::None;
        return result;
    }

    // The remaining types need a client id to be paired with a pending or early copy; without one
    // the list stays as it is.
    if (clientId.isEmpty()) {
        result.messages = std::move(messages);
        return result;
    }
    const QString senderId = dto.senderId.value_or(QString());
    const QString id = dto.id.value_or(QString());

    const Matches matches = matchesOf(messages, id, senderId, clientId, keys);
    const int clientMatch = matches.client;
    const int idMatch = matches.id;
    // Both keys can hit different entries, for example a pending copy at 4 and the server's
    // message at 6, already loaded by id. The entry found by id is then refreshed and the other
    // removed below.
    const int target = idMatch >= 0 ? idMatch : clientMatch;
    if (target < 0) {
        ChatMessage::Fields f = chatFieldsOf(messages, dto, raw, senderId, myUserId, now);
        f.id = id.isEmpty() ? clientId : id;
        f.clientId = clientId;
        f.senderDeleted = false;
        messages.append(ChatMessage(std::move(f)));
        result.change = Change::Appended;
        // Without a seq there is nothing to sort by, so the message stays at the end.
        if (!dto.seq) {
            result.messages = std::move(messages);
            return result;
        }
        // The usual arrival: a list in order and a number above its last.
        // The walk above already checked the list, so only the newcomer is.
        SeqOrderScan order = matches.order;
        // With seqs 1 to 5 listed, a 6 keeps the order and returns as Appended without sorting. A
        // late 4 after 5 breaks it, so the list is sorted and the change reported as Other, since
        // the newcomer may no longer be last.
        if (matches.walkedAll && order.inOrder()) {
            order.add(messages.constLast().listKeys());
            if (order.inOrder()) {
                result.messages = std::move(messages);
                return result;
            }
        }
        result.messages = ordered(std::move(messages));
        result.change = Change::Other;
        return result;
    }
    // Built completely before the slot is written, because it reads both the old copy and the
    // history in the same list.
    const ChatMessage replacement = refreshed(messages.at(target), messages, dto, raw, senderId, clientId, myUserId);
    messages[target] = replacement;
    // Removal comes after the replacement: taking out an earlier entry shifts the later ones down,
    // and target would then point at the wrong message.
    if (clientMatch >= 0 && clientMatch != target)
        messages.removeAt(clientMatch);
    result.change = Change::Other;
    if (!dto.seq) {
        result.messages = std::move(messages);
        return result;
    }
    result.messages = ordered(std::move(messages));
    return result;
}

// ---------------------------------------------------------------- key filter

void MessageKeyFilter::reset(qsizetype expected)
{
    // 16 to 32 bits per message it is sized for: a key that was never added
    // passes for a listed one about once in 20 to 40 tries (then the list is
    // walked), and the bits of a long chat still fit a core's cache.
    capacity_ = std::max<qsizetype>(expected, 256);
    // Starts at 4096 bits, enough for the minimum of 256 messages at 16 bits each, and doubles as
    // needed. For 100,000 messages the need is 1,600,000 bits, so log2 becomes 21: 2,097,152 bits,
    // or 256 KiB for each of the two tables. The limit of 30 keeps the shift below valid for 32
    // bits.
    int log2 = 12;
    while (log2 < 30 && (qsizetype(1) << log2) < capacity_ * 16)
        ++log2;
    const quint32 bits = 1u << log2;
    // Leaves just the top log2 bits of a 32-bit product, so with log2 at 21 the shift is 11 and
    // every index lies inside the table.
    shift_ = 32 - log2;
    ids_.assign(bits / 64, 0);
    clientKeys_.assign(bits / 64, 0);
    // Single keys cannot be taken out, as several may share a bit, so count and order start again
    // together with the cleared tables.
    count_ = 0;
    order_ = SeqOrderScan();
}

// The product's high bits, which every bit of the hash feeds.
void MessageKeyFilter::set(std::vector<quint64>& bits, int shift, quint32 hash)
{
    const quint32 bit = quint32(hash * 2654435761u) >> shift;
    // The bit number splits into a word and a place in it: bit 130 is bit 2 of word 2.
    bits[bit / 64] |= quint64(1) << (bit % 64);
}

bool MessageKeyFilter::test(const std::vector<quint64>& bits, quint32 hash) const
{
    // A filter that was never sized knows nothing, so it answers "may hold" and the caller walks
    // the list.
    if (bits.empty())
        return true;
    const quint32 bit = quint32(hash * 2654435761u) >> shift_;
    return (bits[bit / 64] >> (bit % 64)) & 1;
}

void MessageKeyFilter::add(const ChatMessage::ListKeys& keys)
{
    // The first add sizes the tables if reset was not called. Later adds do not enlarge them;
    // beyond capacity_ more false hits occur, which cost extra walks but no wrong matches.
    if (ids_.empty())
        reset(capacity_);
    set(ids_, shift_, keys.idHash);
    if (keys.hasClientKey)
        set(clientKeys_, shift_, keys.clientKeyHash);
    // The order scan is meaningful only if messages are added in list order, first to last.
    order_.add(keys);
    ++count_;
}

void MessageKeyFilter::addFrom(const QList<ChatMessage>& messages, qsizetype from)
{
    if (ids_.empty())
        reset(capacity_);
    // Adds just the tail: from 120 in a list of 123, three messages go in. The caller must already
    // have added those before it, and from must not be negative.
    for (qsizetype i = from; i < messages.size(); ++i) {
        const ChatMessage::ListKeys& keys = messages.at(i).listKeys();
        set(ids_, shift_, keys.idHash);
        if (keys.hasClientKey)
            set(clientKeys_, shift_, keys.clientKeyHash);
        order_.add(keys);
    }
    // A start beyond the end adds nothing, and the lower bound of 0 keeps count_ from shrinking.
    count_ += std::max<qsizetype>(messages.size() - from, 0);
}

QList<ChatMessage> appendIncomingPreview(const QString& conversationId, QList<ChatMessage> messages,
                                         const QJsonObject& payload, const QString& myUserId, const QDateTime& now)
{
    // Stricter than the merge: the conversation id must be at the top of the payload and equal, so
    // a payload without one is ignored.
    if (textOf(payload.value(QLatin1String("conversationId"))) != conversationId)
        return messages;
    const QString clientId = textOf(payload.value(QLatin1String("clientId")));
    if (clientId.isEmpty())
        return messages;
    const std::optional<MessageDto> read = readMessage(payload);
    if (!read)
        return messages;
    const QString senderId = read->senderId.value_or(QString());
    // Covers a repeated announcement, the user's own pending message and a server message that
    // came first; none of them gets a second entry.
    if (indexOfClientKey(messages, senderId, clientId) >= 0)
        return messages;
    ChatMessage::Fields f = chatFieldsOf(messages, *read, payload, senderId, myUserId, now);
    // The client id serves as a provisional id. Once the server's message arrives, the merge finds
    // this copy by sender and client id and puts the real id in its place.
    f.id = clientId;
    f.clientId = clientId;
    // The early copy has no seq of its own, so it is appended at the end without sorting; its
    // place is settled when the server's message brings a number.
    f.seq = std::nullopt;
    f.senderDeleted = senderDeletedFromHistory(messages, senderId, *read);
    messages.append(ChatMessage(std::move(f)));
    return messages;
}

}  // namespace quillo
