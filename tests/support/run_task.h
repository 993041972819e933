#pragma once

#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace quillo::testing {

class TaskTimeout : public std::runtime_error {
public:
    TaskTimeout() : std::runtime_error("the task did not finish in time") {}
};

namespace detail {
template <typename T> struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

// The outcome is shared with the driver: after a time-out the task may still
// end later, and it must not write into freed memory then.
template <typename T> QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
}  // namespace detail

// Spins the event loop until the task ends; rethrows its exception, throws
// TaskTimeout when it takes longer than `timeout`.
template <typename T> T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto driver = detail::drive(std::move(task), outcome);
    QElapsedTimer clock;
    clock.start();
    // Blocks in the event loop until something happens; the tick only wakes
    // it to look at the deadline, so waiting costs no CPU.
    QTimer tick;
    tick.start(20);
    while (!outcome->done) {
        if (clock.elapsed() > timeout.count())
            throw TaskTimeout();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Spins the event loop until `condition` holds or the time is up.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(10);
    while (!condition()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets queued events run for a moment.
inline void drainEvents(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace quillo::testing
