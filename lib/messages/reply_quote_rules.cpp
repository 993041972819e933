/*
 * Turns the reply fields of a message into the content of its quote row. replyQuoteContent
 * combines the other rules: it takes icon and text from the type string, then settles the form of
 * the row in the order file, thumbnail, icon, text. The GIF link test works on both sides of this:
 * in the snippet a link is replaced by a word, while in the media URL the same link becomes the
 * picture's source.
 */
#include "lib/messages/reply_quote_rules.h"

#include "lib/models/message_kinds.h"

#include <QUrl>

namespace quillo {

std::optional<QString> gifProviderUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    const QString host = url.host().toLower();
    const QString provider = gifProviderHost();
    // With an empty provider the suffix below would be a bare ".", which matches a host written
    // with a trailing dot.
    if (provider.isEmpty() || host.isEmpty()) {
        return std::nullopt;
    }
    // The added dot keeps lookalikes out: for a provider "gifs.example", the host
    // "media.gifs.example" passes and "notgifs.example" does not.
    if (host == provider || host.endsWith(u'.' + provider)) {
        return trimmed;
    }
    return std::nullopt;
}

QString replySnippetText(const QString& type, const QString& text, const AppLocalizations& texts)
{
    const bool gifLink = gifProviderUrl(text).has_value();
    // An IMAGE or FILE with text keeps that text; the words below serve empty texts, stickers and
    // GIF links.
    if (!text.isEmpty() && type != QLatin1String("STICKER") && !gifLink) {
        return text;
    }
    if (type == QLatin1String("IMAGE")) {
        return texts.pick("图片", "Photo");
    }
    if (type == QLatin1String("STICKER")) {
        return texts.pick("贴纸", "Sticker");
    }
    if (type == QLatin1String("GIF")) {
        return QStringLiteral("GIF");
    }
    if (type == QLatin1String("FILE")) {
        return texts.pick("文件", "File");
    }
    if (type == QLatin1String("VIDEO")) {
        return texts.pick("[视频]", "[Video]");
    }
    if (type == QLatin1String("VOICE")) {
        return texts.pick("[语音]", "[Voice]");
    }
    // Reached by a link whose type has no word above, such as one sent as ordinary text. An IMAGE
    // whose text is a GIF link has already returned "Photo".
    if (gifLink) {
        return QStringLiteral("GIF");
    }
    // The text is empty by now, as the tests above return for the other cases.
    return text;
}

ReplyKindIcon replyKindIcon(const QString& type)
{
    if (type == QLatin1String("STICKER")) {
        return ReplyKindIcon::SmileyOutline;
    }
    if (type == QLatin1String("GIF")) {
        return ReplyKindIcon::GifBadge;
    }
    if (type == QLatin1String("VIDEO")) {
        return ReplyKindIcon::VideoCamera;
    }
    if (type == QLatin1String("VOICE")) {
        return ReplyKindIcon::Microphone;
    }
    // FILE, an empty type and unknown types end here too.
    return ReplyKindIcon::ImageOutline;
}

std::optional<QString> fileNameFromUrl(const std::optional<QString>& value)
{
    if (!value.has_value() || value->isEmpty()) {
        return std::nullopt;
    }
    QString path = value->section(u'?', 0, 0);
    const qsizetype scheme = path.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype slash = path.indexOf(u'/', scheme + 3);
        if (slash < 0) {
            return std::nullopt;
        }
        path = path.mid(slash);
    } else if (!path.contains(u'/')) {
        // replyFileName passes message text in here, so a plain word must not count as a path.
        return std::nullopt;
    }
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    return segments.last();
}

QString replyFileName(const QString& text, const std::optional<QString>& originalName,
                      const std::optional<QString>& mediaUrl, const AppLocalizations& texts)
{
    std::optional<QString> name;
    if (originalName.has_value() && !originalName->isEmpty()) {
        name = originalName;
    } else {
        name = fileNameFromUrl(mediaUrl);
        // The text is tried only when the media URL yields no segment at all. A segment without a
        // dot, such as "123", is kept and ends as the "File" label below.
        if (!name.has_value()) {
            name = fileNameFromUrl(text);
        }
    }
    if (!name.has_value() || !name->contains(u'.')) {
        return texts.pick("文件", "File");
    }
    return *name;
}

std::optional<QString> replyMediaUrl(const ChatMessage& message)
{
    if (message->replyMediaUrl().has_value() && !message->replyMediaUrl()->isEmpty()) {
        return message->replyMediaUrl();
    }
    return gifProviderUrl(message->replyContent().value_or(QString()));
}

bool replyHasMedia(const ChatMessage& message)
{
    static const QStringList mediaTypes{QStringLiteral("IMAGE"), QStringLiteral("STICKER"), QStringLiteral("GIF"),
                                        QStringLiteral("FILE"),  QStringLiteral("VIDEO"),   QStringLiteral("VOICE")};
    // A missing type reads as an empty string, which is not in the list, so the URL decides.
    return mediaTypes.contains(message->replyType().value_or(QString())) || replyMediaUrl(message).has_value();
}

ReplyQuoteContent replyQuoteContent(const ChatMessage& message, const AppLocalizations& texts)
{
    const QString type = message->replyType().value_or(QString());
    const QString text = message->replyContent().value_or(QString());
    const std::optional<QString> mediaUrl = replyMediaUrl(message);
    ReplyQuoteContent content;
    content.icon = replyKindIcon(type);
    content.text = replySnippetText(type, text, texts);
    if (type == QLatin1String("FILE")) {
        content.kind = ReplyQuoteContent::Kind::File;
        // Replaces the snippet set above. It takes the message's own media URL, not the local
        // mediaUrl, which may be a GIF link from the text.
        content.text = replyFileName(text, message->replyFileName(), message->replyMediaUrl(), texts);
        content.fileIcon = fileIconForName(content.text);
        return content;
    }
    const bool pictureKind =
        type == QLatin1String("IMAGE") || type == QLatin1String("STICKER") || type == QLatin1String("GIF");
    const std::optional<QString> attachmentId = message->replyAttachmentId();
    const bool hasAttachment = attachmentId.has_value() && !attachmentId->isEmpty();
    if (pictureKind && (hasAttachment || mediaUrl.has_value())) {
        content.kind = ReplyQuoteContent::Kind::Thumbnail;
        // For a sticker or GIF the attachment id only selects the thumbnail form; it is not handed
        // on.
        if (type == QLatin1String("IMAGE") && hasAttachment) {
            content.attachmentId = attachmentId;
        }
        content.mediaUrl = mediaUrl;
        return content;
    }
    // Left here are voice, video, pictures without a source, and other types with a media URL. A
    // GIF link sent as text thus shows the outline picture icon and the word "GIF".
    if (replyHasMedia(message)) {
        content.kind = ReplyQuoteContent::Kind::Icon;
        return content;
    }
    content.kind = ReplyQuoteContent::Kind::Text;
    return content;
}

}  // namespace quillo
