#pragma once

#include <QString>
#include <qcorotask.h>

namespace quillo {

// Starts a task that nobody awaits. The task keeps itself alive until it
// ends; an exception that escapes it is logged as "[tag] <what> failed: error"
// instead of being lost.
void startDetached(QCoro::Task<void> task, const QString& tag, const QString& what);

// Number of detached tasks still running (tests wait for it to reach zero).
int runningDetachedTasks();

}  // namespace quillo
