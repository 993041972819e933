/*
 * Builds the texts of the upload card and the download card from a message and the state of its
 * transfer. For an upload, the status is worked out first and then passed to the status line along
 * with the same optional job. For a download, the state alone drives the fraction and the
 * footnote, while the message supplies the title behind the idle label. Nothing is stored here, so
 * the caller asks again after each change of state.
 */
#include "lib/messages/file_card_rules.h"

#include "lib/app/error_messages.h"
#include "lib/app/file_kind.h"

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

QString megabytes(qint64 bytes)
{
    // 1572864 bytes read "1.5 MB"; a small amount such as 40000 bytes rounds to "0.0 MB".
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

AttachmentUploadStatus fileUploadStatusOf(const ChatMessage& message,
                                          const std::optional<AttachmentUploadSnapshot>& job)
{
    // The job takes precedence over the message's own send state, so a retry that is uploading
    // does not show as failed.
    if (job)
        return job->state.status;
    return message->sendState == MessageSendState::Failed ? AttachmentUploadStatus::Failed
                                                          : AttachmentUploadStatus::Sent;
}

QString fileCardTitle(const ChatMessage& message, const AppLocalizations& texts)
{
    if (message->fileName())
        return *message->fileName();
    return texts.pick("文件", "File");
}

QString fileUploadStatusLine(const ChatMessage& message, AttachmentUploadStatus status,
                             const std::optional<AttachmentUploadSnapshot>& job, const AppLocalizations& texts)
{
    // Without a job the total is 0, and the code below relies on that.
    const qint64 total = job ? job->state.totalBytes : 0;
    const QString totalText = formatFileSize(total);
    switch (status) {
    case AttachmentUploadStatus::Uploading:
        // " of " reads the same in both languages.
        if (total < 1)
            return QStringLiteral("0 B of ") + totalText;
        // Reading the job needs no check of its own here: a total of at least 1 can only have come
        // from a job.
        return formatFileSize(job->state.sentBytes) + QStringLiteral(" of ") + totalText;
    case AttachmentUploadStatus::WaitingForNetwork: return texts.pick("等待网络连接…", "Waiting for network…");
    case AttachmentUploadStatus::Failed:
        if (job && job->state.offlineHint)
            return texts.pick("无网络连接 · 点击重试", "No internet connection · Tap to retry");
        return texts.pick("上传失败 · 点击重试", "Upload failed · Tap to retry");
    case AttachmentUploadStatus::Sent: break;
    }
    // A sent file shows its extension label, and its size as well for as long as a job with a
    // known total is at hand.
    const QString label = fileExtensionLabel(message->fileName().value_or(QString()));
    if (job && total > 0)
        return label + QStringLiteral(" · ") + totalText;
    return label;
}

QString fileDownloadLabel(const QString& title)
{
    // Only the last dot counts, so "backup.tar.gz" gives "GZ".
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("FILE");
    return title.mid(dot + 1).toUpper();
}

std::optional<double> downloadFraction(const AttachmentDownloadState& state)
{
    // Keeps the division below away from a zero total; callers take the missing value as progress
    // unknown.
    if (state.totalBytes < 1)
        return std::nullopt;
    return std::clamp(double(state.receivedBytes) / double(state.totalBytes), 0.0, 1.0);
}

QString fileDownloadStatusLine(const ChatMessage& message, const AttachmentDownloadState& state,
                               const AppLocalizations& texts)
{
    switch (state.status) {
    case AttachmentDownloadStatus::idle: return fileDownloadLabel(fileCardTitle(message, texts));
    case AttachmentDownloadStatus::downloading: {
        const std::optional<double> fraction = downloadFraction(state);
        if (!fraction)
            return texts.pick("正在下载...", "Downloading...");
        // 1572864 of 3145728 bytes reads "1.5 MB / 3.0 MB · 50%". The percentage comes from the
        // clamped fraction and stays within 0 to 100, while the byte figures are shown as
        // reported.
        return megabytes(state.receivedBytes) + QStringLiteral(" / ") + megabytes(state.totalBytes) +
               QStringLiteral(" · ") + QString::number(std::lround(*fraction * 100)) + QLatin1Char('%');
    }
    case AttachmentDownloadStatus::downloaded: return texts.pick("已保存到下载目录", "Saved to Downloads");
    case AttachmentDownloadStatus::failed: break;
    }
    // The failed state leaves the switch and arrives here. This text stands for errors other than
    // storage and permission, which replace it below.
    QString kindText = texts.pick("下载失败 · 点击重试", "Download failed · Tap to retry");
    if (state.error == AttachmentDownloadError::storage)
        kindText = texts.pick("存储不可用 · 点击重试", "Storage unavailable · Tap to retry");
    else if (state.error == AttachmentDownloadError::permission)
        kindText = texts.pick("无存储权限 · 点击重试", "Storage permission denied · Tap to retry");
    // When no message comes back, the general download line is used, whatever the kind of error.
    return errorMessageOf(state.apiError, kindText)
        .value_or(texts.pick("下载失败 · 点击重试", "Download failed · Tap to retry"));
}

std::optional<QString> fileDownloadFootnote(const AttachmentDownloadState& state, const AppLocalizations& texts)
{
    switch (state.status) {
    case AttachmentDownloadStatus::idle: return texts.pick("点击下载", "Tap to download");
    case AttachmentDownloadStatus::downloading: return texts.pick("正在下载...", "Downloading...");
    case AttachmentDownloadStatus::downloaded:
    case AttachmentDownloadStatus::failed: break;
    }
    return std::nullopt;
}

}  // namespace quillo
