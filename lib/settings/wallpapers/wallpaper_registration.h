#pragma once

#include <qcorotask.h>

namespace quillo {

// The chat wallpaper cache, one instance for the process; the conversation
// wallpaper controller, a factory.
void registerWallpaperServices();
// Sign-out place 14: the chat wallpapers.
QCoro::Task<void> resetWallpaperSession();

}  // namespace quillo
