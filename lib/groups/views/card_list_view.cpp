/*
 * Holds what card-style lists share: the outline of a row's slice, the plain list look, the pull
 * at the top and the clock behind spinning lines. The free functions keep no state; the pull's sum
 * belongs to the caller. ListLineSpinners takes a new timer for each step, so its owner calls
 * update() when lines change, and the steps then renew themselves.
 */
#include "lib/groups/views/card_list_view.h"

#include "lib/base/clock.h"

#include <QListView>
#include <QScrollBar>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace quillo {
namespace {

constexpr std::chrono::milliseconds kSpinStep{33};

}  // namespace

// Runs clockwise from the left edge; radius 0 gives an empty arc and a square corner. For a 100 by
// 40 rect at the origin with radius 12 and only `first` set: (0,12), (12,0), (88,0), (100,12),
// (100,40), (0,40).
QPainterPath cardSlicePath(const QRectF& r, bool first, bool last, qreal radius)
{
    const qreal top = first ? radius : 0;
    const qreal bottom = last ? radius : 0;
    QPainterPath card;
    card.moveTo(r.left(), r.top() + top);
    card.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    card.lineTo(r.right() - top, r.top());
    card.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    card.lineTo(r.right(), r.bottom() - bottom);
    card.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    card.lineTo(r.left() + bottom, r.bottom());
    card.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    card.closeSubpath();
    return card;
}

void setUpCardListView(QListView* view)
{
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFrameShape(QFrame::NoFrame);
    view->setUniformItemSizes(false);
    view->setMouseTracking(false);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

bool isScrolledToTop(const QAbstractScrollArea* area)
{
    const QScrollBar* bar = area->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

bool wheelPulledAtTop(int& gathered, const QWheelEvent* event, bool atTop)
{
    if (!atTop || event->angleDelta().y() <= 0) {
        gathered = 0;
        return false;
    }
    // A usual wheel notch is 120: three turns of 40 answer false, false, true. A surplus is
    // dropped.
    gathered += event->angleDelta().y();
    if (gathered < 120)
        return false;
    gathered = 0;
    return true;
}

ListLineSpinners::ListLineSpinners(QAbstractItemView* view, std::function<bool(int row)> turns)
    : view_(view), turns_(std::move(turns))
{
}

ListLineSpinners::~ListLineSpinners() = default;

void ListLineSpinners::update()
{
    const QAbstractItemModel* model = view_->model();
    const int rows = model ? model->rowCount() : 0;
    bool turning = false;
    for (int row = 0; row < rows && !turning; ++row)
        turning = turns_(row);
    if (!turning) {
        timer_.reset();
        return;
    }
    if (timer_)
        return;
    // The timer is this object's own: it never outlives it.
    timer_ = appClock().start(kSpinStep, [this] {
        // Cleared first, or the update() below would find a timer and return without starting the
        // next step.
        timer_.reset();
        // 25 steps make a full turn, about 825 ms.
        phase_ = std::fmod(phase_ + 0.04, 1.0);
        const QAbstractItemModel* now = view_->model();
        const int count = now ? now->rowCount() : 0;
        for (int row = 0; row < count; ++row) {
            if (turns_(row))
                view_->viewport()->update(view_->visualRect(now->index(row, 0)));
        }
        update();
    });
}

}  // namespace quillo
