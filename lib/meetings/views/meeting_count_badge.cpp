/*
 * Draws a count as a red pill with a ring in the page colour. The widget fixes its own size from
 * the count, in the constructor and in setCount, so a container that places it by hand has to do
 * so again after the count changes.
 */
#include "lib/meetings/views/meeting_count_badge.h"

#include "lib/app/widgets/components/component_theme.h"
#include "lib/meetings/views/meeting_room_widgets.h"

#include <QFontMetrics>
#include <QPainter>

namespace quillo {

MeetingCountBadge::MeetingCountBadge(int count, QWidget* parent) : QWidget(parent), count_(count)
{
    setObjectName(QStringLiteral("meetingCountBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    followTheme(this, [this] { update(); });
}

void MeetingCountBadge::setCount(int count)
{
    if (count_ == count)
        return;
    count_ = count;
    setFixedSize(sizeHint());
    update();
}

QSize MeetingCountBadge::sizeHint() const
{
    const QFontMetrics metrics(appFont(10, QFont::Bold));
    // The ring and 4 px of padding on both sides add 12 px: a number 14 px wide gives 26, while
    // one of 6 px gives 18 and is raised to 19, which makes a circle.
    const int width = metrics.horizontalAdvance(text()) + 2 * (kRing + 4);
    return {std::max(kMinimumWidth, width), kMinimumWidth};
}

void MeetingCountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).pageBackground);
    painter.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    const QRectF pill = outer.adjusted(kRing, kRing, -kRing, -kRing);
    painter.setBrush(meetingDangerColor());
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(appFont(10, QFont::Bold));
    painter.drawText(pill, Qt::AlignCenter, text());
}

}  // namespace quillo
