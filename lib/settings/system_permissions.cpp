#include "lib/settings/system_permissions.h"

namespace quillo {

QCoro::Task<bool> SystemPermissions::isOverlayPromptDue()
{
    co_return false;
}

QCoro::Task<bool> SystemPermissions::isBackgroundExecutionPromptDue()
{
    co_return false;
}

QCoro::Task<bool> SystemPermissions::requestSystemPermission(QString permission)
{
    (void)permission;
    co_return false;
}

}  // namespace quillo
