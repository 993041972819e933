/*
 * Turns group members into a flat list of lines, keeps them in a model, and paints and operates
 * them in a list view. memberCardItems builds the lines, setItems compares them by kind and key
 * with those already held, and the delegate paints each one, leaving member rows to
 * GroupMemberRow. Model changes make the view check again which rows have a turning spinner. Mouse
 * input is handled by the view itself: one press ends as a tap, a hold or a pull to refresh, told
 * apart by pressPoint_, held_ and pulled_.
 */
#include "lib/groups/views/group_members_list.h"

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/clock.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace quillo {
namespace {

constexpr int kHeaderHeight = 40;
constexpr int kEmptyHeight = 120;
constexpr int kLoadingMoreHeight = 48;
constexpr int kLoadingMoreSpinner = 24;
constexpr int kCardRadius = 14;

// Used by both the model's size hint and the delegate's, so the two cannot disagree about a line's
// height.
int heightOf(GroupMembersItem::Kind kind)
{
    switch (kind) {
    case GroupMembersItem::Kind::Header: return kHeaderHeight;
    case GroupMembersItem::Kind::Member: return GroupMemberRow::kHeight;
    case GroupMembersItem::Kind::Empty: return kEmptyHeight;
    case GroupMembersItem::Kind::LoadingMore: return kLoadingMoreHeight;
    }
    return GroupMemberRow::kHeight;
}

// Only the order of owner before the rest matters here; plain members are split off before
// sorting.
int roleRank(GroupRole role)
{
    return role == GroupRole::Owner ? 0 : 1;
}

// Asks trailing() rather than the busy flag, because a busy row with onSelect shows a radio mark
// and has nothing to turn.
bool turnsSpinner(const GroupMembersItem& item)
{
    return item.kind == GroupMembersItem::Kind::LoadingMore ||
           (item.kind == GroupMembersItem::Kind::Member && item.row.trailing() == GroupMemberRow::Trailing::Spinner);
}

}  // namespace

// Compares what is painted, not what is called. onTap and onMore are left out, and onSelect counts
// only by its presence, which decides whether the radio mark appears; setItems copies the new
// callbacks whatever the answer. A new field that changes the painting belongs in this comparison,
// or rows will not be repainted for it.
bool GroupMembersItem::sameLook(const GroupMembersItem& other) const
{
    return kind == other.kind && key == other.key && text == other.text && firstInCard == other.firstInCard &&
           lastInCard == other.lastInCard && row.member == other.row.member && row.isMe == other.row.isMe &&
           row.showDivider == other.row.showDivider && row.hasActions == other.row.hasActions &&
           row.busy == other.row.busy && static_cast<bool>(row.onSelect) == static_cast<bool>(other.row.onSelect) &&
           row.selected == other.row.selected;
}

QList<GroupMembersItem> memberCardItems(const QList<GroupMember>& members, const std::optional<QString>& myUserId,
                                        const AppLocalizations& texts,
                                        const std::function<void(GroupMemberRow& row)>& fill)
{
    // These pointers refer into `members` and live only for this call; the items returned hold
    // copies.
    QList<const GroupMember*> admins;
    QList<const GroupMember*> plain;
    for (const GroupMember& member : members) {
        if (member.role == GroupRole::Member)
            plain << &member;
        else
            admins << &member;
    }
    // Stability keeps the incoming order among admins: admin A, owner O, admin B becomes O, A, B.
    std::stable_sort(admins.begin(), admins.end(),
                     [](const GroupMember* a, const GroupMember* b) { return roleRank(a->role) < roleRank(b->role); });
    QList<GroupMembersItem> items;
    auto card = [&](const QString& key, const QString& title, const QList<const GroupMember*>& people) {
        // A card without people gets no header either, so no members at all gives an empty list;
        // an Empty line is not added here.
        if (people.isEmpty())
            return;
        GroupMembersItem header;
        header.kind = GroupMembersItem::Kind::Header;
        header.key = key;
        header.text = title;
        items << header;
        for (qsizetype i = 0; i < people.size(); ++i) {
            const GroupMember& member = *people[i];
            GroupMembersItem item;
            item.kind = GroupMembersItem::Kind::Member;
            // The user id identifies the line from one list to the next, which lets setItems
            // recognise a member whose role text or busy state has changed.
            item.key = member.user->id;
            item.firstInCard = i == 0;
            item.lastInCard = i == people.size() - 1;
            GroupMemberRow& row = item.row;
            row.member = member;
            // Without a known user id no row is marked as mine.
            row.isMe = myUserId && *myUserId == member.user->id;
            row.showDivider = i != people.size() - 1;
            // Runs after the defaults are set and before the row is copied into the list, so the
            // caller can add callbacks and state or replace a default.
            if (fill)
                fill(row);
            items << item;
        }
    };
    card(QStringLiteral("admins"), texts.pick("管理员", "Admin"), admins);
    // The count covers this card only: one owner, two admins and five plain members give 5. As the
    // key stays "members", a new count updates the header line in place.
    card(QStringLiteral("members"), QString::number(plain.size()) + texts.pick(" 位成员", " members"), plain);
    return items;
}

MembersListArea addMembersListArea(QVBoxLayout* column, QWidget* body, const QString& prefix,
                                   const AppLocalizations& texts, std::function<void(const QString&)> onSearch)
{
    MembersListArea area;
    SearchFieldOptions options;
    options.hint = texts.pick("搜索成员", "Search members");
    options.onChanged = std::move(onSearch);
    area.search = new SearchField(std::move(options), body);
    area.search->setObjectName(prefix + QStringLiteral("Search"));
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(GroupMembersListView::kCardMargin, 0, GroupMembersListView::kCardMargin, 0);
    searchRow->addWidget(area.search);
    column->addLayout(searchRow);

    area.stack = new QStackedWidget(body);
    area.stack->setObjectName(prefix + QStringLiteral("Stack"));
    area.list = new GroupMembersListView(area.stack);
    auto* spinnerHolder = new QWidget(area.stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    area.spinner = new ActivitySpinner(28, 3, spinnerHolder);
    area.spinner->setObjectName(prefix + QStringLiteral("Spinner"));
    spinnerLayout->addWidget(area.spinner, 0, Qt::AlignCenter);
    // The list is added first, so it is page 0 and the one shown at the start; the spinner is page
    // 1, and showing it is up to the caller.
    area.stack->addWidget(area.list);
    area.stack->addWidget(spinnerHolder);
    column->addWidget(area.stack, 1);
    return area;
}

// ---- the model ----------------------------------------------------------------

int GroupMembersListModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent is a line, and lines have no children.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant GroupMembersListModel::data(const QModelIndex& index, int role) const
{
    const GroupMembersItem* item = itemAt(index.row());
    if (!item)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (item->kind == GroupMembersItem::Kind::Member)
            return item->row.title(appTextsOf(nullptr));
        return item->text;
    }
    if (role == Qt::SizeHintRole)
        return QSize(0, heightOf(item->kind));
    return {};
}

// The pointer leads into items_ and holds only until the next setItems. An invalid index has row
// -1 and so gives null.
const GroupMembersItem* GroupMembersListModel::itemAt(int row) const
{
    if (row < 0 || row >= items_.size())
        return nullptr;
    return &items_[row];
}

void GroupMembersListModel::setItems(QList<GroupMembersItem> items)
{
    // The lines that keep their keys at both ends stay; the middle is
    // replaced by removing and inserting lines, so a page appended at the end
    // only inserts and a busy member only changes its own line.
    const qsizetype oldSize = items_.size();
    const qsizetype newSize = items.size();
    qsizetype prefix = 0;
    // Kind is compared as well as key, so a header keyed "members" can never match a user with
    // that id. With old keys H, a, b, c and new keys H, a, x, c, the prefix is 2 and the suffix 1,
    // so row 2 is removed and a new row 2 inserted.
    while (prefix < oldSize && prefix < newSize && items_[prefix].kind == items[prefix].kind &&
           items_[prefix].key == items[prefix].key)
        ++prefix;
    qsizetype suffix = 0;
    // Taking the prefix off both limits keeps a line from being counted twice. Going from one line
    // a to two lines a, the prefix is 1 and the suffix has to stay 0, or the old middle would come
    // out as -1.
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           items_[oldSize - 1 - suffix].kind == items[newSize - 1 - suffix].kind &&
           items_[oldSize - 1 - suffix].key == items[newSize - 1 - suffix].key)
        ++suffix;
    lastChangedRows_ = 0;
    QList<int> changed;
    for (qsizetype i = 0; i < prefix; ++i) {
        if (!items_[i].sameLook(items[i]))
            changed << static_cast<int>(i);
        // Assigned even when the look is the same, because the callbacks may be new.
        items_[i] = items[i];
    }
    const qsizetype oldMiddle = oldSize - prefix - suffix;
    const qsizetype newMiddle = newSize - prefix - suffix;
    if (oldMiddle > 0) {
        // Qt expects the last row inclusive, hence the - 1.
        beginRemoveRows({}, static_cast<int>(prefix), static_cast<int>(prefix + oldMiddle - 1));
        items_.remove(prefix, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, static_cast<int>(prefix), static_cast<int>(prefix + newMiddle - 1));
        // Blank lines make the room and are filled before endInsertRows(), when the views start to
        // read them.
        items_.insert(prefix, newMiddle, GroupMembersItem());
        for (qsizetype i = 0; i < newMiddle; ++i)
            items_[prefix + i] = items[prefix + i];
        endInsertRows();
    }
    for (qsizetype i = 0; i < suffix; ++i) {
        // With the middle replaced, items_ has its new length, so one index addresses the same
        // line in both lists.
        const qsizetype at = newSize - suffix + i;
        if (!items_[at].sameLook(items[at]))
            changed << static_cast<int>(at);
        items_[at] = items[at];
    }
    // Counts changed and inserted lines but not removed ones. Appending 20 plain members to a card
    // that has some gives 22 if nothing else changes: the 20, the former last row, which gains a
    // divider and loses its rounded end, and the header with its count.
    lastChangedRows_ = static_cast<int>(changed.size() + newMiddle);
    // Sent last, when items_ already equals the new list, so that handlers never see a
    // half-updated one.
    for (int row : std::as_const(changed))
        emit dataChanged(index(row), index(row));
}

