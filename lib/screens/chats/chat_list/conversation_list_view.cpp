#include "lib/screens/chats/chat_list/conversation_list_view.h"

#include "lib/screens/chats/chat_list/conversation_tile.h"
#include "lib/screens/chats/chat_list/view_models/conversation_row_model.h"

#include "lib/app/app_localizations.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace quillo {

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
    return offset() + rows_->rowCount() + (loadingMore_ ? 1 : 0);
}

ConversationListModel::ItemKind ConversationListModel::kindAt(int item) const
{
    if (request_ && item == 0)
        return ItemKind::Request;
    if (loadingMore_ && item == rowCount() - 1)
        return ItemKind::LoadingMore;
    return ItemKind::Row;
}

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

int ConversationListView::itemOfRow(int row) const
{
    return row + (items_->hasRequest() ? 1 : 0);
}

int ConversationListView::accessibleRowCount() const
{
    return items_->rowCount() - (items_->hasRequest() ? 1 : 0) - (items_->hasLoadingMore() ? 1 : 0);
}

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
        if (mouse->button() != Qt::LeftButton || longPressed_) {
            longPressed_ = false;
            return true;
        }
        const QModelIndex index = indexAt(mouse->position().toPoint());
        const int row = items_->rowOf(index.row());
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
