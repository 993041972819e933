#pragma once

#include <chrono>
#include <qcorotask.h>
#include <stdexcept>
#include <vector>

namespace quillo {

// A wait that ran out of time.
class TimeLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Completes after the delay, on the app's timers.
QCoro::Task<void> waitFor(std::chrono::milliseconds delay);

// Waits for every task (they run side by side), then throws the first
// task's error, if any.
QCoro::Task<void> waitAll(std::vector<QCoro::Task<void>> tasks);

// Waits for every task, but not longer than the limit: throws the first
// task's error, or TimeLimitExceeded when the limit passes first. Tasks still
// running then go on by themselves.
QCoro::Task<void> waitAllWithin(std::vector<QCoro::Task<void>> tasks, std::chrono::milliseconds limit);

}  // namespace quillo
