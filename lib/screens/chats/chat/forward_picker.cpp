/*
 * Runs the page on which the user picks chats to forward a message to, adds an optional note and
 * sends or cancels. The given chats and the search text are turned into a flat list of items,
 * which a model holds and a delegate paints as captions and rounded cards. Clicks on rows change
 * two sets of selected ids on the page, which the model reads back for the check marks, so
 * filtering or rebuilding the rows leaves the selection alone. Sending and closing both end in one
 * close action that runs at most once. The coroutine at the end pushes the page, waits for it to
 * be popped and unpacks the value it left.
 */
#include "lib/screens/chats/chat/forward_picker.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/components/row_avatar_painter.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Fixed for light and dark themes alike, unlike the other colours of the page, which mostly come
// from the theme: the preview's arrow and heading, the filled marks and the send disc share it.
const QColor kAccent(0x17, 0x7E, 0xFE);
constexpr int kRowHeight = 68;
constexpr int kMarkSize = 24;
constexpr int kSidePad = 16;
constexpr int kCardRadius = 14;
// Extra space above the first and below the last chat of a card. The delegate's sizeHint adds it
// to the row and paintChat shifts the content by it, so the two have to change together.
constexpr int kCardPad = 4;
constexpr int kCaptionHeight = 36;
constexpr int kNoResultsHeight = 96;

// The forward arrow of the preview card: a bent shaft and its head.
void drawForwardSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF s = symbolSquare(box);
    const qreal u = s.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the symbol but never drops under 1.5: a square 18 wide gives 1.8,
    // while one 10 wide would give 1.0 and is held at 1.5.
    painter.setPen(roundStrokePen(color, std::max(1.5, u * 0.1)));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shaft;
    shaft.moveTo(s.left() + u * 0.12, s.top() + u * 0.85);
    shaft.cubicTo(s.left() + u * 0.12, s.top() + u * 0.5, s.left() + u * 0.35, s.top() + u * 0.42, s.left() + u * 0.86,
                  s.top() + u * 0.42);
    painter.drawPath(shaft);
    QPainterPath head;
    // The middle point of the head, at 0.86 and 0.42 of the square, is also where the shaft ends.
    // Moving one without the other tears the arrow apart.
    head.moveTo(s.left() + u * 0.6, s.top() + u * 0.16);
    head.lineTo(s.left() + u * 0.86, s.top() + u * 0.42);
    head.lineTo(s.left() + u * 0.6, s.top() + u * 0.68);
    painter.drawPath(head);
    painter.restore();
}

// A paper plane pointing right.
void drawSendSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF s = symbolSquare(box);
    const qreal u = s.width();
    QPainterPath plane;
    plane.moveTo(s.left() + u * 0.08, s.top() + u * 0.12);
    plane.lineTo(s.left() + u * 0.94, s.top() + u * 0.5);
    plane.lineTo(s.left() + u * 0.08, s.top() + u * 0.88);
    // From here the outline runs back inside the body: in to 0.56 and out again at 0.44. This cuts
    // a narrow wedge into the tail, which makes the filled shape read as a folded plane instead of
    // a plain triangle.
    plane.lineTo(s.left() + u * 0.2, s.top() + u * 0.56);
    plane.lineTo(s.left() + u * 0.56, s.top() + u * 0.5);
    plane.lineTo(s.left() + u * 0.2, s.top() + u * 0.44);
    plane.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(plane);
    painter.restore();
}

// The preview's arrow.
class ForwardArrow : public QWidget {
public:
    explicit ForwardArrow(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawForwardSymbol(painter, rect(), kAccent);
    }
};

}  // namespace

