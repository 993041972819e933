/*
 * Lets callers that overlap in time share one coroutine's outcome. running_ is set exactly while
 * an attempt is in flight: the caller that finds it empty fills it, runs the attempt and settles
 * the completer, and the others await its future.
 */
#pragma once

#include "lib/base/completer.h"

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// Runs at most one attempt at a time: a caller that arrives while an attempt
// runs awaits that attempt's result (or error) instead of starting another.
template <typename T> class SingleFlight {
public:
    using Attempt = std::function<QCoro::Task<T>()>;

    bool isRunning() const { return running_.has_value(); }

    QCoro::Task<T> run(Attempt attempt)
    {
        if (running_) {
            if constexpr (std::is_void_v<T>) {
                co_await running_->future();
                co_return;
            } else {
                co_return co_await running_->future();
            }
        }
        running_.emplace();
        // This copy outlives the reset of running_ and settles the future that waiting callers
        // hold.
        Completer<T> completer = *running_;
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await attempt();
            } catch (...) {
                error = std::current_exception();
            }
            // Emptied before the completer settles, on success and failure alike, so a waiter that
            // reacts by calling run() starts a new attempt rather than joining the finished one.
            running_.reset();
            if (error) {
                completer.completeError(error);
                std::rethrow_exception(error);
            }
            completer.complete();
        } else {
            std::optional<T> result;
            try {
                result = co_await attempt();
            } catch (...) {
                error = std::current_exception();
            }
            running_.reset();
            if (error) {
                completer.completeError(error);
                std::rethrow_exception(error);
            }
            completer.complete(*result);
            co_return std::move(*result);
        }
    }

private:
    std::optional<Completer<T>> running_;
};

}  // namespace quillo
