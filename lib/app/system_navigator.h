#pragma once

#include <qcorotask.h>

#include <functional>

namespace quillo {

// The request the back action sends when it reaches the root: close the app.
// It goes to the platform channel first; where no native side answers it
// (this desktop host), the app closes itself through the quit handler.
QCoro::Task<void> popSystemNavigator();

// What closing the app means here (QCoreApplication::quit unless replaced).
void setAppQuitHandler(std::function<void()> handler);

}  // namespace quillo
