#pragma once

#include "lib/models/chat_message.h"
#include "lib/screens/chats/chat/pinned_bar_state.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace quillo {

class ChatSymbolButton;

// What the chat hands the pinned bar on every rebuild.
struct PinnedMessagesBarConfig {
    // In the host's order; the bar shows nothing while it is empty.
    QList<ChatMessage> messages;
    // With the message shown (the chat scrolls to it).
    std::function<void(const ChatMessage&)> onTap;
    // With the message shown; none when the host offers no unpinning.
    std::function<void(const ChatMessage&)> onUnpin;
};

// The one-message bar above a chat's list: an accent stripe and a pin, the
// title with the shown message's place among several, the message's line
// (two lines at most) and, when the host offers it, Unpin. A tap anywhere
// else first runs the tap action with the message shown, then shows the
// next one.
class PinnedMessagesBar : public QWidget {
    Q_OBJECT

public:
    explicit PinnedMessagesBar(PinnedMessagesBarConfig config, QWidget* parent = nullptr);

    // The place survives a new config with the same list.
    void setConfig(PinnedMessagesBarConfig config);
    const PinnedBarState& state() const { return state_; }
    QString title() const;
    QString snippet() const;
    // Null when no unpin action is given.
    ChatSymbolButton* unpinButton() const { return config_.onUnpin ? unpin_ : nullptr; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyTexts();
    int textWidth() const;
    // The snippet's lines at the text width: one or two, the second cut
    // with an ellipsis.
    QStringList snippetLines() const;
    void updateHeight();

    PinnedMessagesBarConfig config_;
    PinnedBarState state_;
    ChatSymbolButton* unpin_ = nullptr;
    bool pressed_ = false;
};

}  // namespace quillo
