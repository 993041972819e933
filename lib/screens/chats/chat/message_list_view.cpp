/*
 * Draws a bottom-anchored list of chat messages in one scroll area, with entry rows painted by
 * parts and loading, typing and footer rows shown as child widgets. Position 0 is the bottom row,
 * and offsets grow upwards from there. Model signals keep the row heights, the live parts and the
 * tints in step with the model's rows. Painting, scrolling, resizing and hit tests go through
 * layoutViewport, which measures what is on screen, clamps the offset, drops distant parts and
 * then syncs the scroll bar and child widgets. Code that changes rows must therefore adjust
 * geometry_, cells_ and offset_ together.
 */
#include "lib/screens/chats/chat/message_list_view.h"

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/screens/chats/chat/older_messages_footer.h"
#include "lib/screens/chats/chat/typing_indicator.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillo {
namespace {

using RowKind = MessageListModel::RowKind;

// Matches the placement in placeRowWidgets: a 20-pixel spinner set 12 pixels below the row's top,
// leaving 12 beneath it, 44 in total.
constexpr int kLoadingRowHeight = 12 + 20 + 12;
// Compared with the Manhattan distance between press and release: a move of (5, 3) adds up to 8
// and is still a tap, while (5, 4) is not.
constexpr int kTapSlop = 8;

// A rough height before a row is laid out; the bottom-up layout keeps what
// is on screen in place when the real height differs.
int estimatedEntryHeight(const MessageRow& row)
{
    const ChatMessage& m = row.entry.message;
    // Rounds up to 32 characters a line and keeps the result within 1 to 6. A text of 100
    // characters gives 131 / 32 = 4 lines, so 4 * 18 + 28 = 100 pixels; an empty text still counts
    // as one line, 46 pixels.
    const int lines = std::clamp(static_cast<int>((m->content.size() + 31) / 32), 1, 6);
    int height = lines * 18 + 28;
    const QString& type = m->type;
    // An album is tested first, so its allowance replaces the one for the message's own type
    // instead of adding to it.
    if (row.entry.album)
        height += 240;
    else if (type == QStringLiteral("IMAGE") || type == QStringLiteral("VIDEO"))
        height += 160;
    else if (type == QStringLiteral("STICKER") || type == QStringLiteral("GIF"))
        height += 120;
    else if (type == QStringLiteral("FILE") || type == QStringLiteral("VOICE"))
        height += 40;
    if (m->replyToId())
        height += 28;
    return height;
}

// Blends the four channels, alpha included, so a tint can fade in from a fully transparent colour.
// It does not limit t itself; both callers clamp it to 0 … 1 first.
QColor mixed(const QColor& a, const QColor& b, double t)
{
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    QColor c;
    c.setRgbF(static_cast<float>(lerp(a.redF(), b.redF())), static_cast<float>(lerp(a.greenF(), b.greenF())),
              static_cast<float>(lerp(a.blueF(), b.blueF())), static_cast<float>(lerp(a.alphaF(), b.alphaF())));
    return c;
}

}  // namespace

