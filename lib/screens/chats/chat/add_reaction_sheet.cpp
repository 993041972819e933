/*
 * Builds a column of a title, a sideways scrolling row of quick emoji and a scrolling list of
 * emoji grids, and passes a clicked emoji to the callback given at construction. One helper in the
 * constructor makes the cells of both places, so they highlight and report alike. The grids have
 * no layout manager: their positions are worked out for a given width, first for a default one and
 * then again at each resize of the list's viewport. The size hint repeats that height arithmetic,
 * so the two have to change together.
 */
#include "lib/screens/chats/chat/add_reaction_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/quick_reaction_bar.h"
#include "lib/screens/chats/chat/reactions_model.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

constexpr int kCell = 40;
constexpr int kEmojiPx = 24;
constexpr int kSplashRadius = 22;
constexpr int kQuickRowHeight = 56;
constexpr int kRowPadding = 12;
constexpr int kTitleGap = 6;
constexpr int kColumns = 8;
constexpr int kListSide = 12;
constexpr int kListTop = 4;
constexpr int kListBottom = 16;
constexpr int kCategoryInset = 4;
constexpr int kCategoryAbove = 12;
constexpr int kCategoryBelow = 6;
constexpr int kDefaultWidth = 640;
// The lists show the sheet's own colour through them.
const char* const kTransparentArea =
    "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }";

// 12.5 px: pixel sizes are whole, so the size goes through a point size at
// the screen's resolution.
QFont categoryFont()
{
    // The size given to appFont is replaced below. At 96 dpi the result is 12.5 * 72 / 96 = 9.375
    // points; 96 also stands in when there is no primary screen.
    QFont font = appFont(12, QFont::Bold);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(12.5 * 72.0 / dpi);
    return font;
}

// The four categories' titles and cells, laid out by hand for the list's
// width: each title, then its grid of eight square columns.
class CategoryGrids : public QWidget {
public:
    explicit CategoryGrids(QWidget* parent) : QWidget(parent) {}

    struct Category {
        QLabel* title;
        QList<ReactionEmojiCell*> cells;
    };
    QList<Category> categories;

    // Gives the height that layoutFor would fix for the same width, without moving anything. The
    // steps and the rounding mirror layoutFor and must stay equal to it, or the sheet's hint no
    // longer fits the grids. For width 640 a square is (640 - 24) / 8 = 77 px, and nine cells take
    // (9 + 7) / 8 = 2 rows, 154 px; a category with no cells adds just its title and gaps.
    int heightFor(int width) const
    {
        const qreal square = std::max(0, width - 2 * kListSide) / static_cast<qreal>(kColumns);
        int y = kListTop;
        for (const Category& category : categories) {
            y += kCategoryAbove + category.title->sizeHint().height() + kCategoryBelow;
            const int rows = static_cast<int>((category.cells.size() + kColumns - 1) / kColumns);
            y += qRound(rows * square);
        }
        return y + kListBottom;
    }

    void layoutFor(int width)
    {
        // A width below the side margins counts as zero rather than giving negative squares. The
        // square stays fractional, so rounding doesn't add up across the columns.
        const qreal square = std::max(0, width - 2 * kListSide) / static_cast<qreal>(kColumns);
        const int side = std::min<int>(kCell, static_cast<int>(square));
        int y = kListTop;
        for (const Category& category : categories) {
            y += kCategoryAbove;
            const int titleHeight = category.title->sizeHint().height();
            category.title->setGeometry(kListSide + kCategoryInset, y,
                                        std::max(0, width - 2 * (kListSide + kCategoryInset)), titleHeight);
            y += titleHeight + kCategoryBelow;
            for (qsizetype i = 0; i < category.cells.size(); ++i) {
                // A cell sits in the middle of its square, which may be larger than the cell. At
                // width 640, cell 9 is in column 1 of row 1: left is 12 + 77 = 89, and with a 40
                // px side the cell starts at 89 + 18.5, rounded to 108.
                const qreal left = kListSide + (i % kColumns) * square;
                const qreal top = y + (i / kColumns) * square;
                category.cells.at(i)->setGeometry(qRound(left + (square - side) / 2.0),
                                                  qRound(top + (square - side) / 2.0), side, side);
            }
            const int rows = static_cast<int>((category.cells.size() + kColumns - 1) / kColumns);
            y += qRound(rows * square);
        }
        setFixedSize(width, y + kListBottom);
    }
};

}  // namespace

ReactionEmojiCell::ReactionEmojiCell(const QString& emoji, bool current, QWidget* parent)
    : QAbstractButton(parent), emoji_(emoji), current_(current)
{
    setObjectName(QStringLiteral("reactionEmojiCell"));
    setCursor(Qt::PointingHandCursor);
    // The emoji is painted by hand and not set as the button's text, so a screen reader gets it
    // from here.
    setAccessibleName(emoji);
    resize(kCell, kCell);
}

void ReactionEmojiCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    if (current_) {
        painter.setBrush(reactionHighlightColor(isDarkTheme(this)));
        painter.drawEllipse(box);
    }
    if (isDown()) {
        // The ink splash, round and slightly wider than the cell.
        QColor ink = themeColorsOf(this).appBarText;
        ink.setAlphaF(0.12);
        painter.setBrush(ink);
        painter.drawEllipse(box.center(), kSplashRadius, kSplashRadius);
    }
    // In a narrow sheet the cells are smaller than 40 px and the emoji shrinks with them: a 37 px
    // cell gives 24 * 0.925 = 22.2, so 22 px. The lower bound of 1 keeps the font size valid.
    const qreal scale = std::min<qreal>(1.0, width() / static_cast<qreal>(kCell));
    painter.setFont(appFont(std::max(1, qRound(kEmojiPx * scale))));
    painter.setPen(themeColorsOf(this).appBarText);
    painter.drawText(box, Qt::AlignCenter, emoji_);
}

AddReactionSheet::AddReactionSheet(std::optional<QString> currentEmoji, std::function<void(const QString&)> onSelected,
                                   QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("addReactionSheet"));
    // The reference to currentEmoji is used only while the constructor runs; the click handler
    // keeps its own copy of the emoji. With no current emoji no cell is marked, and one present in
    // both the quick row and a category is marked in both.
    auto makeCell = [this, &currentEmoji](const QString& emoji, QWidget* parent) {
        auto* cell = new ReactionEmojiCell(emoji, currentEmoji && *currentEmoji == emoji, parent);
        connect(cell, &QAbstractButton::clicked, this, [this, emoji] {
            if (onSelected_)
                onSelected_(emoji);
        });
        return cell;
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("addReactionTitle"));
    title_->setFont(appFont(15, QFont::Bold));
    title_->setContentsMargins(16, 0, 16, 0);
    column->addWidget(title_);
    column->addSpacing(kTitleGap);

    auto* quick = new QScrollArea(this);
    quick->setObjectName(QStringLiteral("addReactionQuickRow"));
    quick->setFrameShape(QFrame::NoFrame);
    quick->setFixedHeight(kQuickRowHeight);
    quick->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quick->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The row is stretched to the viewport. As its cells have a fixed size it can't shrink below
    // them, so a narrow sheet scrolls it sideways.
    quick->setWidgetResizable(true);
    auto* row = new QWidget();
    row->setAutoFillBackground(false);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    rowLayout->setSpacing(0);
    for (const QString& emoji : quickReactionEmojis()) {
        ReactionEmojiCell* cell = makeCell(emoji, row);
        cell->setFixedSize(kCell, kCell);
        rowLayout->addWidget(cell, 0, Qt::AlignVCenter);
        quickCells_.append(cell);
    }
    rowLayout->addStretch();
    quick->setWidget(row);
    quick->viewport()->setAutoFillBackground(false);
    quick->setStyleSheet(QString::fromLatin1(kTransparentArea));
    column->addWidget(quick);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("addReactionList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(false);
    // Created without a parent because setWidget below takes ownership.
    auto* grids = new CategoryGrids(nullptr);
    for (const ReactionEmojiCategory& category : reactionEmojiCategories()) {
        CategoryGrids::Category laid{new QLabel(category.title, grids), {}};
        laid.title->setObjectName(QStringLiteral("addReactionCategoryTitle"));
        laid.title->setFont(categoryFont());
        for (const QString& emoji : category.emojis) {
            ReactionEmojiCell* cell = makeCell(emoji, grids);
            laid.cells.append(cell);
            categoryCells_.append(cell);
        }
        grids->categories.append(laid);
    }
    grids_ = grids;
    list_->setWidget(grids_);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QString::fromLatin1(kTransparentArea));
    column->addWidget(list_, 1);

    new TextsWatcher(this, [this] { applyTexts(); });
    applyTexts();
    list_->viewport()->installEventFilter(this);
    // Gives the grids a size before the first resize of the viewport. It follows the setting of
    // the titles' fonts, as the layout reads their size hints.
    static_cast<CategoryGrids*>(grids_)->layoutFor(kDefaultWidth);
}

void AddReactionSheet::applyTexts()
{
    title_->setText(appTextsOf(this).pick("添加表情", "Add reaction"));
    for (QLabel* label : grids_->findChildren<QLabel*>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
        label->setPalette(palette);
    }
}

int AddReactionSheet::heightLimit() const
{
    // A sheet that is itself the window has nothing to be measured against and gets no limit.
    // Otherwise the height is multiplied first, because 6 / 10 alone would be 0 in whole numbers:
    // 801 gives 480.
    const QWidget* top = window();
    if (!top || top == this)
        return QWIDGETSIZE_MAX;
    return top->height() * 6 / 10;
}

QSize AddReactionSheet::sizeHint() const
{
    // Until the sheet is visible its width isn't a laid-out one, so the hint is worked out for the
    // default width. When the limit cuts the height, the list gives way and scrolls.
    const int width = this->width() > 0 && isVisible() ? this->width() : kDefaultWidth;
    const int wanted = title_->sizeHint().height() + kTitleGap + kQuickRowHeight +
                       static_cast<const CategoryGrids*>(grids_)->heightFor(width);
    return {width, std::min(wanted, heightLimit())};
}

void AddReactionSheet::changeEvent(QEvent* event)
{
    // A theme change: the category titles take the new muted grey.
    if (event->type() == QEvent::PaletteChange)
        applyTexts();
    QWidget::changeEvent(event);
}

bool AddReactionSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The grids follow the list's width; the list scrolls them.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        static_cast<CategoryGrids*>(grids_)->layoutFor(list_->viewport()->width());
    // The resize is observed and not consumed, so the scroll area still handles it.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillo
