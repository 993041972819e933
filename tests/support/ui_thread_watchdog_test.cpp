// The UI thread's watchdog of every test binary, on its own application.
#include "tests/support/run_task.h"
#include "tests/support/ui_thread_watchdog.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// Runs `work` as one timer event and lets the loop deliver it.
void inOneTurn(const std::function<void()>& work)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        work();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

TEST(UiThreadWatchdogTest, FailsTheTestOfATurnThatBlocksAndSparesWaitingAndTestBodies)
{
    ASSERT_NE(WatchedApplication::instance(), nullptr) << "every test binary runs on the watched application";
    // The sanitizer builds watch with a longer limit; this test measures
    // against the normal one and gives the binary its own back at the end.
    WatchedApplication* app = WatchedApplication::instance();
    const std::chrono::milliseconds ownLimit = app->limit();
    EXPECT_GE(ownLimit, WatchedApplication::kDefaultLimit);
    app->setLimit(WatchedApplication::kDefaultLimit);
    const auto restore = qScopeGuard([&] { app->setLimit(ownLimit); });

    // A turn that blocks for 300 ms fails the test that runs it.
    EXPECT_NONFATAL_FAILURE(inOneTurn([] { QThread::msleep(300); }), "the UI thread was busy for 3");

    // Turns within the limit, however many, do not; nor does the loop's own
    // wait for a timer 300 ms away, nor work in the test body itself.
    for (int i = 0; i < 3; ++i)
        inOneTurn([] { QThread::msleep(120); });
    bool fired = false;
    QTimer::singleShot(300, [&] { fired = true; });
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(waitUntil([&] { return fired; }));
    EXPECT_GE(waited.elapsed(), 290);
    QThread::msleep(300);

    // A nested loop that waits inside a turn is no blocking either; busy work
    // after it, in the same turn, is measured from the nested loop's last event.
    EXPECT_NONFATAL_FAILURE(inOneTurn([] {
                                bool inner = false;
                                QTimer::singleShot(250, [&] { inner = true; });
                                EXPECT_TRUE(waitUntil([&] { return inner; }));
                                QThread::msleep(300);
                            }),
                            "ms in one turn of the event loop");
    inOneTurn([] {
        bool inner = false;
        QTimer::singleShot(400, [&] { inner = true; });
        EXPECT_TRUE(waitUntil([&] { return inner; }));
    });
}

}  // namespace
}  // namespace quillo::testing
