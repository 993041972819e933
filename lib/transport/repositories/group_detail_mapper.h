#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/group_conversation.h"

#include <QString>

namespace quillo {

// A group as its detail describes it to the signed-in user `ownUserId`:
// members with roles, the owner (the member with the owner role, else the
// creator; the signed-in user when the detail says its role is owner, and no
// one when the detail names the signed-in user as owner under another role),
// the name ("Group" when blank), the description trimmed, the avatar made
// absolute against `apiBaseUrl`, the settings with their defaults, the role,
// counts, mute, call, meeting, lock, join requests, abilities and features.
// Pinned, unread and mentioned are off.
GroupConversation groupDetailToConversation(const ConversationDetailDto& detail, const QString& ownUserId,
                                            const QString& apiBaseUrl);

}  // namespace quillo
