/*
 * Sets the process's numeric locale to C, so decimals use a point.
 */
#include "lib/media/mpv_runtime.h"

#include <clocale>

namespace quillo {

void initializeMediaRuntime()
{
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace quillo
