#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/group_invite.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

namespace quillo {

class HttpError;

// The text a failed invite call shows: "This group is full" for the code
// GROUP_FULL, "Invalid invite link" for a 404, else the server's message or
// its code's text, else `fallback`.
QString inviteJoinErrorText(const HttpError& error, const QString& fallback, const AppLocalizations& texts);
// The same for any failure: an HTTP error as above, another failure's
// errorMessageOfException, or none when that has no text.
std::optional<QString> inviteFailureText(std::exception_ptr error, const QString& fallback,
                                         const AppLocalizations& texts);

// The previews the invite cards of the chats fetched, one map for the whole
// process keyed by the API language and the code ("en:ABCD2345"), so that a
// chat full of the same invite fetches its preview once. An entry is fresh
// while less than 30 s have passed since its fetch on the app's clock; none
// is ever removed, the next fetch of its key replaces it.
class GroupInvitePreviewCache {
public:
    static constexpr std::chrono::seconds kFreshFor{30};

    static QString keyOf(const QString& language, const QString& code);
    static std::optional<GroupInvitePreview> fresh(const QString& key);
    static void store(const QString& key, const GroupInvitePreview& preview);
    // Tests start from an empty map.
    static void clear();
};

}  // namespace quillo
