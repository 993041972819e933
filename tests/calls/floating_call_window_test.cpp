#include "lib/app/app_localizations.h"
#include "lib/calls/views/floating_call_window.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;

TEST(FloatingCallWindowRules, ElapsedTimeAndStatusLine)
{
    EXPECT_EQ(FloatingCallWindow::formatElapsed(0s), "00:00");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(5min + 7s), "05:07");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(59min + 59s), "59:59");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(1h), "1:00:00");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(1h + 2min + 9s), "1:02:09");
    EXPECT_EQ(FloatingCallWindow::formatElapsed(12h + 30min), "12:30:00");

    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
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
        EXPECT_EQ(FloatingCallWindow::statusLine(c.status, c.elapsed, AppLocalizations::english()), c.english);
        EXPECT_EQ(FloatingCallWindow::statusLine(c.status, c.elapsed, AppLocalizations::chinese()), c.chinese);
    }
}

TEST(FloatingCallWindowRules, BoundsFirstPlaceClampAndSnap)
{
    struct Case {
        const char* name;
        QSize screen;
        QMargins padding;
        FloatingCallBounds bounds;
    };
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
    EXPECT_EQ(FloatingCallWindow::firstPosition(b), QPoint(1092, 12));
    // Every move and layout keeps the card inside.
    EXPECT_EQ(b.clamp({-40, -40}), QPoint(12, 12));
    EXPECT_EQ(b.clamp({5000, 5000}), QPoint(1092, 460));
    EXPECT_EQ(b.clamp({300, 200}), QPoint(300, 200));
    // A smaller window after a resize pulls a card at the old corner in.
    const FloatingCallBounds smaller = FloatingCallWindow::bounds({600, 400}, {});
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
        EXPECT_EQ(FloatingCallWindow::snapped(s.released, screen, b), s.snapped);
    }
    // Too narrow: both sides are the left limit.
    const QSize narrow(150, 720);
    const FloatingCallBounds nb = FloatingCallWindow::bounds(narrow, {});
    EXPECT_EQ(FloatingCallWindow::snapped({40, 100}, narrow, nb), QPoint(12, 100));
    EXPECT_EQ(FloatingCallWindow::snapped({-30, 100}, narrow, nb), QPoint(12, 100));
}

}  // namespace
}  // namespace quillo
