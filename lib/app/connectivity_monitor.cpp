/*
 * Turns the event channel's reports into connectivityChanged signals. start() launches the
 * coroutine listenForChanges() detached; it subscribes on the channel, and its handler passes a
 * report through kindsOf() before emitting. hasNetwork() then reduces such a list to a yes or no
 * for receivers. The coroutine and its handler hold the monitor through a QPointer, since neither
 * owns it and it may be destroyed first.
 */
#include "lib/app/connectivity_monitor.h"

#include "embedding/method_channel.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillo {

// An empty list gives false, just like a list holding None alone.
bool hasNetwork(const QList<ConnectionKind>& kinds)
{
    for (const ConnectionKind kind : kinds) {
        if (kind != ConnectionKind::None)
            return true;
    }
    return false;
}

namespace {

QCoro::Task<void> listenForChanges(QPointer<PluginConnectivity> monitor, embedding::BinaryMessenger* messenger)
{
    if (!monitor)
        co_return;
    try {
        const embedding::EventChannel channel(QString::fromLatin1(PluginConnectivity::kEventChannel), messenger);
        // Captured by value, as the handler can be called after the monitor is gone; the QPointer
        // then reads as null and the report is dropped.
        const embedding::EventChannel::EventHandler onReport = [monitor](const QVariant& report) {
            if (monitor)
                emit monitor->connectivityChanged(PluginConnectivity::kindsOf(report));
        };
        const embedding::EventChannel::ErrorHandler onError;
        QObject* const context = monitor.data();
        co_await channel.listen(context, onReport, onError);
    } catch (const std::exception& error) {
        // A failed subscription ends here with a log line, and nothing retries it because started_
        // stays true.
        debugLog(QStringLiteral("[App] connectivity changes unavailable: %1").arg(describeError(error)));
    }
}

}  // namespace

PluginConnectivity::PluginConnectivity(embedding::BinaryMessenger* messenger, QObject* parent)
    : ConnectivityMonitor(parent), messenger_(messenger)
{
}

// The parent is read on the first call alone, so the application object has to exist by then to
// take ownership.
PluginConnectivity& PluginConnectivity::instance()
{
    // Ends with the application object.
    static PluginConnectivity* monitor = new PluginConnectivity(nullptr, QCoreApplication::instance());
    return *monitor;
}

void PluginConnectivity::start()
{
    if (started_)
        return;
    // Set before the launch, so that a start() reached from within it cannot subscribe a second
    // time.
    started_ = true;
    startDetached(listenForChanges(QPointer<PluginConnectivity>(this), messenger_), QStringLiteral("App"),
                  QStringLiteral("connectivity subscription"));
}

// Order and duplicates are kept. A report that does not convert to a string list gives an empty
// list, which hasNetwork() reads as offline, whereas an unknown name such as "satellite" becomes
// Other and counts as a network.
QList<ConnectionKind> PluginConnectivity::kindsOf(const QVariant& report)
{
    QList<ConnectionKind> kinds;
    for (const QString& name : report.toStringList()) {
        if (name == QLatin1String("none"))
            kinds.append(ConnectionKind::None);
        else if (name == QLatin1String("wifi"))
            kinds.append(ConnectionKind::Wifi);
        else if (name == QLatin1String("mobile"))
            kinds.append(ConnectionKind::Mobile);
        else if (name == QLatin1String("ethernet"))
            kinds.append(ConnectionKind::Ethernet);
        else if (name == QLatin1String("bluetooth"))
            kinds.append(ConnectionKind::Bluetooth);
        else if (name == QLatin1String("vpn"))
            kinds.append(ConnectionKind::Vpn);
        else
            kinds.append(ConnectionKind::Other);
    }
    return kinds;
}

}  // namespace quillo