// The order matters: the child widgets must exist before any row is fed in, because estimateFor
// asks typing_ for its height and the layout places all four row widgets.
MessageListView::MessageListView(MessageListModel* model, MessageRowFactory factory,
                                 std::shared_ptr<AnimationClock> clock, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), factory_(std::move(factory)), clock_(std::move(clock))
{
    setObjectName(QStringLiteral("messageListView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    context_.texts = appTextsOf(this);
    context_.clock = clock_;
    enablePaintedRowsAccessibility();

    stateView_ = new QWidget(viewport());
    // Lets presses pass through to the viewport, so that pulling down the empty list still reaches
    // mouseReleaseEvent while this view covers it.
    stateView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(stateView_);
    stateSpinner_ = new ActivitySpinner(28, 3, stateView_);
    stateLabel_ = new QLabel(stateView_);
    stateLabel_->setObjectName(QStringLiteral("messageListStateText"));
    stateLabel_->setAlignment(Qt::AlignCenter);
    stateLabel_->setWordWrap(true);
    stateLabel_->setFont(appFont(14));
    column->addStretch();
    column->addWidget(stateSpinner_, 0, Qt::AlignCenter);
    column->addWidget(stateLabel_);
    column->addStretch();

    footer_ = new OlderMessagesFooter({}, clock_, viewport());
    typing_ = new TypingIndicator({}, clock_, viewport());
    newerSpinner_ = new ActivitySpinner(20, 2.5, viewport());
    olderSpinner_ = new ActivitySpinner(20, 2.5, viewport());
    for (QWidget* w : {static_cast<QWidget*>(footer_), static_cast<QWidget*>(typing_),
                       static_cast<QWidget*>(newerSpinner_), static_cast<QWidget*>(olderSpinner_)})
        w->hide();

    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onRowsInserted(first, last); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { onRowsAboutToBeRemoved(first, last); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { onRowsRemoved(first, last); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { onDataChanged(from.row(), to.row()); });
    connect(model_, &MessageListModel::inputsApplied, this, [this] { onInputsApplied(); });
    // A reset gives no row ranges to shift by, so parts and heights are rebuilt from nothing.
    // offset_ is kept and clamped at the next layout.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        cells_.clear();
        geometry_.clear();
        if (model_->rowCount() > 0)
            onRowsInserted(0, model_->rowCount() - 1);
    });
    // Existing parts were built with the former texts in context_, so they are thrown away and
    // built again when next shown; new wording can wrap differently, hence the heights too.
    new TextsWatcher(this, [this] {
        context_.texts = appTextsOf(this);
        cells_.clear();
        geometry_.markAllUnmeasured();
        updateStateView();
        viewport()->update();
    });
    // The model may have been filled before the signals were connected, so rows already there are
    // taken in as if just inserted.
    if (model_->rowCount() > 0)
        onRowsInserted(0, model_->rowCount() - 1);
    onInputsApplied();
}

MessageListView::~MessageListView()
{
    // tintTick_ is set exactly while this view holds the clock, so a view destroyed in the middle
    // of a fade gives back its one acquire.
    if (tintTick_)
        clock_->release();
}

int MessageListView::innerWidth() const
{
    // The width left for a part between the side margins: a 360-pixel viewport with sides of 12
    // gives 336. The floor of 1 keeps the width positive in a viewport narrower than its margins.
    return std::max(1, viewport()->width() - 2 * spacing_.sides);
}

// For every kind but Entry this yields the same height as measureRow, so the two switches must be
// changed together. An entry is estimated from its message alone, without building its part.
int MessageListView::estimateFor(int position) const
{
    switch (model_->kindAt(position)) {
    case RowKind::LoadingNewer: return spacing_.newerSpinner + 2 * spacing_.newerSpinnerGap;
    case RowKind::LoadingOlder: return kLoadingRowHeight;
    case RowKind::Typing: return typing_->sizeHint().height();
    case RowKind::Footer: return model_->footerIsEmpty() ? 0 : OlderMessagesFooter::kHeight;
    case RowKind::Entry: return estimatedEntryHeight(model_->rowAt(position));
    }
    return 0;
}

// Expects the model to hold the new rows already while geometry_ and cells_ still use the old
// numbering.
void MessageListView::onRowsInserted(int first, int last)
{
    std::vector<int> heights;
    heights.reserve(last - first + 1);
    qint64 added = 0;
    for (int p = first; p <= last; ++p) {
        heights.push_back(estimateFor(p));
        added += heights.back();
    }
    // Rows inserted below what the user reads keep it in place.
    const bool below = offset_ > 0 && first < geometry_.count() && geometry_.bottomOf(first) < contentBottom();
    // The test above needs the old geometry, so it has to come before this insertion.
    geometry_.insert(first, heights);
    const int count = last - first + 1;
    std::map<int, Cell> moved;
    // Cells are keyed by position and must be renumbered: after two rows arrive at 0, the cell at
    // 3 belongs at 5. Moving a cell hands over its part without rebuilding it.
    for (auto& [position, cell] : cells_)
        moved.emplace(position >= first ? position + count : position, std::move(cell));
    cells_.swap(moved);
    for (int p = first; p <= last; ++p) {
        if (model_->kindAt(p) == RowKind::Entry) {
            const MessageRow& row = model_->rowAt(p);
            setTintTarget(row.entry.key(), messageRowTint(row.highlighted, row.highlightAmber));
        }
    }
    // With an offset of 300 and one new bottom row estimated at 64, the offset becomes 364 and the
    // same messages stay in view. At offset 0 nothing is added, so the list stays at its newest
    // end and shows the new row.
    if (below)
        offset_ += added;
    viewport()->update();
}

// The keys have to be collected now, while the model can still name these rows; onRowsRemoved uses
// them to forget the tints.
void MessageListView::onRowsAboutToBeRemoved(int first, int last)
{
    removingKeys_.clear();
    for (int p = first; p <= last; ++p)
        removingKeys_.push_back(keyAt(p));
}

// Heights and the position test are read before geometry_ drops the rows, since afterwards those
// positions belong to other rows.
void MessageListView::onRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    qint64 removed = 0;
    for (int p = first; p <= last; ++p)
        removed += geometry_.height(p);
    // True only if the whole removed block ends at or beneath the viewport's bottom edge. Then an
    // offset of 500 less 120 removed pixels becomes 380 and the view holds still; a block reaching
    // into the viewport leaves the offset alone.
    const bool below = offset_ > 0 && geometry_.topOf(last) <= contentBottom();
    geometry_.remove(first, count);
    std::map<int, Cell> moved;
    for (auto& [position, cell] : cells_) {
        if (position < first)
            moved.emplace(position, std::move(cell));
        else if (position > last)
            moved.emplace(position - count, std::move(cell));
    }
    cells_.swap(moved);
    for (const QString& key : removingKeys_)
        tints_.remove(key);
    removingKeys_.clear();
    if (below)
        offset_ = std::max<qint64>(0, offset_ - removed);
    viewport()->update();
}

