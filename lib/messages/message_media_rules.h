#pragma once

#include "lib/models/attachment_upload_job.h"
#include "lib/models/chat_message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The address of a message's picture: a sticker's or GIF's own URL, else the
// external media URL (a path resolved on the API host), else the attachment's
// "/api/files/<id>" on the API host, else a GIF provider link in the text;
// none otherwise.
std::optional<QString> messageMediaUrl(const ChatMessage& message);

// Width over height kept to 0.6 … 1.8; 4 ÷ 3 when a side is missing or the
// height is below 1.
double mediaAspectRatio(std::optional<qint64> width, std::optional<qint64> height);

// What an album tile shows and hands to the viewer: the external media URL,
// else "/api/files/" and the trimmed attachment id (left relative), else none.
std::optional<QString> imageTileUrl(const ChatMessage& message);

// The hero tag of a message's picture: "msg-image-" and the id; none without one.
std::optional<QString> pictureHeroTag(const ChatMessage& message);

// What the attachment part of a standard bubble shows.
enum class AttachmentViewKind {
    UploadOverlay,  // own "IMAGE" being sent or failed, with an upload service
    Picture,        // an image, sticker or GIF with an address
    FileUpload,     // own "FILE" with an original name
    FileDownload,   // any other "FILE" with an attachment or an address
    Nothing,
};
// A message shows as a picture when it is an image, a GIF provider link, or
// (not a file) its address ends in a picture extension (case-sensitively, on
// the whole address) or names "/api/files/".
bool showsAsPicture(const ChatMessage& message, const std::optional<QString>& url);
AttachmentViewKind attachmentViewKindOf(const ChatMessage& message, bool own, bool hasUploadService);

// An album tile's status: its job's, else the send state's.
enum class ImageTileStatus { Uploading, WaitingForNetwork, Failed, Sent };
ImageTileStatus imageTileStatusOf(const ChatMessage& message, const std::optional<AttachmentUploadSnapshot>& job);

// Bytes as megabytes: one decimal below 10, none from 10 up, then " MB".
QString megabytesText(qint64 bytes);
// The tile's corner label while uploading: "<sent> / <total>" with a known
// total, else empty.
QString imageTileSizeText(const std::optional<AttachmentUploadSnapshot>& job);

// The album viewer's pictures (each member's imageTileUrl, members without
// one left out) and the index of `message` among them (by id, or by client
// id when both have one; 0 when it is not found).
struct AlbumViewerTarget {
    QStringList urls;
    int index = 0;
};
AlbumViewerTarget albumViewerTarget(const QList<ChatMessage>& album, const ChatMessage& message);

// The album's caption: the content of the first member that is not deleted
// and has some.
std::optional<QString> albumCaption(const QList<ChatMessage>& album);

// The upload picture of an own image: the job's picked size, else the
// message's.
double uploadPictureRatio(const ChatMessage& message, const AttachmentSendRequest& request);

}  // namespace quillo