// Plain text wrapped to the width and cut after `maxLines` lines, the last
// shown line ending in an ellipsis when text is left over.
class ForwardPicker::ClampedText : public QWidget {
public:
    // None: the palette's text colour.
    ClampedText(int maxLines, QFont font, std::optional<QColor> color, QWidget* parent)
        : QWidget(parent), maxLines_(maxLines), color_(std::move(color))
    {
        setFont(font);
        // Layouts ask a widget for heightForWidth when its size policy says so; without the flag
        // the preview would keep the height worked out for the nominal width of 200 in sizeHint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString& text)
    {
        text_ = text;
        // The number of lines may differ for the new text, so the layout has to ask for the height
        // again; update alone would repaint in the old space.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    // The lines shown at a width, the last one elided when needed.
    QStringList linesAt(int width) const
    {
        QStringList lines;
        if (text_.isEmpty() || width <= 0)
            return lines;
        // QTextLayout breaks lines at the line separator, not at a newline. The replacement is one
        // character for one, so positions in the flat text match those in the original.
        QString flat = text_;
        flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(flat, font());
        layout.beginLayout();
        while (lines.size() < maxLines_) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            const QString part = flat.mid(line.textStart(), line.textLength());
            // True on the last permitted line when characters remain after it. With maxLines_ at 4
            // the test can first pass when three lines are already stored; earlier lines take the
            // other branch.
            if (lines.size() + 1 == maxLines_ && line.textStart() + line.textLength() < flat.size()) {
                // Takes everything from the start of this line to the end of the text, not just
                // the part that fitted, so that elidedText sees an overflow and adds its ellipsis.
                // Separators become spaces because the result is drawn as a single line. If the
                // joined rest happens to fit, it is shown whole.
                const QString rest = flat.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
                lines.append(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
            } else {
                // Trimming removes the space or line separator on which the line was broken, and
                // also any indent at its start.
                lines.append(part.trimmed());
            }
        }
        layout.endLayout();
        return lines;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Counts the same lines that paintEvent draws and uses the same line spacing, so the
        // reserved height and the painted text agree. Three lines at a spacing of 18 give 54; an
        // empty text gives 0 and takes no height.
        return static_cast<int>(linesAt(width).size()) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The palette is read at paint time, so a text without a colour of its own follows a
        // change of theme with no further call.
        painter.setPen(color_.value_or(palette().color(QPalette::WindowText)));
        painter.setFont(font());
        const QFontMetrics metrics(font());
        int y = 0;
        for (const QString& line : linesAt(width())) {
            painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
    }

private:
    int maxLines_;
    std::optional<QColor> color_;
    QString text_;
};

namespace {

}  // namespace

// One line of the chats list: a section caption, a chat, or the line that
// says nothing matched.
struct ForwardPicker::Item {
    enum class Kind { Caption, Group, Direct, NoResults };
    Kind kind = Kind::Caption;
    // Empty for captions and the no-results line. A group and a direct chat are told apart by kind
    // together with id, never by id alone.
    QString id;
    QString title;
    QString subtitle;
    // The name handed to the avatar painter for a direct chat. It is the peer's profile name,
    // while the title may be a remark; groups leave it empty and use their title.
    QString avatarName;
    std::optional<QString> avatarUrl;
    bool online = false;
    bool deleted = false;
    // Set by rebuildLists once a section is complete. A chat alone in its section is both first
    // and last, which gives it all four rounded corners and both paddings.
    bool firstInCard = false;
    bool lastInCard = false;
};

// The filtered chats as rows of one list view: captions and chats in the
// order of the page, each chat's selection read from the page.
class ForwardPicker::TargetModel : public QAbstractListModel {
public:
    explicit TargetModel(const ForwardPicker* picker) : QAbstractListModel(nullptr), picker_(picker) {}

    void setItems(QList<Item> items)
    {
        // A full reset, since a new query can change any row. Pointers obtained from itemAt lead
        // into the old list and must not be kept across this call.
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
    }
    const QList<Item>& items() const { return items_; }
    const Item* itemAt(const QModelIndex& index) const
    {
        // The pointer is borrowed from items_ and is null for an invalid index or a row past the
        // end, which callers test before they use it.
        return index.isValid() && index.row() < items_.size() ? &items_.at(index.row()) : nullptr;
    }
    QModelIndex indexOf(Item::Kind kind, const QString& id) const
    {
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (items_.at(i).kind == kind && items_.at(i).id == id)
                return index(static_cast<int>(i));
        }
        return {};
    }
    bool isSelected(const Item& item) const
    {
        // Groups and direct chats are looked up in separate sets, so an equal id in both sections
        // would not mark the wrong row. Captions and the no-results line fall through to false.
        if (item.kind == Item::Kind::Group)
            return picker_->isGroupSelected(item.id);
        return item.kind == Item::Kind::Direct && picker_->isDirectSelected(item.id);
    }
    void selectionChanged(Item::Kind kind, const QString& id)
    {
        // A chat hidden by the search has no row here. Its selection has still changed on the
        // page, and nothing needs repainting until a later rebuild brings the row back.
        const QModelIndex at = indexOf(kind, id);
        if (at.isValid())
            emit dataChanged(at, at);
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A list model has no children, so a valid parent has to report zero rows.
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Item* item = itemAt(index);
        if (!item)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return item->title;
        // The selection is offered as a check state because the view's own selection is switched
        // off; other readers of the model can learn from it whether a chat is chosen.
        if (role == Qt::CheckStateRole && (item->kind == Item::Kind::Group || item->kind == Item::Kind::Direct))
            return isSelected(*item) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Item* item = itemAt(index);
        if (item && (item->kind == Item::Kind::Group || item->kind == Item::Kind::Direct))
            return Qt::ItemIsEnabled;
        return Qt::NoItemFlags;
    }

private:
    const ForwardPicker* picker_;
    QList<Item> items_;
};

// Paints the rows: the captions, the chats on their rounded cards (avatar,
// title, subtitle, the round mark filled with a check when selected, a
// divider under every chat but the last of its card) and the empty line.
class ForwardPicker::TargetDelegate : public QStyledItemDelegate {
public:
    TargetDelegate(TargetModel* model, QListView* view) : QStyledItemDelegate(view), model_(model), view_(view) {}

    // The painted avatars of the chats shown, kept while the lists last.

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const Item* item = model_->itemAt(index);
        if (!item)
            return {};
        switch (item->kind) {
        case Item::Kind::Caption: return {200, kCaptionHeight};
        case Item::Kind::NoResults: return {200, kNoResultsHeight};
        // A lone chat is 68 + 4 + 4 = 76 high, the first of several 72, and one in the middle 68.
        // The width of 200 is nominal: paint takes its width from option.rect.
        default: return {200, kRowHeight + (item->firstInCard ? kCardPad : 0) + (item->lastInCard ? kCardPad : 0)};
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Item* item = model_->itemAt(index);
        if (!item)
            return;
        const AppThemeColors& colors = themeColorsOf(view_);
        // The view hands the same painter to one row after another, so pen, font, brush and render
        // hint have to be put back before returning.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect.adjusted(kSidePad, 0, -kSidePad, 0);
        if (item->kind == Item::Kind::Caption) {
            painter->setFont(appFont(13, QFont::DemiBold));
            painter->setPen(colors.secondaryText);
            painter->drawText(box.adjusted(4, 12, 0, -4), Qt::AlignLeft | Qt::AlignVCenter, item->title);
        } else if (item->kind == Item::Kind::NoResults) {
            painter->setFont(appFont(15));
            painter->setPen(colors.secondaryText);
            painter->drawText(box, Qt::AlignCenter, item->title);
        } else {
            paintChat(*painter, *item, index, box, colors, option.state & QStyle::State_MouseOver);
        }
        painter->restore();
    }

private:
    void paintChat(QPainter& painter, const Item& item, const QModelIndex& index, const QRect& box,
                   const AppThemeColors& colors, bool hovered) const
    {
        // The card: this row's slice of it, rounded at the card's two ends.
        QPainterPath card;
        const QRectF slice(box);
        // At an end that is not the card's own, the rounded rectangle is stretched by the corner
        // radius, which pushes those corners outside the row, where the clip removes them. For a
        // first row 72 high with others below, the shape runs from 0 to 86; its lower corners
        // begin at 72 and are cut off, so the row joins the next one with straight sides.
        const qreal top = item.firstInCard ? 0 : kCardRadius;
        const qreal bottom = item.lastInCard ? 0 : kCardRadius;
        card.addRoundedRect(slice.adjusted(0, -top, 0, bottom), kCardRadius, kCardRadius);
        // Keeps the clip to this one fill; the restore below lifts it before the content is
        // painted.
        painter.save();
        painter.setClipRect(slice);
        painter.fillPath(card, colors.surface);
        painter.restore();

        // The content area is kRowHeight high in all positions; only the first row of a card moves
        // it down, by the padding that sizeHint added above it.
        const QRect row(box.left(), box.top() + (item.firstInCard ? kCardPad : 0), box.width(), kRowHeight);
        if (hovered)
            painter.fillRect(row, colors.searchFill.lighter(isDarkTheme(view_) ? 120 : 102));
        const QRectF avatarBox(row.left() + kSidePad, row.top() + (kRowHeight - kAvatarSize) / 2.0, kAvatarSize,
                               kAvatarSize);
        RowAvatar avatar;
        // The name goes with the shape chosen below: a group is a tile under its title, a direct
        // chat is round under the profile name.
        avatar.name = item.kind == Item::Kind::Group ? item.title : item.avatarName;
        avatar.avatarUrl = item.avatarUrl;
        avatar.deleted = item.deleted;
        avatar.shape = item.kind == Item::Kind::Group ? RowAvatarShape::GroupTile : RowAvatarShape::Round;
        RowAvatarPainter::instance().paint(painter, avatarBox, avatar, view_, index);
        if (item.kind != Item::Kind::Group) {
            if (item.online && !item.deleted) {
                const QRectF dot = UserAvatar::presenceDotRect(kAvatarSize).translated(avatarBox.topLeft());
                // The outline in the card's colour sets the dot off from the avatar it overlaps.
                painter.setPen(QPen(colors.surface, 2));
                painter.setBrush(QColor(0x22, 0xC5, 0x5E));
                painter.drawEllipse(dot);
            }
        }

        const int textLeft = row.left() + kSidePad + kAvatarSize + 12;
        // Keeps the mark's column clear: 16 of side padding, 24 for the mark and a gap of 12.
        // Title and subtitle are elided to what lies between, so a long name cannot run under the
        // mark.
        const int textRight = row.right() - kSidePad - kMarkSize - 12;
        const QFont titleFont = appFont(16, QFont::DemiBold);
        const QFont subtitleFont = appFont(13);
        painter.setFont(titleFont);
        painter.setPen(view_->palette().color(QPalette::WindowText));
        const QRect titleBox(textLeft, row.top() + 13, textRight - textLeft, 22);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(titleFont).elidedText(item.title, Qt::ElideRight, titleBox.width()));
        painter.setFont(subtitleFont);
        painter.setPen(colors.secondaryText);
        const QRect subtitleBox(textLeft, row.top() + 37, textRight - textLeft, 18);
        painter.drawText(subtitleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(subtitleFont).elidedText(item.subtitle, Qt::ElideRight, subtitleBox.width()));

        const QRectF mark(row.right() - kSidePad - kMarkSize, row.top() + (kRowHeight - kMarkSize) / 2.0, kMarkSize,
                          kMarkSize);
        if (model_->isSelected(item)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kAccent);
            painter.drawEllipse(mark);
            QPainterPath check;
            check.moveTo(mark.left() + 6.5, mark.center().y() + 0.5);
            check.lineTo(mark.left() + 10.5, mark.center().y() + 4.5);
            check.lineTo(mark.right() - 6, mark.center().y() - 4);
            painter.setPen(roundStrokePen(Qt::white, 2.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        } else {
            painter.setPen(QPen(colors.line, 1.6));
            painter.setBrush(Qt::NoBrush);
            // Half of the 1.6 pen falls outside the path, so the circle is drawn in by 0.8 and its
            // outer edge stays within the same 24 px as the filled mark.
            painter.drawEllipse(mark.adjusted(0.8, 0.8, -0.8, -0.8));
        }
        if (!item.lastInCard) {
            painter.setPen(QPen(colors.line, 1));
            // Starts at the text column, leaving the avatar's side open. QRect::bottom and
            // QRect::right name the last pixel inside the rectangle: adding 0.5 centres the line
            // on the row's last pixel line, and adding 1 reaches the true right edge.
            painter.drawLine(QPointF(textLeft, row.bottom() + 0.5), QPointF(box.right() + 1, row.bottom() + 0.5));
        }
    }

    TargetModel* model_;
    QListView* view_;
};

// The round send button with the selection count on its corner.
class ForwardPicker::SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("forwardPickerSend"));
        setCursor(Qt::PointingHandCursor);
        // The widget is 8 larger than the disc both ways. The disc sits at the lower left, and the
        // spare strip above and to the right lets the badge overhang the corner without being
        // clipped.
        setFixedSize(kSendButtonSize + 8, kSendButtonSize + 8);
    }

    void setCount(int count)
    {
        count_ = count;
        // A disabled button emits no clicks, so an empty selection cannot be sent from here;
        // submit tests the count again for its other callers.
        setEnabled(count > 0);
        update();
    }
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(0, 8, kSendButtonSize, kSendButtonSize);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? kAccent.darker(115) : kAccent);
        painter.drawEllipse(disc);
        drawSendSymbol(painter, disc.adjusted(14, 14, -12, -14), Qt::white);
        // The dimming belongs to the disc and its symbol; the badge is drawn at full strength.
        painter.setOpacity(1.0);
        if (count_ <= 0)
            return;
        const QString text = QString::number(count_);
        const QFont font = appFont(11, QFont::Bold);
        // At least as wide as it is high, so a single digit gets a circle. A text 7 wide needs 17
        // and is raised to 18; one 21 wide gives 31. The badge is anchored at the right edge and
        // grows to the left.
        const qreal w = std::max<qreal>(18, QFontMetricsF(font).horizontalAdvance(text) + 10);
        const QRectF badge(kSendButtonSize + 8 - w, 0, w, 18);
        painter.setBrush(themeColorsOf(this).error);
        painter.setPen(QPen(themeColorsOf(this).surface, 1.5));
        painter.drawRoundedRect(badge, 9, 9);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, text);
    }

