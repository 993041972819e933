#pragma once

#include "lib/models/chat_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The list with the meeting card `messageId` marked ended: its metadata (or
// an empty map) gets "status" "ENDED" and, when given, "durationSec" and
// "participantCount". The very same list when no message has that id.
QList<ChatMessage> withMeetingEnded(const QList<ChatMessage>& messages, const QString& messageId,
                                    std::optional<qint64> durationSec, std::optional<qint64> participantCount);

}  // namespace quillo
