/*
 * Turns a socket payload into a presence change, or none, trying a second key for both the id and
 * the flag.
 */
#include "lib/models/presence_update.h"

#include "lib/models/json_reader.h"

namespace quillo {
namespace {

QString idTextOf(const QJsonObject& payload, const QString& key)
{
    return jsonTextForm(payload.value(key)).value_or(QString());
}

}  // namespace

std::optional<PresenceUpdate> parsePresenceUpdate(const QJsonObject& payload)
{
    QString userId = idTextOf(payload, QStringLiteral("userId"));
    if (userId.isEmpty())
        userId = idTextOf(payload, QStringLiteral("id"));
    QJsonValue online = payload.value(QStringLiteral("online"));
    // Only a missing or null `online` falls back; one of another type, such as 1, gives none even
    // beside a valid `isOnline`.
    if (online.isUndefined() || online.isNull())
        online = payload.value(QStringLiteral("isOnline"));
    if (userId.isEmpty() || !online.isBool())
        return std::nullopt;
    return PresenceUpdate{userId, online.toBool()};
}

}  // namespace quillo
