#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/file_kind.h"
#include "lib/models/chat_message.h"

#include <QString>

#include <optional>

namespace quillo {

// The texts and icons of a quoted message inside a reply.

// The trimmed text when it parses as a URL with a scheme whose host is the
// GIF provider's host or a subdomain of it; none otherwise.
std::optional<QString> gifProviderUrl(const QString& text);

// The quoted message's line: its own text unless it is a sticker or a GIF
// provider link, else the kind's word ("Photo", "Sticker", "GIF", ...).
QString replySnippetText(const QString& type, const QString& text, const AppLocalizations& texts);

enum class ReplyKindIcon { ImageOutline, SmileyOutline, GifBadge, VideoCamera, Microphone };
ReplyKindIcon replyKindIcon(const QString& type);

// The last non-empty path segment of a URL or path, before any "?"; none
// without a "/" (after the "://" when there is one).
std::optional<QString> fileNameFromUrl(const std::optional<QString>& value);
// The original name, else the name in the media URL, else in the text; a
// name without a "." reads "File" / "文件".
QString replyFileName(const QString& text, const std::optional<QString>& originalName,
                      const std::optional<QString>& mediaUrl, const AppLocalizations& texts);

// The quoted media URL: the preview's, else the quoted text as a GIF link.
std::optional<QString> replyMediaUrl(const ChatMessage& message);
bool replyHasMedia(const ChatMessage& message);

// How the quote row of a replying message is made up.
struct ReplyQuoteContent {
    enum class Kind {
        File,       // a file icon and the name
        Thumbnail,  // a 36 x 36 picture, then the text
        Icon,       // the kind's icon, then the text
        Text,       // the text alone
    };
    Kind kind = Kind::Text;
    QString text;
    ReplyKindIcon icon = ReplyKindIcon::ImageOutline;  // also the thumbnail's failure icon
    FileIcon fileIcon = FileIcon::GenericFile;
    // For a thumbnail: the attachment (images only) and the fallback URL.
    std::optional<QString> attachmentId;
    std::optional<QString> mediaUrl;
};
ReplyQuoteContent replyQuoteContent(const ChatMessage& message, const AppLocalizations& texts);

}  // namespace quillo
