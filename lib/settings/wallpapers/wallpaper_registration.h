#pragma once

#include <qcorotask.h>

namespace quillo {

// The chat wallpaper cache and the organization chat background store, one
// instance each for the process; the conversation wallpaper controller, a
// factory.
void registerWallpaperServices();
// Sign-out place 14: the chat wallpapers.
QCoro::Task<void> resetWallpaperSession();

}  // namespace quillo
