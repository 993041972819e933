// The direct chat's rules of the actions on one message: its edit rule
// and its side of the shared actions.
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/chat_message_actions.h"
#include "lib/transport/repositories/chat_repository.h"

namespace quillo {

namespace {

bool mineInDirectChat(const ChatMessage& message, const std::optional<QString>& myUserId)
{
    if (myUserId && !myUserId->isEmpty())
        return message->senderId == *myUserId;
    return message->isMine;
}

}  // namespace

bool ChatDetailViewModel::canEdit(const ChatMessage& message) const
{
    return editableAt(message, mineInDirectChat(message, myUserId_), localNow());
}

QCoro::Task<bool> ChatDetailViewModel::editMessage(ChatMessage message, QString text)
{
    const bool mine = mineInDirectChat(message, myUserId_);
    return editAsSender(std::move(message), text.trimmed(), mine, ChatEditOptions());
}

ChatSessionViewModel::MessageActionRules ChatDetailViewModel::messageActionRules() const
{
    MessageActionRules rules;
    rules.editLog = QStringLiteral("edit");
    rules.deleteLog = QStringLiteral("delete");
    rules.pinLog = QStringLiteral("pin");
    rules.forwardLog = QStringLiteral("forward");
    rules.pinFailureIsLastError = true;
    return rules;
}

}  // namespace quillo
