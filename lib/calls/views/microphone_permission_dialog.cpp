#include "lib/calls/views/microphone_permission_dialog.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QLabel>

namespace quillo {

QCoro::Task<bool> showMicrophonePermissionDialog(const QObject* context)
{
    const AppLocalizations texts = appTextsOf(context);
    auto* title = new QLabel(texts.pick("语音通话需要麦克风权限", "Microphone access is required for voice calls"));
    title->setObjectName(QStringLiteral("microphoneDialogTitle"));
    title->setWordWrap(true);
    title->setFont(appFont(18, QFont::Bold));
    setThemedStyleSheet(title, [=](const AppThemeColors&) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(cssColor(currentShellColors().title));
    });
    AppDialogRequest request;
    request.title = title;
    request.message = texts.pick("麦克风权限未开启，请在系统设置中开启后重试。",
                                 "Microphone access is off. Enable it in system settings to make voice calls.");
    request.buttons = {
        AppDialogButton{texts.pick("取消", "Cancel"), false, false, QStringLiteral("microphoneDialogCancel")},
        AppDialogButton{texts.pick("去设置", "Open settings"), true, true, QStringLiteral("microphoneDialogSettings")},
    };
    // A refused microphone needs an answer: a stray click beside the card
    // must not look like one.
    request.barrierDismissible = false;
    auto showing = showAppDialog(context, std::move(request));
    const std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

}  // namespace quillo
