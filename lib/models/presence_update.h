#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillo {

// One "presence:update" of the socket: whose state changed and to what.
struct PresenceUpdate {
    QString userId;
    bool online = false;
};

// The user id (as text) from `userId`, else `id`; the flag from `online`,
// else `isOnline`. None when the id is missing or empty or the flag is no
// truth value.
std::optional<PresenceUpdate> parsePresenceUpdate(const QJsonObject& payload);

}  // namespace quillo
