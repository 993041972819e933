/*
 * Works out what the message options offer for a message and where the overlay's parts go, without
 * touching a widget. The entry flags come from the message and the chat, and
 * messageOptionsMenuHeight() turns such flags into pixels. placeMessageOptions() takes that
 * height, moves the row up until the menu fits, moves it back down if the bar would pass the top
 * limit, and then hangs bar and menu off the moved row.
 */
#include "lib/screens/chats/chat/message_options_layout.h"

#include "lib/chat/chat_detail_view_model.h"

#include <algorithm>

namespace quillo {

namespace {

constexpr int kEdge = 12;
constexpr int kGap = 10;
constexpr int kBarHeight = 56;
constexpr int kMenuMaxWidth = 250;
constexpr int kEntryHeight = 50;

int barReservedWidth(MessageOptionsBar bar)
{
    return bar == MessageOptionsBar::RemoveChip ? 180 : 292;
}

// The inset from one side of the window, kept between 12 and the room left.
int clampedInset(int inset, int windowWidth, int width)
{
    // std::clamp needs its lower bound not to exceed the upper one. A 300 px window with a 292 px
    // bar would give the bounds 12 and -4, so it takes the plain edge instead.
    if (windowWidth < width + 2 * kEdge)
        return kEdge;
    return std::clamp(inset, kEdge, windowWidth - kEdge - width);
}

}  // namespace

MessageOptionEntries directMessageOptionEntries(const ChatMessage& message, const ChatDetailViewModel& chat)
{
    MessageOptionEntries entries;
    if (message->type == QLatin1String("TRANSFER") || message->type == QLatin1String("RED_PACKET")) {
        entries.opens = false;
        return entries;
    }
    const std::optional<QString>& me = chat.myUserId();
    // The sender id decides once the user's id is known; the message's own flag serves only while
    // that id is missing or empty.
    entries.isMine = me && !me->isEmpty() ? message->senderId == *me : message->isMine;
    entries.isPinned = chat.isPinned(message->id);
    entries.reply = true;
    entries.forward = true;
    entries.pin = true;
    entries.download = message->attachmentId() && !message->attachmentId()->isEmpty();
    entries.open = message->type == QLatin1String("FILE");
    entries.edit = chat.canEdit(message);
    entries.remove = entries.isMine;
    return entries;
}

int messageOptionsMenuHeight(const MessageOptionEntries& e)
{
    // Each flag adds 0 or 1 and the leading 1 is Copy: reply, forward, pin and remove give 5
    // entries, 250 px.
    const int count = 1 + e.reply + e.forward + e.download + e.open + e.edit + e.remove + e.pin;
    return count * kEntryHeight;
}

std::optional<QString> myReactionEmoji(const ChatMessage& message)
{
    for (const ReactionSummary& r : message->reactions()) {
        if (r.mine)
            return r.emoji;
    }
    return std::nullopt;
}

MessageOptionsPlacement placeMessageOptions(const QRect& row, const QSize& window, const QMargins& insets,
                                            MessageOptionsBar bar, bool isMine, int menuHeight)
{
    const bool hasBar = bar != MessageOptionsBar::None;
    const int barHeight = hasBar ? kBarHeight : 0;
    const int barGap = hasBar ? kGap : 0;
    const int menuWidth = std::max(0, std::min(window.width() - 2 * kEdge, kMenuMaxWidth));
    const int bottomLimit = window.height() - insets.bottom() - kEdge;
    const int topLimit = insets.top() + kEdge;

    const int menuBottom = row.top() + row.height() + kGap + menuHeight;
    // For a row at 600, 60 high, with a 350 px menu in an 800 px window without insets, menuBottom
    // is 1020 and bottomLimit 788, so the shift is -232.
    int shift = menuBottom > bottomLimit ? bottomLimit - menuBottom : 0;
    if (hasBar) {
        const int barTop = row.top() + shift - barGap - barHeight;
        if (barTop < topLimit) {
            // A shift of -300 that leaves barTop at -40 under a top limit of 12 becomes -248,
            // which puts the bar at exactly 12.
            const int toTop = shift + (topLimit - barTop);
            // When both do not fit, the bar keeps to the top limit: the reactions
            // stay reachable and the menu runs past the bottom limit.
            shift = toTop;
        }
    }

    MessageOptionsPlacement placement;
    placement.shift = shift;
    placement.bubble = row.translated(0, shift);
    if (hasBar) {
        const int width = std::min(barReservedWidth(bar), std::max(0, window.width() - 2 * kEdge));
        const int top = row.top() + shift - barGap - barHeight;
        if (isMine) {
            // left() + width() is the edge just past the row; QRect::right() would be one pixel
            // less.
            const int inset =
                clampedInset(window.width() - (row.left() + row.width()), window.width(), barReservedWidth(bar));
            placement.bar = QRect(window.width() - inset - width, top, width, barHeight);
        } else {
            const int inset = clampedInset(row.left(), window.width(), barReservedWidth(bar));
            placement.bar = QRect(inset, top, width, barHeight);
        }
    }
    const int preferredLeft = isMine ? row.left() + row.width() - menuWidth : row.left();
    const int left = std::clamp(preferredLeft, kEdge, std::max(kEdge, window.width() - menuWidth - kEdge));
    placement.menu = QRect(left, row.top() + shift + row.height() + kGap, menuWidth, menuHeight);
    return placement;
}

}  // namespace quillo
