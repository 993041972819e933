#include "lib/calls/calls_registration.h"

#include "lib/app/call_hooks.h"
#include "lib/app/connectivity_monitor.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/base/app_preferences.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_waiting_tone.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/incoming_call_platform_hook.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/native_call_entries.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

QCoro::Task<void> startHandler(std::shared_ptr<IncomingCallHandler> handler)
{
    co_await handler->start();
}

QCoro::Task<void> resetIncomingCallHandler()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<IncomingCallHandler>())
        co_return;
    const auto handler = locator.get<IncomingCallHandler>();
    co_await handler->reset();
}

// What the shell asks of the calls: the running calls are the one-to-one
// slot and the slots of the other kinds; the incoming call is the
// presenter's.
class CallsShellHooks : public CallHooks {
public:
    bool isAnyCallActive() const override { return isAnyCallActiveNow(); }
    bool isIncomingCallShown() const override
    {
        auto& locator = ServiceLocator::instance();
        return locator.isRegistered<IncomingCallHandler>() &&
               locator.get<IncomingCallHandler>()->presenter().isShowing();
    }
    void presentIncomingCallIfResumed() override
    {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<IncomingCallHandler>())
            locator.get<IncomingCallHandler>()->presenter().presentIfResumed();
    }
    QCoro::Task<void> endAllCallSessions() override { return quillo::endAllCallSessions(); }
    void startIncomingCalls() override
    {
        auto& locator = ServiceLocator::instance();
        if (!locator.isRegistered<IncomingCallHandler>())
            return;
        startDetached(startHandler(locator.get<IncomingCallHandler>()), QStringLiteral("IncomingCallHandler"),
                      QStringLiteral("start"));
    }
};

// The native call bridges and the calls REST facade: one instance each for
// the process, shared by one-to-one calls, group calls, voice meetings and
// the incoming-call presentation. The call-UI bridge initialises itself
// when it is first handed out; the waiting tone is one per call session.
void registerCallBridges(ServiceLocator& locator)
{
    locator.registerLazySingleton<CallRepository>([] { return std::make_shared<CallRepository>(lookUp<ApiClient>()); });
    locator.registerLazySingleton<CallUiBridge>([] {
        auto bridge = std::make_shared<CallUiBridge>();
        startDetached(bridge->initialize(), QStringLiteral("CallKit"), QStringLiteral("initialize"));
        return bridge;
    });
    locator.registerLazySingleton<CallService>([] { return std::make_shared<CallService>(); });
    locator.registerLazySingleton<CallAudio>([] { return std::make_shared<CallAudio>(); });
    // The media layer of one-to-one calls; GStreamer is loaded with the
    // first call's capture.
    locator.registerLazySingleton<CallMediaService>(
        [] { return std::make_shared<CallMediaService>(std::make_shared<GstWebRtcBackend>(), lookUp<CallAudio>()); });
    locator.registerLazySingleton<CallRingtone>([] { return std::make_shared<CallRingtone>(); });
    locator.registerLazySingleton<PipController>([] { return std::make_shared<PipController>(); });
    locator.registerLazySingleton<VoipPushListener>([] { return std::make_shared<VoipPushListener>(); });
    locator.registerFactory<CallWaitingTone>([] { return std::make_shared<CallWaitingTone>(); });
    locator.registerFactory<VoiceCallDependencies>(
        [] { return std::make_shared<VoiceCallDependencies>(voiceCallDependencies()); });
}

}  // namespace

VoiceCallDependencies voiceCallDependencies()
{
    VoiceCallDependencies deps;
    deps.media = lookUp<CallMediaService>();
    deps.socket = lookUp<SocketService>();
    deps.calls = lookUp<CallRepository>();
    const std::shared_ptr<SecureStore> store = lookUp<SecureStore>();
    deps.currentUserId = [store] { return readCurrentUserId(*store); };
    deps.permissions = lookUp<PermissionService>();
    deps.connectivity = &PluginConnectivity::instance();
    // The process's clock, which a test may replace; it is never released.
    deps.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &appClock());
    deps.callUi = lookUp<CallUiBridge>();
    deps.callService = lookUp<CallService>();
    deps.audio = lookUp<CallAudio>();
    deps.waitingTone = lookUp<CallWaitingTone>();
    return deps;
}

void registerCallsServices()
{
    auto& locator = ServiceLocator::instance();
    registerCallBridges(locator);
    locator.registerLazySingleton<IncomingCallHandler>([] {
        IncomingCallDependencies deps;
        deps.socket = lookUp<SocketService>();
        deps.calls = lookUp<CallRepository>();
        deps.store = lookUp<SecureStore>();
        deps.endpoint = lookUp<ApiBaseUrlSource>();
        deps.callUi = lookUp<CallUiBridge>();
        deps.callService = lookUp<CallService>();
        deps.ringtone = lookUp<CallRingtone>();
        deps.voipPush = lookUp<VoipPushListener>();
        return std::make_shared<IncomingCallHandler>(std::move(deps));
    });
    locator.registerLazySingleton<IncomingCallStarter>(
        []() -> std::shared_ptr<IncomingCallStarter> { return lookUp<IncomingCallHandler>(); });
    static CallsShellHooks hooks;
    setCallHooks(&hooks);
    // Once per process: the wiring runs once, so the listener is added once.
    addLanguageSavedListener(&incomingCallPlatformHook);
}

QCoro::Task<void> resetCallsSession()
{
    const QString service = QStringLiteral("IncomingCallHandler");
    const std::function<QCoro::Task<void>()> step = &resetIncomingCallHandler;
    co_await runSessionResetStep(service, step);
}

}  // namespace quillo
