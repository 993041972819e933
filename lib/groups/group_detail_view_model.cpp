#include "lib/groups/group_detail_view_model.h"

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_access_cache.h"
#include "lib/models/timestamp.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/group_repository.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

TransferOwnershipOpener& transferOpener()
{
    static TransferOwnershipOpener opener;
    return opener;
}

ApiError failureOf(std::exception_ptr error)
{
    const std::optional<ApiError> api = toApiError(error);
    if (api)
        return *api;
    ApiError::Fields fields;
    fields.message = describeError(error);
    return ApiError(fields);
}

// The server no longer lets me see the group.
bool deniesAccess(const ApiError& error)
{
    const std::optional<int> status = error.statusCode();
    return status && (*status == 403 || *status == 404);
}

QDateTime wallClockNow()
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

GroupDetailViewModel::GroupDetailViewModel(GroupConversation group)
    : GroupDetailViewModel(std::move(group), nullptr, nullptr)
{
}

GroupDetailViewModel::GroupDetailViewModel(GroupConversation group, std::shared_ptr<GroupRepository> groups,
                                           std::shared_ptr<GroupAccessCache> accessCache,
                                           std::shared_ptr<ApiClient> reports)
    : group_(std::move(group)), groupId_(group_->id), groups_(std::move(groups)), accessCache_(std::move(accessCache)),
      reports_(std::move(reports))
{
}

GroupDetailViewModel::~GroupDetailViewModel() = default;

std::optional<int> GroupDetailViewModel::memberCount() const
{
    if (!group_->memberCount)
        return std::nullopt;
    return static_cast<int>(*group_->memberCount);
}

QCoro::Task<void> GroupDetailViewModel::refresh()
{
    ++refreshCount_;
    if (!groups_) {
        notifyIfActive();
        co_return;
    }
    if (isDisposed())
        co_return;
    if (running_) {
        followUp_ = true;
        auto waiting = running_->future();
        co_await std::move(waiting);
        co_return;
    }
    auto running = runRefreshes();
    co_await std::move(running);
}

QCoro::Task<void> GroupDetailViewModel::runRefreshes()
{
    QPointer<GroupDetailViewModel> self(this);
    // A local copy: the waiters resume even when the view model is gone.
    Completer<void> done;
    running_ = done;
    refreshing_ = true;
    notifyIfActive();
    do {
        followUp_ = false;
        auto fetching = fetchOnce();
        co_await std::move(fetching);
    } while (self && self->followUp_ && !self->isDisposed());
    if (self) {
        self->running_.reset();
        self->followUp_ = false;
        self->refreshing_ = false;
        self->notifyIfActive();
    }
    done.complete();
}

QCoro::Task<void> GroupDetailViewModel::fetchOnce()
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = groups_;
    const QString id = groupId_;
    ++fetchCount_;
    std::optional<GroupConversation> fresh;
    std::exception_ptr failure;
    try {
        auto call = groups->getDetail(id);
        fresh = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isDisposed())
        co_return;
    if (fresh) {
        self->group_ = *fresh;
        self->accessConfirmed_ = true;
        self->loaded_ = true;
        self->lastError_.reset();
        self->notifyIfActive();
        startDetached(self->rememberAccess(*fresh), kTag, QStringLiteral("rememberAccess"));
        co_return;
    }
    const ApiError error = failureOf(failure);
    debugLog(QStringLiteral("[GroupDetailViewModel] refresh of ") + id + QStringLiteral(" failed: ") +
             describeError(failure));
    self->lastError_ = error;
    if (deniesAccess(error))
        self->accessConfirmed_ = false;
    self->notifyIfActive();
}

QCoro::Task<void> GroupDetailViewModel::rememberAccess(GroupConversation group)
{
    const std::shared_ptr<GroupAccessCache> cache = accessCache_;
    if (!cache)
        co_return;
    GroupAccessSnapshot snapshot = GroupAccessSnapshot::fromConversation(group, wallClockNow());
    auto writing = cache->writeAccess(std::move(snapshot));
    co_await std::move(writing);
}

