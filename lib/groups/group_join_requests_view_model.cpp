/*
 * Keeps a group's pending join requests in memory, fed by paged loads, live events and the outcome
 * of reviews. The public calls pass a shared pointer to the object into static coroutines, so it
 * survives until their answers arrive. loading_, loadingMore_ and reviewingId_ decide whether a
 * call may start, and generation_ decides whether a load's answer still counts. Listeners are
 * notified when work starts and when its result has been applied.
 */
#include "lib/groups/group_join_requests_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/models/json_reader.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/group_repository.h"

#include <QJsonObject>
#include <QSet>

#include <exception>
#include <stdexcept>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("GroupJoinRequestsViewModel");

void logLine(const QString& line)
{
    debugLog(QStringLiteral("[GroupJoinRequestsViewModel] ") + line);
}

// The trimmed "message" of the error body when it is an object with one.
std::optional<QString> serverMessageOf(const HttpError& error)
{
    if (!error.data().isObject())
        return std::nullopt;
    const std::optional<QString> text = jsonTextForm(error.data().toObject().value(QStringLiteral("message")));
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

}  // namespace

GroupJoinRequestsViewModel::GroupJoinRequestsViewModel(std::shared_ptr<GroupRepository> groups,
                                                       std::shared_ptr<ChatRepository> chats, GroupConversation group)
    : groups_(std::move(groups)), chats_(std::move(chats)), groupId_(group->id)
{
    // Both connections then stay default-constructed, and disconnecting those later does nothing.
    if (!chats_)
        return;
    requestSubscription_ =
        chats_->joinRequestStream(this, [this](const QJsonObject& payload) { onJoinRequestEvent(payload); });
    updateSubscription_ =
        chats_->joinRequestUpdatedStream(this, [this](const QJsonObject& payload) { onJoinRequestEvent(payload); });
}

GroupJoinRequestsViewModel::~GroupJoinRequestsViewModel()
{
    // Covers an object destroyed without dispose. After dispose these calls are harmless repeats.
    QObject::disconnect(requestSubscription_);
    QObject::disconnect(updateSubscription_);
}

std::shared_ptr<GroupJoinRequestsViewModel> GroupJoinRequestsViewModel::keepAlive()
{
    // Unlike shared_from_this, this gives null instead of throwing when no shared_ptr owns the
    // object. The coroutines therefore take self separately from keep.
    return weak_from_this().lock();
}

void GroupJoinRequestsViewModel::onJoinRequestEvent(const QJsonObject& payload)
{
    if (disposed_)
        return;
    const std::optional<QString> conversationId = jsonTextForm(payload.value(QStringLiteral("conversationId")));
    if (!conversationId || *conversationId != groupId_)
        return;
    // Nothing awaits a reload started by an event, so it runs detached.
    startDetached(loadPage(true), kTag, QStringLiteral("reload"));
}

QCoro::Task<void> GroupJoinRequestsViewModel::loadPage(bool reset)
{
    return runLoad(keepAlive(), this, reset);
}

