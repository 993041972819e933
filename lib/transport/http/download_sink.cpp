/*
 * Writes a download to disk on a single worker thread and brings the results back to the thread of
 * a receiver object. Opening, writing and closing each wrap their work in a job for post, which
 * runs it on the worker and queues its error text to the receiver. The jobs share the File state
 * through a shared pointer, so they do not touch the sink itself. Callers open first, then write,
 * then close.
 */
#include "lib/transport/http/download_sink.h"

#include "lib/base/completer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>

namespace quillo {

struct DownloadSink::File {
    explicit File(QString path) : file(std::move(path)) {}
    QFile file;
    // Set by a failed write on the worker: later writes are skipped.
    std::atomic<bool> failed{false};
};

DownloadSink::DownloadSink(QString path)
    : file_(std::make_shared<File>(std::move(path))), worker_(std::make_unique<QThreadPool>())
{
    // One thread: the jobs run in the order they were posted.
    worker_->setMaxThreadCount(1);
}

DownloadSink::~DownloadSink()
{
    worker_->waitForDone();
}

void DownloadSink::post(std::function<QString()> job, QObject* context, std::function<void(const QString&)> answer)
{
    const QPointer<QObject> target(context);
    worker_->start([job = std::move(job), target, answer = std::move(answer)] {
        const QString error = job();
        // Queued events of one thread are delivered in the order posted, so
        // the answers come back in the order of the jobs.
        if (QObject* receiver = target.data()) {
            QMetaObject::invokeMethod(
                receiver, [answer, error] { answer(error); }, Qt::QueuedConnection);
        }
    });
}

QCoro::Task<QString> DownloadSink::open()
{
    Completer<QString> opened;
    const std::shared_ptr<File> file = file_;
    post(
        [file] {
            // The result of mkpath is not looked at: a folder that could not be made shows up as
            // the error of open.
            QDir().mkpath(QFileInfo(file->file.fileName()).absolutePath());
            if (!file->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return file->file.errorString();
            return QString();
        },
        QCoreApplication::instance(), [opened](const QString& error) mutable { opened.complete(error); });
    auto answer = opened.future();
    co_return co_await std::move(answer);
}

void DownloadSink::write(QByteArray chunk, QObject* context, std::function<void(const QString& error)> written)
{
    const std::shared_ptr<File> file = file_;
    post(
        [file, chunk = std::move(chunk)] {
            if (file->failed)
                return QStringLiteral("an earlier write failed");
            // A short write counts as failed too: 300 of 500 bytes written would leave a gap
            // before the next chunk.
            if (file->file.write(chunk) != chunk.size()) {
                file->failed = true;
                return file->file.errorString();
            }
            return QString();
        },
        context, std::move(written));
}

QCoro::Task<QString> DownloadSink::close()
{
    Completer<QString> closed;
    const std::shared_ptr<File> file = file_;
    post(
        [file] {
            QString error;
            // QFile buffers what is written, so a full disk may show only at the flush; close()
            // itself returns no result. A file that failed to open skips the flush.
            if (file->file.isOpen() && !file->file.flush())
                error = file->file.errorString();
            file->file.close();
            return error;
        },
        QCoreApplication::instance(), [closed](const QString& error) mutable { closed.complete(error); });
    auto answer = closed.future();
    co_return co_await std::move(answer);
}

}  // namespace quillo
