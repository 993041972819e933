/*
 * Shows mention candidates as a flat list: an optional everyone row, then the members and perhaps
 * a footer, or a single status row in their place. rebuild() derives all rows from the member
 * source, the config and the language, and runs when one of these changes. The model keeps the
 * unchanged head of the list, the delegate paints plain rows, and spinner and error rows carry a
 * widget. Clicks enter through an event filter on the viewport and end in the config's callbacks;
 * scrolling near the end asks the source for more.
 */
#include "lib/screens/chats/chat/mention_picker_view.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/base/detached_task.h"
#include "lib/screens/chats/chat/mention_member_list.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace quillo {

namespace {

// The row heights serve twice: the delegate reports them to the list and rebuild() adds them up
// for the picker's own height, both through Row::height.
constexpr int kRowHeight = 56;
constexpr int kErrorHeight = 72;
constexpr int kFooterHeight = 40;
constexpr int kFooterErrorHeight = 56;
constexpr int kAvatarSize = 36;
constexpr int kSidePad = 16;
constexpr int kListPad = 8;
// In pixels of scroll range, which holds because the list scrolls per pixel and not per item.
constexpr int kNearEnd = 80;
constexpr qreal kDimmedOpacity = 0.45;
const QColor kAccent(0x17, 0x7E, 0xFE);

// Loading, Error and Empty stand in for the members while there are none; the two footer kinds
// follow a list that has some. Only Everyone and Member react to a click on the row itself.
enum class RowKind { Everyone, Member, Loading, Error, Empty, FooterLoading, FooterError };

// One line of the list, whatever its kind. title holds the name, the empty notice or the error
// message and is blank for spinners; member is filled for Member rows only. key names the row for
// rowOf().
struct Row {
    RowKind kind = RowKind::Member;
    QString key;
    QString title;
    QString trailing;
    UserSummary member;
    bool enabled = true;
    int height = kRowHeight;
};

QString firstInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    // A blank name still gets a sign in its circle; "  anna" gives "A".
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A whole character, also outside the basic plane.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

}  // namespace

int mentionPickerMaxHeight(int windowHeight, int bottomInset)
{
    const double available = std::max(0, windowHeight - bottomInset);
    // A window of 800 with an inset of 300 gives 500 * 0.42 = 210. One of 1000 without inset would
    // give 420 and is cut to 280; an inset larger than the window ends at 56, the height of one
    // row.
    const int height = static_cast<int>(std::floor(available * 0.42));
    return std::clamp(height, 56, 280);
}

// Holds the rows by value. The two roles expose title and key; the delegate and the view read
// whole rows through rowAt() instead.
class MentionPickerModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows_.size())
            return {};
        if (role == Qt::DisplayRole)
            return rows_.at(index.row()).title;
        if (role == Qt::UserRole)
            return rows_.at(index.row()).key;
        return {};
    }

    // Keeps the rows both lists share at their start and replaces the rest,
    // so that a new page or a changed footer leaves the scroll position
    // alone. Answers the first replaced row.
    int setRows(QList<Row> rows)
    {
        // From [all, a, b, footer] to [all, a, b, c, d] the first three match; the footer is
        // removed, c and d are inserted and the answer is 3.
        int same = 0;
        while (same < rows_.size() && same < rows.size() && sameRow(rows_.at(same), rows.at(same)))
            ++same;
        // Removed before the new rows go in, each step inside its begin and end calls, so the view
        // can follow the row numbers and let go of the widgets on rows that leave.
        if (same < rows_.size()) {
            beginRemoveRows({}, same, int(rows_.size()) - 1);
            rows_.erase(rows_.begin() + same, rows_.end());
            endRemoveRows();
        }
        if (same < rows.size()) {
            beginInsertRows({}, same, int(rows.size()) - 1);
            rows_.append(rows.mid(same));
            endInsertRows();
        }
        return same;
    }
    const QList<Row>& rows() const { return rows_; }
    // The pointer leads into rows_ and holds only until the next setRows().
    const Row* rowAt(int index) const
    {
        if (index < 0 || index >= rows_.size())
            return nullptr;
        return &rows_.at(index);
    }

private:
    // Compares every field of Row. A field added there belongs here too, or a change in it alone
    // would leave the old row on display. Since titles count, a new language replaces the rows as
    // well.
    static bool sameRow(const Row& a, const Row& b)
    {
        return a.kind == b.kind && a.key == b.key && a.title == b.title && a.trailing == b.trailing &&
               a.enabled == b.enabled && a.height == b.height && a.member == b.member;
    }

    QList<Row> rows_;
};

