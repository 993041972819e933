#pragma once

namespace quillo {

class AppRouter;

// The media views' part of the shell: the desktop file dialog behind the
// pick operations and the image picker's camera and file dialog.
void installMediaRoutes(AppRouter& router);

}  // namespace quillo
