#include "lib/screens/chats/chat/message_list_model.h"

#include "lib/app/error_messages.h"
#include "lib/messages/message_bubble_rules.h"

#include <QSet>

namespace quillo {

MessageListState messageListStateOf(const MessageListInputs& inputs)
{
    if (inputs.listLoading)
        return MessageListState::Loading;
    if (inputs.searchFailed)
        return MessageListState::SearchFailed;
    if (inputs.messages.isEmpty())
        return MessageListState::Empty;
    return MessageListState::List;
}

QString searchFailedText(const std::optional<ApiError>& error, const AppLocalizations& texts)
{
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    const std::optional<QString> text = errorMessageOf(error, fallback);
    return text && !text->isEmpty() ? *text : fallback;
}

MessageListModel::MessageListModel(QObject* parent) : QAbstractListModel(parent) {}

void MessageListModel::setInputs(MessageListInputs inputs)
{
    pending_ = std::move(inputs);
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushQueued_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

std::vector<MessageRow> MessageListModel::rowsFor(const MessageListInputs& inputs, int valuesGeneration) const
{
    std::vector<MessageRow> rows;
    if (messageListStateOf(inputs) != MessageListState::List)
        return rows;
    const QList<MessageListEntry> entries = groupAlbumRuns(inputs.messages);
    // Built once per build of the list, and only when some message quotes one.
    std::optional<QSet<QString>> ids;
    rows.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        MessageRow row;
        row.entry = entries[i];
        const ChatMessage& message = entries[i].message;
        row.endsRun = i + 1 == entries.size() || !canGroupWithPrevious(message, entries[i + 1].message);
        if (message->replyToId && !message->replyToId->isEmpty()) {
            if (!ids) {
                ids.emplace();
                ids->reserve(inputs.messages.size());
                for (const ChatMessage& m : inputs.messages)
                    ids->insert(m->id);
            }
            row.quotedMissing = quotedMessageMissing(message, *ids);
        }
        row.highlighted = inputs.highlightedId && *inputs.highlightedId == message->id;
        row.highlightAmber = row.highlighted && inputs.highlightAmber;
        row.valuesGeneration = valuesGeneration;
        rows.push_back(std::move(row));
    }
    return rows;
}

void MessageListModel::setSpecialRow(int& flag, int wanted, int position)
{
    if (flag == wanted)
        return;
    if (wanted) {
        beginInsertRows({}, position, position);
        flag = 1;
        endInsertRows();
        ++changes_.inserted;
    } else {
        beginRemoveRows({}, position, position);
        flag = 0;
        endRemoveRows();
        ++changes_.removed;
    }
}

void MessageListModel::flush()
{
    if (!pending_)
        return;
    MessageListInputs next = std::move(*pending_);
    pending_.reset();
    const bool valuesChanged = next.searchText != inputs_.searchText || next.currentUserId != inputs_.currentUserId ||
                               next.peerAvatarUrl != inputs_.peerAvatarUrl || next.isSearching != inputs_.isSearching;
    if (valuesChanged)
        ++valuesGeneration_;
    inputs_ = std::move(next);
    std::vector<MessageRow> wanted = rowsFor(inputs_, valuesGeneration_);
    const bool listShown = messageListStateOf(inputs_) == MessageListState::List;

    setSpecialRow(newer_, listShown && inputs_.loadingNewer ? 1 : 0, 0);
    setSpecialRow(typing_, listShown && inputs_.typingName ? 1 : 0, newer_);

    // The rows kept at the oldest and at the newest end, matched by key.
    const int oldCount = entryCount();
    const int newCount = static_cast<int>(wanted.size());
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && rows_[prefix].entry.key() == wanted[prefix].entry.key())
        ++prefix;
    int suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           rows_[oldCount - 1 - suffix].entry.key() == wanted[newCount - 1 - suffix].entry.key())
        ++suffix;

    const int removeFrom = prefix;
    const int removeTo = oldCount - suffix;  // exclusive
    if (removeTo > removeFrom) {
        // Indices [from, to) stand at positions base + count - to … base + count - 1 - from.
        beginRemoveRows({}, entryPosition(removeTo - 1), entryPosition(removeFrom));
        rows_.erase(rows_.begin() + removeFrom, rows_.begin() + removeTo);
        endRemoveRows();
        changes_.removed += removeTo - removeFrom;
    }
    const int insertTo = newCount - suffix;
    if (insertTo > prefix) {
        const int count = insertTo - prefix;
        // After the insertion index prefix + count − 1 is at the lowest position.
        const int first = base() + (entryCount() + count) - 1 - (prefix + count - 1);
        beginInsertRows({}, first, first + count - 1);
        rows_.insert(rows_.begin() + prefix, wanted.begin() + prefix, wanted.begin() + insertTo);
        endInsertRows();
        changes_.inserted += count;
    }

    // Kept rows whose message, album or flags changed.
    int lowChanged = -1;
    int highChanged = -1;
    auto flushRange = [&] {
        if (lowChanged < 0)
            return;
        emit dataChanged(index(lowChanged), index(highChanged));
        lowChanged = highChanged = -1;
    };
    for (int i = newCount - 1; i >= 0; --i) {
        if (i >= prefix && i < insertTo)
            continue;
        MessageRow& row = rows_[i];
        const MessageRow& fresh = wanted[i];
        const bool same = row.entry.message.sharesDataWith(fresh.entry.message) || row.entry == fresh.entry;
        if (same && row.endsRun == fresh.endsRun && row.quotedMissing == fresh.quotedMissing &&
            row.highlighted == fresh.highlighted && row.highlightAmber == fresh.highlightAmber &&
            row.valuesGeneration == fresh.valuesGeneration && row.entry.album == fresh.entry.album)
            continue;
        row = fresh;
        ++changes_.changed;
        const int position = entryPosition(i);
        if (highChanged >= 0 && position == highChanged + 1) {
            highChanged = position;
        } else {
            flushRange();
            lowChanged = highChanged = position;
        }
    }
    flushRange();

    const bool wantFooter = listShown && (inputs_.pager || inputs_.loadingOlder);
    setSpecialRow(footer_, wantFooter ? 1 : 0, base() + entryCount());
    if (footer_)
        emit dataChanged(index(base() + entryCount()), index(base() + entryCount()));
    emit inputsApplied();
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : base() + entryCount() + footer_;
}

