/*
 * Turns the view model's two conversation lists into one ordered list and feeds it to a Qt list
 * model in small steps. Each change signal runs a sync, which computes the wanted order and passes
 * it to a diff against the rows on show. The diff emits moves, inserts, removals and data changes
 * instead of a reset, so a view can keep its scroll position and selection. Ordering keeps its
 * times and its last result in a cache owned by the caller, which makes a single changed record
 * cheap. That cache speaks in merged positions: direct rows first, then groups.
 */
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include <QHash>

#include <algorithm>

namespace quillo {
namespace {

// Sort keys of one row, computed once so the comparisons don't touch the records. The merged
// position is also the entry's index in the vector; with 3 direct rows the first group gets 3.
struct SortEntry {
    ConversationRow row;
    bool invited = false;
    qint64 activity = 0;
    int merged = 0;
    bool pinned = false;
    std::optional<qint64> pinnedAt;
    bool unread = false;
};

// The explicit activity time wins over the time of the last loaded message. A row with neither
// gets 0 and so sorts below the rows that have a later time.
template <typename Row> qint64 activityOf(const Row& row)
{
    if (row->lastActivityAt)
        return row->lastActivityAt->toMSecsSinceEpoch();
    if (!row->lastMessages.isEmpty() && row->lastMessages.last()->createdAt.isValid())
        return row->lastMessages.last()->createdAt.toMSecsSinceEpoch();
    return 0;
}

template <typename Row> ConversationOrderCache::Times timesOf(const Row& row)
{
    ConversationOrderCache::Times times;
    times.activity = activityOf(row);
    if (row->pinnedAt)
        times.pinnedAt = row->pinnedAt->toMSecsSinceEpoch();
    return times;
}

// The times of each row: the cached ones where the row at the same place
// is the same record, else computed.
template <typename Row>
std::vector<ConversationOrderCache::Times> timesOfRows(const QList<Row>& rows, const QList<Row>& cachedRows,
                                                       const std::vector<ConversationOrderCache::Times>& cachedTimes,
                                                       int offset, std::vector<int>& changed)
{
    std::vector<ConversationOrderCache::Times> times;
    times.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // The size checks cover a first run and a list that grew. The test goes by place, so a row
        // inserted at the top makes the rows behind it count as changed.
        if (i < cachedRows.size() && static_cast<size_t>(i) < cachedTimes.size() &&
            rows.at(i).sharesDataWith(cachedRows.at(i)))
            times.push_back(cachedTimes[i]);
        else {
            times.push_back(timesOf(rows.at(i)));
            changed.push_back(offset + i);
        }
    }
    return times;
}

template <typename Row> void fillKeys(SortEntry& entry, const Row& row, const ConversationOrderCache::Times& times)
{
    entry.activity = times.activity;
    entry.pinnedAt = times.pinnedAt;
    // A pin time counts as pinned even when the flag is off. A set flag without a time is pinned
    // too, and sorts behind the pins that have one.
    entry.pinned = row->pinnedAt.has_value() || row->pinned;
    entry.unread = row->unreadCount > 0;
}

}  // namespace

// One shared empty record, built on the first call; the reference stays valid until the program
// exits.
const DirectConversation& ConversationRow::noDirect()
{
    static const DirectConversation empty;
    return empty;
}

const GroupConversation& ConversationRow::noGroup()
{
    static const GroupConversation empty;
    return empty;
}

QString ConversationRow::id() const
{
    if (groupRow)
        return group->id;
    return direct->id;
}

// The prefix keeps a direct chat and a group apart when their ids are equal: id 7 gives "direct:7"
// and "group:7".
QString ConversationRow::key() const
{
    return (isGroup() ? QStringLiteral("group:") : QStringLiteral("direct:")) + id();
}

// Tries the shared-data test first and compares the records after it, so a reloaded record that is
// equal causes no change signal.
bool ConversationRow::sameRecord(const ConversationRow& other) const
{
    if (groupRow != other.groupRow)
        return false;
    if (groupRow)
        return group.sharesDataWith(other.group) || group == other.group;
    return direct.sharesDataWith(other.direct) || direct == other.direct;
}

