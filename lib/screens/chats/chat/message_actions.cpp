/*
 * Runs a chat page's actions on one message, mostly as coroutines that wait on dialogs, sheets and
 * requests. The member coroutines copy the shared pointers they need out of setup_ before their
 * first wait, and those that go on to use the page check a QPointer to this object and page_
 * afterwards, because either may be destroyed meanwhile. Forwarding is the longest path: the
 * picker yields the targets, forwardToTargets is given a closure over forwardThenNote, and its
 * result feeds the page's callback and one toast. A failed note travels beside that result in a
 * shared NoteFailure, so it can change the toast but not which chats count as reached.
 */
#include "lib/screens/chats/chat/message_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_forwarding.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/screens/chats/chat/blocking_progress_overlay.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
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
    // Null until a note fails. The calls for all targets of one forward share this object, so a
    // later failure finds it set and leaves it alone.
    std::exception_ptr error;
};

// One chosen chat: the forward, then (when it went through and there is a
// note) the note as an ordinary text message to that same chat. Only the
// forward decides whether the chat counts as reached.
QCoro::Task<bool> forwardThenNote(std::shared_ptr<ChatSessionViewModel> viewModel,
                                  std::shared_ptr<ChatRepository> repository, QString messageId,
                                  std::optional<QString> note, std::function<std::optional<QString>()> senderOf,
                                  std::shared_ptr<NoteFailure> failure, QString logTag, QString target)
{
    auto forwarding = viewModel->forwardMessage(messageId, target);
    const bool forwarded = co_await std::move(forwarding);
    // A failed forward ends here, so a note never arrives in a chat without the message it belongs
    // to.
    if (!forwarded || !note || !repository)
        co_return forwarded;
    // Made per call, so the note to each chat goes out under a client id of its own.
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asked after the forward's wait, so the id is the one current when the note goes out; a
    // missing function or id becomes an empty string.
    const QString senderId = (senderOf ? senderOf() : std::nullopt).value_or(QString());
    const std::optional<QString> noReply;
    // The exception must not leave this coroutine: the chat already has the message, and the
    // caller would otherwise get an error in place of "forwarded".
    try {
        auto sending = repository->sendMessage(clientId, note, target, noReply, senderId);
        co_await std::move(sending);
    } catch (...) {
        debugLog(QStringLiteral("[%1] forward note failed: %2").arg(logTag, describeError(std::current_exception())));
        if (!failure->error)
            failure->error = std::current_exception();
    }
    co_return forwarded;
}

}  // namespace

std::function<void(std::optional<QString> emoji)> reactThroughChat(std::weak_ptr<ChatSessionViewModel> chat,
                                                                   ChatMessage message, QString logTag)
{
    // The callback holds the chat weakly, so keeping it in an open sheet does not keep the view
    // model alive. The lock then holds the view model while the reaction task is started.
    return [chat, message, logTag](std::optional<QString> emoji) {
        const std::shared_ptr<ChatSessionViewModel> vm = chat.lock();
        if (!vm)
            return;
        if (emoji)
            startDetached(vm->toggleReaction(message, *emoji), logTag, QStringLiteral("toggleReaction"));
        else
            startDetached(vm->removeReaction(message), logTag, QStringLiteral("removeReaction"));
    };
}

// The page becomes the QObject parent and so deletes this object with itself; page_ is a QPointer
// and turns null when the page goes.
MessageActions::MessageActions(QWidget* page, MessageActionsSetup setup, QString logTag)
    : QObject(page), page_(page), setup_(std::move(setup)), logTag_(std::move(logTag))
{
}

MessageActions::~MessageActions() = default;

QString MessageActions::deleteTitle()
{
    return appTextsOf().pick("删除消息", "Delete message");
}

QString MessageActions::deleteMessageText()
{
    return appTextsOf().pick("此消息将对所有人删除。", "This message will be deleted for everyone.");
}

// For callers that cannot wait: the task runs on by itself, and `what` names it beside the chat's
// log tag.
void MessageActions::startTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), logTag_, what);
}

// Finds the row by its key in the current layout rather than trusting an earlier position, since
// rows may have moved since the press. It then hands the row's visible part, in window
// coordinates, to optionsInputs.
void MessageActions::openMessageOptions(const ChatMessage& message, const QString& rowKey)
{
    MessageListView* list = setup_.list.data();
    if (!page_ || !list || rowKey.isEmpty())
        return;
    QWidget* overlay = page_->window();
    if (!overlay || !list->isVisible())
        return;
    // The order matters: flush() applies inputs still queued in the model, layoutViewport() places
    // the resulting rows, and only then do the visible range and row rectangles match what the
    // list holds.
    list->model()->flush();
    list->layoutViewport();
    const auto [first, last] = list->visibleRange();
    int position = -1;
    // An empty range such as (0, -1) skips the loop and leaves position at -1.
    for (int p = first; p <= last && p >= 0; ++p) {
        if (list->keyAt(p) == rowKey) {
            position = p;
            break;
        }
    }
    if (position < 0 || !list->isLive(position))
        return;
    // Cuts off what is scrolled out of view: a row 100 px high that starts 30 px above the
    // viewport gives a rectangle 70 px high from the top edge.
    const QRect inViewport = list->rowRect(position).intersected(list->viewport()->rect());
    if (inViewport.isEmpty())
        return;
    // mapTo needs the overlay to be an ancestor of the viewport, so the list must sit inside the
    // page's window.
    const QRect rowRect(list->viewport()->mapTo(overlay, inViewport.topLeft()), inViewport.size());
    startTask(showMessageOptions(overlay, optionsInputs(message, rowRect)), QStringLiteral("options"));
}

