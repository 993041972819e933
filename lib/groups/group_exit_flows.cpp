/*
 * Runs the user-facing steps for leaving a group, dissolving it or deleting its history, as
 * coroutines that take the view model and the host by value, so each keeps its own copies while
 * suspended. The two pressed functions route by role. The flows then confirm, ask the host whether
 * it is still shown, make the call on the view model, ask the host again and report the outcome.
 * leaveGroupFlow and transferOwnershipFirst can hand over to each other, and each handover opens a
 * new confirmation, so declining ends the exchange.
 */
#include "lib/groups/group_exit_flows.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/groups/group_chat_info_args.h"
#include "lib/groups/group_detail_view_model.h"

namespace quillo {
namespace {

// The empty test must come first, because calling an empty std::function throws
// std::bad_function_call.
bool shown(const GroupExitHost& host)
{
    return !host.stillShown || host.stillShown();
}

// onLeft runs before close, so its work is done before the host is asked to go away. Either
// callback may be empty and is then skipped.
void closeWithLeave(const GroupExitHost& host)
{
    if (host.onLeft)
        host.onLeft();
    if (host.close)
        host.close(QString::fromLatin1(kGroupInfoAnswerLeave));
}

// Call this straight after the failed call, since it reads the view model's lastError as it stands
// now. When errorMessageOf yields no text, no toast appears.
void showFailure(const GroupDetailViewModel& detail)
{
    const AppLocalizations texts = currentAppTexts();
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    if (const std::optional<QString> text = errorMessageOf(detail.lastError(), fallback))
        showToast(*text);
}

// Reads the role from the record held locally, which can lag behind the server. leaveGroupFlow
// therefore also handles an ownerMustTransfer answer.
bool isOwner(const GroupDetailViewModel& detail)
{
    return detail.group().myRole() == GroupRole::Owner;
}

}  // namespace

QCoro::Task<bool> confirmGroupAction(QString title, QString message, QString confirmLabel, bool destructive)
{
    ConfirmDialogRequest request(std::move(title), std::move(message), std::move(confirmLabel));
    request.destructive = destructive;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

QCoro::Task<void> leaveGroupPressed(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host)
{
    if (!detail)
        co_return;
    if (isOwner(*detail)) {
        auto transferring = transferOwnershipFirst(detail, host, true);
        co_await std::move(transferring);
        co_return;
    }
    auto leaving = leaveGroupFlow(detail, host);
    co_await std::move(leaving);
}

QCoro::Task<void> deleteHistoryPressed(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host)
{
    if (!detail)
        co_return;
    if (isOwner(*detail)) {
        // With false the press ends after the transfer and deletes nothing. Another press reads
        // the role anew and can then reach deleteHistoryFlow.
        auto transferring = transferOwnershipFirst(detail, host, false);
        co_await std::move(transferring);
        co_return;
    }
    auto deleting = deleteHistoryFlow(detail, host);
    co_await std::move(deleting);
}

QCoro::Task<void> leaveGroupFlow(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host)
{
    if (!detail)
        co_return;
    const AppLocalizations texts = currentAppTexts();
    const QString title = texts.pick("退出群组", "Leave group");
    const QString message =
        texts.pick("你将退出该群组，只有再次收到邀请才能重新加入。",
                   "You will leave this group. You can rejoin only if you receive the invite again.");
    auto asking = confirmGroupAction(title, message, title, true);
    const bool confirmed = co_await std::move(asking);
    // The host may vanish while the dialog is open. Without this test a late confirmation would
    // still leave the group on behalf of a page that is gone.
    if (!confirmed || !shown(host))
        co_return;
    auto leaving = detail->leaveGroup();
    const GroupLeaveResult result = co_await std::move(leaving);
    // The leave request has already finished here, so a vanished host changes only the reporting:
    // neither onLeft nor close is called, and no error is shown.
    if (!shown(host))
        co_return;
    switch (result) {
    case GroupLeaveResult::left: closeWithLeave(host); break;
    // Reached when the local role did not say owner but the leave was refused for ownership. The
    // braces scope the task variable, since the later case label may not jump over its
    // initialisation.
    case GroupLeaveResult::ownerMustTransfer: {
        auto transferring = transferOwnershipFirst(detail, host, true);
        co_await std::move(transferring);
        break;
    }
    case GroupLeaveResult::failed: showFailure(*detail); break;
    }
}

QCoro::Task<void> transferOwnershipFirst(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host,
                                         bool continueWithLeaving)
{
    if (!detail)
        co_return;
    const AppLocalizations texts = currentAppTexts();
    const QString title = texts.pick("转让群主", "Transfer ownership");
    const QString message = texts.pick("你是群主。退出前请先将群主转让给其他成员。",
                                       "You are the group owner. Transfer ownership to another member before leaving.");
    const QString confirmLabel = texts.pick("请先转让群主", "Transfer ownership first");
    // Not marked destructive, because confirming only opens the transfer page and changes nothing
    // by itself.
    auto asking = confirmGroupAction(title, message, confirmLabel, false);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown(host))
        co_return;
    auto opening = openTransferOwnership(detail);
    const bool transferred = co_await std::move(opening);
    // Stops after an abandoned transfer, for a caller that wanted only the transfer, or when the
    // host is gone. From deleteHistoryPressed, for example, transferred may be true but
    // continueWithLeaving is false, so the member stays.
    if (!transferred || !continueWithLeaving || !shown(host))
        co_return;
    // Goes to leaveGroupFlow and not to leaveGroupPressed, so the role is not tested again. A
    // record that still says owner cannot send the user straight back to the transfer dialog; only
    // an ownerMustTransfer result does.
    auto leaving = leaveGroupFlow(detail, host);
    co_await std::move(leaving);
}

// Makes no role check of its own, so offering it only to the owner is up to the caller.
QCoro::Task<void> dissolveGroupFlow(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host)
{
    if (!detail)
        co_return;
    const AppLocalizations texts = currentAppTexts();
    const QString title = texts.pick("解散群组", "Dissolve group");
    const QString message = texts.pick("该群组将对所有成员解散。", "This group will be dissolved for all members.");
    auto asking = confirmGroupAction(title, message, title, true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown(host))
        co_return;
    auto dissolving = detail->dissolveGroup();
    const bool dissolved = co_await std::move(dissolving);
    if (!shown(host))
        co_return;
    if (!dissolved) {
        showFailure(*detail);
        co_return;
    }
    // The texts are fetched again because the earlier ones were taken before two waits, during
    // which the app language may have changed.
    showToast(currentAppTexts().pick("群组已解散", "Group dissolved"));
    closeWithLeave(host);
}

QCoro::Task<void> deleteHistoryFlow(std::shared_ptr<GroupDetailViewModel> detail, GroupExitHost host)
{
    if (!detail)
        co_return;
    const AppLocalizations texts = currentAppTexts();
    const QString title = texts.pick("删除", "Delete");
    const QString message = texts.pick("这将删除此对话中的所有消息，且无法撤销。",
                                       "This will delete all messages in this conversation. This can't be undone.");
    const QString confirmLabel = texts.pick("删除聊天记录", "Delete chat history");
    auto asking = confirmGroupAction(title, message, confirmLabel, true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown(host))
        co_return;
    auto deleting = detail->deleteHistory();
    const bool deleted = co_await std::move(deleting);
    if (!shown(host))
        co_return;
    // A failure returns before the callbacks, so the host stays open and the action can be tried
    // again.
    if (!deleted) {
        showFailure(*detail);
        co_return;
    }
    if (host.onHistoryDeleted)
        host.onHistoryDeleted();
    showToast(currentAppTexts().pick("聊天记录已删除", "Chat history deleted"));
    // Ends the same way as a real leave: onLeft runs and the host gets the leave answer, although
    // leaveGroup was not called.
    closeWithLeave(host);
}

}  // namespace quillo
