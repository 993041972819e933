#pragma once

#include "lib/screens/chats/chat/direct_message_options.h"
#include "lib/screens/chats/chat/message_actions.h"

#include <memory>

namespace quillo {

class ChatDetailViewModel;

struct DirectChatMessageActionsSetup {
    std::shared_ptr<ChatDetailViewModel> viewModel;
    // Who reacted, and the note after a forward.
    std::shared_ptr<ChatRepository> chatRepository;
    // The chats the picker offers: those of the list the chat was opened from.
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ForwardedCallback onForwarded;
    // The list whose rows the options open over.
    QPointer<MessageListView> list;
    // The page's own entries of the options: copy, reply and edit.
    std::function<void(const ChatMessage&)> copyMessageText;
    std::function<void(const ChatMessage&)> reply;
    std::function<void(const ChatMessage&)> beginEdit;
};

// The direct chat's rules of the actions on one message: the options of
// `directMessageOptionsInputs`, the peer as the forward's sender and the
// note sent as the view model's user.
class DirectChatMessageActions : public MessageActions {
    Q_OBJECT

public:
    DirectChatMessageActions(QWidget* page, DirectChatMessageActionsSetup setup);
    ~DirectChatMessageActions() override;

    MessageOptionsInputs optionsInputs(const ChatMessage& message, const QRect& rowRect) override;
    // The preview's sender: "You" for the user's own message, else the peer's name.
    QString senderNameOf(const ChatMessage& message) const;

protected:
    QString forwardSenderName(const ChatMessage& message) const override { return senderNameOf(message); }
    std::function<std::optional<QString>()> noteSender() const override;
    bool groupForwardToast() const override { return false; }

private:
    std::shared_ptr<ChatDetailViewModel> viewModel_;
    DirectMessageScreenActions screen_;
};

}  // namespace quillo
