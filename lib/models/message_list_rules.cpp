/*
 * Keeps one chat's message list free of duplicates and in order, and carries the progress of
 * uploads into it. A merge marks which batch messages are already listed, appends the others and
 * then orders the list. Ordering scans the keys first and sorts only if that scan fails.
 * Reconciling takes the upload jobs one after another, each working on the result of those before
 * it, and orders the list once at the end if a server number came in. No state is kept between
 * calls; what was done before shows in each message's ids and send state.
 */
#include "lib/models/message_list_rules.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace quillo {

namespace {

// Equal hashes alone prove nothing, so the ids decide; the hash only spares the string comparison
// for most pairs.
bool sameId(const ChatMessage& a, const ChatMessage& b)
{
    return a.listKeys().idHash == b.listKeys().idHash && a->id == b->id;
}

// A client id counts only together with its sender, so two users with the same client id are not
// taken for one message. Both sides must have a client key before the optional ids are
// dereferenced.
bool sameClientKey(const ChatMessage& a, const ChatMessage& b)
{
    const ChatMessage::ListKeys& ka = a.listKeys();
    const ChatMessage::ListKeys& kb = b.listKeys();
    return ka.hasClientKey && kb.hasClientKey && ka.clientKeyHash == kb.clientKeyHash && *a->clientId == *b->clientId &&
           a->senderId == b->senderId;
}

// Batches up to this size are compared message by message; a larger batch is
// indexed by key so that each listed message costs one lookup. Either way a
// listed message's data is only read when its keys match.
constexpr qsizetype kLinearBatchLimit = 16;

// For each batch message, whether the current list already holds it.
std::vector<bool> findListedBatchMessages(const QList<ChatMessage>& current, const QList<ChatMessage>& batch)
{
    std::vector<bool> listed(batch.size(), false);
    // Batch messages not found yet. At zero the rest of the list cannot change the answer, so both
    // ways of searching stop there.
    qsizetype remaining = batch.size();

    if (batch.size() <= kLinearBatchLimit) {
        for (const ChatMessage& message : current) {
            for (qsizetype j = 0; j < batch.size(); ++j) {
                if (listed[j])
                    continue;
                if (sameId(batch[j], message) || sameClientKey(batch[j], message)) {
                    listed[j] = true;
                    if (--remaining == 0)
                        return listed;
                }
            }
        }
        return listed;
    }

    // Each hash leads to a list of batch positions, since different ids can share a hash and a
    // batch can hold one message twice. With 20 batch messages and 500 listed ones this takes at
    // most 1,000 lookups instead of up to 10,000 pair checks.
    QHash<quint32, QList<qsizetype>> byId;
    QHash<quint32, QList<qsizetype>> byClientKey;
    for (qsizetype j = 0; j < batch.size(); ++j) {
        byId[batch[j].listKeys().idHash].append(j);
        if (batch[j].listKeys().hasClientKey)
            byClientKey[batch[j].listKeys().clientKeyHash].append(j);
    }
    // Skips positions already marked, so a message that matches by id and by client key lowers the
    // remaining count only once.
    const auto mark = [&](const QList<qsizetype>& candidates, const ChatMessage& message,
                          bool (*same)(const ChatMessage&, const ChatMessage&)) {
        for (qsizetype j : candidates) {
            if (!listed[j] && same(batch[j], message)) {
                listed[j] = true;
                --remaining;
            }
        }
    };
    for (const ChatMessage& message : current) {
        const ChatMessage::ListKeys& keys = message.listKeys();
        if (auto it = byId.constFind(keys.idHash); it != byId.constEnd())
            mark(*it, message, sameId);
        if (keys.hasClientKey) {
            if (auto it = byClientKey.constFind(keys.clientKeyHash); it != byClientKey.constEnd())
                mark(*it, message, sameClientKey);
        }
        if (remaining == 0)
            break;
    }
    return listed;
}

// Reads the list through a const reference, so checking a shared list does not detach it.
bool needsReorder(const QList<ChatMessage>& messages)
{
    SeqOrderScan scan;
    for (const ChatMessage& message : messages) {
        scan.add(message.listKeys());
        if (!scan.inOrder())
            return true;
    }
    return false;
}

// Gives an empty object, not none, for a message without metadata.
QJsonObject metadataWithoutLocalPaths(const ChatMessage& message)
{
    return message->metadata() ? withoutLocalFilePaths(*message->metadata()) : QJsonObject();
}

// The request's client id may stand in either place: as the message id, as missingVideoMessage
// sets it, or as the client id, which still matches once the server's id has replaced the first.
// Returns -1 if neither fits.
qsizetype findUploadMessage(const QList<ChatMessage>& messages, const AttachmentSendRequest& request)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages[i];
        if (m->senderId != request.senderId)
            continue;
        if (m->id == request.clientId || (m->clientId && *m->clientId == request.clientId))
            return i;
    }
    return -1;
}

