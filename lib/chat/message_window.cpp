#include "lib/chat/message_window.h"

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

void MessageWindow::mergePage(const QList<ChatMessage>& page)
{
    // A list out of order takes the full merge: the positions are not built
    // for it (the scan of its keys costs far less than building them).
    bool inOrder = !page.isEmpty() && !list_.isEmpty();
    if (inOrder && !(revision().onlyGrewSince(positionsSeen_) && positions_.size() <= list_.size())) {
        SeqOrderScan scan;
        for (qsizetype i = 0; i < list_.size() && scan.inOrder(); ++i)
            scan.add(list_.at(i).listKeys());
        inOrder = scan.inOrder();
    }
    if (!inOrder || !syncPositions(true) || !order_.inOrder()) {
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

}  // namespace quillo
