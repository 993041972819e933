/*
 * Turns the chat's inputs into list rows and tells the view the smallest change it can find.
 * setInputs stores the newest inputs and queues flush(), which tries the cheapest way first:
 * applyTail for messages added at the newest end, then applyStretch for one changed stretch, then
 * a rebuild through rowsFor and replaceEntries. Entries are stored oldest first while view
 * positions count from the newest at the bottom, after the typing and loading rows. Beside the
 * rows, starts_ maps entries to message indices and slots_ maps ids to them; both must follow each
 * change of the messages.
 */
#include "lib/screens/chats/chat/message_list_model.h"

#include "lib/app/error_messages.h"
#include "lib/messages/group_system_event.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/system_event_text.h"
#include "lib/models/message_kinds.h"
#include "lib/screens/chats/chat/group_chat_message_list.h"

#include <QSet>

#include <algorithm>

namespace quillo {

// The order decides when several apply: loading hides a failed search, and a failed search hides
// the empty state.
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
    // The error text can be absent or empty; the fallback ensures that the page has something to
    // show.
    return text && !text->isEmpty() ? *text : fallback;
}

MessageListModel::MessageListModel(QObject* parent) : QAbstractListModel(parent) {}

// Several calls in one turn of the event loop cost one flush, and the last inputs win. The model
// is the context object of the queued call, so the call is dropped if the model is destroyed
// first.
void MessageListModel::setInputs(MessageListInputs inputs)
{
    pending_ = std::move(inputs);
    if (flushQueued_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before flush(), so that a setInputs call made in response to its signals
            // queues another pass. If someone called flush() directly in the meantime, this one
            // finds nothing pending and returns.
            flushQueued_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

const QList<ChatMessage>& MessageListModel::quoteSourceOf(const MessageListInputs& inputs) const
{
    // Without a quote source of its own, a list looks up quoted messages among the messages it
    // shows.
    return inputs.quoteSource ? *inputs.quoteSource : inputs.messages;
}

// Builds one row from an entry and its direct neighbours. It also records what later updates ask
// about: the ids quoted, the quotes not found and the meeting cards. These sets only grow here and
// are emptied in rowsFor, so they may still name rows that have gone; that costs an unneeded
// rebuild at worst.
MessageRow MessageListModel::rowFor(const MessageListEntry& entry, const MessageListEntry* older,
                                    const MessageListEntry* newer, const MessageListInputs& inputs)
{
    ++changes_.rowsBuilt;
    MessageRow row;
    row.entry = entry;
    const ChatMessage& message = entry.message;
    // A row at either end of the list has no neighbour there and so closes its run on that side.
    // The older message goes first in both calls.
    row.endsRun = !newer || !canGroupWithPrevious(message, newer->message);
    row.startsRun = !older || !canGroupWithPrevious(older->message, message);
    // The group's pin events are plain rows: no quote, no highlight.
    const bool plainPinRow = inputs.group && pinEventTarget(message);
    if (!plainPinRow && message->replyToId() && !message->replyToId()->isEmpty()) {
        // Built once, and only when some message quotes one.
        if (!quoteIds_) {
            const QList<ChatMessage>& source = quoteSourceOf(inputs);
            quoteIds_.emplace();
            quoteIds_->reserve(source.size());
            for (const ChatMessage& m : source)
                quoteIds_->insert(m->id);
        }
        quotedIds_.insert(*message->replyToId());
        row.quotedMissing = quotedMessageMissing(message, *quoteIds_);
        if (row.quotedMissing)
            missingQuotes_.insert(*message->replyToId());
    }
    row.highlighted = !plainPinRow && inputs.highlightedId && *inputs.highlightedId == message->id;
    row.highlightAmber = row.highlighted && inputs.highlightAmber;
    if (inputs.group && isMeetingCard(message))
        meetingKeys_.insert(entry.key());
    return row;
}

// Reads the group from inputs_ and not from a parameter, so flush must have stored the new inputs
// before any row is built.
bool MessageListModel::isMeetingCard(const ChatMessage& message) const
{
    if (!inputs_.group || message->type != QStringLiteral("SYSTEM"))
        return false;
    const std::optional<GroupSystemEvent> event = groupSystemEventOf(message, inputs_.group->group, appTextsOf());
    return event && event->kind == GroupSystemEvent::Kind::MeetingCard;
}

std::vector<MessageRow> MessageListModel::rowsFor(const MessageListInputs& inputs)
{
    // The quote index belongs to the previous messages; rowFor fills it again when it meets the
    // first reply.
    quoteIds_.reset();
    missingQuotes_.clear();
    quotedIds_.clear();
    meetingKeys_.clear();
    std::vector<MessageRow> rows;
    // Any state other than the list yields no rows, which makes the caller remove those still
    // shown.
    if (messageListStateOf(inputs) != MessageListState::List)
        return rows;
    const QList<MessageListEntry> entries = groupAlbumRuns(inputs.messages);
    rows.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MessageListEntry* older = i > 0 ? &entries[i - 1] : nullptr;
        const MessageListEntry* newer = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
        rows.push_back(rowFor(entries[i], older, newer, inputs));
    }
    return rows;
}

namespace {

// Shared data is the quick test and spares the field-by-field comparison. The album is compared
// apart from it, because the same first message can gain or lose album members.
bool rowDiffers(const MessageRow& shown, const MessageRow& fresh)
{
    const bool same = shown.entry.message.sharesDataWith(fresh.entry.message) || shown.entry == fresh.entry;
    return !(same && shown.endsRun == fresh.endsRun && shown.startsRun == fresh.startsRun &&
             shown.quotedMissing == fresh.quotedMissing && shown.highlighted == fresh.highlighted &&
             shown.highlightAmber == fresh.highlightAmber && shown.entry.album == fresh.entry.album);
}

// `after` begins with every record of `before`, the very same ones.
bool extendsList(const QList<ChatMessage>& before, const QList<ChatMessage>& after)
{
    if (after.size() < before.size())
        return false;
    // Two handles on one buffer hold the same messages, so the walk over them can be skipped.
    if (after.isSharedWith(before))
        return true;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!after[i].sharesDataWith(before[i]))
            return false;
    }
    return true;
}

