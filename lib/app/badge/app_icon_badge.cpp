/*
 * Loads an unread total and writes it to the icon through coroutines given by the caller. A
 * debounced request ends in refresh(), which runs one or more rounds; a round's total goes to
 * setCount(), which queues its write behind the previous one. The shared alive flag tells a
 * resumed coroutine whether the object's members may still be touched.
 */
#include "lib/app/badge/app_icon_badge.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"

#include <algorithm>

namespace quillo {

AppIconBadge::AppIconBadge(Writer writer, Loader loader, SessionTest sessionTest,
                           std::chrono::milliseconds debounceDelay, Clock* timers)
    : writer_(std::move(writer)), loader_(std::move(loader)), sessionTest_(std::move(sessionTest)),
      debounceDelay_(debounceDelay), timers_(timers)
{
    // Completed from the start, so the first write has nothing to wait for.
    writeChain_.complete();
}

AppIconBadge::~AppIconBadge()
{
    *alive_ = false;
}

QCoro::Task<void> AppIconBadge::refresh()
{
    if (running_) {
        refreshAgain_ = true;
        // Awaits a copy, because the member is reset when the running refresh ends.
        const Completer<void> running = *running_;
        co_await running.future();
        co_return;
    }
    Completer<void> completer;
    running_ = completer;
    const quint64 id = ++refreshSeq_;
    co_await runRefresh(alive_, completer, id);
}

QCoro::Task<void> AppIconBadge::runRefresh(Alive alive, Completer<void> completer, quint64 id)
{
    do {
        // Cleared before the round, so that a request made during the load is still seen by the
        // loop condition. Several such requests set the same flag and cost one extra round.
        refreshAgain_ = false;
        co_await runRound(alive);
        if (!*alive)
            break;
    } while (refreshAgain_);
    // Released before completing, so a waiter that calls refresh() again starts a new run instead
    // of joining the finished one.
    if (*alive && refreshSeq_ == id && running_)
        running_.reset();
    completer.complete();
}

QCoro::Task<void> AppIconBadge::runRound(Alive alive)
{
    const quint64 generation = countGeneration_;
    try {
        const int total = co_await loader_();
        // If setCount(0) runs while a load is bringing 7, the generation has moved on and the 7 is
        // dropped.
        if (!*alive || countGeneration_ != generation)
            co_return;
        co_await setCount(total);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppIconBadge] Unread refresh failed: %1").arg(describeError(error)));
    }
}

void AppIconBadge::refreshDebounced()
{
    // Each call replaces the timer: with a delay of 250 ms, calls at 0, 100 and 200 ms lead to one
    // refresh at 450 ms.
    debounce_.reset();
    Clock& timers = timers_ ? *timers_ : appClock();
    debounce_ = timers.start(debounceDelay_, [this, alive = alive_] {
        if (!*alive)
            return;
        debounce_.reset();
        startDetached(refresh(), QStringLiteral("AppIconBadge"), QStringLiteral("debounced refresh"));
    });
}

QCoro::Task<void> AppIconBadge::setCount(int count)
{
    ++countGeneration_;
    const int value = std::max(0, count);
    const Completer<void> previous = writeChain_;
    Completer<void> done;
    // The old tail is taken and the new one stored with no co_await between, which keeps writes in
    // call order.
    writeChain_ = done;
    co_await write(alive_, previous, done, value);
}

QCoro::Task<void> AppIconBadge::write(Alive alive, Completer<void> previous, Completer<void> done, int count)
{
    co_await previous.future();
    if (*alive) {
        const Writer writer = writer_;
        try {
            co_await writer(count);
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[AppIconBadge] Write failed (%1): %2")
                         .arg(QString::number(count), describeError(error)) +
                     stackSuffixFor(error));
        }
    }
    // Reached after a failed or skipped write too; otherwise every later write in the chain would
    // wait forever.
    done.complete();
}

QCoro::Task<void> AppIconBadge::clear()
{
    debounce_.reset();
    // Cancels the extra round a running refresh owes; the setCount() below makes it drop the total
    // being loaded.
    refreshAgain_ = false;
    co_await setCount(0);
}

QCoro::Task<void> AppIconBadge::syncSession()
{
    const Alive alive = alive_;
    try {
        const bool signedIn = co_await sessionTest_();
        if (!*alive)
            co_return;
        if (signedIn)
            co_await refresh();
        else
            co_await clear();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppIconBadge] Session sync failed: %1").arg(describeError(error)) +
                 stackSuffixFor(error));
    }
}

}  // namespace quillo
