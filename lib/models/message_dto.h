#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// A user embedded in messages, members and calls.
struct UserBriefDto {
    std::optional<QString> id;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> displayName;
    std::optional<QDateTime> deletedAt;  // set for a deleted account
    bool isCustomerService = false;
    bool operator==(const UserBriefDto&) const = default;
};

// Outside media of a message: stickers, GIFs.
struct ExternalMediaDto {
    std::optional<QString> url;
    std::optional<QString> previewUrl;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> title;
};

// The uploaded file of a message.
struct AttachmentDto {
    std::optional<QString> id;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> mimeType;
    std::optional<qint64> size;  // bytes
    std::optional<QString> originalName;
};

struct ReactionCountDto {
    std::optional<QString> emoji;
    std::optional<qint64> count;
    std::optional<bool> mine;  // the signed-in user gave this reaction
};

// The message a message replies to.
struct ReplyPreviewDto {
    std::optional<QString> id;
    std::optional<QString> type;
    std::optional<QString> content;
    std::optional<AttachmentDto> attachment;
    std::optional<ExternalMediaDto> externalMedia;
    std::optional<qint64> durationMs;
    std::optional<UserBriefDto> sender;
};

// A message as the REST API and the socket send it.
struct MessageDto {
    std::optional<QString> id;
    std::optional<QString> conversationId;
    std::optional<QString> senderId;
    std::optional<QString> type;  // upper case: "TEXT", "IMAGE", ...
    std::optional<QString> content;
    std::optional<AttachmentDto> attachment;
    std::optional<ExternalMediaDto> externalMedia;
    std::optional<qint64> durationMs;
    // Free-form extra data; never carries local file paths (see
    // withoutLocalFilePaths).
    std::optional<QJsonObject> metadata;
    std::optional<QString> clientId;
    QStringList mentionedUserIds;
    bool mentionsAll = false;
    std::optional<QDateTime> editedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<qint64> seq;
    std::optional<QDateTime> createdAt;
    std::optional<UserBriefDto> sender;
    std::optional<ReplyPreviewDto> replyTo;
    QList<ReactionCountDto> reactions;
};

// Readers; each throws JsonFormatError on a value of the wrong kind.
MessageDto messageDtoFromJson(const QJsonObject& json);
// For list elements: a value that is not an object fails the read.
MessageDto messageDtoFromJsonValue(const QJsonValue& json);
ReplyPreviewDto replyPreviewDtoFromJson(const QJsonObject& json);
UserBriefDto userBriefDtoFromJson(const QJsonObject& json);
ExternalMediaDto externalMediaDtoFromJson(const QJsonObject& json);
AttachmentDto attachmentDtoFromJson(const QJsonObject& json);
ReactionCountDto reactionCountDtoFromJson(const QJsonObject& json);

// Metadata keys through which this app points a pending message at the file
// on this device. Only the app's own in-memory records may carry them: a
// path that arrives from the server would make the app read or open a local
// file it never chose.
inline constexpr const char* kLocalMediaPathKey = "localMediaPath";
inline constexpr const char* kLocalAudioPathKey = "localAudioPath";
QJsonObject withoutLocalFilePaths(QJsonObject metadata);

}  // namespace quillo