private:
    int count_ = 0;
};

ForwardPicker::ForwardPicker(ForwardPickerInput input, CloseAction onClose, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("forwardPicker"));
    setAutoFillBackground(true);
    // Comes first because the calls after it write to the widgets created here.
    buildPage();
    applyColors();
    // The rows hold finished strings such as captions, member counts and online states, so a
    // change of texts needs the list rebuilt as well as the labels set.
    new TextsWatcher(this, [this] {
        applyTexts();
        rebuildLists();
    });
    applyTexts();
    rebuildLists();
    refreshSelection();
}

ForwardPicker::~ForwardPicker() = default;

void ForwardPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The flag is set while applyColors runs, so a palette change that arrives during the styling
    // does not start it over again.
    if (event->type() == QEvent::PaletteChange && !applyingColors_)
        applyColors();
}

void ForwardPicker::applyColors()
{
    applyingColors_ = true;
    setThemedStyleSheet(selection_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setThemedStyleSheet(preview_, [=, this](const AppThemeColors& themed) {
        // The selector names the frame itself. A bare rule would be inherited by the widgets
        // inside it and give them the background and rounded corners too.
        return QStringLiteral("QFrame#forwardPickerPreview { background: %1; border-radius: %2px; }")
            .arg(themed.surface.name())
            .arg(kCardRadius);
    });
    setThemedStyleSheet(bottom_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QFrame#forwardPickerBottomBar { background: %1; border-top: 1px solid %2; }")
            .arg(themed.surface.name(), themed.line.name());
    });
    setThemedStyleSheet(note_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                              "padding: 0 14px; }")
            .arg(themed.searchFill.name(), themed.searchText.name(), themed.line.name());
    });
    applyingColors_ = false;
}

void ForwardPicker::buildPage()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 8, kSidePad, 8);
    closeButton_ = new ChatSymbolButton(ChatSymbol::Close, 20, header);
    closeButton_->setObjectName(QStringLiteral("forwardPickerClose"));
    connect(closeButton_, &QAbstractButton::clicked, this, [this] { cancel(); });
    headerRow->addWidget(closeButton_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("forwardPickerTitle"));
    title_->setFont(appFont(18, QFont::Bold));
    selection_ = new QLabel(header);
    selection_->setObjectName(QStringLiteral("forwardPickerSelection"));
    selection_->setFont(appFont(13));
    titles->addWidget(title_);
    titles->addWidget(selection_);
    headerRow->addLayout(titles, 1);
    page->addWidget(header);

    // The preview and the search stay in place above the chats, which scroll.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("forwardPickerBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kSidePad, 4, kSidePad, 4);
    column->setSpacing(12);

    auto* preview = new QFrame(body);
    preview_ = preview;
    preview->setObjectName(QStringLiteral("forwardPickerPreview"));
    auto* previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(14, 12, 14, 12);
    previewColumn->setSpacing(6);
    auto* headingRow = new QHBoxLayout();
    headingRow->setSpacing(8);
    headingRow->addWidget(new ForwardArrow(preview), 0, Qt::AlignTop);
    previewHeading_ = new ClampedText(2, appFont(13, QFont::DemiBold), kAccent, preview);
    previewHeading_->setObjectName(QStringLiteral("forwardPickerPreviewHeading"));
    headingRow->addWidget(previewHeading_, 1);
    previewColumn->addLayout(headingRow);
    previewText_ = new ClampedText(4, appFont(15), std::nullopt, preview);
    previewText_->setObjectName(QStringLiteral("forwardPickerPreviewText"));
    previewColumn->addWidget(previewText_);
    column->addWidget(preview);

    SearchFieldOptions searchOptions;
    // A change of the search text rebuilds the rows from the input. Chats that drop out stay
    // selected, still count on the button and are still sent.
    searchOptions.onChanged = [this](const QString&) { rebuildLists(); };
    search_ = new SearchField(searchOptions, body);
    search_->setObjectName(QStringLiteral("forwardPickerSearch"));
    column->addWidget(search_);

    page->addWidget(body);

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("forwardPickerList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Which chats are chosen is kept in the page's two sets; a selection in the view would be a
    // second record to keep in step and would be lost at each model reset.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // A click on a chat leaves the keyboard focus where it was, for example in the search field or
    // the note.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setMouseTracking(true);
    // Row heights differ between captions, chats and the ends of a card; with uniform sizes the
    // view would apply one row's height to all of them.
    list_->setUniformItemSizes(false);
    // Lets the page's own background show between the cards; the page fills it itself, as the
    // constructor asks.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    model_ = new TargetModel(this);
    // A view does not take ownership of its model, so the list is made its parent and deletes it.
    // The delegate gets the same owner through its constructor.
    model_->setParent(list_);
    list_->setModel(model_);
    delegate_ = new TargetDelegate(model_, list_);
    list_->setItemDelegate(delegate_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const Item* item = model_->itemAt(index);
        if (!item)
            return;
        // Copied out because item points into the model's list, and the toggles should not depend
        // on that list staying as it is.
        const QString id = item->id;
        if (item->kind == Item::Kind::Group)
            toggleGroup(id);
        else if (item->kind == Item::Kind::Direct)
            toggleDirect(id);
    });
    // The one part of the page with a stretch factor: the list takes the spare height, and the
    // header, preview, search and bottom bar keep theirs.
    page->addWidget(list_, 1);

    auto* bottom = new QFrame(this);
    bottom_ = bottom;
    bottom->setObjectName(QStringLiteral("forwardPickerBottomBar"));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(kSidePad, 6, 12, 10);
    bottomRow->setSpacing(10);
    note_ = new QLineEdit(bottom);
    note_->setObjectName(QStringLiteral("forwardPickerNote"));
    note_->setFixedHeight(44);
    note_->setFont(appFont(15));
    bottomRow->addWidget(note_, 1, Qt::AlignBottom);
    send_ = new SendButton(bottom);
    connect(send_, &QAbstractButton::clicked, this, [this] { submit(); });
    bottomRow->addWidget(send_, 0, Qt::AlignBottom);
    page->addWidget(bottom);
}

