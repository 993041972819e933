#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// What an attachment upload is sending: the fields the message list needs.
// The upload service owns the jobs; the message list only reads snapshots.
struct AttachmentSendRequest {
    QDateTime createdAt;
    QString clientId;
    QString conversationId;
    QString senderId;
    QString type;  // "IMAGE", "VIDEO", "FILE", "VOICE"
    std::optional<QString> fileName;
    std::optional<QString> mimeType;
    QByteArray data;
    // Where the bytes come from when `data` is empty: opens the file for
    // reading once, when the transfer starts; null when there is none.
    std::function<std::shared_ptr<QIODevice>()> openStream;
    std::optional<qint64> size;  // bytes; the data's length when none
    std::optional<QString> localPath;
    std::optional<qint64> durationMs;
    std::optional<QString> text;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> replyToId;
    QStringList mentionUserIds;  // normalized
    bool mentionAll = false;

    qint64 byteSize() const { return size.value_or(data.size()); }
};

enum class AttachmentUploadStatus { Uploading, WaitingForNetwork, Failed, Sent };

// How far an upload got; the server's answer once it was sent.
struct AttachmentUploadState {
    AttachmentUploadStatus status = AttachmentUploadStatus::Uploading;
    std::exception_ptr error;  // of a failed upload
    std::optional<QString> attachmentId;
    std::optional<QString> mediaUrl;
    std::optional<QString> serverMessageId;
    std::optional<qint64> serverSeq;
    std::optional<QStringList> mentionedUserIds;
    std::optional<bool> mentionsAll;
};

// One job as the upload service lists it.
struct AttachmentUploadJob {
    AttachmentSendRequest request;
    AttachmentUploadState state;
};

}  // namespace quillo
