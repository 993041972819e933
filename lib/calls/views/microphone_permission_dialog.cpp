/*
 * Asks for microphone access by handing the shared device permission dialog a title, a message and
 * the device name "microphone". Texts are picked once, before the dialog opens, and its answer is
 * passed on unchanged.
 */
#include "lib/calls/views/microphone_permission_dialog.h"

#include "lib/app/app_localizations.h"
#include "lib/calls/views/device_permission_dialog.h"

namespace quillo {

QCoro::Task<bool> showMicrophonePermissionDialog(const QObject* context)
{
    const AppLocalizations texts = appTextsOf(context);
    return showDevicePermissionDialog(
        context, {texts.pick("语音通话需要麦克风权限", "Microphone access is required for voice calls"),
                  texts.pick("麦克风权限未开启，请在系统设置中开启后重试。",
                             "Microphone access is off. Enable it in system settings to make voice calls."),
                  QStringLiteral("microphone")});
}

}  // namespace quillo
