#include "lib/calls/views/camera_permission_dialog.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QLabel>

namespace quillo {

QCoro::Task<bool> showCameraPermissionDialog(const QObject* context)
{
    const AppLocalizations texts = appTextsOf(context);
    auto* title = new QLabel(texts.pick("视频通话需要相机和麦克风权限", "Camera and microphone access is required"));
    title->setObjectName(QStringLiteral("cameraDialogTitle"));
    title->setWordWrap(true);
    title->setFont(appFont(18, QFont::Bold));
    setThemedStyleSheet(title, [=](const AppThemeColors&) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(cssColor(currentShellColors().title));
    });
    AppDialogRequest request;
    request.title = title;
    request.message = texts.pick("请在系统设置中开启相机和麦克风权限后再进行视频通话。",
                                 "Enable camera and microphone access in system settings to make video calls.");
    request.buttons = {
        AppDialogButton{texts.pick("取消", "Cancel"), false, false, QStringLiteral("cameraDialogCancel")},
        AppDialogButton{texts.pick("去设置", "Open settings"), true, true, QStringLiteral("cameraDialogSettings")},
    };
    // A refused camera needs an answer: a stray click beside the card
    // must not look like one.
    request.barrierDismissible = false;
    auto showing = showAppDialog(context, std::move(request));
    const std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

}  // namespace quillo
