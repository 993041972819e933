/*
 * Drives a palette fade on a hand-moved clock and records each palette it hands out. fadeTo()
 * starts or redirects a fade, clock.advance() releases the frames that are due, and the tests then
 * compare the recorded colours, the running state and the number of pending timers. No real time
 * passes, so the end of a fade can be checked to the millisecond.
 */
#include "lib/app/palette_cross_fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillo {
namespace {

using namespace std::chrono_literals;

// Sets both roles in the three colour groups, so a comparison in one group is not upset by default
// colours in another.
QPalette paletteOf(QColor window, QColor text)
{
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
    }
    return palette;
}

class PaletteCrossFadeTest : public ::testing::Test {
public:
    // Declared before the fade, which keeps a pointer to it and cancels its pending frame when
    // destroyed. Members are destroyed in reverse order, so the clock is still there.
    ManualClock clock;
    std::vector<QPalette> applied;
    PaletteCrossFade fade{[this](const QPalette& palette) { applied.push_back(palette); }, 200ms, &clock};
    const QPalette light = paletteOf(QColor(0xF1F5FD), QColor(0x14213D));
    const QPalette dark = paletteOf(QColor(0x0F1117), QColor(0xF5F7FA));
};

TEST_F(PaletteCrossFadeTest, FirstThemeAppliesAtOnceLaterOnesFadeOverTheDuration)
{
    // There is no earlier palette to fade from, so the first one is applied whole and no timer
    // runs.
    fade.fadeTo(light);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.back(), light);
    EXPECT_FALSE(fade.running());

    fade.fadeTo(dark);
    EXPECT_TRUE(fade.running());
    EXPECT_EQ(applied.size(), 1u);  // the first step comes one frame later
    clock.advance(100ms);
    ASSERT_GT(applied.size(), 1u);
    // Halfway in time is halfway in colour (a linear curve).
    const QColor half = applied.back().color(QPalette::Active, QPalette::Window);
    // Red goes from 241 to 15, so the middle is 128 / 255, about 0.50. The tolerance allows for
    // the last frame falling a little before 100 ms: 0.09 is roughly a tenth of the whole range,
    // or 20 ms.
    EXPECT_NEAR(half.redF(), (0xF1 + 0x0F) / 2.0 / 255.0, 0.09);
    EXPECT_NEAR(half.blueF(), (0xFD + 0x17) / 2.0 / 255.0, 0.09);
    // Each frame is darker than the one before.
    for (size_t i = 1; i < applied.size(); ++i)
        EXPECT_LT(applied[i].color(QPalette::Window).lightnessF(), applied[i - 1].color(QPalette::Window).lightnessF());
    // One millisecond before the end the fade must still be on its way; the next step lands
    // exactly on the target.
    clock.advance(99ms);
    EXPECT_TRUE(fade.running());
    EXPECT_NE(applied.back(), dark);
    clock.advance(1ms);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(applied.back(), dark);
    EXPECT_EQ(clock.pendingCount(), 0);
    // The first entry is the light palette applied at once and is not a frame. Ten to fourteen
    // frames in 200 ms mean one about every 14 to 20 ms.
    const size_t frames = applied.size() - 1;
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 14u);
}

TEST_F(PaletteCrossFadeTest, NewTargetMidFadeStartsFromTheShownColours)
{
    fade.fadeTo(light);
    fade.fadeTo(dark);
    clock.advance(96ms);
    const QPalette midway = fade.shown();
    fade.fadeTo(light);
    clock.advance(16ms);
    // Back towards light from where it was, not from dark.
    EXPECT_GT(applied.back().color(QPalette::Window).lightnessF(), midway.color(QPalette::Window).lightnessF());
    // With the 16 ms above this makes 200 ms since the change of direction: a new target gets the
    // full duration again, not the rest of the old one.
    clock.advance(184ms);
    EXPECT_EQ(applied.back(), light);
    EXPECT_FALSE(fade.running());

    // The same target again changes nothing; jumpTo stops a fade at once.
    const size_t before = applied.size();
    fade.fadeTo(light);
    EXPECT_EQ(applied.size(), before);
    fade.fadeTo(dark);
    clock.advance(32ms);
    // Interrupts the fade to dark after 32 ms. Its pending frame must go too, or it would paint
    // over the palette just set.
    fade.jumpTo(light);
    EXPECT_EQ(applied.back(), light);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(PaletteCrossFadeTest, MixCoversEveryRoleAndEnds)
{
    EXPECT_EQ(PaletteCrossFade::mix(light, dark, 0.0).color(QPalette::Disabled, QPalette::WindowText),
              light.color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_EQ(PaletteCrossFade::mix(light, dark, 1.0), dark);
    // Progress beyond 1 is held at the end, so a late frame cannot overshoot the target colours.
    EXPECT_EQ(PaletteCrossFade::mix(light, dark, 7.0), dark);
    const QColor quarter = PaletteCrossFade::mix(light, dark, 0.25).color(QPalette::Inactive, QPalette::WindowText);
    // A quarter of the way from 20 to 245 is 76.25, which is about 0.30 of 255.
    EXPECT_NEAR(quarter.redF(), (0x14 + (0xF5 - 0x14) * 0.25) / 255.0, 0.01);
}

TEST(PaletteCrossFadeDestroyed, CancelsItsPendingFrame)
{
    // Lives outside the inner block so that it can still be inspected and advanced after the fade
    // is gone.
    ManualClock clock;
    int calls = 0;
    {
        PaletteCrossFade fade([&](const QPalette&) { ++calls; }, 200ms, &clock);
        // Applied at once and counted as the single call. The second target only schedules a
        // frame, which the destructor cancels.
        fade.fadeTo(QPalette(Qt::white));
        fade.fadeTo(QPalette(Qt::black));
        EXPECT_EQ(clock.pendingCount(), 1);
    }
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(300ms);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quillo
