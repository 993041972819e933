// The floating call card's rules (status line, elapsed time, bounds, clamp
// and snap) and its parts offscreen: the avatar's initial, the controls'
// labels and looks by state, and the buttons' press look.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/calls/views/floating_call_window.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;

// Checks the time format and the status line apart from any widget. Minutes and seconds have two
// digits, hours appear only from 3600 s on and are not padded: 59 min 59 s is "59:59", one second
// more is "1:00:00".
TEST(FloatingCallWindowRules, ElapsedTimeAndStatusLine)
{
    EXPECT_EQ(FloatingCallWindow::formatElapsed(0s), "00:00");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(5min + 7s), "05:07");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(59min + 59s), "59:59");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(1h), "1:00:00");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(1h + 2min + 9s), "1:02:09");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(12h + 30min), "12:30:00");

    // A fixed UTC instant, so the results depend neither on the machine's clock nor on its time
    // zone.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Without a connected time nothing has elapsed, even though the clock value passed in is 30 s
    // later.
    EXPECT_EQ(FloatingCallWindow::elapsedAt(std::nullopt, start.addSecs(30)), 0s);
    EXPECT_EQ(FloatingCallWindow::elapsedAt(start, start.addSecs(185)), 185s);
    // A connected time ahead of the local clock never counts backwards.
    EXPECT_EQ(FloatingCallWindow::elapsedAt(start.addSecs(10), start), 0s);

    struct Case {
        const char* name;
        FloatingCallWindow::Status status;
        std::chrono::seconds elapsed;
        QString english;
        QString chinese;
    };
    // The values of a status are, in order, the connected time, the ring time, whether audio is
    // unavailable, and the number of participants. The rows fix which wins: unavailable audio
    // before a connected call, connected before ringing, and connecting when neither time is set.
    // The count is shown from three participants on.
    const Case cases[] = {
        {"audio unavailable comes first",
         {start, std::nullopt, true, 2},
         65s,
         "Couldn't connect audio",
         "无法连接语音"},
        {"ringing outgoing call", {std::nullopt, start, false, 2}, 0s, "Ringing…", "正在呼叫…"},
        {"answered call still connecting", {std::nullopt, std::nullopt, false, 2}, 0s, "Connecting…", "连接中…"},
        {"one-to-one call shows the time only", {start, std::nullopt, false, 2}, 5min + 7s, "05:07", "05:07"},
        {"group of four", {start, std::nullopt, false, 4}, 3min + 5s, "4 participants · 03:05", "4 人参与 · 03:05"},
        {"connected wins over a stale ring time",
         {start, start, false, 3},
         1h + 2min + 9s,
         "3 participants · 1:02:09",
         "3 人参与 · 1:02:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The elapsed time is passed in and not worked out from the status, so any start time will
        // do in the rows.
        EXPECT_EQ(FloatingCallWindow::statusLine(c.status, c.elapsed, AppLocalizations::english()), c.english);
        EXPECT_EQ(FloatingCallWindow::statusLine(c.status, c.elapsed, AppLocalizations::chinese()), c.chinese);
    }
}

