/*
 * Builds waits from the app clock's timers and a Completer. The bounded wait lets a detached
 * collector and a timer compete for one completer, whose first completion wins while the later one
 * is ignored.
 */
#include "lib/base/bounded_wait.h"

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"

namespace quillo {
namespace {

QCoro::Task<void> collectAll(std::vector<QCoro::Task<void>> tasks, Completer<void> done)
{
    std::exception_ptr first;
    // QCoro tasks start when they are created, so awaiting them in turn only collects results. The
    // error kept is the first in list order, not in time.
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        done.completeError(first);
    else
        done.complete();
}

}  // namespace

QCoro::Task<void> waitFor(std::chrono::milliseconds delay)
{
    Completer<void> done;
    // The handle must live across the await: destroying it cancels the timer, and the wait would
    // never end.
    const auto timer = appClock().start(delay, [done]() mutable { done.complete(); });
    co_await done.future();
}

QCoro::Task<void> waitAll(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

QCoro::Task<void> waitAllWithin(std::vector<QCoro::Task<void>> tasks, std::chrono::milliseconds limit)
{
    Completer<void> done;
    const auto timer = appClock().start(limit, [done, limit]() mutable {
        done.completeError(
            std::make_exception_ptr(TimeLimitExceeded("not finished within " + std::to_string(limit.count()) + " ms")));
    });
    // The collector's frame owns the tasks from here on, so they outlive this coroutine when the
    // limit passes first.
    startDetached(collectAll(std::move(tasks), done), QStringLiteral("App"), QStringLiteral("bounded wait"));
    co_await done.future();
}

}  // namespace quillo