QCoro::Task<void> MessageActions::confirmDeleteMessage(ChatMessage message)
{
    const QPointer<MessageActions> self(this);
    const std::shared_ptr<ChatSessionViewModel> viewModel = setup_.viewModel;
    ConfirmDialogRequest request(deleteTitle(), deleteMessageText(), appTextsOf(page_).pick("删除", "Delete"));
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    // The dialog may stay open while the page closes; a confirmation that comes after that deletes
    // nothing.
    if (!confirmed || !self || !self->page_ || !viewModel)
        co_return;
    auto deleting = viewModel->deleteMessage(message);
    co_await std::move(deleting);
}

QCoro::Task<void> MessageActions::togglePin(ChatMessage message)
{
    // The local copy keeps the view model alive through the wait, and nothing of this object is
    // touched afterwards, so no check of it is needed.
    const std::shared_ptr<ChatSessionViewModel> viewModel = setup_.viewModel;
    if (!viewModel)
        co_return;
    auto pinning = viewModel->togglePin(message);
    co_await std::move(pinning);
}

QCoro::Task<void> MessageActions::showReactions(ChatMessage message, std::optional<QString> emoji)
{
    const QPointer<MessageActions> self(this);
    const std::shared_ptr<ChatRepository> repository = setup_.chatRepository;
    // Taken before the wait, because the catch block below needs the texts even when this object
    // is already gone.
    const AppLocalizations texts = appTextsOf(page_);
    if (!repository)
        co_return;
    // Held weakly, since the overlay can be destroyed while the reactors load.
    const QPointer<BlockingProgressOverlay> progress = BlockingProgressOverlay::showOver(page_);
    std::optional<QList<ReactionDetail>> reactors;
    bool failed = false;
    std::optional<QString> errorText;
    try {
        auto listing = repository->listReactions(message->id);
        reactors = co_await std::move(listing);
    } catch (...) {
        // The handler only records the outcome, so that success and failure both pass through the
        // dismissal below before anything is shown.
        failed = true;
        ErrorMessageOptions options;
        options.genericFallback = genericErrorText(texts);
        errorText = errorMessageOfException(std::current_exception(),
                                            texts.pick("加载表情回应失败", "Failed to load reactions"), options);
    }
    // Comes before the check of the page, so the blocking overlay is taken down also when this
    // object has gone.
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

ForwardPickerInput MessageActions::forwardPickerInput(const ChatMessage& message) const
{
    ForwardPickerInput input;
    input.message = message;
    input.senderName = forwardSenderName(message);
    input.directConversations = setup_.directRows;
    input.groups = setup_.groupRows;
    return input;
}

QCoro::Task<void> MessageActions::forwardMessage(ChatMessage message)
{
    const QPointer<MessageActions> self(this);
    const std::shared_ptr<ChatSessionViewModel> viewModel = setup_.viewModel;
    const std::shared_ptr<ChatRepository> repository = setup_.chatRepository;
    if (!viewModel)
        co_return;
    // No answer from the picker ends the action without a toast, as does a page that closed while
    // it was open.
    auto picking = pickForwardTargets(page_, forwardPickerInput(message));
    const std::optional<ForwardPickerResult> picked = co_await std::move(picking);
    if (!picked || !self || !self->page_)
        co_return;

    const QString messageId = message->id;
    const std::optional<QString> note = picked->note;
    // The values the closure needs are copied out of this object here, so forwards still running
    // after the page closes do not reach back into it.
    const std::function<std::optional<QString>()> senderOf = self->noteSender();
    const QString logTag = self->logTag_;
    const auto noteFailure = std::make_shared<NoteFailure>();
    std::function<QCoro::Task<bool>(QString)> forwardOne = [viewModel, repository, messageId, note, senderOf,
                                                            noteFailure, logTag](QString target) {
        return forwardThenNote(viewModel, repository, messageId, note, senderOf, noteFailure, logTag,
                               std::move(target));
    };
    auto forwarding = forwardToTargets(std::move(forwardOne), picked->directIds, picked->groupIds);
    const ForwardResult result = co_await std::move(forwarding);
    // The forwards have finished by now; without the page just the callback and the toast are left
    // out.
    if (!self || !self->page_)
        co_return;

    // Partial success counts too: with two of three chats reached, the callback gets those two and
    // the toast reports on the whole result.
    if (result.anySucceeded() && self->setup_.onForwarded)
        self->setup_.onForwarded(result.directSucceeded, result.groupSucceeded, message, note);
    const AppLocalizations texts = appTextsOf(self->page_);
    std::optional<QString> toast = forwardResultToast(result, viewModel->lastError(), self->groupForwardToast(), texts);
    // Every chat took the message, yet a note did not follow: say so rather
    // than "Message forwarded", so that the typed note is not lost unseen.
    if (result.allSucceeded() && noteFailure->error)
        toast = errorMessageOfException(noteFailure->error, genericErrorText(texts));
    if (toast)
        showToast(*toast);
}

}  // namespace quillo
