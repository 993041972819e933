#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/group_types.h"
#include "lib/models/user_summary.h"
#include "lib/transport/http/api_error.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class Clock;
class ClockTimer;
class GroupRepository;
struct GroupMembersPage;

// The members of a group who are not in its running call, page by page,
// with the people rung in the last 45 s and a selection in the order
// picked. Log tag "[GroupCallAddPeople]".
class GroupCallAddPeople : public ViewModelBase, public std::enable_shared_from_this<GroupCallAddPeople> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr std::chrono::milliseconds kSearchDelay{350};

    // The clock runs the search's debounce and tells the invitations' age;
    // the process's when none.
    GroupCallAddPeople(std::shared_ptr<GroupRepository> groups, QString groupId, QString callId,
                       std::shared_ptr<Clock> clock = nullptr);
    ~GroupCallAddPeople() override;

    // The first page; dropped (and logged) while one loads.
    QCoro::Task<void> fetch(bool reset = false);
    QCoro::Task<void> refresh() { return fetch(true); }
    QCoro::Task<void> loadMore();
    // Trimmed and lower-cased; the list filters at once, the server 350 ms
    // later.
    void setQuery(const QString& text);
    void toggle(const QString& userId);
    // The call's own invitations, replacing the earlier ones.
    void setInvitedAt(const QHash<QString, QDateTime>& invitations);
    void dispose() override;

    // Derived with the current time.
    QHash<QString, QDateTime> recentInvitations() const;
    QList<UserSummary> invitedPeople() const;
    QList<UserSummary> candidates() const;
    QDateTime now() const;

    const QString& groupId() const { return groupId_; }
    const QString& callId() const { return callId_; }
    const QList<GroupMember>& items() const { return items_; }
    const QString& query() const { return query_; }
    const QHash<QString, QDateTime>& localInvitations() const { return localInvitations_; }
    const QHash<QString, QDateTime>& serverInvitations() const { return serverInvitations_; }
    // The ids picked, in the order picked.
    const QStringList& selected() const { return selected_; }
    bool isSelected(const QString& userId) const { return selected_.contains(userId); }
    // The people picked, in the order picked, as they were listed when
    // picked.
    QList<UserSummary> selectedPeople() const;
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    bool hasMore() const { return hasMore_; }
    // A first page has been read since the last reset.
    bool loaded() const { return loaded_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool hasError() const { return hasError_; }
    const std::optional<ApiError>& error() const { return error_; }

private:
    QCoro::Task<GroupMembersPage> request(std::optional<QString> cursor);

    std::shared_ptr<GroupRepository> groups_;
    QString groupId_;
    QString callId_;
    std::shared_ptr<Clock> clock_;
    QList<GroupMember> items_;
    QString query_;
    QHash<QString, QDateTime> localInvitations_;
    QHash<QString, QDateTime> serverInvitations_;
    QStringList selected_;
    QHash<QString, UserSummary> selectedUsers_;
    std::optional<QString> nextCursor_;
    bool hasMore_ = false;
    bool loaded_ = false;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool hasError_ = false;
    std::optional<ApiError> error_;
    std::unique_ptr<ClockTimer> searchTimer_;
    // Each fetch starts a generation; a further page of an older one is
    // dropped.
    int generation_ = 0;
};

}  // namespace quillo
