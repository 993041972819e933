/*
 * Puts a scroll area inside a widget that refreshes when it is pulled down at its top. An event
 * filter on the child's viewport measures the pull: a drag moves the disc and refreshes on
 * release, while wheel movement adds up and refreshes as soon as it is enough. Both ways lead to
 * refresh(), which starts the callback in a detached coroutine that ends in finished(). Until then
 * `refreshing_` blocks a second run and keeps the disc in place.
 */
#include "lib/app/widgets/components/error_state_view.h"

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quillo {
namespace {

// The disc behind the spinner, in the surface colour with a thin line.
class IndicatorDisc : public QWidget {
public:
    // The disc lies over the child, so mouse and wheel events have to pass through it to reach the
    // viewport.
    explicit IndicatorDisc(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        painter.setPen(QPen(colors.line, 1));
        painter.setBrush(colors.surface);
        // The inset of half a pixel keeps the whole one-pixel outline inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

}  // namespace

ErrorStateView::ErrorStateView(OnRefresh onRefresh, QAbstractScrollArea* child, QWidget* parent)
    : QWidget(parent), onRefresh_(std::move(onRefresh)), child_(child)
{
    setObjectName(QStringLiteral("errorStateView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    // Only the direct child's own scrolling counts as a pull.
    child_->viewport()->installEventFilter(this);

    indicator_ = new IndicatorDisc(this);
    indicator_->setObjectName(QStringLiteral("refreshIndicator"));
    indicator_->setFixedSize(kIndicatorSize, kIndicatorSize);
    spinner_ = new ActivitySpinner(kIndicatorSize - 16, kStrokeWidth, indicator_);
    spinner_->move(8, 8);
    indicator_->hide();
}

bool ErrorStateView::atTop() const
{
    const QScrollBar* bar = child_->verticalScrollBar();
    // Content too short to scroll has its bar at the minimum, so it can be pulled as well.
    return !bar || bar->value() <= bar->minimum();
}

void ErrorStateView::showPull(int distance)
{
    // Keeps the full distance for the check on release; only the disc's travel is capped.
    pulled_ = distance;
    // The disc follows the finger down to its resting place.
    const int travel = std::min(distance, kArmDistance);
    // Runs from -kIndicatorSize, just hidden above the edge, at no travel to kIndicatorTop at full
    // travel. Multiplying before dividing keeps the integer steps fine.
    const int top = -kIndicatorSize + (kIndicatorTop + kIndicatorSize) * travel / kArmDistance;
    indicator_->move((width() - kIndicatorSize) / 2, refreshing_ ? kIndicatorTop : top);
    indicator_->show();
    indicator_->raise();
}

void ErrorStateView::hidePull()
{
    pulled_ = 0;
    if (!refreshing_)
        indicator_->hide();
}

void ErrorStateView::refresh()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    wheelPulled_ = 0;
    indicator_->move((width() - kIndicatorSize) / 2, kIndicatorTop);
    indicator_->show();
    indicator_->raise();
    emit refreshStarted();
    // The coroutine gets its own copy of the callback and a guarded pointer, because the view may
    // be destroyed while the refresh is still waiting.
    startDetached(runRefresh(QPointer<ErrorStateView>(this), onRefresh_), QStringLiteral("ErrorStateView"),
                  QStringLiteral("refresh"));
}

QCoro::Task<void> ErrorStateView::runRefresh(QPointer<ErrorStateView> self, OnRefresh onRefresh)
{
    try {
        if (onRefresh) {
            QCoro::Task<void> running = onRefresh();
            co_await std::move(running);
        }
    } catch (...) {
        // The spinner stops on a failure too; the runner logs the failure.
        if (self)
            self->finished();
        throw;
    }
    if (self)
        self->finished();
}

void ErrorStateView::finished()
{
    // The flag is cleared and the disc hidden before the signal, so a refresh begun in response to
    // it is neither refused nor left without its disc.
    refreshing_ = false;
    indicator_->hide();
    emit refreshFinished();
}

bool ErrorStateView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != child_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is only noted and still reaches the child, so ordinary clicks keep working.
        if (mouse->button() == Qt::LeftButton && atTop() && !refreshing_) {
            dragging_ = true;
            dragStartY_ = mouse->position().toPoint().y();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!dragging_)
            break;
        const int distance = static_cast<QMouseEvent*>(event)->position().toPoint().y() - dragStartY_;
        // Moving back above the starting point hides the disc and lets the child have the event,
        // but `dragging_` stays set, so pulling down again resumes the same pull.
        if (distance > 0 && atTop()) {
            showPull(distance);
            return true;  // the pull, not a selection drag
        }
        hidePull();
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_)
            break;
        dragging_ = false;
        // Read before hidePull(), which sets `pulled_` back to 0.
        const bool armed = pulled_ >= kArmDistance;
        hidePull();
        if (armed) {
            refresh();
            return true;
        }
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Pixel deltas are used where the device gives them; otherwise a usual wheel step of 120
        // counts as 40.
        const int dy = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 3 : wheel->pixelDelta().y();
        if (dy > 0 && atTop() && !refreshing_) {
            wheelPulled_ += dy;
            if (wheelPulled_ >= kArmDistance)
                refresh();
        } else if (dy < 0) {
            // Scrolling the other way drops what has been gathered, so only upward wheel movement
            // without a reversal can start a refresh.
            wheelPulled_ = 0;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ErrorStateView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the horizontal place depends on the width; keeping y leaves a pull in progress where it
    // was.
    if (indicator_->isVisible())
        indicator_->move((width() - kIndicatorSize) / 2, indicator_->y());
}

}  // namespace quillo
