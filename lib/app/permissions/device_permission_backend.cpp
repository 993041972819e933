/*
 * Answers permission questions from the devices that are present. status and request both await
 * the multimedia module for the microphone and the camera and then share currentStatus, so a
 * request differs from a status read in nothing but its name.
 */
#include "lib/app/permissions/device_permission_backend.h"

#include "lib/app/multimedia/multimedia_module.h"

namespace quillo {

PermissionBackend::~PermissionBackend() = default;

// Reads the multimedia module directly without opening it first; status and request await the
// opening before they come here.
std::optional<PermissionStatus> DevicePermissionBackend::currentStatus(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return multimediaModule().hasAudioInput() ? PermissionStatus::Granted : PermissionStatus::Denied;
    case Permission::Camera:
        return multimediaModule().hasVideoInput() ? PermissionStatus::Granted : PermissionStatus::Denied;
    case Permission::Notifications: return PermissionStatus::Granted;
    case Permission::Storage:
    case Permission::Photos:
    case Permission::Location:
    case Permission::Bluetooth: break;
    }
    // No answer is not a refusal at this level; PermissionService is what turns it into Denied.
    return std::nullopt;
}

namespace {

// The devices are asked through the multimedia module, which is opened on a
// worker the first time.
bool asksTheDevices(Permission permission)
{
    return permission == Permission::Microphone || permission == Permission::Camera;
}

}  // namespace

QCoro::Task<std::optional<PermissionStatus>> DevicePermissionBackend::status(Permission permission)
{
    // Other permissions skip this wait, so asking about notifications never opens the module.
    if (asksTheDevices(permission))
        co_await openMultimediaModule();
    co_return currentStatus(permission);
}

QCoro::Task<std::optional<PermissionStatus>> DevicePermissionBackend::request(Permission permission)
{
    // No prompt exists; asking reads the devices again.
    if (asksTheDevices(permission))
        co_await openMultimediaModule();
    co_return currentStatus(permission);
}

QCoro::Task<bool> DevicePermissionBackend::openAppSettings()
{
    co_return false;
}

}  // namespace quillo
