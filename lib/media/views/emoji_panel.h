#pragma once

#include "lib/media/emoji_panel_rule.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace quillo {

class AnimationController;
class EmojiPicker;

// The composer's emoji panel: the emoji picker in a panel 260 px high that
// grows to its expanded height on the first upward drag of the grid (the
// rows stay where they are) and shrinks again when the grid is pulled down
// at its top; one drag changes the height at most once. The height moves
// over 250 ms with an ease-out cubic curve.
class EmojiPanel : public QWidget {
    Q_OBJECT
public:
    using ScreenHeight = std::function<double()>;
    // Without `screenHeight` the height of the panel's window counts.
    explicit EmojiPanel(std::function<void(const QString&)> onEmoji, ScreenHeight screenHeight = {},
                        QWidget* parent = nullptr);
    ~EmojiPanel() override;

    EmojiPicker* picker() const { return picker_; }
    bool expanded() const { return rule_.expanded(); }
    double targetHeight() const;
    // Back to collapsed, as each time the composer shows it.
    void resetPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(EmojiPanelDragRule::Change change);
    void dragBy(double delta);
    void animateTo(double height);
    EmojiPicker* picker_;
    ScreenHeight screenHeight_;
    EmojiPanelDragRule rule_;
    std::unique_ptr<AnimationController> animation_;
    double fromHeight_ = kEmojiPanelCollapsedHeight;
    double toHeight_ = kEmojiPanelCollapsedHeight;
    bool dragging_ = false;
    int lastY_ = 0;
};

}  // namespace quillo
