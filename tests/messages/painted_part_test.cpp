// The painted-part framework: the size cache, hit areas and taps, children,
// animations on the manual clock and under reduced motion, and the host
// widget's pointer, tooltip and accessibility.
#include "lib/messages/views/painted_part.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// A row of square buttons, one per name, each tap recorded.
class ButtonsPart : public PaintedPart {
public:
    ButtonsPart(PartContext context, QStringList names) : PaintedPart(std::move(context)), names_(std::move(names)) {}

    // Counts the real layouts, so a test can tell a cached size from a new one.
    int layouts = 0;
    QStringList taps;
    QStringList names_;

protected:
    // Buttons are at most 40 px and shrink to fit: two names at width 200 give 40 each and a size
    // of 80 by 40, at width 40 they give 20 each and 40 by 20. The max avoids a division by zero
    // when there are no names.
    QSize layout(int width) override
    {
        ++layouts;
        const int side = std::min(40, width / std::max<int>(1, static_cast<int>(names_.size())));
        for (int i = 0; i < names_.size(); ++i) {
            HitArea area;
            area.rect = QRect(i * side, 0, side, side);
            // Copied so that the tap handler owns its text and does not depend on the list. The
            // handler also captures this, so it may only run while the part exists.
            const QString name = names_.at(i);
            area.onTap = [this, name](const TapContext&) { taps << name; };
            area.cursor = Qt::PointingHandCursor;
            area.tooltip = name + QStringLiteral(" tip");
            area.accessibleName = name;
            // The key equals the name, so names within one part should differ if areas are to be
            // looked up by key.
            area.key = name;
            addHitArea(std::move(area));
        }
        return QSize(side * static_cast<int>(names_.size()), side);
    }
    void paintPart(QPainter& painter) override { painter.fillRect(QRect(QPoint(0, 0), size()), Qt::gray); }
};

// Two children side by side; the second one sits 100 px in.
class PairPart : public PaintedPart {
public:
    // The context is copied and not moved, because the base and both children need it.
    explicit PairPart(PartContext context)
        : PaintedPart(context), left(context, {QStringLiteral("a")}), right(context, {QStringLiteral("b")})
    {
        // Links the child to this part, so that a size change in the child also drops the parent's
        // cached size.
        adoptChild(left);
        adoptChild(right);
    }
    ButtonsPart left;
    ButtonsPart right;

protected:
    // The children are measured before their areas are added, as those areas come from the child's
    // own layout. At width 200 each child gets 100 and makes one 40 px button, so the pair is 140
    // by 40.
    QSize layout(int width) override
    {
        const QSize l = left.measure(width / 2);
        const QSize r = right.measure(width / 2);
        addChildHitAreas(left, QPoint(0, 0));
        addChildHitAreas(right, QPoint(100, 0));
        return QSize(100 + r.width(), std::max(l.height(), r.height()));
    }
    void paintPart(QPainter& painter) override
    {
        // Each child is painted at the width it was laid out for, and at the same offset as its
        // hit areas; if the two offsets differed, taps would miss the drawn button.
        left.paint(painter, QPoint(0, 0), left.laidOutWidth());
        right.paint(painter, QPoint(100, 0), right.laidOutWidth());
    }
};

TEST(PaintedPart, MeasuresOncePerWidthUntilInvalidated)
{
    ButtonsPart part({}, {QStringLiteral("x"), QStringLiteral("y")});
    QList<PaintedPart::Change> changes;
    part.setChangeHandler([&](PaintedPart::Change change) { changes << change; });
    EXPECT_EQ(part.measure(200), QSize(80, 40));
    EXPECT_EQ(part.measure(200), QSize(80, 40));
    EXPECT_EQ(part.layouts, 1);
    // Another width cannot use the cached size, so this runs a second layout.
    EXPECT_EQ(part.measure(40), QSize(40, 20));
    EXPECT_EQ(part.layouts, 2);
    EXPECT_EQ(part.hitAreas().size(), 2u);  // the areas of the newest layout only
    part.invalidate();
    part.measure(40);
    EXPECT_EQ(part.layouts, 3);
    part.requestRepaint();
    // Measuring reports nothing: the three layouts leave only the two changes that were asked for.
    EXPECT_EQ(changes, (QList<PaintedPart::Change>{PaintedPart::Change::Relayout, PaintedPart::Change::Repaint}));
}

