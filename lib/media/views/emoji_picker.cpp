/*
 * Builds the emoji grid with its search field and keeps the two in step. Text typed in the field
 * goes to setQuery, which puts the filtered table into the string list model; the list view shows
 * that model and EmojiCellDelegate paints each string as one square cell. A click hands the cell's
 * string to the callback given at construction. Cell size follows the grid's width: an event
 * filter on the grid sees each resize and sets a new grid size, which the delegate reads back as
 * its size hint.
 */
#include "lib/media/views/emoji_picker.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/media/emoji_table.h"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quillo {
namespace {

// One emoji centred at 24 pt; the hovered or pressed cell gets a highlight
// with corners rounded by 8 px.
class EmojiCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The whole square cell, so the 24 pt emoji is not clipped to a text line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The view's grid size is the one source of the cell size, so a change in updateCellSize
        // needs no second change here; 48 px serves when the option carries no list view.
        if (const auto* view = qobject_cast<const QListView*>(option.widget))
            return view->gridSize();
        return {48, 48};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view paints its cells with one painter, so pen, brush and font are put back at the
        // end and do not leak into the next cell.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
            // The window colour decides the overlay: under half lightness a faint white lightens
            // the cell, otherwise a faint black darkens it.
            const bool dark = option.palette.color(QPalette::Window).lightness() < 128;
            painter->setPen(Qt::NoPen);
            painter->setBrush(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 18));
            // One pixel is taken off each side, so the highlight of a 50 px cell is 48 px wide and
            // neighbouring cells stay visibly apart.
            painter->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 8, 8);
        }
        // 24 pt; the colour emoji face first, the app's fonts for the rest.
        QFont font = painter->font();
        font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
        // At 96 dpi 24 pt is 24 × 96 / 72 = 32 px.
        font.setPixelSize(32);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }
};

}  // namespace

EmojiPicker::EmojiPicker(std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected)), model_(new QStringListModel(this))
{
    setObjectName(QStringLiteral("emoji-picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SearchFieldOptions options;
    options.hint = appTextsOf(this).pick("搜索表情", "Search emoji");
    // The callback only touches model_, which the initialiser list has already made, so it may run
    // as soon as the field exists.
    options.onChanged = [this](const QString& text) { setQuery(text); };
    search_ = new SearchField(std::move(options), this);
    search_->setObjectName(QStringLiteral("emoji-search"));
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(12, 6, 12, 6);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    auto* gridBox = new QVBoxLayout;
    gridBox->setContentsMargins(8, 8, 8, 8);
    grid_ = new QListView(this);
    grid_->setObjectName(QStringLiteral("emoji-grid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    // A press must not scroll its cell into view: drags move the grid.
    grid_->setAutoScroll(false);
    grid_->setUniformItemSizes(true);
    grid_->setSpacing(0);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by wheel and drag; a bar would take a column's share.
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->installEventFilter(this);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setMouseTracking(true);
    grid_->setAttribute(Qt::WA_TranslucentBackground);
    grid_->viewport()->setAutoFillBackground(false);
    grid_->setItemDelegate(new EmojiCellDelegate(grid_));
    grid_->setModel(model_);
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Calling an empty std::function throws, so a picker without a callback just ignores
        // clicks.
        if (onSelected_)
            onSelected_(index.data().toString());
    });
    gridBox->addWidget(grid_, 1);
    layout->addLayout(gridBox, 1);

    new TextsWatcher(this, [this] { search_->setHint(appTextsOf(this).pick("搜索表情", "Search emoji")); });
    // The first fill takes the same path as typing, so the grid has its model contents before any
    // key is pressed.
    setQuery(QString());
}

QStringList EmojiPicker::shownEmoji() const
{
    return model_->stringList();
}

void EmojiPicker::setQuery(const QString& query)
{
    // Replacing the list resets the model, so a QModelIndex kept from before the call is no longer
    // valid.
    model_->setStringList(filterEmoji(query));
}

bool EmojiPicker::eventFilter(QObject* watched, QEvent* event)
{
    // The new width is already set when the resize event arrives. The event is only watched, not
    // consumed: the base class's answer lets the grid handle it as well.
    if (watched == grid_ && event->type() == QEvent::Resize)
        updateCellSize();
    return QWidget::eventFilter(watched, event);
}

void EmojiPicker::updateCellSize()
{
    // With no frame and no scroll bars the grid's own width is the width its cells can use.
    const int width = grid_->width();
    // One pixel spare: the view wraps a row that fills its width exactly.
    const int cell = std::max(16, (width - 1) / kColumns);
    // A width of 401 gives 400 / 8 = 50 px cells, while 400 gives 399 / 8 = 49. At 100 px the
    // minimum of 16 applies and fewer than eight cells fit in a row.
    grid_->setGridSize(QSize(cell, cell));
}

}  // namespace quillo
