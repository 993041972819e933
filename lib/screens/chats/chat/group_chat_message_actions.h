#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/screens/chats/chat/message_actions.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatRepository;
class GroupChatViewModel;
class MessageListView;

// The group's edit rule: a sent, live, not forwarded text with content and
// an id that is not its client id, under five minutes old at `now` (not in
// the future), whose sender is the signed-in user. Without a known user id
// nothing is editable: the group has no fallback to the message's own flag.
bool groupCanEdit(const ChatMessage& message, const std::optional<QString>& signedInUserId, const QDateTime& now);

// What the group chat's message actions take from the page.
struct GroupChatMessageActionsHost {
    std::shared_ptr<GroupChatViewModel> viewModel;
    // Who reacted, and the note after a forward.
    std::shared_ptr<ChatRepository> chatRepository;
    // The chats the forward picker offers: those of the list the chat was
    // opened from.
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ForwardedCallback onForwarded;
    // The page's current record (the lock, the members).
    std::function<GroupConversation()> group;
    // The view model's id, else the group record's.
    std::function<std::optional<QString>()> signedInUserId;
    // The forward picker's sender line.
    std::function<QString(const ChatMessage&)> senderDisplayName;
    // The options' Reply: leaves an open edit, takes the message (and its
    // sender) as the reply target and focuses the composer.
    std::function<void(const ChatMessage&)> reply;
    // The options' Edit (the page checks its own busy state and the lock).
    std::function<void(const ChatMessage&)> beginEdit;
    // The list whose rows the options open over.
    QPointer<MessageListView> list;
    // The wall clock of the edit rule; the app's when null.
    std::function<QDateTime()> now;
};

// The group chat's rules of the actions on one message: the options with
// the group's rules (a locked group offers only Copy, Download and, for the
// user's own, Delete, with at most the chip that removes the user's
// reaction), the edit rule, the copy, the member's name as the forward's
// sender and the note sent as the signed-in user. Log tag
// "[GroupChatMessageActions]".
class GroupChatMessageActions : public MessageActions {
    Q_OBJECT

public:
    GroupChatMessageActions(QWidget* page, GroupChatMessageActionsHost host);
    ~GroupChatMessageActions() override;

    bool canEdit(const ChatMessage& message) const;
    // The content, else the attachment's file name; nothing when both are
    // empty. A reply is copied without its quote. Toasts "Copied to clipboard".
    void copyMessageText(const ChatMessage& message) const;
    MessageOptionsInputs optionsInputs(const ChatMessage& message, const QRect& rowRect) override;

    static QString copiedText();

protected:
    QString forwardSenderName(const ChatMessage& message) const override;
    std::function<std::optional<QString>()> noteSender() const override;
    bool groupForwardToast() const override { return true; }

private:
    bool mine(const ChatMessage& message) const;

    GroupChatMessageActionsHost host_;
};

}  // namespace quillo
