/*
 * Lays out, paints and hit-tests the pieces of a message, animates them, and shows a single one as
 * a widget. Everything rests on measure(), which caches a size and a list of hit areas for one
 * width; painting, pointer events and accessibility read that list. Changes travel upwards: an
 * animation frame or new content calls invalidate() or requestRepaint(), adopted children forward
 * to their parent, and the host answers by measuring and updating. Pointers to hit areas last only
 * until the next layout.
 */
#include "lib/messages/views/painted_part.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace quillo {

namespace {

// The static is created on first use, so the getter and the setter share one value whatever the
// order of start-up.
std::optional<bool>& reducedMotionOverride()
{
    static std::optional<bool> value;
    return value;
}

}  // namespace

bool prefersReducedMotion()
{
    if (reducedMotionOverride().has_value()) {
        return *reducedMotionOverride();
    }
    // The desktop's switch for UI effects; a desktop that turns effects off
    // asks for no motion.
    return qApp != nullptr && !QApplication::isEffectEnabled(Qt::UI_General);
}

void setReducedMotionOverride(std::optional<bool> reduced)
{
    reducedMotionOverride() = reduced;
}

std::shared_ptr<AnimationClock> PartContext::animationClock() const
{
    if (clock) {
        return clock;
    }
    return appAnimationClock();
}

Clock& PartContext::timerClock() const
{
    if (timers != nullptr) {
        return *timers;
    }
    return appClock();
}

PaintedPart::PaintedPart(PartContext context) : context_(std::move(context)) {}

PaintedPart::~PaintedPart() = default;

QSize PaintedPart::measure(int width)
{
    if (!valid_ || width != laidOutWidth_) {
        // layout() appends its areas, so the old ones must go first or they would pile up with
        // each new width. Pointers got from areaAt() or areaByKey() dangle from here on.
        areas_.clear();
        size_ = layout(width);
        laidOutWidth_ = width;
        valid_ = true;
    }
    return size_;
}

void PaintedPart::paint(QPainter& painter, QPoint origin, int width)
{
    measure(width);
    painter.save();
    painter.translate(origin);
    paintPart(painter);
    painter.restore();
}

const HitArea* PaintedPart::areaAt(QPoint point) const
{
    // Searched from the back because later areas lie on top: if a bubble-wide area is added first
    // and a link second, a point on the link finds the link.
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it) {
        if (it->rect.contains(point)) {
            return &*it;
        }
    }
    return nullptr;
}

const HitArea* PaintedPart::areaByKey(const QString& key) const
{
    // Searched from the front, so of two areas with the same key the one added first is found.
    for (const HitArea& area : areas_) {
        if (area.key == key) {
            return &area;
        }
    }
    return nullptr;
}

bool PaintedPart::tapAt(QPoint point, const TapContext& tap)
{
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it) {
        // Unlike areaAt(), this passes over areas without an action, so a tooltip-only area on top
        // does not keep the tap from a tappable one below it.
        if (it->rect.contains(point) && it->onTap) {
            // The action may lay the part out again, which replaces the areas.
            const auto action = it->onTap;
            action(tap);
            return true;
        }
    }
    return false;
}

Qt::CursorShape PaintedPart::cursorAt(QPoint point) const
{
    const HitArea* area = areaAt(point);
    if (area == nullptr) {
        return Qt::ArrowCursor;
    }
    return area->cursor;
}

QString PaintedPart::tooltipAt(QPoint point) const
{
    const HitArea* area = areaAt(point);
    if (area == nullptr) {
        return {};
    }
    return area->tooltip;
}

void PaintedPart::invalidate()
{
    // Cleared before the handler runs, because the owner may measure at once, as PaintedPartHost
    // does, and would otherwise get the old size back.
    valid_ = false;
    if (changeHandler_) {
        changeHandler_(Change::Relayout);
    }
}

void PaintedPart::requestRepaint()
{
    if (changeHandler_) {
        changeHandler_(Change::Repaint);
    }
}

void PaintedPart::addHitArea(HitArea area)
{
    areas_.push_back(std::move(area));
}

void PaintedPart::addChildHitAreas(const PaintedPart& child, QPoint offset)
{
    // Copies the child's areas as they are now, so the child must already be measured for its
    // final width. A rect at (10, 5) with an offset of (0, 40) lands at (10, 45); later layouts of
    // the child do not change the copies.
    for (HitArea area : child.hitAreas()) {
        area.rect.translate(offset);
        areas_.push_back(std::move(area));
    }
}

void PaintedPart::adoptChild(PaintedPart& child)
{
    // Replaces whatever handler the child had. The lambda keeps a bare this, so the child must not
    // report changes after this part is gone.
    child.setChangeHandler([this](Change change) {
        if (change == Change::Relayout) {
            invalidate();
        } else {
            requestRepaint();
        }
    });
}

// The owner is kept by reference and must outlive the animation, which holds when the animation is
// a member of the part it animates.
PartAnimation::PartAnimation(PaintedPart& owner, qint64 durationMs, Frame frame)
    : owner_(owner), durationMs_(durationMs), frame_(frame)
{
}

