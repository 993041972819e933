/*
 * Asks the platform channel to close the app and quits in-process when no plugin answers. The quit
 * handler sits in one process-wide slot that is read at the moment of quitting, so the last one
 * set counts.
 */
#include "lib/app/system_navigator.h"

#include "embedding/method_channel.h"
#include "lib/base/logger.h"

#include <QCoreApplication>

namespace quillo {
namespace {

std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

void quitApp()
{
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::quit();
}

}  // namespace

void setAppQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

QCoro::Task<void> popSystemNavigator()
{
    try {
        const embedding::MethodChannel platform(QStringLiteral("quillo/platform"));
        const QString method = QStringLiteral("SystemNavigator.pop");
        co_await platform.invokeMethod(method);
    } catch (const embedding::MissingPluginException&) {
        quitApp();
    } catch (const std::exception& error) {
        // Other failures end here: the app stays open and the awaiting caller sees a normal
        // finish.
        debugLog(QStringLiteral("[App] close request failed: %1").arg(describeError(error)));
    }
}

}  // namespace quillo
