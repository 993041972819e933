#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/screens/chats/chat/forward_picker.h"
#include "lib/screens/chats/chat/message_options_sheet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatRepository;
class ChatSessionViewModel;
class MessageListView;

// Told which chats took a forward (by picker section), the message and the
// note; called only when at least one did.
using ForwardedCallback = std::function<void(const QStringList& directIds, const QStringList& groupIds,
                                             const ChatMessage& message, const std::optional<QString>& note)>;

// The options' reaction choice through the chat: an emoji sets the user's
// reaction, none removes it; nothing once the chat is gone.
std::function<void(std::optional<QString> emoji)> reactThroughChat(std::weak_ptr<ChatSessionViewModel> chat,
                                                                   ChatMessage message, QString logTag);

// What every chat's message actions take from their page.
struct MessageActionsSetup {
    std::shared_ptr<ChatSessionViewModel> viewModel;
    // Who reacted, and the note after a forward.
    std::shared_ptr<ChatRepository> chatRepository;
    // The chats the forward picker offers: those of the list the chat was
    // opened from.
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ForwardedCallback onForwarded;
    // The list whose rows the options open over.
    QPointer<MessageListView> list;
};

// A chat page's actions on one message: the options over a row of the list,
// the confirmation before a delete, the pin toggle, who reacted and the
// forward through the picker. A kind of chat supplies its rules: the
// options' entries, the forward's sender line, the note's sender and the
// forward toast's form. The page hosts it as a child; every step after a
// wait stops quietly when the page is gone.
class MessageActions : public QObject {
    Q_OBJECT

public:
    MessageActions(QWidget* page, MessageActionsSetup setup, QString logTag);
    ~MessageActions() override;

    // The options over the row laid out under `rowKey`; nothing when the row
    // is not on screen or the window is missing.
    void openMessageOptions(const ChatMessage& message, const QString& rowKey);
    // What the options open with for a row at `rowRect` (window coordinates).
    virtual MessageOptionsInputs optionsInputs(const ChatMessage& message, const QRect& rowRect) = 0;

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
    // The picker's arguments: the message, its sender as the chat names
    // them and the opener's lists.
    ForwardPickerInput forwardPickerInput(const ChatMessage& message) const;

    // The texts of the confirmation before a delete.
    static QString deleteTitle();
    static QString deleteMessageText();

protected:
    // The forward picker's sender line.
    virtual QString forwardSenderName(const ChatMessage& message) const = 0;
    // The sender id of a forward's note; read when each note goes out.
    virtual std::function<std::optional<QString>()> noteSender() const = 0;
    // The forward toast's form: the group's shows the generic text where
    // the transport already showed the error.
    virtual bool groupForwardToast() const = 0;
    void startTask(QCoro::Task<void> task, const QString& what);

    QPointer<QWidget> page_;
    MessageActionsSetup setup_;
    QString logTag_;
};

}  // namespace quillo