// The bounds limit the position of the card's top-left corner, so the card's own size is already
// taken off the right and bottom limits.
TEST(FloatingCallWindowRules, BoundsFirstPlaceClampAndSnap)
{
    struct Case {
        const char* name;
        QSize screen;
        QMargins padding;
        FloatingCallBounds bounds;
    };
    // For 1280 x 720 the right limit is 1280 - 176 - 12 = 1092 and the bottom one 720 - 84 - 176 =
    // 460. Padding moves the limits inwards: a top of 30 gives 30 + 12 = 42. When the screen is
    // too small, the far limit would fall before the near one and is raised to it: 150 - 176 - 12
    // = -38 becomes 12, and 200 - 84 - 176 = -60 becomes 22.
    const Case cases[] = {
        {"desktop window", {1280, 720}, {}, {12, 12, 1280 - 176 - 12, 720 - 84 - 176}},
        {"safe-area padding", {400, 800}, {0, 30, 0, 20}, {12, 42, 400 - 176 - 12, 800 - 20 - 84 - 176}},
        {"narrower than the card and margins", {150, 720}, {}, {12, 12, 12, 720 - 84 - 176}},
        {"lower than the card and the inset", {800, 200}, {0, 10, 0, 0}, {12, 22, 800 - 176 - 12, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatingCallWindow::bounds(c.screen, c.padding), c.bounds);
    }

    const QSize screen(1280, 720);
    const FloatingCallBounds b = FloatingCallWindow::bounds(screen, {});
    // The card starts in the top right corner: the right limit with the top one.
    EXPECT_EQ(FloatingCallWindow::firstPosition(b), QPoint(1092, 12));
    // Every move and layout keeps the card inside.
    EXPECT_EQ(b.clamp({-40, -40}), QPoint(12, 12));
    // Each axis is limited by itself, and a point already inside comes back unchanged.
    EXPECT_EQ(b.clamp({5000, 5000}), QPoint(1092, 460));
    EXPECT_EQ(b.clamp({300, 200}), QPoint(300, 200));
    // A smaller window after a resize pulls a card at the old corner in.
    const FloatingCallBounds smaller = FloatingCallWindow::bounds({600, 400}, {});
    // At 600 x 400 the right limit is 600 - 176 - 12 = 412, so x goes from 1092 to 412, while y =
    // 12 is still within the limits and stays.
    EXPECT_EQ(smaller.clamp(FloatingCallWindow::firstPosition(b)), QPoint(412, 12));

    struct Snap {
        const char* name;
        QPoint released;
        QPoint snapped;
    };
    // The middle is at 640; the centre is the left edge + 88.
    const Snap snaps[] = {
        {"centre just left of the middle", {640 - 88 - 1, 300}, {12, 300}},
        {"centre on the middle stays left", {640 - 88, 300}, {12, 300}},
        {"centre just right of the middle", {640 - 88 + 1, 300}, {1092, 300}},
        {"far right keeps its height", {1092, 460}, {1092, 460}},
    };
    for (const Snap& s : snaps) {
        SCOPED_TRACE(s.name);
        // The side is chosen by the card's centre, not by its left edge. Released at x = 551 the
        // centre is 639 and the card goes left to 12; at 552 it is exactly 640 and still goes
        // left; at 553 it is 641 and goes right to 1092. The height is kept.
        EXPECT_EQ(FloatingCallWindow::snapped(s.released, screen, b), s.snapped);
    }
    // Too narrow: both sides are the left limit.
    const QSize narrow(150, 720);
    // Here the right limit has been raised to the left one, so both are 12.
    const FloatingCallBounds nb = FloatingCallWindow::bounds(narrow, {});
    // The middle is at 75 and the centre at 40 + 88 = 128, so this one goes to the right side; the
    // next has its centre at 58 and goes left. Both end at x = 12.
    EXPECT_EQ(FloatingCallWindow::snapped({40, 100}, narrow, nb), QPoint(12, 100));
    EXPECT_EQ(FloatingCallWindow::snapped({-30, 100}, narrow, nb), QPoint(12, 100));
}

// Blanks around the name are ignored, a name of blanks only counts as no name, and upper case
// works beyond ASCII, as the accented row shows.
TEST(FloatingCallParts, TheAvatarShowsTheFirstLetterOrAQuestionMark)
{
    const struct {
        const char* name;
        const char* url;
        const char* letter;
        bool picture;
    } cases[] = {
        {"bob", "", "B", false},
        {"  ada lovelace", "", "A", false},
        {"", "", "?", false},
        {"   ", "  ", "?", false},
        {"\u00e9mile", "", "\u00c9", false},
        {"Zoe", "https://example.invalid/z.png", "Z", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new avatar for each row, so no letter or picture from the row before can make a check
        // pass.
        FloatingCallAvatar avatar;
        avatar.setPerson(QString::fromUtf8(c.name), QString::fromUtf8(c.url));
        EXPECT_EQ(avatar.letter()->text(), QString::fromUtf8(c.letter));
        // The picture part exists as soon as an address is given; the letter is set as well, so
        // there is something to show without the picture.
        EXPECT_EQ(avatar.image() != nullptr, c.picture);
        EXPECT_EQ(avatar.size(), QSize(48, 48));
    }
    FloatingCallHeader header;
    // One call passes the name to both the title and the avatar, which takes its letter from it.
    header.set(QStringLiteral("Bob"), {}, QStringLiteral("Ringing…"));
    EXPECT_EQ(header.avatar()->letter()->text(), "B");
    EXPECT_EQ(header.titleLabel()->text(), "Bob");
    EXPECT_EQ(header.statusLabel()->text(), "Ringing…");
}

TEST(FloatingCallParts, TheControlsReadThePresentStateAndRunTheirActions)
{
    applyAppTheme(Brightness::Light);
    // Declared before the controls, whose actions hold a reference to it, so it outlives them.
    QStringList ran;
    FloatingCallControls controls([&] { ran << "mute"; }, [&] { ran << "speaker"; }, [&] { ran << "end"; });
    using Kind = FloatingCallButton::Kind;
    struct Case {
        bool muted;
        bool speakerOn;
        bool chinese;
        const char* mute;
        CallIcon muteIcon;
        Kind muteKind;
        const char* speaker;
        CallIcon speakerIcon;
        Kind speakerKind;
        const char* end;
    };
    const Case cases[] = {
        {false, false, false, "Mute", CallIcon::microphone, Kind::plain, "Speaker on", CallIcon::speakerQuiet,
         Kind::plain, "End call"},
        {true, true, false, "Unmute", CallIcon::microphoneOff, Kind::highlighted, "Speaker off", CallIcon::speaker,
         Kind::highlighted, "End call"},
        {true, false, true, "取消静音", CallIcon::microphoneOff, Kind::highlighted, "扬声器已开启",
         CallIcon::speakerQuiet, Kind::plain, "结束通话"},
        {false, true, true, "静音", CallIcon::microphone, Kind::plain, "扬声器已关闭", CallIcon::speaker,
         Kind::highlighted, "结束通话"},
    };
    // All rows go through the same controls, so each setState must replace everything the last one
    // set: going from the third row to the fourth swaps both buttons' looks.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mute) + " / " + c.speaker);
        controls.setState(c.muted, c.speakerOn, c.chinese ? AppLocalizations::chinese() : AppLocalizations::english());
        EXPECT_EQ(controls.muteButton()->toolTip(), QString::fromUtf8(c.mute));
        EXPECT_EQ(controls.muteButton()->accessibleName(), QString::fromUtf8(c.mute));
        EXPECT_EQ(controls.muteButton()->icon(), c.muteIcon);
        EXPECT_EQ(controls.muteButton()->kind(), c.muteKind);
        EXPECT_EQ(controls.speakerButton()->toolTip(), QString::fromUtf8(c.speaker));
        EXPECT_EQ(controls.speakerButton()->icon(), c.speakerIcon);
        EXPECT_EQ(controls.speakerButton()->kind(), c.speakerKind);
        EXPECT_EQ(controls.endButton()->toolTip(), QString::fromUtf8(c.end));
        // The end button looks the same in every state; only its label follows the language.
        EXPECT_EQ(controls.endButton()->kind(), Kind::destructive);
    }
    EXPECT_EQ(controls.endButton()->fillColour(), QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(controls.endButton()->iconColour(), QColor(Qt::white));
    // The last row left the speaker on, so its button is highlighted here and takes its fill from
    // the theme. This check relies on that row staying last.
    EXPECT_EQ(controls.speakerButton()->fillColour(), themeColorsOf(controls.speakerButton()).appBarText);
    EXPECT_EQ(controls.muteButton()->size(), QSize(38, 38));
    controls.show();
    for (FloatingCallButton* button : {controls.muteButton(), controls.speakerButton(), controls.endButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    // Shows that each button runs its own action, exactly once and in the order of the clicks.
    EXPECT_EQ(ran, (QStringList{"mute", "speaker", "end"}));
}

TEST(FloatingCallParts, AButtonShrinksAndFadesWhilePressed)
{
    FloatingCallButton button;
    button.setLook(CallIcon::microphone, FloatingCallButton::Kind::plain, QStringLiteral("Mute"));
    button.show();
    EXPECT_EQ(button.scale(), 1.0);
    EXPECT_EQ(button.opacity(), 1.0);
    QTest::mousePress(&button, Qt::LeftButton);
    // The change is animated, so the end value is waited for; the tolerance is only for
    // floating-point rounding.
    ASSERT_TRUE(
        testing::waitUntil([&] { return std::abs(button.scale() - FloatingCallButton::kPressedScale) < 1e-9; }));
    // Read without a further wait, so the opacity has to reach its end together with the scale.
    EXPECT_NEAR(button.opacity(), 0.88, 1e-9);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // Letting go must bring the button all the way back, not just part of the way.
    ASSERT_TRUE(testing::waitUntil([&] { return std::abs(button.scale() - 1.0) < 1e-9; }));
    EXPECT_NEAR(button.opacity(), 1.0, 1e-9);
}

}  // namespace
}  // namespace quillo
