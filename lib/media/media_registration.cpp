/*
 * Tells the service locator how to build the media services, and empties or stops those services
 * at sign-out. The factories run when a service is asked for, not at registration, so they may
 * name services registered further down or by other subsystems. resetMediaSession stops work in
 * progress and drops the session's state, and clearMediaCache later drops the signed addresses and
 * the cached files. The sign-out steps find their services through the same locator and pass over
 * the ones that are not registered.
 */
#include "lib/media/media_registration.h"

#include "lib/app/connectivity_monitor.h"
#include "lib/app/local_temp_files.h"
#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/attachment_download_service.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/connectivity_probe.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/media/upload_service.h"
#include "lib/media/video_playback_coordinator.h"
#include "lib/media/video_thumbnail_cache.h"
#include "lib/media/voice_playback_controller.h"
#include "lib/media/voice_played_marks.h"
#include "lib/media/voice_recorder.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

// Resolves a dependency while a factory or hook runs. Calling it directly in registerMediaServices
// would instead demand that the service be registered already.
template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

QCoro::Task<void> clearAttachmentCache()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<AttachmentCache>())
        co_return;
    // The local shared pointer lives in the coroutine's frame, so the cache stays alive until its
    // clearing ends, even if the locator lets go of it meanwhile.
    const auto cache = locator.get<AttachmentCache>();
    co_await cache->clear();
}

QCoro::Task<void> clearVoicePlayedMarks()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<VoicePlayedMarks>())
        co_return;
    const auto marks = locator.get<VoicePlayedMarks>();
    co_await marks->clear();
}

// Runs as an awaited step of resetMediaSession, so playback has been told to stop, and the stop
// has ended, before the thumbnails, downloads and played marks are reset.
QCoro::Task<void> stopVoicePlayback()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<VoicePlaybackController>())
        co_return;
    const auto voice = locator.get<VoicePlaybackController>();
    co_await voice->stop();
}

}  // namespace

// The order of the registrations carries no meaning: VideoThumbnailCache's factory, for one, asks
// for the AttachmentCache that is registered near the end. What counts is that a factory's
// dependencies are registered by the time it first runs.
void registerMediaServices()
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<UploadService>(
        [] { return std::make_shared<UploadService>(lookUp<ApiClient>(), lookUp<HttpClient>()); });
    locator.registerLazySingleton<MessageAttachmentUploader>(
        [] { return std::make_shared<MessageAttachmentUploader>(lookUp<UploadService>()); });
    // The process's connectivity changes; the root state starts the monitor.
    locator.registerLazySingleton<ConnectivityProbe>(
        [] { return std::make_shared<ConnectivityProbe>(&PluginConnectivity::instance()); });
    // The chats reach the upload jobs, the video metadata and the played
    // marks through the hooks of lib/app/chat_media_hooks.h: the same instances.
    locator.registerLazySingleton<AttachmentUpload>([] {
        AttachmentUploadOptions options;
        options.connectivity = lookUp<ConnectivityProbe>();
        // The cache is looked up when an upload is adopted, so building the upload jobs does not
        // build the cache as well. Request and upload are moved on because the hook receives its
        // own copies.
        options.adoptUpload = [](AttachmentSendRequest request, UploadedAttachment uploaded) {
            return lookUp<AttachmentCache>()->adoptUpload(std::move(request), std::move(uploaded));
        };
        options.deleteLocalFile = &deleteLocalTempFile;
        return std::make_shared<AttachmentUpload>(
            lookUp<MessageAttachmentUploader>(),
            std::make_shared<ChatRepositoryMessageSender>(lookUp<ChatRepository>()), options);
    });
    // The interface type forwards to the concrete registration, so both names give one object and
    // resetAll() at sign-out reaches the jobs the chats started. A second make_shared here would
    // split that state in two.
    locator.registerLazySingleton<AttachmentUploadJobs>([] { return lookUp<AttachmentUpload>(); });
    locator.registerLazySingleton<VideoThumbnailCache>(
        [] { return std::make_shared<VideoThumbnailCache>(lookUp<AttachmentCache>()); });
    locator.registerLazySingleton<VideoThumbnailSource>([] { return lookUp<VideoThumbnailCache>(); });
    locator.registerLazySingleton<VoicePlayedMarks>([] {
        auto& locator = ServiceLocator::instance();
        std::shared_ptr<AppPreferences> preferences;
        // Preferences are optional: without a registration the marks are built with a null pointer
        // for them. The secure store is looked up without such a check.
        if (locator.isRegistered<AppPreferences>())
            preferences = locator.get<AppPreferences>();
        return std::make_shared<VoicePlayedMarks>(preferences, lookUp<SecureStore>());
    });
    // Qt Multimedia opens with the first voice message played, not here.
    locator.registerLazySingleton<VoicePlaybackController>([] {
        return std::make_shared<VoicePlaybackController>(lookUp<AttachmentCache>(),
                                                         std::make_unique<ModuleVoiceAudioPlayer>());
    });
    // Each chat screen makes its own recorder when it first records; Qt
    // Multimedia opens with that recording's start.
    locator.registerFactory<VoiceRecorder>([] { return std::make_shared<VoiceRecorder>(); });
    locator.registerLazySingleton<VideoPlaybackCoordinator>(
        [] { return std::make_shared<VideoPlaybackCoordinator>(); });
    locator.registerLazySingleton<VoicePlayedMarkLoader>([] { return lookUp<VoicePlayedMarks>(); });
    locator.registerLazySingleton<AttachmentCache>([] {
        return std::make_shared<AttachmentCache>(lookUp<UploadService>(), lookUp<SecureStore>(),
                                                 lookUp<TenantEndpointStore>());
    });
    locator.registerLazySingleton<AttachmentDownloadService>(
        [] { return std::make_shared<AttachmentDownloadService>(lookUp<UploadService>(), lookUp<AttachmentCache>()); });
}

