/*
 * Caches the latest set the monitor signals and passes it on, so currentKinds() answers from
 * memory without waiting; a null monitor is accepted and leaves the cache empty.
 */
#include "lib/media/connectivity_probe.h"

namespace quillo {

ConnectivityProbe::ConnectivityProbe(ConnectivityMonitor* monitor, QObject* parent) : QObject(parent)
{
    if (monitor) {
        subscription_ = connect(monitor, &ConnectivityMonitor::connectivityChanged, this,
                                [this](const QList<ConnectionKind>& kinds) {
                                    // Stored before the signal goes out, so a slot that calls
                                    // currentKinds() already gets the new set.
                                    last_ = kinds;
                                    emit changed(kinds);
                                });
    }
}

ConnectivityProbe::~ConnectivityProbe()
{
    disconnect(subscription_);
}

QCoro::Task<std::optional<QList<ConnectionKind>>> ConnectivityProbe::currentKinds()
{
    const std::optional<QList<ConnectionKind>> kinds = last_;
    co_return kinds;
}

}  // namespace quillo
