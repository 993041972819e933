/*
 * Puts an optional friend request card before a row model's rows and a progress ring after them,
 * and shows the result in a list view that caches item heights. Changes start in the row model,
 * are shifted past the card and announced, and the height cache follows before the view lays out
 * again. Input runs the other way: the item under the pointer becomes a row number that a signal
 * carries out. Item and row numbers differ by one while the card is shown, so they must not be
 * mixed.
 */
#include "lib/screens/chats/chat_list/conversation_list_view.h"

#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include "lib/app/app_localizations.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace quillo {

// Repeats the row model's change signals as this model's own, moved by offset(): with the request
// shown, an insertion at row 0 is announced as item 1. Each begin call has to run on the about-to
// signal, before the rows change, because rowCount() reads their number live.
ConversationListModel::ConversationListModel(ConversationRowModel* rows, QObject* parent)
    : QAbstractListModel(parent), rows_(rows)
{
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        beginInsertRows({}, first + offset(), last + offset());
    });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        beginRemoveRows({}, first + offset(), last + offset());
    });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // The destination is the item the moved block will stand before, so it needs the same shift:
    // row 3 moving to row 0 below a request is item 4 moving to item 1.
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                beginMoveRows({}, first + offset(), last + offset(), {}, destination + offset());
            });
    connect(rows, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                emit dataChanged(index(from.row() + offset()), index(to.row() + offset()), roles);
            });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !rows_)
        return 0;
    return offset() + static_cast<int>(rows_->rows().size()) + (loadingMore_ ? 1 : 0);
}

QModelIndex ConversationListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

// Expects an item within rowCount() and does not test it, so rowOf checks the range first. With a
// request, three rows and the ring, item 0 is the request, 1 to 3 are rows and 4 is the ring.
ConversationListModel::ItemKind ConversationListModel::kindAt(int item) const
{
    if (request_ && item == 0)
        return ItemKind::Request;
    if (loadingMore_ && item == rowCount() - 1)
        return ItemKind::LoadingMore;
    return ItemKind::Row;
}

// An invalid index has row -1, so the result of indexAt() can be passed straight in and gives -1
// over empty space.
int ConversationListModel::rowOf(int item) const
{
    if (item < 0 || item >= rowCount() || kindAt(item) != ItemKind::Row)
        return -1;
    return item - offset();
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ItemKind kind = kindAt(index.row());
    if (role == kKindRole)
        return static_cast<int>(kind);
    if (kind != ItemKind::Row || !rows_)
        return {};
    return rows_->data(rows_->index(rowOf(index.row())), role);
}

// The flag flips between the begin and end calls because offset() and rowCount() read it: views
// must see the old count before the change and the new one after. Repeating the current value
// announces nothing.
void ConversationListModel::setRequestShown(bool shown)
{
    if (shown == request_)
        return;
    if (shown) {
        beginInsertRows({}, 0, 0);
        request_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, 0, 0);
        request_ = false;
        endRemoveRows();
    }
}

void ConversationListModel::setLoadingMore(bool shown)
{
    if (shown == loadingMore_)
        return;
    // Taken before the flag changes. With five items the ring is inserted at 5; with it shown the
    // count is 6, and the removal is announced at 5 too.
    const int last = rowCount();
    if (shown) {
        beginInsertRows({}, last, last);
        loadingMore_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, last - 1, last - 1);
        loadingMore_ = false;
        endRemoveRows();
    }
}

ConversationListView::ConversationListView(ConversationListModel* items, ConversationTile* tile, Clock* clock,
                                           QWidget* parent)
    : QListView(parent), items_(items), tile_(tile), clock_(clock ? clock : &appClock())
{
    setObjectName(QStringLiteral("conversationList"));
    // Before the view's own connections: the heights follow each change
    // before the view lays the items out again.
    followItems();
    setModel(items);
    setItemDelegate(tile);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    // Rows are measured again at a new width: the request card wraps.
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    enablePaintedRowsAccessibility();
}

// Keeps heights_ parallel to the items, one entry per item. Insertions, removals and moves shift
// the entries, so untouched items keep their measured heights; a reset or a new layout names no
// range and clears the whole cache.
void ConversationListView::followItems()
{
    heights_.assign(items_->rowCount(), -1);
    connect(items_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        heights_.insert(heights_.begin() + first, last - first + 1, -1);
    });
    connect(items_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        heights_.erase(heights_.begin() + first, heights_.begin() + last + 1);
    });
    // The destination is counted before the block is taken out. Moving item 4 to 1 turns heights a
    // b c d e into a e b c d; moving item 1 to 4 gives a c d b e. A destination from first to last
    // + 1 changes nothing.
    connect(items_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                // [first, last] now stands before the item that was at `destination`.
                if (destination < first)
                    std::rotate(heights_.begin() + destination, heights_.begin() + first, heights_.begin() + last + 1);
                else if (destination > last + 1)
                    std::rotate(heights_.begin() + first, heights_.begin() + last + 1, heights_.begin() + destination);
            });
    connect(items_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { forgetHeights(from.row(), to.row()); });
    auto forgetAll = [this] { heights_.assign(items_->rowCount(), -1); };
    connect(items_, &QAbstractItemModel::modelReset, this, forgetAll);
    connect(items_, &QAbstractItemModel::layoutChanged, this, forgetAll);
}