bool ForwardPicker::directMatches(const DirectConversation& conversation) const
{
    const QString q = query();
    // The query arrives trimmed and in lower case, so lowering the name is enough to ignore case.
    // An empty query, or one of spaces alone, matches everyone.
    return q.isEmpty() || userDisplayName(conversation->peer).toLower().contains(q);
}

bool ForwardPicker::groupMatches(const GroupConversation& group) const
{
    // Tested before the query, so a locked group is not listed even when the search is empty.
    if (group->lockedAt)
        return false;
    const QString q = query();
    return q.isEmpty() || group->name.toLower().contains(q);
}

QString ForwardPicker::query() const
{
    return search_ ? search_->text().trimmed().toLower() : QString();
}

QStringList ForwardPicker::shownDirectIds() const
{
    // Applies the same test as rebuildLists, so the ids match the rows in content and order
    // without captions getting in between.
    QStringList ids;
    for (const DirectConversation& conversation : input_.directConversations) {
        if (directMatches(conversation))
            ids.append(conversation->id);
    }
    return ids;
}

QStringList ForwardPicker::shownGroupIds() const
{
    QStringList ids;
    for (const GroupConversation& group : input_.groups) {
        if (groupMatches(group))
            ids.append(group->id);
    }
    return ids;
}

QString ForwardPicker::directTitle(const DirectConversation& conversation)
{
    const UserSummary& peer = conversation->peer;
    // A deleted account is named as such even if the user once gave it a remark; otherwise the
    // remark wins over the profile name.
    if (peer->deleted)
        return deletedAccountLabel();
    return userRemarkOrNull(peer).value_or(userProfileName(peer));
}

