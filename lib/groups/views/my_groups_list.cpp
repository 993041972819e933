/*
 * Shows the groups as one flat list in which headers, gaps, the loading line and the "no results"
 * line are rows like the groups. setItems() turns a new list into row removals, insertions and
 * change signals by comparing keys, so that kept rows stay in place. The delegate reads the same
 * items to size and paint rows, and looks at neighbouring rows to shape the cards. The view
 * handles left-button presses itself: a short one runs the group's onTap, while a pull down at the
 * top asks for a refresh, as the wheel can too.
 */
#include "lib/groups/views/my_groups_list.h"

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/contacts/views/contacts_group_row.h"
#include "lib/messages/views/painted_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QWheelEvent>

namespace quillo {
namespace {

constexpr int kHeaderHeight = 40;
constexpr int kGapHeight = 12;
constexpr int kLoadingMoreHeight = 48;
constexpr int kLoadingMoreSpinner = 22;
constexpr int kNoResultsHeight = 120;
constexpr int kCardRadius = 14;

// Used by both the model's size hint and the delegate's, so the two agree. The switch has no
// default, which lets a compiler warn about a new kind; the last return only serves values outside
// the enum.
int heightOf(MyGroupsItem::Kind kind)
{
    switch (kind) {
    case MyGroupsItem::Kind::Header: return kHeaderHeight;
    case MyGroupsItem::Kind::Group: return ContactsGroupRow::kHeight;
    case MyGroupsItem::Kind::Gap: return kGapHeight;
    case MyGroupsItem::Kind::LoadingMore: return kLoadingMoreHeight;
    case MyGroupsItem::Kind::NoResults: return kNoResultsHeight;
    }
    return ContactsGroupRow::kHeight;
}

}  // namespace

// Decides whether a kept row needs a repaint. onTap is left out because std::function objects
// can't be compared with each other; setItems() stores the new one anyway.
bool MyGroupsItem::sameLook(const MyGroupsItem& other) const
{
    return kind == other.kind && key == other.key && text == other.text && index == other.index &&
           inCreatedSection == other.inCreatedSection && row.group == other.row.group &&
           row.memberCount == other.row.memberCount && row.createdByMe == other.row.createdByMe;
}

// ---- the model ----------------------------------------------------------------

int MyGroupsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant MyGroupsListModel::data(const QModelIndex& index, int role) const
{
    // A Group item must carry a group, since its name is read below without a null check.
    const MyGroupsItem* item = itemAt(index.row());
    if (!item)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return item->kind == MyGroupsItem::Kind::Group ? item->row.group->name : item->text;
    if (role == Qt::SizeHintRole)
        return QSize(0, heightOf(item->kind));
    return {};
}

const MyGroupsItem* MyGroupsListModel::itemAt(int row) const
{
    // Out-of-range rows give null, including the -1 of an invalid index, so callers may ask for
    // the row before the first or after the last. The pointer goes into items_ and holds only
    // until the next setItems().
    if (row < 0 || row >= items_.size())
        return nullptr;
    return &items_[row];
}

void MyGroupsListModel::setItems(QList<MyGroupsItem> items)
{
    // These counts cover one call. A line that moves counts in both, as it is removed and inserted
    // again.
    lastInserted_ = 0;
    lastRemoved_ = 0;
    QSet<QString> wanted;
    for (const MyGroupsItem& item : items)
        wanted.insert(item.key);
    // The lines whose keys went, from the end so that the rows stay valid.
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        if (wanted.contains(items_[i].key))
            continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        items_.removeAt(i);
        endRemoveRows();
        ++lastRemoved_;
    }
    QSet<QString> present;
    for (const MyGroupsItem& item : std::as_const(items_))
        present.insert(item.key);
    // Walk the new lines: a kept line in place stays, a new one is inserted,
    // and a kept line out of order goes (it comes back where it now stands).
    QList<int> changed;
    // Rows before this position already match the new list. Keys must be unique within a list, as
    // rows are matched by key alone. From a, b, c to c, a, b: a and b are removed until c stands
    // at row 0, then a and b are inserted after it, making two removals and two insertions.
    qsizetype at = 0;
    while (at < items.size()) {
        const MyGroupsItem& next = items[at];
        if (at < items_.size() && items_[at].key == next.key) {
            // Compared before the old item is overwritten. The overwrite happens even when the
            // look is the same, so that a new onTap takes effect without a repaint.
            if (!items_[at].sameLook(next))
                changed << static_cast<int>(at);
            items_[at] = next;
            ++at;
            continue;
        }
        if (present.contains(next.key)) {
            beginRemoveRows({}, static_cast<int>(at), static_cast<int>(at));
            // Forgetting the key makes this line count as new when the walk reaches its place, so
            // it is inserted there.
            present.remove(items_[at].key);
            items_.removeAt(at);
            endRemoveRows();
            ++lastRemoved_;
            continue;
        }
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
        items_.insert(at, next);
        endInsertRows();
        ++lastInserted_;
        ++at;
    }
    if (items_.size() > items.size()) {
        beginRemoveRows({}, static_cast<int>(items.size()), static_cast<int>(items_.size() - 1));
        lastRemoved_ += static_cast<int>(items_.size() - items.size());
        items_.resize(items.size());
        endRemoveRows();
    }
    // Sent once the rows are final. The noted rows are still right, because each later insertion
    // or removal happened below them.
    for (int row : std::as_const(changed))
        emit dataChanged(index(row), index(row));
}

