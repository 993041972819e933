#include "lib/screens/chats/chat/message_list_model.h"

#include "lib/app/error_messages.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/system_event_text.h"
#include "lib/models/message_kinds.h"

#include <QSet>

#include <algorithm>

namespace quillo {

MessageListState messageListStateOf(const MessageListInputs& inputs)
{
    if (inputs.listLoading)
        return MessageListState::Loading;
    if (inputs.searchFailed)
        return MessageListState::SearchFailed;
    // An empty group window still shows the list for its typing line.
    const bool groupTyping = inputs.group && inputs.typingName && !inputs.isSearching;
    if (inputs.messages.isEmpty() && !groupTyping)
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

const QList<ChatMessage>& MessageListModel::quoteSourceOf(const MessageListInputs& inputs) const
{
    return inputs.quoteSource ? *inputs.quoteSource : inputs.messages;
}

MessageRow MessageListModel::rowFor(const MessageListEntry& entry, const MessageListEntry* older,
                                    const MessageListEntry* newer, const MessageListInputs& inputs,
                                    int valuesGeneration)
{
    MessageRow row;
    row.entry = entry;
    const ChatMessage& message = entry.message;
    row.endsRun = !newer || !canGroupWithPrevious(message, newer->message);
    row.startsRun = !older || !canGroupWithPrevious(older->message, message);
    // The group's pin events are plain rows: no quote, no highlight.
    const bool plainPinRow = inputs.group && pinEventTarget(message);
    if (!plainPinRow && message->replyToId && !message->replyToId->isEmpty()) {
        // Built once, and only when some message quotes one.
        if (!quoteIds_) {
            const QList<ChatMessage>& source = quoteSourceOf(inputs);
            quoteIds_.emplace();
            quoteIds_->reserve(source.size());
            for (const ChatMessage& m : source)
                quoteIds_->insert(m->id);
        }
        row.quotedMissing = quotedMessageMissing(message, *quoteIds_);
        if (row.quotedMissing)
            missingQuotes_.insert(*message->replyToId);
    }
    row.highlighted = !plainPinRow && inputs.highlightedId && *inputs.highlightedId == message->id;
    row.highlightAmber = row.highlighted && inputs.highlightAmber;
    row.valuesGeneration = valuesGeneration;
    return row;
}

std::vector<MessageRow> MessageListModel::rowsFor(const MessageListInputs& inputs, int valuesGeneration)
{
    quoteIds_.reset();
    missingQuotes_.clear();
    std::vector<MessageRow> rows;
    if (messageListStateOf(inputs) != MessageListState::List)
        return rows;
    const QList<MessageListEntry> entries = groupAlbumRuns(inputs.messages);
    rows.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MessageListEntry* older = i > 0 ? &entries[i - 1] : nullptr;
        const MessageListEntry* newer = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
        rows.push_back(rowFor(entries[i], older, newer, inputs, valuesGeneration));
    }
    return rows;
}

namespace {

bool rowDiffers(const MessageRow& shown, const MessageRow& fresh)
{
    const bool same = shown.entry.message.sharesDataWith(fresh.entry.message) || shown.entry == fresh.entry;
    return !(same && shown.endsRun == fresh.endsRun && shown.startsRun == fresh.startsRun &&
             shown.quotedMissing == fresh.quotedMissing && shown.highlighted == fresh.highlighted &&
             shown.highlightAmber == fresh.highlightAmber && shown.valuesGeneration == fresh.valuesGeneration &&
             shown.entry.album == fresh.entry.album);
}

// `after` begins with every record of `before`, the very same ones.
bool extendsList(const QList<ChatMessage>& before, const QList<ChatMessage>& after)
{
    if (after.size() < before.size())
        return false;
    if (after.isSharedWith(before))
        return true;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!after[i].sharesDataWith(before[i]))
            return false;
    }
    return true;
}

}  // namespace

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
                               next.peerAvatarUrl != inputs_.peerAvatarUrl || next.isSearching != inputs_.isSearching ||
                               next.group != inputs_.group;
    if (valuesChanged)
        ++valuesGeneration_;
    MessageListInputs previous = std::move(inputs_);
    inputs_ = std::move(next);
    const bool listShown = messageListStateOf(inputs_) == MessageListState::List;

    // The group keeps the typing row lowest, under the loading row.
    const int wantNewer = listShown && inputs_.loadingNewer ? 1 : 0;
    const int wantTyping = listShown && inputs_.typingName ? 1 : 0;
    const bool typingFirst = inputs_.group != nullptr;
    if (typingFirst != typingFirst_) {
        setSpecialRow(typing_, 0, typingFirst_ ? 0 : newer_);
        setSpecialRow(newer_, 0, 0);
        typingFirst_ = typingFirst;
    }
    if (typingFirst_) {
        setSpecialRow(typing_, wantTyping, 0);
        setSpecialRow(newer_, wantNewer, typing_);
    } else {
        setSpecialRow(newer_, wantNewer, 0);
        setSpecialRow(typing_, wantTyping, newer_);
    }

    if (!valuesChanged && applyTail(previous)) {
        ++changes_.tailBuilds;
        keepOwnMessages(std::move(previous.messages));
    } else {
        ++changes_.fullBuilds;
        applyFull(rowsFor(inputs_, valuesGeneration_));
    }

    const bool wantFooter = listShown && (inputs_.pager || inputs_.loadingOlder);
    setSpecialRow(footer_, wantFooter ? 1 : 0, base() + entryCount());
    if (footer_)
        emit dataChanged(index(base() + entryCount()), index(base() + entryCount()));
    emit inputsApplied();
}

