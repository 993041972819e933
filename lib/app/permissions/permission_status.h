#pragma once

#include <QString>

namespace quillo {

// A permission status as the platform reports it.
enum class PermissionStatus { Granted, Limited, Denied, PermanentlyDenied, Restricted, Provisional };

// The permissions the app asks for; callers of requestPermission may pass any.
enum class Permission { Microphone, Notifications, Camera, Storage, Photos, Location, Bluetooth };

// "granted", "limited", "denied", "permanentlyDenied", "restricted", "provisional".
QString permissionStatusName(PermissionStatus status);
QString permissionName(Permission permission);

// Granted and limited both allow use.
inline bool isAllowed(PermissionStatus status)
{
    return status == PermissionStatus::Granted || status == PermissionStatus::Limited;
}

// Asking again would show nothing to the user.
inline bool isFinalRefusal(PermissionStatus status)
{
    return status == PermissionStatus::PermanentlyDenied || status == PermissionStatus::Restricted;
}

}  // namespace quillo
