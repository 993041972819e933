#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

namespace embedding {
class BinaryMessenger;
}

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

// The connectivity plugin's change stream (the event channel
// "quillo/connectivity_status": the list of kinds that are up, or ["none"]).
// Without a plugin nothing is ever reported; the absence is logged once.
class PluginConnectivity : public ConnectivityMonitor {
    Q_OBJECT
public:
    static constexpr const char* kEventChannel = "quillo/connectivity_status";

    // Without a messenger, the default one of the running engine.
    explicit PluginConnectivity(embedding::BinaryMessenger* messenger = nullptr, QObject* parent = nullptr);
    void start() override;

    // The process-wide instance.
    static PluginConnectivity& instance();

    // The kinds a report names; unknown names count as "other".
    static QList<ConnectionKind> kindsOf(const QVariant& report);

private:
    embedding::BinaryMessenger* messenger_;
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
