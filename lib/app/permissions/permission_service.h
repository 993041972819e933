#pragma once

#include "lib/app/permissions/permission_backend.h"

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quillo {

// The one place that asks the system for permissions. It asks only when
// asking can help, logs every step under "[PermissionService]" and shows no
// texts itself: callers explain a refusal. Nothing here fails.
class PermissionService {
public:
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // Without a delay the pauses between polls are event-loop timers.
    explicit PermissionService(std::shared_ptr<PermissionBackend> backend, Delay delay = {});

    // True when the microphone may be used, after asking if needed. After a
    // request that did not settle it, the status is polled up to 6 times,
    // 200 ms apart.
    QCoro::Task<bool> ensureMicrophonePermission();
    // The same rule for the camera.
    QCoro::Task<bool> ensureCameraPermission();
    QCoro::Task<bool> isCameraPermanentlyDenied();
    QCoro::Task<bool> ensureNotificationPermission();
    QCoro::Task<bool> isMicrophonePermanentlyDenied();
    // Whether the microphone may be used now (granted or limited), without
    // asking the user.
    QCoro::Task<bool> isMicrophoneAllowed();
    // One request of the microphone: true when granted or limited.
    QCoro::Task<bool> requestMicrophonePermission();
    // Whether the camera may be used now, without asking.
    QCoro::Task<bool> isCameraAllowed();
    // The status after asking; denied when the platform has no answer.
    QCoro::Task<PermissionStatus> requestPermission(Permission permission);
    QCoro::Task<bool> openSystemAppSettings();

    static constexpr int kPollAttempts = 6;
    static constexpr std::chrono::milliseconds kPollInterval{200};

private:
    QCoro::Task<bool> ensurePermission(Permission permission);
    QCoro::Task<PermissionStatus> readStatus(Permission permission);

    std::shared_ptr<PermissionBackend> backend_;
    Delay delay_;
};

}  // namespace quillo
