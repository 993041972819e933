#pragma once

#include <QString>

#include <optional>

namespace quillo {

// The text trimmed, or none when it is none or blank.
inline std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

}  // namespace quillo