// Synchronous resets go through runSessionResetStepNow and the coroutines through
// runSessionResetStep, which is awaited, so each step has ended before the next begins. Keep the
// order when adding a step.
QCoro::Task<void> resetMediaSession()
{
    // Places 1 to 5 of the roster. The upload jobs end first: their bodies
    // stop before anything they would touch is cleared.
    runSessionResetStepNow(QStringLiteral("AttachmentUpload"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<AttachmentUpload>())
            locator.get<AttachmentUpload>()->resetAll();
    });
    // The step's name and function are locals of this coroutine, so they remain valid while the
    // awaited step is suspended.
    const QString voice = QStringLiteral("VoicePlaybackController");
    const std::function<QCoro::Task<void>()> stopVoice = &stopVoicePlayback;
    co_await runSessionResetStep(voice, stopVoice);
    runSessionResetStepNow(QStringLiteral("VideoThumbnailCache"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<VideoThumbnailCache>())
            locator.get<VideoThumbnailCache>()->reset();
    });
    runSessionResetStepNow(QStringLiteral("AttachmentDownloadService"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<AttachmentDownloadService>())
            locator.get<AttachmentDownloadService>()->reset();
    });
    const QString marks = QStringLiteral("VoicePlayedMarks");
    const std::function<QCoro::Task<void>()> clearMarks = &clearVoicePlayedMarks;
    // The marks come last, after playback has stopped, so a message that is still playing is not
    // running while they are cleared.
    co_await runSessionResetStep(marks, clearMarks);
}

QCoro::Task<void> clearMediaCache()
{
    // The signed addresses go first, in one synchronous step, so they are already dropped while
    // the slower clearing of the attachment cache is awaited.
    runSessionResetStepNow(QStringLiteral("UploadService"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<UploadService>())
            locator.get<UploadService>()->clearSignedUrls();
    });
    // Before the secure store is wiped: the cache needs the account to find its folder.
    const QString cache = QStringLiteral("AttachmentCache");
    const std::function<QCoro::Task<void>()> clearCache = &clearAttachmentCache;
    co_await runSessionResetStep(cache, clearCache);
}

}  // namespace quillo
