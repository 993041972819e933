#pragma once

#include "lib/base/completer.h"
#include "lib/base/detached_task.h"

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillo {

// Applies a setting at once and saves it in the background. Only one save
// runs at a time and the newest requested value is always the last one
// saved; a failure of a value that was already superseded is never shown,
// and a failure of the newest value restores the last value the server
// accepted (apply + onError). One saver per independent setting.
//
// The running save may outlive the saver (and its owner): the newest value
// still reaches the server, but apply and onError are no longer called once
// the saver is destroyed. The save function must therefore only use what
// outlives the owner (repositories, services), never the owner itself.
template <typename T> class OptimisticSaver {
public:
    using Apply = std::function<void(const T& value)>;
    using Save = std::function<QCoro::Task<bool>(T value)>;
    using OnError = std::function<void()>;

    OptimisticSaver(T initial, Apply apply, Save save, OnError onError = {})
        : state_(std::make_shared<State>(initial, std::move(apply), std::move(save), std::move(onError)))
    {
    }
    ~OptimisticSaver() { state_->ownerAlive = false; }
    OptimisticSaver(const OptimisticSaver&) = delete;
    OptimisticSaver& operator=(const OptimisticSaver&) = delete;

    // The caller shows `value` itself, before or right after the call. The
    // task gives true when this value or a newer one was saved (a superseded
    // request counts as done), false when the save failed and the value was
    // rolled back. It never fails.
    QCoro::Task<bool> request(T value)
    {
        // A superseded waiter may run code that ends the saver's owner; the
        // state stays alive for the rest of this call.
        const std::shared_ptr<State> keep = state_;
        State& state = *keep;
        completeAll(state, true);
        state.desired = std::move(value);
        ++state.version;
        state.waiters.emplace_back();
        QCoro::Task<bool> result = state.waiters.back().future();
        if (!state.running) {
            state.running = true;
            startDetached(saveLoop(keep), QStringLiteral("OptimisticSaver"), QStringLiteral("save loop"));
        }
        return result;
    }

    const T& committed() const { return state_->committed; }
    const T& desired() const { return state_->desired; }
    bool isRunning() const { return state_->running; }
    int version() const { return state_->version; }

private:
    struct State {
        State(const T& initial, Apply applyFn, Save saveFn, OnError onErrorFn)
            : committed(initial), desired(initial), apply(std::move(applyFn)), save(std::move(saveFn)),
              onError(std::move(onErrorFn))
        {
        }
        T committed;
        T desired;
        Apply apply;
        Save save;
        OnError onError;
        std::vector<Completer<bool>> waiters;
        int version = 0;
        bool running = false;
        bool ownerAlive = true;
    };

    // Waiters may run code of their own when completed (even request again),
    // so the list is taken before any of them resumes.
    static void completeAll(State& state, bool value)
    {
        auto waiters = std::move(state.waiters);
        state.waiters.clear();
        for (auto& waiter : waiters)
            waiter.complete(value);
    }

    static QCoro::Task<bool> saveOnce(std::shared_ptr<State> state, T value)
    {
        try {
            QCoro::Task<bool> pending = state->save(std::move(value));
            const bool accepted = co_await std::move(pending);
            co_return accepted;
        } catch (...) {
            co_return false;
        }
    }

    static QCoro::Task<void> saveLoop(std::shared_ptr<State> state)
    {
        try {
            while (true) {
                const int version = state->version;
                const T value = state->desired;
                QCoro::Task<bool> attempt = saveOnce(state, value);
                const bool accepted = co_await std::move(attempt);
                if (accepted) {
                    state->committed = value;
                    if (state->version != version)
                        continue;  // a newer value arrived during the save
                    // Cleared before the waiters resume, so that a request
                    // made from a waiter starts a loop of its own.
                    state->running = false;
                    completeAll(*state, true);
                    co_return;
                }
                if (state->version != version)
                    continue;  // the failed value was stale; save the newer one
                state->desired = state->committed;
                ++state->version;
                if (state->ownerAlive) {
                    try {
                        if (state->apply)
                            state->apply(state->committed);
                    } catch (...) {
                    }
                    try {
                        if (state->onError)
                            state->onError();
                    } catch (...) {
                    }
                }
                state->running = false;
                completeAll(*state, false);
                co_return;
            }
        } catch (...) {
            // Nothing here should throw; if it does, the requests still end
            // (their futures never fail) and the error is logged by the runner.
            state->running = false;
            completeAll(*state, false);
            throw;
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace quillo