QString ForwardPicker::selectionLine() const
{
    const AppLocalizations texts = appTextsOf(this);
    const QString n = QString::number(selectedCount());
    return texts.pick(QStringLiteral("已选择 ") + n + QStringLiteral(" 个对话"),
                      n + QStringLiteral(" conversations selected"));
}

QStringList ForwardPicker::previewLines() const
{
    // Worked out from the current widths, so the page has to be laid out first; a text with no
    // width yet contributes no lines.
    return previewHeading_->linesAt(previewHeading_->width()) + previewText_->linesAt(previewText_->width());
}

QAbstractButton* ForwardPicker::sendButton() const
{
    return send_;
}

void ForwardPicker::toggleDirect(const QString& conversationId)
{
    // remove reports whether the id was there, so one call both tests and deselects: the first
    // toggle finds nothing and inserts, the second removes it again.
    if (!selectedDirect_.remove(conversationId))
        selectedDirect_.insert(conversationId);
    model_->selectionChanged(Item::Kind::Direct, conversationId);
    refreshSelection();
}

void ForwardPicker::toggleGroup(const QString& conversationId)
{
    if (!selectedGroups_.remove(conversationId))
        selectedGroups_.insert(conversationId);
    model_->selectionChanged(Item::Kind::Group, conversationId);
    refreshSelection();
}

