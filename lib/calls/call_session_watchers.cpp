/*
 * Two watchers that turn system events into actions on a running call. NetworkChangeWatcher
 * compares successive reports and fires its callback after a settle delay;
 * AudioInterruptionWatcher mutes and unmutes through the functions given to attach. Both register
 * callbacks that capture this, so the destructors call stop and detach to remove them.
 */
#include "lib/calls/call_session_watchers.h"

#include "lib/app/connectivity_monitor.h"
#include "lib/base/clock.h"

#include <algorithm>

namespace quillo {
namespace {

// Makes reports comparable regardless of order and repeats: B, None, A, B becomes A, B. The sort
// comes first because unique drops just neighbouring duplicates.
QList<ConnectionKind> normalised(QList<ConnectionKind> kinds)
{
    kinds.removeAll(ConnectionKind::None);
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    return kinds;
}

}  // namespace

NetworkChangeWatcher::NetworkChangeWatcher(ConnectivityMonitor* monitor, std::shared_ptr<Clock> clock)
    : monitor_(monitor), clock_(std::move(clock))
{
}

NetworkChangeWatcher::~NetworkChangeWatcher()
{
    stop();
}

void NetworkChangeWatcher::start(std::function<void()> onChanged)
{
    stop();
    if (!monitor_)
        return;
    onChanged_ = std::move(onChanged);
    // The monitor gives no current value: the first report is the baseline.
    kinds_.reset();
    subscription_ = QObject::connect(monitor_, &ConnectivityMonitor::connectivityChanged, monitor_,
                                     [this](const QList<ConnectionKind>& kinds) { onReport(kinds); });
    // Started after connecting, so a report sent during start is not missed.
    monitor_->start();
}

void NetworkChangeWatcher::stop()
{
    pending_.reset();
    if (subscription_)
        QObject::disconnect(subscription_);
    subscription_ = {};
}

void NetworkChangeWatcher::onReport(const QList<ConnectionKind>& reported)
{
    const QList<ConnectionKind> kinds = normalised(reported);
    const std::optional<QList<ConnectionKind>> earlier = kinds_;
    // Stored even when empty: after A, none, A the last report differs from the empty one and
    // still schedules the callback.
    kinds_ = kinds;
    pending_.reset();
    if (kinds.isEmpty() || !earlier || *earlier == kinds)
        return;
    pending_ = clock_->start(std::chrono::duration_cast<std::chrono::milliseconds>(kSettleDelay), [this] {
        pending_.reset();
        if (onChanged_)
            onChanged_();
    });
}

AudioInterruptionWatcher::~AudioInterruptionWatcher()
{
    detach();
}

// The observable must outlive the attachment, as a plain pointer to it is kept for detach.
void AudioInterruptionWatcher::attach(Observable<bool>& interrupted, std::function<bool()> isMuted,
                                      std::function<void(bool)> setMuted)
{
    detach();
    interrupted_ = &interrupted;
    isMuted_ = std::move(isMuted);
    setMuted_ = std::move(setMuted);
    listener_ = interrupted.addListener([this](const bool& value) { onInterrupted(value); });
}

void AudioInterruptionWatcher::detach()
{
    if (interrupted_)
        interrupted_->removeListener(listener_);
    interrupted_ = nullptr;
    mutedByInterruption_ = false;
}

void AudioInterruptionWatcher::onInterrupted(bool interrupted)
{
    if (interrupted) {
        // A call that was already muted leaves the flag unset, so the end of the interruption does
        // not unmute it.
        if (!isMuted_()) {
            mutedByInterruption_ = true;
            setMuted_(true);
        }
    } else if (mutedByInterruption_) {
        mutedByInterruption_ = false;
        setMuted_(false);
    }
}

}  // namespace quillo