// Converts between counting entries and counting messages; an album of three moves the message
// index on by three.
qsizetype messageCountOf(const MessageListEntry& entry)
{
    return entry.album ? entry.album->size() : 1;
}

// How a change of the values every bubble reads reaches the rows.
enum class ValuesChange { None, MeetingCards, EveryRow, Rebuild };

ValuesChange valuesChangeOf(const MessageListInputs& before, const MessageListInputs& after)
{
    // Searching shows other messages, and the group's rows follow rules of
    // their own: both build every row.
    if (before.isSearching != after.isSearching || bool(before.group) != bool(after.group))
        return ValuesChange::Rebuild;
    const bool bubbles = before.searchText != after.searchText || before.currentUserId != after.currentUserId ||
                         before.peerAvatarUrl != after.peerAvatarUrl;
    // Equal pointers include the case of no group on either side. Since the test above ruled out a
    // group on one side alone, both pointers can be dereferenced below.
    if (before.group == after.group)
        return bubbles ? ValuesChange::EveryRow : ValuesChange::None;
    const GroupListValues& a = *before.group;
    const GroupListValues& b = *after.group;
    // Compares the buffer and not the names, so an equal but separate copy counts as changed and
    // just repaints more rows.
    bool onlyMeeting = !bubbles && a.memberNames.isSharedWith(b.memberNames);
    if (onlyMeeting && !a.group.sharesDataWith(b.group)) {
        // The group's running meeting is read by its meeting cards alone.
        GroupConversation::Fields fields = a.group.fields();
        // Puts the new meeting into a copy of the old fields: if the two are then equal, the
        // meeting was the sole difference.
        fields.activeMeeting = b.group->activeMeeting;
        onlyMeeting = fields == b.group.fields();
    }
    return onlyMeeting ? ValuesChange::MeetingCards : ValuesChange::EveryRow;
}

}  // namespace

// The flags are 0 or 1 and double as row counts in the position arithmetic. Each therefore has to
// change between the begin and end calls, where the view expects the row count to change.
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

