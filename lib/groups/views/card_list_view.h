#pragma once

#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <memory>

class QAbstractItemView;
class QAbstractScrollArea;
class QListView;
class QWheelEvent;

namespace quillo {

class ClockTimer;

// What the group pages' lists of cards share: the lines painted by a
// delegate on cards (rows run together into one rounded card), scrolled by
// pixels, refreshed by a pull at the top, with spinners on some lines.

// A card's slice for one row: rounded at the card's first row's top and at
// its last row's bottom, square between.
QPainterPath cardSlicePath(const QRectF& rect, bool first, bool last, qreal radius);

// The list's plain look: pixel scrolling, no selection, no frame, no
// horizontal bar, rows of their own heights, a see-through background.
void setUpCardListView(QListView* view);

bool isScrolledToTop(const QAbstractScrollArea* area);

// Gathers the wheel turned up while the list is at its top (`gathered`
// holds the sum); answers true, once, when a full notch has gathered. A turn
// down, or one away from the top, starts the count again.
bool wheelPulledAtTop(int& gathered, const QWheelEvent* event, bool atTop);

// Keeps the spinners of a list's lines turning: while `turns` holds for a
// line, every step moves the phase on and repaints those lines; with none
// left it stops. The list owns it.
class ListLineSpinners {
public:
    ListLineSpinners(QAbstractItemView* view, std::function<bool(int row)> turns);
    ~ListLineSpinners();

    // Where the spinners stand, 0 to 1.
    double phase() const { return phase_; }
    // Starts or stops the steps as the lines now ask.
    void update();

private:
    QAbstractItemView* view_;
    std::function<bool(int row)> turns_;
    std::unique_ptr<ClockTimer> timer_;
    double phase_ = 0;
};

}  // namespace quillo
