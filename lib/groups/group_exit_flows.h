#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class GroupDetailViewModel;

// The page a way out of a group runs on (the group info page, or a test's).
// After every wait the flows ask `stillShown` and stop silently once it says
// no; `close` closes the page with its answer ("leave").
struct GroupExitHost {
    std::function<bool()> stillShown;        // none: always shown
    std::function<void()> onLeft;            // may be empty
    std::function<void()> onHistoryDeleted;  // may be empty
    std::function<void(QString)> close;
};

// The three ways out of a group: each confirms first, calls the view model
// and, on success, closes the host with "leave". The owner is led to the
// ownership transfer first (for leaving it then asks again to leave).
// Failures end in the error toast (lastError, else "Something went wrong.
// Please try again." / "出错了，请重试。"). Log tag "[GroupExitFlows]".

// The "Leave group" row: the owner goes to transferOwnershipFirst (then
// leaving), everyone else to leaveGroupFlow.
QCoro::Task<void> leaveGroupPressed(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host);
// The "Delete chat history" row: the owner goes to transferOwnershipFirst
// (and stays after it), everyone else to deleteHistoryFlow.
QCoro::Task<void> deleteHistoryPressed(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host);

// showConfirmDialog with these texts: true only when confirmed.
QCoro::Task<bool> confirmGroupAction(QString title, QString message, QString confirmLabel, bool destructive);
// The leave confirmation, the leave and its outcome (a refused owner goes to
// transferOwnershipFirst; success calls onLeft and closes without a toast).
QCoro::Task<void> leaveGroupFlow(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host);
// "Transfer ownership first", then the transfer page; after a transfer,
// leaveGroupFlow again when `continueWithLeaving`.
QCoro::Task<void> transferOwnershipFirst(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host,
                                         bool continueWithLeaving);
// The owner's dissolve (the info page's row, or the settings page answering
// "dissolve"): toast "Group dissolved", onLeft, close.
QCoro::Task<void> dissolveGroupFlow(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host);
// onHistoryDeleted, toast "Chat history deleted", onLeft, close.
QCoro::Task<void> deleteHistoryFlow(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host);

}  // namespace quillo