// Applies the pending inputs in a fixed order: first the special rows below the entries, since
// base() depends on them, then the entries, then the footer above. The inputsApplied signal comes
// last, when rows and inputs agree again.
void MessageListModel::flush()
{
    if (!pending_)
        return;
    // Taken out before any signal goes out, so a nested flush() from a connected slot returns at
    // once unless new inputs have come in.
    MessageListInputs next = std::move(*pending_);
    pending_.reset();
    MessageListInputs previous = std::move(inputs_);
    // The new inputs have to be in place before the first signal, because data() and kindAt() read
    // them; the old ones live on in `previous` for the comparisons.
    inputs_ = std::move(next);
    const ValuesChange values = valuesChangeOf(previous, inputs_);
    const bool listShown = messageListStateOf(inputs_) == MessageListState::List;

    // The group keeps the typing row lowest, under the loading row.
    const int wantNewer = listShown && inputs_.loadingNewer ? 1 : 0;
    const int wantTyping = listShown && inputs_.typingName ? 1 : 0;
    const bool typingFirst = inputs_.group != nullptr;
    // When the two rows swap order, both are removed by their old positions first; switching the
    // flag while they were present would change what each position means without telling the view.
    if (typingFirst != typingFirst_) {
        setSpecialRow(typing_, 0, typingFirst_ ? 0 : newer_);
        setSpecialRow(newer_, 0, 0);
        typingFirst_ = typingFirst;
    }
    if (typingFirst_) {
        // The typing row is settled first, as its count is then the position of the loading row
        // above it.
        setSpecialRow(typing_, wantTyping, 0);
        setSpecialRow(newer_, wantNewer, typing_);
    } else {
        setSpecialRow(newer_, wantNewer, 0);
        setSpecialRow(typing_, wantTyping, newer_);
    }

    if (values == ValuesChange::None && applyTail(previous)) {
        ++changes_.tailBuilds;
        // Must wait until the tail was accepted, because applyTail compares against the previous
        // messages that are moved away here.
        keepOwnMessages(std::move(previous.messages));
    } else if (values != ValuesChange::Rebuild && applyStretch(previous)) {
        ++changes_.fullBuilds;
        if (values == ValuesChange::EveryRow && !rows_.empty()) {
            // Positions run against the entry order: the newest entry has the lowest position and
            // so begins the range.
            emit dataChanged(index(entryPosition(entryCount() - 1)), index(entryPosition(0)));
            changes_.changed += entryCount();
        } else if (values == ValuesChange::MeetingCards) {
            for (const QString& key : std::as_const(meetingKeys_)) {
                const int i = entryOfId(key);
                // The recorded keys may name rows that have gone or changed since, so each is
                // looked up and tested again.
                if (i >= 0 && rows_[i].entry.key() == key && isMeetingCard(rows_[i].entry.message))
                    emitRowChanged(i);
            }
        }
    } else {
        ++changes_.fullBuilds;
        // Also covers leaving the list state: rowsFor then returns nothing and the rows are
        // removed.
        replaceEntries(0, entryCount(), rowsFor(inputs_), values != ValuesChange::None);
        starts_.clear();
        startsBase_ = 0;
        setStarts(0, 0, 0, entryCount(), 0);
        // The id index is not built here but on the next lookup, so a rebuild that nobody searches
        // does not pay for it.
        slotsStale_ = true;
    }

    const bool wantFooter = listShown && (inputs_.pager || inputs_.loadingOlder);
    setSpecialRow(footer_, wantFooter ? 1 : 0, base() + entryCount());
    // Repainted even when the row stays, because the pager or the loading flag behind it can
    // change without a change in the row count.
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
    // Costs one step for each new message, not for each message in the list; at() reads without
    // detaching the caller's buffer.
    for (qsizetype i = own.size(); i < given.size(); ++i)
        own.append(given.at(i));
    given = std::move(own);
}

