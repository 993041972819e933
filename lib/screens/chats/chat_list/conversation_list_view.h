#pragma once

#include "lib/app/widgets/components/painted_rows_accessible.h"
#include "lib/base/clock.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace quillo {

class ConversationRowModel;
class ConversationTile;

// The items of the conversation list: the incoming friend request (at most
// one) above the rows of the row model and, while more rows load, the
// progress ring as the last item. The rows' own changes pass through as the
// same moves, insertions, removals and row changes.
class ConversationListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class ItemKind { Request, Row, LoadingMore };
    static constexpr int kKindRole = Qt::UserRole + 100;

    explicit ConversationListModel(ConversationRowModel* rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The view asks for an index of every item on each layout: made without
    // the base class's round of virtual calls.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    ItemKind kindAt(int item) const;
    // The row model's row of an item, or -1 for the request and the ring.
    int rowOf(int item) const;
    bool hasRequest() const { return request_; }
    bool hasLoadingMore() const { return loadingMore_; }
    void setRequestShown(bool shown);
    void setLoadingMore(bool shown);

private:
    int offset() const { return request_ ? 1 : 0; }

    QPointer<ConversationRowModel> rows_;
    bool request_ = false;
    bool loadingMore_ = false;
};

// The list view of the conversation list: one view over the items with the
// painted row delegate, no widget per row. Each item's height is kept per
// row and measured again only when the item is new or changed (or, for the
// request card, at a new width), so a row moving to the top measures that
// row alone. A tap opens a row (or answers
// its call on the Accept button); a right-click or a long press opens its menu.
// Assistive technology hears each row's name and preview and can press the
// row and its Accept button.
class ConversationListView : public QListView, public PaintedRowsSource {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongPress{500};

    ConversationListView(ConversationListModel* items, ConversationTile* tile, Clock* clock, QWidget* parent = nullptr);

    ConversationListModel* items() const { return items_; }
    ConversationTile* tile() const { return tile_; }
    // The visual rect of an item in the viewport.
    QRect itemRect(int item) const;
    // The item's height as kept, measured by the tile when not known.
    int itemHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Items measured since the last reset of the count.
    int measuredCount() const { return measured_; }
    void resetMeasuredCount() { measured_ = 0; }
    // Lays the items out; the request card, placed or taken away since,
    // is measured again.
    void doItemsLayout() override;

    int accessibleRowCount() const override;
    QString accessibleRowText(int row) const override;
    QWidget* accessibleRowsPort() const override { return viewport(); }
    QRect accessibleRowRect(int row) const override;
    std::vector<PaintedRowButton> accessibleRowButtons(int row) const override;
    void pressAccessibleRow(int row) override;

signals:
    void rowActivated(int row);
    void acceptCallTapped(int row);
    void rowMenuRequested(int row);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    int itemOfRow(int row) const;
    void followItems();
    void forgetHeights(int first, int last);

    ConversationListModel* items_;
    ConversationTile* tile_;
    Clock* clock_;
    std::unique_ptr<ClockTimer> pressTimer_;
    int pressedRow_ = -1;
    bool longPressed_ = false;
    // Per item, its height; -1 until measured.
    mutable std::vector<int> heights_;
    mutable int measured_ = 0;
    // The request card and the width its height was measured with.
    QPointer<const QWidget> measuredCard_;
    int measuredCardWidth_ = -1;
};

}  // namespace quillo
