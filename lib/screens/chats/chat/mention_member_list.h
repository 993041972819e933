#pragma once

#include "lib/models/group_types.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class Clock;
class ClockTimer;
class GroupRepository;

// A member record of a member page as the mention picker lists it: the id
// is the record's user id, else its user's id; a deleted account keeps no
// name, remark, avatar or bio; nobody shows online.
GroupMember mentionCandidateFromMember(const GroupMemberDto& member);

// The mention picker's member source: the group's members matching the text
// after "@", fetched page by page from the server, 300 ms after the last
// change of the query. Every reset and close raises a generation, so that a
// page that answers late changes nothing. The signed-in user is never
// listed, nor one member twice. Log tag "[MentionMemberList]".
class MentionMemberList : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{300};
    static constexpr qint64 kPageSize = 20;

    // `selfId` answers the signed-in user's id (empty when unknown). A null
    // clock is the app's.
    MentionMemberList(QString groupId, std::shared_ptr<GroupRepository> groups, std::function<QString()> selfId,
                      Clock* clock = nullptr, QObject* parent = nullptr);
    ~MentionMemberList() override;

    // None closes the list; a text (trimmed) opens it for that query and
    // loads its first page after the debounce, the bare "@" at once.
    void setQuery(const std::optional<QString>& query);
    // The first page (`reset`) or the next one; never throws.
    QCoro::Task<void> loadMembersPage(bool reset);
    // The next page, when one is left and nothing is loading.
    QCoro::Task<void> loadMoreIfNeeded();
    // Every member received since the list was made, across queries: an id
    // keeps its first place and its latest record.
    QList<UserSummary> loadedMembers() const;
    // Ends every update: nothing that still runs changes the list.
    void dispose();

    const QString& groupId() const { return groupId_; }
    const QString& query() const { return query_; }
    bool active() const { return active_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool disposed() const { return disposed_; }
    int generation() const { return generation_; }
    const QList<UserSummary>& members() const { return members_; }
    const std::optional<QString>& nextCursor() const { return cursor_; }
    qint64 total() const { return total_; }
    const std::optional<ApiError>& error() const { return error_; }
    // Whether the debounce timer waits.
    bool debouncing() const { return timer_ != nullptr; }

signals:
    void changed();

private:
    void resetResults();
    void cancelTimer();

    QString groupId_;
    std::shared_ptr<GroupRepository> groups_;
    std::function<QString()> selfId_;
    Clock* clock_;
    QString query_;
    bool active_ = false;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool disposed_ = false;
    int generation_ = 0;
    QList<UserSummary> members_;
    std::optional<QString> cursor_;
    qint64 total_ = 0;
    std::optional<ApiError> error_;
    QStringList loadedOrder_;
    QMap<QString, UserSummary> loaded_;
    std::unique_ptr<ClockTimer> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