// Handles inputs whose messages merely grew at the newest end, which leaves all but the last two
// entries untouched. Each test that can refuse comes before the first change, so after a false the
// caller can go on to applyStretch with the model as it was.
bool MessageListModel::applyTail(const MessageListInputs& previous)
{
    if (rows_.empty() || messageListStateOf(previous) != MessageListState::List ||
        messageListStateOf(inputs_) != MessageListState::List)
        return false;
    // A moved highlight can touch rows far from the tail, which this path does not look at.
    if (previous.highlightedId != inputs_.highlightedId || previous.highlightAmber != inputs_.highlightAmber)
        return false;
    const QList<ChatMessage>& before = previous.messages;
    const QList<ChatMessage>& after = inputs_.messages;
    // The revision can prove growth without looking at the messages; otherwise extendsList
    // compares them one by one.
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
    // Kept up to date even when no row is added, so that the next reply finds its quote among the
    // new messages.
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
    // With ten messages and a newest entry that is an album of two, the regrouping starts at index
    // 8. A new image of that album then joins the row and does not start another.
    const qsizetype newestStart = before.size() - messageCountOf(newest);
    const QList<MessageListEntry> tail = groupAlbumRuns(after.mid(newestStart));
    std::vector<MessageRow> fresh;
    fresh.reserve(tail.size());
    const MessageListEntry* olderThanTail = oldCount >= 2 ? &rows_[oldCount - 2].entry : nullptr;
    for (qsizetype j = 0; j < tail.size(); ++j) {
        const MessageListEntry* older = j > 0 ? &tail[j - 1] : olderThanTail;
        const MessageListEntry* newer = j + 1 < tail.size() ? &tail[j + 1] : nullptr;
        fresh.push_back(rowFor(tail[j], older, newer, inputs_));
    }
    // The second newest entry is built again too, because its run flag depends on the newest
    // entry, which may just have changed.
    std::optional<MessageRow> beforeNewest;
    if (oldCount >= 2) {
        const MessageListEntry* older = oldCount >= 3 ? &rows_[oldCount - 3].entry : nullptr;
        beforeNewest = rowFor(rows_[oldCount - 2].entry, older, &tail.front(), inputs_);
    }

    // The first fresh row takes the place of the newest entry, so one row fewer than was built is
    // inserted.
    const int count = static_cast<int>(fresh.size()) - 1;
    if (count > 0) {
        // New messages enter at the bottom of the list, just above the special rows, and push each
        // older entry up by `count` positions.
        beginInsertRows({}, base(), base() + count - 1);
        // May move the storage, so the references and pointers into rows_ taken above must not be
        // used after this.
        rows_.insert(rows_.size(), fresh.begin() + 1, fresh.end());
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
    // Runs after the insertion, so that the positions it collects are already the new ones.
    replace(oldCount - 1, fresh.front());
    if (beforeNewest)
        replace(oldCount - 2, *beforeNewest);
    if (lowChanged >= 0)
        emit dataChanged(index(lowChanged), index(highChanged));
    // Replaces the start of the old newest entry with the starts of the fresh rows; earlier
    // entries keep theirs, hence no shift.
    setStarts(oldCount - 1, 1, newestStart, count + 1, 0);
    // A stale index is left alone, since the next lookup rebuilds it from all messages anyway.
    if (!slotsStale_)
        indexMessages(before.size(), after.size());
    return true;
}

// Handles one changed stretch between an unchanged head and foot: an older page, an edit, a
// deletion or a replaced pending message. The runs around the stretch are formed again, spliced
// in, and starts_ and the id index follow. It returns false, before any row has changed, when a
// full rebuild is needed or would cost about the same.
bool MessageListModel::applyStretch(const MessageListInputs& previous)
{
    if (rows_.empty() || messageListStateOf(previous) != MessageListState::List ||
        messageListStateOf(inputs_) != MessageListState::List)
        return false;
    // A quote source of its own (the group's search) is taken only unchanged.
    if (bool(previous.quoteSource) != bool(inputs_.quoteSource) ||
        (inputs_.quoteSource && !inputs_.quoteSource->isSharedWith(*previous.quoteSource)))
        return false;
    const QList<ChatMessage>& before = previous.messages;
    const QList<ChatMessage>& after = inputs_.messages;
    const qsizetype n0 = before.size();
    const qsizetype n1 = after.size();
    // The records both lists share at their oldest and newest ends.
    qsizetype head = 0;
    if (!after.isSharedWith(before)) {
        while (head < n0 && head < n1 && after[head].sharesDataWith(before[head]))
            ++head;
    } else {
        // The same buffer means nothing changed; the stretch stays empty and at most the highlight
        // is looked at below.
        head = n0;
    }
    qsizetype foot = 0;
    // Limited to what the head left over, so no message is counted at both ends. From A B C D E to
    // A B X D E, head and foot are both 2 and the stretch is index 2 alone, with a shift of 0.
    while (foot < n0 - head && foot < n1 - head && after[n1 - 1 - foot].sharesDataWith(before[n0 - 1 - foot]))
        ++foot;
    const qsizetype end0 = n0 - foot;  // the changed stretch: [head, end0) before,
    const qsizetype end1 = n1 - foot;  // [head, end1) after
    const qsizetype shift = n1 - n0;
    // A stretch as long as most of the list costs what building every row does.
    if (end0 - head > n0 / 2 + 64 || end1 - head > n1 / 2 + 64)
        return false;

    if (end0 > head || end1 > head) {
        // Quotes: a message a row quotes left, or one a row missed arrived.
        QSet<QString> gone;
        QSet<QString> came;
        for (qsizetype i = head; i < end0; ++i)
            gone.insert(before[i]->id);
        for (qsizetype i = head; i < end1; ++i) {
            // An id on both sides, such as an edited message, cancels out and lands in neither
            // set, so an edit does not force a rebuild for its quotes.
            if (!gone.remove(after[i]->id))
                came.insert(after[i]->id);
        }
        // With a separate quote source, which was found unchanged above, the shown messages have
        // no say in which quotes are missing.
        if (!inputs_.quoteSource) {
            for (const QString& id : std::as_const(gone)) {
                if (quotedIds_.contains(id))
                    return false;
            }
            for (const QString& id : std::as_const(came)) {
                if (missingQuotes_.contains(id))
                    return false;
            }
            if (quoteIds_) {
                for (const QString& id : std::as_const(gone))
                    quoteIds_->remove(id);
                for (const QString& id : std::as_const(came))
                    quoteIds_->insert(id);
            }
        }

        // The runs are formed afresh from the entry holding the message just
        // before the stretch (every earlier run stays) up to an entry start
        // past the stretch that the new runs meet again.
        const int count = entryCount();
        // The run just before the stretch may take in or lose an album image, so it is formed
        // again as well.
        const int from = head > 0 ? entryOfMessage(head - 1) : 0;
        const qsizetype first = startOf(from);
        int to = from;
        while (to < count && startOf(to) < end0)
            ++to;
        QList<MessageListEntry> runs;
        const int firstTo = to;
        // Looks for a boundary where new and old runs agree. Eight images of one album, shown as 4
        // + 4, become 4 + 4 + 1 when an older image of it arrives: the new boundaries 4 and 8 miss
        // the old starts, now at 1 and 5, so the search goes on to the end of the list.
        for (;;) {
            if (to >= count) {
                runs = groupAlbumRuns(after.mid(first));
                break;
            }
            const qsizetype meet = startOf(to) + shift;
            // Includes the old entry at the meeting point as a whole, so that a new run reaching
            // across its start shows up.
            const qsizetype until = to + 1 < count ? startOf(to + 1) + shift : n1;
            runs = groupAlbumRuns(after.mid(first, until - first));
            qsizetype at = first;
            qsizetype kept = 0;
            for (const MessageListEntry& run : std::as_const(runs)) {
                if (at >= meet)
                    break;
                at += messageCountOf(run);
                ++kept;
            }
            // A new run ends exactly where an old entry begins, so the old entries from there on
            // stay and the runs past that point are dropped.
            if (at == meet) {
                runs.resize(kept);
                break;
            }
            // Runs that keep missing the old starts (a long album chain
            // shifted) are formed over a stretch that doubles each time.
            to = std::min(count, to + std::max(1, to - firstTo));
        }

        std::vector<MessageRow> fresh;
        fresh.reserve(runs.size());
        for (qsizetype j = 0; j < runs.size(); ++j) {
            // Neighbours outside the stretch are read from rows_, so the fresh rows must be
            // complete before replaceEntries alters it.
            const MessageListEntry* older = j > 0 ? &runs[j - 1] : (from > 0 ? &rows_[from - 1].entry : nullptr);
            const MessageListEntry* newer =
                j + 1 < runs.size() ? &runs[j + 1] : (to < count ? &rows_[to].entry : nullptr);
            fresh.push_back(rowFor(runs[j], older, newer, inputs_));
        }
        const int made = static_cast<int>(fresh.size());
        replaceEntries(from, to, std::move(fresh), false);
        // Has to follow replaceEntries, because the lengths of the new entries are read from
        // rows_.
        setStarts(from, to - from, first, made, shift);
        // Neighbours whose run with the stretch may have changed.
        if (from > 0)
            refreshRow(from - 1);
        if (from + made < entryCount())
            refreshRow(from + made);

        // The id index follows an older page and a change in place.
        if (!slotsStale_) {
            if (head == 0 && end0 == 0) {
                // An older page moves the whole index by its base alone. After 50 older messages,
                // a stored slot 3 means message 53, and the new message 0 is stored as slot -50.
                slotBase_ += shift;
                indexMessages(0, end1);
            } else if (shift == 0) {
                // Indices outside the stretch are unchanged. Slots of ids that left remain behind,
                // and entryOfId recognises them because the message found there has another id.
                indexMessages(head, end1);
            } else if (foot == 0) {
                indexMessages(head, end1);
            } else {
                // A stretch in the middle that changed length moves the messages after it; no
                // single base fits both sides, so the index is built again on the next lookup.
                slotsStale_ = true;
            }
        }
    }

    // The highlight moved, or its style changed.
    if (previous.highlightedId != inputs_.highlightedId || previous.highlightAmber != inputs_.highlightAmber) {
        // Both the row that lost the highlight and the one that gained it are refreshed; an id
        // that is not loaded is passed over.
        for (const std::optional<QString>& id : {previous.highlightedId, inputs_.highlightedId}) {
            if (!id)
                continue;
            const int i = entryOfId(*id);
            if (i >= 0)
                refreshRow(i);
        }
    }
    return true;
}

// Replaces `oldCount` starts from entry `from` with those of `count` new entries, the first at
// message `firstMessage`. A stored start plus startsBase_ is the index of the entry's first
// message, so an older page put before everything moves just the base. The new entries must
// already stand in rows_.
void MessageListModel::setStarts(int from, int oldCount, qsizetype firstMessage, int count, qsizetype shift)
{
    // The entries past the stretch moved by `shift` messages; when there
    // are more of them than before it, the base moves instead.
    const int after = static_cast<int>(starts_.size()) - from - oldCount;
    if (shift != 0 && after > from) {
        startsBase_ += shift;
        // The entries before the stretch did not move, so they give back what the new base adds.
        for (int i = 0; i < from; ++i)
            starts_[i] -= shift;
    } else if (shift != 0) {
        for (int i = from + oldCount; i < static_cast<int>(starts_.size()); ++i)
            starts_[i] += shift;
    }
    std::vector<qsizetype> fresh;
    fresh.reserve(count);
    qsizetype at = firstMessage;
    for (int i = 0; i < count; ++i) {
        fresh.push_back(at - startsBase_);
        at += messageCountOf(rows_[from + i].entry);
    }
    starts_.erase(starts_.begin() + from, starts_.begin() + from + oldCount);
    starts_.insert(starts_.begin() + from, fresh.begin(), fresh.end());
}

// Finds the last entry that starts at or before the message: with starts 0, 1 and 4, message 3
// belongs to entry 1, an album of three.
int MessageListModel::entryOfMessage(qsizetype messageIndex) const
{
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), messageIndex - startsBase_);
    return static_cast<int>(it - starts_.begin()) - 1;
}