// Leaves out the entry at the given index, which may carry the id itself.
bool otherMessageHasId(const QList<ChatMessage>& messages, qsizetype except, const QString& id)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i != except && messages[i]->id == id)
            return true;
    }
    return false;
}

// With a requested width of 1280, an own width of 1920 or none differs; with no requested width,
// nothing does.
bool differsFromRequest(const std::optional<qint64>& own, const std::optional<qint64>& requested)
{
    // A request that lacks a value would leave the message's own in place,
    // so only a value it does carry counts as a difference.
    return requested && own != requested;
}

// Builds the entry for a video job that has no message in the list. The client id doubles as the
// message id so that findUploadMessage finds the entry on the next call. isMine can be fixed to
// true because reconcileUploadJobs lets through only videos sent by the user.
ChatMessage missingVideoMessage(const AttachmentUploadSnapshot& job)
{
    const AttachmentSendRequest& request = job.request;
    ChatMessage::Fields f;
    f.id = request.clientId;
    f.clientId = request.clientId;
    f.isMine = true;
    f.senderId = request.senderId;
    f.createdAt = request.createdAt;
    f.content = request.text.value_or(QString());
    f.type = request.type;
    f.setFileName(request.fileName);
    f.setMimeType(request.mimeType);
    f.setWidth(request.width);
    f.setHeight(request.height);
    f.setDurationMs(request.durationMs);
    f.setFileSize(request.byteSize());
    f.sendState =
        job.state.status == AttachmentUploadStatus::Failed ? MessageSendState::Failed : MessageSendState::Sending;
    QJsonObject metadata;
    if (request.localPath)
        metadata.insert(QLatin1String(kLocalMediaPathKey), *request.localPath);
    f.setMetadata(metadata);
    return ChatMessage(std::move(f));
}

}  // namespace

QList<ChatMessage> mergeMessagesWithoutDuplicates(QList<ChatMessage> current, const QList<ChatMessage>& batch)
{
    // An empty batch skips the ordering as well, so the list comes back exactly as given.
    if (batch.isEmpty())
        return current;
    const std::vector<bool> listed = findListedBatchMessages(current, batch);
    for (qsizetype j = 0; j < batch.size(); ++j) {
        if (!listed[j])
            current.append(batch[j]);
    }
    // Runs even if nothing was appended, so a list that came in unordered leaves ordered.
    orderMessagesBySeq(current);
    return current;
}

// Accepts strictly rising numbers followed by the user's own pending media: 3, 5, pending passes,
// while 3, 5, 5 and pending, 6 fail. The first number must be at least 1. A message without a
// number fails the scan even where its time would place it, because only the full ordering can
// settle that. A failure is final.
void SeqOrderScan::add(const ChatMessage::ListKeys& keys)
{
    if (!inOrder_)
        return;
    if (keys.ownPendingMedia) {
        passedPendingMedia_ = true;
        return;
    }
    if (passedPendingMedia_ || !keys.hasSeq || keys.seq <= lastSeq_) {
        inOrder_ = false;
        return;
    }
    lastSeq_ = keys.seq;
}

// Sorts by time, puts the numbered messages back by number, then rebuilds the list. If time gives
// A (number 7), B (no number), C (number 5), the numbered slots are the first and the third, and
// the result is C, B, A.
void orderMessagesBySeq(QList<ChatMessage>& messages)
{
    if (messages.size() <= 1 || !needsReorder(messages))
        return;

    // The new order is worked out on the handles' keys alone; the list is
    // built once at the end.
    std::vector<qsizetype> order(size_t(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i)
        order[size_t(i)] = i;
    const auto keysOf = [&](qsizetype i) -> const ChatMessage::ListKeys& { return messages.at(i).listKeys(); };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const ChatMessage::ListKeys& ka = keysOf(a);
        const ChatMessage::ListKeys& kb = keysOf(b);
        // Pending media goes after everything else. Two pending ones compare as equal, so the
        // stable sort keeps them in their given order whatever their times.
        if (ka.ownPendingMedia != kb.ownPendingMedia)
            return kb.ownPendingMedia;
        if (ka.ownPendingMedia)
            return false;
        return ka.createdAtMs < kb.createdAtMs;
    });

    // Numbered messages go back into the numbered slots in number order;
    // the others keep the slots their time gave them.
    std::vector<size_t> numberedSlots;
    std::vector<qsizetype> numbered;
    for (size_t slot = 0; slot < order.size(); ++slot) {
        if (keysOf(order[slot]).hasSeq) {
            numberedSlots.push_back(slot);
            numbered.push_back(order[slot]);
        }
    }
    // The slots were collected in rising order, so the k-th lowest number lands in the k-th
    // numbered slot. Equal numbers keep their time order.
    if (numbered.size() >= 2) {
        std::stable_sort(numbered.begin(), numbered.end(),
                         [&](qsizetype a, qsizetype b) { return keysOf(a).seq < keysOf(b).seq; });
        for (size_t k = 0; k < numberedSlots.size(); ++k)
            order[numberedSlots[k]] = numbered[k];
    }

    QList<ChatMessage> sorted;
    sorted.reserve(messages.size());
    // The order holds each index once, so no handle is moved from twice. The keys must not be read
    // through keysOf after this, as the old list then holds moved-from handles. On a shared list
    // data() would force a copy, hence the other branch.
    if (messages.isDetached()) {
        // Nobody else holds the list: its handles can be moved, not copied.
        ChatMessage* items = messages.data();
        for (qsizetype i : order)
            sorted.append(std::move(items[i]));
    } else {
        for (qsizetype i : order)
            sorted.append(messages.at(i));
    }
    messages = std::move(sorted);
}

