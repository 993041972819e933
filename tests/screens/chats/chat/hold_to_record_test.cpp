/*
 * Tests hold-to-record voice messages from the overlay's geometry up to raw input. The button
 * turns mouse and touch events into start, move, end and cancel reports in global coordinates. The
 * gestures take such positions, test them against the overlay's cancel circle, update the shared
 * recording state and call the begin, stop or cancel operation. Those two halves are tested apart:
 * one fixture records which operations the gestures asked for, the other which reports the button
 * gave. Both place their widgets away from the screen's origin, so that mixing up local and global
 * coordinates shows as a failure.
 */
#include "lib/base/clock.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/views/voice_recording_overlay_layout.h"
#include "lib/screens/chats/chat/hold_to_record_button.h"
#include "lib/screens/chats/chat/hold_to_record_gestures.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quillo {
namespace {

using namespace std::chrono_literals;

TEST(VoiceRecordingOverlayLayoutTest, MetricsFollowTheHeight)
{
    struct Case {
        double height;
        bool armed;
        double timeTop;
        double cancelTop;
        double cancelLeft;
        double cancelSize;
        double cancelLabelTop;
        double ringsBottom;
        double bottomLabelBottom;
    };
    // Up to 700 px the cancel button sits 206 below the time (234 + 206 = 440); at 900 and 1000 it
    // sits 284 above the bottom instead (900 - 284 = 616). The time is at 39 % of the height,
    // except at 200, where it stays at 104 rather than 78. Arming grows the button from 60 to 72
    // and shifts it 6 up and left, so its centre stays at (78, 646) and nothing below it moves.
    const QList<Case> cases{
        {600, false, 234, 440, 48, 60, 512, 20, 18},    {200, false, 104, 310, 48, 60, 382, 20, 18},
        {900, false, 351, 616, 48, 60, 688, 104, 80},   {900, true, 351, 610, 42, 72, 688, 104, 80},
        {500, false, 195, 401, 48, 60, 473, 20, 18},    {700, false, 273, 479, 48, 60, 551, 20, 18},
        {1000, false, 390, 716, 48, 60, 788, 204, 180},
    };
    for (const Case& c : cases) {
        const VoiceRecordingOverlayLayout l = voiceRecordingOverlayLayout(c.armed, QSizeF(320, c.height));
        const std::string name = std::to_string(c.height) + (c.armed ? " armed" : "");
        EXPECT_DOUBLE_EQ(l.timeTop, c.timeTop) << name;
        EXPECT_DOUBLE_EQ(l.waveTop, c.timeTop + 42) << name;
        EXPECT_DOUBLE_EQ(l.hintTop, c.timeTop + 146) << name;
        EXPECT_DOUBLE_EQ(l.cancelTop, c.cancelTop) << name;
        EXPECT_DOUBLE_EQ(l.cancelLeft, c.cancelLeft) << name;
        EXPECT_DOUBLE_EQ(l.cancelSize, c.cancelSize) << name;
        EXPECT_DOUBLE_EQ(l.cancelLabelTop, c.cancelLabelTop) << name;
        EXPECT_DOUBLE_EQ(l.ringsBottom, c.ringsBottom) << name;
        EXPECT_DOUBLE_EQ(l.bottomLabelBottom, c.bottomLabelBottom) << name;
    }
    // A NaN height has to come through as NaN and not be turned into a plausible position by a
    // minimum or maximum. The check uses isnan because NaN compares unequal even to itself.
    const VoiceRecordingOverlayLayout broken = voiceRecordingOverlayLayout(false, QSizeF(320, std::nan("")));
    EXPECT_TRUE(std::isnan(broken.timeTop));
    EXPECT_TRUE(std::isnan(broken.cancelTop));
    EXPECT_TRUE(std::isnan(broken.ringsBottom));
}

TEST(VoiceRecordingStateTest, StateChangesAndTheShownTime)
{
    // Time moves only through advance(), so 75 seconds pass without waiting.
    ManualClock clock;
    VoiceRecordingState state(&clock);
    QSignalSpy changed(&state, &VoiceRecordingState::changed);
    state.starting = true;
    state.recordingStarted();
    state.startStopwatch();
    EXPECT_TRUE(state.recording);
    EXPECT_FALSE(state.starting);

    state.elapsedTick();  // nothing new to show
    // The one signal comes from the start above; a tick that leaves the elapsed time at zero must
    // not add a second.
    EXPECT_EQ(changed.count(), 1);
    clock.advance(75'000ms);
    state.elapsedTick();
    EXPECT_EQ(state.elapsed, 75'000ms);
    EXPECT_EQ(formatRecordingTime(state.elapsed), QStringLiteral("1:15"));
    EXPECT_EQ(formatRecordingTime(0ms), QStringLiteral("0:00"));
    // Part seconds are cut off, not rounded: 600,999 ms is 10 minutes and 0.999 s, shown as 10:00,
    // not 10:01.
    EXPECT_EQ(formatRecordingTime(600'999ms), QStringLiteral("10:00"));

    state.setOverCancel(true);
    state.stopped();
    EXPECT_FALSE(state.recording);
    EXPECT_FALSE(state.overCancel);
    EXPECT_EQ(state.elapsed, 0ms);

    // Sets the fields directly, in a mix that includes both starting and recording, to show that
    // cancelling clears them whatever stage was reached.
    state.starting = true;
    state.recording = true;
    state.overCancel = true;
    state.elapsed = 3s;
    state.cancelled();
    EXPECT_FALSE(state.starting || state.recording || state.overCancel);
    EXPECT_EQ(state.elapsed, 0ms);
}

// A recording chat screen: its state, its gestures, an overlay 900 px high
// placed away from the screen's origin, and what the operations were asked.
struct RecordingScreen {
    ManualClock clock;
    // Declared after the clock and before the gestures, because each is built with a pointer to
    // the one before it and must be destroyed first.
    VoiceRecordingState state{&clock};
    QList<bool> stops;  // the discard flag of each stop-and-send
    int begins = 0;
    int cancels = 0;
    std::unique_ptr<QWidget> overlay = std::make_unique<QWidget>();
    // The lambdas capture this, so a screen has to stay where it was constructed.
    HoldToRecordGestures gestures{
        &state, {[this] { ++begins; }, [this](bool discard) { stops << discard; }, [this] { ++cancels; }}};

    RecordingScreen()
    {
        overlay->setGeometry(130, 40, 400, 900);
        overlay->show();
        gestures.setOverlay(overlay.get());
        state.pressed = true;
        state.recordingStarted();
    }
    // The global point `dx`, `dy` from the cancel button's centre (the same
    // centre armed or not).
    QPointF fromCancelCentre(double dx, double dy) const
    {
        // At a height of 900 the unarmed button is at (48, 616) and 60 wide, which puts its centre
        // at (78, 646). Changing the overlay's height or the layout means changing this point too.
        return QPointF(overlay->mapToGlobal(QPointF(78, 646))) + QPointF(dx, dy);
    }
};

TEST(HoldToRecordGesturesTest, ReleaseOnTheCircleEdgeDiscardsAndElsewhereSends)
{
    struct Case {
        const char* name;
        double dx;
        double dy;
        bool discard;
    };
    // The unarmed radius is 30 and the edge counts as inside: (18, -24) is exactly 30 away, as 324
    // + 576 = 900. The point (25, 25) is about 35.4 away, so it misses the circle though it lies
    // within the 60 px square.
    const QList<Case> cases{
        {"centre", 0, 0, true},
        {"exactly on the edge", 30, 0, true},
        {"on the edge diagonally", 18, -24, true},
        {"just outside", 30.01, 0, false},
        {"inside the square, outside the circle", 25, 25, false},
        {"far away", 300, -500, false},
    };
    for (const Case& c : cases) {
        RecordingScreen screen;
        screen.gestures.onHoldEnd(screen.fromCancelCentre(c.dx, c.dy));
        EXPECT_FALSE(screen.state.pressed) << c.name;
        // Comparing the whole list also proves that a release asks for exactly one stop.
        EXPECT_EQ(screen.stops, QList<bool>{c.discard}) << c.name;
        // No move came before the release, so the release itself must update the flag.
        EXPECT_EQ(screen.state.overCancel, c.discard) << c.name;
    }
}

// The two sizes give hysteresis: a finger has to come within 30 px to arm the button but go beyond
// 36 px to disarm it, so it does not flicker at the edge. The same point, 33 px out, therefore
// gives both answers, depending on the state before.
TEST(HoldToRecordGesturesTest, ArmedButtonIsTheLargerTarget)
{
    RecordingScreen screen;
    screen.gestures.onHoldMove(screen.fromCancelCentre(33, 0));  // in the 72 px circle only
    EXPECT_FALSE(screen.state.overCancel);
    screen.gestures.onHoldMove(screen.fromCancelCentre(10, 10));
    EXPECT_TRUE(screen.state.overCancel);
    screen.gestures.onHoldMove(screen.fromCancelCentre(33, 0));  // left the 60 px circle only
    EXPECT_TRUE(screen.state.overCancel);
    screen.gestures.onHoldMove(screen.fromCancelCentre(0, 36.5));  // left the 72 px one
    EXPECT_FALSE(screen.state.overCancel);
    EXPECT_TRUE(screen.stops.isEmpty());
}

TEST(HoldToRecordGesturesTest, NothingChangesWhileStoppingOrBeforeRecording)
{
    for (const bool stopping : {true, false}) {
        RecordingScreen screen;
        screen.state.recording = stopping;  // without a stop: before the recorder runs
        screen.state.stopping = stopping;
        // Created after the fields are set, so it counts only what the gestures cause. The release
        // still clears pressed, and does so without a signal.
        QSignalSpy changed(&screen.state, &VoiceRecordingState::changed);
        screen.gestures.onHoldMove(screen.fromCancelCentre(0, 0));
        screen.gestures.onOverlayCancel();
        screen.gestures.onHoldEnd(screen.fromCancelCentre(0, 0));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(screen.state.overCancel);
        EXPECT_FALSE(screen.state.pressed);  // a release always lets go
        EXPECT_TRUE(screen.stops.isEmpty());
    }
}

TEST(HoldToRecordGesturesTest, MissingOverlayMeansNotOverCancel)
{
    RecordingScreen screen;
    // Taken while the overlay still exists, since the helper maps through it.
    const QPointF centre = screen.fromCancelCentre(0, 0);
    screen.overlay.reset();  // the overlay is gone
    EXPECT_FALSE(isOverRecordingCancel(nullptr, false, centre));
    // The gestures were handed a plain pointer and are not told of the deletion, yet must notice
    // it. With no circle to hit, the release sends the recording instead of discarding it.
    screen.gestures.onHoldEnd(centre);
    EXPECT_EQ(screen.stops, QList<bool>{false});

    QWidget empty;
    empty.resize(0, 0);
    EXPECT_FALSE(isOverRecordingCancel(&empty, false, QPointF(78, 646)));
    QWidget overlay;
    overlay.resize(400, 900);
    // A NaN coordinate makes the distance NaN, and every ordered comparison with it is false. The
    // hit test must therefore ask whether the distance is within the radius, not whether it is
    // beyond it.
    EXPECT_FALSE(isOverRecordingCancel(&overlay, false, QPointF(std::nan(""), 646)));
}

TEST(HoldToRecordGesturesTest, UnmountedScreenKeepsItsFlag)
{
    RecordingScreen screen;
    screen.gestures.setMounted(false);
    screen.gestures.onHoldMove(screen.fromCancelCentre(0, 0));
    EXPECT_FALSE(screen.state.overCancel);
    screen.gestures.onHoldEnd(screen.fromCancelCentre(0, 0));
    // The flag stayed false but the stop still got true, so the decision comes from the release
    // point and not from the stored flag.
    EXPECT_EQ(screen.stops, QList<bool>{true});  // the position still decides
}

TEST(HoldToRecordGesturesTest, PressCancelAndTheOverlayButton)
{
    RecordingScreen screen;
    screen.gestures.onHoldStart(QPointF(5, 5));
    EXPECT_EQ(screen.begins, 1);
    screen.gestures.onOverlayCancel();
    EXPECT_EQ(screen.stops, QList<bool>{true});

    struct Case {
        const char* name;
        bool recording;
        bool starting;
        bool hasFile;
        int cancels;
    };
    // The screen starts out recording, so each row overwrites that. Any one of the three
    // conditions is enough to call the cancel operation; the path is only a string and no file is
    // created.
    const QList<Case> cases{
        {"recording", true, false, false, 1},
        {"starting", false, true, false, 1},
        {"file left behind", false, false, true, 1},
        {"idle", false, false, false, 0},
    };
    for (const Case& c : cases) {
        RecordingScreen idle;
        idle.state.recording = c.recording;
        idle.state.starting = c.starting;
        if (c.hasFile)
            idle.state.filePath = QStringLiteral("/tmp/voice_1.m4a");
        const int generation = idle.state.generation;
        idle.gestures.onHoldCancel();
        EXPECT_FALSE(idle.state.pressed) << c.name;
        // The generation advances on every cancelled hold, even in the idle row, where there is
        // nothing to cancel.
        EXPECT_EQ(idle.state.generation, generation + 1) << c.name;
        EXPECT_EQ(idle.cancels, c.cancels) << c.name;
    }
}

// A button inside a window placed away from the screen's origin, and the
// reports it gave, each with its global position.
struct ButtonWindow {
    QWidget window;
    // Owned by the window as its child, so it is not deleted here.
    HoldToRecordButton* button = nullptr;
    QStringList reports;

    ButtonWindow()
    {
        window.setGeometry(200, 120, 300, 200);
        const auto report = [this](const char* what) {
            // Captures the label pointer by value, which is fine for string literals: they outlive
            // the constructor.
            return [this, what](QPointF p) { reports << QStringLiteral("%1 %2,%3").arg(what).arg(p.x()).arg(p.y()); };
        };
        button = new HoldToRecordButton(
            {report("start"), report("move"), report("end"), [this] { reports << "cancel"; }}, &window);
        button->move(250, 150);
        window.show();
        // Waits until the window is on screen before events are sent and positions are mapped.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Builds the expected report through the button's own mapping, so the tests hold wherever the
    // window really ends up.
    QString at(const char* what, QPoint local) const
    {
        const QPointF g = button->mapToGlobal(QPointF(local));
        return QStringLiteral("%1 %2,%3").arg(what).arg(g.x()).arg(g.y());
    }
};

TEST(HoldToRecordButtonTest, MouseHoldReportsInGlobalCoordinates)
{
    ButtonWindow w;
    EXPECT_EQ(w.button->size(), QSize(36, 36));
    // (2, 34) is about 22.6 from the centre (18, 18), beyond the disc's radius of 18, and still
    // starts a hold.
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(2, 34));  // a corner of the square, off the disc
    EXPECT_TRUE(w.button->isHeld());
    QTest::mouseMove(w.button, QPoint(-200, -100));  // far outside the button, still held
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(-210, -120));
    EXPECT_EQ(w.reports, (QStringList{w.at("start", {2, 34}), w.at("move", {-200, -100}), w.at("end", {-210, -120})}));
    EXPECT_FALSE(w.button->isHeld());

    w.reports.clear();
    QTest::mousePress(w.button, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(w.button, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(w.reports.isEmpty());
}

TEST(HoldToRecordButtonTest, LosingTheGestureCancels)
{
    ButtonWindow w;
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(10, 10));
    QEvent deactivate(QEvent::WindowDeactivate);  // another window takes the pointer
    // Sent to the window, not to the button, which has to give up its hold all the same.
    QCoreApplication::sendEvent(&w.window, &deactivate);
    EXPECT_EQ(w.reports.size(), 2);
    EXPECT_EQ(w.reports.value(1), QStringLiteral("cancel"));
    EXPECT_FALSE(w.button->isHeld());
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(w.reports.size(), 2);  // no release after the loss

    // The release went elsewhere: the next move comes without the button.
    w.reports.clear();
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(10, 10));
    // Both button arguments are NoButton, which is how a move looks once the release has been
    // missed. It must be reported as a cancel, not as a move.
    QMouseEvent lost(QEvent::MouseMove, QPointF(12, 12), w.button->mapToGlobal(QPointF(12, 12)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.button, &lost);
    EXPECT_EQ(w.reports, (QStringList{w.at("start", {10, 10}), QStringLiteral("cancel")}));
    // Lets go of the simulated button so that the next press starts afresh; its reports are not
    // checked.
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(10, 10));

    w.reports.clear();
    QTest::mousePress(w.button, Qt::LeftButton, {}, QPoint(10, 10));
    w.button->hide();  // the composer swapped the button away
    // The cancel is already there when hide() returns, with no event loop run in between.
    EXPECT_EQ(w.reports, (QStringList{w.at("start", {10, 10}), QStringLiteral("cancel")}));
}

TEST(HoldToRecordButtonTest, TouchHoldAndCancel)
{
    ButtonWindow w;
    // The test owns the device it registers; deleting it unregisters it.
    const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    QPointingDevice* device = touch.get();
    // Touch points are given in window coordinates, here (268, 168). Moving by (-120, -40) from
    // the button's centre (18, 18) gives the local point (-102, -22) expected below.
    const QPoint inWindow = w.button->mapTo(&w.window, QPoint(18, 18));
    // Each sequence is a temporary that sends its event when the statement ends, so press, move
    // and release arrive as three separate events.
    QTest::touchEvent(&w.window, device).press(0, inWindow, &w.window);
    QTest::touchEvent(&w.window, device).move(0, inWindow + QPoint(-120, -40), &w.window);
    QTest::touchEvent(&w.window, device).release(0, inWindow + QPoint(-130, -60), &w.window);
    ASSERT_EQ(w.reports.size(), 3);
    EXPECT_EQ(w.reports.value(0), w.at("start", {18, 18}));
    EXPECT_EQ(w.reports.value(1), w.at("move", {-102, -22}));
    EXPECT_EQ(w.reports.value(2), w.at("end", {-112, -42}));

    w.reports.clear();
    QTest::touchEvent(&w.window, device).press(1, inWindow, &w.window);
    // A system cancel carries no position and must end the hold as a cancel, never as a release,
    // which would send or discard the recording.
    QTouchEvent cancel(QEvent::TouchCancel, device);
    QCoreApplication::sendEvent(w.button, &cancel);
    EXPECT_EQ(w.reports, (QStringList{w.at("start", {18, 18}), QStringLiteral("cancel")}));
}

}  // namespace
}  // namespace quillo