// ---- the view -----------------------------------------------------------------

class GroupMembersListView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(GroupMembersListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const GroupMembersItem* item = view_->model_->itemAt(index.row());
        return QSize(0, item ? heightOf(item->kind) : 0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GroupMembersItem* item = view_->model_->itemAt(index.row());
        if (!item)
            return;
        const AppThemeColors& colors = themeColorsOf(view_->window());
        const AppLocalizations texts = appTextsOf(view_);
        // activateAt insets the row by the same margin to find the trailing control; the two must
        // stay equal, or taps on the dots would miss.
        const QRect line = option.rect.adjusted(kCardMargin, 0, -kCardMargin, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (item->kind) {
        case GroupMembersItem::Kind::Header:
            painter->setPen(colors.secondaryText);
            painter->setFont(appFont(13, QFont::DemiBold));
            painter->drawText(line.adjusted(4, 0, 0, -6), Qt::AlignLeft | Qt::AlignBottom, item->text);
            break;
        case GroupMembersItem::Kind::Empty:
            painter->setPen(colors.secondaryText);
            painter->setFont(appFont(15));
            painter->drawText(option.rect, Qt::AlignCenter, item->text);
            break;
        case GroupMembersItem::Kind::LoadingMore: {
            const QRectF spin(option.rect.center().x() - kLoadingMoreSpinner / 2.0,
                              option.rect.center().y() - kLoadingMoreSpinner / 2.0, kLoadingMoreSpinner,
                              kLoadingMoreSpinner);
            drawSpinnerArc(*painter, spin, 2.5, colors.primary, view_->spinners_.phase());
            break;
        }
        case GroupMembersItem::Kind::Member: {
            // Each row paints its own slice of the card: the first rounds the top, the last the
            // bottom, a single member both, and rows between join without corners.
            painter->fillPath(cardSlicePath(QRectF(line), item->firstInCard, item->lastInCard, kCardRadius),
                              colors.surface);
            item->row.paint(*painter, line, colors, texts, view_, index, view_->spinners_.phase());
            break;
        }
        }
        painter->restore();
    }

private:
    GroupMembersListView* view_;
};

GroupMembersListView::GroupMembersListView(QWidget* parent)
    : QListView(parent), model_(new GroupMembersListModel(this)), spinners_(this, [this](int row) {
          // Tells the spinner helper, by row number, whether that row needs turning; a row that no
          // longer exists answers no.
          const GroupMembersItem* item = model_->itemAt(row);
          return item && turnsSpinner(*item);
      })
{
    setObjectName(QStringLiteral("groupMembersList"));
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setUpCardListView(this);
    // All three signals are needed, since setItems may send just one of them: a busy member only
    // changes data, an appended page may only insert, and a finished one may only remove.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { spinners_.update(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { spinners_.update(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { spinners_.update(); });
}

GroupMembersListView::~GroupMembersListView() = default;

void GroupMembersListView::activateAt(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    const GroupMembersItem* item = model_->itemAt(index.row());
    if (!index.isValid() || !item || item->kind != GroupMembersItem::Kind::Member)
        return;
    // A copy, because the callback may lead to setItems, which would replace the item and the very
    // function that is running.
    const GroupMemberRow row = item->row;
    const QRect line = visualRect(index).adjusted(kCardMargin, 0, -kCardMargin, 0);
    // The dots take the tap before onTap can, so a row with both opens its actions there and runs
    // onTap elsewhere. A tap on the dots ends here even without onMore.
    if (row.trailing() == GroupMemberRow::Trailing::More && GroupMemberRow::trailingRect(line).contains(point)) {
        if (row.onMore)
            row.onMore();
        return;
    }
    row.tap();
}

void GroupMembersListView::holdAt(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    const GroupMembersItem* item = model_->itemAt(index.row());
    if (!index.isValid() || !item || item->kind != GroupMembersItem::Kind::Member)
        return;
    const GroupMemberRow row = item->row;
    row.secondGesture();
}

// A left press is not passed to QListView, so its own press handling does not start; other buttons
// keep the standard behaviour.
void GroupMembersListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    pressPoint_ = event->position().toPoint();
    held_ = false;
    pulled_ = false;
    // The timer may fire after the view is gone; the guarded pointer then reads null.
    QPointer<GroupMembersListView> self(this);
    const QPoint point = *pressPoint_;
    holdTimer_ = appClock().start(kHoldDelay, [self, point] {
        if (!self || !self->pressPoint_)
            return;
        // Set before the action runs, so the release that ends this hold does not count as a tap
        // as well. Nothing touches the view after holdAt, whose callback may do anything.
        self->held_ = true;
        self->holdAt(point);
    });
    event->accept();
}

void GroupMembersListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressPoint_) {
        QListView::mouseMoveEvent(event);
        return;
    }
    const int dy = event->position().toPoint().y() - pressPoint_->y();
    // More than 8 px up or down means a drag, so the pending hold is dropped.
    if (std::abs(dy) > 8)
        holdTimer_.reset();
    // pulled_ limits this to one refresh for each press, however far the pointer goes on, and also
    // keeps the release from acting as a tap.
    if (!pulled_ && isScrolledToTop(this) && dy >= kPullDistance) {
        pulled_ = true;
        emit refreshRequested();
    }
    event->accept();
}

void GroupMembersListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressPoint_) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    holdTimer_.reset();
    const QPoint start = *pressPoint_;
    pressPoint_.reset();
    // Manhattan length adds both directions: 5 px across and 4 px down make 9, which is no longer
    // a tap.
    const bool moved = (event->position().toPoint() - start).manhattanLength() > 8;
    if (!held_ && !pulled_ && !moved)
        activateAt(start);
    held_ = false;
    pulled_ = false;
    event->accept();
}

void GroupMembersListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Does at once what a hold does after its delay.
    holdAt(event->pos());
    event->accept();
}

void GroupMembersListView::wheelEvent(QWheelEvent* event)
{
    // Checked before QListView scrolls, so a wheel step that only brings the list to its top is
    // not yet seen as being there.
    if (wheelPulledAtTop(wheelUp_, event, isScrolledToTop(this)))
        emit refreshRequested();
    QListView::wheelEvent(event);
}

}  // namespace quillo
