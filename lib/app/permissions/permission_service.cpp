/*
 * Turns the backend's optional, possibly throwing answers into plain statuses and yes-or-no
 * results. Every status read goes through readStatus and every request through requestPermission,
 * which both map a failure or a missing answer to Denied. ensurePermission builds on the two for
 * the microphone and the camera: read, ask if that can help, then poll. Notifications follow a
 * shorter path without polling.
 */
#include "lib/app/permissions/permission_service.h"

#include "lib/base/logger.h"

#include <qcorotimer.h>

namespace quillo {
namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The default pause: it suspends the coroutine on a timer, so the event loop keeps running between
// polls.
QCoro::Task<void> timerDelay(std::chrono::milliseconds pause)
{
    co_await QCoro::sleepFor(pause);
}

}  // namespace

QString permissionStatusName(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::Granted: return QStringLiteral("granted");
    case PermissionStatus::Limited: return QStringLiteral("limited");
    case PermissionStatus::Denied: return QStringLiteral("denied");
    case PermissionStatus::PermanentlyDenied: return QStringLiteral("permanentlyDenied");
    case PermissionStatus::Restricted: return QStringLiteral("restricted");
    case PermissionStatus::Provisional: return QStringLiteral("provisional");
    }
    // Reached just for a value outside the enum, which is then named like a refusal.
    return QStringLiteral("denied");
}

QString permissionName(Permission permission)
{
    switch (permission) {
    case Permission::Microphone: return QStringLiteral("microphone");
    case Permission::Notifications: return QStringLiteral("notification");
    case Permission::Camera: return QStringLiteral("camera");
    case Permission::Storage: return QStringLiteral("storage");
    case Permission::Photos: return QStringLiteral("photos");
    case Permission::Location: return QStringLiteral("location");
    case Permission::Bluetooth: return QStringLiteral("bluetooth");
    }
    return QString();
}

// An empty delay is replaced here, so ensurePermission can call delay_ without a check. The
// backend must not be null, as it is used without one.
PermissionService::PermissionService(std::shared_ptr<PermissionBackend> backend, Delay delay)
    : backend_(std::move(backend)), delay_(delay ? std::move(delay) : Delay(timerDelay))
{
}

// The backend call and the await both sit inside the try, so an exception thrown at either point
// ends as Denied. Denied is not a final refusal: after a failed read ensurePermission still goes
// on to ask.
QCoro::Task<PermissionStatus> PermissionService::readStatus(Permission permission)
{
    std::optional<PermissionStatus> status;
    try {
        QCoro::Task<std::optional<PermissionStatus>> reading = backend_->status(permission);
        status = co_await std::move(reading);
    } catch (...) {
        status.reset();
    }
    const PermissionStatus result = status.value_or(PermissionStatus::Denied);
    co_return result;
}

QCoro::Task<PermissionStatus> PermissionService::requestPermission(Permission permission)
{
    std::optional<PermissionStatus> status;
    try {
        QCoro::Task<std::optional<PermissionStatus>> asking = backend_->request(permission);
        status = co_await std::move(asking);
    } catch (...) {
        status.reset();
    }
    const PermissionStatus result = status.value_or(PermissionStatus::Denied);
    co_return result;
}

QCoro::Task<bool> PermissionService::ensureMicrophonePermission()
{
    co_return co_await ensurePermission(Permission::Microphone);
}

QCoro::Task<bool> PermissionService::ensureCameraPermission()
{
    co_return co_await ensurePermission(Permission::Camera);
}

// True for PermanentlyDenied alone. Restricted gives false here although isFinalRefusal counts it,
// and so does a failed read, which arrives as Denied.
QCoro::Task<bool> PermissionService::isCameraPermanentlyDenied()
{
    const PermissionStatus status = co_await readStatus(Permission::Camera);
    co_return status == PermissionStatus::PermanentlyDenied;
}

