#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace quillo {

// One round 40 × 40 emoji of the add-reaction sheet, with the highlight
// behind the user's current emoji and a round splash while pressed.
class ReactionEmojiCell : public QAbstractButton {
    Q_OBJECT

public:
    ReactionEmojiCell(const QString& emoji, bool current, QWidget* parent = nullptr);
    const QString& emoji() const { return emoji_; }
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString emoji_;
    bool current_;
};

// The sheet's content: the title "Add reaction", the quick emoji in a row
// and the four categories in grids of eight under one scrolling list. Every
// cell calls `onSelected` with its emoji; the sheet holds no state.
class AddReactionSheet : public QWidget {
    Q_OBJECT

public:
    AddReactionSheet(std::optional<QString> currentEmoji, std::function<void(const QString&)> onSelected,
                     QWidget* parent = nullptr);

    // The cells of the quick row, then those of the categories in order.
    QList<ReactionEmojiCell*> quickCells() const { return quickCells_; }
    QList<ReactionEmojiCell*> categoryCells() const { return categoryCells_; }
    QScrollArea* categoryList() const { return list_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTexts();
    // At most 60 % of the window's height.
    int heightLimit() const;

    std::function<void(const QString&)> onSelected_;
    QList<ReactionEmojiCell*> quickCells_;
    QList<ReactionEmojiCell*> categoryCells_;
    QLabel* title_ = nullptr;
    QScrollArea* list_ = nullptr;
    QWidget* grids_ = nullptr;
};

}  // namespace quillo
