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

// What a request that ends my part in the group came to.
struct GroupEnding {
    bool ended = false;
    // The failure's error, when it has one.
    std::optional<ApiError> error;
};

// Runs `call`, the request that ends my part in the group, and then forgets
// the group here; a failure is logged.
template <typename Call>
QCoro::Task<GroupEnding> endGroupOnServer(const char* what, std::shared_ptr<GroupRepository> groups, QString groupId,
                                          std::shared_ptr<GroupAccessCache> cache, Call call)
{
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> required = requireRepository(groups);
        auto request = call(*required, groupId);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    GroupEnding ending;
    if (failure) {
        logFailure(what, failure);
        ending.error = toApiError(failure);
        co_return ending;
    }
    auto forgetting = forgetGroup(cache, groupId);
    co_await std::move(forgetting);
    ending.ended = true;
    co_return ending;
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
    auto ending = endGroupOnServer("dissolveGroup", services_.groups, groupId_, accessCache(),
                                   [](GroupRepository& groups, const QString& id) { return groups.deleteGroup(id); });
    const GroupEnding ended = co_await std::move(ending);
    const bool done = ended.ended;
    if (!done && self)
        self->lastError_ = ended.error;
    co_return done;
}

QCoro::Task<bool> GroupDetailViewModel::deleteHistory()
{
    lastError_.reset();
    QPointer<GroupDetailViewModel> self(this);
    auto ending =
        endGroupOnServer("deleteHistory", services_.groups, groupId_, accessCache(),
                         [](GroupRepository& groups, const QString& id) { return groups.deleteConversation(id); });
    const GroupEnding ended = co_await std::move(ending);
    const bool done = ended.ended;
    if (!done && self)
        self->lastError_ = ended.error;
    co_return done;
}

}  // namespace quillo
