/*
 * Runs the attachment side of a chat as coroutines that may outlast the page and this object.
 * Tasks take what they need into locals before they wait, and a shared flag, cleared by dispose or
 * the destructor, tells them whether the object may still be touched. A menu entry closes the menu
 * and then leads to a picker or a pushed route; a staged send is framed by the sending flag and
 * ends in the page's callbacks.
 */
#include "lib/screens/chats/chat/chat_attachment_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/camera_capture_screen.h"

namespace quillo {
namespace {

QCoro::Task<std::optional<PickedFile>> pickWithCamera(QPointer<AppRouter> router)
{
    // The router may have gone between the menu tap and this run; then nothing is picked.
    if (!router)
        co_return std::nullopt;
    auto picking = pickFromCamera(*router);
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<PickedFile>> pickFromLibrary()
{
    auto picking = pickMediaFile();
    co_return co_await std::move(picking);
}

}  // namespace

ChatAttachmentActions::ChatAttachmentActions(std::shared_ptr<ChatSessionViewModel> viewModel, ChatAttachmentHost host,
                                             QString logTag, QObject* parent)
    : QObject(parent), session_(std::move(viewModel)), shared_(std::move(host)), logTag_(std::move(logTag))
{
}

ChatAttachmentActions::~ChatAttachmentActions()
{
    *alive_ = false;
}

void ChatAttachmentActions::dispose()
{
    *alive_ = false;
    // Running tasks hold the old flag and see it turn false; the new one, false from the start,
    // makes the public actions called later do nothing.
    alive_ = std::make_shared<bool>(false);
}

QString ChatAttachmentActions::uploadFailedText()
{
    return currentAppTexts().pick("文件上传失败", "Failed to upload file");
}

QCoro::Task<void> ChatAttachmentActions::sendStagedWith(QString text,
                                                        std::function<QCoro::Task<bool>(std::optional<QString>)> send)
{
    const std::shared_ptr<bool> alive = alive_;
    if (shared_.setSending)
        shared_.setSending(true);
    std::optional<QString> caption;
    const QString trimmed = text.trimmed();
    // A text of spaces alone gives no caption; "  hi " gives "hi".
    if (!trimmed.isEmpty())
        caption = trimmed;
    bool sent = false;
    std::exception_ptr failure;
    try {
        auto sending = send(caption);
        sent = co_await std::move(sending);
    } catch (...) {
        // Kept for later, so that the flag is checked before a failure reaches members that may be
        // gone.
        failure = std::current_exception();
    }
    // This object may be deleted during the wait, so the local copy of the flag is read before any
    // member. A disposed object makes no callbacks, not even the one that clears the sending flag.
    if (!*alive)
        co_return;
    if (sent && shared_.onStagedSent)
        shared_.onStagedSent();
    if (failure) {
        debugLog(QStringLiteral("[%1] send failed: %2").arg(logTag_, describeError(failure)));
        reportStagedFailure(failure);
    }
    if (shared_.setSending)
        shared_.setSending(false);
}

QCoro::Task<void> ChatAttachmentActions::onAttachmentEntry(AttachmentMenuItem entry)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatSessionViewModel> viewModel = session_;
    if (!*alive || !viewModel)
        co_return;
    if (shared_.closeMenu)
        shared_.closeMenu();
    const QPointer<QWidget> page = shared_.page;
    // The answer rests on the flag and a QPointer rather than on this object, so it can still be
    // asked after the object or the page is deleted.
    const std::shared_ptr<AttachmentChatTarget> target =
        pickTarget([alive, page] { return *alive && page && page->isVisible(); });

    if (entry == AttachmentMenuItem::photoLibrary) {
        PickOperation pick = [] { return pickFromLibrary(); };
        auto picking = pickAndSendMedia(target, std::move(pick));
        co_await std::move(picking);
    } else if (entry == AttachmentMenuItem::camera) {
        // The camera page goes on the navigator that holds the chat.
        QPointer<AppRouter> router;
        if (page)
            router = AppRouter::of(page);
        if (!router)
            co_return;
        PickOperation pick = [router] { return pickWithCamera(router); };
        auto picking = pickAndSendMedia(target, std::move(pick));
        co_await std::move(picking);
    } else if (entry == AttachmentMenuItem::file) {
        auto picking = pickAndSendDocument(target);
        co_await std::move(picking);
    } else if (const std::optional<EntryRoute> route = walletRoute(entry)) {
        const QString location = route->location;
        const QVariant extra = route->extra;
        auto pushing = pushRoute(location, extra);
        co_await std::move(pushing);
    }
}

void ChatAttachmentActions::retryUpload(const ChatMessage& message)
{
    if (*alive_ && session_)
        session_->retryUpload(message);
}

QCoro::Task<void> ChatAttachmentActions::discardUpload(ChatMessage message)
{
    // The local pointer keeps the view model alive until the task ends, even if this object goes
    // first.
    const std::shared_ptr<ChatSessionViewModel> viewModel = session_;
    if (!*alive_ || !viewModel)
        co_return;
    auto discarding = viewModel->discardUpload(std::move(message));
    co_await std::move(discarding);
}

QCoro::Task<void> ChatAttachmentActions::deleteFailedMessage(ChatMessage message)
{
    const std::shared_ptr<ChatSessionViewModel> viewModel = session_;
    if (!*alive_ || !viewModel)
        co_return;
    auto deleting = viewModel->cancelUploadAndDelete(std::move(message));
    co_await std::move(deleting);
}

}  // namespace quillo
