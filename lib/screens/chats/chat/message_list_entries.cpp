/*
 * Holds the rules that turn plain messages into list rows and read facts from their metadata:
 * which images share an album row, which quote is missing, which message a pin event names. The
 * functions keep no state, so the same messages give the same rows each time.
 */
#include "lib/screens/chats/chat/message_list_entries.h"

#include "lib/media/attachment_cache.h"
#include "lib/media/views/image_viewers.h"
#include "lib/messages/message_media_rules.h"

#include <QJsonValue>

namespace quillo {
namespace {

// The album id as text, none when the image is not part of one.
std::optional<QString> albumIdOf(const ChatMessage& message)
{
    if (message->type != QStringLiteral("IMAGE") || message->isDeleted || !message->metadata())
        return std::nullopt;
    const QJsonValue value = message->metadata()->value(QStringLiteral("albumId"));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    // Seventeen significant digits tell any two different doubles apart, and a whole number stays
    // plain: 42 becomes "42", which also matches an album id sent as the text "42".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return std::nullopt;
}

}  // namespace

QList<ChatMessage> MessageListEntry::members() const
{
    return album ? *album : QList<ChatMessage>{message};
}

// Walks the list once from the oldest message; each message ends up in exactly one row. Five
// images of one album and sender give a row of four and then a row of one, because the cap closes
// the first run.
QList<MessageListEntry> groupAlbumRuns(const QList<ChatMessage>& messages)
{
    QList<MessageListEntry> entries;
    entries.reserve(messages.size());
    qsizetype i = 0;
    while (i < messages.size()) {
        const ChatMessage& first = messages[i];
        const std::optional<QString> album = albumIdOf(first);
        qsizetype end = i + 1;
        if (album) {
            while (end < messages.size() && end - i < kMaxAlbumRun) {
                const ChatMessage& next = messages[end];
                // A deleted image or a text message has no album id, so it ends the run even when
                // more images of the album follow.
                if (albumIdOf(next) != album || next->senderId != first->senderId)
                    break;
                ++end;
            }
        }
        if (end - i >= 2)
            entries.append(MessageListEntry{first, messages.mid(i, end - i)});
        else
            entries.append(MessageListEntry{first, std::nullopt});
        i = end;
    }
    return entries;
}

void prefetchEntryAttachments(AttachmentCache& cache, const QList<ChatMessage>& messages)
{
    for (const ChatMessage& message : messages)
        cache.prefetchMessage(message);
}

bool quotedMessageMissing(const ChatMessage& message, const QSet<QString>& loadedIds)
{
    return message->replyToId() && !message->replyToId()->isEmpty() && !loadedIds.contains(*message->replyToId());
}

std::optional<QString> pinEventTarget(const ChatMessage& message)
{
    if (message->type != QStringLiteral("SYSTEM") || !message->metadata())
        return std::nullopt;
    // A kind that is not a string reads as empty here and so does not match.
    if (message->metadata()->value(QStringLiteral("kind")).toString() != QStringLiteral("pin"))
        return std::nullopt;
    const QJsonValue id = message->metadata()->value(QStringLiteral("messageId"));
    QString text;
    if (id.isString())
        text = id.toString();
    else if (id.isDouble())
        text = QString::number(id.toDouble(), 'g', 17);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QColor messageRowTint(bool highlighted, bool amberStyle)
{
    if (!highlighted)
        return QColor(0, 0, 0, 0);
    QColor tint = amberStyle ? QColor(0xFF, 0xC1, 0x07) : QColor(0x17, 0x7E, 0xFE);
    tint.setAlphaF(amberStyle ? 0.25 : 0.18);
    return tint;
}

// Members without a picture URL are left out, so the tapped index has to be translated. With three
// members, the middle one without a URL, a tap on index 2 opens picture 1 of two. When the tapped
// member itself has none, the first picture opens.
void openAlbumViewer(QWidget* context, const QList<ChatMessage>& messages, int index)
{
    QStringList urls;
    int shownIndex = 0;
    for (int i = 0; i < messages.size(); ++i) {
        const std::optional<QString> url = imageTileUrl(messages[i]);
        if (!url)
            continue;
        // Read before the append, so the size is the index this URL is about to get.
        if (i == index)
            shownIndex = static_cast<int>(urls.size());
        urls << *url;
    }
    openAlbumViewer(context, urls, shownIndex);
}

}  // namespace quillo
