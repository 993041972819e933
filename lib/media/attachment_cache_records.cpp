/*
 * Turns a message into the values the cache works with: a download request, a name on disk and
 * printable enum names. A request copied from a message goes into attachmentFileName, which joins
 * the hash of the id with a short extension. The functions keep no state between calls apart from
 * one constant MIME table.
 */
#include "lib/media/attachment_cache_records.h"

#include "lib/models/chat_message.h"

#include <QCryptographicHash>

namespace quillo {

QString toString(AttachmentCacheTransferStatus status)
{
    // No default case, so a compiler can warn when an enumerator is added without a name; a value
    // outside the enum falls through to a null string.
    switch (status) {
    case AttachmentCacheTransferStatus::idle: return QStringLiteral("AttachmentCacheTransferStatus.idle");
    case AttachmentCacheTransferStatus::downloading: return QStringLiteral("AttachmentCacheTransferStatus.downloading");
    case AttachmentCacheTransferStatus::ready: return QStringLiteral("AttachmentCacheTransferStatus.ready");
    case AttachmentCacheTransferStatus::failed: return QStringLiteral("AttachmentCacheTransferStatus.failed");
    }
    return {};
}

QString toString(AttachmentCachePriority priority)
{
    switch (priority) {
    case AttachmentCachePriority::foreground: return QStringLiteral("AttachmentCachePriority.foreground");
    case AttachmentCachePriority::prefetch: return QStringLiteral("AttachmentCachePriority.prefetch");
    }
    return {};
}

AttachmentDownloadRequest attachmentDownloadRequestOf(const ChatMessage& message)
{
    // An absent id becomes an empty string here, so a caller that must tell "no attachment" apart
    // checks messageAttachmentId first.
    AttachmentDownloadRequest request;
    request.attachmentId = message->attachmentId().value_or(QString());
    request.originalName = message->fileName();
    request.mimeType = message->mimeType();
    request.sizeBytes = message->fileSize();
    request.width = message->width();
    request.height = message->height();
    request.durationMs = message->durationMs();
    return request;
}

std::optional<QString> messageAttachmentId(const ChatMessage& message)
{
    if (!message->attachmentId() || message->attachmentId()->isEmpty())
        return std::nullopt;
    return message->attachmentId();
}

QString hexDigestOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString attachmentExtension(const std::optional<QString>& originalName, const std::optional<QString>& mimeType)
{
    // The name wins over the MIME type: " Photo.JPEG " is trimmed, cut after its last dot and
    // lowered to ".jpeg"; "a.tar.gz" gives ".gz".
    const QString name = originalName.value_or(QString()).trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the start (".profile") or at the end ("notes.") marks no extension, so the MIME
    // type decides.
    if (dot > 0 && dot < name.size() - 1) {
        QString kept;
        for (const QChar c : name.mid(dot + 1).toLower()) {
            // Other characters are dropped, not refused: "clip.mp-4" gives ".mp4".
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                kept.append(c);
        }
        // The limit counts the characters kept; eleven of them, as in "x.verylongext", send the
        // choice to the MIME type.
        if (!kept.isEmpty() && kept.size() <= 8)
            return QLatin1Char('.') + kept;
    }
    // Built once, on the first call that gets this far, and only read afterwards. Keys must be
    // lower case because the lookup lowers the MIME type.
    static const QHash<QString, QString> byType{
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpg")},
        {QStringLiteral("image/jpg"), QStringLiteral(".jpg")},
        {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")},
        {QStringLiteral("image/gif"), QStringLiteral(".gif")},
        {QStringLiteral("video/mp4"), QStringLiteral(".mp4")},
        {QStringLiteral("video/quicktime"), QStringLiteral(".mov")},
        {QStringLiteral("video/x-m4v"), QStringLiteral(".m4v")},
        {QStringLiteral("video/webm"), QStringLiteral(".webm")},
        {QStringLiteral("video/x-matroska"), QStringLiteral(".mkv")},
        {QStringLiteral("video/3gpp"), QStringLiteral(".3gp")},
        {QStringLiteral("audio/mp4"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/x-m4a"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},
        {QStringLiteral("audio/aac"), QStringLiteral(".aac")},
        {QStringLiteral("audio/wav"), QStringLiteral(".wav")},
        {QStringLiteral("audio/x-wav"), QStringLiteral(".wav")},
        {QStringLiteral("audio/ogg"), QStringLiteral(".ogg")},
        {QStringLiteral("application/pdf"), QStringLiteral(".pdf")},
    };
    return byType.value(mimeType.value_or(QString()).toLower(), QStringLiteral(".bin"));
}

QString attachmentFileName(const AttachmentDownloadRequest& request)
{
    // The id is hashed, so whatever characters it holds, the name is 64 hexadecimal digits plus
    // the extension, 68 characters with ".jpg". The same id with another extension gives another
    // name.
    return hexDigestOf(request.attachmentId) + attachmentExtension(request.originalName, request.mimeType);
}

}  // namespace quillo
