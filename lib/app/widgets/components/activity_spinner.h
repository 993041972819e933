/*
 * A widget that owns an AnimationController and reports that controller's value as its phase and
 * its running state as whether it turns.
 */
#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace quillo {

// A turning arc; it turns only while shown.
class ActivitySpinner : public QWidget {
    Q_OBJECT

public:
    ActivitySpinner(int diameter, qreal strokeWidth, QWidget* parent = nullptr);

    // None: the brand blue.
    void setColor(std::optional<QColor> color);
    qreal strokeWidth() const { return strokeWidth_; }
    bool isTurning() const { return controller_.isAnimating(); }
    double phase() const { return controller_.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal strokeWidth_;
    std::optional<QColor> color_;
    // Has no default constructor, so the constructor must give it a duration. Destroyed while
    // running, it releases its hold on the clock.
    AnimationController controller_;
};

}  // namespace quillo
