#pragma once

#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/painted_rows_accessible.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/message_list_geometry.h"
#include "lib/screens/chats/chat/message_list_model.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QLabel;

namespace quillo {

class ActivitySpinner;
class OlderMessagesFooter;
class TypingIndicator;

// Builds the painted part of one entry row: the message bubble, or in tests
// and benchmarks a stand-in. The part is measured for the row's inner width.
using MessageRowFactory = std::function<std::unique_ptr<PaintedPart>(
    const MessageRow& row, const MessageListInputs& inputs, const PartContext& context, QWidget* view)>;

// The space around a list's rows, scrolled with them: the direct chat's
// unless set. The newer page's loading row is its spinner with the gap
// above and below it.
struct MessageListSpacing {
    int sides = 12;
    int top = 0;
    int bottom = 0;
    int newerSpinner = 20;
    qreal newerSpinnerStroke = 2.5;
    int newerSpinnerGap = 12;
};

// A chat's message list, the direct and the group chat's alike (their rows
// come from the row factory the page hands in): one scrolling view over
// MessageListModel that paints every entry through the row factory, never a widget per
// message. Heights are cached per row and width, the rows of the viewport
// are found by binary search over the row bottoms, and only rows within
// about four screens of the viewport keep their laid-out parts (and their
// decoded pictures); the rest keep only their heights. Offsets count from
// the newest end: 0 shows the bottom row at the bottom. Assistive
// technology hears each message's row, oldest first.
class MessageListView : public QAbstractScrollArea, public PaintedRowsSource {
    Q_OBJECT

public:
    MessageListView(MessageListModel* model, MessageRowFactory factory,
                    std::shared_ptr<AnimationClock> clock = appAnimationClock(), QWidget* parent = nullptr);
    ~MessageListView() override;

    MessageListModel* model() const { return model_; }

    void setSpacing(const MessageListSpacing& spacing);
    const MessageListSpacing& spacing() const { return spacing_; }
    ActivitySpinner* newerSpinner() const { return newerSpinner_; }

    qint64 offset() const { return offset_; }
    qint64 maxOffset() const;
    // Clamped to 0 … maxOffset; ignored while a jump's page loads.
    void setOffset(qint64 offset);
    // The rows covering the viewport, laid out (first, last; (0, −1) when none).
    std::pair<int, int> visibleRange();
    // Lays out the viewport's rows now (painting does it too).
    void layoutViewport();
    // Where a row stands in the viewport.
    QRect rowRect(int position);
    int positionAt(QPoint viewportPoint);
    // The row's layout key (the message id of its entry), empty for other rows.
    QString keyAt(int position) const;
    const MessageListGeometry& geometry() const { return geometry_; }

    // Rows that were measured afresh since the last reset of the count, and
    // the rows that hold a laid-out part now.
    int layoutCount() const { return layoutCount_; }
    void resetLayoutCount() { layoutCount_ = 0; }
    int liveRowCount() const { return static_cast<int>(cells_.size()); }
    bool isLive(int position) const { return cells_.count(position) != 0; }
    PaintedPart* partAt(int position) const;
    // The tint drawn now behind a row.
    QColor tintAt(int position) const;
    // The scroll is locked while a jump's page loads.
    bool isScrollLocked() const;

    // Shown in the loading, failed-search and empty states.
    QWidget* stateView() const { return stateView_; }
    QString stateText() const;
    OlderMessagesFooter* footer() const { return footer_; }
    TypingIndicator* typingRow() const { return typing_; }

    int accessibleRowCount() const override;
    QString accessibleRowText(int row) const override;
    QWidget* accessibleRowsPort() const override { return viewport(); }
    QRect accessibleRowRect(int row) const override;

    // How many screens each side keep their laid-out parts.
    static constexpr int kKeptScreens = 4;
    static constexpr int kRowGap = 2;
    static constexpr int kRunGap = 8;
    static constexpr int kPullToRefresh = 64;

signals:
    // After every change of the offset, the viewport or the list's extent.
    void scrolled(qint64 offset, int viewportHeight, qint64 maxOffset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Cell {
        QString key;
        std::unique_ptr<PaintedPart> part;
    };
    struct Tint {
        QColor from;
        QColor to;
        qint64 startMs = 0;
    };

    void onRowsInserted(int first, int last);
    void onRowsAboutToBeRemoved(int first, int last);
    void onRowsRemoved(int first, int last);
    void onDataChanged(int first, int last);
    void onInputsApplied();
    int estimateFor(int position) const;
    int innerWidth() const;
    Cell* ensureCell(int position);
    int measureRow(int position);
    void dropOutsideWindow();
    void syncScrollBar();
    void placeRowWidgets();
    void updateStateView();
    void setTintTarget(const QString& key, const QColor& target);
    bool tintsAnimating() const;
    qint64 yOf(int position) const;
    // Where the viewport's bottom edge stands in the rows' own extent.
    qint64 contentBottom() const { return offset_ - spacing_.bottom; }
    void emitScrolled();

    QPointer<MessageListModel> model_;
    MessageRowFactory factory_;
    std::shared_ptr<AnimationClock> clock_;
    PartContext context_;
    MessageListSpacing spacing_;
    MessageListGeometry geometry_;
    std::map<int, Cell> cells_;
    QHash<QString, Tint> tints_;
    QMetaObject::Connection tintTick_;
    qint64 offset_ = 0;
    int laidOutWidth_ = -1;
    int layoutCount_ = 0;
    bool syncingScrollBar_ = false;
    std::vector<QString> removingKeys_;
    QWidget* stateView_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    ActivitySpinner* stateSpinner_ = nullptr;
    OlderMessagesFooter* footer_ = nullptr;
    TypingIndicator* typing_ = nullptr;
    ActivitySpinner* newerSpinner_ = nullptr;
    ActivitySpinner* olderSpinner_ = nullptr;
    QMetaObject::Connection pagerConnection_;
    QPoint pressPoint_;
    int pressedPosition_ = -1;
    bool pressed_ = false;
};

}  // namespace quillo
