#pragma once

#include "lib/group_calls/group_call.h"
#include "lib/group_calls/views/group_call_tiles.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class ActivitySpinner;
class GroupCallFullBadge;
class GroupVideoTile;
class MoreParticipantsTile;
class NotJoinedStrip;

// What the body says when a failed call shows nobody, by its error key.
QString groupCallFailureText(const QString& errorKey, bool chinese);

// Where the cells of the tiles lie within the area: one centred, two
// stacked at full width, else a centred grid of two columns (three from
// five) of at most nine cells; cells keep a width-to-height ratio of 0.69.
QList<QRect> groupCallCellRects(QSize area, int tileCount);

// The middle of the group call page: a tile per person in the call, the
// strip of invited people who have not joined and the full badge; with
// nobody to show, a spinner while the call starts, else a line of text.
// It follows the call and keeps nothing of its own.
class GroupCallBody : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCellRatio = 0.69;
    static constexpr int kGap = 8;
    enum class Look { spinner, message, tiles };

    explicit GroupCallBody(std::shared_ptr<GroupCall> call, QWidget* parent = nullptr);
    ~GroupCallBody() override;

    Look look() const { return look_; }
    const QList<GroupCallTileEntry>& entries() const { return entries_; }
    QList<GroupVideoTile*> tiles() const { return tiles_; }
    // Null unless more than nine people are shown.
    MoreParticipantsTile* moreTile() const { return more_; }
    // Null while everyone invited has joined.
    NotJoinedStrip* strip() const { return strip_; }
    // Null below nine people.
    GroupCallFullBadge* badge() const { return badge_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QLabel* messageLabel() const { return message_; }
    int columns() const { return grid_.columns; }
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::weak_ptr<GroupCall> call_;
    Look look_ = Look::spinner;
    QList<GroupCallTileEntry> entries_;
    GroupCallGrid grid_;
    QList<GroupVideoTile*> tiles_;
    MoreParticipantsTile* more_ = nullptr;
    NotJoinedStrip* strip_ = nullptr;
    GroupCallFullBadge* badge_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace quillo
