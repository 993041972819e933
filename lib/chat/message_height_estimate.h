#pragma once

#include "lib/models/chat_message.h"

namespace quillo {

// The media width a jump's estimate uses: the screen's width less the row's
// margins and the avatar, within 120 … 320 px.
double estimateMediaWidth(double screenWidth);

// How tall a message's row probably is before it was laid out, from the
// record alone: its text lines (32 characters a line, 1 … 6 lines), a
// picture or file by its aspect (90 … 260 px) or a fixed block, a sticker,
// and a reply quote.
double estimatedMessageHeight(const ChatMessage& message, double mediaWidth);

}  // namespace quillo
