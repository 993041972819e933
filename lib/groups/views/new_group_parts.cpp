/*
 * Draws by hand the small controls of the new group pages and gives the short name put under a
 * member's picture. The remove badge and the wide button are QAbstractButton subclasses, so
 * clicking and pressing come from Qt, and only size, state and painting are handled here. In the
 * wide button, setCount() and setBusy() store state and ask for a repaint, and paintEvent() lays
 * out label, pill and symbol from left to right as one centred group. The busy ring is a child
 * widget, so symbolRect() repeats that layout to find the symbol's place, and the two calculations
 * must change together.
 */
#include "lib/groups/views/new_group_parts.h"

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quillo {

// "Ann Lee" gives "Ann"; a name that began with a space would give an empty word.
QString firstNameWord(const UserSummary& user, bool chinese)
{
    const QString name = userDisplayName(user, chinese ? TextLanguage::Chinese : TextLanguage::English);
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    return space < 0 ? name : name.left(space);
}

NewGroupRemoveBadge::NewGroupRemoveBadge(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("newGroupRemoveBadge"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
}

void NewGroupRemoveBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.surface, 2));
    painter.setBrush(colors.secondaryText);
    // Half of the 2 pixel outline falls outside the ellipse, so the inset of 1 keeps it within the
    // widget.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    QPen cross(colors.surface, 1.8);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    // Insets of 6.5 on a 20 pixel badge leave a 7 pixel square, whose diagonals form the cross.
    const QRectF box = QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

NewGroupBottomButton::NewGroupBottomButton(Symbol symbol, QWidget* parent) : QAbstractButton(parent), symbol_(symbol)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ring_ = new ActivitySpinner(18, 2, this);
    ring_->setObjectName(QStringLiteral("newGroupButtonSpinner"));
    ring_->setColor(QColor(Qt::white));
    ring_->hide();
}

void NewGroupBottomButton::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    update();
}

void NewGroupBottomButton::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    // The label or the count may have changed since the last resize, so the ring is placed again
    // before it shows.
    ring_->move(symbolRect().topLeft());
    ring_->setVisible(busy);
    update();
}

// With a width of 320, a label of 60 and a count 8 wide, the pill part is 8 + 16 + 8 = 32 and the
// total 118, so left is 101 + 100 = 201. paintEvent() reaches the same x by adding 68 and then 32
// to 101.
QRect NewGroupBottomButton::symbolRect() const
{
    const QFont font = appFont(16, QFont::DemiBold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const int pillWidth =
        count_ > 0 ? QFontMetrics(appFont(13, QFont::DemiBold)).horizontalAdvance(QString::number(count_)) + 16 + 8 : 0;
    const int total = textWidth + pillWidth + 8 + 18;
    const int left = (width() - total) / 2 + textWidth + pillWidth + 8;
    return QRect(left, (height() - 18) / 2, 18, 18);
}

void NewGroupBottomButton::resizeEvent(QResizeEvent*)
{
    ring_->move(symbolRect().topLeft());
}

void NewGroupBottomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QColor fill = colors.primary;
    QColor ink = colors.onPrimary;
    // Disabled is tested first, so its grey wins over the pressed shade.
    if (!isEnabled()) {
        fill = colors.line;
        ink = colors.secondaryText;
    } else if (isDown()) {
        fill = fill.darker(110);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);

    const QFont font = appFont(16, QFont::DemiBold);
    const QFont pillFont = appFont(13, QFont::DemiBold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const QString number = QString::number(count_);
    const int pillWidth = count_ > 0 ? QFontMetrics(pillFont).horizontalAdvance(number) + 16 : 0;
    const int total = textWidth + (count_ > 0 ? pillWidth + 8 : 0) + 8 + 18;
    int x = (width() - total) / 2;
    painter.setFont(font);
    painter.setPen(ink);
    // The 2 spare pixels widen only the text's rectangle; x moves on by the measured width, in
    // step with symbolRect().
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + 8;
    if (count_ > 0) {
        QColor pill = ink;
        pill.setAlphaF(0.22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill);
        const QRectF pillRect(x, (height() - 22) / 2.0, pillWidth, 22);
        painter.drawRoundedRect(pillRect, 11, 11);
        painter.setFont(pillFont);
        painter.setPen(ink);
        painter.drawText(pillRect, Qt::AlignCenter, number);
        x += pillWidth + 8;
    }
    // The ring widget covers the symbol's box while busy, so no symbol is painted beneath it.
    if (busy_)
        return;
    const QRectF box(x, (height() - 18) / 2.0, 18, 18);
    QPen pen(ink, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (symbol_ == Symbol::Arrow) {
        path.moveTo(box.left() + 2, box.center().y());
        path.lineTo(box.right() - 2, box.center().y());
        // A second moveTo lifts the pen after the shaft; within the 18 pixel box the head runs
        // (10,3), (16,9), (10,15).
        path.moveTo(box.right() - 8, box.top() + 3);
        path.lineTo(box.right() - 2, box.center().y());
        path.lineTo(box.right() - 8, box.bottom() - 3);
    } else {
        path.moveTo(box.left() + 2, box.center().y());
        path.lineTo(box.left() + 7, box.bottom() - 4);
        path.lineTo(box.right() - 2, box.top() + 4);
    }
    painter.drawPath(path);
}

}  // namespace quillo