QCoro::Task<void> GroupDetailViewModel::ensureLoaded()
{
    if (firstLoadDone_ || isDisposed())
        co_return;
    if (firstLoad_) {
        auto waiting = firstLoad_->future();
        co_await std::move(waiting);
        co_return;
    }
    QPointer<GroupDetailViewModel> self(this);
    Completer<void> done;
    firstLoad_ = done;
    auto restoring = restoreAccess();
    co_await std::move(restoring);
    if (self && !self->isDisposed()) {
        auto refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    if (self) {
        self->firstLoadDone_ = true;
        self->firstLoad_.reset();
    }
    done.complete();
}

QCoro::Task<void> GroupDetailViewModel::restoreAccess()
{
    const std::shared_ptr<GroupAccessCache> cache = accessCache_;
    if (!cache || accessConfirmed_)
        co_return;
    QPointer<GroupDetailViewModel> self(this);
    const QString id = groupId_;
    std::optional<GroupAccessSnapshot> snapshot;
    try {
        auto reading = cache->readAccess(id);
        snapshot = co_await std::move(reading);
    } catch (...) {
        debugLog(QStringLiteral("[GroupDetailViewModel] cached access of ") + id + QStringLiteral(" unreadable: ") +
                 describeError(std::current_exception()));
    }
    // A refresh that landed meanwhile knows better than the snapshot.
    if (!snapshot || !self || self->isDisposed() || self->accessConfirmed_)
        co_return;
    self->group_ = snapshot->applyTo(self->group_);
    self->accessConfirmed_ = true;
    self->notifyIfActive();
}

void GroupDetailViewModel::applyLockedAt(const QJsonObject& conversation)
{
    const QString key = QStringLiteral("lockedAt");
    if (isDisposed() || !conversation.contains(key))
        return;
    const QJsonValue value = conversation.value(key);
    GroupConversation::Changes changes;
    if (value.isNull() || value.isUndefined()) {
        changes.clearLockedAt = true;
    } else {
        const std::optional<QDateTime> time = value.isString() ? parseTimestampOrNull(value.toString()) : std::nullopt;
        if (!time || !time->isValid())
            return;
        changes.lockedAt = *time;
    }
    group_ = group_.copyWith(changes);
    notifyIfActive();
}

void GroupDetailViewModel::setGroup(GroupConversation group)
{
    if (isDisposed())
        return;
    group_ = std::move(group);
    notifyIfActive();
}

void GroupDetailViewModel::setPinnedMessageCount(int count)
{
    if (isDisposed())
        return;
    pinnedMessageCount_ = count;
    notifyIfActive();
}

QCoro::Task<bool> GroupDetailViewModel::reportGroup(QString description, QString reason)
{
    if (reporting_)
        co_return false;
    reportError_.reset();
    reporting_ = true;
    notifyIfActive();
    QPointer<GroupDetailViewModel> self(this);
    std::exception_ptr failure;
    try {
        if (!reports_)
            throw std::runtime_error("no client for reports");
        auto call = reports_->reportGroup(groupId_, description, reason);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    reporting_ = false;
    if (failure) {
        reportError_ = toApiError(failure);
        debugLog(QStringLiteral("[%1] Group report failed: %2").arg(kTag, describeError(failure)));
    }
    notifyIfActive();
    co_return !failure;
}

void GroupDetailViewModel::dispose()
{
    followUp_ = false;
    ViewModelBase::dispose();
}

void setTransferOwnershipOpener(TransferOwnershipOpener opener)
{
    transferOpener() = std::move(opener);
}

QCoro::Task<bool> openTransferOwnership(std::shared_ptr<GroupDetailViewModel> detail)
{
    const TransferOwnershipOpener opener = transferOpener();
    if (!opener)
        co_return false;
    auto opening = opener(std::move(detail));
    const std::optional<bool> answer = co_await std::move(opening);
    co_return answer.value_or(false);
}

}  // namespace quillo
