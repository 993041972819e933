#pragma once

#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>

#include <optional>
#include <vector>

namespace quillo {

// One row of the list: a direct or a group conversation.
struct ConversationRow {
    // The unused side shares one empty record, so rows cost no allocation.
    static const DirectConversation& noDirect();
    static const GroupConversation& noGroup();

    // Only the one that `groupRow` names is used.
    DirectConversation direct = noDirect();
    GroupConversation group = noGroup();
    bool groupRow = false;

    bool isGroup() const { return groupRow; }
    QString id() const;
    // "direct:" or "group:" and the id; unique within the list.
    QString key() const;
    bool sameRecord(const ConversationRow& other) const;
};

// The rows in the order the list shows them: invited groups first, then by
// activity time (lastActivityAt, else the last message's time, else the
// epoch), newest first, equal times in merged order (direct rows, then group
// rows); then the local pass of the filter; then the pinned rows, by pin
// time newest first and flag-only pins after them, ahead of the rest.
QList<ConversationRow> orderConversationRows(const QList<DirectConversation>& direct,
                                             const QList<GroupConversation>& groups,
                                             const QSet<QString>& invitedGroupIds, ChatFilter filter);

// The times a row sorts by, kept between two orderings: turning a local
// time into an instant costs microseconds, so a list of thousands reuses
// the times of every row whose record did not change.
struct ConversationOrderCache {
    struct Times {
        qint64 activity = 0;
        std::optional<qint64> pinnedAt;
    };
    QList<DirectConversation> direct;
    QList<GroupConversation> groups;
    std::vector<Times> directTimes;
    std::vector<Times> groupTimes;
    QSet<QString> invited;
    // The merged positions in sorted order, before the filter and the pins.
    std::vector<int> order;
};
QList<ConversationRow> orderConversationRows(const QList<DirectConversation>& direct,
                                             const QList<GroupConversation>& groups,
                                             const QSet<QString>& invitedGroupIds, ChatFilter filter,
                                             ConversationOrderCache& cache);

// The item model the conversation list shows: the view model's rows in
// their shown order. Each change of the view model is applied as the few
// removals, moves, insertions and row changes it takes; it never resets.
class ConversationRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { RowRole = Qt::UserRole + 1, IdRole, IsGroupRole, TypingRole, InvitedRole };

    explicit ConversationRowModel(ChatListViewModel* viewModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ConversationRow>& rows() const { return rows_; }
    ChatFilter selectedFilter() const { return filter_; }
    void setSelectedFilter(ChatFilter filter);
    // Takes the view model's rows now (it also follows each change by itself).
    void sync();

private:
    void apply(const QList<ConversationRow>& next);

    QPointer<ChatListViewModel> viewModel_;
    ChatFilter filter_ = ChatFilter::all;
    QList<ConversationRow> rows_;
    ConversationOrderCache orderCache_;
    QSet<QString> typing_;
    QSet<QString> invited_;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::ConversationRow)
