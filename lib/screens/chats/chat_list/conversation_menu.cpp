/*
 * Shows a conversation row's menu in a bottom sheet and carries out the chosen entry. The row is
 * reduced to a state, which together with the supplied callbacks decides the entries, and the
 * chosen kind comes back as a number that selects a branch. Branches that need consent go through
 * a dialog before their callback runs. The coroutines take their arguments by value, so these
 * outlive the caller, while the widget is held weakly and may be gone after a wait.
 */
#include "lib/screens/chats/chat_list/conversation_menu.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/base/detached_task.h"

#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ConversationMenu");

QString pickOf(bool chinese, const char* zh, const char* en)
{
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

// Drops the message when the widget is gone or hidden or there is no text, since the toast is
// shown in that widget's context.
void toastIfShown(const QPointer<QWidget>& context, const std::optional<QString>& text)
{
    if (!context || !context->isVisible() || !text || text->isEmpty())
        return;
    const QString message = *text;
    ToastOptions options{};
    options.context = context.data();
    showToast(message, options);
}

// The error reader is optional; without it the error stays empty and the fallback is handed on
// with it. The context must still exist, which both callers test first.
void toastFailure(const QPointer<QWidget>& context, const ConversationMenuActions& actions)
{
    std::optional<ApiError> error;
    if (actions.actionErrorOf)
        error = actions.actionErrorOf();
    const AppLocalizations texts = appTextsOf(context.data());
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    toastIfShown(context, errorMessageOf(error, fallback));
}

// A missing onBlock counts as a failure, because blocked stays false. The context is tested after
// the wait: if the widget was destroyed meanwhile, the outcome goes unreported although the action
// has run.
QCoro::Task<void> blockAndReport(QPointer<QWidget> context, ConversationMenuActions actions)
{
    bool blocked = false;
    if (actions.onBlock) {
        auto blocking = actions.onBlock();
        blocked = co_await std::move(blocking);
    }
    if (!context)
        co_return;
    if (blocked)
        toastIfShown(context, appTextsOf(context.data()).pick("已屏蔽联系人", "Contact blocked"));
    else
        toastFailure(context, actions);
}

QCoro::Task<void> unblockAndReport(QPointer<QWidget> context, ConversationMenuActions actions)
{
    bool unblocked = false;
    if (actions.onUnblock) {
        auto unblocking = actions.onUnblock();
        unblocked = co_await std::move(unblocking);
    }
    if (!context)
        co_return;
    if (unblocked)
        toastIfShown(context, appTextsOf(context.data()).pick("已解除屏蔽", "User unblocked"));
    else
        toastFailure(context, actions);
}

// The row's group, when a group row was given.
QCoro::Task<void> runEntry(QPointer<QWidget> context, ConversationMenuEntryKind kind, ConversationMenuState state,
                           std::optional<GroupConversation> group, ConversationMenuActions actions)
{
    const AppLocalizations texts = appTextsOf(context.data());
    switch (kind) {
    // Pinning and marking as read run at once, without a dialog, and their outcome is not reported
    // here.
    case ConversationMenuEntryKind::Pin:
        if (actions.onTogglePin) {
            auto pinning = actions.onTogglePin();
            co_await std::move(pinning);
        }
        co_return;
    case ConversationMenuEntryKind::Mute: {
        auto muting = toggleMuteFromMenu(context, state.muted, actions.onToggleMute);
        co_await std::move(muting);
        co_return;
    }
    case ConversationMenuEntryKind::MarkRead:
        if (actions.onMarkRead) {
            auto marking = actions.onMarkRead();
            co_await std::move(marking);
        }
        co_return;
    case ConversationMenuEntryKind::Block: {
        if (!state.blocked) {
            const QString title = texts.pick("屏蔽", "Block");
            const QString message = texts.pick("您将不再收到对方的消息，且无法撤销。",
                                               "You won't receive messages from them anymore. This can't be undone.");
            // The lambda is no coroutine itself: it copies its captures into the arguments of
            // blockAndReport, whose frame keeps them while it waits.
            const RowAction action = [context, actions] { return blockAndReport(context, actions); };
            const std::optional<QString> label = title;
            auto asking = confirmRowAction(context, title, message, action, label);
            co_await std::move(asking);
        } else {
            const QString title = texts.pick("解除屏蔽", "Unblock");
            const QString message =
                texts.pick("您将重新收到对方的消息。", "You will receive messages from them again.");
            const RowAction action = [context, actions] { return unblockAndReport(context, actions); };
            const std::optional<QString> label = title;
            auto asking = confirmRowAction(context, title, message, action, label);
            co_await std::move(asking);
        }
        co_return;
    }
    case ConversationMenuEntryKind::Leave: {
        // True means the owner has been told to transfer the group first, so leaving stops here.
        auto owner = confirmOwnerMustTransfer(context, group);
        if (co_await std::move(owner))
            co_return;
        const QString title = texts.pick("退出群组", "Leave group");
        const QString message = texts.pick("你将退出该群组，只有再次收到邀请才能重新加入。",
                                           "You will leave this group. You can rejoin only if you receive the invite "
                                           "again.");
        auto asking = confirmRowAction(context, title, message, actions.onLeave);
        co_await std::move(asking);
        co_return;
    }
    case ConversationMenuEntryKind::Delete: {
        // A direct row has no group, so this answers false and the delete question follows. A
        // group's owner gets the transfer notice instead, and the chat stays.
        auto owner = confirmOwnerMustTransfer(context, group);
        if (co_await std::move(owner))
            co_return;
        const QString title = texts.pick("删除聊天", "Delete chat");
        const QString message = texts.pick(
            "该聊天将从你的列表中移除。收到新消息后会重新出现。",
            "This chat will be removed from your list. You will receive it again when a new message arrives.");
        auto asking = confirmRowAction(context, title, message, actions.onDelete);
        co_await std::move(asking);
        co_return;
    }
    }
}

QCoro::Task<void> runMenu(QPointer<QWidget> context, ConversationMenuState state,
                          std::optional<GroupConversation> group, ConversationMenuActions actions)
{
    const AppLocalizations texts = appTextsOf(context.data());
    const QList<ConversationMenuEntry> entries = conversationMenuEntries(state, actions, texts.isChinese());
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("conversationMenu"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SheetHandleBar());
    for (const ConversationMenuEntry& entry : entries) {
        auto* button = new SheetEntryButton(entry.symbol, entry.label, entry.destructive);
        button->setObjectName(QStringLiteral("conversationMenuEntry%1").arg(static_cast<int>(entry.kind)));
        const int kind = static_cast<int>(entry.kind);
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [button, kind] { closeBottomSheet(button, QVariant(kind)); });
        layout->addWidget(button);
    }
    QWidget* anchor = context.data();
    auto shown = showBottomSheet(anchor, content);
    const QVariant chosen = co_await std::move(shown);
    // Validity is tested before toInt(), which gives 0 for an invalid value; a sheet closed
    // without a choice could otherwise be taken for the entry numbered 0.
    if (!chosen.isValid() || !context)
        co_return;
    const auto kind = static_cast<ConversationMenuEntryKind>(chosen.toInt());
    auto running = runEntry(context, kind, state, std::move(group), std::move(actions));
    co_await std::move(running);
}

}  // namespace

