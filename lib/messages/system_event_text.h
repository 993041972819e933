#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"
#include "lib/models/group_conversation.h"
#include "lib/models/message_kinds.h"

#include <QString>

#include <optional>

namespace quillo {

// The sentences of the conversation events a "SYSTEM" message carries in its
// metadata (pins, claimed red packets, points gifts, voice meetings, check-ins
// and group changes), in the language of the texts. The chat rows and the
// conversation list read the same sentence.

// "SYSTEM" with metadata whose kind is neither "checkin" nor "call" (a
// missing kind counts as plain).
bool isPlainSystemMessage(const ChatMessage& message);

// The event's sentence, or none: no metadata, a kind without a sentence
// ("call" included) or a points gift with an unknown action. The group, when
// given, supplies the current user's id and the members' names; without one
// only the points texts speak of "you", judged by the message's own flag.
std::optional<QString> systemEventText(const ChatMessage& message, const AppLocalizations& texts,
                                       const GroupConversation* group = nullptr);

// The sentence of a points gift's event; none for an unknown action.
std::optional<QString> pointsTransferEventText(const ChatMessage& message, const AppLocalizations& texts,
                                               const std::optional<QString>& currentUserId);

// systemEventText without a group, in the shape the preview functions take.
SystemEventTextFn systemEventTextFn();

// A pin's snippet: the trimmed text, else the label of its kind; blanks
// folded to one, cut to 60 code points with "…".
QString pinEventSnippet(const ChatMessage& message, const AppLocalizations& texts);

}  // namespace quillo
