#pragma once

#include "lib/models/user_summary.h"
#include "lib/transport/http/api_error.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class UsersRepository;

// What the opener of a user profile page hands it: the user, fixed for the
// page's life, and the callbacks that do the work. The page asks, keeps its
// busy flag, toasts the outcome and closes; the opener makes the requests
// and keeps the last ApiError.
struct UserProfileArgs {
    UserSummary user;
    std::function<void()> onMessage;
    // "AUDIO" or "VIDEO"; the already-on-a-call guard and the microphone are
    // the opener's.
    std::function<void(const QString& callType)> onCall;
    // True when done.
    std::function<QCoro::Task<bool>(UserSummary)> onBlock;
    std::function<void()> onReport;
    std::function<QCoro::Task<bool>(UserSummary)> onDeleteFriend;
    std::function<std::optional<ApiError>()> lastError;
    // Where the common-groups count comes from; the located repository when none.
    std::shared_ptr<UsersRepository> users;
};

// The profile tile's letter for a profile name (never the remark): "?" when
// blank; the last character of a name with a CJK character (U+3400 to
// U+9FFF), else its first; upper-cased.
QString profileAvatarInitial(const QString& name);

// The chip of a picked friend shows the last piece of the display name split
// at each single space: "Ann Lee" → "Lee", "Ann" → "Ann", "Ann " → "".
QString selectedFriendChipLabel(const QString& displayName);
// Of the user's userDisplayName (which is trimmed already).
QString selectedFriendChipLabel(const UserSummary& user);

}  // namespace quillo
