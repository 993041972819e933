#pragma once

#include "lib/screens/chats/chat/reactions_model.h"
#include "lib/transport/api/chat_records.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quillo {

// One tab of the reactions sheet: an emoji or a label, and a count; the
// selected tab is filled with the accent colour.
class ReactionTabChip : public QAbstractButton {
    Q_OBJECT

public:
    ReactionTabChip(std::optional<QString> emoji, std::optional<QString> label, qint64 count, bool selected,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    const std::optional<QString>& emoji() const { return emoji_; }
    const std::optional<QString>& label() const { return label_; }
    qint64 count() const { return count_; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> emoji_;
    std::optional<QString> label_;
    qint64 count_;
    bool selected_;
    std::function<void()> onTap_;
};

// Who reacted to a message: the title with the total, a tab for all and one
// per emoji (most reactors first), and the reactors of the chosen tab, newest
// first. It shows the reactors it was opened with; later changes do not
// reach it.
class ReactionsSheet : public QWidget {
    Q_OBJECT

public:
    ReactionsSheet(QList<ReactionDetail> reactors, std::optional<QString> initialEmoji, qint64 total,
                   QWidget* parent = nullptr);

    // Empty for the tab "All".
    const QString& selectedEmoji() const { return model_.selectedEmoji(); }
    QList<ReactionTabChip*> tabChips() const { return tabs_; }
    // The names of the rows shown, top to bottom.
    QStringList shownNames() const;
    // The row widgets shown, top to bottom (none while "No reactions yet"
    // shows); each names its reactor and, as its description, the time.
    QList<QWidget*> rows() const { return rows_; }
    QString badgeText() const;

    // The share of the window's height the sheet takes: it opens at 55 % and
    // is dragged between 30 % and 90 %.
    qreal heightFraction() const { return fraction_; }
    void setHeightFraction(qreal fraction);

    QSize sizeHint() const override;

    // A drag of `dy` pixels (down is positive) on the sheet or its list: up
    // grows the sheet to 90 % before the list scrolls; down scrolls the list
    // back to its top before the sheet shrinks to 30 %.
    void dragBy(qreal dy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void select(const QString& emoji);
    void rebuild();
    void applyTexts();
    void applyColors();
    void applyHeight();
    qreal windowHeight() const;

    ReactionsSheetModel model_;
    qint64 total_;
    qreal fraction_ = 0.55;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QScrollArea* tabStrip_ = nullptr;
    QScrollArea* list_ = nullptr;
    QList<ReactionTabChip*> tabs_;
    QList<QWidget*> rows_;
    QStringList names_;
    std::optional<qreal> dragLastY_;
};

// Opens the reactions sheet over the whole window with the reactors, the
// emoji whose tab opens first (none for "All") and the total of the
// message's reactions. Completes when the sheet closes.
QCoro::Task<void> showReactionsSheet(QWidget* context, QList<ReactionDetail> reactors, std::optional<QString> emoji,
                                     qint64 total);

}  // namespace quillo
