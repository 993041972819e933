#include "lib/media/media_registration.h"

#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/upload_service.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

}  // namespace

void registerMediaServices()
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<UploadService>(
        [] { return std::make_shared<UploadService>(lookUp<ApiClient>(), lookUp<HttpClient>()); });
    locator.registerLazySingleton<MessageAttachmentUploader>(
        [] { return std::make_shared<MessageAttachmentUploader>(lookUp<UploadService>()); });
}

QCoro::Task<void> resetMediaSession()
{
    // None of the services of these places is built yet.
    co_return;
}

QCoro::Task<void> clearMediaCache()
{
    runSessionResetStepNow(QStringLiteral("UploadService"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<UploadService>())
            locator.get<UploadService>()->clearSignedUrls();
    });
    co_return;
}

}  // namespace quillo
