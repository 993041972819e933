#pragma once

namespace quillo {

class AppRouter;

// The media views' part of the shell: the desktop file dialog behind the
// pick operations.
void installMediaRoutes(AppRouter& router);

}  // namespace quillo
