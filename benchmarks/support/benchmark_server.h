#pragma once

// What the benchmarks that talk to the reference server share: a wait in the
// event loop and the server as a child process on a free loopback port. The
// including target defines QUILLO_NODE and QUILLO_SERVER_SCRIPT.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace quillo::benchmarks {

// Sleeps in the event loop (no spinning) until the condition holds or the
// time is up; answers the condition.
inline bool idleUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(5);
    if (!condition())
        loop.exec();
    return condition();
}

// The reference server as a child process on a free loopback port.
class ReferenceServer {
public:
    ReferenceServer() = default;
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;
    ~ReferenceServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }

    bool start()
    {
        process_.setProgram(QStringLiteral(QUILLO_NODE));
        process_.setArguments({QStringLiteral(QUILLO_SERVER_SCRIPT), "--port", "0", "--host", "127.0.0.1"});
        process_.start();
        QByteArray output;
        const bool up = idleUntil(
            [&] {
                output += process_.readAllStandardOutput();
                return output.contains("LISTENING ") || process_.state() == QProcess::NotRunning;
            },
            15000);
        const qsizetype at = output.indexOf("LISTENING ");
        if (!up || at < 0)
            return false;
        url_ = QString::fromUtf8(output.mid(at + 10).split('\n').first().trimmed());
        return true;
    }
    QString url() const { return url_; }

    // A signed-in session of a new user (its tokens and ids).
    QJsonObject createSession()
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(url_ + QStringLiteral("/__admin/sessions")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply* reply = network.post(request, QByteArrayLiteral("{}"));
        idleUntil([reply] { return reply->isFinished(); }, 10000);
        const QJsonObject session = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return session;
    }

private:
    QProcess process_;
    QString url_;
};

}  // namespace quillo::benchmarks