QList<ConversationRow> orderConversationRows(const QList<DirectConversation>& direct,
                                             const QList<GroupConversation>& groups,
                                             const QSet<QString>& invitedGroupIds, ChatFilter filter)
{
    // An empty cache marks every row as changed, so the result is computed from scratch.
    ConversationOrderCache cache;
    return orderConversationRows(direct, groups, invitedGroupIds, filter, cache);
}

QList<ConversationRow> orderConversationRows(const QList<DirectConversation>& direct,
                                             const QList<GroupConversation>& groups,
                                             const QSet<QString>& invitedGroupIds, ChatFilter filter,
                                             ConversationOrderCache& cache)
{
    // Merged positions whose record is new or changed.
    std::vector<int> changed;
    // Must be taken before the cache is overwritten below. The old order can be reused while its
    // positions still mean the same places and the invited set, which is a sort key, is unchanged.
    const bool sameShape = direct.size() == cache.direct.size() && groups.size() == cache.groups.size() &&
                           invitedGroupIds == cache.invited &&
                           cache.order.size() == static_cast<size_t>(direct.size() + groups.size());
    // The times are read against the previous lists, so those are replaced after both calls.
    cache.directTimes = timesOfRows(direct, cache.direct, cache.directTimes, 0, changed);
    cache.groupTimes = timesOfRows(groups, cache.groups, cache.groupTimes, static_cast<int>(direct.size()), changed);
    cache.invited = invitedGroupIds;
    cache.direct = direct;
    cache.groups = groups;
    std::vector<SortEntry> entries;
    entries.reserve(direct.size() + groups.size());
    for (int i = 0; i < direct.size(); ++i) {
        const DirectConversation& row = direct.at(i);
        SortEntry entry;
        entry.row.direct = row;
        entry.merged = static_cast<int>(entries.size());
        fillKeys(entry, row, cache.directTimes[i]);
        entries.push_back(std::move(entry));
    }
    for (int i = 0; i < groups.size(); ++i) {
        const GroupConversation& row = groups.at(i);
        SortEntry entry;
        entry.row.group = row;
        entry.row.groupRow = true;
        entry.merged = static_cast<int>(entries.size());
        entry.invited = invitedGroupIds.contains(row->id);
        fillKeys(entry, row, cache.groupTimes[i]);
        entries.push_back(std::move(entry));
    }
    const auto before = [&entries](int left, int right) {
        const SortEntry& a = entries[left];
        const SortEntry& b = entries[right];
        if (a.invited != b.invited)
            return a.invited;
        if (a.activity != b.activity)
            return a.activity > b.activity;
        // Merged positions are unique, so no two entries compare equal and the order does not
        // depend on how it was reached.
        return a.merged < b.merged;
    };
    std::vector<int> order;
    if (sameShape && changed.size() <= 16) {
        // A few changed rows: the previous order without them, each put back
        // at its place; the comparison is a total order, so this equals a sort.
        order.reserve(entries.size());
        const QSet<int> moved(changed.begin(), changed.end());
        for (int at : cache.order) {
            if (!moved.contains(at))
                order.push_back(at);
        }
        // With activities 300, 200 and 100 at positions 0, 1 and 2, a new message giving position
        // 2 the activity 400 leaves 0, 1 and then inserts 2 in front: 2, 0, 1.
        for (int at : changed)
            order.insert(std::lower_bound(order.begin(), order.end(), at, before), at);
    } else {
        order.resize(entries.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), before);
    }
    // Stored before filtering and pinning, so a change of filter finds nothing changed and reuses
    // it whole.
    cache.order = order;
    std::vector<const SortEntry*> pinned;
    std::vector<const SortEntry*> others;
    for (int at : order) {
        const SortEntry& entry = entries[at];
        const bool shown = filter == ChatFilter::all || (filter == ChatFilter::unread && entry.unread) ||
                           (filter == ChatFilter::group && entry.row.isGroup()) ||
                           (filter == ChatFilter::direct && !entry.row.isGroup());
        if (!shown)
            continue;
        (entry.pinned ? pinned : others).push_back(&entry);
    }
    // Stable, so equal pin times keep the order above.
    std::stable_sort(pinned.begin(), pinned.end(), [](const SortEntry* a, const SortEntry* b) {
        // Latest pin first, pins without a time last: times 500, none and 900 become 900, 500,
        // none. As pinned rows are listed ahead of the others, an invited group that isn't pinned
        // comes after them.
        if (a->pinnedAt.has_value() != b->pinnedAt.has_value())
            return a->pinnedAt.has_value();
        return a->pinnedAt.value_or(0) > b->pinnedAt.value_or(0);
    });
    QList<ConversationRow> ordered;
    ordered.reserve(static_cast<qsizetype>(pinned.size() + others.size()));
    for (const auto* entry : pinned)
        ordered.append(entry->row);
    for (const auto* entry : others)
        ordered.append(entry->row);
    return ordered;
}

