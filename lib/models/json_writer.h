/*
 * Adds optional values to a JSON object under a given key, leaving the object untouched when there
 * is no value, with the overload chosen by the type of the optional.
 */
#pragma once

#include "lib/models/timestamp.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillo {

// Writers put a field only when it is present; times as ISO-8601 text.
inline void insertIfPresent(QJsonObject& json, const char* key, const std::optional<QString>& value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

inline void insertIfPresent(QJsonObject& json, const char* key, const std::optional<QDateTime>& value)
{
    if (value)
        json.insert(QLatin1String(key), timestampToIsoText(*value));
}

inline void insertIfPresent(QJsonObject& json, const char* key, const std::optional<qint64>& value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

// Tests whether the optional is set, not the truth value inside, so a present false is written as
// false.
inline void insertIfPresent(QJsonObject& json, const char* key, const std::optional<bool>& value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

}  // namespace quillo
