#include "lib/base/lazy_library.h"

#include "lib/base/logger.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <dlfcn.h>

namespace quillo {

LibrarySymbols::LibrarySymbols(void* handle, QString fileName) : handle_(handle), fileName_(std::move(fileName)) {}

void* LibrarySymbols::require(const char* name) const
{
    void* address = dlsym(handle_, name);
    if (!address) {
        throw LibraryUnavailableError(
            QStringLiteral("%1 has no %2").arg(fileName_, QString::fromLatin1(name)).toStdString());
    }
    return address;
}

LazyLibrary::LazyLibrary(QString logTag, QString fileName, Binder binder)
    : logTag_(std::move(logTag)), fileName_(std::move(fileName)), binder_(std::move(binder))
{
}

void LazyLibrary::load()
{
    if (isLoaded())
        return;
    const std::lock_guard lock(mutex_);
    if (!attempted_) {
        attempted_ = true;
        try {
            open();
            loaded_.store(true, std::memory_order_release);
            debugLog(QStringLiteral("[%1] loaded %2").arg(logTag_, fileName_));
        } catch (const std::exception& error) {
            error_ = error.what();
            debugLog(QStringLiteral("[%1] load failed: %2").arg(logTag_, describeError(error)));
        }
    }
    if (!loaded_.load(std::memory_order_relaxed))
        throw LibraryUnavailableError(error_);
}

LazyLibrary::~LazyLibrary()
{
    const std::lock_guard lock(openingMutex_);
    if (opening_)
        opening_->waitForFinished();
}

QCoro::Task<void> LazyLibrary::loadOnWorker()
{
    if (!isLoaded()) {
        QFuture<void> opening;
        {
            const std::lock_guard lock(openingMutex_);
            if (!opening_) {
                opening_ = QtConcurrent::run([this] {
                    try {
                        load();
                    } catch (const std::exception&) {
                        // Kept: the caller's load() below throws it.
                    }
                });
            }
            opening = *opening_;
        }
        co_await opening;
    }
    // The attempt is over: returns at once or throws the kept failure.
    load();
}

void LazyLibrary::open()
{
    const QByteArray name = fileName_.toLocal8Bit();
    // RTLD_LOCAL: the library's symbols stay its own and cannot stand in for
    // same-named ones of a library opened later.
    void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw LibraryUnavailableError(QStringLiteral("cannot open %1: %2")
                                          .arg(fileName_, QString::fromLocal8Bit(reason ? reason : "unknown error"))
                                          .toStdString());
    }
    // A refused library stays open as well: closing one whose constructors
    // have run is not safe for every library.
    binder_(LibrarySymbols(handle, fileName_));
}

QString libraryBesideExecutable(const QString& fileName)
{
    if (!QCoreApplication::instance())
        return fileName;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
}

}  // namespace quillo
