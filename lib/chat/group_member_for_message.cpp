/*
 * Finds the group member a message belongs to by comparing one user id with the members' ids in
 * list order.
 */
#include "lib/chat/group_member_for_message.h"

#include "lib/models/message_kinds.h"

namespace quillo {

std::optional<GroupMember> groupMemberForMessage(const GroupConversation& group, const ChatMessage& message)
{
    QString userId = message->senderId;
    // With metadata present, a missing `actorId` leaves the id empty and so gives no member; it
    // does not fall back to the sender.
    if (isSystemMessage(message) && message->metadata())
        userId = message->metadata()->value(QStringLiteral("actorId")).toString();
    if (userId.isEmpty())
        return std::nullopt;
    for (const GroupMember& member : group->members) {
        if (member.user->id == userId)
            return member;
    }
    return std::nullopt;
}

}  // namespace quillo
