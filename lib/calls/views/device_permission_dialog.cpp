/*
 * Builds the two-button dialog for a refused device as a coroutine. The title is a themed label,
 * the message and buttons go into one request, and the caller resumes with the user's choice once
 * the dialog has closed.
 */
#include "lib/calls/views/device_permission_dialog.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QLabel>

namespace quillo {

QCoro::Task<bool> showDevicePermissionDialog(const QObject* context, DevicePermissionDialogTexts texts)
{
    const AppLocalizations local = appTextsOf(context);
    auto* title = new QLabel(texts.title);
    title->setObjectName(texts.name + QStringLiteral("DialogTitle"));
    title->setWordWrap(true);
    title->setFont(appFont(18, QFont::Bold));
    // The colour is looked up inside the callback, so each time the style is applied it takes the
    // current shell colours.
    setThemedStyleSheet(title, [=](const AppThemeColors&) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(cssColor(currentShellColors().title));
    });
    AppDialogRequest request;
    request.title = title;
    request.message = texts.message;
    request.buttons = {
        AppDialogButton{local.pick("取消", "Cancel"), false, false, texts.name + QStringLiteral("DialogCancel")},
        AppDialogButton{local.pick("去设置", "Open settings"), true, true,
                        texts.name + QStringLiteral("DialogSettings")},
    };
    request.barrierDismissible = false;
    auto showing = showAppDialog(context, std::move(request));
    const std::optional<QVariant> answer = co_await std::move(showing);
    // An empty answer, from a dialog that went without a button being chosen, counts as false.
    co_return answer && answer->toBool();
}

}  // namespace quillo
