#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// The background of the emoji the user reacted with (#EDF2FB / #232835).
QColor reactionHighlightColor(bool dark);

// One round 40 × 40 emoji of the quick bar, highlighted when it is the
// user's current reaction.
class ReactionEmojiButton : public QAbstractButton {
    Q_OBJECT

public:
    ReactionEmojiButton(const QString& emoji, bool current, QWidget* parent = nullptr);
    const QString& emoji() const { return emoji_; }
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString emoji_;
    bool current_;
};

// The pill above a lifted message: the six quick emoji and an add button
// that opens the add-reaction sheet. Every pick, also of the current emoji
// (the chat session decides what a repeat does), reaches `onPick`.
class QuickReactionBar : public QWidget {
    Q_OBJECT

public:
    QuickReactionBar(std::optional<QString> currentEmoji, std::function<void(const QString&)> onPick,
                     QWidget* parent = nullptr);

    const std::optional<QString>& currentEmoji() const { return currentEmoji_; }
    QList<ReactionEmojiButton*> emojiButtons() const { return buttons_; }
    QAbstractButton* addButton() const { return add_; }
    // How much the row is scaled down to fit the window (1 when it fits).
    qreal contentScale() const;

    // Shows the add-reaction sheet over the whole window and, when an emoji
    // is chosen there, calls `onPick` with it; a dismissed sheet picks
    // nothing. Completes when the sheet has closed.
    static QCoro::Task<void> openAddReactionSheet(QWidget* context, std::optional<QString> currentEmoji,
                                                  std::function<void(const QString&)> onPick);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The row's natural width: six buttons, the add button and the gaps.
    static int naturalWidth();
    void layoutRow();

    std::optional<QString> currentEmoji_;
    std::function<void(const QString&)> onPick_;
    QList<ReactionEmojiButton*> buttons_;
    QAbstractButton* add_ = nullptr;
};

}  // namespace quillo
