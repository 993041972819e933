#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"

#include <optional>

namespace quillo {

// The member of the group whose user sent the message (for a SYSTEM message
// the metadata's `actorId`), or none.
std::optional<GroupMember> groupMemberForMessage(const GroupConversation& group, const ChatMessage& message);

}  // namespace quillo