ConversationRowModel::ConversationRowModel(ChatListViewModel* viewModel, QObject* parent)
    : QAbstractListModel(parent), viewModel_(viewModel)
{
    if (viewModel_)
        connect(viewModel_, &ViewModelBase::changed, this, &ConversationRowModel::sync);
    sync();
}

int ConversationRowModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ConversationRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ConversationRow& row = rows_.at(index.row());
    switch (role) {
    case RowRole: return QVariant::fromValue(row);
    case IdRole:
    case Qt::DisplayRole: return row.id();
    case IsGroupRole: return row.isGroup();
    case TypingRole: return typing_.contains(row.id());
    case InvitedRole: return row.isGroup() && invited_.contains(row.id());
    default: return {};
    }
}

QHash<int, QByteArray> ConversationRowModel::roleNames() const
{
    return {
        {RowRole, "row"}, {IdRole, "id"}, {IsGroupRole, "isGroup"}, {TypingRole, "typing"}, {InvitedRole, "invited"}};
}

void ConversationRowModel::setSelectedFilter(ChatFilter filter)
{
    if (filter_ == filter)
        return;
    filter_ = filter;
    sync();
}

void ConversationRowModel::sync()
{
    if (!viewModel_)
        return;
    QSet<QString> invited;
    for (const auto& invitation : viewModel_->meetingInvitations())
        invited.insert(invitation.conversationId);
    const QSet<QString> previousInvited = invited_;
    // The invited and typing sets are stored before the rows are applied, because views answer the
    // signals by calling data(), which reads them.
    invited_ = invited;
    const QList<ConversationRow> next = orderConversationRows(
        viewModel_->directConversations(), viewModel_->groupConversations(), invited, filter_, orderCache_);
    const QSet<QString> typing = viewModel_->typingConversationIds();
    const QSet<QString> previousTyping = typing_;
    typing_ = typing;
    apply(next);
    // Marks that changed on rows whose record stayed the same.
    const QSet<QString> marks = (previousTyping - typing) + (typing - previousTyping) + (previousInvited - invited) +
                                (invited - previousInvited);
    if (marks.isEmpty())
        return;
    for (int i = 0; i < rows_.size(); ++i) {
        if (marks.contains(rows_.at(i).id()))
            emit dataChanged(index(i), index(i), {TypingRole, InvitedRole});
    }
}

namespace {

// Identity by kind and id; the content may differ. The diff uses this to match rows and sameRecord
// to decide whether a matched row needs a signal.
bool sameConversation(const ConversationRow& a, const ConversationRow& b)
{
    if (a.groupRow != b.groupRow)
        return false;
    if (a.groupRow)
        return a.group->id == b.group->id;
    return a.direct->id == b.direct->id;
}

}  // namespace

