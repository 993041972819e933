#pragma once

#include <QString>
#include <qcorotask.h>

namespace quillo {

// The system permissions of the calls and background page: showing incoming
// calls over other apps ("overlay") and running in the background
// ("backgroundExecution"). This desktop has neither to grant, so no prompt
// is ever due and every request answers no.
class SystemPermissions {
public:
    QCoro::Task<bool> isOverlayPromptDue();
    QCoro::Task<bool> isBackgroundExecutionPromptDue();
    QCoro::Task<bool> requestSystemPermission(QString permission);
};

}  // namespace quillo
