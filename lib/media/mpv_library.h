#pragma once

#include "lib/base/lazy_library.h"

#include <mpv/client.h>
#include <mpv/render.h>

namespace quillo {

// The libmpv functions the app calls: players, their properties and events,
// and the software render API that draws frames into memory (video view,
// clip preview, thumbnails). Named as in libmpv without the "mpv_" prefix.
struct MpvFunctions {
    decltype(&::mpv_client_api_version) clientApiVersion = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_free_node_contents) freeNodeContents = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_ret) commandRet = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_set_property) setProperty = nullptr;
    decltype(&::mpv_set_property_string) setPropertyString = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_get_property_string) getPropertyString = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_unobserve_property) unobserveProperty = nullptr;
    decltype(&::mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_wakeup) wakeup = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_event_name) eventName = nullptr;
    decltype(&::mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&::mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
    decltype(&::mpv_render_context_update) renderContextUpdate = nullptr;
    decltype(&::mpv_render_context_render) renderContextRender = nullptr;
    decltype(&::mpv_render_context_free) renderContextFree = nullptr;
};

// libmpv, opened with dlopen on first use: the app does not link it, so
// start-up maps none of its codec, demuxer, subtitle, scripting and audio
// libraries. The first functions() opens the library, checks its client API
// version before anything else (the major version the app is built against,
// at least its minor version) and resolves the whole table; a missing
// library, an unsuitable version or a missing function is logged once under
// "[MpvLibrary]" and every call throws LibraryUnavailableError with the same
// reason. Safe to call from any thread.
class MpvLibrary {
public:
    // libmpv's file name carries its client API major version: libmpv.so.2.
    static QString defaultFileName();

    explicit MpvLibrary(QString fileName = defaultFileName());

    const MpvFunctions& functions();
    // Opens the library on a worker the first time (LazyLibrary::loadOnWorker);
    // after it, functions() answers at once.
    QCoro::Task<void> open();
    bool isLoaded() const { return library_.isLoaded(); }
    const QString& fileName() const { return library_.fileName(); }

private:
    MpvFunctions functions_;
    LazyLibrary library_;
};

// The process's libmpv. Everything that plays or reads a video or a voice
// message goes through it; nothing else calls libmpv.
MpvLibrary& mpvLibrary();

}  // namespace quillo
