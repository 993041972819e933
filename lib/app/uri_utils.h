#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillo {

// The whole text read as a URI reference; none when it is not a valid one.
// An empty text is an empty relative reference.
std::optional<QUrl> tryParseUri(const QString& text);

}  // namespace quillo
