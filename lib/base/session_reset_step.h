#pragma once

#include "lib/base/logger.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>

namespace quillo {

// One place of the sign-out roster: the reset of one service. Each place is
// guarded on its own, so that one service that fails neither stops the
// places after it nor keeps sign-out from wiping the secure store: the
// failure is logged as "[SessionReset] <service> reset failed: <error>" and
// the roster goes on. Every subsystem's reset<Subsystem>Session runs its
// places through these.
inline void logSessionResetFailure(const QString& service, std::exception_ptr error)
{
    debugLog(QStringLiteral("[SessionReset] %1 reset failed: %2").arg(service, describeError(error)));
}

// An awaited place: the next one starts when this one has finished.
inline QCoro::Task<void> runSessionResetStep(QString service, std::function<QCoro::Task<void>()> step)
{
    std::exception_ptr failure;
    try {
        auto running = step();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logSessionResetFailure(service, failure);
}

// A place that is synchronous, or started without waiting for it.
inline void runSessionResetStepNow(const QString& service, const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        logSessionResetFailure(service, std::current_exception());
    }
}

}  // namespace quillo
