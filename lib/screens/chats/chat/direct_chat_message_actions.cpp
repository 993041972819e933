#include "lib/screens/chats/chat/direct_chat_message_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/chat_forwarding.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/blocking_progress_overlay.h"
#include "lib/screens/chats/chat/forward_picker.h"
#include "lib/screens/chats/chat/reactions_model.h"
#include "lib/screens/chats/chat/reactions_sheet.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QUuid>

namespace quillo {
namespace {

QString genericErrorText(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// The first note that could not follow its forward, kept for the toast.
struct NoteFailure {
    std::exception_ptr error;
};

// One chosen chat: the forward, then (when it went through and there is a
// note) the note as an ordinary text message to that same chat. Only the
// forward decides whether the chat counts as reached.
QCoro::Task<bool> forwardThenNote(std::shared_ptr<ChatDetailViewModel> viewModel,
                                  std::shared_ptr<ChatRepository> repository, QString messageId,
                                  std::optional<QString> note, std::shared_ptr<NoteFailure> failure, QString target)
{
    auto forwarding = viewModel->forwardMessage(messageId, target);
    const bool forwarded = co_await std::move(forwarding);
    if (!forwarded || !note || !repository)
        co_return forwarded;
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString senderId = viewModel->myUserId().value_or(QString());
    const std::optional<QString> noReply;
    try {
        auto sending = repository->sendMessage(clientId, note, target, noReply, senderId);
        co_await std::move(sending);
    } catch (...) {
        debugLog(QStringLiteral("[DirectChatMessageActions] forward note failed: %1")
                     .arg(describeError(std::current_exception())));
        if (!failure->error)
            failure->error = std::current_exception();
    }
    co_return forwarded;
}

}  // namespace

DirectChatMessageActions::DirectChatMessageActions(QWidget* page, DirectChatMessageActionsSetup setup)
    : QObject(page), page_(page), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("directChatMessageActions"));
}

DirectChatMessageActions::~DirectChatMessageActions() = default;

QString DirectChatMessageActions::deleteTitle()
{
    return appTextsOf().pick("删除消息", "Delete message");
}

QString DirectChatMessageActions::deleteMessageText()
{
    return appTextsOf().pick("此消息将对所有人删除。", "This message will be deleted for everyone.");
}

QString DirectChatMessageActions::senderNameOf(const ChatMessage& message) const
{
    const AppLocalizations texts = appTextsOf(page_);
    const std::optional<QString>& me = setup_.viewModel->myUserId();
    const bool mine = me && !me->isEmpty() ? message->senderId == *me : message->isMine;
    if (mine)
        return texts.pick("你", "You");
    const std::optional<DirectConversation>& target = setup_.viewModel->target();
    if (!target)
        return texts.pick("未知", "Unknown");
    return userDisplayName((*target)->peer);
}

QCoro::Task<void> DirectChatMessageActions::confirmDeleteMessage(ChatMessage message)
{
    const QPointer<DirectChatMessageActions> self(this);
    const std::shared_ptr<ChatDetailViewModel> viewModel = setup_.viewModel;
    ConfirmDialogRequest request(deleteTitle(), deleteMessageText(), appTextsOf(page_).pick("删除", "Delete"));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->page_)
        co_return;
    auto deleting = viewModel->deleteMessage(message);
    co_await std::move(deleting);
}

QCoro::Task<void> DirectChatMessageActions::togglePin(ChatMessage message)
{
    const std::shared_ptr<ChatDetailViewModel> viewModel = setup_.viewModel;
    auto pinning = viewModel->togglePin(message);
    co_await std::move(pinning);
}

QCoro::Task<void> DirectChatMessageActions::showReactions(ChatMessage message, std::optional<QString> emoji)
{
    const QPointer<DirectChatMessageActions> self(this);
    const std::shared_ptr<ChatRepository> repository = setup_.chatRepository;
    const AppLocalizations texts = appTextsOf(page_);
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
    auto sheet = showReactionsSheet(page_, *reactors, emoji, total);
    co_await std::move(sheet);
}

QCoro::Task<void> DirectChatMessageActions::forwardMessage(ChatMessage message)
{
    const QPointer<DirectChatMessageActions> self(this);
    const std::shared_ptr<ChatDetailViewModel> viewModel = setup_.viewModel;
    const std::shared_ptr<ChatRepository> repository = setup_.chatRepository;
    ForwardPickerInput input;
    input.message = message;
    input.senderName = senderNameOf(message);
    input.directConversations = setup_.directRows;
    input.groups = setup_.groupRows;
    auto picking = pickForwardTargets(page_, std::move(input));
    const std::optional<ForwardPickerResult> picked = co_await std::move(picking);
    if (!picked || !self || !self->page_)
        co_return;

    const QString messageId = message->id;
    const std::optional<QString> note = picked->note;
    const auto noteFailure = std::make_shared<NoteFailure>();
    std::function<QCoro::Task<bool>(QString)> forwardOne = [viewModel, repository, messageId, note,
                                                            noteFailure](QString target) {
        return forwardThenNote(viewModel, repository, messageId, note, noteFailure, std::move(target));
    };
    auto forwarding = forwardToTargets(std::move(forwardOne), picked->directIds, picked->groupIds);
    const ForwardResult result = co_await std::move(forwarding);
    if (!self || !self->page_)
        co_return;

    if (result.anySucceeded() && self->setup_.onForwarded)
        self->setup_.onForwarded(result.directSucceeded, result.groupSucceeded, message, note);
    const AppLocalizations texts = appTextsOf(self->page_);
    std::optional<QString> toast = forwardResultToast(result, viewModel->lastError(), false, texts);
    // Every chat took the message, yet a note did not follow: say so rather
    // than "Message forwarded", so that the typed note is not lost unseen.
    if (result.allSucceeded() && noteFailure->error)
        toast = errorMessageOfException(noteFailure->error, genericErrorText(texts));
    if (toast)
        showToast(*toast);
}

}  // namespace quillo
