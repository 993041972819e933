#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/base/list_revision.h"
#include "lib/models/chat_message.h"
#include "lib/screens/chats/chat/message_list_entries.h"
#include "lib/transport/http/api_error.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

struct GroupListValues;

// What the direct chat hands its message list on every change.
struct MessageListInputs {
    // Oldest first: the shown messages, or the search results while searching.
    QList<ChatMessage> messages;
    // Their owner's word (see ListRevision): when it says the messages only
    // grew since the previous inputs, the model takes it instead of comparing
    // the lists. Without one (the default) the lists are compared.
    ListRevision messagesRevision;
    bool isSearching = false;
    bool listLoading = false;
    bool searchFailed = false;
    std::optional<ApiError> searchError;
    // Not searching only: pulling the empty list down runs it.
    std::function<void()> onRefresh;
    // Not searching only: the footer shows its state; its Retry loads older.
    QPointer<OlderMessagesPager> pager;
    std::function<void()> onLoadOlder;
    bool loadingOlder = false;
    bool loadingNewer = false;
    // The empty list's centred text outside search; "No results found"
    // when none.
    std::optional<QString> emptyText;
    std::optional<QString> typingName;
    std::optional<QString> typingAvatarUrl;
    bool typingDeleted = false;
    // Handed to every bubble.
    QString searchText;
    std::optional<QString> currentUserId;
    std::optional<QString> peerAvatarUrl;
    std::optional<QString> highlightedId;
    bool highlightAmber = false;
    // The screen animates a scroll to a message.
    bool scrollAnimating = false;
    // Where a quoted message is looked for; the shown messages when none.
    // The group passes its loaded window, so that a quote whose message is
    // only among the search results still counts as missing.
    std::optional<QList<ChatMessage>> quoteSource;
    // Group chats only (the group row factory reads it): the record and the
    // names its members may be mentioned by. With it a pin event's row never
    // takes the highlight nor opens the options.
    std::shared_ptr<const GroupListValues> group;

    // The row's options gesture, with the row's key.
    std::function<void(const ChatMessage&, const QString& key)> onOptions;
    // Whether a row reports the options gesture and the search tap; every
    // row does when none.
    std::function<bool(const ChatMessage&)> takesGestures;
    // Searching only: a tapped row.
    std::function<void(const ChatMessage&)> onOpenHit;
    std::function<QCoro::Task<void>(ChatMessage)> onOpenQuoted;
    std::function<void(const ChatMessage&, std::optional<QString> emoji)> onShowReactions;
    // A pin event's View: the pinned message's id.
    std::function<void(const QString& messageId)> onJumpToMessage;
    std::function<void(const ChatMessage&)> onDeleteFailed;
    std::function<void(const ChatMessage&)> onCancelUpload;
    std::function<void(const ChatMessage&)> onRetryUpload;
};

// Which of the first-match states the list shows.
enum class MessageListState { Loading, SearchFailed, Empty, List };
MessageListState messageListStateOf(const MessageListInputs& inputs);
// The centred text of the failed search: the error's text, else the fallback.
QString searchFailedText(const std::optional<ApiError>& error, const AppLocalizations& texts);

// What assistive technology hears of a message's row: the sender ("You"
// for my own), the text or the kind's summary, and the time.
QString messageRowAccessibleText(const ChatMessage& message, const AppLocalizations& texts);

// One entry row as the list shows it.
struct MessageRow {
    MessageListEntry entry;
    bool endsRun = true;
    // The oldest of its run (the group shows the sender's name there).
    bool startsRun = true;
    bool quotedMissing = false;
    bool highlighted = false;
    // The highlighted row's style: amber, else blue.
    bool highlightAmber = false;
    bool operator==(const MessageRow&) const = default;
};