// ---- the view -----------------------------------------------------------------

class MyGroupsListView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(MyGroupsListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const MyGroupsItem* item = view_->model_->itemAt(index.row());
        return QSize(0, item ? heightOf(item->kind) : 0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MyGroupsItem* item = view_->model_->itemAt(index.row());
        if (!item)
            return;
        const AppThemeColors& colors = themeColorsOf(view_->window());
        const QRect line = option.rect.adjusted(kMargin, 0, -kMargin, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (item->kind) {
        case MyGroupsItem::Kind::Header:
            painter->setPen(colors.secondaryText);
            painter->setFont(appFont(13, QFont::DemiBold));
            // Keeps the text 4 px in from the card's edge and 8 px above the row's bottom, nearer
            // to the card below than to what stands above.
            painter->drawText(line.adjusted(4, 0, 0, -8), Qt::AlignLeft | Qt::AlignBottom, item->text);
            break;
        case MyGroupsItem::Kind::Gap: break;
        case MyGroupsItem::Kind::NoResults:
            painter->setPen(colors.secondaryText);
            painter->setFont(appFont(15));
            painter->drawText(option.rect, Qt::AlignCenter, item->text);
            break;
        case MyGroupsItem::Kind::LoadingMore: {
            const QRectF spin(option.rect.center().x() - kLoadingMoreSpinner / 2.0,
                              option.rect.center().y() - kLoadingMoreSpinner / 2.0, kLoadingMoreSpinner,
                              kLoadingMoreSpinner);
            drawSpinnerArc(*painter, spin, 2.5, colors.primary, view_->spinners_.phase());
            break;
        }
        case MyGroupsItem::Kind::Group: {
            const MyGroupsListModel* model = view_->model_;
            const MyGroupsItem* before = model->itemAt(index.row() - 1);
            const MyGroupsItem* after = model->itemAt(index.row() + 1);
            // Neighbouring group rows form one card, so only its outer rows get round corners. For
            // Header, Group, Group, Gap, the first group is rounded at the top and the second at
            // the bottom; a lone group is both first and last.
            const bool first = !before || before->kind != MyGroupsItem::Kind::Group;
            const bool last = !after || after->kind != MyGroupsItem::Kind::Group;
            painter->fillPath(cardSlicePath(QRectF(line), first, last, kCardRadius), colors.surface);
            if (!last) {
                painter->setPen(QPen(colors.line, 1));
                const int y = line.bottom();
                // The divider starts where the text does, past the 16 px inset, the avatar and a
                // 12 px gap. The last row of a card has none.
                painter->drawLine(line.left() + 16 + ContactsGroupRow::kAvatarSize + 12, y, line.right(), y);
            }
            ContactsGroupEntry entry;
            entry.group = item->row.group;
            entry.memberCount = item->row.memberCount;
            entry.owned = item->row.createdByMe;
            // The window's palette: the list's own is see-through.
            ContactsGroupRow::paint(*painter, line, entry, item->index, !item->inCreatedSection, view_->window(),
                                    view_->pictureOf(item->row.group));
            break;
        }
        }
        painter->restore();
    }

private:
    MyGroupsListView* view_;
};

MyGroupsListView::MyGroupsListView(QWidget* parent)
    : QListView(parent), model_(new MyGroupsListModel(this)), spinners_(this, [this](int row) {
          // Tells the spinner helper which rows are animated; a row that no longer exists counts
          // as not animated.
          const MyGroupsItem* item = model_->itemAt(row);
          return item && item->kind == MyGroupsItem::Kind::LoadingMore;
      })
{
    setObjectName(QStringLiteral("myGroupsList"));
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setUpCardListView(this);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The loading line comes and goes with the rows, so the spinners are checked again after each
    // insertion or removal.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { spinners_.update(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { spinners_.update(); });
}

MyGroupsListView::~MyGroupsListView() = default;

// Called while painting, so it doesn't wait: a picture that isn't ready gives an empty pixmap, and
// its callback repaints the viewport later. Rows with the same trimmed URL share one picture.
QPixmap MyGroupsListView::pictureOf(const GroupConversation& group) const
{
    const QString url = group->avatarUrl.trimmed();
    if (url.isEmpty())
        return {};
    // operator[] adds an empty entry for a new URL, and the reference lets the code below fill it,
    // so later paints find the picture and don't start another.
    std::shared_ptr<PaintedPicture>& picture = pictures_[url];
    if (!picture) {
        AttachmentImageInputs inputs;
        inputs.url = url;
        // Twice the avatar's size, which keeps the picture sharp on a screen with a pixel ratio of
        // 2.
        inputs.decodeWidth = 2 * ContactsGroupRow::kAvatarSize;
        QPointer<QWidget> port(viewport());
        picture = std::make_shared<PaintedPicture>(inputs, true, [port] {
            if (port)
                port->update();
        });
    }
    if (picture->state() != PaintedPicture::State::Shown)
        return {};
    return picture->pixmap();
}

void MyGroupsListView::activateAt(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    const MyGroupsItem* item = model_->itemAt(index.row());
    if (!index.isValid() || !item || item->kind != MyGroupsItem::Kind::Group || !item->onTap)
        return;
    // A copy: the tap may change the list.
    const std::function<void()> tap = item->onTap;
    tap();
}

void MyGroupsListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // A set pressPoint_ marks a left press in progress. The base class doesn't see that press, so
    // its own selection handling doesn't start.
    pressPoint_ = event->position().toPoint();
    pulled_ = false;
    event->accept();
}

void MyGroupsListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressPoint_) {
        QListView::mouseMoveEvent(event);
        return;
    }
    const int dy = event->position().toPoint().y() - pressPoint_->y();
    // pulled_ limits a press to one refresh, however far the pointer goes on. Only downward
    // movement counts, measured from the press point.
    if (!pulled_ && isScrolledToTop(this) && dy >= kPullDistance) {
        pulled_ = true;
        emit refreshRequested();
    }
    event->accept();
}

void MyGroupsListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressPoint_) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // The press state is copied and cleared before activateAt(), because the tap's callback may
    // run any code, including code that changes this list.
    const QPoint start = *pressPoint_;
    pressPoint_.reset();
    // Horizontal and vertical movement are added up: 4 and 4 px make 8 and still a tap, 5 and 4
    // make 9 and don't. A pull that returns to its start isn't a tap either, thanks to pulled.
    const bool moved = (event->position().toPoint() - start).manhattanLength() > 8;
    const bool pulled = pulled_;
    pulled_ = false;
    event->accept();
    if (!pulled && !moved)
        activateAt(start);
}

void MyGroupsListView::wheelEvent(QWheelEvent* event)
{
    // Tested before the base class scrolls, so "at the top" means the position before this event.
    // The event is passed on in either case.
    if (wheelPulledAtTop(wheelUp_, event, isScrolledToTop(this)))
        emit refreshRequested();
    QListView::wheelEvent(event);
}

}  // namespace quillo
