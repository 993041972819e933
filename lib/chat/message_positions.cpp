/*
 * Finds messages in a list through hash tables that map an id or client id to an ordinal, a number
 * that stays with the message while the list grows at either end. A position is the ordinal less
 * base_. Table entries are not removed one by one; lookups instead drop candidates that fall
 * outside the list or whose fields no longer match, and rebuild() starts afresh. The answers hold
 * only while the owner reports list changes in step.
 */
#include "lib/chat/message_positions.h"

#include <QHash>

#include <algorithm>

namespace quillo {
namespace {

quint32 clientHash(const QString& clientId)
{
    return quint32(qHash(clientId));
}

// The hash spread by a multiplication, so that near hashes part.
size_t slotOf(quint32 hash, size_t mask)
{
    // The product wraps at 32 bits and the mask keeps its low bits, which works only for a
    // power-of-two cell count. With 64 cells, hashes 1 and 2 land in slots 49 and 34.
    return size_t(quint32(hash * 2654435761u)) & mask;
}

// The heap's order: the earliest time on top.
template <typename Entry> bool later(const Entry& a, const Entry& b)
{
    // The standard heap functions keep the greatest element in front, so the comparison is
    // reversed to bring the earliest there.
    return a.createdAtMs > b.createdAtMs;
}

}  // namespace

// Doubles from 64 until the cells are at least twice the expected entries, which keeps the count a
// power of two: 100 messages get 256 cells.
void MessagePositions::Table::reset(qsizetype expected)
{
    size_t capacity = 64;
    while (capacity < size_t(expected) * 2)
        capacity *= 2;
    cells.assign(capacity, Slot{});
    used = 0;
}

// Adds an entry without looking for an equal hash, so duplicates sit side by side in the probe
// chain. The table must have been through reset() first, because growing doubles the present cell
// count and zero would stay zero.
void MessagePositions::Table::insert(quint32 hash, qint32 ordinal)
{
    // Kept at most half full: a probe then ends after a slot or two.
    if (size_t(used + 1) * 2 > cells.size()) {
        // The 33rd entry in 64 cells leads here. Entries can't be copied across as they stand,
        // since their slots depend on the mask, so each is inserted anew and counted again from
        // zero.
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
    // Ends because at least half the cells are empty; the mask wraps the walk from the last cell
    // to the first.
    while (cells[i].ordinal != kEmpty)
        i = (i + 1) & mask;
    cells[i] = Slot{hash, ordinal};
    ++used;
}

// Leaves the tables without cells, which lookups answer as "not found". rebuild() has to run
// before messages are added again.
void MessagePositions::clear()
{
    ids_ = Table();
    clients_ = Table();
    awaitingRead_ = {};
    statusCards_ = {};
    base_ = 0;
    size_ = 0;
}

void MessagePositions::add(const ChatMessage& message, qint32 ordinal)
{
    ids_.insert(message.listKeys().idHash, ordinal);
    // hasClientKey guards the dereference of the optional client id, so messages without such a
    // key are missing from this table.
    if (message.listKeys().hasClientKey)
        clients_.insert(clientHash(*message->clientId), ordinal);
    if (message.listKeys().awaitingRead) {
        awaitingRead_.push_back(Awaiting{message.listKeys().createdAtMs, ordinal});
        std::push_heap(awaitingRead_.begin(), awaitingRead_.end(), later<Awaiting>);
    }
    if (message.listKeys().statusCard)
        statusCards_.push_back(ordinal);
}

void MessagePositions::rebuild(const QList<ChatMessage>& messages)
{
    ids_.reset(messages.size());
    clients_.reset(messages.size());
    awaitingRead_.clear();
    statusCards_.clear();
    base_ = 0;
    size_ = messages.size();
    for (qsizetype i = 0; i < messages.size(); ++i)
        add(messages.at(i), qint32(i));
}

// The messages before `from` must already be covered. With base_ at -20, a message at position 50
// gets ordinal 30.
void MessagePositions::appended(const QList<ChatMessage>& messages, qsizetype from)
{
    for (qsizetype i = from; i < messages.size(); ++i)
        add(messages.at(i), qint32(base_ + i));
    size_ = messages.size();
}

void MessagePositions::prepended(const QList<ChatMessage>& messages, qsizetype count)
{
    // Lowered before the loop, as the new ordinals are counted from it. With base_ 0 and 20 new
    // messages, they take -20 to -1, and the former first message keeps ordinal 0, now read as
    // position 20.
    base_ -= qint32(count);
    for (qsizetype i = 0; i < count; ++i)
        add(messages.at(i), qint32(base_ + i));
    size_ += count;
}

// Each call adds entries under the same ordinal, even if the keys did not change, so the tables
// grow until the next rebuild().
void MessagePositions::replaced(const QList<ChatMessage>& messages, qsizetype at)
{
    // The old entries stay; they no longer match the message's fields.
    add(messages.at(at), qint32(base_ + at));
}

void MessagePositions::truncated(qsizetype size)
{
    // The cut messages' entries stay; past the list's end they match nothing,
    // and a message appended in their place is checked by its own fields.
    size_ = std::min(size_, size);
}

std::vector<qsizetype> MessagePositions::takeAwaitingReadUpTo(const QList<ChatMessage>& messages, qint64 ms)
{
    std::vector<qsizetype> taken;
    while (!awaitingRead_.empty() && awaitingRead_.front().createdAtMs <= ms) {
        // Read before the pop, which moves another entry to the front.
        const qsizetype position = qsizetype(awaitingRead_.front().ordinal) - base_;
        std::pop_heap(awaitingRead_.begin(), awaitingRead_.end(), later<Awaiting>);
        awaitingRead_.pop_back();
        // An entry past the list's end belongs to a message that was cut; it leaves the heap all
        // the same.
        if (position >= 0 && position < messages.size())
            taken.push_back(position);
    }
    return taken;
}

// Follows the probe chain for the hash and keeps the lowest matching position. Chain order says
// nothing about list order, so the walk goes on after a match: hits at 12 and then 5 give 5.
template <typename Match>
int MessagePositions::first(const Table& table, quint32 hash, const QList<ChatMessage>& messages, Match match) const
{
    // Without cells, 0 - 1 would wrap to a huge mask and the walk would read outside the vector.
    if (table.cells.empty())
        return -1;
    const size_t mask = table.cells.size() - 1;
    int found = -1;
    // The first empty cell ends the search: entries are never taken out singly, so no gap can hide
    // a later one.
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

std::vector<qsizetype> MessagePositions::statusCards(const QList<ChatMessage>& messages) const
{
    std::vector<qsizetype> found;
    for (const qint32 ordinal : statusCards_) {
        const qsizetype position = qsizetype(ordinal) - base_;
        // The flag is tested again because the message at this position may have been replaced by
        // one that is no such card.
        if (position >= 0 && position < messages.size() && messages.at(position).listKeys().statusCard)
            found.push_back(position);
    }
    // Sorting must come first, as unique() drops only neighbouring repeats: 7, 3, 7 becomes 3, 7.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Walks like first() but keeps each match, so a message replaced without a change of key is
// reported once per entry.
template <typename Match>
std::vector<qsizetype> MessagePositions::all(const Table& table, quint32 hash, const QList<ChatMessage>& messages,
                                             Match match) const
{
    std::vector<qsizetype> found;
    if (table.cells.empty())
        return found;
    const size_t mask = table.cells.size() - 1;
    for (size_t i = slotOf(hash, mask); table.cells[i].ordinal != kEmpty; i = (i + 1) & mask) {
        const Slot& slot = table.cells[i];
        if (slot.hash != hash)
            continue;
        const qsizetype position = qsizetype(slot.ordinal) - base_;
        if (position >= 0 && position < messages.size() && match(messages.at(position)))
            found.push_back(position);
    }
    return found;
}

// The message's idHash has to be made the same way, qHash cut to 32 bits, or nothing is found. The
// text is compared as well, since different ids can share a hash.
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

int MessagePositions::firstMineWithClientId(const QList<ChatMessage>& messages, const QString& clientId) const
{
    if (clientId.isEmpty())
        return -1;
    return first(clients_, clientHash(clientId), messages, [&](const ChatMessage& m) {
        return m.listKeys().hasClientKey && *m->clientId == clientId && m->isMine;
    });
}

// The table is keyed by client id alone; the sender is checked on the message itself, so equal
// client ids from two senders stay apart.
int MessagePositions::firstWithClientKey(const QList<ChatMessage>& messages, const QString& senderId,
                                         const QString& clientId) const
{
    if (clientId.isEmpty())
        return -1;
    return first(clients_, clientHash(clientId), messages, [&](const ChatMessage& m) {
        return m.listKeys().hasClientKey && *m->clientId == clientId && m->senderId == senderId;
    });
}

std::vector<qsizetype> MessagePositions::allWithId(const QList<ChatMessage>& messages, const QString& id) const
{
    const quint32 hash = quint32(qHash(id));
    return all(ids_, hash, messages, [&](const ChatMessage& m) { return m.listKeys().idHash == hash && m->id == id; });
}

std::vector<qsizetype> MessagePositions::allWithClientKey(const QList<ChatMessage>& messages, const QString& senderId,
                                                          const QString& clientId) const
{
    if (clientId.isEmpty())
        return {};
    return all(clients_, clientHash(clientId), messages, [&](const ChatMessage& m) {
        return m.listKeys().hasClientKey && *m->clientId == clientId && m->senderId == senderId;
    });
}

}  // namespace quillo
