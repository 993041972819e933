/*
 * Lays out and paints a fixed 60 px square: a progress ring with a cancel button over its middle.
 * setState() drives two animations, a fade between the dimmed and the full ring and a spin for
 * when there is no positive progress, and paintPart() reads both as it draws. The size depends on
 * neither, so a new state needs a repaint but no new layout.
 */
#include "lib/messages/views/upload_progress_ring.h"

#include "lib/messages/views/media_painting.h"

#include <QPainter>

namespace quillo {

namespace {

constexpr double kDimmedOpacity = 0.45;
constexpr int kButtonSize = 16 + 2 * 5;

}  // namespace

UploadProgressRing::UploadProgressRing(PartContext context, std::optional<double> progress,
                                       std::function<void()> onCancel, QString cancelLabel, bool dimmed)
    : PaintedPart(std::move(context)), progress_(progress), onCancel_(std::move(onCancel)),
      cancelLabel_(std::move(cancelLabel)), dimmed_(dimmed), fadeFrom_(dimmed ? kDimmedOpacity : 1.0),
      fade_(*this, kDimMs), spin_(*this, 1000)
{
    if (isSpinning())
        spin_.start(PartAnimation::Mode::Repeat);
}

void UploadProgressRing::setState(std::optional<double> progress, bool dimmed)
{
    // The opacity has to be read before dimmed_ changes and the fade restarts, because
    // ringOpacity() uses both. A fade reversed halfway, at 1 + (0.45 - 1) * 0.5 = 0.725, then
    // continues from 0.725 instead of jumping.
    if (dimmed != dimmed_) {
        fadeFrom_ = ringOpacity();
        dimmed_ = dimmed;
        fade_.start();
    }
    const bool wasSpinning = isSpinning();
    progress_ = progress;
    if (isSpinning() && !wasSpinning)
        spin_.start(PartAnimation::Mode::Repeat);
    else if (!isSpinning())
        spin_.reset();
    requestRepaint();
}

double UploadProgressRing::ringOpacity() const
{
    const double target = dimmed_ ? kDimmedOpacity : 1.0;
    return fadeFrom_ + (target - fadeFrom_) * fade_.value();
}

QSize UploadProgressRing::layout(int)
{
    // The area is added even without a cancel action, which keeps its name and tooltip but leaves
    // out the tap handler and hand cursor. Its offset is (60 - 26) / 2 = 17.
    HitArea cancel;
    const int offset = (kSize - kButtonSize) / 2;
    cancel.rect = QRect(offset, offset, kButtonSize, kButtonSize);
    cancel.accessibleName = cancelLabel_;
    cancel.tooltip = cancelLabel_;
    cancel.key = QStringLiteral("upload-progress-cancel");
    if (onCancel_) {
        const auto action = onCancel_;
        cancel.onTap = [action](const TapContext&) { action(); };
        cancel.cursor = Qt::PointingHandCursor;
    }
    addHitArea(cancel);
    return QSize(kSize, kSize);
}

void UploadProgressRing::paintPart(QPainter& painter)
{
    painter.save();
    painter.setOpacity(painter.opacity() * ringOpacity());
    const QRectF ring(6, 6, kSize - 12, kSize - 12);
    // A progress of 0 counts as spinning, so it is passed on as no value, just like a missing one.
    std::optional<double> value;
    if (!isSpinning())
        value = progress_;
    drawProgressRing(painter, ring, 3, value, Qt::white, QColor(255, 255, 255, 61), spin_.value());
    painter.restore();
    // The ring's opacity ended with the restore above, so the button keeps its full strength while
    // the ring is dimmed.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 235));
    const qreal offset = (kSize - kButtonSize) / 2.0;
    painter.drawEllipse(QRectF(offset, offset, kButtonSize, kButtonSize));
    drawBubbleSymbol(painter, QRectF(offset + 5, offset + 5, 16, 16), BubbleSymbol::Close, Qt::white);
    painter.restore();
}

}  // namespace quillo
