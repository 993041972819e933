#pragma once

#include <QWidget>

namespace quillo {

// The application's root view, handed to the host after a successful start.
QWidget* createRootView();

}  // namespace quillo