// At width 200 the left button covers 0 to 40 and the right one 100 to 140. So x = 110 hits "b",
// and x = 60 lies in the gap, with no tap and the plain arrow.
TEST(PaintedPart, TapsCursorsTooltipsAndChildren)
{
    PairPart pair({});
    QList<PaintedPart::Change> changes;
    pair.setChangeHandler([&](PaintedPart::Change change) { changes << change; });
    pair.measure(200);
    EXPECT_TRUE(pair.tapAt(QPoint(110, 5)));
    EXPECT_EQ(pair.right.taps, QStringList{QStringLiteral("b")});
    EXPECT_FALSE(pair.tapAt(QPoint(60, 5)));  // between the children
    EXPECT_EQ(pair.cursorAt(QPoint(5, 5)), Qt::PointingHandCursor);
    EXPECT_EQ(pair.cursorAt(QPoint(60, 5)), Qt::ArrowCursor);
    EXPECT_EQ(pair.tooltipAt(QPoint(105, 5)), QStringLiteral("b tip"));
    ASSERT_NE(pair.areaByKey(QStringLiteral("b")), nullptr);
    // The child places its button at 0; the parent's copy of the area is moved by 100.
    EXPECT_EQ(pair.areaByKey(QStringLiteral("b"))->rect.left(), 100);

    // A child that changes its size makes the parent measure again.
    pair.right.invalidate();
    EXPECT_EQ(changes, QList<PaintedPart::Change>{PaintedPart::Change::Relayout});
    const int before = pair.right.layouts;
    pair.measure(200);
    // The width is the same as before, so the extra layout shows that both the parent's and the
    // child's cached sizes were dropped.
    EXPECT_EQ(pair.right.layouts, before + 1);
}

class Probe : public ButtonsPart {
public:
    using ButtonsPart::ButtonsPart;
};

TEST(PartAnimation, RunsOnTheClockAndNotUnderReducedMotion)
{
    auto clock = std::make_shared<ManualAnimationClock>();
    PartContext moving;
    moving.clock = clock;
    moving.reducedMotion = false;
    Probe part(moving, {QStringLiteral("x")});
    int repaints = 0;
    // The comparison adds 1 for a repaint and 0 for a relayout.
    part.setChangeHandler([&](PaintedPart::Change change) { repaints += change == PaintedPart::Change::Repaint; });
    PartAnimation pop(part, 200);
    pop.start();
    EXPECT_TRUE(pop.isRunning());
    clock->advance(100);
    EXPECT_NEAR(pop.value(), 0.5, 0.01);
    EXPECT_GE(repaints, 1);
    // 100 + 150 = 250 ms is past the 200 ms length, so the value must stop at 1.0, and the
    // finished animation must let go of the clock.
    clock->advance(150);
    EXPECT_DOUBLE_EQ(pop.value(), 1.0);
    EXPECT_FALSE(pop.isRunning());
    EXPECT_EQ(clock->holders(), 0);

    // A copy that shares the same clock, so the holder count at the end covers these animations
    // too.
    PartContext still = moving;
    still.reducedMotion = true;
    Probe calm(still, {QStringLiteral("x")});
    PartAnimation once(calm, 200);
    PartAnimation blink(calm, 450);
    // Under reduced motion a single run jumps to its end value, while a repeating one stays at its
    // start. Neither holds the clock, so nothing keeps ticking.
    once.start();
    blink.start(PartAnimation::Mode::RepeatReverse);
    EXPECT_DOUBLE_EQ(once.value(), 1.0);
    EXPECT_DOUBLE_EQ(blink.value(), 0.0);
    EXPECT_FALSE(blink.isRunning());
    EXPECT_EQ(clock->holders(), 0);
}

TEST(PaintedPartHost, ClicksCursorTooltipAndAccessibility)
{
    PaintedPartHost host;
    auto owned =
        std::make_unique<ButtonsPart>(PartContext{}, QStringList{QStringLiteral("Retry"), QStringLiteral("Open")});
    // The host takes ownership below; this plain pointer is kept only to read the taps and is
    // valid as long as the host keeps the part.
    ButtonsPart* part = owned.get();
    host.setPart(std::move(owned));
    host.resize(200, host.heightForWidth(200));
    host.show();
    // The window must be on screen before mouse events are sent and global positions are compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Two 40 px buttons in a host 200 wide put "Open" at 40 to 80; a null rectangle would mean
    // that the key was not found.
    const QRect open = host.areaRect(QStringLiteral("Open"));
    ASSERT_FALSE(open.isNull());
    QTest::mouseClick(&host, Qt::LeftButton, {}, open.center());
    EXPECT_EQ(part->taps, QStringList{QStringLiteral("Open")});
    // Pressing on one area and letting go over another is no tap.
    QTest::mousePress(&host, Qt::LeftButton, {}, host.areaRect(QStringLiteral("Retry")).center());
    QTest::mouseRelease(&host, Qt::LeftButton, {}, open.center());
    EXPECT_EQ(part->taps.size(), 1);

    QTest::mouseMove(&host, open.center());
    EXPECT_EQ(host.cursor().shape(), Qt::PointingHandCursor);
    // x = 150 is inside the widget but right of the last button, so the cursor has to change back.
    QTest::mouseMove(&host, QPoint(150, 30));
    EXPECT_EQ(host.cursor().shape(), Qt::ArrowCursor);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&host);
    ASSERT_NE(iface, nullptr);
    // One accessible child per hit area, in the order the areas were added, so index 1 is "Open".
    ASSERT_EQ(iface->childCount(), 2);
    QAccessibleInterface* second = iface->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Open"));
    EXPECT_EQ(second->role(), QAccessible::Button);
    EXPECT_EQ(iface->indexOfChild(second), 1);
    // Accessibility works in screen coordinates, so the area's rectangle has to be moved by the
    // widget's place on the screen.
    EXPECT_EQ(second->rect(), QRect(host.mapToGlobal(open.topLeft()), open.size()));
}

}  // namespace
}  // namespace quillo
