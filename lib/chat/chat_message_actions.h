#pragma once

#include "lib/models/chat_message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The list rules of the actions on one message, shared by both chats. Each
// returns a new list; a list without the message is returned as it is.

// The user's reaction change (see ChatMessage::withReactionChange) on the
// message with the same id.
QList<ChatMessage> applyReactionChange(const QList<ChatMessage>& messages, const std::optional<QString>& emoji,
                                       const ChatMessage& message);

// The message with `id` given the edited text, the server's edit time and
// metadata, and with `withMentions` also the server's mentions.
QList<ChatMessage> applyEdit(const QList<ChatMessage>& messages, const QString& id, const QString& text,
                             const ChatMessage& answer, bool withMentions);

// The message with `id` marked deleted or not.
QList<ChatMessage> withDeletedMark(const QList<ChatMessage>& messages, const QString& id, bool deleted);

bool containsMessageId(const QList<ChatMessage>& messages, const QString& id);

// What every edit needs, whoever asks: a sent text message with an id, not
// deleted, not forwarded, and a text that is not blank.
bool editableContent(const ChatMessage& message, const QString& trimmedText);

// The edit rule of the options: editable, mine by `isMine`, its id not its
// client id, and under five minutes old at `now` (not in the future).
bool editableAt(const ChatMessage& message, bool isMine, const QDateTime& now);

}  // namespace quillo