// The rows of the direct chat's list, laid out from the bottom: position 0
// is the bottom row. From the bottom: the loading row of newer messages, the
// typing row (in the group the typing row comes first), the entries newest first, and at the oldest end the footer
// (with a pager) or the loading row of older messages. New inputs are
// compared with the shown rows once per event-loop turn and applied as row
// insertions, removals and changes, never as a reset. When the messages only
// grew at the newest end (every older one the very same record), only the
// new tail's rows are built. Any other change builds rows only for the
// stretch of messages that differs (the records shared with the shown list
// at both ends are kept, album runs formed afresh around the stretch) and
// its two neighbours; a value every bubble reads changes the rows without
// building them again, and the group's meeting state only its meeting
// cards' rows.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class RowKind { LoadingNewer, Typing, Entry, Footer, LoadingOlder };
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kKeyRole = Qt::UserRole + 2;

    explicit MessageListModel(QObject* parent = nullptr);

    // Applied at the next turn of the event loop; later inputs of the same
    // turn replace earlier ones.
    void setInputs(MessageListInputs inputs);
    // Applies pending inputs now.
    void flush();
    bool hasPendingInputs() const { return pending_.has_value(); }
    const MessageListInputs& inputs() const { return inputs_; }
    MessageListState state() const { return messageListStateOf(inputs_); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    RowKind kindAt(int position) const;
    // Entry rows only.
    const MessageRow& rowAt(int position) const;
    int entryCount() const { return static_cast<int>(rows_.size()); }
    // The position of the entry at `index`, oldest first.
    int positionOfEntry(int index) const { return entryPosition(index); }
    // The position of the entry holding the message id (an album member's
    // too), -1 when none.
    int positionOfMessage(const QString& messageId) const;
    // The footer's row is empty: noMore with fewer than two messages.
    bool footerIsEmpty() const;

    // What the last flushes did, for the view's and the benchmark's checks.
    struct Changes {
        int inserted = 0;
        int removed = 0;
        int changed = 0;
        int resets = 0;
        // Flushes that built only the new tail's rows, and the others
        // (which compare the changed stretch, or every row).
        int tailBuilds = 0;
        int fullBuilds = 0;
        // Entry rows built (a row's flags worked out again counts too).
        int rowsBuilt = 0;
    };
    const Changes& changes() const { return changes_; }
    void resetChangeCounts() { changes_ = {}; }

signals:
    // Inputs were applied (after the row signals).
    void inputsApplied();

private:
    int base() const { return newer_ + typing_; }
    int entryPosition(int index) const { return base() + entryCount() - 1 - index; }
    std::vector<MessageRow> rowsFor(const MessageListInputs& inputs);
    MessageRow rowFor(const MessageListEntry& entry, const MessageListEntry* older, const MessageListEntry* newer,
                      const MessageListInputs& inputs);
    const QList<ChatMessage>& quoteSourceOf(const MessageListInputs& inputs) const;
    // Builds only the rows of the new tail; false when the change is not
    // an append at the newest end.
    bool applyTail(const MessageListInputs& previous);
    // Builds only the rows of the messages that differ from the shown ones;
    // false when the change needs every row built.
    bool applyStretch(const MessageListInputs& previous);
    void keepOwnMessages(QList<ChatMessage> own);
    // The entries [from, to) become `fresh`, kept rows matched by key.
    void replaceEntries(int from, int to, std::vector<MessageRow> fresh, bool everyRowChanged);
    // Works the flags of entry `index` out again against its neighbours.
    void refreshRow(int index);
    void emitRowChanged(int index);
    // The first message's index of each entry, for the entries
    // [from, from + count) laid out from message `firstMessage` on.
    void setStarts(int from, int oldCount, qsizetype firstMessage, int count, qsizetype shift);
    qsizetype startOf(int index) const { return starts_[index] + startsBase_; }
    int entryOfMessage(qsizetype messageIndex) const;
    int entryOfId(const QString& messageId) const;
    void indexMessages(qsizetype from, qsizetype to) const;
    bool isMeetingCard(const ChatMessage& message) const;
    void setSpecialRow(int& flag, int wanted, int position);

    MessageListInputs inputs_;
    std::optional<MessageListInputs> pending_;
    bool flushQueued_ = false;
    // The entry rows, oldest first, with room kept before the oldest: an
    // older page is placed in front without moving the others, and a row
    // is found at one offset into one array.
    class RowBuffer {
    public:
        int size() const { return static_cast<int>(rows_.size() - front_); }
        bool empty() const { return size() == 0; }
        MessageRow& operator[](int i) { return rows_[front_ + static_cast<size_t>(i)]; }
        const MessageRow& operator[](int i) const { return rows_[front_ + static_cast<size_t>(i)]; }
        const MessageRow& back() const { return rows_.back(); }
        // Moves [first, last) in before row `at`.
        void insert(int at, std::vector<MessageRow>::iterator first, std::vector<MessageRow>::iterator last);
        void erase(int from, int to);

    private:
        std::vector<MessageRow> rows_;
        size_t front_ = 0;
    };
    RowBuffer rows_;
    // startOf(i): the index in inputs_.messages of entry i's first message.
    std::deque<qsizetype> starts_;
    qsizetype startsBase_ = 0;
    // Message id (and client id) to the message's index less slotBase_;
    // checked on every look-up, built again when a change in the middle
    // moved the messages.
    mutable QHash<QString, qsizetype> slots_;
    mutable qsizetype slotBase_ = 0;
    mutable bool slotsStale_ = true;
    // The keys of the group's meeting cards' rows (some may have gone).
    QSet<QString> meetingKeys_;
    // Every id a row quoted since the last build of every row.
    QSet<QString> quotedIds_;
    int newer_ = 0;
    int typing_ = 0;
    // The typing row below the loading row (the group's order).
    bool typingFirst_ = false;
    int footer_ = 0;
    // The ids of the quote source, built when a row first quotes, and the
    // quoted ids that were missing then.
    std::optional<QSet<QString>> quoteIds_;
    QSet<QString> missingQuotes_;
    Changes changes_;
};

}  // namespace quillo