void MessageListModel::keepOwnMessages(QList<ChatMessage> own)
{
    // The caller's list grows in place only while nobody else holds its
    // buffer: a second handle on it would make its next append copy every
    // message (and free the old buffer later). So the model goes on with its
    // own buffer, extended by the new tail; the prefix holds the very same
    // messages, as the tail check found.
    QList<ChatMessage>& given = inputs_.messages;
    if (own.isSharedWith(given) || own.size() > given.size())
        return;
    for (qsizetype i = own.size(); i < given.size(); ++i)
        own.append(given.at(i));
    given = std::move(own);
}

bool MessageListModel::applyTail(const MessageListInputs& previous)
{
    if (rows_.empty() || messageListStateOf(previous) != MessageListState::List ||
        messageListStateOf(inputs_) != MessageListState::List)
        return false;
    if (previous.highlightedId != inputs_.highlightedId || previous.highlightAmber != inputs_.highlightAmber)
        return false;
    const QList<ChatMessage>& before = previous.messages;
    const QList<ChatMessage>& after = inputs_.messages;
    const bool grew =
        inputs_.messagesRevision.onlyGrewSince(previous.messagesRevision) && after.size() >= before.size();
    if (!grew && !extendsList(before, after))
        return false;
    const QList<ChatMessage>& quotesBefore = quoteSourceOf(previous);
    const QList<ChatMessage>& quotesAfter = quoteSourceOf(inputs_);
    const bool ownQuoteSource = previous.quoteSource || inputs_.quoteSource;
    if (ownQuoteSource && !extendsList(quotesBefore, quotesAfter))
        return false;
    // A message the older rows quoted without finding it arrived: their
    // rows change, which only the whole comparison finds.
    for (qsizetype i = quotesBefore.size(); i < quotesAfter.size(); ++i) {
        if (missingQuotes_.contains(quotesAfter[i]->id))
            return false;
    }
    if (quoteIds_) {
        for (qsizetype i = quotesBefore.size(); i < quotesAfter.size(); ++i)
            quoteIds_->insert(quotesAfter[i]->id);
    }
    if (after.size() == before.size())
        return true;

    // The newest entry may take the first new messages into its album, so
    // the runs are formed afresh from its first message on.
    const int oldCount = entryCount();
    const MessageListEntry& newest = rows_.back().entry;
    const qsizetype newestStart = before.size() - (newest.album ? newest.album->size() : 1);
    const QList<MessageListEntry> tail = groupAlbumRuns(after.mid(newestStart));
    std::vector<MessageRow> fresh;
    fresh.reserve(tail.size());
    const MessageListEntry* olderThanTail = oldCount >= 2 ? &rows_[oldCount - 2].entry : nullptr;
    for (qsizetype j = 0; j < tail.size(); ++j) {
        const MessageListEntry* older = j > 0 ? &tail[j - 1] : olderThanTail;
        const MessageListEntry* newer = j + 1 < tail.size() ? &tail[j + 1] : nullptr;
        fresh.push_back(rowFor(tail[j], older, newer, inputs_, valuesGeneration_));
    }
    std::optional<MessageRow> beforeNewest;
    if (oldCount >= 2) {
        const MessageListEntry* older = oldCount >= 3 ? &rows_[oldCount - 3].entry : nullptr;
        beforeNewest = rowFor(rows_[oldCount - 2].entry, older, &tail.front(), inputs_, valuesGeneration_);
    }

    const int count = static_cast<int>(fresh.size()) - 1;
    if (count > 0) {
        beginInsertRows({}, base(), base() + count - 1);
        rows_.insert(rows_.end(), fresh.begin() + 1, fresh.end());
        endInsertRows();
        changes_.inserted += count;
    }
    int lowChanged = -1;
    int highChanged = -1;
    auto replace = [&](int i, const MessageRow& row) {
        if (!rowDiffers(rows_[i], row))
            return;
        rows_[i] = row;
        ++changes_.changed;
        const int position = entryPosition(i);
        lowChanged = lowChanged < 0 ? position : std::min(lowChanged, position);
        highChanged = std::max(highChanged, position);
    };
    replace(oldCount - 1, fresh.front());
    if (beforeNewest)
        replace(oldCount - 2, *beforeNewest);
    if (lowChanged >= 0)
        emit dataChanged(index(lowChanged), index(highChanged));
    return true;
}

void MessageListModel::applyFull(std::vector<MessageRow> wanted)
{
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
        if (!rowDiffers(row, fresh))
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
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : base() + entryCount() + footer_;
}

MessageListModel::RowKind MessageListModel::kindAt(int position) const
{
    if (typingFirst_) {
        if (position < typing_)
            return RowKind::Typing;
        if (position < base())
            return RowKind::LoadingNewer;
    } else {
        if (position < newer_)
            return RowKind::LoadingNewer;
        if (position < base())
            return RowKind::Typing;
    }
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
    if (role == Qt::AccessibleTextRole)
        return messageRowAccessibleText(row.entry.message, appTextsOf());
    if (role == Qt::DisplayRole)
        return row.entry.message->content;
    return {};
}

QString messageRowAccessibleText(const ChatMessage& message, const AppLocalizations& texts)
{
    QStringList parts;
    if (message->isMine)
        parts.append(texts.pick("你", "You"));
    else if (message->senderName && !message->senderName->trimmed().isEmpty())
        parts.append(message->senderName->trimmed());
    if (message->isDeleted)
        parts.append(texts.pick("消息已删除", "Message deleted"));
    else if (const QString text =
                 previewLineOf(message, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English,
                               systemEventTextFn())
                     .text.trimmed();
             !text.isEmpty())
        parts.append(text);
    if (message->createdAt.isValid())
        parts.append(message->createdAt.toString(QStringLiteral("HH:mm")));
    return parts.join(QStringLiteral(", "));
}

}  // namespace quillo
