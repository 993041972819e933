#pragma once

#include <QIcon>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace quillo {

class ActivitySpinner;
class ConversationWallpaperController;

// Whether an info page offers the chat background row: the page allows it,
// no organization background is set, and the wallpaper library is not both
// ready and empty.
bool chatBackgroundEntryVisible(bool allowChatBackground,
                                const std::shared_ptr<ConversationWallpaperController>& controller);

// The "Chat background" row of the info pages, following its controller:
// while the library is idle or loading and still empty, a row with a small
// ring that takes no taps; otherwise the value "Default" (the conversation
// has no wallpaper) or "Applied", and a tap runs `onTap`. 56 high like the
// other info rows. Log tag "[ChatBackgroundList]".
class ChatBackgroundList : public QWidget {
    Q_OBJECT
public:
    ChatBackgroundList(std::shared_ptr<ConversationWallpaperController> controller, QIcon icon,
                       std::function<void()> onTap, QWidget* parent = nullptr);

    // Whether a tap runs the action now (the library is ready or failed, or
    // holds items).
    bool isTappable() const { return tappable_; }
    QLabel* valueLabel() const { return value_; }
    ActivitySpinner* spinner() const { return spinner_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::shared_ptr<ConversationWallpaperController> controller_;
    std::function<void()> onTap_;
    bool tappable_ = false;
    bool pressed_ = false;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* chevron_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

// The row's tap, the same for direct and group chats: nothing while an
// organization background is set; otherwise the picker page for the
// controller, and once it closes with an outcome (and `page` still lives) a
// toast: "Default background restored" for restoreDefault, "Chat background
// updated" for every other outcome.
QCoro::Task<void> openChatBackgroundPicker(QWidget* page, std::shared_ptr<ConversationWallpaperController> controller);

}  // namespace quillo
