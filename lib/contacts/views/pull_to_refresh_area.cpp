/*
 * Turns mouse and wheel events on the viewport into refresh requests. A drag is measured from a
 * left press made at the top, and upward wheel steps are summed until they reach a notch. The
 * events still go on to QScrollArea, which scrolls as usual.
 */
#include "lib/contacts/views/pull_to_refresh_area.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace quillo {

PullToRefreshArea::PullToRefreshArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool PullToRefreshArea::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PullToRefreshArea::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        pulled_ = false;
        if (mouse->button() == Qt::LeftButton && atTop())
            pressY_ = qRound(mouse->position().y());
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressY_ && !pulled_ && qRound(mouse->position().y()) - *pressY_ >= kPullDistance) {
            // Stays set until the next press, so moving further in the same drag emits nothing
            // more.
            pulled_ = true;
            emit refreshRequested();
        }
        break;
    }
    case QEvent::MouseButtonRelease: pressY_.reset(); break;
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() > 0 && atTop()) {
            // Fine-grained wheels send small steps: two of 60 make 120 and emit once. A step down,
            // or one away from the top, starts the sum again.
            wheelUp_ += wheel->angleDelta().y();
            if (wheelUp_ >= 120) {
                wheelUp_ = 0;
                emit refreshRequested();
            }
        } else {
            wheelUp_ = 0;
        }
        break;
    }
    default: break;
    }
    return QScrollArea::viewportEvent(event);
}

}  // namespace quillo
