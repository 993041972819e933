#pragma once

#include <qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillo {

namespace detail {
template <typename T> struct CompleterState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    bool done() const { return value.has_value() || error; }
};
}  // namespace detail

// A result that is completed once and awaited by any number of callers.
// Waiters resume in the order they started waiting, inside complete().
template <typename T> class Completer {
public:
    Completer() : state_(std::make_shared<detail::CompleterState<T>>()) {}

    bool isCompleted() const { return state_->done(); }

    template <typename U = T>
    requires(!std::is_void_v<U>) void complete(U value)
    {
        if (state_->done())
            return;
        state_->value = std::move(value);
        resumeAll();
    }

    template <typename U = T>
    requires std::is_void_v<U>
    void complete()
    {
        if (state_->done())
            return;
        state_->value = true;
        resumeAll();
    }

    void completeError(std::exception_ptr error)
    {
        if (state_->done())
            return;
        state_->error = error;
        resumeAll();
    }

    // Each call gives an independent task over the same result.
    QCoro::Task<T> future() const { return wait(state_); }

private:
    struct Awaiter {
        std::shared_ptr<detail::CompleterState<T>> state;
        bool await_ready() const noexcept { return state->done(); }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<T> wait(std::shared_ptr<detail::CompleterState<T>> state)
    {
        // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
        Awaiter awaiter{state};
        co_await awaiter;
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // Through a const reference: QCoro moves from a non-const lvalue
            // given to co_return, which would empty the shared result.
            const T& value = *state->value;
            co_return value;
        }
    }

    void resumeAll()
    {
        auto state = state_;  // a waiter may drop the completer while we resume
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto handle : waiters)
            handle.resume();
    }

    std::shared_ptr<detail::CompleterState<T>> state_;
};

}  // namespace quillo
