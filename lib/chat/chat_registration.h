#pragma once

namespace quillo {

// The chat session's part of the wiring: the two chat view models as
// factories (one per screen; the group's with its GroupConversation).
void registerChatServices();

}  // namespace quillo
