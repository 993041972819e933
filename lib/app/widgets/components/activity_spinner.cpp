/*
 * Paints a spinning arc whose phase is the value of a repeating AnimationController. Each value
 * change schedules a repaint, and paintEvent draws the arc at the current value. The controller is
 * started on show and stopped on hide, so a hidden spinner does not keep animating.
 */
#include "lib/app/widgets/components/activity_spinner.h"

#include "lib/app/app_localizations.h"

#include "lib/app/widgets/components/component_symbols.h"

#include <QPainter>

namespace quillo {

ActivitySpinner::ActivitySpinner(int diameter, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), strokeWidth_(strokeWidth), controller_(1000)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&controller_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void ActivitySpinner::setColor(std::optional<QColor> color)
{
    color_ = color;
    update();
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawSpinnerArc(painter, rect(), strokeWidth_, color_.value_or(brandAccentColor()), controller_.value());
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    controller_.start(AnimationController::Mode::Repeat);
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    controller_.stop();
    QWidget::hideEvent(event);
}

}  // namespace quillo
