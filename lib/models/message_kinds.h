#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/text_language.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillo {

// What a message is beyond its type: whether a list shows it by a label,
// which label and icon stand for it, how a call record reads in one line,
// whether a text is really a GIF link and what kind of file it carries. Only
// the type, content, file name, media URL and metadata are read.

// The one host (with its subdomains) whose links count as GIFs of the
// outside GIF provider; a build setting, in lower case.
QString gifProviderHost();

bool isCallRecordMessage(const ChatMessage& message);
bool isSystemMessage(const ChatMessage& message);
bool isFileMessage(const ChatMessage& message);
// A media message without a caption.
bool isBareMedia(const ChatMessage& message);
bool isGifLike(const ChatMessage& message);
bool isGifProviderUrl(const ChatMessage& message);
bool isStickerOrGif(const ChatMessage& message);
// Shown in lists by a label instead of its text.
bool hasSpecialPreview(const ChatMessage& message);

// "[图片]" / "[Photo]" and the like for bare media; none otherwise.
std::optional<QString> previewKindLabel(const ChatMessage& message, TextLanguage language);

// The sentence the chat shows for a system event, or none; the rendering
// side supplies it. A blank answer counts as none.
using SystemEventTextFn = std::function<std::optional<QString>(const ChatMessage&, TextLanguage)>;

// The one-line label of a message with a special preview.
QString specialPreviewText(const ChatMessage& message, TextLanguage language,
                           const SystemEventTextFn& systemEventText = {});

enum class PreviewIcon {
    VideoCall,
    Phone,
    SwapArrows,  // points gift
    Gift,        // red packet
    Equalizer,   // voice meeting
    Info,
    SmilingFace,
    GifBadge,
    Pdf,
    Document,
    Table,
    File,
    Image,
};
// The icon that goes with specialPreviewText.
PreviewIcon previewIconOf(const ChatMessage& message);

// One row of the conversation list: the kind label alone, an icon with the
// special text, or the content without an icon.
struct MessagePreviewLine {
    std::optional<PreviewIcon> icon;
    QString text;
    bool operator==(const MessagePreviewLine&) const = default;
};
MessagePreviewLine previewLineOf(const ChatMessage& message, TextLanguage language,
                                 const SystemEventTextFn& systemEventText = {});

// Call records.
std::optional<qint64> callDurationSeconds(const ChatMessage& message);
// "mm:ss" with the minutes not capped (3700 s: "61:40"); none unless > 0.
std::optional<QString> callDurationText(const ChatMessage& message);
std::optional<QString> callStatusText(const ChatMessage& message);
bool isBusyCall(const ChatMessage& message);
bool isDeclinedCall(const ChatMessage& message);

// Files: the lower-case part after the last "." of the file name, else the
// media URL, else the content; empty without one.
QString fileExtensionOf(const ChatMessage& message);
bool isPdfFile(const ChatMessage& message);
bool isDocumentFile(const ChatMessage& message);
bool isSpreadsheetFile(const ChatMessage& message);

// "MEMBER_ADDED" → "Member Added".
QString humanizeCode(const QString& code);

}  // namespace quillo
