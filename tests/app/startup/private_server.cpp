/*
 * Runs a Node reference server as a child process for one test and learns its addresses from a
 * JSON state file. The constructor blocks until that file exists, the process ends or a time limit
 * passes; on failure the URLs stay empty. The destructor stops the child.
 */
#include "tests/app/startup/private_server.h"

#include "tests/support/run_task.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillo::testing {

PrivateReferenceServer::PrivateReferenceServer() : process_(std::make_unique<QProcess>())
{
    const QString stateFile = folder_.filePath(QStringLiteral("server.json"));
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    // Port 0 lets the system pick a free port, so the real address is known only from the state
    // file.
    process_->start(QStringLiteral(QUILLO_NODE),
                    {QStringLiteral(QUILLO_SERVER_SCRIPT), QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--state-file"), stateFile});
    if (!process_->waitForStarted(10000))
        return;
    // A server that exits early ends the wait at once instead of using up the 15 seconds.
    if (!waitUntil([&] { return QFile::exists(stateFile) || process_->state() == QProcess::NotRunning; },
                   std::chrono::seconds(15)))
        return;
    QFile file(stateFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        url_ = state.value(QStringLiteral("url")).toString();
        directoryUrl_ = state.value(QStringLiteral("directoryUrl")).toString();
    }
}

PrivateReferenceServer::~PrivateReferenceServer()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
}

}  // namespace quillo::testing
