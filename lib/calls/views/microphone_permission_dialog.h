#pragma once

#include <QObject>
#include <qcorotask.h>

namespace quillo {

// The dialog a voice call shows when the microphone is refused: true when
// the user chose "Open settings", false for "Cancel". A tap outside or
// Escape does not close it; it answers false only when it goes with its
// window.
QCoro::Task<bool> showMicrophonePermissionDialog(const QObject* context);

}  // namespace quillo
