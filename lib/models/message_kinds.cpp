/*
 * Sorts chat messages into kinds and builds the one-line preview for them. previewLineOf is the
 * main path: an ordinary message gives its content, bare media a bracketed label without an icon,
 * and the rest an icon with a text. That icon and text come from two separate chains of checks,
 * previewIconOf and specialPreviewText, whose order must stay in step or the picture and the words
 * disagree. Details of calls and system events are read from the message's metadata, and a missing
 * or unknown value leads to a more general text.
 */
#include "lib/models/message_kinds.h"

#include "lib/models/json_reader.h"

#include <QRegularExpression>
#include <QUrl>

#ifndef QUILLO_GIF_PROVIDER_HOST
// A build may define another host. It is compared with the host part of a URL, so it has to be a
// bare host name without scheme, port or path.
#define QUILLO_GIF_PROVIDER_HOST "gif.example.com"
#endif

namespace quillo {

namespace {

// The match is exact, so a type in lower case matches nothing.
bool typeIs(const ChatMessage& message, const char* type)
{
    return message->type == QLatin1String(type);
}

// Missing metadata and a missing key both give Undefined, so callers handle a single case.
QJsonValue metadataValue(const ChatMessage& message, const char* key)
{
    if (!message->metadata())
        return QJsonValue(QJsonValue::Undefined);
    return message->metadata()->value(QLatin1String(key));
}

std::optional<QString> metadataText(const ChatMessage& message, const char* key)
{
    return jsonTextForm(metadataValue(message, key));
}

QString metadataUpper(const ChatMessage& message, const char* key)
{
    return metadataText(message, key).value_or(QString()).toUpper();
}

// An absolute URI in the RFC 3986 sense: it parses as a whole, has a scheme
// and no fragment.
std::optional<QUrl> absoluteUri(const QString& text)
{
    // Strict mode keeps Qt from repairing the text, so a sentence with spaces is refused instead
    // of being encoded into a URL. A lone word such as "hello" does parse, as a relative
    // reference, and is turned away for its missing scheme.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.hasFragment())
        return std::nullopt;
    return url;
}

// "type" is consulted only when "callType" gives no text. Any value other than "VIDEO", in any
// case, makes it a voice call, and so does a missing one.
bool isVideoCall(const ChatMessage& message)
{
    std::optional<QString> callType = metadataText(message, "callType");
    if (!callType)
        callType = metadataText(message, "type");
    return callType && callType->toUpper() == QLatin1String("VIDEO");
}

std::optional<qint64> durationFrom(const QJsonValue& value, bool millis)
{
    std::optional<qint64> whole;
    // Other kinds give none, so the caller can go on to its next key.
    if (value.isDouble() || value.isString())
        whole = readIntFlexible(value);
    // 1999 ms gives 1 second and 999 ms gives 0, which callDurationText then treats as no
    // duration.
    if (whole && millis)
        *whole /= 1000;  // integer division rounds toward zero
    return whole;
}

// Pads but never cuts: 5 gives "05" and 123 stays "123".
QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// The reason is tested before the status, so a call with reason BUSY and status MISSED reads as
// busy. The duration comes after both, so a missed call never shows one.
QString callPreviewText(const ChatMessage& message, TextLanguage language)
{
    const bool video = isVideoCall(message);
    const auto pick = [&](const char* videoZh, const char* videoEn, const char* voiceZh, const char* voiceEn) {
        return video ? pickText(language, QString::fromUtf8(videoZh), QString::fromUtf8(videoEn))
                     : pickText(language, QString::fromUtf8(voiceZh), QString::fromUtf8(voiceEn));
    };
    if (isBusyCall(message))
        return pick("对方正在进行其他视频通话", "User is busy on a video call", "语音通话 · 对方忙线",
                    "Voice call · User busy");
    if (isDeclinedCall(message))
        return pick("已拒绝视频通话", "Video call declined", "语音通话 · 对方已拒绝", "Voice call · User declined");
    const QString status = metadataUpper(message, "status");
    if (status == QLatin1String("REJECTED"))
        return pick("视频通话被拒绝", "Video call rejected", "语音通话已拒绝", "Voice call declined");
    if (status == QLatin1String("MISSED"))
        return pick("未接视频通话", "Missed video call", "未接语音通话", "Missed voice call");
    if (status == QLatin1String("CANCELLED"))
        return pick("视频通话已取消", "Video call cancelled", "语音通话已取消", "Voice call cancelled");
    if (status == QLatin1String("FAILED"))
        return pick("连接失败", "Connection failed", "连接失败", "Connection failed");
    // A voice call of 65 seconds reads "Voice call · 01:05" in English.
    if (const auto duration = callDurationText(message))
        return pick("视频通话 · ", "Video call · ", "语音通话 · ", "Voice call · ") + *duration;
    return pick("视频通话", "Video call", "语音通话", "Voice call");
}

// Goes from the most specific source to the most general: known kinds, the caller's event text,
// the content, a code from the metadata, and last a fixed text, so the result is never empty.
QString systemPreviewText(const ChatMessage& message, TextLanguage language, const SystemEventTextFn& systemEventText)
{
    const QString kind = metadataText(message, "kind").value_or(QString()).toLower();
    if (kind == QLatin1String("meeting")) {
        // Any status other than ENDED, a missing one included, reads as in progress.
        if (metadataUpper(message, "status") == QLatin1String("ENDED"))
            return pickText(language, QStringLiteral("语音会议已结束"), QStringLiteral("Voice meeting ended"));
        return pickText(language, QStringLiteral("语音会议进行中"), QStringLiteral("Voice meeting in progress"));
    }
    if (kind == QLatin1String("checkin")) {
        const QString streak = metadataText(message, "streak").value_or(QString());
        if (!streak.isEmpty())
            return pickText(language, QStringLiteral("签到 · 连续 ") + streak + QStringLiteral(" 天"),
                            QStringLiteral("Check-in · ") + streak + QStringLiteral(" day streak"));
        return pickText(language, QStringLiteral("已签到"), QStringLiteral("Checked in"));
    }
    // The callback may be empty, and a blank answer counts as none. Meetings and check-ins have
    // returned by now, so it is not asked about them.
    if (systemEventText) {
        const std::optional<QString> event = systemEventText(message, language);
        if (event && !event->trimmed().isEmpty())
            return *event;
    }
    const QString content = message->content.trimmed();
    // Content is treated as a code: "MEMBER_JOINED" becomes "Member Joined". Content made only of
    // underscores leaves nothing, and the search goes on.
    if (!content.isEmpty()) {
        const QString humanized = humanizeCode(content);
        if (!humanized.isEmpty())
            return humanized;
    }
    std::optional<QString> code = metadataText(message, "action");
    if (!code)
        code = metadataText(message, "status");
    QString text = code.value_or(QString());
    // Only a code with an underscore is reworded: "PIN_ADDED" becomes "Pin Added", while "ENDED"
    // stays as it is.
    if (text.contains(QLatin1Char('_')))
        text = humanizeCode(text);
    if (!text.isEmpty())
        return text;
    return pickText(language, QStringLiteral("系统消息"), QStringLiteral("System update"));
}

}  // namespace

// Lower-cased once, on first use, because isGifProviderUrl compares it with a lower-cased host.
QString gifProviderHost()
{
    static const QString host = QString::fromLatin1(QUILLO_GIF_PROVIDER_HOST).toLower();
    return host;
}

// A call can also arrive as a SYSTEM message whose kind is exactly "call". Code that treats calls
// apart therefore has to ask this before it tests for SYSTEM.
bool isCallRecordMessage(const ChatMessage& message)
{
    if (typeIs(message, "CALL"))
        return true;
    return typeIs(message, "SYSTEM") && metadataText(message, "kind") == QStringLiteral("call");
}

bool isSystemMessage(const ChatMessage& message)
{
    return typeIs(message, "SYSTEM");
}

bool isFileMessage(const ChatMessage& message)
{
    return typeIs(message, "FILE");
}

// Media is bare when there is no caption to show. Content that only repeats the file name is no
// caption: an IMAGE with content and file name "cat.png" is bare, one with content "my cat" is
// not. A VOICE message is bare whatever its content.
bool isBareMedia(const ChatMessage& message)
{
    if (typeIs(message, "VOICE"))
        return true;
    if (!typeIs(message, "IMAGE") && !typeIs(message, "VIDEO"))
        return false;
    const QString content = message->content.trimmed();
    if (content.isEmpty())
        return true;
    const QString fileName = message->fileName().value_or(QString()).trimmed();
    return !fileName.isEmpty() && fileName == content;
}

// A TEXT message counts when its whole content is one URL. Only the path is tested, so a query
// after "cat.gif" does no harm, while a sentence that contains such a URL does not count.
bool isGifLike(const ChatMessage& message)
{
    if (typeIs(message, "GIF"))
        return true;
    if (!typeIs(message, "TEXT"))
        return false;
    const auto url = absoluteUri(message->content);
    return url && url->path().toLower().endsWith(QLatin1String(".gif"));
}

// Looks at the content alone, whatever the message type.
bool isGifProviderUrl(const ChatMessage& message)
{
    const auto url = absoluteUri(message->content);
    if (!url)
        return false;
    const QString host = url->host().toLower();
    const QString provider = gifProviderHost();
    // The dot in front of the provider admits its subdomains but not a longer name that merely
    // ends in the same letters: "media.gif.example.com" matches, "mygif.example.com" does not.
    return !host.isEmpty() && (host == provider || host.endsWith(QLatin1Char('.') + provider));
}

bool isStickerOrGif(const ChatMessage& message)
{
    return typeIs(message, "STICKER") || isGifLike(message) || isGifProviderUrl(message);
}

// A kind missing from this list is previewed by its content, even if the icon and text chains know
// it.
bool hasSpecialPreview(const ChatMessage& message)
{
    return isBareMedia(message) || isStickerOrGif(message) || typeIs(message, "FILE") || isCallRecordMessage(message) ||
           typeIs(message, "TRANSFER") || typeIs(message, "RED_PACKET") || typeIs(message, "SYSTEM");
}

std::optional<QString> previewKindLabel(const ChatMessage& message, TextLanguage language)
{
    if (!isBareMedia(message))
        return std::nullopt;
    if (typeIs(message, "IMAGE"))
        return pickText(language, QStringLiteral("[图片]"), QStringLiteral("[Photo]"));
    if (typeIs(message, "VIDEO"))
        return pickText(language, QStringLiteral("[视频]"), QStringLiteral("[Video]"));
    // isBareMedia lets through only VOICE, IMAGE and VIDEO, so what is left here is VOICE.
    return pickText(language, QStringLiteral("[语音]"), QStringLiteral("[Voice]"));
}

// The order decides. Calls come before SYSTEM, since some calls are SYSTEM messages, and the
// narrow file kinds come before plain FILE. Whatever matches nothing is called a photo.
QString specialPreviewText(const ChatMessage& message, TextLanguage language, const SystemEventTextFn& systemEventText)
{
    if (isCallRecordMessage(message))
        return callPreviewText(message, language);
    if (typeIs(message, "TRANSFER"))
        return pickText(language, QStringLiteral("[积分转赠]"), QStringLiteral("Points gift"));
    if (typeIs(message, "RED_PACKET"))
        return pickText(language, QStringLiteral("[红包]"), QStringLiteral("Red packet"));
    if (typeIs(message, "SYSTEM"))
        return systemPreviewText(message, language, systemEventText);
    if (typeIs(message, "STICKER"))
        return pickText(language, QStringLiteral("贴纸"), QStringLiteral("Sticker"));
    if (isGifLike(message))
        return QStringLiteral("GIF");
    if (isPdfFile(message))
        return QStringLiteral("PDF");
    if (isDocumentFile(message))
        return pickText(language, QStringLiteral("文档"), QStringLiteral("Document"));
    if (isSpreadsheetFile(message))
        return pickText(language, QStringLiteral("表格"), QStringLiteral("Spreadsheet"));
    if (typeIs(message, "FILE"))
        return pickText(language, QStringLiteral("文件"), QStringLiteral("File"));
    return pickText(language, QStringLiteral("图片"), QStringLiteral("Photo"));
}

// Follows the order of specialPreviewText; a kind added or moved in one has to be changed in the
// other too.
PreviewIcon previewIconOf(const ChatMessage& message)
{
    if (isCallRecordMessage(message))
        return isVideoCall(message) ? PreviewIcon::VideoCall : PreviewIcon::Phone;
    if (typeIs(message, "TRANSFER"))
        return PreviewIcon::SwapArrows;
    if (typeIs(message, "RED_PACKET"))
        return PreviewIcon::Gift;
    if (typeIs(message, "SYSTEM")) {
        // Exactly "meeting": unlike the text, the icon does not fold case.
        return metadataText(message, "kind") == QStringLiteral("meeting") ? PreviewIcon::Equalizer : PreviewIcon::Info;
    }
    if (typeIs(message, "STICKER"))
        return PreviewIcon::SmilingFace;
    if (isGifLike(message))
        return PreviewIcon::GifBadge;
    if (isPdfFile(message))
        return PreviewIcon::Pdf;
    if (isDocumentFile(message))
        return PreviewIcon::Document;
    if (isSpreadsheetFile(message))
        return PreviewIcon::Table;
    if (typeIs(message, "FILE"))
        return PreviewIcon::File;
    return PreviewIcon::Image;
}

MessagePreviewLine previewLineOf(const ChatMessage& message, TextLanguage language,
                                 const SystemEventTextFn& systemEventText)
{
    if (!hasSpecialPreview(message))
        return {std::nullopt, message->content};
    // Must come before the icon branch, because bare media also counts as special and would
    // otherwise get an icon and the general text.
    if (auto label = previewKindLabel(message, language))
        return {std::nullopt, *label};
    return {previewIconOf(message), specialPreviewText(message, language, systemEventText)};
}

// The first key that yields a number wins, in the order durationSec, durationMs, duration. A
// durationSec of 0 therefore hides a positive durationMs. The last key is taken as seconds.
std::optional<qint64> callDurationSeconds(const ChatMessage& message)
{
    if (!isCallRecordMessage(message) || !message->metadata())
        return std::nullopt;
    if (auto seconds = durationFrom(metadataValue(message, "durationSec"), false))
        return seconds;
    if (auto seconds = durationFrom(metadataValue(message, "durationMs"), true))
        return seconds;
    return durationFrom(metadataValue(message, "duration"), false);
}

// Minutes run on past an hour: 3725 seconds give "62:05". Zero and negative durations give none,
// so the preview leaves the time out.
std::optional<QString> callDurationText(const ChatMessage& message)
{
    const std::optional<qint64> seconds = callDurationSeconds(message);
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    return twoDigits(*seconds / 60) + QLatin1Char(':') + twoDigits(*seconds % 60);
}

// The status as sent: no case folding, and no check that the message is a call.
std::optional<QString> callStatusText(const ChatMessage& message)
{
    return metadataText(message, "status");
}

bool isBusyCall(const ChatMessage& message)
{
    return isCallRecordMessage(message) && metadataUpper(message, "reason") == QLatin1String("BUSY");
}

bool isDeclinedCall(const ChatMessage& message)
{
    return isCallRecordMessage(message) && metadataUpper(message, "reason") == QLatin1String("DECLINED");
}

// Takes the file name if there is one, else the media URL, else the content. "Report.PDF" gives
// "pdf" and "a.tar.gz" gives "gz"; a name without a dot, or ending in one, gives an empty string.
QString fileExtensionOf(const ChatMessage& message)
{
    const QString name = message->fileName() ? *message->fileName() : message->mediaUrl().value_or(message->content);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot + 1).toLower();
}

bool isPdfFile(const ChatMessage& message)
{
    return typeIs(message, "FILE") && fileExtensionOf(message) == QLatin1String("pdf");
}

bool isDocumentFile(const ChatMessage& message)
{
    if (!typeIs(message, "FILE"))
        return false;
    const QString extension = fileExtensionOf(message);
    return extension == QLatin1String("doc") || extension == QLatin1String("docx");
}

bool isSpreadsheetFile(const ChatMessage& message)
{
    if (!typeIs(message, "FILE"))
        return false;
    const QString extension = fileExtensionOf(message);
    return extension == QLatin1String("xls") || extension == QLatin1String("xlsx") || extension == QLatin1String("csv");
}

// Makes a code readable: "MEMBER_LEFT" becomes "Member Left". Blank input gives an empty string.
QString humanizeCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    QString spaced = trimmed;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Skipping empty parts folds runs of underscores and spaces into one gap, so "A__B" gives "A
    // B".
    QStringList words = spaced.split(whitespace, Qt::SkipEmptyParts);
    // Everything after a word's first letter is lowered, which also flattens mixed case: "userID"
    // becomes "Userid".
    for (QString& word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

}  // namespace quillo
