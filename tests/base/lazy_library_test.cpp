/*
 * Runs LazyLibrary against the real libz and against a library name that does not exist. A load
 * opens the file, then hands its symbols to the binder, which fills function pointers or throws.
 * The outcome is kept either way: later and simultaneous callers get the same success or the same
 * reason, with one attempt and one log line. The tests see this by counting binder runs and log
 * lines, first on one thread, then on eight, then through the awaitable form that opens on a
 * worker.
 */
#include "lib/base/lazy_library.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quillo;
using quillo::testing::LogCapture;
using quillo::testing::runTask;

namespace {

using ZlibVersion = const char* (*)();

// Loads the library, expecting the failure; returns its reason.
QString failureOf(LazyLibrary& library)
{
    // Another type of exception is not caught here and fails the test by itself.
    try {
        library.load();
    } catch (const LibraryUnavailableError& error) {
        return QString::fromUtf8(error.what());
    }
    // ASSERT macros need a function that returns void, so the failure is recorded this way and the
    // empty string then matches no expected reason.
    ADD_FAILURE() << "the load did not fail";
    return QString();
}

TEST(LazyLibraryTest, UnusableLibrariesFailOnceWithTheirReason)
{
    struct Case {
        const char* name;
        QString fileName;
        const char* symbol;
        int binds;  // runs of the binder
        QString reason;
    };
    // The first file never opens, so its binder does not run. The second opens, and the throw
    // comes from bind() inside the binder, which has by then been counted once. The first reason
    // names the file twice: once from LazyLibrary and once in the system loader's own message,
    // whose English glibc wording this row relies on.
    const Case cases[] = {
        {"missing file", QStringLiteral("libquillo-no-such-library.so.1"), "zlibVersion", 0,
         QStringLiteral("cannot open libquillo-no-such-library.so.1: libquillo-no-such-library.so.1: cannot open "
                        "shared object file: No such file or directory")},
        {"missing symbol", QStringLiteral("libz.so.1"), "quillo_no_such_function", 1,
         QStringLiteral("libz.so.1 has no quillo_no_such_function")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        int binds = 0;
        LazyLibrary library(QStringLiteral("LazyTest"), c.fileName, [&](const LibrarySymbols& symbols) {
            ++binds;
            ZlibVersion version = nullptr;
            symbols.bind(version, c.symbol);
        });
        EXPECT_EQ(failureOf(library), c.reason);
        // Asked again: the same reason, without another attempt or log line.
        EXPECT_EQ(failureOf(library), c.reason);
        EXPECT_FALSE(library.isLoaded());
        EXPECT_EQ(binds, c.binds);
        EXPECT_EQ(log.startingWith(QStringLiteral("[LazyTest]")),
                  QStringList{QStringLiteral("[LazyTest] load failed: ") + c.reason});
    }
}

TEST(LazyLibraryTest, BinderRefusalIsTheFailure)
{
    LogCapture log;
    LazyLibrary library(QStringLiteral("LazyTest"), QStringLiteral("libz.so.1"), [](const LibrarySymbols& symbols) {
        // A binder may turn down a library that did open, and its text must come out of load()
        // with nothing added.
        throw LibraryUnavailableError((symbols.fileName() + QStringLiteral(" is too old")).toStdString());
    });
    EXPECT_EQ(failureOf(library), QStringLiteral("libz.so.1 is too old"));
    EXPECT_TRUE(log.contains(QStringLiteral("[LazyTest] load failed: libz.so.1 is too old")));
}

TEST(LazyLibraryTest, OpensOnFirstUseAndBindsOnce)
{
    LogCapture log;
    int binds = 0;
    // Declared before the library, so it outlives the binder that writes to it through a
    // reference.
    ZlibVersion version = nullptr;
    LazyLibrary library(QStringLiteral("LazyTest"), QStringLiteral("libz.so.1"), [&](const LibrarySymbols& symbols) {
        ++binds;
        symbols.bind(version, "zlibVersion");
    });
    // Constructing the object must neither open the file nor run the binder.
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(binds, 0);
    library.load();
    library.load();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(binds, 1);
    ASSERT_NE(version, nullptr);
    // Calling through the pointer proves that it was bound to the real function, not merely set.
    EXPECT_EQ(QByteArray(version()).left(2), QByteArrayLiteral("1."));
    EXPECT_EQ(log.startingWith(QStringLiteral("[LazyTest]")),
              QStringList{QStringLiteral("[LazyTest] loaded libz.so.1")});
}

TEST(LazyLibraryTest, ThreadsThatMeetAtTheFirstUseShareOneLoad)
{
    for (const QString& fileName : {QStringLiteral("libz.so.1"), QStringLiteral("libquillo-no-such-library.so.1")}) {
        SCOPED_TRACE(fileName.toStdString());
        LogCapture log;
        // The binder runs on whichever thread does the load, and failures are counted on all
        // eight, so both counters are atomic.
        std::atomic<int> binds = 0;
        std::atomic<int> failures = 0;
        LazyLibrary library(QStringLiteral("LazyTest"), fileName, [&](const LibrarySymbols& symbols) {
            ++binds;
            ZlibVersion version = nullptr;
            symbols.bind(version, "zlibVersion");
        });
        std::atomic<bool> go = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                // The threads spin until all of them exist. Otherwise the first could finish
                // loading before the last one started, and nothing would meet.
                while (!go)
                    std::this_thread::yield();
                try {
                    library.load();
                } catch (const LibraryUnavailableError&) {
                    ++failures;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        const bool exists = fileName == QStringLiteral("libz.so.1");
        EXPECT_EQ(binds, exists ? 1 : 0);
        // One attempt fails, but each of the eight callers must get its own exception, so this
        // counts 8 while the log holds one line.
        EXPECT_EQ(failures, exists ? 0 : 8);
        EXPECT_EQ(log.startingWith(QStringLiteral("[LazyTest]")).size(), 1);
    }
}

// Awaits the opening on a worker; "loaded" or the failure's reason.
QCoro::Task<void> loadOnWorkerInto(LazyLibrary& library, QString& outcome)
{
    // The failure is turned into text inside the coroutine, so waiting for the task does not throw
    // it. Both parameters are references and must outlive the task.
    try {
        co_await library.loadOnWorker();
        outcome = QStringLiteral("loaded");
    } catch (const LibraryUnavailableError& error) {
        outcome = QString::fromUtf8(error.what());
    }
}

TEST(LazyLibraryTest, AFirstOpenOnAWorkerKeepsTheEventLoopTurningAndIsSharedByItsCallers)
{
    struct Case {
        QString fileName;
        QString outcome;
        int binds;
    };
    const Case cases[] = {
        {QStringLiteral("libz.so.1"), QStringLiteral("loaded"), 1},
        {QStringLiteral("libquillo-no-such-library.so.1"),
         QStringLiteral("cannot open libquillo-no-such-library.so.1: libquillo-no-such-library.so.1: cannot open "
                        "shared object file: No such file or directory"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        LogCapture log;
        std::atomic<int> binds = 0;
        std::atomic<bool> binderOnTheCallersThread = false;
        std::atomic<bool> released = false;
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> gateTimedOut = false;
        const auto gate = [&] {
            // The opening waits for a turn of the caller's event loop, which
            // would never come if the opening held that loop.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!released) {
                // After five seconds the gate gives up, so a blocked event loop shows as a failed
                // check and not as a test that hangs.
                if (std::chrono::steady_clock::now() > deadline) {
                    gateTimedOut = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        LazyLibrary library(QStringLiteral("LazyTest"), c.fileName, [&](const LibrarySymbols& symbols) {
            ++binds;
            // Only this thread's id is compared, since which worker runs the binder does not
            // matter.
            if (std::this_thread::get_id() == caller)
                binderOnTheCallersThread = true;
            gate();
            ZlibVersion version = nullptr;
            symbols.bind(version, "zlibVersion");
        });
        // A zero timer fires only when this thread's event loop turns, so the binder can get past
        // the gate only while the caller is still handling events.
        QTimer::singleShot(0, [&] { released = true; });
        QString outcomes[3];
        std::vector<QCoro::Task<void>> callers;
        // QCoro tasks start running when they are created, so all three calls are under way before
        // the first is waited for.
        for (QString& outcome : outcomes)
            callers.push_back(loadOnWorkerInto(library, outcome));
        for (QCoro::Task<void>& task : callers)
            runTask(std::move(task));
        for (const QString& outcome : outcomes)
            EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(binds, c.binds);
        // For the library that does not exist the binder never runs, so this check and the next
        // tell something only for libz.
        EXPECT_FALSE(binderOnTheCallersThread);
        EXPECT_FALSE(gateTimedOut);
        EXPECT_EQ(library.isLoaded(), c.binds == 1);
        // Once over, the answer comes at once and the failure is not tried again.
        QString again;
        runTask(loadOnWorkerInto(library, again));
        EXPECT_EQ(again, c.outcome);
        EXPECT_EQ(binds, c.binds);
        EXPECT_EQ(log.startingWith(QStringLiteral("[LazyTest]")).size(), 1);
    }
}

}  // namespace
