#pragma once

#include "lib/media/attachment_menu_items.h"
#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class ChatDetailViewModel;

// What the attachment actions need of the page that hosts them.
struct DirectChatAttachmentHost {
    // The page: the pick operations stop once it is gone or hidden, and the
    // camera is pushed on the router that holds it.
    QPointer<QWidget> page;
    // The page's sending flag around the staged send.
    std::function<void(bool sending)> setSending;
    // After a staged file went out: the composer's text and the reply target
    // are cleared and the list scrolls to the newest message.
    std::function<void()> onStagedSent;
    // Closes the attachment menu.
    std::function<void()> closeMenu;
    // The conversation as the page shows it (the gift entry's peer).
    std::function<DirectConversation()> conversation;
};

// The direct chat's attachment side: the composer's send of the staged file,
// the five entries of the attachment menu, and the message list's actions on
// a pending or failed attachment message. Log tag "[DirectChatAttachmentActions]".
class DirectChatAttachmentActions : public QObject {
    Q_OBJECT
public:
    DirectChatAttachmentActions(std::shared_ptr<ChatDetailViewModel> viewModel, DirectChatAttachmentHost host,
                                QObject* parent = nullptr);
    ~DirectChatAttachmentActions() override;

    // The staged file with the trimmed composer text as its caption (none
    // when empty). Above 25 MiB it toasts the limit and stays staged; a
    // failure toasts the error's own text, else "Failed to upload file".
    QCoro::Task<void> sendStaged(QString text);
    // Closes the menu, then opens the entry's source or route. The task
    // completes when the pick (or the pushed page) is done.
    QCoro::Task<void> onAttachmentEntry(AttachmentMenuItem entry);

    // The list's actions.
    void retryUpload(const ChatMessage& message);
    QCoro::Task<void> discardUpload(ChatMessage message);
    QCoro::Task<void> deleteFailedMessage(ChatMessage message);

    // Ends every action: what still runs finds the page gone.
    void dispose();

    static QString tooLargeText();
    static QString uploadFailedText();

private:
    bool pageShown() const;

    std::shared_ptr<ChatDetailViewModel> viewModel_;
    DirectChatAttachmentHost host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
