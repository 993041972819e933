#pragma once

#include <QString>

namespace quillo {

// The calling thread's stack, one frame per line, innermost first.
QString currentStackTrace(int skipFrames = 1);

// What a failure's log line ends with: a line break and the current stack for
// a fault of the program, nothing for a native plugin's answer on a channel
// (a PlatformException or MissingPluginException, such as "keychain_error"
// when the desktop has no secret service), whose C++ stack only shows the
// event loop that delivered it.
QString stackSuffixFor(const std::exception& error);

}  // namespace quillo
