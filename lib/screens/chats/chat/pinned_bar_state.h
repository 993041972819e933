#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The pinned bar's line for a message: its trimmed text, else a word for
// its type ("Photo", "File", "Sticker", "GIF"), else "Pinned messages".
QString pinnedSnippet(const ChatMessage& message, const AppLocalizations& texts);

// Which pinned message the bar shows: one at a time, the next on every tap.
// The place survives a rebuild with the same list and goes back to the
// first message when the list changes or shrinks below it.
class PinnedBarState {
public:
    void setMessages(const QList<ChatMessage>& messages);
    const QList<ChatMessage>& messages() const { return messages_; }
    // None while the list is empty.
    std::optional<ChatMessage> current() const;
    // "Pinned messages", with «(place/n)» after it when there are several.
    QString title(const AppLocalizations& texts) const;
    // The message shown before the tap; the bar then steps to the next one.
    std::optional<ChatMessage> tap();
    int position() const { return position_; }

private:
    QList<ChatMessage> messages_;
    int position_ = 0;
};

}  // namespace quillo
