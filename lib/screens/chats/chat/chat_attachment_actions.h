#pragma once

#include "lib/media/attachment_menu_items.h"
#include "lib/models/chat_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AttachmentChatTarget;
class ChatSessionViewModel;

// What every chat's attachment actions need of the page that hosts them.
struct ChatAttachmentHost {
    // The page: the pick operations stop once it is gone or hidden, and the
    // camera is pushed on the router that holds it.
    QPointer<QWidget> page;
    // The page's sending flag around the staged send.
    std::function<void(bool sending)> setSending;
    // After a staged file went out: the composer's text and the reply target
    // are cleared.
    std::function<void()> onStagedSent;
    // Closes the attachment menu.
    std::function<void()> closeMenu;
};

// A chat's attachment side: the frame of the composer's staged send, the
// five entries of the attachment menu, and the message list's actions on a
// pending or failed attachment message. A kind of chat supplies its pickers'
// binding, its wallet entries' routes and how its staged send reports.
class ChatAttachmentActions : public QObject {
    Q_OBJECT
public:
    ~ChatAttachmentActions() override;

    // Closes the menu, then opens the entry's source or route. The task
    // completes when the pick (or the pushed page) is done.
    QCoro::Task<void> onAttachmentEntry(AttachmentMenuItem entry);

    // The list's actions.
    void retryUpload(const ChatMessage& message);
    // A refusal (the file is up, only its send is left) shows nothing.
    QCoro::Task<void> discardUpload(ChatMessage message);
    QCoro::Task<void> deleteFailedMessage(ChatMessage message);

    // Ends every action: what still runs finds the page gone.
    void dispose();

    static QString uploadFailedText();

protected:
    // A wallet entry's page: its route and extra; none when the chat has
    // nothing to hand it.
    struct EntryRoute {
        QString location;
        QVariant extra;
    };

    ChatAttachmentActions(std::shared_ptr<ChatSessionViewModel> viewModel, ChatAttachmentHost host, QString logTag,
                          QObject* parent);

    // The pickers' binding of this chat, shown while `shown` answers true.
    virtual std::shared_ptr<AttachmentChatTarget> pickTarget(std::function<bool()> shown) const = 0;
    // The red packet's and the transfer's pages.
    virtual std::optional<EntryRoute> walletRoute(AttachmentMenuItem entry) const = 0;
    // What a staged send that threw shows.
    virtual void reportStagedFailure(const std::exception_ptr& failure) = 0;
    // The staged send's frame: the sending flag around `send` (given the
    // trimmed text as its caption, none when blank), the page told of a
    // sent file, a failure reported.
    QCoro::Task<void> sendStagedWith(QString text, std::function<QCoro::Task<bool>(std::optional<QString>)> send);

    std::shared_ptr<ChatSessionViewModel> session_;
    ChatAttachmentHost shared_;
    QString logTag_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