void ConversationListView::forgetHeights(int first, int last)
{
    for (int item = std::max(0, first); item <= last && item < static_cast<int>(heights_.size()); ++item)
        heights_[item] = -1;
}

// A cached answer ignores the option passed in, including its width, until the entry is forgotten.
// An index outside the cache is measured afresh and neither stored nor counted.
int ConversationListView::itemHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The heights follow every change of the items (see followItems).
    const int item = index.row();
    if (item < 0 || item >= static_cast<int>(heights_.size()))
        return tile_->measureHeight(option, index);
    if (heights_[item] < 0) {
        heights_[item] = tile_->measureHeight(option, index);
        ++measured_;
    }
    return heights_[item];
}

// Item 0 has to be forgotten before the base class lays out, or the old card height would be used.
// A card placed after a layout without one differs from the null stored then, so it is measured
// again. Ordinary rows keep their heights at a new width.
void ConversationListView::doItemsLayout()
{
    // The request card's height follows its widget and the list's width.
    const QWidget* card = items_->hasRequest() ? indexWidget(items_->index(0)) : nullptr;
    if (items_->hasRequest() && (card != measuredCard_ || viewport()->width() != measuredCardWidth_))
        forgetHeights(0, 0);
    measuredCard_ = card;
    measuredCardWidth_ = viewport()->width();
    QListView::doItemsLayout();
}

int ConversationListView::itemOfRow(int row) const
{
    return row + (items_->hasRequest() ? 1 : 0);
}

int ConversationListView::accessibleRowCount() const
{
    return items_->rowCount() - (items_->hasRequest() ? 1 : 0) - (items_->hasLoadingMore() ? 1 : 0);
}

// During a call the call line replaces the preview. With no second part the name stands alone,
// without a trailing comma.
QString ConversationListView::accessibleRowText(int row) const
{
    const ConversationTileContent c = tile_->contentAt(items_->index(itemOfRow(row)));
    const QString second = c.inCall ? c.callLine : c.preview.plainText(appTextsOf(this));
    return second.isEmpty() ? c.name : c.name + QStringLiteral(", ") + second;
}

QRect ConversationListView::accessibleRowRect(int row) const
{
    return visualRect(items_->index(itemOfRow(row)));
}

// The const_cast is needed because the button's press emits a signal, which a const view cannot
// do. The QPointer makes a press after the view's destruction do nothing.
std::vector<PaintedRowButton> ConversationListView::accessibleRowButtons(int row) const
{
    const QModelIndex index = items_->index(itemOfRow(row));
    if (!tile_->contentAt(index).acceptCall)
        return {};
    QPointer<ConversationListView> self(const_cast<ConversationListView*>(this));
    return {PaintedRowButton{appTextsOf(this).pick("接受", "Accept"),
                             ConversationTile::acceptButtonRectIn(visualRect(index)), [self, row] {
                                 if (self)
                                     emit self->acceptCallTapped(row);
                             }}};
}

void ConversationListView::pressAccessibleRow(int row)
{
    emit rowActivated(row);
}

QRect ConversationListView::itemRect(int item) const
{
    return visualRect(items_->index(item));
}

// A left press remembers its row and starts the long-press timer; the release then opens the row
// or answers its call. Left presses and all releases are consumed here, while other presses and
// moves go on to the base class.
bool ConversationListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressTimer_.reset();
        longPressed_ = false;
        pressedRow_ = -1;
        if (mouse->button() != Qt::LeftButton)
            break;
        const int row = items_->rowOf(indexAt(mouse->position().toPoint()).row());
        pressedRow_ = row;
        if (row >= 0) {
            pressTimer_ = clock_->start(kLongPress, [this, row] {
                pressTimer_.reset();
                longPressed_ = true;
                emit rowMenuRequested(row);
            });
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressTimer_.reset();
        // After a long press the menu has already been requested, so the release is swallowed;
        // otherwise the same gesture would open the row too.
        if (mouse->button() != Qt::LeftButton || longPressed_) {
            longPressed_ = false;
            return true;
        }
        const QModelIndex index = indexAt(mouse->position().toPoint());
        const int row = items_->rowOf(index.row());
        // Pressing row 2 and letting go over row 3 does nothing, nor does a tap on the request or
        // the ring, whose row is -1.
        if (row < 0 || row != pressedRow_)
            return true;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        if (tile_->acceptButtonRect(option, index).contains(mouse->position().toPoint()))
            emit acceptCallTapped(row);
        else
            emit rowActivated(row);
        return true;
    }
    case QEvent::MouseMove:
        // Leaving the pressed row ends the long press for good, but pressedRow_ stays, so coming
        // back and letting go there still counts as a tap.
        if (pressTimer_ && static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) {
            const int row = items_->rowOf(indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
            if (row != pressedRow_)
                pressTimer_.reset();
        }
        break;
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const int row = items_->rowOf(indexAt(menu->pos()).row());
        if (row >= 0)
            emit rowMenuRequested(row);
        return true;
    }
    default: break;
    }
    return QListView::viewportEvent(event);
}

}  // namespace quillo
