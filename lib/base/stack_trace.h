#pragma once

#include <QString>

namespace quillo {

// The calling thread's stack, one frame per line, innermost first.
QString currentStackTrace(int skipFrames = 1);

}  // namespace quillo
