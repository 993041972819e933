/*
 * Hosts the emoji picker in a panel that animates between a collapsed and an expanded height.
 * Mouse drags and wheel steps on the grid's viewport arrive in eventFilter(), and dragBy() scrolls
 * the grid and reports the movement to the drag rule. The rule's answer goes to apply(), which
 * starts the height animation.
 */
#include "lib/media/views/emoji_panel.h"

#include "lib/app/widgets/components/animation_clock.h"
#include "lib/media/views/emoji_picker.h"

#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace quillo {
namespace {

// Fast at first and slow at the end: half the time already gives 0.875 of the way.
double easeOutCubic(double t)
{
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

}  // namespace

EmojiPanel::EmojiPanel(std::function<void(const QString&)> onEmoji, ScreenHeight screenHeight, QWidget* parent)
    : QWidget(parent), picker_(new EmojiPicker(std::move(onEmoji), this)), screenHeight_(std::move(screenHeight)),
      animation_(std::make_unique<AnimationController>(250))
{
    setObjectName(QStringLiteral("emoji-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker_);
    // A scroll area gets its mouse and wheel events on the viewport, so the filter belongs there
    // and not on the grid.
    picker_->grid()->viewport()->installEventFilter(this);
    connect(animation_.get(), &AnimationController::valueChanged, this, [this](double v) {
        setFixedHeight(static_cast<int>(std::lround(fromHeight_ + (toHeight_ - fromHeight_) * easeOutCubic(v))));
    });
    setFixedHeight(static_cast<int>(kEmojiPanelCollapsedHeight));
}

EmojiPanel::~EmojiPanel() = default;

double EmojiPanel::targetHeight() const
{
    return toHeight_;
}

void EmojiPanel::resetPanel()
{
    rule_.reset();
    dragging_ = false;
    animation_->reset();
    fromHeight_ = toHeight_ = kEmojiPanelCollapsedHeight;
    setFixedHeight(static_cast<int>(kEmojiPanelCollapsedHeight));
}

void EmojiPanel::animateTo(double height)
{
    // Starting from the current height lets a new target take over in mid-animation without a
    // jump. Both ends must be set before the start, as the value handler reads them on each
    // change.
    fromHeight_ = this->height();
    toHeight_ = height;
    animation_->reset();
    animation_->start(AnimationController::Mode::Once);
}

void EmojiPanel::apply(EmojiPanelDragRule::Change change)
{
    if (change == EmojiPanelDragRule::Change::expand) {
        double screen = 0;
        if (screenHeight_)
            screen = screenHeight_();
        else if (window())
            screen = window()->height();
        animateTo(emojiPanelExpandedHeight(screen));
    } else if (change == EmojiPanelDragRule::Change::collapse) {
        animateTo(kEmojiPanelCollapsedHeight);
    }
}

// One step of a drag: the grid scrolls by the delta (positive: the content
// moves up), then the rule hears the update and, at the top, the overscroll.
void EmojiPanel::dragBy(double delta)
{
    QScrollBar* bar = picker_->grid()->verticalScrollBar();
    const double wanted = bar->value() + delta;
    const int applied = std::clamp(static_cast<int>(std::lround(wanted)), bar->minimum(), bar->maximum());
    bar->setValue(applied);
    double scrollBack = 0;
    // The rule gets the unclamped position, so it can see a drag past the top. With the bar at 10,
    // a minimum of 0 and a delta of -30, wanted is -20, the bar stops at 0 and the overscroll
    // below is -20.
    const auto change = rule_.scrollUpdate(true, delta, wanted, bar->minimum(), &scrollBack);
    if (change == EmojiPanelDragRule::Change::expand)
        bar->setValue(bar->value() - static_cast<int>(std::lround(scrollBack)));
    apply(change);
    if (wanted < bar->minimum())
        apply(rule_.overscroll(true, wanted - bar->minimum()));
}

bool EmojiPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != picker_->grid()->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            lastY_ = mouse->position().toPoint().y();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
            const int y = mouse->position().toPoint().y();
            // Moving the pointer up gives a positive delta: from y = 100 to 90 it is 10, which
            // scrolls further down the list.
            const int delta = lastY_ - y;
            lastY_ = y;
            if (delta != 0)
                dragBy(delta);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            rule_.scrollEnded();
        }
        break;
    case QEvent::Wheel: {
        // A wheel step is a short drag of its own.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Qt reports 120 for a usual wheel notch, positive when turned away from the user, so one
        // such notch becomes -40 pixels.
        const double delta = -wheel->angleDelta().y() / 120.0 * 40.0;
        if (delta != 0)
            dragBy(delta);
        rule_.scrollEnded();
        // Consumes the event; otherwise the grid would scroll a second time by itself.
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillo
