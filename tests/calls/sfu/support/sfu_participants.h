/*
 * Commands go out on the helper's standard input, and its standard output is sorted by one handler
 * into replies, which carry an id, and events, which don't. That handler runs only while the Qt
 * event loop turns, so call() and the constructor wait through spinUntil() rather than blocking.
 * Replies are matched to commands by id, while tests look through the stored events for what
 * participants saw.
 */
#pragma once

// SDK participants for the SFU client's tests and benchmark: the Node helper
// support/participants.js, driven one JSON line at a time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <functional>

namespace quillo::testing {

using namespace std::chrono_literals;

// Spins the event loop until done() or the real-time limit.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so a condition that already holds succeeds even
    // with a limit of zero. Between tests pending events are delivered for up to 20 ms, and done()
    // never runs while a handler called from here is still changing the lists it reads.
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The Node helper: SDK participants, tokens and the SFU's control calls.
class Participants {
public:
    // node runs script (support/participants.js) with environment, which
    // names the SFU's state folder in QUILLO_TEST_STATE.
    Participants(const QString& node, const QString& script,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process_.setProgram(node);
        process_.setArguments({script});
        process_.setProcessEnvironment(environment);
        // The helper's error output goes straight to the test's own, which keeps its diagnostics
        // out of the JSON lines parsed below.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            // One signal may bring several lines or only part of one; an unfinished line stays
            // buffered until a later signal completes it.
            while (process_.canReadLine()) {
                // A line that isn't a JSON object parses to an empty object, has no id and so
                // lands among the events.
                const QJsonObject line = QJsonDocument::fromJson(process_.readLine()).object();
                if (line.contains(QLatin1String("id")))
                    replies_.append(line);
                else
                    events_.append(line);
            }
        });
        process_.start();
        process_.waitForStarted(5000);
        spinUntil([this] { return hasEvent(QStringLiteral("ready"), {}, {}); }, 10s);
    }
    ~Participants()
    {
        // Closing the helper's input signals end of file, and it then has five seconds to exit by
        // itself before it is killed.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }

    // Told of every command that fails or gets no reply.
    std::function<void(const QString& what)> failed;

    QJsonObject call(QJsonObject command)
    {
        // Ids start at 1, because toInt() gives 0 for a missing or non-numeric id and such a line
        // must match no command. A reply that arrives after its command timed out stays in the
        // list but can't be taken for a later one.
        const int id = ++nextId_;
        command.insert(QStringLiteral("id"), id);
        // Compact JSON holds no line breaks, so the added newline ends exactly one command.
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        QJsonObject reply;
        spinUntil(
            [&] {
                for (const QJsonObject& line : replies_) {
                    if (line.value(QLatin1String("id")).toInt() == id) {
                        reply = line;
                        return true;
                    }
                }
                return false;
            },
            15s);
        // After a timeout the reply is still empty, so "ok" reads as false and the report ends in
        // ": {}". The caller gets that same empty object back.
        if (!reply.value(QLatin1String("ok")).toBool() && failed)
            failed(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)) + QStringLiteral(": ") +
                   QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        return reply;
    }

    QString token(const QString& identity, const QString& room, const QString& secret = {}, bool canPublish = true)
    {
        QJsonObject command{{QStringLiteral("op"), QStringLiteral("token")},
                            {QStringLiteral("identity"), identity},
                            {QStringLiteral("room"), room},
                            {QStringLiteral("canPublish"), canPublish}};
        if (!secret.isEmpty())
            command.insert(QStringLiteral("secret"), secret);
        const QJsonObject reply = call(command);
        // Each token call replaces the address, and one that fails leaves it empty, so url()
        // belongs to the latest call.
        url_ = reply.value(QLatin1String("url")).toString();
        return reply.value(QLatin1String("token")).toString();
    }
    const QString& url() const { return url_; }

    // Returns once the helper has replied; a failure shows only through the failed callback. The
    // identity "alice" joins under the name "alice Name".
    void join(const QString& identity, const QString& room, const QJsonObject& attributes = {})
    {
        call({{QStringLiteral("op"), QStringLiteral("join")},
              {QStringLiteral("identity"), identity},
              {QStringLiteral("name"), identity + QStringLiteral(" Name")},
              {QStringLiteral("room"), room},
              {QStringLiteral("attributes"), attributes}});
    }
    void control(const QString& method, const QJsonArray& args)
    {
        call({{QStringLiteral("op"), QStringLiteral("control")},
              {QStringLiteral("method"), method},
              {QStringLiteral("args"), args}});
    }

    // An empty who or identity matches any value, which is how the constructor waits for "ready".
    // An identity also matches when it is listed in the event's "speakers" array. The whole
    // history is searched, so an event from before the step under test counts too.
    bool hasEvent(const QString& kind, const QString& who, const QString& identity) const
    {
        for (const QJsonObject& line : events_) {
            if (line.value(QLatin1String("event")).toString() == kind &&
                (who.isEmpty() || line.value(QLatin1String("who")).toString() == who) &&
                (identity.isEmpty() || line.value(QLatin1String("identity")).toString() == identity ||
                 line.value(QLatin1String("speakers")).toArray().contains(identity)))
                return true;
        }
        return false;
    }
    // The last received-audio report of who about identity.
    // Every event line the helper printed, in order.
    const QList<QJsonObject>& events() const { return events_; }

    QJsonObject lastAudio(const QString& who, const QString& identity) const
    {
        return lastOf(QStringLiteral("audio"), who, identity);
    }
    // The newest count of identity's video that who received.
    QJsonObject lastVideo(const QString& who, const QString& identity) const
    {
        return lastOf(QStringLiteral("video"), who, identity);
    }
    // Unlike in hasEvent(), an empty who or identity is no wildcard here: it matches only events
    // where that field is missing or empty. The search runs from the newest event back, and an
    // empty object means nothing matched.
    QJsonObject lastOf(const QString& event, const QString& who, const QString& identity) const
    {
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            if (it->value(QLatin1String("event")).toString() == event &&
                it->value(QLatin1String("who")).toString() == who &&
                it->value(QLatin1String("identity")).toString() == identity)
                return *it;
        }
        return {};
    }

private:
    QProcess process_;
    QList<QJsonObject> replies_;
    QList<QJsonObject> events_;
    int nextId_ = 0;
    QString url_;
};

}  // namespace quillo::testing
