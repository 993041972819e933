#pragma once

#include "lib/app/permissions/permission_backend.h"

namespace quillo {

// The desktop has no permission prompts: an app may use every device that
// is present. The microphone and the camera therefore count as granted when
// such a device exists and as denied otherwise (a device plugged in later
// turns the answer around, so asking again may help); notifications need no
// permission. Other permissions have no answer here, and no settings page of
// the app exists to open. The first microphone or camera answer opens the
// multimedia module; when it cannot be opened the answer fails
// (LibraryUnavailableError), which the permission service counts as a refusal.
class DevicePermissionBackend : public PermissionBackend {
public:
    QCoro::Task<std::optional<PermissionStatus>> status(Permission permission) override;
    QCoro::Task<std::optional<PermissionStatus>> request(Permission permission) override;
    QCoro::Task<bool> openAppSettings() override;

    // The same answer, without waiting.
    static std::optional<PermissionStatus> currentStatus(Permission permission);
};

}  // namespace quillo
