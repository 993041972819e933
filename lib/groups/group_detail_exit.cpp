// Leaving a group, dissolving it and deleting its conversation, on
// GroupDetailViewModel.

#include "lib/base/logger.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/api/chat_records.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

std::shared_ptr<GroupRepository> requireRepository(const std::shared_ptr<GroupRepository>& groups)
{
    if (!groups)
        throw StateError(QStringLiteral("No group repository."));
    return groups;
}

// The server has already let me go, so the group's cached state is removed
// on a best-effort basis: a failure here must not turn a finished leave into
// an error the user could only retry against a membership that is gone.
QCoro::Task<void> forgetGroup(std::shared_ptr<GroupAccessCache> cache, QString groupId)
{
    if (!cache)
        co_return;
    try {
        auto removing = cache->remove(groupId);
        co_await std::move(removing);
    } catch (...) {
        debugLog(
            QStringLiteral("[%1] access cache remove failed: %2").arg(kTag, describeError(std::current_exception())));
    }
}

void logFailure(const char* what, std::exception_ptr failure)
{
    debugLog(QStringLiteral("[%1] %2 failed: %3").arg(kTag, QLatin1String(what), describeError(failure)));
}

}  // namespace

QCoro::Task<GroupLeaveResult> GroupDetailViewModel::leaveGroup()
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    std::exception_ptr failure;
    bool mustTransfer = false;
    try {
        const std::shared_ptr<GroupRepository> groups = requireRepository(services_.groups);
        auto leaving = groups->leaveGroup(id);
        co_await std::move(leaving);
    } catch (const OwnerMustTransferError&) {
        mustTransfer = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (mustTransfer)
        co_return GroupLeaveResult::ownerMustTransfer;
    if (failure) {
        logFailure("leaveGroup", failure);
        if (self)
            self->lastError_ = toApiError(failure);
        co_return GroupLeaveResult::failed;
    }
    auto forgetting = forgetGroup(cache, id);
    co_await std::move(forgetting);
    co_return GroupLeaveResult::left;
}

QCoro::Task<bool> GroupDetailViewModel::dissolveGroup()
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = requireRepository(services_.groups);
        auto dissolving = groups->deleteGroup(id);
        co_await std::move(dissolving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("dissolveGroup", failure);
        if (self)
            self->lastError_ = toApiError(failure);
        co_return false;
    }
    auto forgetting = forgetGroup(cache, id);
    co_await std::move(forgetting);
    co_return true;
}

QCoro::Task<bool> GroupDetailViewModel::deleteHistory()
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = requireRepository(services_.groups);
        auto deleting = groups->deleteConversation(id);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("deleteHistory", failure);
        if (self)
            self->lastError_ = toApiError(failure);
        co_return false;
    }
    auto forgetting = forgetGroup(cache, id);
    co_await std::move(forgetting);
    co_return true;
}

}  // namespace quillo
