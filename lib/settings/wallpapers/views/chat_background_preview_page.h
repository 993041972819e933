#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class ChatWallpaperLayer;

// The bar under the preview's sample chat: who sees the background, "Cancel"
// and "Set" (or "Restore" for the default), the second with a small ring in
// place of its check while the change runs.
class ChatBackgroundConfirmBar : public QWidget {
    Q_OBJECT
public:
    explicit ChatBackgroundConfirmBar(bool isDefault, QWidget* parent = nullptr);

    // Busy: both buttons disabled, the ring turning.
    void setBusy(bool busy);
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    ActivitySpinner* spinner() const { return spinner_; }

signals:
    void cancelled();
    void confirmed();

private:
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

// A fixed conversation shown over the background: a time chip, two incoming
// bubbles with an avatar and one outgoing bubble in the accent colour at most
// 68 % of the width. The side margin is 16 from 360 px of width, else 12.
class ChatBackgroundSampleConversation : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kOutgoingShare = 0.68;

    explicit ChatBackgroundSampleConversation(QWidget* parent = nullptr);

    int sideMargin() const;
    QLabel* outgoingBubble() const { return outgoing_; }
    QList<QLabel*> bubbles() const { return bubbles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    QLabel* outgoing_ = nullptr;
    QList<QLabel*> bubbles_;
};

// The preview of one background (none: the default) over the sample chat,
// with the bar to set it. While the controller is busy the page cannot be
// left (back button, back gesture) and the bar's buttons are disabled. While an
// organization background is set the page is empty and closes itself with
// accessChanged. Its result: a ChatWallpaperChangeOutcome or none.
// Log tag "[ChatBackgroundPreviewPage]".
class ChatBackgroundPreviewPage : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    ChatBackgroundPreviewPage(std::shared_ptr<ConversationWallpaperController> controller,
                              std::optional<ChatWallpaper> item, QWidget* parent = nullptr);
    ~ChatBackgroundPreviewPage() override;

    const std::optional<ChatWallpaper>& item() const { return item_; }
    // None while an organization background is set.
    ChatWallpaperLayer* layer() const { return layer_; }
    ChatBackgroundConfirmBar* confirmBar() const { return bar_; }
    ChatBackgroundSampleConversation* sample() const { return sample_; }
    QAbstractButton* backButton() const;
    bool isClosing() const { return closing_; }

    // The bar's "Set" / "Restore".
    void confirm();
    // Back, the back gesture, "Cancel": closes without a result unless busy.
    void leave();
    void handleBackGesture() override { leave(); }

private:
    void onControllerChanged();
    void rebuildBody();
    void checkClosing();
    bool busy() const;

    friend struct ChatBackgroundPreviewTasks;

    std::shared_ptr<ConversationWallpaperController> controller_;
    std::optional<ChatWallpaper> item_;
    AppBackButton* frame_ = nullptr;
    QWidget* host_ = nullptr;
    ChatWallpaperLayer* layer_ = nullptr;
    ChatBackgroundSampleConversation* sample_ = nullptr;
    ChatBackgroundConfirmBar* bar_ = nullptr;
    bool closing_ = false;
    bool confirming_ = false;
};

}  // namespace quillo