namespace {

// Paints the everyone and member rows and the "No results found" line; the
// spinner and error rows hold a widget of their own.
class MentionRowDelegate : public QStyledItemDelegate {
public:
    MentionRowDelegate(MentionPickerModel* model, QListView* view)
        : QStyledItemDelegate(view), model_(model), view_(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const Row* row = model_->rowAt(index.row());
        // Only the height matters, as rows of a one-column list span the viewport. An unknown
        // index takes no room.
        return QSize(200, row ? row->height : 0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Row* row = model_->rowAt(index.row());
        if (!row)
            return;
        const AppThemeColors& colors = themeColorsOf(view_);
        // Opacity, font and pen set for one row must not reach the next, since the view paints its
        // rows with a shared painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect;
        if (row->kind == RowKind::Empty) {
            painter->setFont(appFont(14));
            painter->setPen(colors.secondaryText);
            painter->drawText(box, Qt::AlignCenter, row->title);
        } else if (row->kind == RowKind::Everyone || row->kind == RowKind::Member) {
            // The opacity covers all that follows, avatar included. A disabled row gets no hover
            // fill, being caught by the first branch.
            if (!row->enabled)
                painter->setOpacity(kDimmedOpacity);
            else if (option.state & QStyle::State_MouseOver)
                painter->fillRect(box, colors.searchFill);
            const QRectF avatar(box.left() + kSidePad, box.top() + (box.height() - kAvatarSize) / 2.0, kAvatarSize,
                                kAvatarSize);
            paintLead(*painter, *row, avatar, index);
            const QFont titleFont = appFont(15, QFont::Medium);
            const QFont trailingFont = appFont(14);
            // The trailing text is measured first and the title gets what is left: a count 30 wide
            // moves the title's right end 38 pixels in. The title starts 16 + 36 + 12 = 64 pixels
            // from the left.
            int right = box.right() - kSidePad;
            if (!row->trailing.isEmpty()) {
                const int width = QFontMetrics(trailingFont).horizontalAdvance(row->trailing);
                painter->setFont(trailingFont);
                painter->setPen(colors.secondaryText);
                painter->drawText(QRect(right - width, box.top(), width, box.height()), Qt::AlignVCenter,
                                  row->trailing);
                right -= width + 8;
            }
            const int left = static_cast<int>(avatar.right()) + 12;
            paintTitle(*painter, row->title, titleFont, QRect(left, box.top(), std::max(0, right - left), box.height()),
                       view_->palette().color(QPalette::WindowText));
        }
        painter->restore();
    }

private:
    // At most two lines, the second cut with an ellipsis.
    static void paintTitle(QPainter& painter, const QString& title, const QFont& font, const QRect& box,
                           const QColor& color)
    {
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetrics metrics(font);
        QStringList lines;
        QString rest = title;
        // Wraps by characters, not words, taking the longest start that fits. fit stops at 1, so
        // the loop moves on even in a box of no width.
        while (!rest.isEmpty() && lines.size() < 2) {
            int fit = rest.size();
            while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > box.width())
                --fit;
            // Ten equal characters with room for four give a first line of four; the other six do
            // not fit the second, which is therefore elided.
            if (lines.size() == 1 && fit < rest.size()) {
                lines.append(metrics.elidedText(rest, Qt::ElideRight, box.width()));
                rest.clear();
                break;
            }
            lines.append(rest.left(fit));
            rest = rest.mid(fit);
        }
        const int lineHeight = metrics.lineSpacing();
        // Centres the block of one or two lines as a whole in the row's height.
        int y = box.top() + (box.height() - lineHeight * static_cast<int>(lines.size())) / 2;
        for (const QString& line : lines) {
            painter.drawText(QRect(box.left(), y, box.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

    void paintLead(QPainter& painter, const Row& row, const QRectF& box, const QModelIndex& index) const
    {
        painter.setPen(Qt::NoPen);
        if (row.kind == RowKind::Everyone) {
            painter.setBrush(kAccent);
            painter.drawEllipse(box);
            painter.setPen(Qt::white);
            painter.setFont(appFont(17, QFont::Bold));
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("@"));
            return;
        }
        // The picture when it is ready; the accent initial while it loads or when there is none.
        RowAvatar avatar;
        avatar.name = row.title;
        avatar.avatarUrl = row.member->avatarUrl;
        avatar.deleted = row.member->deleted;
        // A false answer means nothing was drawn here, and the initial on a pale accent circle
        // takes the place.
        if (RowAvatarPainter::instance().paintPicture(painter, box, avatar, view_, index))
            return;
        QColor tint = kAccent;
        tint.setAlphaF(0.15);
        painter.setBrush(tint);
        painter.drawEllipse(box);
        painter.setPen(kAccent);
        painter.setFont(appFont(15, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, firstInitial(row.title));
    }

    MentionPickerModel* model_;
    QListView* view_;
};

}  // namespace

MentionPickerView::MentionPickerView(MentionMemberList* source, MentionPickerConfig config, QWidget* parent)
    : QWidget(parent), source_(source), config_(std::move(config))
{
    setObjectName(QStringLiteral("group-mention-picker"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    // rebuild() counts this padding as 2 * kListPad in the height; the two must change together.
    column->setContentsMargins(0, kListPad, 0, kListPad);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("mentionPickerList"));
    list_->setFrameShape(QFrame::NoFrame);
    // Rows are 40 to 72 pixels high, so the list may not take the first one's height for all.
    list_->setUniformItemSizes(false);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the viewport follow the pointer with no button pressed, which the hover fill needs.
    list_->setMouseTracking(true);
    list_->setSpacing(0);
    // With both backgrounds off, the surface painted by paintEvent() shows through behind the
    // rows.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    model_ = new MentionPickerModel(this);
    list_->setModel(model_);
    list_->setItemDelegate(new MentionRowDelegate(model_, list_));
    list_->viewport()->installEventFilter(this);
    column->addWidget(list_);
    // Only a scroll asks for more: before its rows are laid out the list
    // would seem to be at its end.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
    if (source_)
        connect(source_, &MentionMemberList::changed, this, &MentionPickerView::rebuild);
    new TextsWatcher(this, [this] { rebuild(); });
    // Gives the picker its first rows and height without waiting for a notice. A null source also
    // works: it leaves the everyone row, if allowed, and the empty notice.
    rebuild();
}

MentionPickerView::~MentionPickerView() = default;

void MentionPickerView::setConfig(MentionPickerConfig config)
{
    // Rebuilding is needed since the rows store what canMention answered when they were made.
    config_ = std::move(config);
    rebuild();
}

// This and the three texts below repeat wordings that rebuild() spells out for the widget's own
// language, so a new wording has to go into both places.
QString MentionPickerView::everyoneTitle()
{
    return currentAppTexts().pick("所有人", "Everyone");
}

QString MentionPickerView::noResultsText()
{
    return currentAppTexts().pick("未找到结果", "No results found");
}

QString MentionPickerView::loadFailedText()
{
    return currentAppTexts().pick("群成员加载失败。", "Couldn't load group members.");
}

QString MentionPickerView::retryText()
{
    return currentAppTexts().pick("重试", "Retry");
}

void MentionPickerView::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    QList<Row> rows;
    if (config_.mayMentionEveryone) {
        Row everyone;
        everyone.kind = RowKind::Everyone;
        everyone.key = QStringLiteral("mention-row-all");
        everyone.title = texts.pick("所有人", "Everyone");
        // The source's total goes before the configured count once it is at least 1. If neither
        // reaches 1, the row shows no number.
        qint64 count = config_.memberCount;
        if (source_ && source_->total() >= 1)
            count = source_->total();
        if (count >= 1)
            everyone.trailing = QStringLiteral("(") + QString::number(count) + QStringLiteral(")");
        rows.append(everyone);
    }
    const bool loading = source_ && source_->loading();
    const bool loadingMore = source_ && source_->loadingMore();
    const bool failed = source_ && source_->error().has_value();
    const QList<UserSummary> members = source_ ? source_->members() : QList<UserSummary>();
    // The everyone row does not count here: it can stand above a spinner, an error or the empty
    // notice. Loading goes before failure, and emptiness is claimed only when neither applies.
    if (members.isEmpty()) {
        Row status;
        if (loading) {
            status.kind = RowKind::Loading;
            status.key = QStringLiteral("status");
        } else if (failed) {
            status.kind = RowKind::Error;
            status.key = QStringLiteral("error");
            status.height = kErrorHeight;
        } else {
            status.kind = RowKind::Empty;
            // Shares its key with the loading row, so rowOf("status") finds either; the differing
            // kind still makes the model replace one by the other.
            status.key = QStringLiteral("status");
            status.title = texts.pick("未找到结果", "No results found");
        }
        rows.append(status);
    } else {
        for (const UserSummary& member : members) {
            Row row;
            row.kind = RowKind::Member;
            row.key = QStringLiteral("mention-row-") + member->id;
            row.title = userDisplayName(member, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English);
            row.member = member;
            // Without a canMention callback every member can be chosen.
            row.enabled = !config_.canMention || config_.canMention(member->id);
            rows.append(row);
        }
        // The members stay listed while a further page loads or after it failed; only the footer
        // tells which.
        if (loadingMore) {
            Row footer;
            footer.kind = RowKind::FooterLoading;
            footer.key = QStringLiteral("footer-loading");
            footer.height = kFooterHeight;
            rows.append(footer);
        } else if (failed) {
            Row footer;
            footer.kind = RowKind::FooterError;
            footer.key = QStringLiteral("footer-error");
            footer.height = kFooterErrorHeight;
            rows.append(footer);
        }
    }
    // Filled in before setRows(), because the title takes part in the comparison: another message
    // then replaces the row and with it the label.
    for (Row& row : rows) {
        if (row.kind == RowKind::Error || row.kind == RowKind::FooterError) {
            ErrorMessageOptions options;
            options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
            row.title = errorMessageOf(source_ ? source_->error() : std::nullopt,
                                       texts.pick("群成员加载失败。", "Couldn't load group members."), options)
                            .value_or(QString());
        }
    }
    const int kept = model_->setRows(rows);

    // The spinner and error rows hold real widgets: a turning spinner and a
    // Retry button.
    for (int i = kept; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        if (row.kind != RowKind::Loading && row.kind != RowKind::FooterLoading && row.kind != RowKind::Error &&
            row.kind != RowKind::FooterError)
            continue;
        // Made without a parent because setIndexWidget() below hands it to the list, which then
        // owns it.
        auto* holder = new QWidget();
        holder->setFixedHeight(row.height);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(kSidePad, 0, kSidePad, 0);
        if (row.kind == RowKind::Loading || row.kind == RowKind::FooterLoading) {
            const int size = row.kind == RowKind::Loading ? 20 : 18;
            auto* spinner = new ActivitySpinner(size, 2, holder);
            spinner->setObjectName(QStringLiteral("mentionPickerSpinner"));
            spinner->setFixedSize(size, size);
            layout->addStretch();
            layout->addWidget(spinner);
            layout->addStretch();
        } else {
            if (!row.title.isEmpty()) {
                auto* text = new QLabel(row.title, holder);
                text->setObjectName(QStringLiteral("mentionPickerErrorText"));
                text->setWordWrap(true);
                text->setFont(appFont(14));
                layout->addWidget(text, 1);
            } else {
                // Keeps the button at the right edge when there is no message to fill the row.
                layout->addStretch();
            }
            auto* retry = new QPushButton(texts.pick("重试", "Retry"), holder);
            retry->setObjectName(QStringLiteral("mentionPickerRetry"));
            retry->setCursor(Qt::PointingHandCursor);
            retry->setFlat(true);
            retry->setFont(appFont(14, QFont::DemiBold));
            // Copied into the handler, as row is gone once this loop ends. An error in place of
            // the members reloads the first page; a footer error continues from the cursor that
            // the source kept.
            const bool first = row.kind == RowKind::Error;
            connect(retry, &QPushButton::clicked, this, [this, first] {
                if (!source_)
                    return;
                if (first)
                    startDetached(source_->loadMembersPage(true), QStringLiteral("MentionPickerView"),
                                  QStringLiteral("loadMembersPage"));
                else
                    startDetached(source_->loadMoreIfNeeded(), QStringLiteral("MentionPickerView"),
                                  QStringLiteral("loadMoreIfNeeded"));
            });
            layout->addWidget(retry);
        }
        list_->setIndexWidget(model_->index(i), holder);
    }

    // Everyone and three members make 16 + 4 * 56 = 240. With a maximum of 210 the picker takes
    // 210 and the list scrolls.
    int content = 2 * kListPad;
    for (const Row& row : rows)
        content += row.height;
    setFixedHeight(std::min(content, config_.maxHeight));
    updateGeometry();
}

QSize MentionPickerView::sizeHint() const
{
    // Reports the height rebuild() has fixed, so a layout does not go by the list's own preferred
    // height.
    return QSize(QWidget::sizeHint().width(), height());
}

void MentionPickerView::checkNearEnd()
{
    if (!source_ || !list_->isVisible())
        return;
    QScrollBar* bar = list_->verticalScrollBar();
    // With a maximum of 400 and a value of 330, 70 pixels remain, which is under the 80 that
    // trigger a load.
    const int remaining = std::max(0, bar->maximum() - bar->value());
    // An error blocks loading by scroll, so a failing page is not requested again at each
    // movement; Retry remains the way on.
    if (remaining < kNearEnd && source_->nextCursor() && !source_->nextCursor()->isEmpty() && !source_->loading() &&
        !source_->loadingMore() && !source_->error())
        startDetached(source_->loadMoreIfNeeded(), QStringLiteral("MentionPickerView"),
                      QStringLiteral("loadMoreIfNeeded"));
}

int MentionPickerView::rowCount() const
{
    return model_->rowCount();
}

// Describes a row without exposing the private Row type; an index outside the list gives the
// default values.
MentionPickerRowInfo MentionPickerView::row(int index) const
{
    MentionPickerRowInfo info;
    const Row* row = model_->rowAt(index);
    if (!row)
        return info;
    info.key = row->key;
    info.title = row->title;
    info.trailing = row->trailing;
    info.enabled = row->enabled;
    info.spinner = row->kind == RowKind::Loading || row->kind == RowKind::FooterLoading;
    info.height = row->height;
    return info;
}

int MentionPickerView::rowOf(const QString& key) const
{
    const QList<Row>& rows = model_->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).key == key)
            return i;
    }
    return -1;
}

QRect MentionPickerView::rowRect(int index) const
{
    // visualRect() answers in viewport coordinates, which differ from the picker's by the padding
    // and the scroll position. A row scrolled away can thus lie outside the picker's bounds.
    const QRect inViewport = list_->visualRect(model_->index(index));
    return QRect(list_->viewport()->mapTo(this, inViewport.topLeft()), inViewport.size());
}

QRect MentionPickerView::retryRect(int index) const
{
    // Painted rows carry no widget, and a spinner's holder has no Retry button; both give a null
    // rectangle.
    QWidget* holder = list_->indexWidget(model_->index(index));
    if (!holder)
        return {};
    auto* retry = holder->findChild<QPushButton*>(QStringLiteral("mentionPickerRetry"));
    if (!retry)
        return {};
    return QRect(retry->mapTo(this, QPoint(0, 0)), retry->size());
}

void MentionPickerView::activateRow(int index)
{
    const Row* row = model_->rowAt(index);
    if (!row)
        return;
    if (row->kind == RowKind::Everyone) {
        // Called through a copy, since the callback may lead to setConfig(), which would replace
        // the function while it runs.
        const std::function<void()> callback = config_.onEveryone;
        if (callback)
            callback();
    } else if (row->kind == RowKind::Member && row->enabled) {
        const std::function<void(const UserSummary&)> callback = config_.onMember;
        // Copied for the same reason: a rebuild during the callback replaces rows, and the pointer
        // into the model would dangle.
        const UserSummary member = row->member;
        if (callback)
            callback(member);
    } else if (row->kind == RowKind::Error || row->kind == RowKind::FooterError) {
        // Presses the real button, so this path and a mouse click share the handler connected in
        // rebuild().
        QWidget* holder = list_->indexWidget(model_->index(index));
        if (auto* retry = holder ? holder->findChild<QPushButton*>(QStringLiteral("mentionPickerRetry")) : nullptr)
            retry->click();
    }
}

void MentionPickerView::onClicked(const QPoint& at)
{
    const QModelIndex index = list_->indexAt(at);
    if (!index.isValid())
        return;
    const Row* row = model_->rowAt(index.row());
    // Leaves error rows out, as activateRow() would press Retry for a click anywhere beside the
    // button. Disabled members get through and are turned away there.
    if (!row || (row->kind != RowKind::Everyone && row->kind != RowKind::Member))
        return;
    activateRow(index.row());
}

bool MentionPickerView::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events of a list go to its viewport, in whose coordinates onClicked() looks up the
    // row. The event is only observed and passed on, so the list still handles it.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            onClicked(mouse->position().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

void MentionPickerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    // The top line falls into the padding above the list, so no row covers it while scrolling.
    painter.fillRect(QRect(0, 0, width(), 1), colors.line);
}

}  // namespace quillo
