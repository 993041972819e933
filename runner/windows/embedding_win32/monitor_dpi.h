#pragma once

#include <windows.h>

namespace embedding {

// The effective DPI of a monitor, 96 when the system cannot tell.
unsigned dpiForMonitor(HMONITOR monitor);

}  // namespace embedding
