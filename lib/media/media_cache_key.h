#pragma once

#include <QString>

#include <optional>

namespace quillo {

// The one cache key of a media URL, shared by the picture caches, the
// wallpaper cache and the avatars: "/api/files/" and the id for a file of
// the file API (the signed addresses of one file share it whatever their
// host or signature), else an absolute URL without its query and fragment,
// else the text up to its first "?" and "#". None for a blank text. The key
// is stored on disk, so one URL gives the same key on every run.
std::optional<QString> mediaCacheKey(const std::optional<QString>& url);

// The file id of the first "/api/files/<id>" in the text (the id ends at
// "/", "?" or "#"), trimmed; none when there is none or it is blank.
std::optional<QString> fileApiIdIn(const QString& text);

// The id after the first "files" segment of the URL's path (empty segments
// skipped); none when "files" is missing or is the last segment.
std::optional<QString> fileIdOfPathSegments(const QString& url);

}  // namespace quillo
