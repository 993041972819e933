#include "lib/media/mpv_runtime.h"

#include <mpv/client.h>

#include <clocale>
#include <string>

namespace quillo {

void initializeMediaRuntime()
{
    // libmpv refuses to create a player unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    const unsigned long runtime = mpv_client_api_version();
    if ((runtime >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        throw MediaRuntimeError("libmpv client API " + std::to_string(runtime >> 16) + "." +
                                std::to_string(runtime & 0xffff) + " does not match the build's " +
                                std::to_string(MPV_CLIENT_API_VERSION >> 16));
    }
}

}  // namespace quillo
