/*
 * Applies socket payloads about edits, deletions, reactions, transfer and red packet statuses and
 * read receipts to the messages of an open chat. The functions named for a change check the
 * conversation, find the affected message and answer its index with a changed copy, leaving the
 * list untouched. The apply functions run that same search without positions and write the result
 * into a copy of the list. Nothing is kept between calls: the list, the payload and, where given,
 * the positions are the whole input. Positions must describe the very list passed with them, since
 * their indices go straight into it.
 */
#include "lib/chat/chat_live_updates.h"

#include "lib/chat/chat_incoming_merge.h"
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace quillo {
namespace {

// A value with no text form becomes the empty string, so callers need a single isEmpty test for a
// missing field and an empty one.
QString textOf(const QJsonValue& value)
{
    return jsonTextForm(value).value_or(QString());
}

// Lenient check: a payload that names no conversation is accepted. The reaction and status
// functions compare more strictly on their own.
bool conversationMatches(const QString& conversationId, const QJsonValue& value)
{
    const QString delivered = textOf(value);
    return delivered.isEmpty() || delivered == conversationId;
}

int indexOfId(const QList<ChatMessage>& messages, const QString& id)
{
    // The id's hash is held in each handle: the walk reads the list's own
    // array and opens a message only when its hash matches.
    const quint32 hash = quint32(qHash(id));
    // Answers the first match. Different ids can share a hash, so the id itself is still compared
    // once the hash agrees.
    for (int i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages.at(i);
        if (m.listKeys().idHash == hash && m->id == id)
            return i;
    }
    return -1;
}

// The messages of `type` whose `key` (the id, or a metadata field) is
// `value` and whose status differs, with that status: the candidates are
// every message, or those at `candidates` when given.
std::vector<MessageChange> statusChanges(const QList<ChatMessage>& messages, const QString& type, const QString& key,
                                         const QString& value, const QJsonValue& status,
                                         const std::vector<qsizetype>* candidates)
{
    std::vector<MessageChange> changes;
    // Tests one index and records a change only if type, key and status all call for it. The type
    // is tested even when the key is the id, so a transfer event naming a message of another type
    // changes nothing.
    const auto consider = [&](qsizetype i) {
        const ChatMessage& m = messages.at(i);
        if (m->type != type)
            return;
        const QJsonObject metadata = m->metadata().value_or(QJsonObject());
        // A message without the metadata field reads as empty text here. Callers reject an empty
        // `value` beforehand, so such a message can't match.
        if (key == QLatin1String("id") ? m->id != value : textOf(metadata.value(key)) != value)
            return;
        // A repeat of a status already held yields no change. A message with no status yet reads
        // as undefined, which differs from the defined status callers pass, so it gets one.
        if (metadata.value(QLatin1String("status")) == status)
            return;
        // The other metadata fields are carried over; only the status is replaced.
        QJsonObject next = metadata;
        next.insert(QStringLiteral("status"), status);
        ChatMessage::Changes c;
        c.metadata = next;
        changes.push_back({i, m.copyWith(c)});
    };
    if (candidates) {
        for (const qsizetype i : *candidates)
            consider(i);
    } else {
        for (qsizetype i = 0; i < messages.size(); ++i)
            consider(i);
    }
    return changes;
}

QList<ChatMessage> withChanges(const QList<ChatMessage>& messages, const std::vector<MessageChange>& changes)
{
    // Returning before the copy is written to keeps the list's data shared with the caller's,
    // which is how an unchanged list stays recognisable.
    if (changes.empty())
        return messages;
    QList<ChatMessage> updated = messages;
    // The first write detaches the copy, so the handles are copied once however many changes
    // follow, and the caller's list keeps its old messages.
    for (const MessageChange& change : changes)
        updated[change.at] = change.message;
    return updated;
}

// The list itself when nothing changes.
QList<ChatMessage> withChange(const QList<ChatMessage>& messages, const MessageChange& change)
{
    if (change.at < 0)
        return messages;
    QList<ChatMessage> updated = messages;
    updated[change.at] = change.message;
    return updated;
}

}  // namespace

// Finds the edited message by server id or client id, whichever match comes first in the list, and
// builds its new version from the payload. With neither id, or no match, the answer is an empty
// change with index -1.
MessageChange messageEditedChange(const QString& conversationId, const QList<ChatMessage>& messages,
                                  const QJsonObject& payload, const QDateTime& now, const MessagePositions* positions)
{
    const QJsonObject message = deliveredMessageOf(payload);
    if (!conversationMatches(conversationId, QJsonValue(deliveredConversationIdOf(payload))))
        return {};
    QString id = textOf(message.value(QLatin1String("id")));
    if (id.isEmpty())
        id = textOf(payload.value(QLatin1String("messageId")));
    const QString clientId = textOf(message.value(QLatin1String("clientId")));
    if (id.isEmpty() && clientId.isEmpty())
        return {};
    int target = -1;
    const quint32 idHash = quint32(qHash(id));
    if (positions) {
        const int byId = id.isEmpty() ? -1 : positions->firstWithId(messages, id);
        const int byClient = positions->firstWithClientId(messages, clientId);
        // The lower index wins, as it would in the walk below. With the id at 8 and the client id
        // at 5 the target is 5; with the id not found (-1) it is the client id's result, which may
        // be -1 too.
        target = byId < 0 ? byClient : (byClient < 0 ? byId : std::min(byId, byClient));
    }
    // Runs only without positions; a miss through positions is final and isn't followed by a walk.
    for (int i = 0; !positions && i < messages.size() && target < 0; ++i) {
        const ChatMessage& m = messages.at(i);
        const bool byId = !id.isEmpty() && m.listKeys().idHash == idHash && m->id == id;
        // A client id is held only by messages whose handle says so.
        const bool byClient = !clientId.isEmpty() && m.listKeys().hasClientKey && m->clientId == clientId;
        if (byId || byClient)
            target = i;
    }
    if (target < 0)
        return {};

    const ChatMessage& old = messages.at(target);
    ChatMessage::Changes c;
    // Missing or null content leaves the old text in place, while an empty string is a real edit
    // that clears it.
    if (const QJsonValue content = message.value(QLatin1String("content")); !content.isUndefined() && !content.isNull())
        c.content = textOf(content);
    c.editedAt = parseTimestampOrNull(textOf(message.value(QLatin1String("editedAt")))).value_or(now).toLocalTime();
    // Starts from the old metadata so that the forward check below sees what the message will
    // hold. A metadata object in the payload replaces the old one whole, without merging, and
    // loses its local file paths first.
    std::optional<QJsonObject> metadata = old->metadata();
    if (const QJsonValue value = message.value(QLatin1String("metadata")); value.isObject()) {
        metadata = withoutLocalFilePaths(value.toObject());
        c.metadata = metadata;
    }
    // Once forwarded, a message stays so, even if the edit's metadata no longer carries the
    // origin.
    c.forwarded = metadataHasForwardOrigin(metadata) || old.isForwarded();
    QStringList mentions;
    for (const QJsonValue& value : message.value(QLatin1String("mentionedUserIds")).toArray())
        mentions.append(textOf(value));
    c.mentionedUserIds = normalizeIdList(mentions);
    c.mentionsAll = message.value(QLatin1String("mentionsAll")) == QJsonValue(true);
    // A message matched by its client id alone takes on the server id here, so later events can
    // find it by that id.
    if (!id.isEmpty())
        c.id = id;
    return {target, old.copyWith(c)};
}

// Marks one message as deleted. One already marked gives no change, so a repeated event leaves the
// list as it was.
MessageChange messageDeletedChange(const QString& conversationId, const QList<ChatMessage>& messages,
                                   const QJsonObject& payload, const MessagePositions* positions)
{
    if (!conversationMatches(conversationId, payload.value(QLatin1String("conversationId"))))
        return {};
    const QJsonObject message = deliveredMessageOf(payload);
    QString id = textOf(message.value(QLatin1String("messageId")));
    if (id.isEmpty())
        id = textOf(message.value(QLatin1String("id")));
    if (id.isEmpty())
        return {};
    const int index = positions ? positions->firstWithId(messages, id) : indexOfId(messages, id);
    if (index < 0 || messages.at(index)->isDeleted)
        return {};
    ChatMessage::Changes c;
    c.isDeleted = true;
    return {index, messages.at(index).copyWith(c)};
}

MessageChange reactionsChange(const QString& conversationId, const QList<ChatMessage>& messages,
                              const QJsonObject& payload, const QString& myUserId, const MessagePositions* positions)
{
    // A conversation id may be absent, but if the key is present it must match; an empty or null
    // one is refused here.
    if (payload.contains(QLatin1String("conversationId")) &&
        textOf(payload.value(QLatin1String("conversationId"))) != conversationId)
        return {};
    const QString id = textOf(payload.value(QLatin1String("messageId")));
    if (id.isEmpty())
        return {};
    const int index = positions ? positions->firstWithId(messages, id) : indexOfId(messages, id);
    if (index < 0)
        return {};
    // Collects the emojis this user reacted with before the summaries are built, as each summary
    // looks itself up in the set. If `reactedBy` holds this user with "👍" and `reactions` gives
    // "👍" a count of 3 and "🎉" a count of 1, the result is 👍 3 mine and 🎉 1 not mine.
    QSet<QString> mine;
    for (const QJsonValue& entry : payload.value(QLatin1String("reactedBy")).toArray()) {
        const QJsonObject reactor = entry.toObject();
        // Without the test for an empty own id, a reactor lacking a `userId` would read as empty
        // text and count as this user.
        if (!myUserId.isEmpty() && textOf(reactor.value(QLatin1String("userId"))) == myUserId)
            mine.insert(textOf(reactor.value(QLatin1String("emoji"))));
    }
    QList<ReactionSummary> summaries;
    for (const QJsonValue& entry : payload.value(QLatin1String("reactions")).toArray()) {
        const QJsonObject reaction = entry.toObject();
        const std::optional<QString> emoji = jsonTextForm(reaction.value(QLatin1String("emoji")));
        if (!emoji)
            continue;
        // An unreadable count becomes 0, and the payload's order is kept.
        summaries.append(
            {*emoji, readIntFlexible(reaction.value(QLatin1String("count"))).value_or(0), mine.contains(*emoji)});
    }
    ChatMessage::Changes c;
    c.reactions = summaries;
    return {index, messages.at(index).copyWith(c)};
}

QList<ChatMessage> applyMessageEdited(const QString& conversationId, const QList<ChatMessage>& messages,
                                      const QJsonObject& payload, const QDateTime& now)
{
    return withChange(messages, messageEditedChange(conversationId, messages, payload, now, nullptr));
}

QList<ChatMessage> applyMessageUpdate(const QString& conversationId, const QList<ChatMessage>& messages,
                                      const QJsonObject& payload)
{
    return withChange(messages, messageDeletedChange(conversationId, messages, payload, nullptr));
}

QList<ChatMessage> applyReactionsUpdate(const QString& conversationId, const QList<ChatMessage>& messages,
                                        const QJsonObject& payload, const QString& myUserId)
{
    return withChange(messages, reactionsChange(conversationId, messages, payload, myUserId, nullptr));
}

std::vector<MessageChange> transferStatusChanges(const QString& conversationId, const QList<ChatMessage>& messages,
                                                 const QJsonObject& payload, const MessagePositions* positions)
{
    const QString id = textOf(payload.value(QLatin1String("messageId")));
    const QJsonValue status = payload.value(QLatin1String("status"));
    // The conversation must be named and equal here. Only an undefined status is refused; a null
    // one is passed on as a value.
    if (textOf(payload.value(QLatin1String("conversationId"))) != conversationId || id.isEmpty() ||
        status.isUndefined())
        return {};
    if (!positions)
        return statusChanges(messages, QStringLiteral("TRANSFER"), QStringLiteral("id"), id, status, nullptr);
    std::vector<qsizetype> withId = positions->allWithId(messages, id);
    // Sorting gives the rising order, and dropping repeats keeps a message from being changed
    // twice: 7, 3, 7 becomes 3, 7.
    std::sort(withId.begin(), withId.end());
    withId.erase(std::unique(withId.begin(), withId.end()), withId.end());
    return statusChanges(messages, QStringLiteral("TRANSFER"), QStringLiteral("id"), id, status, &withId);
}

std::vector<MessageChange> redPacketStatusChanges(const QString& conversationId, const QList<ChatMessage>& messages,
                                                  const QJsonObject& payload, const MessagePositions* positions)
{
    const QString redPacketId = textOf(payload.value(QLatin1String("redPacketId")));
    const QJsonValue status = payload.value(QLatin1String("status"));
    if (textOf(payload.value(QLatin1String("conversationId"))) != conversationId || redPacketId.isEmpty() ||
        status.isUndefined())
        return {};
    if (!positions) {
        return statusChanges(messages, QStringLiteral("RED_PACKET"), QStringLiteral("redPacketId"), redPacketId, status,
                             nullptr);
    }
    // The positions only narrow the candidates; type and red packet id are still tested for each.
    // Several messages may carry the same red packet id, and all that match are changed.
    const std::vector<qsizetype> cards = positions->statusCards(messages);
    return statusChanges(messages, QStringLiteral("RED_PACKET"), QStringLiteral("redPacketId"), redPacketId, status,
                         &cards);
}

QList<ChatMessage> applyTransferStatus(const QString& conversationId, const QList<ChatMessage>& messages,
                                       const QJsonObject& payload)
{
    return withChanges(messages, transferStatusChanges(conversationId, messages, payload, nullptr));
}

QList<ChatMessage> applyRedPacketStatus(const QString& conversationId, const QList<ChatMessage>& messages,
                                        const QJsonObject& payload)
{
    return withChanges(messages, redPacketStatusChanges(conversationId, messages, payload, nullptr));
}

// Moves own messages to seen, reading from the original list while writing to the copy, which
// detaches at the first write.
QList<ChatMessage> applyReadReceipt(const QList<ChatMessage>& messages, const QDateTime& readAt)
{
    QList<ChatMessage> updated = messages;
    bool changed = false;
    for (int i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages.at(i);
        // Own messages in any other state, such as those already seen, are left alone, so a
        // repeated receipt changes nothing.
        if (!m->isMine || (m->sendState != MessageSendState::Sent && m->sendState != MessageSendState::Delivered))
            continue;
        // The bound is inclusive: with `readAt` at 10:00:00 a message created at 10:00:00 becomes
        // seen and one from 10:00:01 does not. The walk goes on past a later message, so it
        // doesn't rely on the list being in time order.
        if (m->createdAt > readAt)
            continue;
        ChatMessage::Changes c;
        c.sendState = MessageSendState::Seen;
        updated[i] = m.copyWith(c);
        changed = true;
    }
    if (!changed)
        return messages;
    return updated;
}

}  // namespace quillo
