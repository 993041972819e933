/*
 * Provides the small visual marks of a group call: a stable placeholder hue, the colour and dot of
 * the link quality, and the pill of a full call. Both widgets paint themselves from a single
 * stored value, and their setters return early when it is unchanged.
 */
#include "lib/group_calls/views/group_call_marks.h"

#include "lib/app/app_localizations.h"
#include "lib/calls/views/call_visuals.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace quillo {
namespace {

constexpr int kBadgeHeight = 28;
constexpr int kBadgePadding = 10;
constexpr int kBadgeIcon = 14;
constexpr int kBadgeIconGap = 4;
const QColor kPaleAmber{0xFF, 0xB0, 0x20, 0x2E};

}  // namespace

int groupPlaceholderHue(const QString& displayName)
{
    quint32 hash = 2166136261u;
    // The hash runs over the UTF-8 bytes and wraps at 32 bits. The cast to quint8 matters where
    // char is signed: a byte above 127 would otherwise be sign-extended and flip the upper bits
    // too. The name "a" hashes to 3826002220 and gives hue 340.
    for (const char byte : displayName.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return int(hash % 360u);
}

QColor connectionQualityColor(GroupConnectionQuality quality)
{
    switch (quality) {
    case GroupConnectionQuality::excellent:
    case GroupConnectionQuality::good: return kCallGreen;
    case GroupConnectionQuality::poor:
    case GroupConnectionQuality::reconnecting: return kCallAmber;
    case GroupConnectionQuality::disconnected: return kCallRed;
    }
    // The switch has no default, so compilers can warn about a level left out; this line covers a
    // value outside the enum.
    return kCallGreen;
}

ConnectionQualityDot::ConnectionQualityDot(GroupConnectionQuality quality, QWidget* parent)
    : QWidget(parent), quality_(quality)
{
    setFixedSize(8, 8);
}

void ConnectionQualityDot::setQuality(GroupConnectionQuality quality)
{
    if (quality_ == quality)
        return;
    quality_ = quality;
    update();
}

void ConnectionQualityDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawEllipse(rect());
}

GroupCallFullBadge::GroupCallFullBadge(int count, QWidget* parent) : QWidget(parent), count_(count)
{
    setFixedHeight(kBadgeHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GroupCallFullBadge::setCount(int count)
{
    if (count_ == count)
        return;
    count_ = count;
    // Another number can change the text's width, so the size hint has to be asked for again as
    // well as the pill repainted.
    updateGeometry();
    update();
}

QString GroupCallFullBadge::text() const
{
    const QString prefix = isChinese(this) ? QStringLiteral("通话已满 · ") : QStringLiteral("Call full · ");
    return prefix + QString::number(count_) + QStringLiteral("/") + QString::number(GroupCall::kVideoLimit);
}

QFont GroupCallFullBadge::textFont() const
{
    // Both sizeHint() and paintEvent() must use this font, or the measured width would not match
    // the drawn text.
    QFont font = this->font();
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

QSize GroupCallFullBadge::sizeHint() const
{
    const int textWidth = QFontMetrics(textFont()).horizontalAdvance(text());
    // Everything but the text takes 2 * 10 + 14 + 4 = 38 px.
    return {kBadgePadding * 2 + kBadgeIcon + kBadgeIconGap + textWidth, kBadgeHeight};
}

void GroupCallFullBadge::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void GroupCallFullBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPaleAmber);
    painter.drawRoundedRect(QRectF(rect()), kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    const QRectF icon(kBadgePadding, (height() - kBadgeIcon) / 2.0, kBadgeIcon, kBadgeIcon);
    paintCallIcon(painter, icon, CallIcon::person, kCallAmber);
    painter.setPen(kCallAmber);
    painter.setFont(textFont());
    // Starts at 10 + 14 + 4 = 28 and is 38 px narrower than the pill, which is just the text's
    // width when the pill has its hinted size.
    const QRectF textBox(icon.right() + kBadgeIconGap, 0, width() - icon.right() - kBadgeIconGap - kBadgePadding,
                         height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace quillo
