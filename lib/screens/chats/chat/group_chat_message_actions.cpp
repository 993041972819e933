#include "lib/screens/chats/chat/group_chat_message_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_forwarding.h"
#include "lib/chat/chat_message_actions.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/chat/group_member_for_message.h"
#include "lib/media/attachment_download_service.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/blocking_progress_overlay.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "lib/screens/chats/chat/reactions_model.h"
#include "lib/screens/chats/chat/reactions_sheet.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QApplication>
#include <QClipboard>
#include <QUuid>

#include <chrono>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupChatMessageActions");

QString genericErrorText(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

QDateTime appWallNow()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

// The first note that could not follow its forward, kept for the toast.
struct NoteFailure {
    std::exception_ptr error;
};

// One chosen chat: the forward, then (when it went through and there is a
// note) the note as an ordinary text to that same chat. Only the forward
// decides whether the chat counts as reached.
QCoro::Task<bool> forwardThenNote(std::shared_ptr<GroupChatViewModel> viewModel,
                                  std::shared_ptr<ChatRepository> repository, QString messageId,
                                  std::optional<QString> note, std::optional<QString> senderId,
                                  std::shared_ptr<NoteFailure> failure, QString target)
{
    auto forwarding = viewModel->forwardMessage(messageId, target);
    const bool forwarded = co_await std::move(forwarding);
    if (!forwarded || !note || !repository)
        co_return forwarded;
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString sender = senderId.value_or(QString());
    const std::optional<QString> noReply;
    try {
        auto sending = repository->sendMessage(clientId, note, target, noReply, sender);
        co_await std::move(sending);
    } catch (...) {
        debugLog(QStringLiteral("[GroupChatMessageActions] forward note failed: %1")
                     .arg(describeError(std::current_exception())));
        if (!failure->error)
            failure->error = std::current_exception();
    }
    co_return forwarded;
}

QCoro::Task<void> togglePinQuietly(std::shared_ptr<GroupChatViewModel> viewModel, ChatMessage message)
{
    auto pinning = viewModel->togglePin(message);
    co_await std::move(pinning);
}

}  // namespace

bool groupCanEdit(const ChatMessage& message, const std::optional<QString>& signedInUserId, const QDateTime& now)
{
    const bool mine = signedInUserId && !signedInUserId->isEmpty() && message->senderId == *signedInUserId;
    return editableAt(message, mine, now);
}

GroupChatMessageActions::GroupChatMessageActions(QWidget* page, GroupChatMessageActionsHost host)
    : QObject(page), page_(page), host_(std::move(host))
{
    setObjectName(QStringLiteral("groupChatMessageActions"));
}

GroupChatMessageActions::~GroupChatMessageActions() = default;

QString GroupChatMessageActions::copiedText()
{
    return appTextsOf().pick("已复制到剪贴板", "Copied to clipboard");
}

void GroupChatMessageActions::startTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), kTag, what);
}

bool GroupChatMessageActions::locked() const
{
    return host_.group && host_.group()->lockedAt.has_value();
}

bool GroupChatMessageActions::mine(const ChatMessage& message) const
{
    const std::optional<QString> me = host_.signedInUserId ? host_.signedInUserId() : std::nullopt;
    return me && !me->isEmpty() && message->senderId == *me;
}

bool GroupChatMessageActions::canEdit(const ChatMessage& message) const
{
    const std::optional<QString> me = host_.signedInUserId ? host_.signedInUserId() : std::nullopt;
    const QDateTime now = host_.now ? host_.now() : appWallNow();
    return groupCanEdit(message, me, now);
}

void GroupChatMessageActions::copyMessageText(const ChatMessage& message) const
{
    // The message's own text only: a reply's quote stays out.
    QString text = message->content;
    if (text.isEmpty())
        text = message->fileName.value_or(QString());
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    showToast(copiedText());
}

