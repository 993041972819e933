/*
 * Registers a logger sink for an object's lifetime and keeps the lines it receives, so that a test
 * can check what was logged.
 */
#pragma once

#include "lib/base/logger.h"
#include "tests/support/qt_printers.h"

#include <QString>
#include <QStringList>

namespace quillo::testing {

// Collects the debug logger's lines while it lives.
class LogCapture {
public:
    LogCapture()
    {
        id_ = addLogSink([this](const QString& line) { lines_.append(line); });
    }
    // The sink holds this object's address, so it has to be unregistered before lines_ is
    // destroyed.
    ~LogCapture() { removeLogSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    // Matches a whole line, not part of one.
    bool contains(const QString& line) const { return lines_.contains(line); }
    // Lines that begin with the prefix.
    QStringList startingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : lines_) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }
    void clear() { lines_.clear(); }

private:
    int id_ = 0;
    QStringList lines_;
};

}  // namespace quillo::testing
