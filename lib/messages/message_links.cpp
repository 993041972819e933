#include "lib/messages/message_links.h"

#include "lib/app/invite_link.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/uri_utils.h"
#include "lib/base/logger.h"

#include <QDesktopServices>

namespace quillo {

bool launchExternalUrl(const QUrl& uri)
{
    // Message texts and the shared-content browser hand in whatever a sender
    // wrote; only the schemes a browser or mail program should get go out, so
    // a "file:" or a custom handler's scheme never runs from a message.
    const QString scheme = uri.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        debugLog(QStringLiteral("[MessageLinks] refused a link with the scheme \"%1\"").arg(scheme));
        return false;
    }
    return QDesktopServices::openUrl(uri);
}

void openMessageLink(const QString& target, const AppLocalizations& texts, const std::function<bool()>& stillShown)
{
    const std::optional<QUrl> uri = tryParseUri(target);
    if (!uri.has_value()) {
        return;
    }
    if (const std::optional<QString> code = parseInviteLink(*uri)) {
        goToLocation(QStringLiteral("/g/") + *code);
        return;
    }
    bool launched = false;
    try {
        launched = launchExternalUrl(*uri);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[MessageLinks] could not open a link: ") + describeError(error));
    }
    if (!launched && (!stillShown || stillShown())) {
        showToast(texts.pick("无法打开此链接", "Couldn't open this link"));
    }
}

}  // namespace quillo