MessageOptionsInputs GroupChatMessageActions::optionsInputs(const ChatMessage& message, const QRect& rowRect)
{
    MessageOptionsInputs inputs;
    inputs.message = message;
    inputs.rowRect = rowRect;
    const std::shared_ptr<GroupChatViewModel> viewModel = host_.viewModel;
    if (!viewModel)
        return inputs;
    const GroupConversation group = host_.group ? host_.group() : viewModel->group();
    const bool isLocked = group->lockedAt.has_value();
    inputs.myUserId = viewModel->myUserId();
    inputs.isMine = mine(message);
    inputs.isPinned = viewModel->isMessagePinned(message->id);
    if (const std::optional<GroupMember> member = groupMemberForMessage(group, message))
        inputs.senderName = userDisplayName(member->user);
    inputs.canPin = !isLocked;
    inputs.canReact = !isLocked;

    // The actions run after the overlay has closed; a page that has gone by
    // then takes nothing.
    const QPointer<GroupChatMessageActions> self(this);
    const std::weak_ptr<GroupChatViewModel> weak = viewModel;
    inputs.onCopy = [self, message] {
        if (self)
            self->copyMessageText(message);
    };
    inputs.onReact = [weak, message](std::optional<QString> emoji) {
        const std::shared_ptr<GroupChatViewModel> vm = weak.lock();
        if (!vm)
            return;
        if (emoji)
            startDetached(vm->toggleReaction(message, *emoji), kTag, QStringLiteral("toggleReaction"));
        else
            startDetached(vm->removeReaction(message), kTag, QStringLiteral("removeReaction"));
    };
    if (!message->attachmentId.value_or(QString()).isEmpty()) {
        inputs.onDownload = [message] {
            startDetached(saveMessageAttachment(message), kTag, QStringLiteral("saveMessageAttachment"));
        };
    }
    if (inputs.isMine) {
        inputs.onDelete = [self, message] {
            if (self)
                self->startTask(self->confirmDeleteMessage(message), QStringLiteral("delete"));
        };
    }
    if (isLocked)
        return inputs;
    inputs.onTogglePin = [weak, message] {
        if (const std::shared_ptr<GroupChatViewModel> vm = weak.lock())
            startDetached(togglePinQuietly(vm, message), kTag, QStringLiteral("togglePin"));
    };
    if (host_.reply) {
        const auto reply = host_.reply;
        inputs.onReply = [self, reply, message] {
            if (self)
                reply(message);
        };
    }
    inputs.onForward = [self, message] {
        if (self)
            self->startTask(self->forwardMessage(message), QStringLiteral("forward"));
    };
    if (host_.beginEdit && groupCanSendMessages(group) && canEdit(message)) {
        const auto edit = host_.beginEdit;
        inputs.onEdit = [self, edit, message] {
            if (self)
                edit(message);
        };
    }
    return inputs;
}

void GroupChatMessageActions::openMessageOptions(const ChatMessage& message, const QString& rowKey)
{
    MessageListView* list = host_.list.data();
    if (!page_ || !list || rowKey.isEmpty())
        return;
    QWidget* overlay = page_->window();
    if (!overlay || !list->isVisible())
        return;
    list->model()->flush();
    list->layoutViewport();
    const auto [first, last] = list->visibleRange();
    int position = -1;
    for (int p = first; p <= last && p >= 0; ++p) {
        if (list->keyAt(p) == rowKey) {
            position = p;
            break;
        }
    }
    if (position < 0 || !list->isLive(position))
        return;
    const QRect inViewport = list->rowRect(position).intersected(list->viewport()->rect());
    if (inViewport.isEmpty())
        return;
    const QRect rowRect(list->viewport()->mapTo(overlay, inViewport.topLeft()), inViewport.size());
    startTask(showMessageOptions(overlay, optionsInputs(message, rowRect)), QStringLiteral("options"));
}

QCoro::Task<void> GroupChatMessageActions::confirmDeleteMessage(ChatMessage message)
{
    const QPointer<GroupChatMessageActions> self(this);
    const std::shared_ptr<GroupChatViewModel> viewModel = host_.viewModel;
    ConfirmDialogRequest request(DirectChatMessageActions::deleteTitle(), DirectChatMessageActions::deleteMessageText(),
                                 appTextsOf(page_).pick("删除", "Delete"));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->page_ || !viewModel)
        co_return;
    auto deleting = viewModel->deleteMessage(message);
    co_await std::move(deleting);
}

