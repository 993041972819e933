// The application library's one exported symbol: the engine calls it once,
// on the UI thread, and start-up continues on the event loop from there.
#include "embedding/app_entry.h"
#include "lib/app/startup/bootstrap.h"
#include "lib/base/logger.h"

#include <QCoreApplication>

namespace {

QCoro::Task<void> startApp(embedding::AppContext* context)
{
    try {
        const quillo::BootstrapOptions options = quillo::defaultBootstrapOptions();
        co_await quillo::runMain(context, options);
    } catch (const std::exception& error) {
        // The media and time-zone steps are not recoverable: end the start.
        quillo::debugLog(QStringLiteral("[Bootstrap] start failed: %1").arg(quillo::describeError(error)));
        QCoreApplication::exit(1);
    }
}

}  // namespace

extern "C" Q_DECL_EXPORT void quillo_app_main(embedding::AppContext* context)
{
    auto running = startApp(context);
    (void)running;
}
