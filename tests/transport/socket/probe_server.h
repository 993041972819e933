#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace quillo::testing {

// The bare socket.io server of tests/server/socketio_probe.js, run as a child
// process on a free loopback port for one test or fixture. Commands go in on
// its stdin; what it observed comes back on its stdout.
class ProbeServer {
public:
    explicit ProbeServer(QStringList arguments = {});
    ~ProbeServer();
    ProbeServer(const ProbeServer&) = delete;
    ProbeServer& operator=(const ProbeServer&) = delete;

    // Starts the process and waits until it listens; false on failure.
    bool start();
    int port() const { return port_; }
    // http(s)://127.0.0.1:<port><nsp>
    QUrl url(const QString& nsp = QStringLiteral("/")) const;

    // Sends {"cmd": ..., more} and waits for its reply (ok false on failure
    // or time-out, with "error").
    QJsonObject command(const QString& cmd, QJsonObject fields = {},
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Observations of one type ("connection", "event", "pong", "disconnect").
    QList<QJsonObject> seen(const QString& type) const;
    QList<QJsonObject> events(const QString& name) const;
    // Waits until an observation satisfies the predicate; returns it, or an
    // empty object on time-out.
    QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& predicate,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QJsonObject waitForEvent(const QString& name, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void clearSeen() { seen_.clear(); }
    QString errorOutput() const { return stderr_; }

private:
    void readLines();

    QStringList arguments_;
    std::unique_ptr<QProcess> process_;
    QByteArray buffer_;
    QList<QJsonObject> seen_;
    QList<QJsonObject> replies_;
    QString stderr_;
    int port_ = 0;
    bool tls_ = false;
    int nextId_ = 1;
};

// {"$binary": base64} as the probe writes binary values.
QJsonObject probeBinary(const QByteArray& bytes);

}  // namespace quillo::testing
