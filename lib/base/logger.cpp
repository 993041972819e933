/*
 * Writes each debug line to standard error, if enabled, and then to the registered sinks in order
 * of their ids. The settings and sinks sit in one shared state behind a mutex, which debugLog
 * holds only while copying them.
 */
#include "lib/base/logger.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <map>

namespace quillo {
namespace {

struct LogState {
    QMutex mutex;
    std::map<int, LogSink> sinks;
    int nextId = 1;
    bool toStderr = true;
};

LogState& state()
{
    static LogState instance;
    return instance;
}

}  // namespace

void debugLog(const QString& line)
{
    auto& s = state();
    std::map<int, LogSink> sinks;
    bool toStderr;
    {
        // Sinks run on the copy after the lock is released, since the mutex is not recursive and a
        // sink may add or remove sinks. One removed meanwhile can still receive this line.
        QMutexLocker lock(&s.mutex);
        sinks = s.sinks;
        toStderr = s.toStderr;
    }
    if (toStderr) {
        const QByteArray bytes = line.toUtf8();
        std::fprintf(stderr, "%s\n", bytes.constData());
    }
    for (const auto& [id, sink] : sinks)
        sink(line);
}

QString describeError(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QString describeError(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so null skips to the fallback text, as do
        // exceptions not derived from std::exception.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

int addLogSink(LogSink sink)
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    const int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void removeLogSink(int id)
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.sinks.erase(id);
}

void setLogToStderr(bool enabled)
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.toStderr = enabled;
}

}  // namespace quillo
