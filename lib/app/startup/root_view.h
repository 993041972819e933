#pragma once

#include <QWidget>

namespace quillo {

// The application's root view, handed to the host after a successful start.
QWidget* createRootView();

// The root view handed to the host while the services are still being
// registered: its first page shows at once, and what uses the services
// starts with startRootView once they are.
QWidget* createRootViewAwaitingServices();
void startRootView(QWidget* view);

}  // namespace quillo
