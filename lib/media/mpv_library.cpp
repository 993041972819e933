/*
 * Fills a table of function pointers from the libmpv found at run time. MpvLibrary hands the
 * binding step to LazyLibrary, which both functions() and open() go through, and callers then
 * reach libmpv through the finished table.
 */
#include "lib/media/mpv_library.h"

namespace quillo {
namespace {

// The major version sits above the low 16 bits and the minor version in them: 131075 is 2 * 65536
// + 3 and reads "2.3".
QString versionText(unsigned long version)
{
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff);
}

void bindMpv(const LibrarySymbols& symbols, MpvFunctions& mpv)
{
    // The version first: a library of another major version may lack
    // functions or give them other meanings.
    symbols.bind(mpv.clientApiVersion, "mpv_client_api_version");
    const unsigned long runtime = mpv.clientApiVersion();
    const unsigned long built = MPV_CLIENT_API_VERSION;
    // The major versions must be equal and the minor one may be newer. An app built against 2.3
    // accepts 2.5 and refuses 2.1 and 3.0.
    if ((runtime >> 16) != (built >> 16) || (runtime & 0xffff) < (built & 0xffff)) {
        throw LibraryUnavailableError(QStringLiteral("%1 has client API %2, the app needs %3")
                                          .arg(symbols.fileName(), versionText(runtime), versionText(built))
                                          .toStdString());
    }
    symbols.bind(mpv.errorString, "mpv_error_string");
    symbols.bind(mpv.free, "mpv_free");
    symbols.bind(mpv.freeNodeContents, "mpv_free_node_contents");
    symbols.bind(mpv.create, "mpv_create");
    symbols.bind(mpv.initialize, "mpv_initialize");
    symbols.bind(mpv.terminateDestroy, "mpv_terminate_destroy");
    symbols.bind(mpv.setOptionString, "mpv_set_option_string");
    symbols.bind(mpv.command, "mpv_command");
    symbols.bind(mpv.commandRet, "mpv_command_ret");
    symbols.bind(mpv.commandAsync, "mpv_command_async");
    symbols.bind(mpv.setProperty, "mpv_set_property");
    symbols.bind(mpv.setPropertyString, "mpv_set_property_string");
    symbols.bind(mpv.getProperty, "mpv_get_property");
    symbols.bind(mpv.getPropertyString, "mpv_get_property_string");
    symbols.bind(mpv.observeProperty, "mpv_observe_property");
    symbols.bind(mpv.unobserveProperty, "mpv_unobserve_property");
    symbols.bind(mpv.requestLogMessages, "mpv_request_log_messages");
    symbols.bind(mpv.waitEvent, "mpv_wait_event");
    symbols.bind(mpv.wakeup, "mpv_wakeup");
    symbols.bind(mpv.setWakeupCallback, "mpv_set_wakeup_callback");
    symbols.bind(mpv.eventName, "mpv_event_name");
    symbols.bind(mpv.renderContextCreate, "mpv_render_context_create");
    symbols.bind(mpv.renderContextSetUpdateCallback, "mpv_render_context_set_update_callback");
    symbols.bind(mpv.renderContextUpdate, "mpv_render_context_update");
    symbols.bind(mpv.renderContextRender, "mpv_render_context_render");
    symbols.bind(mpv.renderContextFree, "mpv_render_context_free");
}

}  // namespace

QString MpvLibrary::defaultFileName()
{
    return QStringLiteral("libmpv.so.%1").arg(MPV_CLIENT_API_VERSION >> 16);
}

MpvLibrary::MpvLibrary(QString fileName)
    : library_(QStringLiteral("MpvLibrary"), std::move(fileName), [this](const LibrarySymbols& symbols) {
          // Binding fills a local table that is copied once complete, so a symbol missing half way
          // leaves functions_ with its null pointers and not with a mixture. The lambda captures
          // this, so the object must stay at its address.
          MpvFunctions bound;
          bindMpv(symbols, bound);
          functions_ = bound;
      })
{
}

// The table must be read after load() has returned, which is why callers get it through here. The
// reference stays valid as long as this object lives.
const MpvFunctions& MpvLibrary::functions()
{
    library_.load();
    return functions_;
}

QCoro::Task<void> MpvLibrary::open()
{
    co_await library_.loadOnWorker();
}

MpvLibrary& mpvLibrary()
{
    // A function-local static is built on the first call, and the language lets one thread build
    // it while others wait.
    static MpvLibrary library;
    return library;
}

}  // namespace quillo
