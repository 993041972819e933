#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillo {

// The app's own URL scheme; veskchat://g/<code> opens a group invite.
inline constexpr const char* kAppUrlScheme = "veskchat";

// The product's own web hosts whose https /g/<code> links are invites.
const QStringList& productWebHosts();

// Upper-cased and accepted only as eight letters or digits.
std::optional<QString> normalizeInviteCode(const QString& text);

// The normalised invite code a location carries: veskchat://g/<code>, the
// relative /g/<code> (a trailing "/" allowed) or https on a product host.
std::optional<QString> parseInviteLink(const QUrl& uri);

}  // namespace quillo