MessageListModel::RowKind MessageListModel::kindAt(int position) const
{
    if (position < newer_)
        return RowKind::LoadingNewer;
    if (position < base())
        return RowKind::Typing;
    if (position < base() + entryCount())
        return RowKind::Entry;
    return inputs_.pager ? RowKind::Footer : RowKind::LoadingOlder;
}

const MessageRow& MessageListModel::rowAt(int position) const
{
    return rows_[entryCount() - 1 - (position - base())];
}

int MessageListModel::positionOfMessage(const QString& messageId) const
{
    for (int i = entryCount() - 1; i >= 0; --i) {
        const MessageListEntry& entry = rows_[i].entry;
        if (entry.message->id == messageId)
            return entryPosition(i);
        if (entry.album) {
            for (const ChatMessage& member : *entry.album) {
                if (member->id == messageId)
                    return entryPosition(i);
            }
        }
    }
    return -1;
}

bool MessageListModel::footerIsEmpty() const
{
    return inputs_.pager && inputs_.pager->state() == OlderMessagesPager::State::NoMore && inputs_.messages.size() < 2;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RowKind kind = kindAt(index.row());
    if (role == kKindRole)
        return static_cast<int>(kind);
    if (kind != RowKind::Entry)
        return {};
    const MessageRow& row = rowAt(index.row());
    if (role == kKeyRole)
        return row.entry.key();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.entry.message->content;
    return {};
}

}  // namespace quillo
