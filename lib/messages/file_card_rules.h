#pragma once

#include "lib/app/app_localizations.h"
#include "lib/media/attachment_download_service.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/models/attachment_upload_job.h"
#include "lib/models/chat_message.h"

#include <QString>

#include <optional>

namespace quillo {

// The texts and states of the two file cards: an own file on its way up, and
// any other file with its download state.

// The job's status; without a job failed when the send failed, else sent (a
// message still marked sending but without a job counts as sent).
AttachmentUploadStatus fileUploadStatusOf(const ChatMessage& message,
                                          const std::optional<AttachmentUploadSnapshot>& job);

// The attachment's name, else "File" / "文件".
QString fileCardTitle(const ChatMessage& message, const AppLocalizations& texts);

// The upload card's status line ("1.5 MB of 3.0 MB", "XLSX · 2.0 MB", ...).
QString fileUploadStatusLine(const ChatMessage& message, AttachmentUploadStatus status,
                             const std::optional<AttachmentUploadSnapshot>& job, const AppLocalizations& texts);

// The download card's label: "FILE" without a "." in the title, else the text
// after the last "." upper-cased (empty for a title ending in ".").
QString fileDownloadLabel(const QString& title);

// Received over total, clamped to 0 … 1; none while the total is unknown.
std::optional<double> downloadFraction(const AttachmentDownloadState& state);

// The download card's status line for its state.
QString fileDownloadStatusLine(const ChatMessage& message, const AttachmentDownloadState& state,
                               const AppLocalizations& texts);

// The small text under the card: "Tap to download", "Downloading..." or
// none (the pills of a saved file, nothing after a failure).
std::optional<QString> fileDownloadFootnote(const AttachmentDownloadState& state, const AppLocalizations& texts);

}  // namespace quillo
