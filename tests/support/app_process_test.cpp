// The app-process harness over real children of this binary: the answers
// of the line protocol, a child's failures and exit codes, a command that
// never answers, and a child whose parent closes its input.
#include "tests/support/app_process.h"

#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;

// A child with a counter on the event loop, its clock advanced by command.
int runCounter(const QStringList& arguments)
{
    // Without an argument value(0) is an empty string, so the count starts at 0.
    int count = arguments.value(0).toInt();
    int ticks = 0;
    bool disposed = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // Ticks advance only while the child's event loop turns, which is what the "ticks" command
    // lets the parent observe.
    ticker.start(5);
    AppProcessChild child;
    child.handle("add", [&](const QStringList& words) {
        count += words.value(1).toInt();
        return QJsonObject{{"count", count}};
    });
    child.handle("ticks", [&](const QStringList&) { return QJsonObject{{"ticks", ticks}}; });
    // The return type is spelled out because a body that only throws would otherwise deduce void.
    child.handle("throw", [](const QStringList&) -> QJsonObject { throw std::runtime_error("refused"); });
    child.handle("print", [](const QStringList&) {
        // Stray output of a library: never taken for an answer.
        std::printf("{\"ok\":false}\n");
        // Flushed so the stray line leaves before the answer does, instead of sitting in stdio's
        // buffer.
        std::fflush(stdout);
        return QJsonObject{{"printed", true}};
    });
    // Blocks the child's only command-reading thread, so later commands, "quit" included, go
    // unanswered as well.
    child.handle("hang", [](const QStringList&) {
        ::pause();
        return QJsonObject();
    });
    child.onQuit([&] {
        ticker.stop();
        disposed = true;
    });
    const int code = child.run();
    // 5 differs from the codes run() gives for "quit" (0 or 1) and for closed input (3), so the
    // parent can tell from the exit code whether onQuit ran.
    return disposed ? code : 5;
}

// Runs during static initialisation in parent and child alike, since both are the same executable.
[[maybe_unused]] const bool registered = registerAppProcessRole(QStringLiteral("counter"), &runCounter);

TEST(AppProcessTest, AChildAnswersEachCommandOnItsOwnLineAndQuitsWithZero)
{
    AppProcess child(QStringLiteral("counter"), QStringLiteral("counter"), {QStringLiteral("40")});
    ASSERT_TRUE(child.start());
    QJsonObject answer = child.send(QStringLiteral("add 2"));
    EXPECT_TRUE(answer.value("ok").toBool());
    // 40 from the start argument plus 2 from the command.
    EXPECT_EQ(answer.value("count").toInt(), 42);
    EXPECT_EQ(answer.value("failures").toInt(), 0);

    // The stray line is valid JSON with "ok" false, so taking it for the answer would fail the
    // checks below.
    answer = child.send(QStringLiteral("print"));
    EXPECT_TRUE(answer.value("ok").toBool()) << child.lastAnswerText();
    EXPECT_TRUE(answer.value("printed").toBool());

    answer = child.send(QStringLiteral("throw"));
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("error").toString(), "refused");
    answer = child.send(QStringLiteral("nothing"));
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("error").toString(), "unknown command nothing");

    // The child's loop runs between the polls.
    EXPECT_TRUE(child.waitFor(
        QStringLiteral("ticks"), [](const QJsonObject& a) { return a.value("ticks").toInt() > 3; }, 10s));
    // The refused and unknown commands above were error answers, not gtest failures, so the exit
    // code stays 0.
    EXPECT_EQ(child.quit(), 0);
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(child.send(QStringLiteral("add 1")).value("ok").toBool()) << "no answer from an ended child";
}

TEST(AppProcessTest, ACommandWithoutAnAnswerTimesOutAndTheChildIsEnded)
{
    AppProcess child(QStringLiteral("counter"), QStringLiteral("counter"), {});
    ASSERT_TRUE(child.start());
    // The short timeout ends only the parent's wait; the child remains blocked and running.
    const QJsonObject answer = child.send(QStringLiteral("hang"), 500ms);
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("error").toString(), "counter did not answer hang in time");
    // The condition accepts any answer, so false here means that no successful answer came.
    EXPECT_FALSE(child.waitFor(
        QStringLiteral("ticks"), [](const QJsonObject&) { return true; }, 300ms));
    // Neither the answer nor the exit comes within its second, so quit() falls back to kill().
    EXPECT_EQ(child.quit(1s), -1) << "killed";
    EXPECT_FALSE(child.running());
}

TEST(AppProcessTest, AChildWhoseInputClosesDisposesAndEnds)
{
    // A plain QProcess, because AppProcess has no call that closes the child's input while leaving
    // it running.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--quillo-app-process=counter")});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    // Written by hand in the form send() uses: sequence number, command, newline.
    child.write("#1 add 1\n");
    // Waiting for an answer first shows the child is inside run() before its input is closed.
    ASSERT_TRUE(waitUntil([&] { return child.canReadLine(); }, 20s));
    EXPECT_TRUE(child.readLine().startsWith(AppProcessChild::kReplyMark));
    child.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // 3 and not 5, so onQuit ran before the loop ended.
    EXPECT_EQ(child.exitCode(), 3) << "disposed, then ended as abandoned";

    // No role is registered as "none", so the child returns 2 without starting an event loop.
    QProcess unknown;
    unknown.setProgram(QCoreApplication::applicationFilePath());
    unknown.setArguments({QStringLiteral("--quillo-app-process=none")});
    unknown.start();
    ASSERT_TRUE(unknown.waitForFinished(20000));
    EXPECT_EQ(unknown.exitCode(), 2);
}

}  // namespace
}  // namespace quillo::testing