void MessageListView::onDataChanged(int first, int last)
{
    for (int p = first; p <= last && p < geometry_.count(); ++p) {
        // The part was built from the row's earlier data, so it is dropped and the row measured
        // again. The tint is kept by key outside the cell, so a highlight can fade across the
        // rebuild.
        cells_.erase(p);
        geometry_.markUnmeasured(p);
        if (model_->kindAt(p) == RowKind::Entry) {
            const MessageRow& row = model_->rowAt(p);
            setTintTarget(row.entry.key(), messageRowTint(row.highlighted, row.highlightAmber));
        }
    }
    viewport()->update();
}

// Runs after each application of new inputs and once from the constructor, so every step here must
// bear repetition.
void MessageListView::onInputsApplied()
{
    const MessageListInputs& inputs = model_->inputs();
    // The pager may have been replaced; dropping the former connection first keeps handlers from
    // piling up, one for each application of the inputs.
    disconnect(pagerConnection_);
    if (inputs.pager) {
        // The footer row follows the pager between builds of the list.
        pagerConnection_ = connect(inputs.pager, &ViewModelBase::changed, this, [this] {
            const int last = geometry_.count() - 1;
            if (last >= 0 && model_->kindAt(last) == RowKind::Footer)
                geometry_.markUnmeasured(last);
            placeRowWidgets();
            viewport()->update();
        });
    }
    TypingIndicatorConfig typing;
    typing.typingName = inputs.typingName.value_or(QString());
    typing.typingAvatarUrl = inputs.typingAvatarUrl;
    typing.typingDeleted = inputs.typingDeleted;
    // The config is set only when one of its three values differs, so an unrelated change of
    // inputs leaves the indicator undisturbed.
    if (typing.typingName != typing_->config().typingName ||
        typing.typingAvatarUrl != typing_->config().typingAvatarUrl ||
        typing.typingDeleted != typing_->config().typingDeleted)
        typing_->setConfig(typing);
    updateStateView();
    viewport()->update();
}

// Loading shows the spinner alone; the failed search and the empty list show the label alone. The
// page's own empty text is used only outside a search, so an empty search result reads as no
// results found.
void MessageListView::updateStateView()
{
    const MessageListState state = model_->state();
    const AppLocalizations texts = appTextsOf(this);
    stateView_->setVisible(state != MessageListState::List);
    stateSpinner_->setVisible(state == MessageListState::Loading);
    stateLabel_->setVisible(state != MessageListState::Loading);
    QPalette palette = stateLabel_->palette();
    palette.setColor(QPalette::WindowText, state == MessageListState::Empty ? themeColorsOf(this).secondaryText
                                                                            : themeColorsOf(this).appBarText);
    stateLabel_->setPalette(palette);
    if (state == MessageListState::SearchFailed)
        stateLabel_->setText(searchFailedText(model_->inputs().searchError, texts));
    else if (state == MessageListState::Empty && model_->inputs().emptyText && !model_->inputs().isSearching)
        stateLabel_->setText(*model_->inputs().emptyText);
    else if (state == MessageListState::Empty)
        stateLabel_->setText(texts.pick("未找到结果", "No results found"));
    else
        stateLabel_->clear();
    stateView_->setGeometry(viewport()->rect());
}

