#pragma once

namespace quillo {

inline constexpr double kEmojiPanelCollapsedHeight = 260.0;
// 260 plus the larger of 1 and (0.7 x screen height - 64 - 260).
double emojiPanelExpandedHeight(double screenHeight);

// How the emoji panel's height follows drags of its grid: the first upward
// drag while collapsed grows the panel instead of scrolling, pulling past the
// top while expanded shrinks it, and one drag changes the height at most once.
class EmojiPanelDragRule {
public:
    enum class Change { none, expand, collapse };

    bool expanded() const { return expanded_; }
    bool handled() const { return handled_; }
    // Each time the composer shows the panel.
    void reset();

    void scrollEnded() { handled_ = false; }
    // A scroll update of `delta` (positive: the content moves up). On expand
    // `*scrollBack` is set to the delta the grid must move back by.
    Change scrollUpdate(bool byDrag, double delta, double position, double minExtent, double* scrollBack = nullptr);
    // An overscroll (negative: pulled down at the top).
    Change overscroll(bool byDrag, double amount);

private:
    bool expanded_ = false;
    bool handled_ = false;
};

}  // namespace quillo