// Leaves at the first allowed or final status. Denied and Provisional are neither, so they lead on
// to the request and then to the polls. With a backend that keeps answering Denied, the caller
// waits through all six pauses, 6 x 200 ms = 1.2 s with the default delay, before it gets false.
QCoro::Task<bool> PermissionService::ensurePermission(Permission permission)
{
    const PermissionStatus initial = co_await readStatus(permission);
    debugLog(QStringLiteral("[PermissionService] initial status: %1 granted=%2 limited=%3 denied=%4 permDenied=%5 "
                            "restricted=%6")
                 .arg(permissionStatusName(initial), flag(initial == PermissionStatus::Granted),
                      flag(initial == PermissionStatus::Limited), flag(initial == PermissionStatus::Denied),
                      flag(initial == PermissionStatus::PermanentlyDenied),
                      flag(initial == PermissionStatus::Restricted)));
    if (isAllowed(initial))
        co_return true;
    if (isFinalRefusal(initial)) {
        debugLog(QStringLiteral("[PermissionService] permanently denied: %1").arg(permissionStatusName(initial)));
        co_return false;
    }

    const PermissionStatus asked = co_await requestPermission(permission);
    // Limited is logged as granted=false, yet it passes the check below.
    debugLog(QStringLiteral("[PermissionService] request: %1 granted=%2")
                 .arg(permissionStatusName(asked), flag(asked == PermissionStatus::Granted)));
    if (isAllowed(asked))
        co_return true;
    if (isFinalRefusal(asked))
        co_return false;

    // The system may settle the answer a moment after its dialog closes.
    for (int attempt = 0; attempt < kPollAttempts; ++attempt) {
        // The pause comes before each read, so the first poll runs one interval after the request
        // was answered. A microphone plugged in during the polls can still turn the result to
        // true.
        QCoro::Task<void> pause = delay_(kPollInterval);
        co_await std::move(pause);
        const PermissionStatus polled = co_await readStatus(permission);
        debugLog(QStringLiteral("[PermissionService] poll[%1]: %2 granted=%3")
                     .arg(QString::number(attempt), permissionStatusName(polled),
                          flag(polled == PermissionStatus::Granted)));
        if (isAllowed(polled))
            co_return true;
        if (isFinalRefusal(polled))
            co_return false;
    }
    co_return false;
}

// The answer to the single request is final here. Provisional does not count as allowed: it leads
// to a request, and gives false if the request returns it again.
QCoro::Task<bool> PermissionService::ensureNotificationPermission()
{
    const PermissionStatus initial = co_await readStatus(Permission::Notifications);
    debugLog(QStringLiteral("[PermissionService] notification initial: %1").arg(permissionStatusName(initial)));
    if (isAllowed(initial))
        co_return true;
    if (isFinalRefusal(initial))
        co_return false;
    const PermissionStatus asked = co_await requestPermission(Permission::Notifications);
    debugLog(QStringLiteral("[PermissionService] notification request: %1").arg(permissionStatusName(asked)));
    co_return isAllowed(asked);
}

QCoro::Task<bool> PermissionService::isMicrophonePermanentlyDenied()
{
    const PermissionStatus status = co_await readStatus(Permission::Microphone);
    co_return status == PermissionStatus::PermanentlyDenied;
}

QCoro::Task<bool> PermissionService::isMicrophoneAllowed()
{
    const PermissionStatus status = co_await readStatus(Permission::Microphone);
    co_return isAllowed(status);
}

// Asks without reading the status first and without polling afterwards, so an answer that settles
// late is reported as false.
QCoro::Task<bool> PermissionService::requestMicrophonePermission()
{
    const PermissionStatus status = co_await requestPermission(Permission::Microphone);
    co_return isAllowed(status);
}

QCoro::Task<bool> PermissionService::isCameraAllowed()
{
    const PermissionStatus status = co_await readStatus(Permission::Camera);
    co_return isAllowed(status);
}

// False covers both a page that did not open and a backend that threw.
QCoro::Task<bool> PermissionService::openSystemAppSettings()
{
    try {
        QCoro::Task<bool> opening = backend_->openAppSettings();
        const bool opened = co_await std::move(opening);
        co_return opened;
    } catch (...) {
        co_return false;
    }
}

}  // namespace quillo