void MessageListModel::indexMessages(qsizetype from, qsizetype to) const
{
    const QList<ChatMessage>& messages = inputs_.messages;
    for (qsizetype i = from; i < to; ++i) {
        const ChatMessage& m = messages[i];
        slots_.insert(m->id, i - slotBase_);
        // A message can also be found by its client id, so a row known by it is still found after
        // the server's id took over.
        if (m->clientId && !m->clientId->isEmpty() && *m->clientId != m->id)
            slots_.insert(*m->clientId, i - slotBase_);
    }
}

// Looks up an entry by message id or client id, for any member of an album. An id missing from the
// index is taken as not loaded without a second look, so code that adds messages must either index
// them or set slotsStale_.
int MessageListModel::entryOfId(const QString& messageId) const
{
    const QList<ChatMessage>& messages = inputs_.messages;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (slotsStale_) {
            slots_.clear();
            slotBase_ = 0;
            slots_.reserve(messages.size());
            indexMessages(0, messages.size());
            slotsStale_ = false;
        }
        const auto it = slots_.constFind(messageId);
        if (it != slots_.constEnd()) {
            const qsizetype i = *it + slotBase_;
            // Checks the slot against the message itself, because slots of messages that left or
            // moved are not removed. A mismatch leads to one rebuild and a second try.
            if (i >= 0 && i < messages.size() && (messages[i]->id == messageId || messages[i]->clientId == messageId))
                return entryOfMessage(i);
        }
        if (attempt == 1 || it == slots_.constEnd())
            return -1;
        // A stale slot: the messages moved since it was written.
        slotsStale_ = true;
    }
    return -1;
}

