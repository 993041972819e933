#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/models/chat_message.h"
#include "lib/screens/chats/chat/message_options_layout.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AnimationClock;
class MessageBubble;
class QuickReactionBar;
class RemoveReactionChip;
class VisibilityTween;

// What the options of one message are opened with. Each entry of the menu
// shows only when its action is given; Copy always shows.
struct MessageOptionsInputs {
    ChatMessage message;
    std::optional<QString> myUserId;  // the current user, for the bubble copy
    // The bar and the menu line up with the row's right edge, else its left.
    bool isMine = false;
    bool isPinned = false;  // the pin entry reads "Unpin"
    // Where the row's bubble is painted, in the window's coordinates.
    QRect rowRect;
    std::optional<QString> senderName;  // group chats: the name the copy shows
    bool canPin = false;
    // The quick bar shows; without it, at most the chip that removes the
    // user's reaction.
    bool canReact = true;
    // An emoji sets the user's reaction, none removes it.
    std::function<void(std::optional<QString>)> onReact;
    std::function<void()> onCopy;
    std::function<void()> onReply;
    std::function<void()> onForward;
    std::function<void()> onDownload;
    std::function<void()> onOpen;
    std::function<void()> onTogglePin;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
};

// The entry flags of the inputs, as the menu's height counts them.
MessageOptionEntries messageOptionEntriesOf(const MessageOptionsInputs& inputs);

enum class MessageOptionIcon { Reply, Forward, Copy, Download, Open, Pin, Edit, Delete };

// One entry of the menu.
struct MessageOptionEntry {
    QString label;
    MessageOptionIcon icon = MessageOptionIcon::Copy;
    std::function<void()> action;
    bool destructive = false;
};

// The menu's actions; an empty one leaves its entry out (Copy always shows).
struct MessageOptionsMenuActions {
    std::function<void()> onReply;
    std::function<void()> onForward;
    std::function<void()> onCopy;
    std::function<void()> onDownload;
    std::function<void()> onOpen;
    std::function<void()> onTogglePin;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
};

// The entries in their fixed order: Reply, Forward, Copy, Download, Open,
// Pin or Unpin, Edit, Delete.
QList<MessageOptionEntry> messageOptionMenuEntries(bool canPin, bool isPinned, const MessageOptionsMenuActions& actions,
                                                   const AppLocalizations& texts);

// One 50-pixel row of the menu: the label from the start, the icon at the end.
class MessageOptionsMenuRow : public QAbstractButton {
    Q_OBJECT

public:
    MessageOptionsMenuRow(MessageOptionEntry entry, bool separated, QWidget* parent = nullptr);
    const MessageOptionEntry& entry() const { return entry_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MessageOptionEntry entry_;
    bool separated_;
};

// The card of the message's actions, exactly `width` wide and 50 pixels per entry.
class MessageOptionsMenu : public QWidget {
    Q_OBJECT

public:
    MessageOptionsMenu(int width, bool canPin, bool isPinned, MessageOptionsMenuActions actions,
                       QWidget* parent = nullptr);

    const QList<MessageOptionsMenuRow*>& rows() const { return rows_; }
    QStringList labels() const;
    // The row with the label, null when the menu has none.
    MessageOptionsMenuRow* rowLabelled(const QString& label) const;
    int fullHeight() const { return static_cast<int>(rows_.size()) * 50; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses between the rows stay on the card instead of reaching the blur.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<MessageOptionsMenuRow*> rows_;
};

struct MessageOptionsSheetOptions {
    // The entrance, the fade of the bar and the menu; null: the app's.
    std::shared_ptr<AnimationClock> animationClock;
    // The 200 ms wait before the bar and the menu show; null: the app's.
    Clock* timers = nullptr;
};

// The overlay over the whole window: the blurred window, a copy of the
// message's bubble where its row lies (moved to keep everything in the
// window), the quick reaction bar above it and the menu below. Every choice
// closes the overlay first and then runs its action in the same turn; a tap
// on the blur, Escape or closing otherwise runs nothing.
class MessageOptionsSheet : public OverlayLayer {
    Q_OBJECT

public:
    static constexpr qint64 kTransitionMs = 180;
    static constexpr qint64 kEntriesDelayMs = 200;
    static constexpr qint64 kEntriesFadeMs = 200;

    MessageOptionsSheet(QWidget* host, MessageOptionsInputs inputs, MessageOptionsSheetOptions options = {});
    // An overlay that goes with its window still completes.
    ~MessageOptionsSheet() override;

    // Completes once the overlay is closed, however that happens.
    QCoro::Task<void> closed() const { return completer_.future(); }
    bool isClosed() const { return closing_; }
    // Closes without an action.
    void dismiss();

    const MessageOptionsInputs& inputs() const { return inputs_; }
    const MessageOptionsPlacement& placement() const { return placement_; }
    MessageOptionsBar barKind() const { return barKind_; }
    bool entriesShown() const { return entriesShown_; }
    // 0 … 1: the entrance (and, in reverse, the exit).
    double transitionProgress() const;
    // 0 … 1: the fade of the bar and the menu.
    double entriesProgress() const;
    MessageOptionsMenu* menu() const { return menu_; }
    // The quick bar or the remove chip, whichever shows (null otherwise).
    QuickReactionBar* reactionBar() const { return reactionBar_; }
    RemoveReactionChip* removeChip() const { return removeChip_; }
    // The layers that hold the bar and the menu: hidden until the entries show.
    QWidget* barLayer() const { return barLayer_; }
    QWidget* menuLayer() const { return menuLayer_; }
    // Where the bar shows now, empty before the entries show (its layer is
    // larger by the room for the bar's shadow).
    QRect barBand() const { return barBand_; }
    MessageBubble* bubbleCopy() const { return bubble_.get(); }

protected:
    void layoutContent() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Closes, then runs the action in the same turn.
    void choose(const std::function<void()>& action);
    void showEntries();
    void placeLayers();
    void onTransition(double value);

    struct ShadowCache {
        QSize size;
        QColor color;
        QImage image;
    };

    MessageOptionsInputs inputs_;
    ShadowCache menuShadow_;
    MessageOptionsBar barKind_ = MessageOptionsBar::None;
    MessageOptionsPlacement placement_;
    std::unique_ptr<MessageBubble> bubble_;
    QImage backdrop_;  // the window under the overlay, darkened and blurred
    QRect barBand_;
    QPointer<QWidget> previousFocus_;  // takes the keyboard back at the close
    QWidget* barLayer_ = nullptr;
    QWidget* menuLayer_ = nullptr;
    QuickReactionBar* reactionBar_ = nullptr;
    RemoveReactionChip* removeChip_ = nullptr;
    MessageOptionsMenu* menu_ = nullptr;
    VisibilityTween* transition_ = nullptr;
    VisibilityTween* entriesFade_ = nullptr;
    std::unique_ptr<ClockTimer> entriesTimer_;
    Completer<void> completer_;
    bool entriesShown_ = false;
    bool closing_ = false;
};

// Opens the options of one message over the window of `context` (the root
// navigator's when there is one) and completes when they have closed;
// transfers and red packets open nothing and complete at once.
QCoro::Task<void> showMessageOptions(QWidget* context, MessageOptionsInputs inputs,
                                     MessageOptionsSheetOptions options = {});

// The window blurred with a Gaussian of `sigma` pixels (worked at a quarter
// of the size, which that width hides), as the overlay's backdrop.
QImage blurredBackdrop(const QImage& window, qreal sigma);

}  // namespace quillo
