#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"

#include <QString>

namespace quillo {

// How a call record reads in its bubble: the outcome's line and whether the
// outcome was a negative one (the hang-up icon, red on others' records).

// "VIDEO" in callType, else in type (upper-cased); anything else is a voice call.
bool isVideoCallRecord(const ChatMessage& message);
// Missed, rejected or failed, or a busy or declined reason.
bool isNegativeCallOutcome(const ChatMessage& message);
// The reason before the status, then the length of the call.
QString callRecordText(const ChatMessage& message, const AppLocalizations& texts);

}  // namespace quillo
