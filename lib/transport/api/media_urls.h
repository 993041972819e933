#pragma once

#include <QString>

#include <optional>

namespace quillo {

// A media text as a loadable address. Trimmed; http(s), data and blob
// addresses (schemes in any letter case) and texts that do not begin with
// "/" (local paths, ids of the app's own state) stay as they are; a path
// beginning with "/" is joined to the shared HTTP client's current base URL
// (the default organization directory when no client is registered) with
// exactly one "/" between them. Never fails.
QString resolveMediaUrl(const QString& text);
// The same rule against a given base.
QString resolveMediaUrlOnBase(const QString& base, const QString& text);

// A sender's avatar as an absolute address: none for an empty text; a text
// with a scheme is used as it is when it is http(s) and dropped otherwise;
// a path is joined to `apiBaseUrl` (trailing slashes of the base and leading
// slashes of the path removed, one "/" between); none without a base.
std::optional<QString> absoluteAvatarUrl(const std::optional<QString>& text, const QString& apiBaseUrl);

// A group's or member's media path as an absolute URL on the shared HTTP
// client's current API base URL (its default before a client exists), by the
// rule of absoluteAvatarUrl: "" for none or blanks and for a scheme other
// than http(s), so that server data never names a local file; an http(s) URL
// unchanged; any text without a scheme ("a.png", "//a/b.png") joined to the
// base.
QString absoluteMediaUrl(const std::optional<QString>& path);
// The base URL absoluteMediaUrl joins paths to.
QString currentApiBaseUrl();

// What the app accepts as a media address from server data. Media texts
// from the server are loaded from the network only: an http(s) URL (the
// scheme in any letter case, as the picture loader takes it), or a
// path on the API host (beginning with "/"); with `inlineImages`, also a
// "data:image/..." URL. Anything else (file: and other schemes, local paths,
// bare words) would reach the image loader or the file code as a local
// resource, so it reads as none. The text comes back trimmed.
std::optional<QString> acceptServerMediaUrl(const std::optional<QString>& text, bool inlineImages = false);

}  // namespace quillo
