#include "lib/chat/message_positions.h"

#include <QHash>

namespace quillo {
namespace {

quint32 clientHash(const QString& clientId)
{
    return quint32(qHash(clientId));
}

// The hash spread by a multiplication, so that near hashes part.
size_t slotOf(quint32 hash, size_t mask)
{
    return size_t(quint32(hash * 2654435761u)) & mask;
}

}  // namespace

void MessagePositions::Table::reset(qsizetype expected)
{
    size_t capacity = 64;
    while (capacity < size_t(expected) * 2)
        capacity *= 2;
    cells.assign(capacity, Slot{});
    used = 0;
}

void MessagePositions::Table::insert(quint32 hash, qint32 ordinal)
{
    // Kept at most half full: a probe then ends after a slot or two.
    if (size_t(used + 1) * 2 > cells.size()) {
        std::vector<Slot> old = std::move(cells);
        cells.assign(old.size() * 2, Slot{});
        used = 0;
        for (const Slot& slot : old) {
            if (slot.ordinal != kEmpty)
                insert(slot.hash, slot.ordinal);
        }
    }
    const size_t mask = cells.size() - 1;
    size_t i = slotOf(hash, mask);
    while (cells[i].ordinal != kEmpty)
        i = (i + 1) & mask;
    cells[i] = Slot{hash, ordinal};
    ++used;
}

void MessagePositions::clear()
{
    ids_ = Table();
    clients_ = Table();
    base_ = 0;
    size_ = 0;
}

void MessagePositions::add(const ChatMessage& message, qint32 ordinal)
{
    ids_.insert(message.listKeys().idHash, ordinal);
    if (message.listKeys().hasClientKey)
        clients_.insert(clientHash(*message->clientId), ordinal);
}

void MessagePositions::rebuild(const QList<ChatMessage>& messages)
{
    ids_.reset(messages.size());
    clients_.reset(messages.size());
    base_ = 0;
    size_ = messages.size();
    for (qsizetype i = 0; i < messages.size(); ++i)
        add(messages.at(i), qint32(i));
}

void MessagePositions::appended(const QList<ChatMessage>& messages, qsizetype from)
{
    for (qsizetype i = from; i < messages.size(); ++i)
        add(messages.at(i), qint32(base_ + i));
    size_ = messages.size();
}

void MessagePositions::prepended(const QList<ChatMessage>& messages, qsizetype count)
{
    base_ -= qint32(count);
    for (qsizetype i = 0; i < count; ++i)
        add(messages.at(i), qint32(base_ + i));
    size_ += count;
}

void MessagePositions::replaced(const QList<ChatMessage>& messages, qsizetype at)
{
    // The old entries stay; they no longer match the message's fields.
    add(messages.at(at), qint32(base_ + at));
}

template <typename Match>
int MessagePositions::first(const Table& table, quint32 hash, const QList<ChatMessage>& messages, Match match) const
{
    if (table.cells.empty())
        return -1;
    const size_t mask = table.cells.size() - 1;
    int found = -1;
    for (size_t i = slotOf(hash, mask); table.cells[i].ordinal != kEmpty; i = (i + 1) & mask) {
        const Slot& slot = table.cells[i];
        if (slot.hash != hash)
            continue;
        const qsizetype position = qsizetype(slot.ordinal) - base_;
        if (position < 0 || position >= messages.size() || (found >= 0 && position >= found))
            continue;
        if (match(messages.at(position)))
            found = int(position);
    }
    return found;
}

int MessagePositions::firstWithId(const QList<ChatMessage>& messages, const QString& id) const
{
    const quint32 hash = quint32(qHash(id));
    return first(ids_, hash, messages,
                 [&](const ChatMessage& m) { return m.listKeys().idHash == hash && m->id == id; });
}

int MessagePositions::firstWithClientId(const QList<ChatMessage>& messages, const QString& clientId) const
{
    if (clientId.isEmpty())
        return -1;
    return first(clients_, clientHash(clientId), messages,
                 [&](const ChatMessage& m) { return m.listKeys().hasClientKey && *m->clientId == clientId; });
}

int MessagePositions::firstWithClientKey(const QList<ChatMessage>& messages, const QString& senderId,
                                         const QString& clientId) const
{
    if (clientId.isEmpty())
        return -1;
    return first(clients_, clientHash(clientId), messages, [&](const ChatMessage& m) {
        return m.listKeys().hasClientKey && *m->clientId == clientId && m->senderId == senderId;
    });
}

}  // namespace quillo