void ConversationRowModel::apply(const QList<ConversationRow>& next)
{
    // Rows that stay at the same place at both ends only need their record
    // checked; the work of moving, inserting and removing is in between.
    int prefix = 0;
    const int common = static_cast<int>(std::min(rows_.size(), next.size()));
    while (prefix < common && sameConversation(rows_.at(prefix), next.at(prefix)))
        ++prefix;
    // Limited to what the prefix left over. For two equal lists of 4 the prefix is 4 and the
    // suffix 0; without the limit both would claim the same rows.
    int suffix = 0;
    while (suffix < common - prefix &&
           sameConversation(rows_.at(rows_.size() - 1 - suffix), next.at(next.size() - 1 - suffix)))
        ++suffix;
    const auto refresh = [this, &next](int at, int nextAt) {
        // The new record is stored before the signal, so a view that reads the row at once gets
        // the new values.
        if (!rows_.at(at).sameRecord(next.at(nextAt))) {
            rows_[at] = next.at(nextAt);
            emit dataChanged(index(at), index(at));
        }
    };
    for (int i = 0; i < prefix; ++i)
        refresh(i, i);
    for (int i = 0; i < suffix; ++i)
        refresh(static_cast<int>(rows_.size()) - 1 - i, static_cast<int>(next.size()) - 1 - i);

    // Exclusive ends of the differing window, in the new list and in the current rows.
    const int nextEnd = static_cast<int>(next.size()) - suffix;
    const int rowsEnd = static_cast<int>(rows_.size()) - suffix;
    // The common change of one live message: a single row moves to the top
    // or to the bottom of the window, everything between shifts by one.
    if (nextEnd - prefix == rowsEnd - prefix && nextEnd - prefix >= 2) {
        const int last = nextEnd - 1;
        const auto shifted = [this, &next, prefix, last](int rowsFrom, int nextFrom) {
            for (int i = 0; i < last - prefix; ++i) {
                if (!sameConversation(rows_.at(rowsFrom + i), next.at(nextFrom + i)))
                    return false;
            }
            return true;
        };
        int from = -1;
        int to = -1;
        // From a, b, c, d to c, a, b, d the suffix is 1 and the window is 0 to 2: c moves from 2
        // to 0, while a and b each shift down by one.
        if (sameConversation(rows_.at(last), next.at(prefix)) && shifted(prefix, prefix + 1)) {
            from = last;
            to = prefix;
        } else if (sameConversation(rows_.at(prefix), next.at(last)) && shifted(prefix + 1, prefix)) {
            from = prefix;
            to = last;
        }
        if (from >= 0) {
            // Qt wants the row to insert before, counted while the moved row is still in place.
            // Moving 0 to 2 therefore passes 3, whereas the list's own move takes the final index
            // 2.
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            rows_.move(from, to);
            endMoveRows();
            // The moved row and the shifted ones can carry new records as well.
            for (int i = prefix; i < nextEnd; ++i)
                refresh(i, i);
            return;
        }
    }
    // The general case, for example a, b, c to c, x, a: b is removed, c moves ahead of a, and x is
    // inserted between them.
    QSet<QString> wanted;
    wanted.reserve(nextEnd - prefix);
    for (int i = prefix; i < nextEnd; ++i)
        wanted.insert(next.at(i).key());

    // Removals, from the end of the window so the indexes stay right.
    for (int i = static_cast<int>(rows_.size()) - suffix - 1; i >= prefix; --i) {
        if (wanted.contains(rows_.at(i).key()))
            continue;
        // Extends over neighbouring unwanted rows, so a run of them goes in one removal signal.
        int first = i;
        while (first > prefix && !wanted.contains(rows_.at(first - 1).key()))
            --first;
        beginRemoveRows({}, first, i);
        rows_.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }

    // Before each step the rows above the target already match the new list. Once the window is
    // done, whatever followed it is the suffix refreshed earlier.
    for (int target = prefix; target < nextEnd; ++target) {
        const ConversationRow& row = next.at(target);
        // Recomputed each time, as every insert pushes the suffix down by one.
        const int windowEnd = static_cast<int>(rows_.size()) - suffix;
        if (target < windowEnd && sameConversation(rows_.at(target), row)) {
            refresh(target, target);
            continue;
        }
        int from = -1;
        for (int j = target + 1; j < windowEnd; ++j) {
            if (sameConversation(rows_.at(j), row)) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // The row comes from below the target, so Qt's destination and the final index are the
            // same here.
            beginMoveRows({}, from, from, {}, target);
            rows_.move(from, target);
            endMoveRows();
            refresh(target, target);
        } else {
            beginInsertRows({}, target, target);
            rows_.insert(target, row);
            endInsertRows();
        }
    }
}

}  // namespace quillo
