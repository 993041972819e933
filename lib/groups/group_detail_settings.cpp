// The invite link's reset of a group's detail.
#include "lib/base/logger.h"
#include "lib/groups/group_detail_view_model.h"

#include <QPointer>

namespace quillo {

// Returns true only if the repository call succeeded. A call made while another reset is running
// returns false at once and leaves lastError_ as it was.
QCoro::Task<bool> GroupDetailViewModel::resetInviteLink()
{
    if (resettingInviteLink_)
        co_return false;
    lastError_.reset();
    if (!services_.groups || isDisposed())
        co_return false;
    resettingInviteLink_ = true;
    notifyIfActive();
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<InviteLink> link;
    std::exception_ptr failure;
    try {
        auto call = groups->resetInviteLink(id);
        link = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the view model gone there is no member left to write to, but the caller still learns
    // whether the request went through.
    if (!self)
        co_return !failure;
    self->resettingInviteLink_ = false;
    if (failure) {
        debugLog(QStringLiteral("[GroupDetailViewModel] invite link of ") + id + QStringLiteral(" not reset: ") +
                 describeError(failure));
        std::optional<ApiError> error = toApiError(failure);
        // A failure that is not an ApiError is wrapped in one here, so lastError_ has a message to
        // show in this case too.
        if (!error) {
            ApiError::Fields fields;
            fields.message = describeError(failure);
            error = ApiError(fields);
        }
        self->lastError_ = error;
        self->notifyIfActive();
        co_return false;
    }
    self->inviteLink_ = link;
    self->notifyIfActive();
    co_return true;
}

}  // namespace quillo
