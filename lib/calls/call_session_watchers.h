#pragma once

#include "lib/base/observable.h"

#include <QList>
#include <QMetaObject>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class Clock;
class ClockTimer;
class ConnectivityMonitor;
enum class ConnectionKind;

// Tells the call session, one second later, that the set of network kinds
// changed, so that a running call can restart its connection. The first
// report only sets the baseline; a report without a network, or with the
// same kinds, calls nothing; a newer report cancels a pending call.
class NetworkChangeWatcher {
public:
    static constexpr std::chrono::seconds kSettleDelay{1};

    NetworkChangeWatcher(ConnectivityMonitor* monitor, std::shared_ptr<Clock> clock);
    ~NetworkChangeWatcher();
    NetworkChangeWatcher(const NetworkChangeWatcher&) = delete;
    NetworkChangeWatcher& operator=(const NetworkChangeWatcher&) = delete;

    // Stops an earlier watch first; without a monitor nothing is watched.
    void start(std::function<void()> onChanged);
    void stop();
    bool watching() const { return bool(subscription_); }

private:
    void onReport(const QList<ConnectionKind>& kinds);

    ConnectivityMonitor* monitor_;
    std::shared_ptr<Clock> clock_;
    std::function<void()> onChanged_;
    std::optional<QList<ConnectionKind>> kinds_;
    std::unique_ptr<ClockTimer> pending_;
    QMetaObject::Connection subscription_;
};

// Mutes the call while the system interrupts its audio, and unmutes it
// afterwards when it was this watcher that muted it.
class AudioInterruptionWatcher {
public:
    AudioInterruptionWatcher() = default;
    ~AudioInterruptionWatcher();
    AudioInterruptionWatcher(const AudioInterruptionWatcher&) = delete;
    AudioInterruptionWatcher& operator=(const AudioInterruptionWatcher&) = delete;

    void attach(Observable<bool>& interrupted, std::function<bool()> isMuted, std::function<void(bool)> setMuted);
    void detach();

private:
    void onInterrupted(bool interrupted);

    Observable<bool>* interrupted_ = nullptr;
    int listener_ = 0;
    std::function<bool()> isMuted_;
    std::function<void(bool)> setMuted_;
    bool mutedByInterruption_ = false;
};

}  // namespace quillo
