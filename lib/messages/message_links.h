#pragma once

#include "lib/app/app_localizations.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace quillo {

// Opens a URI in the system's external application. Only http, https and
// mailto go out; anything else answers false and the caller shows its own
// failure. Log tag "[MessageLinks]".
bool launchExternalUrl(const QUrl& uri);

// What a tap on a link in a message does: a group-invite link goes to its
// page in the app ("/g/" and the code), never to the launcher; any other
// parsed link goes to launchExternalUrl, and a refusal shows "Couldn't open
// this link" while stillShown answers true. A target that does not parse
// does nothing.
void openMessageLink(const QString& target, const AppLocalizations& texts,
                     const std::function<bool()>& stillShown = {});

}  // namespace quillo
