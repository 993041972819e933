// The group detail's side of the join requests: who may review them, and the
// pending count the info page reloads when the join requests page closes.
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"

#include <QPointer>

#include <exception>

namespace quillo {

bool GroupDetailViewModel::canManageJoinRequests() const
{
    // An explicit false hides the reviews even from an admin.
    if (group_->myAbilities)
        return group_->myAbilities->manageJoining;
    return group_.isOwnerOrAdmin();
}

QCoro::Task<void> GroupDetailViewModel::refreshJoinRequestCount()
{
    if (!canManageJoinRequests() || !services_.groups || isDisposed())
        co_return;
    // The repository outlives a view model disposed or gone meanwhile.
    QPointer<GroupDetailViewModel> self(this);
    std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<GroupJoinRequestPage> page;
    try {
        auto listing = groups->listJoinRequests(id, std::nullopt);
        page = co_await std::move(listing);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[GroupDetailViewModel] join request count failed: ") + describeError(error));
    }
    if (!page || !self || self->isDisposed())
        co_return;
    self->pendingJoinRequestIds_.clear();
    for (const GroupJoinRequest& request : page->items) {
        if (request.status == GroupJoinRequestStatus::Pending && !request.id.isEmpty())
            self->pendingJoinRequestIds_.insert(request.id);
    }
    self->pendingJoinRequestTotal_ = static_cast<int>(page->total);
    self->joinRequestCountLoaded_ = true;
    self->notifyIfActive();
}

}  // namespace quillo
