#pragma once

#include "lib/base/list_revision.h"
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/message_positions.h"
#include "lib/models/chat_message.h"
#include "lib/models/message_list_rules.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillo {

// An open chat's loaded messages, with the word on each change that the
// chat's readers use to skip walking an unchanged list (see ListRevision),
// and the key filter that lets an arrival skip its walk too (from the second
// arrival after another change on). The list can be
// read freely but changed only here: storing any list counts as a change of
// every message; only the arrivals' appends count as growth.
class MessageWindow {
public:
    MessageWindow() = default;
    MessageWindow& operator=(QList<ChatMessage> messages);
    void clear();

    const QList<ChatMessage>& list() const { return list_; }
    operator const QList<ChatMessage>&() const { return list_; }
    const ListRevision& revision() const { return revision_.word(); }

    qsizetype size() const { return list_.size(); }
    bool isEmpty() const { return list_.isEmpty(); }
    const ChatMessage& at(qsizetype i) const { return list_.at(i); }
    const ChatMessage& first() const { return list_.first(); }
    const ChatMessage& last() const { return list_.last(); }
    const ChatMessage* constData() const { return list_.constData(); }
    QList<ChatMessage>::const_iterator begin() const { return list_.cbegin(); }
    QList<ChatMessage>::const_iterator end() const { return list_.cend(); }
    QList<ChatMessage>::const_iterator cbegin() const { return list_.cbegin(); }
    QList<ChatMessage>::const_iterator cend() const { return list_.cend(); }
    QList<ChatMessage>::const_reverse_iterator crbegin() const { return list_.crbegin(); }
    QList<ChatMessage>::const_reverse_iterator crend() const { return list_.crend(); }

    // "message:new" merged in (mergeIncomingMessage) and "message:incoming"'s
    // early copy appended (appendIncomingPreview). The list is moved into
    // each, so that it grows in place when nobody else holds it.
    void mergeIncoming(const QString& conversationId, const QJsonObject& payload, const QString& myUserId,
                       const QDateTime& now);
    void appendPreview(const QString& conversationId, const QJsonObject& payload, const QString& myUserId,
                       const QDateTime& now);

    // An own message appended as it stands (an optimistic send): the list
    // only grows.
    void append(ChatMessage message);

    // A page of history merged in as mergeMessagesWithoutDuplicates does.
    // When the list is in number order and the page's new messages all lie
    // before its first (an older page) or after its last (a newer page), they
    // are found new by their positions and joined at that end, without a
    // walk of the list.
    void mergePage(const QList<ChatMessage>& page);

    // The latest page over the list as mergeLatestPage puts it. When the list
    // is in number order and the page is numbered in rising order, the
    // page's local copies are found by their positions and only the list
    // from the first of them (or from where the page's numbers begin) is
    // laid again.
    void mergeLatest(const QList<ChatMessage>& page);

    // "message:read" from another member, as applyReadReceipt: own sent and
    // delivered messages created up to `readAt` become seen. Through the
    // positions only the messages still awaiting a read up to that time are
    // visited. Whether any message changed.
    bool markSeenUpTo(const QDateTime& readAt);

    // Where the messages sit, brought up to the list; none for the first
    // look after a change other than a growth (that look walks the list), so
    // that a list changed between every two looks costs what a walk does.
    const MessagePositions* positions();
    // The message at `at` replaced, in place when nobody else holds the
    // list: the positions follow it, unless the replacement moved the
    // message in the list's order.
    void replaceAt(qsizetype at, ChatMessage message);

    // How often the key filter was built over the whole list (tests).
    int keyFilterBuilds() const { return filterBuilds_; }
    // How often the positions were built over the whole list (tests).
    int positionBuilds() const { return positionBuilds_; }
    // How many messages the last read receipt looked at (tests).
    qsizetype receiptVisits() const { return receiptVisits_; }

private:
    // The filter brought up to the list: extended by the messages appended
    // since it last saw the list, or built afresh after any other change
    // (none for the first arrival after it, which walks the list instead).
    const MessageKeyFilter* keys();

    QList<ChatMessage> list_;
    ListRevisionCounter revision_;
    MessageKeyFilter keys_;
    // The list's word when the filter last caught up with it; owner 0: never.
    ListRevision keysSeen_;
    // The list's word when an arrival last walked it instead of building
    // the filter.
    ListRevision walkedAt_;
    int filterBuilds_ = 0;

    // The positions caught up with the list, and whether it is in number
    // order (as SeqOrderScan tells from its first message).
    bool syncPositions(bool buildNow);
    // The positions caught up with a list that is in number order; false
    // (nothing built) for an empty list or one out of order.
    bool orderedPositions();
    bool mergeLatestAtEnd(const QList<ChatMessage>& page);
    // After replacements the positions were told of: the list's word moves
    // on and the positions keep up with it, built afresh once replacements
    // left too many entries behind.
    void replacedFollowed();
    MessagePositions positions_;
    SeqOrderScan order_;
    ListRevision positionsSeen_;
    ListRevision positionsWalkedAt_;
    int positionBuilds_ = 0;
    qsizetype receiptVisits_ = 0;
};

}  // namespace quillo