void MessageListModel::emitRowChanged(int index)
{
    ++changes_.changed;
    const int position = entryPosition(index);
    // The parameter hides the model's index() method, hence this->.
    emit dataChanged(this->index(position), this->index(position));
}

// Builds the row again from its present neighbours and stays silent when nothing differs, so
// callers may refresh on mere suspicion.
void MessageListModel::refreshRow(int i)
{
    const MessageListEntry* older = i > 0 ? &rows_[i - 1].entry : nullptr;
    const MessageListEntry* newer = i + 1 < entryCount() ? &rows_[i + 1].entry : nullptr;
    MessageRow row = rowFor(rows_[i].entry, older, newer, inputs_);
    if (!rowDiffers(rows_[i], row))
        return;
    rows_[i] = std::move(row);
    emitRowChanged(i);
}

// Turns entries [from, to) into `wanted` with at most one removal and one insertion. Rows with the
// same key at both ends stay, so the view keeps them: from A B C D to A X D, it removes B and C,
// inserts X, and compares A and D for changes.
void MessageListModel::replaceEntries(int from, int to, std::vector<MessageRow> wanted, bool everyRowChanged)
{
    // The rows kept at the stretch's oldest and newest end, matched by key.
    const int oldCount = to - from;
    const int newCount = static_cast<int>(wanted.size());
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && rows_[from + prefix].entry.key() == wanted[prefix].entry.key())
        ++prefix;
    int suffix = 0;
    // Stops where the prefix ended, so one row is not matched from both sides when a key occurs
    // twice.
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           rows_[to - 1 - suffix].entry.key() == wanted[newCount - 1 - suffix].entry.key())
        ++suffix;

    const int removeFrom = from + prefix;
    const int removeTo = to - suffix;  // exclusive
    if (removeTo > removeFrom) {
        // Indices [from, to) stand at positions base + count - to … base + count - 1 - from.
        beginRemoveRows({}, entryPosition(removeTo - 1), entryPosition(removeFrom));
        rows_.erase(removeFrom, removeTo);
        endRemoveRows();
        changes_.removed += removeTo - removeFrom;
    }
    const int insertTo = newCount - suffix;
    if (insertTo > prefix) {
        const int count = insertTo - prefix;
        // With base 1, four entries and two new ones at index 1, the first position is 1 + 6 - 1 -
        // 2 = 4, so the rows appear at positions 4 and 5.
        const int at = from + prefix;
        // After the insertion index at + count − 1 is at the lowest position.
        const int firstPosition = base() + (entryCount() + count) - 1 - (at + count - 1);
        beginInsertRows({}, firstPosition, firstPosition + count - 1);
        rows_.insert(at, wanted.begin() + prefix, wanted.begin() + insertTo);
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
    // Going from the newest row to the oldest visits positions in rising order, so neighbouring
    // changes join into one signal.
    for (int j = newCount - 1; j >= 0; --j) {
        // The rows just inserted were moved out of `wanted`; they are up to date, and their source
        // must not be read again.
        if (j >= prefix && j < insertTo)
            continue;
        MessageRow& row = rows_[from + j];
        MessageRow& fresh = wanted[j];
        if (!everyRowChanged && !rowDiffers(row, fresh))
            continue;
        row = std::move(fresh);
        ++changes_.changed;
        const int position = entryPosition(from + j);
        if (highChanged >= 0 && position == highChanged + 1) {
            highChanged = position;
        } else {
            flushRange();
            lowChanged = highChanged = position;
        }
    }
    flushRange();
}

