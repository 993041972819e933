#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/completer.h"
#include "lib/models/group_conversation.h"
#include "lib/transport/http/api_error.h"

#include <QJsonObject>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class GroupAccessCache;
class GroupRepository;

// A group's detail as the group pages see it: the group record, whether the
// server confirmed my access to it, the refresh that keeps it current and
// the count of pinned messages the chat last saw. Every change notifies
// (changed()); after dispose nothing does. Log tag "[GroupDetailViewModel]".
//
// Without a repository (the one-argument constructor) a refresh has nothing
// to fetch: it only counts and notifies.
class GroupDetailViewModel : public ViewModelBase {
    Q_OBJECT

public:
    explicit GroupDetailViewModel(GroupConversation group);
    // `accessCache` may be null: then nothing is restored or remembered.
    // `reports` sends reportGroup; without it a report fails.
    GroupDetailViewModel(GroupConversation group, std::shared_ptr<GroupRepository> groups,
                         std::shared_ptr<GroupAccessCache> accessCache, std::shared_ptr<ApiClient> reports = nullptr);
    ~GroupDetailViewModel() override;

    const GroupConversation& group() const { return group_; }
    const QString& groupId() const { return groupId_; }
    // A detail request is under way.
    bool isRefreshing() const { return refreshing_; }
    // Set by a successful refresh or a restored access snapshot; cleared when
    // the server answers 403 or 404.
    bool accessConfirmed() const { return accessConfirmed_; }
    // A refresh has succeeded at least once.
    bool isLoaded() const { return loaded_; }
    // The server's member count of the record, or none.
    std::optional<int> memberCount() const;
    // The failure of the last refresh; none after a success.
    const std::optional<ApiError>& lastError() const { return lastError_; }
    // Set by setPinnedMessageCount; none until then.
    std::optional<int> pinnedMessageCount() const { return pinnedMessageCount_; }
    // A report of the group is being sent.
    bool reporting() const { return reporting_; }
    // The failure of the last report (none when it was no API error); kept
    // until the next report starts.
    const std::optional<ApiError>& reportError() const { return reportError_; }

    // Single flight: a call while a refresh runs marks one follow-up run
    // (however many such calls come) and completes with it. Never throws:
    // a failure goes to lastError().
    QCoro::Task<void> refresh();
    // Once per view model, also for callers that arrive while it runs: the
    // cached access snapshot (when access is not confirmed yet), then a
    // refresh. Never throws.
    QCoro::Task<void> ensureLoaded();
    // `conversation`: a conversation map of the socket. Only when it has the
    // key "lockedAt": null clears the lock time, a readable time sets it, an
    // unreadable value changes nothing. Notifies.
    void applyLockedAt(const QJsonObject& conversation);
    // Replaces the record (the info page's group-changed answer). Notifies.
    void setGroup(GroupConversation group);
    void setPinnedMessageCount(int count);
    // Reports the group to the operators with a reason code and the details
    // (trimmed, left out when empty). False at once while a report runs;
    // else true when the server took it, false with reportError() set.
    QCoro::Task<bool> reportGroup(QString description, QString reason);
    // Stops any follow-up refresh; a request under way lands nowhere.
    void dispose() override;

    // Calls of refresh(), and detail requests actually sent (tests).
    int refreshCount() const { return refreshCount_; }
    int fetchCount() const { return fetchCount_; }

private:
    QCoro::Task<void> runRefreshes();
    QCoro::Task<void> fetchOnce();
    QCoro::Task<void> restoreAccess();
    QCoro::Task<void> rememberAccess(GroupConversation group);

    GroupConversation group_;
    QString groupId_;
    std::shared_ptr<GroupRepository> groups_;
    std::shared_ptr<GroupAccessCache> accessCache_;
    std::shared_ptr<ApiClient> reports_;
    bool refreshing_ = false;
    bool accessConfirmed_ = false;
    bool loaded_ = false;
    bool followUp_ = false;
    bool firstLoadDone_ = false;
    bool reporting_ = false;
    std::optional<ApiError> reportError_;
    std::optional<ApiError> lastError_;
    std::optional<int> pinnedMessageCount_;
    std::optional<Completer<void>> running_;
    std::optional<Completer<void>> firstLoad_;
    int refreshCount_ = 0;
    int fetchCount_ = 0;
};

// How a group's ownership-transfer page is opened: the group views install
// it with their routes. It completes with the page's closing value: true
// when the ownership was handed over, none when it closed without one.
using TransferOwnershipOpener = std::function<QCoro::Task<std::optional<bool>>(std::shared_ptr<GroupDetailViewModel>)>;
void setTransferOwnershipOpener(TransferOwnershipOpener opener);
// False without an installed page or without an answer.
QCoro::Task<bool> openTransferOwnership(std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo
