#include "lib/session/session_registration.h"

#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/transport/http/http_client.h"

namespace quillo {

QCoro::Task<void> registerSessionServices(std::function<QCoro::Task<void>()> restoreApiBaseUrl)
{
    try {
        ServiceLocator::instance().get<HttpClient>();
        if (restoreApiBaseUrl)
            co_await restoreApiBaseUrl();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Bootstrap] API base URL restore skipped: %1").arg(describeError(error)));
    }
}

}  // namespace quillo
