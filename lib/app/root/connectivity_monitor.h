#pragma once

#include <QList>
#include <QObject>

namespace quillo {

// The kinds of connection a connectivity report lists; "none" alone when offline.
enum class ConnectionKind { None, Wifi, Mobile, Ethernet, Bluetooth, Vpn, Other };

// True when the report names a real connection. A report that mixes "none"
// with a real kind counts as a network: the real kind is there.
bool hasNetwork(const QList<ConnectionKind>& kinds);

// The process's source of connectivity changes. Nothing is watched before
// start(), so no platform service is asked before the user's consent.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Begins reporting changes; a second call does nothing.
    virtual void start() = 0;

signals:
    void connectivityChanged(const QList<quillo::ConnectionKind>& kinds);
};

// Connectivity from Qt's network information backend (reachability and the
// transport medium). Without a backend nothing is ever reported.
class NetworkInformationConnectivity : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;
    void start() override;

    // The process-wide instance.
    static NetworkInformationConnectivity& instance();

private:
    void report();

    bool started_ = false;
};

// A monitor whose reports the caller makes (tests).
class ScriptedConnectivity : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;
    void start() override { started_ = true; }
    bool started() const { return started_; }
    void report(const QList<ConnectionKind>& kinds) { emit connectivityChanged(kinds); }

private:
    bool started_ = false;
};

}  // namespace quillo