PartAnimation::~PartAnimation() = default;

void PartAnimation::start(Mode mode)
{
    // Without motion there is no controller: value() answers 1 for Once and 0 for other modes. The
    // single onFrame() call still makes the owner show that state.
    if (owner_.context().reducedMotion || durationMs_ <= 0) {
        controller_.reset();
        jumpedToEnd_ = mode == Mode::Once;
        onFrame();
        return;
    }
    jumpedToEnd_ = false;
    if (!controller_) {
        controller_ = std::make_unique<AnimationController>(durationMs_, owner_.context().animationClock());
        // Connected just once, when the controller is first needed, so restarts do not multiply
        // the frames. The controller belongs to this object, and the connection ends with it,
        // which keeps the captured this valid.
        QObject::connect(controller_.get(), &AnimationController::valueChanged, [this](double) { onFrame(); });
    }
    controller_->reset();
    controller_->start(mode);
}

void PartAnimation::stop()
{
    if (controller_) {
        controller_->stop();
    }
}

void PartAnimation::reset()
{
    jumpedToEnd_ = false;
    if (controller_) {
        controller_->reset();
    }
}

double PartAnimation::value() const
{
    // Checked first because after a jump there is no controller, and the next test would answer 0
    // instead of the end value.
    if (jumpedToEnd_) {
        return 1.0;
    }
    if (!controller_) {
        return 0.0;
    }
    return controller_->value();
}

void PartAnimation::onFrame()
{
    if (frame_ == Frame::Relayout) {
        owner_.invalidate();
    } else {
        owner_.requestRepaint();
    }
}

bool PartAnimation::isRunning() const
{
    return controller_ && controller_->isAnimating();
}

namespace {

// One hit area of a hosted part for assistive technology.
class HitAreaAccessible : public QAccessibleInterface {
public:
    // Keeps the host and an index instead of a pointer to the area, since every new layout
    // rebuilds the list. The same object then describes whatever area holds that index now.
    HitAreaAccessible(PaintedPartHost* host, int index) : host_(host), index_(index) {}

