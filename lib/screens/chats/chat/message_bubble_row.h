#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/message_list_model.h"

#include <memory>

class QWidget;

namespace quillo {

struct MessageBubbleInputs;

// The bubble's values and actions for an entry row, as the direct chat
// gives them; the group's rows start from them.
MessageBubbleInputs messageBubbleInputsOf(const MessageRow& row, const MessageListInputs& inputs, QWidget* view);

// The message bubble of an entry row, given the row's flags, the values
// every bubble gets and the list's actions (the row factory of the direct
// chat's MessageListView). `view` is where the album viewer opens.
std::unique_ptr<PaintedPart> messageBubbleRow(const MessageRow& row, const MessageListInputs& inputs,
                                              const PartContext& context, QWidget* view);

}  // namespace quillo
