#pragma once

#include "lib/app/permissions/permission_status.h"

#include <qcorotask.h>

#include <optional>

namespace quillo {

// The operating system's permission interface. None means the platform has
// no answer for that permission. Implementations may throw; the service
// turns every failure into a refusal.
class PermissionBackend {
public:
    virtual ~PermissionBackend();
    virtual QCoro::Task<std::optional<PermissionStatus>> status(Permission permission) = 0;
    virtual QCoro::Task<std::optional<PermissionStatus>> request(Permission permission) = 0;
    // True when the system settings page of this app was opened.
    virtual QCoro::Task<bool> openAppSettings() = 0;
};

}  // namespace quillo