// The direct row wins when both are given, and with neither the state keeps its defaults. Either a
// pin time or the pinned flag makes a row pinned. Only a direct row that comes with onBlock sets
// canBlock here.
ConversationMenuState conversationMenuStateOf(const std::optional<DirectConversation>& direct,
                                              const std::optional<GroupConversation>& group,
                                              const ConversationMenuActions& actions)
{
    ConversationMenuState state;
    if (direct) {
        state.pinned = (*direct)->pinnedAt.has_value() || (*direct)->pinned;
        state.muted = (*direct)->muted;
        state.hasUnread = (*direct)->unreadCount > 0;
        // Compared in upper case, so blocked and BLOCKED both match; a row without a relationship
        // is not blocked.
        state.blocked = (*direct)->relationship && (*direct)->relationship->toUpper() == QLatin1String("BLOCKED");
        state.canBlock = static_cast<bool>(actions.onBlock);
    } else if (group) {
        state.pinned = (*group)->pinnedAt.has_value() || (*group)->pinned;
        state.muted = (*group)->muted;
        state.hasUnread = (*group)->unreadCount > 0;
        state.group = true;
    }
    return state;
}

// Pin, mute and delete appear in every menu; the rest depend on the state. A group with three
// unread messages and onLeave set gives pin, mute, mark as read, leave, delete. A direct row with
// nothing unread and onBlock set gives pin, mute, block, delete, where block turns into unblock
// for a blocked user.
QList<ConversationMenuEntry> conversationMenuEntries(const ConversationMenuState& state,
                                                     const ConversationMenuActions& actions, bool chinese)
{
    using Kind = ConversationMenuEntryKind;
    QList<ConversationMenuEntry> entries;
    entries.append({Kind::Pin,
                    state.pinned ? pickOf(chinese, "取消置顶", "Unpin conversation")
                                 : pickOf(chinese, "置顶会话", "Pin conversation"),
                    state.pinned ? SheetSymbol::PinOutline : SheetSymbol::Pin, false});
    entries.append({Kind::Mute,
                    state.muted ? pickOf(chinese, "开启通知", "Unmute notifications")
                                : pickOf(chinese, "静音通知", "Mute notifications"),
                    state.muted ? SheetSymbol::Bell : SheetSymbol::BellOff, false});
    if (state.hasUnread)
        entries.append(
            {Kind::MarkRead, pickOf(chinese, "标记为已读", "Mark as read"), SheetSymbol::DoubleCheck, false});
    if (state.canBlock)
        entries.append({Kind::Block,
                        state.blocked ? pickOf(chinese, "解除屏蔽此用户", "Unblock this user")
                                      : pickOf(chinese, "屏蔽用户", "Block user"),
                        state.blocked ? SheetSymbol::OpenPadlock : SheetSymbol::Block, false});
    if (state.group && actions.onLeave)
        entries.append({Kind::Leave, pickOf(chinese, "退出群组", "Leave group"), SheetSymbol::Exit, false});
    entries.append({Kind::Delete, pickOf(chinese, "删除会话", "Delete conversation"), SheetSymbol::Bin, true});
    return entries;
}

