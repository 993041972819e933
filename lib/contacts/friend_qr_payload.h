#pragma once

#include <QString>

#include <optional>

namespace quillo {

// The text a friend QR code carries: "torvi://add-friend/" followed by the
// owner's id as the server wrote it (ids are opaque, so nothing is encoded).
// An empty id has no code: the empty text.
QString friendQrPayload(const QString& userId);

// The user id of a scanned friend code, or none for any other text. The
// scheme and host are compared in lower case; the first path segment is the
// id in its own case and stays as written (percent-escapes are not decoded);
// further segments, the query, the fragment, a user-info and a port do not
// matter. A doubled slash after the host gives the empty id.
std::optional<QString> parseFriendQrPayload(const QString& text);

}  // namespace quillo
