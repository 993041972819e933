#pragma once

#include <QByteArray>

#include <optional>

namespace quillo {

// What a video shows of itself: its size in pixels (as displayed, rotation
// applied), its length and a first-frame thumbnail (encoded image bytes).
// The empty record, all none, is what a failed or outdated lookup gives.
struct VideoMetadata {
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
    std::optional<QByteArray> thumbnail;
};

}  // namespace quillo