// The state is worked out before actions is moved into the menu, as its contents cannot be relied
// on afterwards. The direct row serves just for that state and is not passed on. The menu runs
// detached, so the caller gets no result.
void showConversationMenu(QWidget* context, std::optional<DirectConversation> direct,
                          std::optional<GroupConversation> group, ConversationMenuActions actions)
{
    const ConversationMenuState state = conversationMenuStateOf(direct, group, actions);
    startDetached(runMenu(QPointer<QWidget>(context), state, std::move(group), std::move(actions)), kTag,
                  QStringLiteral("menu"));
}

// An unset action does nothing even after a yes. Without a label the button reads Delete and the
// dialog is destructive, so milder actions pass one. The context serves just for texts: a
// confirmed action runs even when the widget has gone by then.
QCoro::Task<void> confirmRowAction(QPointer<QWidget> context, QString title, QString message, RowAction action,
                                   std::optional<QString> confirmLabel)
{
    const AppLocalizations texts = appTextsOf(context.data());
    ConfirmDialogRequest request(title, message, confirmLabel.value_or(texts.pick("删除", "Delete")));
    request.destructive = !confirmLabel.has_value();
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !action)
        co_return;
    auto running = action();
    co_await std::move(running);
}

// Returns true when the caller must stop. That holds for an owner however the notice is closed,
// because the dialog's answer is ignored; without a group, or with another role, it returns false
// and shows nothing.
QCoro::Task<bool> confirmOwnerMustTransfer(QPointer<QWidget> context, std::optional<GroupConversation> group)
{
    if (!group || (*group).myRole() != GroupRole::Owner)
        co_return false;
    const AppLocalizations texts = appTextsOf(context.data());
    ConfirmDialogRequest request(
        texts.pick("请先转让群主", "Transfer ownership first"),
        texts.pick("你是群主。退出前请先将群主转让给其他成员。",
                   "You are the group owner. Transfer ownership to another member before leaving."),
        texts.pick("好的", "OK"));
    auto asking = showConfirmDialog(std::move(request));
    co_await std::move(asking);
    co_return true;
}

QCoro::Task<void> toggleMuteFromMenu(QPointer<QWidget> context, bool muted, MuteAction onToggleMute)
{
    if (!onToggleMute)
        co_return;
    // An empty duration passed to onToggleMute stands for unmuting, so a muted row needs no sheet.
    if (muted) {
        const std::optional<MuteDuration> none;
        auto unmuting = onToggleMute(none);
        co_await std::move(unmuting);
        co_return;
    }
    QWidget* anchor = context.data();
    auto asking = showMuteDurationSheet(anchor);
    const std::optional<MuteDuration> duration = co_await std::move(asking);
    // A sheet closed without a choice also yields an empty duration; passing that on would ask for
    // an unmute, so it stops here.
    if (!duration || !context)
        co_return;
    auto muting = onToggleMute(duration);
    co_await std::move(muting);
}

}  // namespace quillo
