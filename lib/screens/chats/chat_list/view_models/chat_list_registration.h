#pragma once

namespace quillo {

// The conversation list's view model, a factory: every list screen takes its own.
void registerChatListServices();

}  // namespace quillo
