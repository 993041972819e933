#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/group_conversation.h"
#include "lib/transport/api/group_records.h"

#include <QString>

#include <optional>

namespace quillo {

// A member of a group's detail: the user's id (the entry's `userId`, else the
// user's own), the display name (else the nickname, else "Unknown"), the
// remark, the avatar made absolute (absoluteMediaUrl), the role, the join and
// history times; a deleted user is blanked. The detail says nothing of chat
// bans, so those stay none.
GroupMember groupMemberFromJson(const ConversationMemberDto& entry);
// The same against a given API base URL.
GroupMember groupMemberFromJson(const ConversationMemberDto& entry, const QString& apiBaseUrl);

// A member of the members listing: the id as the name when the user has
// neither display name nor nickname, the avatar as the server gave it, no
// bio, online from the entry (never for a deleted user), and the chat-ban
// fields as the entry states them.
GroupMember groupMemberFromEntry(const GroupMemberDto& entry);

// A group as its detail describes it to the signed-in user `myUserId` (none
// or empty when unknown): members with roles, the owner (the first member
// with the owner role, else the creator; the signed-in user when the detail
// says its role is owner, and no one when the detail names the signed-in
// user as owner under another role), the name trimmed ("Group" when blank),
// the description trimmed, the avatar made absolute on the HTTP client's
// current base URL, the settings with the detail's defaults, the role,
// counts, mute, call, meeting, lock, join requests, abilities and features.
// Pinned, unread and mentioned are off.
GroupConversation groupDetailToConversation(const ConversationDetailDto& detail,
                                            const std::optional<QString>& myUserId);
// The same against a given API base URL.
GroupConversation groupDetailToConversation(const ConversationDetailDto& detail, const std::optional<QString>& myUserId,
                                            const QString& apiBaseUrl);

}  // namespace quillo