// Static because the frame of a member coroutine would hold only a raw this, which dangles if the
// page drops the view model during the wait. The keep parameter is stored in the frame and
// prevents that.
QCoro::Task<void> GroupJoinRequestsViewModel::runLoad(std::shared_ptr<GroupJoinRequestsViewModel> keep,
                                                      GroupJoinRequestsViewModel* self, bool reset)
{
    (void)keep;  // holds the view model until the answer has landed
    if (self->loading_ || (!reset && self->loadingMore_))
        co_return;
    // Numbers the loads that pass the gate. If "Load more" takes 4 and an event's reset then takes
    // 5, the answer to 4 is dropped whenever it lands.
    const int generation = ++self->generation_;
    if (reset) {
        self->loading_ = true;
        self->loadFailed_ = false;
        self->error_.reset();
    } else {
        self->loadingMore_ = true;
    }
    self->notifyIfActive();

    std::optional<GroupJoinRequestPage> page;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing repository takes the same failure path as a
        // failed request.
        if (!self->groups_)
            throw std::logic_error("no group repository");
        std::optional<QString> cursor;
        if (!reset)
            cursor = self->nextCursor_;
        auto listing = self->groups_->listJoinRequests(self->groupId_, cursor);
        page = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Returns without touching the flags, because they now belong to the newer load, which clears
    // them when it ends.
    if (self->disposed_ || self->generation_ != generation)
        co_return;
    if (page) {
        if (reset) {
            self->items_ = page->items;
        } else {
            QList<GroupJoinRequest> merged = self->items_;
            // Pages can overlap when requests arrive or go between two loads, so ids already
            // listed are skipped. With a and b shown, a page of b and c gives a, b, c, and the
            // copy of b already held stays.
            QSet<QString> shown;
            for (const GroupJoinRequest& item : merged)
                shown.insert(item.id);
            for (const GroupJoinRequest& item : page->items) {
                if (shown.contains(item.id))
                    continue;
                shown.insert(item.id);
                merged.append(item);
            }
            self->items_ = merged;
        }
        self->total_ = page->total;
        self->nextCursor_ = page->nextCursor;
    } else if (reset && self->items_.isEmpty()) {
        // Only an empty screen turns into an error state. If older items are shown, or the next
        // page failed, the list and nextCursor_ stay as they were, so the same page can be asked
        // for again.
        self->loadFailed_ = true;
        self->error_ = toApiError(failure);
        logLine(QStringLiteral("first page failed: ") + describeError(failure));
    } else {
        logLine(QStringLiteral("page failed, the list stays: ") + describeError(failure));
    }
    self->loading_ = false;
    // Cleared after a reset too, since a "Load more" that it overtook returned early and left its
    // flag set.
    self->loadingMore_ = false;
    self->notifyIfActive();
}

QCoro::Task<JoinRequestReviewResult> GroupJoinRequestsViewModel::approve(GroupJoinRequest request, QString language)
{
    return runReview(keepAlive(), this, std::move(request), true, std::move(language));
}

QCoro::Task<JoinRequestReviewResult> GroupJoinRequestsViewModel::reject(GroupJoinRequest request, QString language)
{
    return runReview(keepAlive(), this, std::move(request), false, std::move(language));
}

QCoro::Task<JoinRequestReviewResult>
GroupJoinRequestsViewModel::runReview(std::shared_ptr<GroupJoinRequestsViewModel> keep,
                                      GroupJoinRequestsViewModel* self, GroupJoinRequest request, bool approve,
                                      QString language)
{
    (void)keep;  // holds the view model until the answer has landed
    JoinRequestReviewResult result;
    if (self->reviewingId_)
        co_return result;
    // No suspension lies between the test above and this line, so a second press on the same
    // thread already finds the review taken.
    self->reviewingId_ = request.id;
    self->notifyIfActive();

    bool ok = false;
    try {
        if (!self->groups_)
            throw std::logic_error("no group repository");
        if (approve) {
            auto review = self->groups_->approveJoinRequest(self->groupId_, language, request.id);
            co_await std::move(review);
        } else {
            auto review = self->groups_->rejectJoinRequest(self->groupId_, language, request.id);
            co_await std::move(review);
        }
        ok = true;
    } catch (const HttpError& error) {
        result.message = serverMessageOf(error);
        logLine(QStringLiteral("review failed: ") + describeError(error));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("review failed: ") + describeError(error));
    } catch (...) {
        logLine(QStringLiteral("review failed"));
    }
    if (ok) {
        QList<GroupJoinRequest> remaining;
        // Filters items_ as it is now, not as it was before the wait, because a reload may have
        // replaced the list while the review ran.
        for (const GroupJoinRequest& item : self->items_) {
            if (item.id != request.id)
                remaining.append(item);
        }
        self->items_ = remaining;
        // Keeps the count from falling below zero.
        if (self->total_ > 0)
            --self->total_;
        result.ok = true;
    }
    // Released on failure as well as success, and before the notification, so listeners already
    // see that the next review may start.
    self->reviewingId_.reset();
    self->notifyIfActive();
    co_return result;
}

void GroupJoinRequestsViewModel::dispose()
{
    // Cutting the subscriptions stops new events, but a load already waiting still resumes. It
    // must find this flag set to discard its answer.
    disposed_ = true;
    QObject::disconnect(requestSubscription_);
    QObject::disconnect(updateSubscription_);
    ViewModelBase::dispose();
}

}  // namespace quillo
