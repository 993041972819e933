/*
 * Checks the loading placeholders at exact moments: the animation controller's value, the
 * gradients computed from a phase, and the pixels that widgets paint with them. Time comes from
 * the fixture's manual `clock`, so a phase follows from the milliseconds advanced since the
 * animation started, set against its period. A running animation holds the clock, which is why
 * tests show a widget before advancing, and why `holders()` tells whether stopping or hiding has
 * let go again.
 */
#include "lib/app/widgets/components/loading_skeleton.h"
#include "tests/app/widgets/components/component_test_support.h"
#include "tests/support/run_task.h"

#include <QImage>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace quillo {
namespace {

// `TEST_F` takes the suite name from the fixture class, so these tests need a class of their own;
// `clock` is inherited from `ComponentTest`.
class SkeletonTest : public testing::ComponentTest {};

TEST_F(SkeletonTest, ControllerModesOnTheManualClock)
{
    // The value is the time elapsed modulo the period: 700 / 1400 = 0.5, and later 1750 - 1400 =
    // 350, which gives 350 / 1400 = 0.25.
    AnimationController repeat(1400, clock);
    repeat.start(AnimationController::Mode::Repeat);
    EXPECT_EQ(clock->holders(), 1);
    clock->advance(700);
    EXPECT_DOUBLE_EQ(repeat.value(), 0.5);
    clock->advance(1050);
    EXPECT_DOUBLE_EQ(repeat.value(), 0.25);  // 1750 ms: into the second round
    repeat.stop();
    EXPECT_EQ(clock->holders(), 0);  // a stopped animation holds no frames

    // The 900 ms are one way, so a full breath takes 1800: 450 ms reads 450 / 900 going up, 1350
    // ms reads (1800 - 1350) / 900 coming down, and 1800 ms is back at zero.
    AnimationController breathe(900, clock);
    breathe.start(AnimationController::Mode::RepeatReverse);
    clock->advance(450);
    EXPECT_DOUBLE_EQ(breathe.value(), 0.5);
    clock->advance(900);
    EXPECT_DOUBLE_EQ(breathe.value(), 0.5);  // on the way back
    clock->advance(450);
    EXPECT_NEAR(breathe.value(), 0.0, 1e-12);

    AnimationController once(100, clock);
    once.start(AnimationController::Mode::Once);
    // 250 ms overshoots the 100 ms run: the value is clamped to 1.0, and the controller ends
    // without a call to `stop()`.
    clock->advance(250);
    EXPECT_DOUBLE_EQ(once.value(), 1.0);
    EXPECT_FALSE(once.isAnimating());
}

TEST_F(SkeletonTest, SlideShimmerCrossesTheLayoutOncePerPeriod)
{
    const QRectF layout(0, 0, 400, 200);
    const ColorPair colors{Qt::black, Qt::white};
    struct Case {
        double v;
        qreal startX;
    };
    // The start moves by twice the width: x = (2v - 1) * 400. At v = 0 the layout's nearest
    // corner, (0, 0), projects to 0.8 on the gradient, past the 0.65 stop; at v = 1 its furthest,
    // (400, 200), projects to 0.2, before the 0.35 stop. The highlight band is therefore outside
    // the layout at both ends, and the jump from 1 back to 0 does not show.
    for (const Case& c : {Case{0.0, -400}, Case{0.5, 0}, Case{1.0, 400}}) {
        const QLinearGradient g = slideShimmerGradient(c.v, layout, colors);
        EXPECT_DOUBLE_EQ(g.start().x(), c.startX);
        EXPECT_DOUBLE_EQ(g.start().y(), 0);
        EXPECT_DOUBLE_EQ(g.finalStop().x(), c.startX + 400);
        EXPECT_DOUBLE_EQ(g.finalStop().y(), 200);
    }
    // At v = 0.5 the highlight's line (stop 0.5) runs through the layout's centre.
    const QLinearGradient middle = slideShimmerGradient(0.5, layout, colors);
    const QPointF highlight = middle.start() + (middle.finalStop() - middle.start()) * 0.5;
    EXPECT_EQ(highlight, layout.center());
    const auto stops = middle.stops();
    ASSERT_EQ(stops.size(), 3);
    EXPECT_DOUBLE_EQ(stops[0].first, 0.35);
    EXPECT_DOUBLE_EQ(stops[1].first, 0.5);
    EXPECT_EQ(stops[1].second, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(stops[2].first, 0.65);
}

TEST_F(SkeletonTest, SweepShimmerAlignments)
{
    const QRectF layout(0, 0, 200, 100);
    const ColorPair colors{Qt::black, Qt::white};
    // Alignment -1 is the left edge, +1 the right: begin 2.8v - 1.4, end 2.8v - 0.4.
    const QLinearGradient start = sweepShimmerGradient(0.0, layout, colors);
    // An alignment a maps to centre + a * half the width, here 100 + a * 100. The gradient thus
    // runs from x = -40 to 60 at v = 0 and from 240 to 340 at v = 1.
    EXPECT_DOUBLE_EQ(start.start().x(), 100 + -1.4 * 100);
    EXPECT_DOUBLE_EQ(start.finalStop().x(), 100 + -0.4 * 100);
    EXPECT_DOUBLE_EQ(start.start().y(), 50);
    const QLinearGradient end = sweepShimmerGradient(1.0, layout, colors);
    EXPECT_NEAR(end.start().x(), 100 + 1.4 * 100, 1e-9);
    EXPECT_NEAR(end.finalStop().x(), 100 + 2.4 * 100, 1e-9);
}

// A box filled edge to edge with one bone shows the shimmer's own colours.
QImage renderFullBone(ShimmerBox& box)
{
    // `grab()` renders at once, without waiting for a frame, and the manual clock stands still, so
    // the picture shows the phase the caller has set.
    box.resize(400, 40);
    box.show();
    return box.grab().toImage();
}

TEST_F(SkeletonTest, ShimmerPaintsOnlyThroughTheBonesAndMovesLeftToRight)
{
    // Without a width the bone fills the box, which lets the pixels near both edges be compared
    // with the base colour.
    auto* bone = new SkeletonBone(std::nullopt, 40, 0);
    ShimmerBox box(bone);
    const ColorPair light = shimmerColors(ShimmerPalette::Surface, false);
    box.show();
    EXPECT_EQ(clock->holders(), 1);
    clock->advance(700);  // v = 0.5: the highlight at the centre
    QImage frame = renderFullBone(box);
    EXPECT_EQ(frame.pixelColor(200, 20).rgb(), light.second.rgb());
    EXPECT_EQ(frame.pixelColor(2, 20).rgb(), light.first.rgb());
    EXPECT_EQ(frame.pixelColor(398, 20).rgb(), light.first.rgb());
    clock->advance(350);  // v = 0.75: the highlight has moved right
    frame = box.grab().toImage();
    // At v = 0.75 the gradient starts at x = 200, so this pixel projects to about 0.005, well
    // before the 0.35 stop, and has the base colour again.
    EXPECT_EQ(frame.pixelColor(200, 20).rgb(), light.first.rgb());

    // Where no bone is, nothing is painted.
    auto* narrow = new SkeletonBone(100, 20, 0);
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(narrow, 0, Qt::AlignLeft | Qt::AlignTop);
    ShimmerBox partial(holder);
    partial.resize(400, 40);
    partial.show();
    // The bone covers the top left 100 x 20 pixels. (50, 10) lies inside it; (300, 30) lies
    // outside and keeps the window colour that `grab()` puts behind the widget.
    const QImage masked = partial.grab().toImage();
    EXPECT_EQ(masked.pixelColor(300, 30), partial.palette().color(QPalette::Window));
    EXPECT_NE(masked.pixelColor(50, 10), partial.palette().color(QPalette::Window));

    // Both boxes are animating here, so the count reaches zero only if each one lets go of the
    // clock when hidden.
    box.hide();
    partial.hide();
    EXPECT_EQ(clock->holders(), 0);
}

TEST_F(SkeletonTest, ThemeSwitchChangesColoursWithoutRestartingTheMotion)
{
    ShimmerBox box(new SkeletonBone(std::nullopt, 40, 0));
    box.resize(400, 40);
    box.show();
    clock->advance(700);
    applyAppTheme(Brightness::Dark);
    testing::drainEvents();  // the palette reaches the widgets by the next frame
    EXPECT_DOUBLE_EQ(box.phase(), 0.5);
    EXPECT_EQ(box.currentGradient().stops()[1].second, shimmerColors(ShimmerPalette::Surface, true).second);
    const QImage frame = box.grab().toImage();
    EXPECT_EQ(frame.pixelColor(200, 20).rgb(), shimmerColors(ShimmerPalette::Surface, true).second.rgb());
    // 700 + 140 = 840 ms, and 840 / 1400 = 0.6; a motion restarted by the theme switch would read
    // 0.1.
    clock->advance(140);
    EXPECT_DOUBLE_EQ(box.phase(), 0.6);
}

TEST_F(SkeletonTest, MembersAndTheirPalettes)
{
    ConversationListSkeleton conversations;
    // Eight rows of 72 with seven gaps of 2 between them, and 4 pixels above and below: 598 in
    // total.
    EXPECT_EQ(conversations.height(), 4 + 8 * 72 + 7 * 2 + 4);
    EXPECT_EQ(conversations.rowRect(1).top(), 4 + 72 + 2);
    EXPECT_EQ(conversations.shimmerPalette(), ShimmerPalette::Surface);
    // Zero rows give zero height, so an empty list leaves no padding behind.
    WalletRowsSkeleton none(0);
    EXPECT_EQ(none.height(), 0);
    WalletRowsSkeleton five(5);
    EXPECT_EQ(five.height(), 5 * WalletRowsSkeleton::kRowHeight);
    EXPECT_EQ(ProfileHeaderSkeleton().shimmerPalette(), ShimmerPalette::Raised);
    EXPECT_EQ(AccentCardSkeleton().shimmerPalette(), ShimmerPalette::OnAccent);
    GroupInfoSkeleton group;
    EXPECT_EQ(group.motion(), ShimmerSurface::Motion::Sweep);
    EXPECT_EQ(group.controller().durationMs(), 1150);
    EXPECT_EQ(conversations.controller().durationMs(), 1400);
    WalletHomeSkeleton home;
    EXPECT_EQ(home.rows()->count(), 3);
    EXPECT_EQ(home.accentSection()->shimmerPalette(), ShimmerPalette::OnAccent);

    const ColorPair accent = shimmerColors(ShimmerPalette::OnAccent, false);
    // The tolerance leaves room for an alpha kept in 8 bits, where 0.35 becomes 89 / 255 = 0.349.
    EXPECT_NEAR(accent.first.alphaF(), 0.35, 0.01);
    EXPECT_NEAR(accent.second.alphaF(), 0.6, 0.01);
    const AppThemeColors& dark = appThemeColors(Brightness::Dark);
    const ColorPair sweep = shimmerColors(ShimmerPalette::Sweep, true);
    EXPECT_EQ(sweep.first, dark.searchFill);
    EXPECT_EQ(sweep.second, dark.raisedSurface);
}

// A wallet row's bones: the circle, the 160 x 14 and 110 x 11 bars stacked
// beside it and the 64 x 14 bar at the end, in every row.
TEST_F(SkeletonTest, WalletRowsHaveTheHistoryRowsBars)
{
    WalletRowsSkeleton rows(2);
    rows.resize(400, rows.height());
    rows.show();
    const QImage frame = rows.grab().toImage();
    const QColor none = rows.palette().color(QPalette::Window);
    // Comparing with the background instead of a shimmer colour keeps the probe independent of
    // where the highlight stands.
    const auto bone = [&](int x, int y) { return frame.pixelColor(x, y) != none; };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const int top = row * WalletRowsSkeleton::kRowHeight;
        EXPECT_TRUE(bone(36, top + 32)) << "the circle";
        EXPECT_FALSE(bone(36, top + 4));
        // The upper bar: x 68 to 228, y 16 to 30.
        EXPECT_TRUE(bone(70, top + 23));
        // The probes stay about 3 pixels off an edge and near the bar's middle height, so rounded
        // or smoothed corners cannot change the result.
        EXPECT_TRUE(bone(225, top + 23));
        EXPECT_FALSE(bone(231, top + 23));
        EXPECT_TRUE(bone(150, top + 17));
        EXPECT_FALSE(bone(150, top + 14));
        // The lower bar: x 68 to 178, y 38 to 49.
        EXPECT_TRUE(bone(175, top + 43));
        EXPECT_FALSE(bone(181, top + 43));
        EXPECT_TRUE(bone(120, top + 48));
        EXPECT_FALSE(bone(120, top + 51));
        // The end bar: x 320 to 384, y 25 to 39.
        EXPECT_FALSE(bone(317, top + 32));
        EXPECT_TRUE(bone(323, top + 32));
        EXPECT_TRUE(bone(381, top + 32));
        EXPECT_FALSE(bone(387, top + 32));
        EXPECT_TRUE(bone(350, top + 26));
        EXPECT_FALSE(bone(350, top + 23));
    }
    // Narrow: the stacked bars end 12 px before the end bar.
    rows.resize(220, rows.height());
    // At 220 pixels the end bar keeps its 64 pixels and its margin of 16, so it covers x 140 to
    // 204. The upper bar shrinks from 160 to 60 pixels, x 68 to 128. The probes at y = 32 fall
    // between the two stacked bars, where just the end bar can be hit.
    const QImage narrow = rows.grab().toImage();
    EXPECT_TRUE(narrow.pixelColor(125, 23) != none);
    EXPECT_TRUE(narrow.pixelColor(134, 23) == none);
    EXPECT_TRUE(narrow.pixelColor(134, 32) == none);
    EXPECT_TRUE(narrow.pixelColor(143, 32) != none);
    rows.hide();
}

TEST_F(SkeletonTest, PulseBreathesBetween45And90Percent)
{
    EXPECT_DOUBLE_EQ(SkeletonPulse::opacityAt(0.0), 0.45);
    EXPECT_DOUBLE_EQ(SkeletonPulse::opacityAt(1.0), 0.9);
    EXPECT_NEAR(SkeletonPulse::opacityAt(0.5), 0.675, 1e-6);
    // A straight line would give 0.5625 at a quarter of the way; the eased curve has to lie below
    // that and still pass the midpoint, 0.675.
    EXPECT_LT(SkeletonPulse::opacityAt(0.25), 0.45 + 0.45 * 0.25);  // slow at the start
    SkeletonPulse pulse(new SkeletonBone(80, 12, 6));
    pulse.show();
    EXPECT_DOUBLE_EQ(pulse.opacity(), 0.45);
    clock->advance(900);
    EXPECT_NEAR(pulse.opacity(), 0.9, 1e-9);
    clock->advance(900);
    EXPECT_NEAR(pulse.opacity(), 0.45, 1e-9);
}

TEST_F(SkeletonTest, CoinSnapsBackWhenItStopsSpinning)
{
    SpinningOpenCoin coin(true);
    coin.resize(48, 48);
    coin.show();
    EXPECT_TRUE(coin.controller().isAnimating());
    // One turn takes 700 ms, so 175 ms is a quarter turn and, further down, 350 ms is half a turn.
    clock->advance(175);
    EXPECT_NEAR(coin.angle(), std::numbers::pi / 2, 1e-9);
    coin.setSpinning(false);
    EXPECT_FALSE(coin.controller().isAnimating());
    EXPECT_DOUBLE_EQ(coin.angle(), 0.0);  // head-on at once
    clock->advance(100);
    EXPECT_DOUBLE_EQ(coin.angle(), 0.0);
    coin.setSpinning(true);
    // The new spin starts from zero: resuming at the old quarter turn would give 3π/2 here.
    clock->advance(350);
    EXPECT_NEAR(coin.angle(), std::numbers::pi, 1e-9);

    const QPointF centre(24, 24);
    // `faceTransform` takes a fraction of a turn, whereas `angle()` is in radians.
    EXPECT_TRUE(SpinningOpenCoin::faceTransform(0.0, centre).isIdentity());
    // Half a turn mirrors the face about its vertical axis.
    const QPointF mirrored = SpinningOpenCoin::faceTransform(0.5, centre).map(QPointF(34, 30));
    // The point is 10 to the right of the centre and lands 10 to the left of it, at 24 - 10 = 14.
    // Its height stays the same because the face is flat to the viewer again.
    EXPECT_NEAR(mirrored.x(), 14, 1e-6);
    EXPECT_NEAR(mirrored.y(), 30, 1e-6);
    // An eighth of a turn seen in perspective: the right edge comes nearer and grows.
    const QTransform eighth = SpinningOpenCoin::faceTransform(0.125, centre);
    // Both points lie 16 below the centre, so a difference between their mapped distances can come
    // only from the perspective.
    EXPECT_GT(std::abs(eighth.map(QPointF(34, 40)).y() - 24), std::abs(eighth.map(QPointF(14, 40)).y() - 24));
}

}  // namespace
}  // namespace quillo
