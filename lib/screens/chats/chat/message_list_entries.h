#pragma once

#include "lib/models/chat_message.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace quillo {

class AttachmentCache;

// One row of a chat's message list: a message, and for a run of two to four
// images of one album and sender, the album's messages (the first of them
// is the row's message).
struct MessageListEntry {
    ChatMessage message;
    std::optional<QList<ChatMessage>> album;

    // The row's identity across rebuilds: the message id (a pending message
    // keeps its client id as id until the server's copy replaces it).
    QString key() const { return message->id; }
    // The messages whose attachments the row shows.
    QList<ChatMessage> members() const;
    bool operator==(const MessageListEntry&) const = default;
};

// At most this many images form one album row.
inline constexpr int kMaxAlbumRun = 4;

// The rows of `messages` (oldest first): each image that is not deleted and
// names an "albumId" takes the following images of the same album and
// sender, up to four; a run of one stays a row of its own.
QList<MessageListEntry> groupAlbumRuns(const QList<ChatMessage>& messages);

// Asks the cache to prefetch the attachment of each message in turn.
void prefetchEntryAttachments(AttachmentCache& cache, const QList<ChatMessage>& messages);

// The reply-to id is set and is not one of `loadedIds`.
bool quotedMessageMissing(const ChatMessage& message, const QSet<QString>& loadedIds);

// A "pin" system event's pinned message id as text; none for other
// messages or an empty id.
std::optional<QString> pinEventTarget(const ChatMessage& message);

// The tint of a row: transparent, or for the highlighted message amber
// #FFC107 at 25 % in the highlight style and the accent blue at 18 % otherwise.
QColor messageRowTint(bool highlighted, bool amberStyle);
inline constexpr int kRowTintMs = 300;

// Opens the album viewer over the album's pictures (each member's tile
// URL) at the tapped image.
void openAlbumViewer(QWidget* context, const QList<ChatMessage>& messages, int index);

}  // namespace quillo
