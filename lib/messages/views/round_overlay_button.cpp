/*
 * Draws a round button and registers its whole square as one hit area, with both sized by
 * diameter() so that the drawn circle and the tap target agree.
 */
#include "lib/messages/views/round_overlay_button.h"

#include <QPainter>

namespace quillo {

RoundOverlayButton::RoundOverlayButton(PartContext context, BubbleSymbol icon, QString label, bool large,
                                       std::function<void()> onTap)
    : PaintedPart(std::move(context)), icon_(icon), label_(std::move(label)), large_(large), onTap_(std::move(onTap))
{
}

int RoundOverlayButton::diameter() const
{
    // Icon plus padding on both sides: 46 when large, otherwise 30.
    return large_ ? 26 + 2 * 10 : 18 + 2 * 6;
}

QString RoundOverlayButton::key() const
{
    // Any symbol other than Refresh gets the cancel key.
    return icon_ == BubbleSymbol::Refresh ? QStringLiteral("round-overlay-retry")
                                          : QStringLiteral("round-overlay-cancel");
}

QSize RoundOverlayButton::layout(int)
{
    const int d = diameter();
    HitArea area;
    area.rect = QRect(0, 0, d, d);
    area.accessibleName = label_;
    area.tooltip = label_;
    area.key = key();
    if (onTap_) {
        // The action is copied into the handler, which therefore holds no pointer to the button.
        const auto action = onTap_;
        area.onTap = [action](const TapContext&) { action(); };
        area.cursor = Qt::PointingHandCursor;
    }
    addHitArea(area);
    return QSize(d, d);
}

void RoundOverlayButton::paintPart(QPainter& painter)
{
    const int d = diameter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 138));
    painter.drawEllipse(QRectF(0, 0, d, d));
    // These sizes repeat those in diameter() and must change with them; the padding then comes out
    // as 10 or 6.
    const qreal icon = large_ ? 26 : 18;
    const qreal pad = (d - icon) / 2.0;
    drawBubbleSymbol(painter, QRectF(pad, pad, icon, icon), icon_, Qt::white);
    painter.restore();
}

}  // namespace quillo
