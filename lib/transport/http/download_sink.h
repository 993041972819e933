#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QThreadPool;

namespace quillo {

// The file a download writes into, written on a worker of its own so that no
// chunk of the network touches the disk on the UI thread. Its opening, the
// writes and the close run one after another in the order asked; each answer
// comes back on the caller's thread in the same order, after the answers of
// what was asked before it. After a failed write nothing more is written.
class DownloadSink {
public:
    explicit DownloadSink(QString path);
    // Waits for what still runs on the worker.
    ~DownloadSink();
    DownloadSink(const DownloadSink&) = delete;
    DownloadSink& operator=(const DownloadSink&) = delete;

    // Makes the file's folder and opens the file empty; the error text, or
    // an empty one.
    QCoro::Task<QString> open();
    // Appends the chunk; `written` gets the error text (empty on success),
    // unless `context` is gone by then.
    void write(QByteArray chunk, QObject* context, std::function<void(const QString& error)> written);
    // Flushes and closes the file once every write asked before has been
    // answered; the error text of the flush, or an empty one.
    QCoro::Task<QString> close();

private:
    struct File;
    // Runs job on the worker; its answer comes back through the queue of
    // context's thread.
    void post(std::function<QString()> job, QObject* context, std::function<void(const QString&)> answer);

    std::shared_ptr<File> file_;
    std::unique_ptr<QThreadPool> worker_;
};

}  // namespace quillo