void ForwardPicker::submit()
{
    if (selectedCount() == 0)
        return;
    ForwardPickerResult result;
    // In the order the lists were given, so that a forward goes out in the order the user sees.
    for (const DirectConversation& conversation : input_.directConversations) {
        // The second test keeps a chat that occurs twice in the input from being forwarded to
        // twice.
        if (selectedDirect_.contains(conversation->id) && !result.directIds.contains(conversation->id))
            result.directIds.append(conversation->id);
    }
    for (const GroupConversation& group : input_.groups) {
        if (selectedGroups_.contains(group->id) && !result.groupIds.contains(group->id))
            result.groupIds.append(group->id);
    }
    // A note of spaces alone counts as none and leaves the result's note unset.
    const QString note = note_->text().trimmed();
    if (!note.isEmpty())
        result.note = note;
    finish(std::move(result));
}

void ForwardPicker::cancel()
{
    finish(std::nullopt);
}

void ForwardPicker::finish(std::optional<ForwardPickerResult> result)
{
    if (closed_)
        return;
    // Set before the action runs, so a second click, or a cancel raised while closing, returns
    // above and the caller hears one answer.
    closed_ = true;
    if (onClose_) {
        // Moved to a local first because the action pops the page and may lead to its destruction:
        // the function being run must not live in the picker, and no member is touched after the
        // call.
        const CloseAction action = std::move(onClose_);
        action(std::move(result));
    }
}

void ForwardPicker::applyTexts()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("转发", "Forward"));
    search_->setHint(texts.pick("搜索联系人或群组", "Search people or groups"));
    note_->setPlaceholderText(texts.pick("添加留言（可选）", "Add a message (optional)"));
    previewHeading_->setText(
        texts.pick(input_.senderName + QStringLiteral(" 的消息"), QStringLiteral("Message from ") + input_.senderName));
    previewText_->setText(input_.message->content);
    closeButton_->setAccessibleName(texts.pick("关闭", "Close"));
    refreshSelection();
}

void ForwardPicker::refreshSelection()
{
    selection_->setText(selectionLine());
    send_->setCount(selectedCount());
}

