#pragma once

#include "lib/base/logger.h"
#include "lib/calls/call_repository.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class Clock;

// The group call's REST requests: a request that timed out (connecting,
// sending or receiving) is logged as "[GroupCall] " + label + " timed out,
// retrying once" and sent once more, whose answer or failure is final.
template <typename T> QCoro::Task<T> retryGroupCallRequest(std::function<QCoro::Task<T>()> request, QString label)
{
    std::exception_ptr first;
    try {
        co_return co_await request();
    } catch (...) {
        first = std::current_exception();
    }
    if (!isCallRequestTimeout(first))
        std::rethrow_exception(first);
    debugLog(QStringLiteral("[GroupCall] ") + label + QStringLiteral(" timed out, retrying once"));
    co_return co_await request();
}

QCoro::Task<void> retryGroupCallLeave(std::shared_ptr<CallRepository> calls, QString callId,
                                      std::optional<qint64> durationSec);

// Up to 4 leaves, 500 ms, 1 s and 2 s apart on the clock, each through the
// retry above; a failed attempt logs "[GroupCall] leave failed (attempt " +
// n + "): " + error. Never throws.
QCoro::Task<void> leaveGroupCallWithRetries(std::shared_ptr<CallRepository> calls, std::shared_ptr<Clock> clock,
                                            QString callId, std::optional<qint64> durationSec);

}  // namespace quillo
