#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace quillo {

// Any JSON value from UTF-8 text, scalars at the top included; none for
// invalid UTF-8, invalid JSON, trailing garbage or empty input.
std::optional<QJsonValue> parseJsonBytes(const QByteArray& utf8);

// Compact UTF-8 JSON of any value; none for an undefined value.
std::optional<QByteArray> encodeJsonBytes(const QJsonValue& value);

}  // namespace quillo
