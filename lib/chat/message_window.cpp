#include "lib/chat/message_window.h"

#include "lib/chat/chat_live_updates.h"
#include "lib/chat/chat_message_lists.h"

#include <algorithm>

namespace quillo {

MessageWindow& MessageWindow::operator=(QList<ChatMessage> messages)
{
    list_ = std::move(messages);
    revision_.changed();
    return *this;
}

void MessageWindow::clear()
{
    list_.clear();
    revision_.changed();
}

const MessageKeyFilter* MessageWindow::keys()
{
    const bool caughtUp = revision().onlyGrewSince(keysSeen_) && keys_.count() <= list_.size();
    // A filter filled far past its size errs too often: it is sized anew.
    if (!caughtUp || list_.size() > 2 * keys_.capacity()) {
        // Building it costs more than one walk of the list, so the first
        // arrival after another change walks; the next one builds it. A
        // window changed between every two arrivals then costs what it
        // always did.
        if (!revision().onlyGrewSince(walkedAt_)) {
            walkedAt_ = revision();
            return nullptr;
        }
        keys_.reset(list_.size() + list_.size() / 2);
        ++filterBuilds_;
    }
    keys_.addFrom(list_, keys_.count());
    keysSeen_ = revision();
    return &keys_;
}

void MessageWindow::mergeIncoming(const QString& conversationId, const QJsonObject& payload, const QString& myUserId,
                                  const QDateTime& now)
{
    const MessageKeyFilter* filter = keys();
    IncomingMerge merged = mergeIncomingMessageInto(conversationId, std::move(list_), payload, myUserId, now, filter);
    list_ = std::move(merged.messages);
    switch (merged.change) {
    case IncomingMerge::Change::None: break;
    case IncomingMerge::Change::Appended: revision_.grew(); break;
    case IncomingMerge::Change::Other: revision_.changed(); break;
    }
}

void MessageWindow::append(ChatMessage message)
{
    list_.append(std::move(message));
    revision_.grew();
}

void MessageWindow::appendPreview(const QString& conversationId, const QJsonObject& payload, const QString& myUserId,
                                  const QDateTime& now)
{
    // The early copy is appended or nothing happens.
    const qsizetype before = list_.size();
    list_ = appendIncomingPreview(conversationId, std::move(list_), payload, myUserId, now);
    if (list_.size() != before)
        revision_.grew();
}

bool MessageWindow::syncPositions(bool buildNow)
{
    if (revision().onlyGrewSince(positionsSeen_) && positions_.size() <= list_.size()) {
        for (qsizetype i = positions_.size(); i < list_.size(); ++i)
            order_.add(list_.at(i).listKeys());
        positions_.appended(list_, positions_.size());
        positionsSeen_ = revision();
        return true;
    }
    if (!buildNow && !revision().onlyGrewSince(positionsWalkedAt_)) {
        positionsWalkedAt_ = revision();
        return false;
    }
    positions_.rebuild(list_);
    order_ = SeqOrderScan();
    for (const ChatMessage& message : list_)
        order_.add(message.listKeys());
    positionsSeen_ = revision();
    ++positionBuilds_;
    return true;
}

const MessagePositions* MessageWindow::positions()
{
    return syncPositions(false) ? &positions_ : nullptr;
}

void MessageWindow::replaceAt(qsizetype at, ChatMessage message)
{
    if (at < 0 || at >= list_.size())
        return;
    const ChatMessage::ListKeys& before = list_.at(at).listKeys();
    const ChatMessage::ListKeys& after = message.listKeys();
    const bool sameOrder =
        before.hasSeq == after.hasSeq && before.seq == after.seq && before.ownPendingMedia == after.ownPendingMedia;
    const bool followed = revision().onlyGrewSince(positionsSeen_) && positions_.size() == list_.size();
    const bool justWalked = positionsWalkedAt_ == revision();
    list_[at] = std::move(message);
    revision_.changed();
    if (!sameOrder)
        return;
    // Each replacement leaves an entry behind; past a few per message the
    // positions are built afresh instead.
    if (followed && positions_.entries() <= 4 * list_.size() + 4096) {
        positions_.replaced(list_, at);
        positionsSeen_ = revision();
    } else if (justWalked) {
        // The walk that found this message counts for the list as it is
        // now: the next look builds the positions.
        positionsWalkedAt_ = revision();
    }
}

bool MessageWindow::orderedPositions()
{
    if (list_.isEmpty())
        return false;
    // A list out of order takes the full merge: the positions are not built
    // for it (the scan of its keys costs far less than building them).
    if (!(revision().onlyGrewSince(positionsSeen_) && positions_.size() <= list_.size())) {
        SeqOrderScan scan;
        for (qsizetype i = 0; i < list_.size() && scan.inOrder(); ++i)
            scan.add(list_.at(i).listKeys());
        if (!scan.inOrder())
            return false;
    }
    return syncPositions(true) && order_.inOrder();
}

void MessageWindow::replacedFollowed()
{
    revision_.changed();
    if (positions_.entries() > 4 * list_.size() + 4096) {
        positions_.rebuild(list_);
        ++positionBuilds_;
    }
    positionsSeen_ = revision();
}

void MessageWindow::mergePage(const QList<ChatMessage>& page)
{
    if (page.isEmpty() || !orderedPositions()) {
        list_ = mergeMessagesWithoutDuplicates(std::move(list_), page);
        revision_.changed();
        return;
    }
    // The page's messages not listed yet, in the page's order; they join an
    // end as they stand only when they are numbered in strictly rising order.
    QList<ChatMessage> fresh;
    SeqOrderScan freshOrder;
    for (const ChatMessage& message : page) {
        const ChatMessage::ListKeys& keys = message.listKeys();
        if (positions_.firstWithId(list_, message->id) >= 0 ||
            (keys.hasClientKey && positions_.firstWithClientKey(list_, message->senderId, *message->clientId) >= 0))
            continue;
        fresh.append(message);
        freshOrder.add(keys);
    }
    const bool numbered = freshOrder.inOrder() && (fresh.isEmpty() || !fresh.constLast().listKeys().ownPendingMedia);
    const ChatMessage::ListKeys& first = list_.constFirst().listKeys();
    const ChatMessage::ListKeys& last = list_.constLast().listKeys();
    if (numbered && fresh.isEmpty()) {
        // Nothing new, and a list in order stays as it is.
        revision_.changed();
        positionsSeen_ = revision();
        return;
    }
    if (numbered && first.hasSeq && !first.ownPendingMedia && fresh.constLast().listKeys().seq < first.seq) {
        const qsizetype count = fresh.size();
        // Prepended one by one, last first: a list nobody else holds keeps
        // room at its front, so only the new handles are written.
        for (qsizetype i = count - 1; i >= 0; --i)
            list_.prepend(std::move(fresh[i]));
        revision_.changed();
        // The order's state follows the list's end, which stayed.
        positions_.prepended(list_, count);
        positionsSeen_ = revision();
        return;
    }
    if (numbered && last.hasSeq && !last.ownPendingMedia && fresh.constFirst().listKeys().seq > last.seq) {
        list_.append(fresh);
        revision_.grew();
        return;
    }
    list_ = mergeMessagesWithoutDuplicates(std::move(list_), page);
    revision_.changed();
}

void MessageWindow::mergeLatest(const QList<ChatMessage>& page)
{
    // An empty page leaves the list as it is.
    if (page.isEmpty() || mergeLatestAtEnd(page))
        return;
    list_ = mergeLatestPage(list_, page);
    revision_.changed();
}

bool MessageWindow::mergeLatestAtEnd(const QList<ChatMessage>& page)
{
    SeqOrderScan pageOrder;
    for (const ChatMessage& message : page) {
        if (message.listKeys().ownPendingMedia)
            return false;
        pageOrder.add(message.listKeys());
    }
    if (!pageOrder.inOrder() || !orderedPositions())
        return false;

    // The local copies the page replaces: same id, or same sender and client id.
    std::vector<qsizetype> removed;
    for (const ChatMessage& message : page) {
        const std::vector<qsizetype> byId = positions_.allWithId(list_, message->id);
        removed.insert(removed.end(), byId.begin(), byId.end());
        if (message.listKeys().hasClientKey) {
            const std::vector<qsizetype> byKey =
                positions_.allWithClientKey(list_, message->senderId, *message->clientId);
            removed.insert(removed.end(), byKey.begin(), byKey.end());
        }
    }
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());

