#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// Keeps the number on the app icon equal to the signed-in user's unread
// total. It is asked often, so requests are debounced, a running refresh
// absorbs every request made meanwhile into one more round, a loaded total
// that arrives after a newer explicit count is dropped, and writes run one
// after another in the order they were asked for. Log tag "[AppIconBadge]".
class AppIconBadge {
public:
    // Puts a number on the icon.
    using Writer = std::function<QCoro::Task<void>(int count)>;
    // The current unread total from the server.
    using Loader = std::function<QCoro::Task<int>()>;
    // Whether a user is signed in.
    using SessionTest = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds kDebounceDelay{250};

    // Without a timer source the app's timers serve the debounce.
    AppIconBadge(Writer writer, Loader loader, SessionTest sessionTest,
                 std::chrono::milliseconds debounceDelay = kDebounceDelay, Clock* timers = nullptr);
    ~AppIconBadge();
    AppIconBadge(const AppIconBadge&) = delete;
    AppIconBadge& operator=(const AppIconBadge&) = delete;

    // Loads the total and writes it; completes when the refresh, including
    // the extra round that requests made meanwhile cost, has finished.
    // Failures are logged, never thrown.
    QCoro::Task<void> refresh();
    // A refresh once no call has come for the debounce delay.
    void refreshDebounced();
    // Writes the count now (a negative one as 0) and makes running loads
    // drop their totals; completes when this write is done.
    QCoro::Task<void> setCount(int count);
    // Stops pending refreshes and writes 0.
    QCoro::Task<void> clear();
    // A refresh when signed in, else a clear; never fails.
    QCoro::Task<void> syncSession();

    bool isRefreshing() const { return running_.has_value(); }
    bool hasPendingDebounce() const { return debounce_ != nullptr; }

private:
    using Alive = std::shared_ptr<bool>;

    QCoro::Task<void> runRefresh(Alive alive, Completer<void> completer, quint64 id);
    QCoro::Task<void> runRound(Alive alive);
    QCoro::Task<void> write(Alive alive, Completer<void> previous, Completer<void> done, int count);

    Writer writer_;
    Loader loader_;
    SessionTest sessionTest_;
    std::chrono::milliseconds debounceDelay_;
    Clock* timers_;
    Alive alive_ = std::make_shared<bool>(true);

    // Completes when the last write asked for has finished.
    Completer<void> writeChain_;
    std::optional<Completer<void>> running_;
    quint64 refreshSeq_ = 0;
    std::unique_ptr<ClockTimer> debounce_;
    quint64 countGeneration_ = 0;
    bool refreshAgain_ = false;
};

}  // namespace quillo
