#include "runner/windows/embedding_win32/monitor_dpi.h"

#include <shellscalingapi.h>

namespace embedding {

unsigned dpiForMonitor(HMONITOR monitor)
{
    UINT x = 0;
    UINT y = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0)
        return x;
    // Without a monitor answer, the DPI of the screen as a whole.
    unsigned dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<unsigned>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace embedding