    // Turns false when the host or its part is gone, or when a layout leaves fewer areas than the
    // index needs.
    bool isValid() const override { return host_ && area() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(host_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const HitArea* hit = area();
        if (hit == nullptr) {
            return {};
        }
        if (t == QAccessible::Name) {
            return hit->accessibleName;
        }
        if (t == QAccessible::Description) {
            return hit->tooltip;
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const HitArea* hit = area();
        if (hit == nullptr || !host_) {
            return {};
        }
        // Part and widget coordinates coincide because the host paints its part at (0, 0), so
        // mapping the corner is enough.
        return QRect(host_->mapToGlobal(hit->rect.topLeft()), hit->rect.size());
    }
    QAccessible::Role role() const override
    {
        const HitArea* hit = area();
        if (hit == nullptr) {
            return QAccessible::NoRole;
        }
        return hit->role;
    }
    QAccessible::State state() const override { return {}; }
    int index() const { return index_; }

private:
    const HitArea* area() const
    {
        if (!host_ || host_->part() == nullptr) {
            return nullptr;
        }
        const auto& areas = host_->part()->hitAreas();
        if (index_ < 0 || index_ >= static_cast<int>(areas.size())) {
            return nullptr;
        }
        return &areas[static_cast<size_t>(index_)];
    }

    QPointer<PaintedPartHost> host_;
    int index_;
};

// The host widget: the part's name and role, and its areas as children.
class PaintedPartHostAccessible : public QAccessibleWidget {
public:
    explicit PaintedPartHostAccessible(PaintedPartHost* host) : QAccessibleWidget(host, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        PaintedPart* part = host()->part();
        if (t == QAccessible::Name && part != nullptr) {
            return part->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::Role role() const override
    {
        PaintedPart* part = host()->part();
        if (part == nullptr) {
            return QAccessible::StaticText;
        }
        return part->accessibleRole();
    }
    int childCount() const override
    {
        PaintedPart* part = host()->part();
        if (part == nullptr) {
            return 0;
        }
        return static_cast<int>(part->hitAreas().size());
    }
    ~PaintedPartHostAccessible() override
    {
        // The registered children are owned by Qt's accessibility cache, not by this object, so
        // they have to be deleted by id.
        for (QAccessible::Id id : children_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    QAccessibleInterface* child(int index) const override
    {
        // Children are created up to the index asked for: child(2) on an empty list registers 0, 1
        // and 2. They stay registered when the areas shrink, and this check hides them until the
        // count grows again.
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // One registered object per index, so repeated queries answer the same one.
        while (static_cast<int>(children_.size()) <= index) {
            auto* iface = new HitAreaAccessible(host(), static_cast<int>(children_.size()));
            children_.push_back(QAccessible::registerAccessibleInterface(iface));
        }
        return QAccessible::accessibleInterface(children_[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* area = dynamic_cast<const HitAreaAccessible*>(child);
        if (area == nullptr) {
            return -1;
        }
        return area->index();
    }

private:
    // Mutable because child() is const but fills the list on demand.
    mutable std::vector<QAccessible::Id> children_;
    PaintedPartHost* host() const { return static_cast<PaintedPartHost*>(widget()); }
};

QAccessibleInterface* paintedPartHostAccessibleFactory(const QString& className, QObject* object)
{
    // The name is the test that makes the cast below valid, so it must match the class's full name
    // with its namespace. A null answer lets Qt go on to other factories.
    if (className == QLatin1String("quillo::PaintedPartHost") && object != nullptr && object->isWidgetType()) {
        return new PaintedPartHostAccessible(static_cast<PaintedPartHost*>(object));
    }
    return nullptr;
}

}  // namespace

PaintedPartHost::PaintedPartHost(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs the lambda once per process, however many hosts are created; a
    // second install would be redundant.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(paintedPartHostAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // follow the areas on hover.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PaintedPartHost::~PaintedPartHost() = default;

void PaintedPartHost::setPart(std::unique_ptr<PaintedPart> part)
{
    // The previous part is destroyed here, and null is accepted and leaves an empty host. The
    // handler's this stays valid because the host owns the part.
    part_ = std::move(part);
    if (part_) {
        part_->setChangeHandler([this](PaintedPart::Change change) { onPartChanged(change); });
    }
    updateGeometry();
    update();
}

QSize PaintedPartHost::sizeHint() const
{
    if (!part_) {
        return {0, 0};
    }
    return part_->measure(partWidth());
}

int PaintedPartHost::heightForWidth(int width) const
{
    if (!part_) {
        return 0;
    }
    // Asking about another width replaces the cached layout: heightForWidth(200) on a 234 px host
    // leaves areas laid out for 200. That is why the event handlers measure with partWidth()
    // before they look up an area.
    return part_->measure(width).height();
}

QRect PaintedPartHost::areaRect(const QString& key) const
{
    if (!part_) {
        return {};
    }
    part_->measure(partWidth());
    const HitArea* area = part_->areaByKey(key);
    if (area == nullptr) {
        return {};
    }
    return area->rect;
}

int PaintedPartHost::partWidth() const
{
    // Before the first layout the widget has no width yet: the part's own
    // last width, else the widest a bubble's content gets.
    if (width() > 0 && testAttribute(Qt::WA_Resized)) {
        return width();
    }
    if (part_ && part_->laidOutWidth() > 0) {
        return part_->laidOutWidth();
    }
    return 234;
}

void PaintedPartHost::paintEvent(QPaintEvent*)
{
    if (!part_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    part_->paint(painter, QPoint(0, 0), partWidth());
}

void PaintedPartHost::mousePressEvent(QMouseEvent* event)
{
    // Forgets an earlier press first, so a press with another button or on empty ground cannot be
    // completed by a later release.
    pressedArea_ = QRect();
    if (part_ && event->button() == Qt::LeftButton) {
        // The areas of the current width, also before the first paint.
        part_->measure(partWidth());
        const HitArea* area = part_->areaAt(event->position().toPoint());
        if (area != nullptr && area->onTap) {
            // A tap is a press and a release on one area.
            pressedArea_ = area->rect;
        }
    }
    QWidget::mousePressEvent(event);
}

void PaintedPartHost::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before the action runs, since that action may change the part. The press
    // is remembered as a rectangle, not a pointer, because a layout between press and release
    // replaces the areas; if the area has moved by then, no tap runs.
    const QRect pressed = pressedArea_;
    pressedArea_ = QRect();
    if (!part_ || event->button() != Qt::LeftButton || pressed.isNull()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const HitArea* area = part_->areaAt(point);
    if (area == nullptr) {
        return;
    }
    if (area->rect != pressed) {
        return;
    }
    TapContext tap;
    tap.view = this;
    tap.areaOnScreen = QRect(mapToGlobal(area->rect.topLeft()), area->rect.size());
    part_->tapAt(point, tap);
}

void PaintedPartHost::mouseMoveEvent(QMouseEvent* event)
{
    if (part_) {
        part_->measure(partWidth());
        setCursor(part_->cursorAt(event->position().toPoint()));
    }
    QWidget::mouseMoveEvent(event);
}

void PaintedPartHost::leaveEvent(QEvent* event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

bool PaintedPartHost::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && part_) {
        auto* help = static_cast<QHelpEvent*>(event);
        part_->measure(partWidth());
        const QString tip = part_->tooltipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            // Returning true skips QWidget's own handling, while the ignored event lets Qt offer
            // the tooltip to the parent widget.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void PaintedPartHost::onPartChanged(PaintedPart::Change change)
{
    if (change == PaintedPart::Change::Relayout) {
        // Tells a surrounding layout that the size hint changed. The resize below serves a host
        // that no layout manages: if a fold frame brings the height from 120 to 110, the widget
        // follows at once and keeps its width. An equal height is left alone.
        updateGeometry();
        if (testAttribute(Qt::WA_Resized) || isVisible()) {
            const int h = part_->measure(partWidth()).height();
            if (h != height()) {
                resize(width(), h);
            }
        }
    }
    update();
}

}  // namespace quillo
