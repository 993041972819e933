#pragma once

#include "lib/app/connectivity_monitor.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <qcorotask.h>

#include <optional>

namespace quillo {

// What the upload jobs ask of the platform's connectivity: the changes as
// they come, and the current set of connection kinds on demand.
class ConnectivityProbe : public QObject {
    Q_OBJECT
public:
    // Follows the monitor for the probe's life; it does not start the
    // monitor (the root state does once the user has consented).
    explicit ConnectivityProbe(ConnectivityMonitor* monitor, QObject* parent = nullptr);
    ~ConnectivityProbe() override;

    // The last set the monitor reported; none before its first report.
    virtual QCoro::Task<std::optional<QList<ConnectionKind>>> currentKinds();

signals:
    void changed(const QList<quillo::ConnectionKind>& kinds);

private:
    std::optional<QList<ConnectionKind>> last_;
    QMetaObject::Connection subscription_;
};

}  // namespace quillo
