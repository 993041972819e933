#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace quillo {

// The one debug logger. Lines have the shape "[Tag] text: error"; callers
// build the whole line so that it reads exactly as written at the call site.
// Never pass tokens, passwords or keys.
void debugLog(const QString& line);

// Describes an exception for a log line: its what() text.
QString describeError(const std::exception& error);
QString describeError(std::exception_ptr error);

using LogSink = std::function<void(const QString& line)>;
// Extra sinks (tests capture lines with them); returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Whether lines also go to standard error (on by default).
void setLogToStderr(bool enabled);

}  // namespace quillo