QCoro::Task<void> GroupChatMessageActions::togglePin(ChatMessage message)
{
    const std::shared_ptr<GroupChatViewModel> viewModel = host_.viewModel;
    if (!viewModel)
        co_return;
    auto pinning = viewModel->togglePin(message);
    co_await std::move(pinning);
}

QCoro::Task<void> GroupChatMessageActions::showReactions(ChatMessage message, std::optional<QString> emoji)
{
    const QPointer<GroupChatMessageActions> self(this);
    const std::shared_ptr<ChatRepository> repository = host_.chatRepository;
    const AppLocalizations texts = appTextsOf(page_);
    if (!repository)
        co_return;
    const QPointer<BlockingProgressOverlay> progress = BlockingProgressOverlay::showOver(page_);
    std::optional<QList<ReactionDetail>> reactors;
    bool failed = false;
    std::optional<QString> errorText;
    try {
        auto listing = repository->listReactions(message->id);
        reactors = co_await std::move(listing);
    } catch (...) {
        failed = true;
        ErrorMessageOptions options;
        options.genericFallback = genericErrorText(texts);
        errorText = errorMessageOfException(std::current_exception(),
                                            texts.pick("加载表情回应失败", "Failed to load reactions"), options);
    }
    if (progress)
        progress->dismiss();
    if (!self || !self->page_)
        co_return;
    if (failed) {
        // None when the transport has shown the error already.
        if (errorText)
            showToast(*errorText);
        co_return;
    }
    if (!reactors || reactors->isEmpty()) {
        showToast(texts.pick("暂无表情回应", "No reactions yet"));
        co_return;
    }
    const qint64 total = reactionsSheetTotal(message, reactors->size());
    auto sheet = showReactionsSheet(self->page_, *reactors, emoji, total);
    co_await std::move(sheet);
}

ForwardPickerInput GroupChatMessageActions::forwardPickerInput(const ChatMessage& message) const
{
    ForwardPickerInput input;
    input.message = message;
    if (host_.senderDisplayName)
        input.senderName = host_.senderDisplayName(message);
    input.directConversations = host_.directRows;
    input.groups = host_.groupRows;
    return input;
}

QCoro::Task<void> GroupChatMessageActions::forwardMessage(ChatMessage message)
{
    const QPointer<GroupChatMessageActions> self(this);
    const std::shared_ptr<GroupChatViewModel> viewModel = host_.viewModel;
    const std::shared_ptr<ChatRepository> repository = host_.chatRepository;
    if (!viewModel)
        co_return;
    auto picking = pickForwardTargets(page_, forwardPickerInput(message));
    const std::optional<ForwardPickerResult> picked = co_await std::move(picking);
    if (!picked || !self || !self->page_)
        co_return;

    const QString messageId = message->id;
    const std::optional<QString> note = picked->note;
    std::optional<QString> senderId;
    if (self->host_.signedInUserId)
        senderId = self->host_.signedInUserId();
    const auto noteFailure = std::make_shared<NoteFailure>();
    std::function<QCoro::Task<bool>(QString)> forwardOne = [viewModel, repository, messageId, note, senderId,
                                                            noteFailure](QString target) {
        return forwardThenNote(viewModel, repository, messageId, note, senderId, noteFailure, std::move(target));
    };
    auto forwarding = forwardToTargets(std::move(forwardOne), picked->directIds, picked->groupIds);
    const ForwardResult result = co_await std::move(forwarding);
    if (!self || !self->page_)
        co_return;

    if (result.anySucceeded() && self->host_.onForwarded)
        self->host_.onForwarded(result.directSucceeded, result.groupSucceeded, message, note);
    const AppLocalizations texts = appTextsOf(self->page_);
    std::optional<QString> toast = forwardResultToast(result, viewModel->lastError(), true, texts);
    // Every chat took the message, yet a note did not follow: say so rather
    // than "Message forwarded", so that the typed note is not lost unseen.
    if (result.allSucceeded() && noteFailure->error)
        toast = errorMessageOfException(noteFailure->error, genericErrorText(texts));
    if (toast)
        showToast(*toast);
}

}  // namespace quillo
