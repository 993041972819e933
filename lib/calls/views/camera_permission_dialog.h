#pragma once

#include <QObject>
#include <qcorotask.h>

namespace quillo {

// The dialog a video call shows when the camera or the microphone is
// refused: true when the user chose "Open settings", false for "Cancel" or
// when it goes with its window. A tap outside or Escape does not close it.
QCoro::Task<bool> showCameraPermissionDialog(const QObject* context);

}  // namespace quillo