// Keeps unused room before the first row, so an older page goes in without moving the rows already
// there. Inserting anywhere else is an ordinary vector insertion, offset by that room.
void MessageListModel::RowBuffer::insert(int at, std::vector<MessageRow>::iterator first,
                                         std::vector<MessageRow>::iterator last)
{
    const auto count = static_cast<size_t>(last - first);
    if (at > 0 || count == 0) {
        rows_.insert(rows_.begin() + static_cast<qsizetype>(front_) + at, std::make_move_iterator(first),
                     std::make_move_iterator(last));
        return;
    }
    if (front_ < count) {
        // Room for the page and for more older pages after it, bounded so
        // that a long list does not keep a second list's worth of room.
        const size_t room = count + std::clamp<size_t>(static_cast<size_t>(size()), 256, 8192);
        std::vector<MessageRow> grown(room);
        grown.reserve(room + static_cast<size_t>(size()));
        grown.insert(grown.end(), std::make_move_iterator(rows_.begin() + static_cast<qsizetype>(front_)),
                     std::make_move_iterator(rows_.end()));
        rows_.swap(grown);
        front_ = room;
    }
    // Steps back into the free room and moves the rows there; the rows behind keep their places.
    front_ -= count;
    std::move(first, last, rows_.begin() + static_cast<qsizetype>(front_));
}