    // A list in order holds numbered messages in rising order, then the own
    // media still sending. The page's numbers begin at `from`; the list is
    // laid again from there, or from the first copy the page replaces.
    const qsizetype size = list_.size();
    qsizetype pendingFrom = size;
    while (pendingFrom > 0 && list_.at(pendingFrom - 1).listKeys().ownPendingMedia)
        --pendingFrom;
    const qint64 firstSeq = page.constFirst().listKeys().seq;
    const auto numberedEnd = list_.cbegin() + pendingFrom;
    qsizetype from = std::partition_point(list_.cbegin(), numberedEnd,
                                          [&](const ChatMessage& m) { return m.listKeys().seq < firstSeq; }) -
                     list_.cbegin();
    if (!removed.empty())
        from = std::min(from, removed.front());

    // The kept numbered messages and the page, merged by number (the order
    // the full merge gives them when no two share a number), then the own
    // media still sending, in the order they were listed (as the full merge
    // keeps them).
    QList<ChatMessage> tail;
    tail.reserve(size - from + page.size());
    size_t next = 0;
    const auto isRemoved = [&](qsizetype i) {
        while (next < removed.size() && removed[next] < i)
            ++next;
        return next < removed.size() && removed[next] == i;
    };
    qsizetype i = from;
    qsizetype j = 0;
    while (i < pendingFrom || j < page.size()) {
        if (i < pendingFrom && isRemoved(i)) {
            ++i;
            continue;
        }
        if (i < pendingFrom && j < page.size()) {
            const qint64 kept = list_.at(i).listKeys().seq;
            const qint64 paged = page.at(j).listKeys().seq;
            if (kept == paged)
                return false;
            tail.append(kept < paged ? list_.at(i++) : page.at(j++));
        } else if (i < pendingFrom) {
            tail.append(list_.at(i++));
        } else {
            tail.append(page.at(j++));
        }
    }
    for (i = pendingFrom; i < size; ++i) {
        if (!isRemoved(i))
            tail.append(list_.at(i));
    }

