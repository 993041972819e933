/*
 * Fills in the localised wording for a refused camera or microphone and leaves the dialog itself
 * to showDevicePermissionDialog, whose answer is returned unchanged. The name "camera" yields
 * widget names such as "cameraDialogTitle".
 */
#include "lib/calls/views/camera_permission_dialog.h"

#include "lib/app/app_localizations.h"
#include "lib/calls/views/device_permission_dialog.h"

namespace quillo {

QCoro::Task<bool> showCameraPermissionDialog(const QObject* context)
{
    const AppLocalizations texts = appTextsOf(context);
    return showDevicePermissionDialog(
        context, {texts.pick("视频通话需要相机和麦克风权限", "Camera and microphone access is required"),
                  texts.pick("请在系统设置中开启相机和麦克风权限后再进行视频通话。",
                             "Enable camera and microphone access in system settings to make video calls."),
                  QStringLiteral("camera")});
}

}  // namespace quillo
