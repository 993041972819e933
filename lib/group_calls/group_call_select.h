#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/completer.h"
#include "lib/models/group_types.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/http/api_error.h"

#include <QHash>
#include <QList>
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
class PermissionService;

// What the permission step asks of the page that runs it.
struct CallPermissionPrompts {
    // Whether the page still shows; a page that went answers false.
    std::function<bool()> mounted;
    // The refused microphone's dialog: true for "Open settings".
    std::function<QCoro::Task<bool>()> microphoneDialog;
    // The refused camera's dialog: true for "Open settings".
    std::function<QCoro::Task<bool>()> cameraDialog;
};

// The members of a group to ring for a new group call, page by page, with a
// search, the online members preselected once, and the selection in the
// order picked. Log tag "[GroupCallSelect]".
class GroupCallSelect : public ViewModelBase, public std::enable_shared_from_this<GroupCallSelect> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr std::chrono::milliseconds kSearchDelay{350};
    static constexpr std::chrono::milliseconds kSettingsWait{300};

    // The clock runs the search's debounce and the waits after the system
    // settings; the process's when none.
    GroupCallSelect(std::shared_ptr<GroupRepository> groups, QString groupId, std::optional<QString> excludedCallId,
                    std::shared_ptr<Clock> clock = nullptr);
    ~GroupCallSelect() override;

    // The first page; dropped while one loads.
    QCoro::Task<void> loadMembers(bool reset = false);
    // The next page, when there is one and nothing loads.
    QCoro::Task<void> loadMore();
    // The search input's text, debounced; the preselection and the online
    // filter end with the first change.
    void setQuery(const QString& text);
    void toggle(const QString& userId);
    // Selects the online members (at most `limit`), paging through them.
    QCoro::Task<void> selectOnlineMembers(std::optional<int> limit);
    bool isEmpty() const { return members_.isEmpty(); }
    void dispose() override;

    // The microphone, and for a video call the camera, with the dialogs of
    // a refusal and a second ask after the system settings.
    QCoro::Task<bool> ensureCallPermissions(std::shared_ptr<PermissionService> permissions, bool video,
                                            CallPermissionPrompts prompts);

    const QString& groupId() const { return groupId_; }
    const std::optional<QString>& excludedCallId() const { return excludedCallId_; }
    const QList<GroupMember>& members() const { return members_; }
    bool autoSelectionDone() const { return autoSelectionDone_; }
    const QString& query() const { return query_; }
    const std::optional<QString>& pendingText() const { return pendingText_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    bool hasMore() const { return hasMore_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool hasError() const { return hasError_; }
    const std::optional<ApiError>& error() const { return error_; }
    bool onlineOnly() const { return onlineOnly_; }
    // The ids picked, in the order picked.
    const QStringList& selectedIds() const { return selectedIds_; }
    bool isSelected(const QString& userId) const { return selectedUsers_.contains(userId); }
    // The people picked, in the order picked, the first `limit` of them.
    QList<UserSummary> selectedUsers(int limit) const;

private:
    QCoro::Task<GroupMembersPage> request(std::optional<QString> cursor);
    void select(const UserSummary& user);
    void addOnlineMembers(std::optional<int> limit);
    // Completes once neither load runs.
    QCoro::Task<void> untilIdle();
    void settleLoads();
    QCoro::Task<void> pause(std::chrono::milliseconds delay);

    std::shared_ptr<GroupRepository> groups_;
    QString groupId_;
    std::optional<QString> excludedCallId_;
    std::shared_ptr<Clock> clock_;
    QList<GroupMember> members_;
    bool autoSelectionDone_ = false;
    QString query_;
    std::optional<QString> nextCursor_;
    bool hasMore_ = false;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool hasError_ = false;
    std::optional<ApiError> error_;
    bool onlineOnly_ = false;
    QStringList selectedIds_;
    QHash<QString, UserSummary> selectedUsers_;
    std::unique_ptr<ClockTimer> searchTimer_;
    std::optional<QString> pendingText_;
    // Each first-page load starts a generation; a further page of an older
    // one is dropped.
    int generation_ = 0;
    QList<Completer<void>> idleWaiters_;
};

}  // namespace quillo
