#include "lib/screens/chats/chat/direct_chat_attachment_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/logger.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/camera_capture_screen.h"
#include "lib/models/chat_session_records.h"
#include "lib/models/user_summary.h"

#include <QVariant>

namespace quillo {

namespace {

QCoro::Task<std::optional<PickedFile>> pickWithCamera(QPointer<AppRouter> router)
{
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

QString genericErrorText()
{
    return currentAppTexts().pick("出错了，请重试。", "Something went wrong. Please try again.");
}

}  // namespace

DirectChatAttachmentActions::DirectChatAttachmentActions(std::shared_ptr<ChatDetailViewModel> viewModel,
                                                         DirectChatAttachmentHost host, QObject* parent)
    : QObject(parent), viewModel_(std::move(viewModel)), host_(std::move(host))
{
}

DirectChatAttachmentActions::~DirectChatAttachmentActions()
{
    *alive_ = false;
}

void DirectChatAttachmentActions::dispose()
{
    *alive_ = false;
    alive_ = std::make_shared<bool>(false);
}

QString DirectChatAttachmentActions::tooLargeText()
{
    return currentAppTexts().pick("文件过大，最大支持 25 MB。", "File is too large. Maximum size is 25 MB.");
}

QString DirectChatAttachmentActions::uploadFailedText()
{
    return currentAppTexts().pick("文件上传失败", "Failed to upload file");
}

bool DirectChatAttachmentActions::pageShown() const
{
    return *alive_ && host_.page && host_.page->isVisible();
}

QCoro::Task<void> DirectChatAttachmentActions::sendStaged(QString text)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    if (!*alive || !viewModel || !viewModel->stagedAttachment())
        co_return;
    if (viewModel->stagedAttachment()->size > ChatSessionViewModel::kStagedSizeLimit) {
        showToast(tooLargeText());
        co_return;
    }
    if (host_.setSending)
        host_.setSending(true);
    std::optional<QString> caption;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        caption = trimmed;
    bool sent = false;
    std::exception_ptr failure;
    try {
        auto sending = viewModel->sendStagedAttachment(caption);
        sent = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (sent && host_.onStagedSent)
        host_.onStagedSent();
    if (failure) {
        debugLog(QStringLiteral("[DirectChatAttachmentActions] send failed: %1").arg(describeError(failure)));
        ErrorMessageOptions options;
        options.genericFallback = genericErrorText();
        const std::optional<QString> message = errorMessageOfException(failure, uploadFailedText(), options);
        if (message)
            showToast(*message);
    }
    if (host_.setSending)
        host_.setSending(false);
}

QCoro::Task<void> DirectChatAttachmentActions::onAttachmentEntry(AttachmentMenuItem entry)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    if (!*alive || !viewModel)
        co_return;
    if (host_.closeMenu)
        host_.closeMenu();
    const QPointer<QWidget> page = host_.page;
    const std::function<bool()> shown = [alive, page] { return *alive && page && page->isVisible(); };
    const std::shared_ptr<AttachmentChatTarget> target =
        std::make_shared<DirectChatAttachmentTarget>(viewModel.get(), shown);
    const QString conversationId = viewModel->effectiveConversationId();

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
    } else if (entry == AttachmentMenuItem::redEnvelope) {
        SendRedPacketArgs args;
        args.conversationId = conversationId;
        args.isGroup = false;
        const QString location = QStringLiteral("/red-packets/send");
        const QVariant extra = QVariant::fromValue(args);
        auto pushing = pushRoute(location, extra);
        co_await std::move(pushing);
    } else if (entry == AttachmentMenuItem::transferMoney) {
        if (!host_.conversation)
            co_return;
        const UserSummary peer = host_.conversation()->peer;
        const GiftTarget args = giftTargetOfPeer(peer, conversationId);
        const QString location = QStringLiteral("/wallet/transfer/amount");
        const QVariant extra = QVariant::fromValue(args);
        auto pushing = pushRoute(location, extra);
        co_await std::move(pushing);
    }
}

void DirectChatAttachmentActions::retryUpload(const ChatMessage& message)
{
    if (*alive_ && viewModel_)
        viewModel_->retryUpload(message);
}

QCoro::Task<void> DirectChatAttachmentActions::discardUpload(ChatMessage message)
{
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    if (!*alive_ || !viewModel)
        co_return;
    // A refusal (the file is up, only its send is left) shows nothing.
    auto discarding = viewModel->discardUpload(std::move(message));
    co_await std::move(discarding);
}

QCoro::Task<void> DirectChatAttachmentActions::deleteFailedMessage(ChatMessage message)
{
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    if (!*alive_ || !viewModel)
        co_return;
    auto deleting = viewModel->cancelUploadAndDelete(std::move(message));
    co_await std::move(deleting);
}

}  // namespace quillo
