#pragma once

#include "lib/models/chat_message.h"

#include <QList>
#include <QString>

#include <limits>
#include <vector>

namespace quillo {

// Where each message of a long list sits, by id and by client id, so that a
// change to one message or a page at either end finds its place without
// walking the list; and the own messages a read receipt may make seen, by
// their time. It holds hashes, times and positions only; every answer is
// checked against the list's own fields, so a stale entry left by a
// replaced message is never taken for a match. It must cover every message
// of the list it is asked about: the owner tells it of each append, prepend,
// replacement and cut, and builds it afresh after any other change.
class MessagePositions {
public:
    void rebuild(const QList<ChatMessage>& messages);
    void clear();
    // How many messages of the list it covers, from the first.
    qsizetype size() const { return size_; }

    // The list holds `from`..end as new messages at its end.
    void appended(const QList<ChatMessage>& messages, qsizetype from);
    // The list holds `count` new messages at its front.
    void prepended(const QList<ChatMessage>& messages, qsizetype count);
    // The message at `at` was replaced (the list kept its length and order).
    void replaced(const QList<ChatMessage>& messages, qsizetype at);
    // The list was cut to its first `size` messages (appended() then covers
    // what follows them).
    void truncated(qsizetype size);

    // The first message with this id, or -1.
    int firstWithId(const QList<ChatMessage>& messages, const QString& id) const;
    // The first message with this client id (from any sender), or -1.
    int firstWithClientId(const QList<ChatMessage>& messages, const QString& clientId) const;
    // The first own message (isMine) with this client id, or -1.
    int firstMineWithClientId(const QList<ChatMessage>& messages, const QString& clientId) const;
    // The first message with this sender and client id, or -1.
    int firstWithClientKey(const QList<ChatMessage>& messages, const QString& senderId, const QString& clientId) const;

    // Every message with this id, or with this sender and client id, in no
    // particular order and possibly more than once.
    std::vector<qsizetype> allWithId(const QList<ChatMessage>& messages, const QString& id) const;
    std::vector<qsizetype> allWithClientKey(const QList<ChatMessage>& messages, const QString& senderId,
                                            const QString& clientId) const;

    // Takes the entries of the messages awaiting a read (ListKeys) created
    // at or before `ms` since the epoch, in time order, and answers their
    // positions. A position may hold a message replaced since, which the
    // caller checks; a message still awaiting its read after the caller's
    // change must be told again (replaced()).
    std::vector<qsizetype> takeAwaitingReadUpTo(const QList<ChatMessage>& messages, qint64 ms);

    // Every transfer and red packet (ListKeys), in rising order, once each.
    std::vector<qsizetype> statusCards(const QList<ChatMessage>& messages) const;

    // Entries kept, including those left by replacements (tests).
    qsizetype entries() const
    {
        return ids_.used + clients_.used + qsizetype(awaitingRead_.size()) + qsizetype(statusCards_.size());
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 ordinal = kEmpty;
    };
    static constexpr qint32 kEmpty = std::numeric_limits<qint32>::min();
    struct Table {
        std::vector<Slot> cells;
        qsizetype used = 0;
        void reset(qsizetype expected);
        void insert(quint32 hash, qint32 ordinal);
    };
    void add(const ChatMessage& message, qint32 ordinal);
    template <typename Match>
    int first(const Table& table, quint32 hash, const QList<ChatMessage>& messages, Match match) const;
    template <typename Match>
    std::vector<qsizetype> all(const Table& table, quint32 hash, const QList<ChatMessage>& messages, Match match) const;

    Table ids_;
    Table clients_;
    // A heap, earliest time on top: the own messages awaiting a read.
    struct Awaiting {
        qint64 createdAtMs = 0;
        qint32 ordinal = 0;
    };
    std::vector<Awaiting> awaitingRead_;
    // The transfers' and red packets' ordinals (those of replaced ones too).
    std::vector<qint32> statusCards_;
    // The ordinal of the list's first message: a prepend lowers it, so the
    // entries of the messages already covered stay as they are.
    qint32 base_ = 0;
    qsizetype size_ = 0;
};

}  // namespace quillo
