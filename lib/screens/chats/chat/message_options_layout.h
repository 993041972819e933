#pragma once

#include "lib/models/chat_message.h"

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace quillo {

class ChatDetailViewModel;

// Which entries the message options offer; Copy always shows.
struct MessageOptionEntries {
    bool opens = true;  // false: the overlay does not open at all
    bool isMine = false;
    bool isPinned = false;
    bool reply = false;
    bool forward = false;
    bool download = false;
    bool open = false;
    bool pin = false;
    bool edit = false;
    bool remove = false;
};

// The direct chat's entries for a message: Reply, Forward and Pin always;
// Download with an attachment; Open for a file; Edit by the edit rule;
// Delete for the user's own. Transfers and red packets open nothing.
MessageOptionEntries directMessageOptionEntries(const ChatMessage& message, const ChatDetailViewModel& chat);

// 50 px per entry, Copy counted once.
int messageOptionsMenuHeight(const MessageOptionEntries& entries);

// The emoji of the message's first reaction that is the user's; none without.
std::optional<QString> myReactionEmoji(const ChatMessage& message);

enum class MessageOptionsBar { None, Reactions, RemoveChip };

struct MessageOptionsPlacement {
    int shift = 0;  // how far the bubble copy moves from the row (up is negative)
    QRect bubble;   // the row moved by the shift
    QRect bar;      // empty without a bar
    QRect menu;
};

// Where the overlay puts the bubble copy, the bar and the menu for a row at
// `row` in a window of `window`, keeping clear of `insets` (the safe area,
// with the keyboard in the bottom inset) by 12 px.
MessageOptionsPlacement placeMessageOptions(const QRect& row, const QSize& window, const QMargins& insets,
                                            MessageOptionsBar bar, bool isMine, int menuHeight);

}  // namespace quillo
