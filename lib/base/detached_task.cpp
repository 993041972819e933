#include "lib/base/detached_task.h"

#include "lib/base/logger.h"

namespace quillo {
namespace {

int& counter()
{
    static int running = 0;
    return running;
}

QCoro::Task<void> runDetached(QCoro::Task<void> task, QString tag, QString what)
{
    ++counter();
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[%1] %2 failed: %3").arg(tag, what, describeError(error)));
    } catch (...) {
        debugLog(QStringLiteral("[%1] %2 failed: unknown error").arg(tag, what));
    }
    --counter();
}

}  // namespace

void startDetached(QCoro::Task<void> task, const QString& tag, const QString& what)
{
    // Dropping the returned task is safe: the coroutine frame frees itself
    // when it finishes.
    auto running = runDetached(std::move(task), tag, what);
    (void)running;
}

int runningDetachedTasks()
{
    return counter();
}

}  // namespace quillo
