#pragma once

#include "lib/models/direct_conversation.h"
#include "lib/screens/chats/chat/chat_attachment_actions.h"

#include <functional>
#include <memory>

namespace quillo {

class ChatDetailViewModel;

// What the direct chat's attachment actions need of the page besides the
// shared host: the conversation as the page shows it (the gift entry's peer).
struct DirectChatAttachmentHost : ChatAttachmentHost {
    std::function<DirectConversation()> conversation;
};

// The direct chat's attachment side: the staged send with its 25 MiB limit,
// the direct pickers' binding, the red packet of one and the peer's gift.
// Log tag "[DirectChatAttachmentActions]".
class DirectChatAttachmentActions : public ChatAttachmentActions {
    Q_OBJECT
public:
    DirectChatAttachmentActions(std::shared_ptr<ChatDetailViewModel> viewModel, DirectChatAttachmentHost host,
                                QObject* parent = nullptr);
    ~DirectChatAttachmentActions() override;

    // The staged file with the trimmed composer text as its caption (none
    // when empty). Above 25 MiB it toasts the limit and stays staged; a
    // failure toasts the error's own text, else "Failed to upload file".
    QCoro::Task<void> sendStaged(QString text);

    static QString tooLargeText();

protected:
    std::shared_ptr<AttachmentChatTarget> pickTarget(std::function<bool()> shown) const override;
    std::optional<EntryRoute> walletRoute(AttachmentMenuItem entry) const override;
    void reportStagedFailure(const std::exception_ptr& failure) override;

private:
    std::shared_ptr<ChatDetailViewModel> viewModel_;
    std::function<DirectConversation()> conversation_;
};

}  // namespace quillo