void ForwardPicker::rebuildLists()
{
    // buildPage creates the search field before the model, so a change reported in between finds
    // nothing to fill yet.
    if (!model_)
        return;
    const AppLocalizations texts = appTextsOf(this);
    const auto labelItem = [](Item::Kind kind, const QString& text) {
        Item item;
        item.kind = kind;
        item.title = text;
        return item;
    };
    QList<Item> items;
    const auto closeCard = [&items](qsizetype firstRow) {
        // firstRow is where the section's first chat would stand. With no rows from there on
        // nothing is marked, which also keeps last() from being called on an empty list.
        if (items.size() > firstRow) {
            items[firstRow].firstInCard = true;
            items.last().lastInCard = true;
        }
    };

    qsizetype cardStart = 0;
    for (const GroupConversation& group : input_.groups) {
        if (!groupMatches(group))
            continue;
        // The caption is added along with the first match, so a section without matches leaves no
        // heading behind. The card starts at the row after it.
        if (items.isEmpty()) {
            items.append(labelItem(Item::Kind::Caption, texts.pick("群组", "Groups")));
            cardStart = items.size();
        }
        Item item;
        item.kind = Item::Kind::Group;
        item.id = group->id;
        item.title = group->name;
        if (!group->avatarUrl.isEmpty())
            item.avatarUrl = group->avatarUrl;
        item.subtitle = QString::number(group->members.size()) + texts.pick(" 位成员", " members");
        items.append(item);
    }
    closeCard(cardStart);

    // Remembers where the second section begins. With two groups and one friend, row 0 is a
    // caption, rows 1 and 2 form the first card, directsAt is 3, the second caption takes row 3,
    // and row 4 is a card of its own.
    const qsizetype directsAt = items.size();
    for (const DirectConversation& conversation : input_.directConversations) {
        if (!directMatches(conversation))
            continue;
        if (items.size() == directsAt) {
            items.append(labelItem(Item::Kind::Caption, texts.pick("好友", "Friends")));
            cardStart = items.size();
        }
        const UserSummary& peer = conversation->peer;
        Item item;
        item.kind = Item::Kind::Direct;
        item.id = conversation->id;
        item.title = directTitle(conversation);
        item.subtitle = peer->online ? texts.pick("在线", "Online") : texts.pick("离线", "Offline");
        item.avatarName = userProfileName(peer);
        if (!peer->avatarUrl.isEmpty())
            item.avatarUrl = peer->avatarUrl;
        item.online = peer->online;
        item.deleted = peer->deleted;
        items.append(item);
    }
    // Without a matching friend, cardStart still belongs to the groups, whose card is already
    // closed.
    if (items.size() > directsAt)
        closeCard(cardStart);

    // Reached when the search matches nothing, and equally when there were no chats to offer at
    // all.
    if (items.isEmpty())
        items.append(labelItem(Item::Kind::NoResults, texts.pick("未找到结果", "No results found")));
    model_->setItems(std::move(items));
}

bool ForwardPicker::showsNoResults() const
{
    // The size is tested first, so first() is not called on an empty list. A single chat would
    // come with its caption and make two rows.
    return model_->items().size() == 1 && model_->items().first().kind == Item::Kind::NoResults;
}

QRect ForwardPicker::rowRectOf(const QString& conversationId, bool group) const
{
    const QModelIndex at = model_->indexOf(group ? Item::Kind::Group : Item::Kind::Direct, conversationId);
    if (!at.isValid())
        return {};
    // Scrolls the row into view first, so the rectangle, given in the viewport's coordinates, lies
    // on screen. Asking for it may therefore move the list.
    list_->scrollTo(at);
    return list_->visualRect(at);
}

QCoro::Task<std::optional<ForwardPickerResult>> pickForwardTargets(const QWidget* context, ForwardPickerInput input)
{
    // context is used here and not after the co_await, so the widget may be gone by the time the
    // page closes. Without a router from it, the application-wide one serves; with neither, the
    // answer is the same as a cancel.
    QPointer<AppRouter> router = context ? AppRouter::of(context) : nullptr;
    if (!router)
        router = AppRouter::instance();
    if (!router)
        co_return std::nullopt;
    const QPointer<AppRouter> target = router;
    auto* picker = new ForwardPicker(std::move(input), [target](std::optional<ForwardPickerResult> result) {
        // The action is held by the page and may run late; the guarded pointer turns null if the
        // router is gone by then.
        if (!target)
            return;
        // Stays invalid on cancel. The router carries a plain QVariant, so this is how a cancel
        // differs from a result on its way to the waiting coroutine.
        QVariant value;
        if (result)
            value = QVariant::fromValue(*result);
        target->pop(value);
    });
    QCoro::Task<QVariant> closed = router->pushPage(picker);
    const QVariant value = co_await std::move(closed);
    // Anything but a ForwardPickerResult counts as a cancel: the invalid value from above, or
    // another type if the page was closed by some other route. Sending to two chats yields a value
    // of the right type, which is unpacked below.
    if (value.metaType() != QMetaType::fromType<ForwardPickerResult>())
        co_return std::nullopt;
    co_return value.value<ForwardPickerResult>();
}

}  // namespace quillo