void MessageListModel::RowBuffer::erase(int from, int to)
{
    // Skips the free room: callers count from the first real row, and front_ stays as it is even
    // when the oldest rows go.
    const auto begin = rows_.begin() + static_cast<qsizetype>(front_);
    rows_.erase(begin + from, begin + to);
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : base() + entryCount() + footer_;
}

// Reads the layout from the bottom up. It does not check the range, so any position past the
// entries counts as the footer or the loading row.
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
    // Turns a position back into an oldest-first index: with base 1 and five entries, position 1
    // is entry 4, the newest, and position 5 is entry 0. Valid for entry rows only.
    return rows_[entryCount() - 1 - (position - base())];
}

// Gives the position of the row that shows the message, which for an album member is the album's
// row, or -1 when it is not loaded.
int MessageListModel::positionOfMessage(const QString& messageId) const
{
    if (messageId.isEmpty() || rows_.empty())
        return -1;
    const int i = entryOfId(messageId);
    return i >= 0 ? entryPosition(i) : -1;
}

bool MessageListModel::footerIsEmpty() const
{
    return inputs_.pager && inputs_.pager->state() == OlderMessagesPager::State::NoMore && inputs_.messages.size() < 2;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    // An index kept by the caller may lie past the end after rows were removed.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RowKind kind = kindAt(index.row());
    if (role == kKindRole)
        return static_cast<int>(kind);
    // Typing, loading and footer rows answer the kind role alone, as there is no message behind
    // them.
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

// Reads as one line for assistive tools, for example "You, Hello, 14:05". Parts that are missing
// are left out together with their comma.
QString messageRowAccessibleText(const ChatMessage& message, const AppLocalizations& texts)
{
    QStringList parts;
    if (message->isMine)
        parts.append(texts.pick("你", "You"));
    else if (message->senderName && !message->senderName->trimmed().isEmpty())
        parts.append(message->senderName->trimmed());
    // A deleted message is announced as such, and its former content is not read out.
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
