#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatDetailViewModel;
class ChatRepository;

// Told which chats took a forward (by picker section), the message and the
// note; called only when at least one did.
using ForwardedCallback = std::function<void(const QStringList& directIds, const QStringList& groupIds,
                                             const ChatMessage& message, const std::optional<QString>& note)>;

struct DirectChatMessageActionsSetup {
    std::shared_ptr<ChatDetailViewModel> viewModel;
    // Who reacted, and the note after a forward.
    std::shared_ptr<ChatRepository> chatRepository;
    // The chats the picker offers: those of the list the chat was opened from.
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ForwardedCallback onForwarded;
};

// The direct chat page's actions on one message: the confirmation before a
// delete, the pin toggle, who reacted and the forward through the picker.
// The page hosts it as a child; every step after a wait stops quietly when
// the page is gone.
class DirectChatMessageActions : public QObject {
    Q_OBJECT

public:
    DirectChatMessageActions(QWidget* page, DirectChatMessageActionsSetup setup);
    ~DirectChatMessageActions() override;

    // Asks first; only a confirmation deletes (at once in the list).
    QCoro::Task<void> confirmDeleteMessage(ChatMessage message);
    // Pins or unpins by the local pinned list; shows nothing either way.
    QCoro::Task<void> togglePin(ChatMessage message);
    // A blocking progress page while the reactors load, then the reactions
    // sheet on `emoji` (none: the tab "All"), or a toast.
    QCoro::Task<void> showReactions(ChatMessage message, std::optional<QString> emoji);
    // The picker, then the message to each chosen chat in turn (direct
    // section first); the note goes to each chat that took the forward as a
    // text message of its own right after it.
    QCoro::Task<void> forwardMessage(ChatMessage message);

    // The preview's sender: "You" for the user's own message, else the peer's name.
    QString senderNameOf(const ChatMessage& message) const;

    // The texts of the confirmation before a delete.
    static QString deleteTitle();
    static QString deleteMessageText();

private:
    QPointer<QWidget> page_;
    DirectChatMessageActionsSetup setup_;
};

}  // namespace quillo
