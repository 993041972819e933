#pragma once

#include <QString>

#include <optional>

namespace quillo {

// The text trimmed; none for none, or for a text that is empty once trimmed.
inline std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

}  // namespace quillo
