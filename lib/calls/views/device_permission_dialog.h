#pragma once

#include <QObject>
#include <QString>
#include <qcorotask.h>

namespace quillo {

// What a refused device's dialog says; its widgets are named from `name`
// ("<name>DialogTitle", "<name>DialogCancel", "<name>DialogSettings").
struct DevicePermissionDialogTexts {
    QString title;
    QString message;
    QString name;
};

// The dialog a call shows when a device it needs is refused: true when the
// user chose "Open settings", false for "Cancel" or when it goes with its
// window. A tap outside or Escape does not close it: a refused device needs
// an answer, and a stray click beside the card must not look like one.
QCoro::Task<bool> showDevicePermissionDialog(const QObject* context, DevicePermissionDialogTexts texts);

}  // namespace quillo
