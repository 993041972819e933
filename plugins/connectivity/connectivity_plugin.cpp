/*
 * Reports which kinds of network are up, once per "check" call and as a stream of changes. Both
 * ways go through currentConnectivity(), which combines the reachability backend, if one loaded,
 * with the list of interfaces. A Watcher exists from the stream's listen to its cancel and sends a
 * list only when it differs from the last one.
 */
#include "plugins/connectivity/connectivity_plugin.h"

#include "embedding/method_channel.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace quillo::connectivity {
namespace {

// An interface counts only when it is up, running, not loopback and has an address. Each kind
// appears once, in the order the system lists the interfaces: two Ethernet cards followed by a
// wireless one give ["ethernet", "wifi"].
QStringList fromInterfaces()
{
    QStringList kinds;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack) || iface.addressEntries().isEmpty())
            continue;
        QString kind;
        switch (iface.type()) {
        case QNetworkInterface::Ethernet: kind = QStringLiteral("ethernet"); break;
        case QNetworkInterface::Wifi: kind = QStringLiteral("wifi"); break;
        // This continue belongs to the for loop, so these types add no kind at all instead of
        // ending up as "other".
        case QNetworkInterface::Phonet:
        case QNetworkInterface::CanBus: continue;
        case QNetworkInterface::Virtual: kind = QStringLiteral("vpn"); break;
        default: kind = QStringLiteral("other"); break;
        }
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    return kinds;
}

// Network information with a real backend, loaded once.
QNetworkInformation* information()
{
    // The static keeps a failed load too: without a backend at the first call, the process stays
    // with the interface list and the polling Watcher.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

// Watches for changes while someone listens: signals from the backend, or a
// slow poll of the interfaces where there is no backend.
class Watcher : public QObject {
public:
    // The list taken here is only the baseline for check(). It is not sent, so a listener hears
    // nothing until something changes.
    explicit Watcher(embedding::EventSink sink) : sink_(std::move(sink)), last_(currentConnectivity())
    {
        if (auto* info = information()) {
            connect(info, &QNetworkInformation::reachabilityChanged, this, &Watcher::check);
        } else {
            poll_.setInterval(3000);
            connect(&poll_, &QTimer::timeout, this, &Watcher::check);
            poll_.start();
        }
    }

private:
    void check()
    {
        const QStringList now = currentConnectivity();
        if (now == last_)
            return;
        last_ = now;
        sink_.success(now);
    }

    embedding::EventSink sink_;
    QStringList last_;
    QTimer poll_;
};

// Holds the one Watcher of the process. A new listen replaces the previous one, and reset() ends
// its timer and signal connection with it.
std::unique_ptr<Watcher>& watcher()
{
    static std::unique_ptr<Watcher> instance;
    return instance;
}

}  // namespace

QStringList currentConnectivity()
{
    // A backend that says Disconnected wins over the interfaces, so a card that is up with an
    // address still gives "none". Any other answer leaves the choice to the interface list.
    auto* info = information();
    if (info && info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {QStringLiteral("none")};
    const QStringList kinds = fromInterfaces();
    if (!kinds.isEmpty())
        return kinds;
    // The backend sees a network the interface list cannot classify.
    if (info && info->reachability() != QNetworkInformation::Reachability::Unknown)
        return {QStringLiteral("other")};
    return {QStringLiteral("none")};
}

void registerWithRegistrar(embedding::PluginRegistrar* registrar)
{
    embedding::MethodChannel(QString::fromLatin1(kMethodChannel), registrar->messenger())
        .setMethodCallHandler([](const embedding::MethodCall& call, embedding::MethodResult result) {
            if (call.method == QLatin1String("check"))
                result.success(currentConnectivity());
            else
                result.notImplemented();
        });
    embedding::EventChannel(QString::fromLatin1(kEventChannel), registrar->messenger())
        .setStreamHandler(
            [](const QVariant&, embedding::EventSink sink) { watcher() = std::make_unique<Watcher>(sink); },
            [](const QVariant&) { watcher().reset(); });
}

}  // namespace quillo::connectivity
