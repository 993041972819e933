#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ClockTimer;

// A scale and a translation of the viewers' content (the matrices they use
// have no other part): a content point q is shown at q × scale + offset.
struct ZoomTransform {
    qreal scale = 1.0;
    QPointF offset;

    bool isIdentity() const { return scale == 1.0 && offset.isNull(); }
    QPointF map(QPointF point) const { return point * scale + offset; }
    bool operator==(const ZoomTransform&) const = default;
};

// The double tap's target: back to 1× above 1.05, else 2.5× around the
// tapped point (the identity translated by −1.5 × the point, then scaled).
ZoomTransform doubleTapTarget(const ZoomTransform& current, std::optional<QPointF> tapped);

// A zoomable and pannable view of one content widget: the wheel zooms
// within 0.8 … 2.5 around the pointer, a drag pans a zoomed content, and
// with double-tap zoom on a double tap toggles as doubleTapTarget says,
// animated over 220 ms on the app's animation clock. A single tap calls
// `onTap` once the double-tap interval passed without a second tap.
class ZoomableView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kZoomMs = 220;

    ZoomableView(QWidget* content, bool doubleTapZoom, QWidget* parent = nullptr);
    ~ZoomableView() override;

    QWidget* content() const { return content_; }
    const ZoomTransform& transform() const { return transform_; }
    void setTransform(const ZoomTransform& transform);
    bool isAnimating() const;
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void animateTo(const ZoomTransform& target);

    QWidget* content_;
    bool doubleTapZoom_;
    ZoomTransform transform_;
    ZoomTransform from_;
    ZoomTransform to_;
    AnimationController animation_;
    std::optional<QPointF> lastTapDown_;
    std::optional<QPointF> dragFrom_;
    bool dragged_ = false;
    bool swallowRelease_ = false;
    std::unique_ptr<ClockTimer> tapTimer_;
};

}  // namespace quillo