    list_.resize(from);
    list_.append(std::move(tail));
    positions_.truncated(from);
    positions_.appended(list_, from);
    // The kept messages before `from` are numbered in rising order, so the
    // scan's state after them is the state after their last one alone.
    order_ = SeqOrderScan();
    for (qsizetype k = std::max<qsizetype>(from - 1, 0); k < list_.size(); ++k)
        order_.add(list_.at(k).listKeys());
    replacedFollowed();
    return true;
}

bool MessageWindow::markSeenUpTo(const QDateTime& readAt)
{
    if (!readAt.isValid() || !positions()) {
        const bool justWalked = positionsWalkedAt_ == revision();
        receiptVisits_ = list_.size();
        const QList<ChatMessage> updated = applyReadReceipt(list_, readAt);
        if (updated.constData() == list_.constData())
            return false;
        list_ = updated;
        revision_.changed();
        // The walk counts for the list as it is now: the next look builds
        // the positions.
        if (justWalked)
            positionsWalkedAt_ = revision();
        return true;
    }
    bool changed = false;
    const std::vector<qsizetype> awaiting = positions_.takeAwaitingReadUpTo(list_, readAt.toMSecsSinceEpoch());
    receiptVisits_ = qsizetype(awaiting.size());
    for (const qsizetype at : awaiting) {
        // An entry left by a message replaced since may lead to a message
        // that no longer awaits its read, or to a later one.
        const ChatMessage& message = list_.at(at);
        if (!message.listKeys().awaitingRead || message->createdAt > readAt)
            continue;
        ChatMessage::Changes c;
        c.sendState = MessageSendState::Seen;
        ChatMessage seen = message.copyWith(c);
        list_[at] = std::move(seen);
        positions_.replaced(list_, at);
        changed = true;
    }
    if (changed)
        replacedFollowed();
    return changed;
}

}  // namespace quillo
