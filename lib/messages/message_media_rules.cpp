/*
 * Decides how a message's picture, file or album tile is shown, from the message and, where one is
 * given, its upload job. attachmentViewKindOf gets the address from messageMediaUrl and hands it
 * to showsAsPicture, so the view kind rests on both. The album viewer takes its addresses from
 * imageTileUrl instead, which leaves them unresolved. No state is kept between calls, and missing
 * input ends in none, an empty text or a default.
 */
#include "lib/messages/message_media_rules.h"

#include "lib/models/message_kinds.h"
#include "lib/transport/api/media_urls.h"

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

bool typeIs(const ChatMessage& message, const char* type)
{
    return message->type == QLatin1String(type);
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

}  // namespace

// An empty field counts as missing, so a sticker with an empty sticker URL falls through to the
// later sources.
std::optional<QString> messageMediaUrl(const ChatMessage& message)
{
    if ((typeIs(message, "STICKER") || typeIs(message, "GIF")) && hasText(message->stickerUrl()))
        return message->stickerUrl();
    if (hasText(message->mediaUrl())) {
        const QString& url = *message->mediaUrl();
        if (url.startsWith(QLatin1String("http")))
            return url;
        return resolveMediaUrl(url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url);
    }
    if (hasText(message->attachmentId()))
        return resolveMediaUrl(QStringLiteral("/api/files/") + *message->attachmentId());
    if (isGifProviderUrl(message))
        return message->content;
    return std::nullopt;
}

double mediaAspectRatio(std::optional<qint64> width, std::optional<qint64> height)
{
    // The height is checked because it is the divisor. The width is not: 0 by 100 gives 0, which
    // the clamp lifts to 0.6, while 1000 by 500 gives 2.0, cut to 1.8.
    if (!width || !height || *height < 1)
        return 4.0 / 3.0;
    return std::clamp(static_cast<double>(*width) / static_cast<double>(*height), 0.6, 1.8);
}

std::optional<QString> imageTileUrl(const ChatMessage& message)
{
    if (hasText(message->mediaUrl()))
        return message->mediaUrl();
    const QString id = message->attachmentId().value_or(QString()).trimmed();
    if (!id.isEmpty())
        return QStringLiteral("/api/files/") + id;
    return std::nullopt;
}

std::optional<QString> pictureHeroTag(const ChatMessage& message)
{
    if (message->id.isEmpty())
        return std::nullopt;
    return QStringLiteral("msg-image-") + message->id;
}

bool showsAsPicture(const ChatMessage& message, const std::optional<QString>& url)
{
    if (typeIs(message, "IMAGE") || isGifProviderUrl(message))
        return true;
    // A "FILE" that gets this far stops before its ending is looked at, so "photo.png" sent as a
    // file stays a file.
    if (typeIs(message, "FILE") || !url)
        return false;
    static const char* const kEndings[] = {".png", ".jpg", ".jpeg", ".webp", ".gif"};
    return std::any_of(std::begin(kEndings), std::end(kEndings),
                       [&](const char* ending) { return url->endsWith(QLatin1String(ending)); }) ||
           url->contains(QLatin1String("/api/files/"));
}

AttachmentViewKind attachmentViewKindOf(const ChatMessage& message, bool own, bool hasUploadService)
{
    const bool inFlight =
        message->sendState == MessageSendState::Sending || message->sendState == MessageSendState::Failed;
    // Tested before the address, so an own image in flight keeps its upload view even when an
    // address is already known.
    if (typeIs(message, "IMAGE") && own && hasUploadService && inFlight)
        return AttachmentViewKind::UploadOverlay;
    const std::optional<QString> url = messageMediaUrl(message);
    if (url && showsAsPicture(message, url))
        return AttachmentViewKind::Picture;
    // Comes before the download case, which an own file with an attachment id would also meet.
    if (typeIs(message, "FILE") && own && message->fileName())
        return AttachmentViewKind::FileUpload;
    if (typeIs(message, "FILE") && (message->attachmentId() || url))
        return AttachmentViewKind::FileDownload;
    return AttachmentViewKind::Nothing;
}

ImageTileStatus imageTileStatusOf(const ChatMessage& message, const std::optional<AttachmentUploadSnapshot>& job)
{
    // A job outweighs the send state: a failed message whose job is uploading again shows as
    // uploading.
    if (job) {
        switch (job->state.status) {
        case AttachmentUploadStatus::Uploading: return ImageTileStatus::Uploading;
        case AttachmentUploadStatus::WaitingForNetwork: return ImageTileStatus::WaitingForNetwork;
        case AttachmentUploadStatus::Failed: return ImageTileStatus::Failed;
        case AttachmentUploadStatus::Sent: return ImageTileStatus::Sent;
        }
    }
    if (message->sendState == MessageSendState::Failed)
        return ImageTileStatus::Failed;
    if (message->sendState == MessageSendState::Sending)
        return ImageTileStatus::Uploading;
    return ImageTileStatus::Sent;
}

QString megabytesText(qint64 bytes)
{
    // 1048576 is 1024 × 1024. The unrounded value picks the decimals: 1572864 bytes give "1.5 MB",
    // 9.96 gives "10.0 MB" and exactly 10 gives "10 MB".
    const double mb = static_cast<double>(bytes) / 1048576.0;
    return QString::number(mb, 'f', mb < 10.0 ? 1 : 0) + QStringLiteral(" MB");
}

QString imageTileSizeText(const std::optional<AttachmentUploadSnapshot>& job)
{
    if (!job || job->state.totalBytes <= 0)
        return QString();
    return megabytesText(job->state.sentBytes) + QStringLiteral(" / ") + megabytesText(job->state.totalBytes);
}

AlbumViewerTarget albumViewerTarget(const QList<ChatMessage>& album, const ChatMessage& message)
{
    AlbumViewerTarget target;
    bool found = false;
    for (const ChatMessage& member : album) {
        const std::optional<QString> url = imageTileUrl(member);
        if (!url)
            continue;
        // Both client ids must have text, otherwise two messages without one would compare as the
        // same.
        const bool sameClient =
            hasText(member->clientId) && hasText(message->clientId) && *member->clientId == *message->clientId;
        if (!found && (member->id == message->id || sameClient)) {
            found = true;
            // Taken before the append, so it is the position of this member's own address. Members
            // without an address don't count: if the first of three has none, the third gets index
            // 1.
            target.index = static_cast<int>(target.urls.size());
        }
        target.urls.append(*url);
    }
    return target;
}

std::optional<QString> albumCaption(const QList<ChatMessage>& album)
{
    for (const ChatMessage& member : album) {
        if (!member->isDeleted && !member->content.isEmpty())
            return member->content;
    }
    return std::nullopt;
}

double uploadPictureRatio(const ChatMessage& message, const AttachmentSendRequest& request)
{
    // Width and height fall back separately, so a request with one side takes the other from the
    // message.
    return mediaAspectRatio(request.width ? request.width : message->width(),
                            request.height ? request.height : message->height());
}

}  // namespace quillo
