// The group chat's rules of the actions on one message: its edit with
// mentions and its side of the shared actions.
#include "lib/chat/chat_message_actions.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/chat_repository.h"

namespace quillo {

QCoro::Task<bool> GroupChatViewModel::editMessage(ChatMessage message, QString text, bool mentionAll,
                                                  QStringList mentionUserIds)
{
    // Without the user's own id nobody can tell the message is theirs.
    const std::optional<QString> me = ownUserId();
    const bool mine = me && message->senderId == *me;
    ChatEditOptions options;
    options.mentionUserIds = normalizeIdList(mentionUserIds);
    options.mentionAll = mentionAll;
    options.includeMentions = true;
    return editAsSender(std::move(message), text.trimmed(), mine, std::move(options));
}

ChatSessionViewModel::MessageActionRules GroupChatViewModel::messageActionRules() const
{
    MessageActionRules rules;
    rules.editLog = QStringLiteral("editMessage");
    rules.deleteLog = QStringLiteral("deleteMessage");
    rules.pinLog = QStringLiteral("toggleMessagePin");
    rules.forwardLog = QStringLiteral("forwardMessage");
    rules.editCarriesMentions = true;
    rules.reactionsRollBack = true;
    return rules;
}

}  // namespace quillo