QString MessageListView::stateText() const
{
    // Qt's isVisible also depends on the ancestors, so this stays empty until the list itself is
    // shown.
    return stateView_->isVisible() && stateLabel_->isVisible() ? stateLabel_->text() : QString();
}

// Any position may be passed in: one out of range or of another kind of row gives an empty key.
QString MessageListView::keyAt(int position) const
{
    if (position < 0 || position >= model_->rowCount() || model_->kindAt(position) != RowKind::Entry)
        return {};
    return model_->rowAt(position).entry.key();
}

// Looks up without building, so a row that holds no live part gives null; callers must check. The
// part stays owned by its cell.
PaintedPart* MessageListView::partAt(int position) const
{
    const auto it = cells_.find(position);
    return it == cells_.end() ? nullptr : it->second.part.get();
}

// Valid for entry rows only. The map keeps its nodes in place, so the returned pointer survives
// other insertions but not the cell's own erasure or a renumbering of the rows.
MessageListView::Cell* MessageListView::ensureCell(int position)
{
    auto it = cells_.find(position);
    if (it != cells_.end())
        return &it->second;
    const MessageRow& row = model_->rowAt(position);
    // Every build of an entry's row prefetches what it shows.
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<AttachmentCache>())
        prefetchEntryAttachments(*locator.get<AttachmentCache>(), row.entry.members());
    Cell cell;
    cell.key = row.entry.key();
    context_.brightness = isDarkTheme(this) ? Brightness::Dark : Brightness::Light;
    cell.part = factory_(row, model_->inputs(), context_, this);
    const QString key = cell.key;
    // The handler captures the key and not the position, because rows inserted or removed later
    // shift positions. A Relayout looks up where the row stands now and marks it for measuring;
    // other changes need just the repaint.
    cell.part->setChangeHandler([this, key](PaintedPart::Change change) {
        if (change == PaintedPart::Change::Relayout) {
            for (auto& [p, c] : cells_) {
                if (c.key == key) {
                    geometry_.markUnmeasured(p);
                    break;
                }
            }
        }
        // Repaints of one turn are drawn together.
        viewport()->update();
    });
    return &cells_.emplace(position, std::move(cell)).first->second;
}

// An entry's height includes the gap after it, which falls beneath the part because painting
// starts at the row's top. A part 60 pixels high takes 62, or 68 when it ends a run.
int MessageListView::measureRow(int position)
{
    switch (model_->kindAt(position)) {
    case RowKind::LoadingNewer: return spacing_.newerSpinner + 2 * spacing_.newerSpinnerGap;
    case RowKind::LoadingOlder: return kLoadingRowHeight;
    case RowKind::Typing: return typing_->sizeHint().height();
    case RowKind::Footer: return model_->footerIsEmpty() ? 0 : OlderMessagesFooter::kHeight;
    case RowKind::Entry: {
        Cell* cell = ensureCell(position);
        const MessageRow& row = model_->rowAt(position);
        ++layoutCount_;
        return cell->part->measure(innerWidth()).height() + (row.endsRun ? kRunGap : kRowGap);
    }
    }
    return 0;
}

// May be called at any time and as often as needed; rows already measured and live are not
// measured again. In the states without a list it frees all parts and stops there.
void MessageListView::layoutViewport()
{
    if (!model_ || model_->state() != MessageListState::List) {
        cells_.clear();
        return;
    }
    if (laidOutWidth_ != innerWidth()) {
        // A new width: every row is measured again when it is next shown; the
        // parts keep their own cache per width.
        laidOutWidth_ = innerWidth();
        geometry_.markAllUnmeasured();
    }
    // From the viewport's bottom edge upwards: each row's bottom is final
    // once the rows below it are measured, so exactly the rows that end up
    // on screen are laid out.
    const qint64 top = contentBottom() + viewport()->height();
    // contentBottom is negative when the bottom space is in view: at offset 0 with a bottom space
    // of 10 it is -10, and the walk starts from row 0.
    for (int p = geometry_.positionAt(std::max<qint64>(contentBottom(), 0)); p >= 0 && p < geometry_.count(); ++p) {
        // An entry whose part was dropped is built again even if its height is known, because
        // painting needs the part. The other kinds are child widgets and count as live.
        const bool live = model_->kindAt(p) != RowKind::Entry || cells_.count(p);
        if (!geometry_.isMeasured(p) || !live)
            geometry_.setMeasured(p, measureRow(p));
        if (geometry_.topOf(p) >= top)
            break;
    }
    // Clamping waits for the measuring, since real heights change maxOffset. The window, scroll
    // bar and widgets come after it because they all read the final offset.
    offset_ = std::clamp<qint64>(offset_, 0, maxOffset());
    dropOutsideWindow();
    syncScrollBar();
    placeRowWidgets();
}

