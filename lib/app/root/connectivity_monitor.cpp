/*
 * Translates Qt's network information into connectivity reports. start loads the backend and ties
 * its two change signals to report, which reads the current state and emits it as a list with one
 * kind. start itself emits nothing, so listeners hear of the first change, not of the state at the
 * start.
 */
#include "lib/app/root/connectivity_monitor.h"

#include "lib/app/base/logger.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace quillo {

// An empty list counts as no network.
bool hasNetwork(const QList<ConnectionKind>& kinds)
{
    for (const ConnectionKind kind : kinds) {
        if (kind != ConnectionKind::None)
            return true;
    }
    return false;
}

namespace {

QList<ConnectionKind> currentKinds(const QNetworkInformation& info)
{
    // Checked before the medium, so a disconnected machine reports None whatever medium is named.
    // Other reachability values, Unknown among them, count as connected.
    if (info.reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectionKind::None};
    switch (info.transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectionKind::Ethernet};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectionKind::Mobile};
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectionKind::Wifi};
    case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectionKind::Bluetooth};
    case QNetworkInformation::TransportMedium::Unknown: break;
    }
    // An unknown medium still counts as a network in hasNetwork.
    return {ConnectionKind::Other};
}

}  // namespace

NetworkInformationConnectivity& NetworkInformationConnectivity::instance()
{
    // Ends with the application object, like the backend it listens to.
    static NetworkInformationConnectivity* monitor = new NetworkInformationConnectivity(QCoreApplication::instance());
    return *monitor;
}

void NetworkInformationConnectivity::start()
{
    if (started_)
        return;
    // Set before the load, so a failed load is not tried again by a later call.
    started_ = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        debugLog(QStringLiteral("[App] connectivity: no network information backend"));
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationConnectivity::report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkInformationConnectivity::report);
}

void NetworkInformationConnectivity::report()
{
    if (const QNetworkInformation* info = QNetworkInformation::instance())
        emit connectivityChanged(currentKinds(*info));
}

}  // namespace quillo
