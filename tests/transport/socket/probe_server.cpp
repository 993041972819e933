/*
 * Runs a Node script as a child process and exchanges JSON with it, one object per line. start()
 * creates the process, so it has to succeed before a command is sent. Signals from the process
 * feed readLines(), which sorts its output into replies and observations; the waiting methods look
 * through those lists inside waitUntil until a match turns up or time runs out.
 */
#include "tests/transport/socket/probe_server.h"

#include "tests/support/run_task.h"

#include <QJsonDocument>

namespace quillo::testing {

ProbeServer::ProbeServer(QStringList arguments) : arguments_(std::move(arguments)) {}

ProbeServer::~ProbeServer()
{
    if (!process_)
        return;
    // The signal handlers capture this, so they are cut off first; otherwise output arriving
    // during the wait would still run them.
    process_->disconnect();
    // Closing stdin makes the probe stop its server and exit.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
    }
}

bool ProbeServer::start()
{
    process_ = std::make_unique<QProcess>();
    process_->setProgram(QStringLiteral(QUILLO_NODE));
    // Port 0 asks for any free port; the real number comes back in the "listening" line. The
    // caller's arguments follow these.
    QStringList args{QStringLiteral(QUILLO_PROBE_SCRIPT), QStringLiteral("--port"), QStringLiteral("0")};
    args.append(arguments_);
    process_->setArguments(args);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardError,
                     [this] { stderr_ += QString::fromUtf8(process_->readAllStandardError()); });
    process_->start();
    if (!process_->waitForStarted(5000))
        return false;
    // Also ends when the process exits early, so a broken script fails at once instead of after 15
    // seconds; port_ then tells the two outcomes apart.
    return waitUntil([this] { return port_ != 0 || process_->state() == QProcess::NotRunning; },
                     std::chrono::seconds(15)) &&
           port_ != 0;
}

QUrl ProbeServer::url(const QString& nsp) const
{
    QUrl url;
    url.setScheme(tls_ ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port_);
    if (nsp != QLatin1String("/"))
        url.setPath(nsp);
    return url;
}

void ProbeServer::readLines()
{
    buffer_.append(process_->readAllStandardOutput());
    while (true) {
        // A read can stop in the middle of a line. The unfinished rest stays in buffer_ until a
        // later read brings its newline.
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0)
            return;
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString type = object.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("listening")) {
            tls_ = object.value(QStringLiteral("tls")).toBool();
            port_ = object.value(QStringLiteral("port")).toInt();
        } else if (type == QLatin1String("reply")) {
            replies_.append(object);
        } else {
            // Whatever has another type lands here, including a line that isn't a JSON object,
            // which parses to an empty one.
            seen_.append(object);
        }
    }
}

QJsonObject ProbeServer::command(const QString& cmd, QJsonObject fields, std::chrono::milliseconds timeout)
{
    // Ids count up from 1 and are not reused, so a late reply to a command that timed out can't be
    // taken for this one's. A reply without an id reads as 0 and matches nothing.
    const int id = nextId_++;
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("cmd"), cmd);
    process_->write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject reply;
    const bool answered = waitUntil(
        [&] {
            for (const QJsonObject& candidate : replies_) {
                if (candidate.value(QStringLiteral("id")).toInt() == id) {
                    reply = candidate;
                    return true;
                }
            }
            return false;
        },
        timeout);
    if (!answered)
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no reply")}};
    return reply;
}

QList<QJsonObject> ProbeServer::seen(const QString& type) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& object : seen_) {
        if (object.value(QStringLiteral("type")).toString() == type)
            found.append(object);
    }
    return found;
}

QList<QJsonObject> ProbeServer::events(const QString& name) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& object : seen(QStringLiteral("event"))) {
        if (object.value(QStringLiteral("event")).toString() == name)
            found.append(object);
    }
    return found;
}

QJsonObject ProbeServer::waitFor(const std::function<bool(const QJsonObject&)>& predicate,
                                 std::chrono::milliseconds timeout)
{
    // The search starts at the oldest observation, so one made before this call matches as well.
    // Call clearSeen() first when only new ones should count.
    QJsonObject match;
    waitUntil(
        [&] {
            for (const QJsonObject& object : seen_) {
                if (predicate(object)) {
                    match = object;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return match;
}

QJsonObject ProbeServer::waitForEvent(const QString& name, std::chrono::milliseconds timeout)
{
    return waitFor(
        [&](const QJsonObject& object) {
            return object.value(QStringLiteral("type")).toString() == QLatin1String("event") &&
                   object.value(QStringLiteral("event")).toString() == name;
        },
        timeout);
}

QJsonObject probeBinary(const QByteArray& bytes)
{
    return QJsonObject{{QStringLiteral("$binary"), QString::fromLatin1(bytes.toBase64())}};
}

}  // namespace quillo::testing