void MessageListView::setSpacing(const MessageListSpacing& spacing)
{
    const bool newSpinner =
        spacing.newerSpinner != spacing_.newerSpinner || spacing.newerSpinnerStroke != spacing_.newerSpinnerStroke;
    spacing_ = spacing;
    if (newSpinner) {
        // The spinner's size and stroke are given at construction, so a change needs a new widget.
        // A pointer obtained earlier from newerSpinner() is no longer valid afterwards.
        delete newerSpinner_;
        newerSpinner_ = new ActivitySpinner(spacing_.newerSpinner, spacing_.newerSpinnerStroke, viewport());
        newerSpinner_->hide();
    }
    // Every row is measured again for the new width and loading row.
    laidOutWidth_ = -1;
    for (int p = 0; p < geometry_.count(); ++p) {
        // This row's height follows directly from the spacing and it may lie outside the rows the
        // layout walks, so it is set here.
        if (model_->kindAt(p) == RowKind::LoadingNewer)
            geometry_.setMeasured(p, measureRow(p));
    }
    layoutViewport();
    viewport()->update();
}

void MessageListView::dropOutsideWindow()
{
    const qint64 screen = std::max(1, viewport()->height());
    // With a screen of 800 and the bottom edge at 5000, the window starts at 5000 - 3200 = 1800
    // and spans 9 * 800 = 7200, up to 9000: four screens on either side of the one shown.
    const auto [first, last] =
        geometry_.rangeIn(contentBottom() - kKeptScreens * screen, (2 * kKeptScreens + 1) * screen);
    auto& locator = ServiceLocator::instance();
    AttachmentCache* cache = locator.isRegistered<AttachmentCache>() ? locator.get<AttachmentCache>().get() : nullptr;
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (it->first < first || it->first > last) {
            // A row left behind no longer needs what its build prefetched.
            if (cache && it->first < model_->rowCount() && model_->kindAt(it->first) == RowKind::Entry) {
                for (const ChatMessage& message : model_->rowAt(it->first).entry.members())
                    cache->cancelPrefetchOf(message);
            }
            // Only the part goes; the height stays in geometry_, so dropping a row moves nothing
            // on screen.
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
}

std::pair<int, int> MessageListView::visibleRange()
{
    layoutViewport();
    return geometry_.rangeIn(contentBottom(), viewport()->height());
}

// Zero when the rows and their outer space fit the viewport. Otherwise rows of 2000 with 10 above
// and below in a viewport of 600 allow 1420. Rows not yet measured count with their estimates, so
// the value can shift as one scrolls.
qint64 MessageListView::maxOffset() const
{
    return std::max<qint64>(0, geometry_.totalHeight() + spacing_.top + spacing_.bottom - viewport()->height());
}

// Blocks setOffset, the scroll bar and the wheel. Insertions and removals write offset_ directly,
// so they still hold the reader's place while a jump loads.
bool MessageListView::isScrollLocked() const
{
    const auto& pager = model_->inputs().pager;
    return pager && pager->jumpLoading();
}

void MessageListView::setOffset(qint64 offset)
{
    if (isScrollLocked())
        return;
    // This clamp uses the heights known so far; layoutViewport may clamp again after measuring,
    // which is why the signal is sent last, with the settled offset.
    offset = std::clamp<qint64>(offset, 0, maxOffset());
    if (offset == offset_)
        return;
    offset_ = offset;
    layoutViewport();
    viewport()->update();
    emitScrolled();
}

// Turns upward distances into the viewport's downward y. In a viewport of 600 at offset 0 without
// bottom space, a bottom row 50 high has its top at 600 - 50 = 550.
qint64 MessageListView::yOf(int position) const
{
    return viewport()->height() - geometry_.topOf(position) + contentBottom();
}

int MessageListView::accessibleRowCount() const
{
    return model_ ? model_->entryCount() : 0;
}

QString MessageListView::accessibleRowText(int row) const
{
    if (!model_ || row < 0 || row >= model_->entryCount())
        return {};
    // The row numbers here count entries alone, so they must go through positionOfEntry to skip
    // the loading, typing and footer rows.
    return model_->index(model_->positionOfEntry(row)).data(Qt::AccessibleTextRole).toString();
}

QRect MessageListView::accessibleRowRect(int row) const
{
    if (!model_ || row < 0 || row >= model_->entryCount())
        return {};
    const int position = model_->positionOfEntry(row);
    if (position >= geometry_.count())
        return {};
    return QRect(0, static_cast<int>(yOf(position)), viewport()->width(), geometry_.height(position));
}

QRect MessageListView::rowRect(int position)
{
    if (position < 0 || position >= geometry_.count())
        return {};
    // Spans the full viewport width, without the side margins; callers add spacing_.sides to reach
    // the part's own coordinates. It does no layout, so a row not yet measured is placed by its
    // estimate.
    return QRect(0, static_cast<int>(yOf(position)), viewport()->width(), geometry_.height(position));
}

// Lays out first so that the point is tested against real heights. A point in the space above or
// below the rows gives -1.
int MessageListView::positionAt(QPoint point)
{
    layoutViewport();
    if (geometry_.count() == 0)
        return -1;
    const qint64 fromBottom = contentBottom() + viewport()->height() - point.y();
    if (fromBottom < 0 || fromBottom >= geometry_.totalHeight())
        return -1;
    return geometry_.positionAt(fromBottom);
}

// The bar counts from the top and offset_ from the bottom, so the value is mirrored: with a
// maximum of 1000, offset 0 sits at 1000 and offset 300 at 700. The flag stops setRange and
// setValue from coming back through scrollContentsBy as user scrolling.
void MessageListView::syncScrollBar()
{
    syncingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    const int max = static_cast<int>(std::min<qint64>(maxOffset(), std::numeric_limits<int>::max()));
    bar->setRange(0, max);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(48);
    bar->setValue(static_cast<int>(max - std::min<qint64>(offset_, max)));
    bar->setEnabled(!isScrollLocked());
    syncingScrollBar_ = false;
}

void MessageListView::placeRowWidgets()
{
    const bool list = model_->state() == MessageListState::List;
    auto place = [&](QWidget* widget, RowKind kind) {
        int position = -1;
        // Looks just at the two bottom rows and the topmost one, which avoids a search of the
        // whole list; a widget row standing elsewhere would stay hidden. The bounds test covers
        // lists of fewer than two rows.
        for (int p : {0, 1, geometry_.count() - 1}) {
            if (p >= 0 && p < geometry_.count() && model_->kindAt(p) == kind) {
                position = p;
                break;
            }
        }
        const QRect rect = position >= 0 ? rowRect(position) : QRect();
        // A row of height 0, such as an empty footer's, hides its widget, as does a row scrolled
        // out of the viewport.
        const bool shown = list && position >= 0 && rect.height() > 0 && rect.intersects(viewport()->rect());
        if (shown) {
            if (kind == RowKind::Typing)
                widget->setGeometry(rect.x(), rect.y(), widget->sizeHint().width(), rect.height());
            else if (kind == RowKind::Footer)
                widget->setGeometry(rect);
            else if (kind == RowKind::LoadingNewer)
                widget->setGeometry(rect.center().x() - spacing_.newerSpinner / 2, rect.y() + spacing_.newerSpinnerGap,
                                    spacing_.newerSpinner, spacing_.newerSpinner);
            else
                widget->setGeometry(rect.center().x() - 10, rect.y() + 12, 20, 20);
        }
        widget->setVisible(shown);
    };
    if (list && model_->inputs().pager) {
        // The group's footer stays quiet while idle and shows its own text
        // for a failed page.
        const bool group = model_->inputs().group != nullptr;
        OlderMessagesFooterConfig footer =
            olderMessagesFooterConfigOf(*model_->inputs().pager, model_->inputs().onLoadOlder, group);
        if (group)
            footer.historyError.reset();
        footer_->setConfig(std::move(footer));
    }
    place(newerSpinner_, RowKind::LoadingNewer);
    place(typing_, RowKind::Typing);
    place(footer_, RowKind::Footer);
    place(olderSpinner_, RowKind::LoadingOlder);
    // Hides an empty footer whatever height geometry_ still gives its row, since the pager's
    // handler places the widgets before a new layout.
    if (model_->footerIsEmpty())
        footer_->hide();
}

void MessageListView::emitScrolled()
{
    emit scrolled(offset_, viewport()->height(), maxOffset());
}

// Starts a fade towards the target from the colour shown at this moment, so a highlight switched
// off halfway fades back without a jump. A key without a tint that asks for a transparent one gets
// no entry, which keeps tints_ to rows that have been coloured.
void MessageListView::setTintTarget(const QString& key, const QColor& target)
{
    auto it = tints_.find(key);
    const QColor none(0, 0, 0, 0);
    if (it == tints_.end()) {
        if (target.alpha() == 0)
            return;
        it = tints_.insert(key, Tint{none, none, 0});
    }
    const QColor current = [&] {
        const double t = std::clamp(static_cast<double>(clock_->nowMs() - it->startMs) / kRowTintMs, 0.0, 1.0);
        return mixed(it->from, it->to, t);
    }();
    // The same target again leaves a running fade alone instead of restarting its time.
    if (it->to == target)
        return;
    // With reduced motion both ends are equal, so tintAt gives the target at once and
    // tintsAnimating does not count the row.
    it->from = prefersReducedMotion() ? target : current;
    it->to = target;
    it->startMs = clock_->nowMs();
    // All tints share one clock subscription, taken by the first fade. The handler asks for a
    // repaint before testing for the end, so the final colours are drawn, and then releases the
    // clock.
    if (!tintTick_ && !prefersReducedMotion()) {
        clock_->acquire();
        tintTick_ = connect(clock_.get(), &AnimationClock::tick, this, [this] {
            viewport()->update();
            if (!tintsAnimating()) {
                disconnect(tintTick_);
                tintTick_ = {};
                clock_->release();
            }
        });
    }
}

bool MessageListView::tintsAnimating() const
{
    const qint64 now = clock_->nowMs();
    for (const Tint& tint : tints_) {
        if (now - tint.startMs < kRowTintMs && tint.from != tint.to)
            return true;
    }
    return false;
}

QColor MessageListView::tintAt(int position) const
{
    const auto it = tints_.find(keyAt(position));
    if (it == tints_.end())
        return QColor(0, 0, 0, 0);
    const double t = std::clamp(static_cast<double>(clock_->nowMs() - it->startMs) / kRowTintMs, 0.0, 1.0);
    return mixed(it->from, it->to, t);
}

void MessageListView::paintEvent(QPaintEvent*)
{
    // Must come first: measuring can move the offset and decides which rows are in range, and it
    // builds the parts drawn below.
    layoutViewport();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), themeColorsOf(this).pageBackground);
    if (model_->state() != MessageListState::List)
        return;
    const auto [first, last] = geometry_.rangeIn(contentBottom(), viewport()->height());
    const int width = innerWidth();
    for (int p = first; p <= last; ++p) {
        if (model_->kindAt(p) != RowKind::Entry)
            continue;
        const QRect rect = rowRect(p);
        const QColor tint = tintAt(p);
        // Drawn before the part and over the whole row, so the tint also fills the side margins
        // and the gap beneath the message.
        if (tint.alpha() > 0)
            painter.fillRect(rect, tint);
        Cell* cell = ensureCell(p);
        cell->part->paint(painter, QPoint(spacing_.sides, rect.y()), width);
    }
}

void MessageListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    stateView_->setGeometry(viewport()->rect());
    layoutViewport();
    emitScrolled();
}

void MessageListView::scrollContentsBy(int, int)
{
    // Changes made by syncScrollBar arrive here too; taking them as input would write the offset
    // back in the middle of a layout.
    if (syncingScrollBar_)
        return;
    if (isScrollLocked()) {
        // Puts the bar back to the unchanged offset, so the handle does not drift away from the
        // rows while scrolling is locked.
        syncScrollBar();
        return;
    }
    // The reverse of the mirroring in syncScrollBar: the bar at its maximum means offset 0.
    offset_ = maxOffset() - verticalScrollBar()->value();
    layoutViewport();
    viewport()->update();
    emitScrolled();
}

void MessageListView::wheelEvent(QWheelEvent* event)
{
    // While a jump's page loads the list does not move under the user's hand.
    if (isScrollLocked()) {
        // Accepting the event keeps it from passing on to a parent that might scroll instead.
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void MessageListView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    pressPoint_ = event->position().toPoint();
    pressedPosition_ = positionAt(pressPoint_);
}

void MessageListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int position = positionAt(point);
    PaintedPart* part = position >= 0 ? partAt(position) : nullptr;
    const QPoint local = point - QPoint(spacing_.sides, rowRect(position).y());
    viewport()->setCursor(part ? part->cursorAt(local) : Qt::ArrowCursor);
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (!wasPressed || event->button() != Qt::LeftButton)
        return;
    const MessageListInputs& inputs = model_->inputs();
    // Handled before the tap test, because a pull is by nature a longer move than a tap allows. A
    // press at y 100 released at 164 or lower refreshes; a shorter pull does nothing.
    if (model_->state() == MessageListState::Empty) {
        // Pulling the empty list down refreshes it (not while searching).
        if (inputs.onRefresh && !inputs.isSearching && point.y() - pressPoint_.y() >= kPullToRefresh)
            inputs.onRefresh();
        return;
    }
    if ((point - pressPoint_).manhattanLength() > kTapSlop)
        return;
    const int position = positionAt(point);
    // Press and release must meet the same entry, so a list that moved under a still pointer does
    // not pass the tap to another message.
    if (position < 0 || position != pressedPosition_ || model_->kindAt(position) != RowKind::Entry)
        return;
    const MessageRow& row = model_->rowAt(position);
    // While searching, a tap anywhere on the row opens the hit and the part gets no tap. An unset
    // takesGestures counts as consent.
    if (inputs.isSearching) {
        if (inputs.onOpenHit && (!inputs.takesGestures || inputs.takesGestures(row.entry.message)))
            inputs.onOpenHit(row.entry.message);
        return;
    }
    PaintedPart* part = partAt(position);
    if (!part)
        return;
    const QRect rect = rowRect(position);
    const QPoint local = point - QPoint(spacing_.sides, rect.y());
    TapContext tap;
    tap.view = this;
    // The area is in the part's coordinates, so the margin and the row's top are added before
    // mapping to the screen. Where no area is hit, the rectangle stays as TapContext sets it.
    if (const HitArea* area = part->areaAt(local))
        tap.areaOnScreen =
            QRect(viewport()->mapToGlobal(area->rect.topLeft() + QPoint(spacing_.sides, rect.y())), area->rect.size());
    part->tapAt(local, tap);
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Expects a position in this widget's coordinates, not the viewport's; viewportEvent converts
    // its events to suit.
    const int position = positionAt(viewport()->mapFrom(this, event->pos()));
    if (position < 0 || model_->kindAt(position) != RowKind::Entry)
        return;
    const MessageRow& row = model_->rowAt(position);
    const MessageListInputs& inputs = model_->inputs();
    if (inputs.onOptions && (!inputs.takesGestures || inputs.takesGestures(row.entry.message)))
        inputs.onOptions(row.entry.message, row.entry.key());
    event->accept();
}

void MessageListView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The parts draw in the theme they were built in.
        cells_.clear();
        updateStateView();
        viewport()->update();
    }
}

void MessageListView::leaveEvent(QEvent* event)
{
    // Takes back the cursor that mouseMoveEvent set for the part last under the pointer.
    viewport()->unsetCursor();
    QAbstractScrollArea::leaveEvent(event);
}

bool MessageListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int position = positionAt(help->pos());
        PaintedPart* part = position >= 0 ? partAt(position) : nullptr;
        const QString tip =
            part ? part->tooltipAt(help->pos() - QPoint(spacing_.sides, rowRect(position).y())) : QString();
        // An empty tip also hides one still showing from a neighbouring spot.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // The event arrives in viewport coordinates and is rebuilt in this widget's, so
        // contextMenuEvent can use one conversion whichever way it is reached.
        QContextMenuEvent mapped(menu->reason(), viewport()->mapTo(this, menu->pos()), menu->globalPos());
        contextMenuEvent(&mapped);
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace quillo