QList<ChatMessage> reconcileUploadJobs(const QString& conversationId, const QList<ChatMessage>& messages,
                                       const UploadFailedCallback& onUploadFailed, bool addMissingVideos,
                                       const QList<AttachmentUploadSnapshot>& jobs, const QString& ownUserId)
{
    if (conversationId.isEmpty())
        return messages;

    // Shares the given list until the first change detaches it.
    QList<ChatMessage> result = messages;
    bool reorder = false;

    for (const AttachmentUploadSnapshot& job : jobs) {
        const AttachmentSendRequest& request = job.request;
        const AttachmentUploadState& state = job.state;
        if (request.conversationId != conversationId)
            continue;
        // A video is followed only if its sender is the known own user; other types are not held
        // to this here.
        if (request.type == QLatin1String("VIDEO") && (ownUserId.isEmpty() || ownUserId != request.senderId))
            continue;

        // Looked up anew for each job, since an earlier job may have removed or appended an entry.
        const qsizetype index = findUploadMessage(result, request);
        if (index < 0) {
            const bool stillPending = state.status != AttachmentUploadStatus::Sent;
            if (addMissingVideos && request.type == QLatin1String("VIDEO") && stillPending)
                result.append(missingVideoMessage(job));
            continue;
        }

        // A handle of its own, not a reference into the list, because the entry is replaced or
        // removed below.
        const ChatMessage message = result.at(index);
        const MessageSendState sendState = message->sendState;
        // A deleted or already sent message is final here, so repeating a call with the same sent
        // job changes nothing more.
        if (message->isDeleted || (sendState != MessageSendState::Sending && sendState != MessageSendState::Failed))
            continue;

        switch (state.status) {
        case AttachmentUploadStatus::Sent: {
            if (state.serverMessageId && otherMessageHasId(result, index, *state.serverMessageId)) {
                // The server's echo arrived first and stands for this upload.
                result.removeAt(index);
                break;
            }
            // Values the job lacks leave the message's own in place; without a server id it keeps
            // its present one.
            ChatMessage::Changes changes;
            changes.id = state.serverMessageId;
            changes.seq = state.serverSeq;
            changes.attachmentId = state.attachmentId;
            changes.mediaUrl = state.mediaUrl;
            changes.mimeType = request.mimeType;
            changes.fileSize = request.byteSize();
            changes.durationMs = request.durationMs;
            changes.sendState = MessageSendState::Sent;
            changes.mentionedUserIds = state.mentionedUserIds;
            changes.mentionsAll = state.mentionsAll;
            changes.metadata = metadataWithoutLocalPaths(message);
            result[index] = message.copyWith(changes);
            // The number may belong further up. Sorting waits until all jobs are done, so several
            // sent jobs cost one sort.
            if (state.serverSeq)
                reorder = true;
            break;
        }
        case AttachmentUploadStatus::Uploading:
        case AttachmentUploadStatus::WaitingForNetwork: {
            // Only two cases need a change: a failed message whose job is running again, and a
            // sending video whose duration or size the request now gives differently. Otherwise
            // the entry is not written, which would detach the shared list.
            const bool retrying = sendState == MessageSendState::Failed;
            const bool videoChanged = sendState == MessageSendState::Sending &&
                                      message->type == QLatin1String("VIDEO") &&
                                      (differsFromRequest(message->durationMs(), request.durationMs) ||
                                       differsFromRequest(message->width(), request.width) ||
                                       differsFromRequest(message->height(), request.height));
            if (!retrying && !videoChanged)
                break;
            ChatMessage::Changes changes;
            changes.sendState = MessageSendState::Sending;
            changes.durationMs = request.durationMs;
            changes.width = request.width;
            changes.height = request.height;
            result[index] = message.copyWith(changes);
            break;
        }
        case AttachmentUploadStatus::Failed: {
            // Only the step from Sending to Failed is reported, so a later call with the returned
            // list and the same failed job does not run the callback again.
            if (sendState != MessageSendState::Sending)
                break;
            if (onUploadFailed)
                onUploadFailed(state.error);
            ChatMessage::Changes changes;
            changes.sendState = MessageSendState::Failed;
            result[index] = message.copyWith(changes);
            break;
        }
        }
    }

    if (reorder)
        orderMessagesBySeq(result);
    return result;
}

}  // namespace quillo
