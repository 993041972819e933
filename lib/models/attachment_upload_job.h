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

// What an attachment upload job sends. The upload service owns the jobs; the
// message list only reads their snapshots.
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

// "AttachmentUploadStatus." followed by the state's name.
QString toString(AttachmentUploadStatus status);

// How far an upload got; the server's answer once it was sent. A value: the
// service replaces it on every change.
struct AttachmentUploadState {
    AttachmentUploadStatus status = AttachmentUploadStatus::Uploading;
    qint64 sentBytes = 0;
    qint64 totalBytes = 0;
    int attempt = 0;           // raised by one on each retry
    bool offlineHint = false;  // a retry found no network a moment ago
    // The file is up and the job holds its turn to send the message, or it
    // was parked after its upload.
    bool sending = false;
    std::exception_ptr error;  // of a failed upload
    std::optional<QString> attachmentId;
    std::optional<QString> mediaUrl;
    std::optional<QString> serverMessageId;
    std::optional<qint64> serverSeq;
    std::optional<QStringList> mentionedUserIds;
    std::optional<bool> mentionsAll;
};

// One job as the upload service lists it to its listeners.
struct AttachmentUploadSnapshot {
    AttachmentSendRequest request;
    AttachmentUploadState state;
};

}  // namespace quillo
