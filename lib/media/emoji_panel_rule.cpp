/*
 * Turns scroll events into expand and collapse decisions. After either one handled_ is set, and
 * both scrollUpdate() and overscroll() then answer none until scrollEnded() or reset() clears it.
 */
#include "lib/media/emoji_panel_rule.h"

#include <algorithm>

namespace quillo {

double emojiPanelExpandedHeight(double screenHeight)
{
    // A height of 800 gives 0.7 * 800 - 64 = 496. At 400 the second term would be -44, so the
    // floor of 1 gives 261 and expanded stays taller than collapsed.
    return kEmojiPanelCollapsedHeight + std::max(1.0, 0.7 * screenHeight - 64.0 - kEmojiPanelCollapsedHeight);
}

void EmojiPanelDragRule::reset()
{
    expanded_ = false;
    handled_ = false;
}

EmojiPanelDragRule::Change EmojiPanelDragRule::scrollUpdate(bool byDrag, double delta, double position,
                                                            double minExtent, double* scrollBack)
{
    if (handled_ || !byDrag)
        return Change::none;
    if (!expanded_ && delta > 0) {
        handled_ = true;
        expanded_ = true;
        if (scrollBack)
            *scrollBack = delta;
        return Change::expand;
    }
    if (expanded_ && position < minExtent) {
        handled_ = true;
        expanded_ = false;
        return Change::collapse;
    }
    return Change::none;
}

EmojiPanelDragRule::Change EmojiPanelDragRule::overscroll(bool byDrag, double amount)
{
    if (handled_ || !byDrag || !expanded_ || amount >= 0)
        return Change::none;
    handled_ = true;
    expanded_ = false;
    return Change::collapse;
}

}  // namespace quillo
