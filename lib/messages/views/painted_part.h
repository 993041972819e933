#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"

#include <QAccessible>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

// Whether the platform asks for animations to be left out. Tests (and the
// settings, should they ever offer it) set an override; otherwise the
// desktop's UI-effects switch decides.
bool prefersReducedMotion();
void setReducedMotionOverride(std::optional<bool> reduced);

// What every part of a message needs of its surroundings: the language of
// its texts, the theme, the clock of its animations and the motion rule.
struct PartContext {
    AppLocalizations texts = AppLocalizations::english();
    Brightness brightness = Brightness::Light;
    // Null means the process's clock (appAnimationClock()).
    std::shared_ptr<AnimationClock> clock;
    bool reducedMotion = prefersReducedMotion();
    // The clock of the parts' timers (a popover's time-out); null means the
    // process clock (appClock()).
    Clock* timers = nullptr;

    bool isDark() const { return brightness == Brightness::Dark; }
    QString pick(const char* zh, const char* en) const { return texts.pick(zh, en); }
    std::shared_ptr<AnimationClock> animationClock() const;
    Clock& timerClock() const;
};

// Where a tap landed: the widget that paints the part (a list view, or the
// part's own host), and the tapped area's rectangle on the screen. Popovers
// and toasts anchor themselves on these.
struct TapContext {
    QPointer<QWidget> view;
    QRect areaOnScreen;
};

// A region of a part that reacts to the pointer, in the part's own
// coordinates: the action a tap runs, the cursor over it, its tooltip and
// what assistive technology is told about it.
struct HitArea {
    QRect rect;
    std::function<void(const TapContext&)> onTap;  // may be empty: tooltip or label only
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QString tooltip;
    QString accessibleName;
    QAccessible::Role role = QAccessible::Button;
    // Names the area for tests and for the list's hover tracking.
    QString key;
};

// One painted piece of a message. It lays itself out for a width and keeps
// the result until the width or its content changes, paints at an origin,
// and describes its tappable areas. Parts are plain objects, never widgets:
// the message list's delegate measures and paints them, and a
// PaintedPartHost shows one on its own.
class PaintedPart {
public:
    enum class Change {
        Repaint,  // same size, draw again (an animation frame, a hover)
        Relayout  // the size may change: measure again
    };
    using ChangeHandler = std::function<void(Change)>;

    explicit PaintedPart(PartContext context);
    virtual ~PaintedPart();
    PaintedPart(const PaintedPart&) = delete;
    PaintedPart& operator=(const PaintedPart&) = delete;

    const PartContext& context() const { return context_; }

    // The size at the given width; laid out again only when the width differs
    // from the last one or the part was invalidated.
    QSize measure(int width);
    // The size of the last layout (empty before the first).
    QSize size() const { return size_; }
    int laidOutWidth() const { return laidOutWidth_; }
    // Paints with the part's top-left at origin, laying out first when needed.
    void paint(QPainter& painter, QPoint origin, int width);

    // The areas of the last layout, topmost last.
    const std::vector<HitArea>& hitAreas() const { return areas_; }
    // The topmost area under a point of the part's coordinates, or null.
    const HitArea* areaAt(QPoint point) const;
    const HitArea* areaByKey(const QString& key) const;
    // Runs the tap action under the point; false when nothing took it.
    bool tapAt(QPoint point, const TapContext& tap = {});
    Qt::CursorShape cursorAt(QPoint point) const;
    QString tooltipAt(QPoint point) const;

    // The part as a whole for assistive technology.
    virtual QString accessibleName() const { return {}; }
    virtual QAccessible::Role accessibleRole() const { return QAccessible::StaticText; }

    // Drops the cached layout and tells the owner to measure again.
    void invalidate();
    // Tells the owner to draw again (same size).
    void requestRepaint();
    // The owner's handler (a parent part, the list delegate, the host).
    void setChangeHandler(ChangeHandler handler) { changeHandler_ = std::move(handler); }

protected:
    // Lays out for the width and answers the size; adds the hit areas with
    // addHitArea. Called by measure only when the cache misses.
    virtual QSize layout(int width) = 0;
    // Paints in part coordinates (the painter is translated to the origin).
    virtual void paintPart(QPainter& painter) = 0;

    void addHitArea(HitArea area);
    // A child part's areas, moved by the child's offset inside this part.
    void addChildHitAreas(const PaintedPart& child, QPoint offset);
    // A child part's changes reach this part's owner; a relayout of the child
    // invalidates this part too.
    void adoptChild(PaintedPart& child);

private:
    PartContext context_;
    ChangeHandler changeHandler_;
    std::vector<HitArea> areas_;
    QSize size_;
    int laidOutWidth_ = -1;
    bool valid_ = false;
};

// An animation value of a part, 0 to 1, on the part's clock. Every frame
// asks the part to repaint (or, for a size animation, to measure again).
// Under reduced motion a one-shot animation is at its end at once and a
// repeating one stays still at 0.
class PartAnimation {
public:
    using Mode = AnimationController::Mode;
    enum class Frame { Repaint, Relayout };

    PartAnimation(PaintedPart& owner, qint64 durationMs, Frame frame = Frame::Repaint);
    ~PartAnimation();
    PartAnimation(const PartAnimation&) = delete;
    PartAnimation& operator=(const PartAnimation&) = delete;

    // From 0 (restarting a finished one-shot).
    void start(Mode mode = Mode::Once);
    void stop();
    // Back to 0, not running.
    void reset();
    double value() const;
    bool isRunning() const;
    qint64 durationMs() const { return durationMs_; }

private:
    void onFrame();

    PaintedPart& owner_;
    qint64 durationMs_;
    Frame frame_;
    std::unique_ptr<AnimationController> controller_;
    bool jumpedToEnd_ = false;
};

// A widget that shows one part on its own: measures it for its width, paints
// it, runs taps, sets the cursor and tooltip of the area under the pointer,
// and tells assistive technology the part's name and role and each area's.
class PaintedPartHost : public QWidget {
    Q_OBJECT

public:
    explicit PaintedPartHost(QWidget* parent = nullptr);
    ~PaintedPartHost() override;

    // The host owns the part.
    void setPart(std::unique_ptr<PaintedPart> part);
    PaintedPart* part() const { return part_.get(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The area with the key as a rectangle of this widget, empty when absent.
    QRect areaRect(const QString& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void onPartChanged(PaintedPart::Change change);
    int partWidth() const;

    std::unique_ptr<PaintedPart> part_;
    QRect pressedArea_;
};

}  // namespace quillo
