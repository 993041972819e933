/*
 * Sends the file staged in a direct chat, turns failures into toasts and names the pages behind
 * the red packet and transfer entries of the attachment menu. All of it works on one shared view
 * model, which holds the staged file and the conversation id. The peer is asked of the page at the
 * moment it is needed, so a transfer goes to the peer the page shows then.
 */
#include "lib/screens/chats/chat/direct_chat_attachment_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/media/attachment_picking.h"
#include "lib/models/chat_session_records.h"
#include "lib/models/user_summary.h"

namespace quillo {

// The base is built first and gets both arguments unmoved; only after that are the view model and
// `host.conversation` moved into the members.
DirectChatAttachmentActions::DirectChatAttachmentActions(std::shared_ptr<ChatDetailViewModel> viewModel,
                                                         DirectChatAttachmentHost host, QObject* parent)
    : ChatAttachmentActions(viewModel, host, QStringLiteral("DirectChatAttachmentActions"), parent),
      viewModel_(std::move(viewModel)), conversation_(std::move(host.conversation))
{
}

DirectChatAttachmentActions::~DirectChatAttachmentActions() = default;

QString DirectChatAttachmentActions::tooLargeText()
{
    return currentAppTexts().pick("文件过大，最大支持 25 MB。", "File is too large. Maximum size is 25 MB.");
}

QCoro::Task<void> DirectChatAttachmentActions::sendStaged(QString text)
{
    const std::shared_ptr<ChatDetailViewModel> viewModel = viewModel_;
    if (!*alive_ || !viewModel || !viewModel->stagedAttachment())
        co_return;
    // Only a size above the limit stops here, a file of exactly the limit goes on. Returning
    // before the send leaves the file staged.
    if (viewModel->stagedAttachment()->size > ChatSessionViewModel::kStagedSizeLimit) {
        showToast(tooLargeText());
        co_return;
    }
    // The closure holds its own share of the view model, so the send does not depend on this
    // object's member.
    auto sending = sendStagedWith(std::move(text), [viewModel](std::optional<QString> caption) {
        return viewModel->sendStagedAttachment(std::move(caption));
    });
    co_await std::move(sending);
}

void DirectChatAttachmentActions::reportStagedFailure(const std::exception_ptr& failure)
{
    ErrorMessageOptions options;
    options.genericFallback = currentAppTexts().pick("出错了，请重试。", "Something went wrong. Please try again.");
    const std::optional<QString> message = errorMessageOfException(failure, uploadFailedText(), options);
    if (message)
        showToast(*message);
}

std::shared_ptr<AttachmentChatTarget> DirectChatAttachmentActions::pickTarget(std::function<bool()> shown) const
{
    return std::make_shared<DirectChatAttachmentTarget>(viewModel_.get(), std::move(shown));
}

std::optional<ChatAttachmentActions::EntryRoute>
DirectChatAttachmentActions::walletRoute(AttachmentMenuItem entry) const
{
    const QString conversationId = viewModel_->effectiveConversationId();
    if (entry == AttachmentMenuItem::redEnvelope) {
        SendRedPacketArgs args;
        args.conversationId = conversationId;
        args.isGroup = false;
        return EntryRoute{QStringLiteral("/red-packets/send"), QVariant::fromValue(args)};
    }
    // Without the page's callback there is no peer to name, and the entry falls through to no
    // route, as any other entry does.
    if (entry == AttachmentMenuItem::transferMoney && conversation_) {
        const UserSummary peer = conversation_()->peer;
        const GiftTarget args = giftTargetOfPeer(peer, conversationId);
        return EntryRoute{QStringLiteral("/wallet/transfer/amount"), QVariant::fromValue(args)};
    }
    return std::nullopt;
}

}  // namespace quillo
