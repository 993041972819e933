/*
 * Shows one content widget scaled and shifted, driven by wheel, drag and double tap. The state is
 * transform_, and place() turns it into the content's geometry. Wheel and drag go through
 * setTransform(), which stops a running animation, while a double tap goes through animateTo(),
 * whose ticks write transform_ themselves. Events the view has no use for are ignored, so they
 * pass on to the parent.
 */
#include "lib/media/views/zoomable_view.h"

#include "lib/base/clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillo {
namespace {

constexpr qreal kMinScale = 0.8;
constexpr qreal kMaxScale = 2.5;
constexpr qreal kDragSlop = 6.0;

}  // namespace

// The tapped point stays in place: for (100, 40) the offset is (-150, -60), and 100 × 2.5 - 150 =
// 100, 40 × 2.5 - 60 = 40. Without a point, the top-left corner stays fixed.
ZoomTransform doubleTapTarget(const ZoomTransform& current, std::optional<QPointF> tapped)
{
    if (current.scale > 1.05)
        return ZoomTransform();
    const QPointF point = tapped.value_or(QPointF());
    return ZoomTransform{2.5, point * -1.5};
}

ZoomableView::ZoomableView(QWidget* content, bool doubleTapZoom, QWidget* parent)
    : QWidget(parent), content_(content), doubleTapZoom_(doubleTapZoom), animation_(kZoomMs)
{
    setObjectName(QStringLiteral("zoomableView"));
    content_->setParent(this);
    // Lets presses on the content reach this view, which handles the gestures.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&animation_, &AnimationController::valueChanged, this, [this](double value) {
        const double t = cubicBezierEase(0.215, 0.61, 0.355, 1.0, value);
        transform_.scale = from_.scale + (to_.scale - from_.scale) * t;
        transform_.offset = from_.offset + (to_.offset - from_.offset) * t;
        // Not setTransform(), which would stop the animation that is calling.
        place();
    });
}

ZoomableView::~ZoomableView() = default;

bool ZoomableView::isAnimating() const
{
    return animation_.isAnimating();
}

void ZoomableView::setTransform(const ZoomTransform& transform)
{
    animation_.stop();
    transform_ = transform;
    place();
}

// Resizes the content instead of painting it scaled. Only the geometry is rounded; transform_
// keeps its fractions, so small steps do not add up to an error.
void ZoomableView::place()
{
    const QPointF topLeft = transform_.offset;
    const QSizeF size = QSizeF(this->size()) * transform_.scale;
    content_->setGeometry(QRectF(topLeft, size).toRect());
}

void ZoomableView::animateTo(const ZoomTransform& target)
{
    // Starting from the present transform avoids a jump when another animation is still under way.
    from_ = transform_;
    to_ = target;
    animation_.reset();
    animation_.start(AnimationController::Mode::Once);
}

void ZoomableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ZoomableView::mousePressEvent(QMouseEvent* event)
{
    lastTapDown_ = event->position();
    dragFrom_ = event->position();
    dragged_ = false;
    // A new press: its release is a tap of its own.
    swallowRelease_ = false;
    event->ignore();
    if (transform_.scale > 1.0)
        event->accept();
}

void ZoomableView::mouseMoveEvent(QMouseEvent* event)
{
    // A double click's second press arrives as its own event and sets no dragFrom_, so moves
    // during it end here.
    if (!dragFrom_) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - *dragFrom_;
    // Moving by (3, 2) counts 5 and still is a tap; (4, 2) counts 6 and starts a drag. Once
    // started, the drag has no threshold.
    if (!dragged_ && delta.manhattanLength() < kDragSlop) {
        event->ignore();
        return;
    }
    dragged_ = true;
    tapTimer_.reset();
    if (transform_.scale <= 1.0) {
        // Not zoomed: the drag belongs to the page (an album swipes).
        event->ignore();
        return;
    }
    // Each move adds only the distance since the last one; the first also includes the slop, so
    // the content catches up with the pointer.
    dragFrom_ = event->position();
    ZoomTransform moved = transform_;
    moved.offset += delta;
    // The zoomed content keeps covering the view.
    const QSizeF shown = QSizeF(size()) * moved.scale;
    // At 400 px wide and 2.5×, x may run from 400 - 1000 = -600 to 0. The return above for scales
    // up to 1 keeps the lower bound from exceeding the upper, which std::clamp requires.
    moved.offset.setX(std::clamp(moved.offset.x(), width() - shown.width(), 0.0));
    moved.offset.setY(std::clamp(moved.offset.y(), height() - shown.height(), 0.0));
    setTransform(moved);
    event->accept();
}

void ZoomableView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDrag = dragged_;
    dragFrom_.reset();
    dragged_ = false;
    // This release ends a double click and must not count as another tap.
    if (swallowRelease_) {
        swallowRelease_ = false;
        event->accept();
        return;
    }
    if (wasDrag) {
        event->ignore();
        return;
    }
    event->accept();
    if (!onTap)
        return;
    if (!doubleTapZoom_) {
        onTap();
        return;
    }
    // A tap waits for a possible second one.
    const int interval = QApplication::doubleClickInterval();
    // The page may close on the tap: it runs after the timer's callback.
    tapTimer_ = appClock().start(std::chrono::milliseconds(interval), [this] {
        // With this view as context, the queued call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onTap)
                    onTap();
            },
            Qt::QueuedConnection);
    });
}

void ZoomableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Drops the single tap that the first release left waiting.
    tapTimer_.reset();
    lastTapDown_ = event->position();
    swallowRelease_ = true;
    if (!doubleTapZoom_) {
        event->ignore();
        return;
    }
    event->accept();
    animateTo(doubleTapTarget(transform_, lastTapDown_));
}

void ZoomableView::wheelEvent(QWheelEvent* event)
{
    // One ordinary wheel notch is 120 units and scales by 1.1.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    const qreal scale = std::clamp(transform_.scale * std::pow(1.1, steps), kMinScale, kMaxScale);
    const QPointF at = event->position();
    // The point under the pointer stays there.
    const QPointF content = (at - transform_.offset) / transform_.scale;
    // From the identity, one notch at (200, 100) gives scale 1.1 and offset (-20, -10), and 200 ×
    // 1.1 - 20 is 200 again.
    setTransform(ZoomTransform{scale, at - content * scale});
    event->accept();
}

}  // namespace quillo
