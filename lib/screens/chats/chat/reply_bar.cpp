/*
 * Builds and paints the strip that describes the message being replied to. Two free functions do
 * the deciding: one turns the config into a line of text, the other picks a thumbnail, an icon or
 * nothing as the lead. The widget stores the config and the lead, and its rebuild step derives the
 * lead again, replaces the thumbnail child and lays the children out. Painting then reads that
 * stored state, so a change to the config has to go through the rebuild before it shows.
 */
#include "lib/screens/chats/chat/reply_bar.h"

#include "lib/app/widgets/components/component_theme.h"
#include "lib/media/views/attachment_thumbnail_image.h"
#include "lib/media/views/media_symbols.h"
#include "lib/messages/reply_quote_rules.h"
#include "lib/messages/views/message_painting.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

// Across the card, text starts at 12 + 10 + 3 + 10 = 35 px without a lead, 35 + 20 + 8 = 63 px
// after an icon and 35 + 32 + 8 = 75 px after a thumbnail.
constexpr int kInsetH = 12;
constexpr int kInsetV = 6;
constexpr int kPadH = 10;
constexpr int kPadV = 8;
constexpr int kStripeW = 3;
constexpr int kStripeH = 32;
constexpr int kStripeGap = 10;
constexpr int kThumb = 32;
constexpr int kIcon = 20;
constexpr int kLeadGap = 8;
constexpr int kClose = 32;
const QColor kAccent(0x17, 0x7E, 0xFE);

// Decides which branch of the snippet a type takes; a type not listed here is described as text.
bool isMediaType(const QString& type)
{
    static const QStringList media{QStringLiteral("IMAGE"), QStringLiteral("STICKER"), QStringLiteral("GIF"),
                                   QStringLiteral("FILE"),  QStringLiteral("VIDEO"),   QStringLiteral("VOICE")};
    return media.contains(type);
}

bool isVisualType(const QString& type)
{
    return type == QLatin1String("IMAGE") || type == QLatin1String("STICKER") || type == QLatin1String("GIF");
}

// Falls back to Picture for IMAGE and for types without an icon of their own, text included. That
// is harmless for text because the lead's kind, not its icon, decides whether anything is drawn.
ReplyBarLead::Icon typeIcon(const QString& type)
{
    if (type == QLatin1String("STICKER"))
        return ReplyBarLead::Icon::Smiley;
    if (type == QLatin1String("GIF"))
        return ReplyBarLead::Icon::Gif;
    if (type == QLatin1String("FILE"))
        return ReplyBarLead::Icon::Document;
    if (type == QLatin1String("VIDEO"))
        return ReplyBarLead::Icon::VideoCamera;
    if (type == QLatin1String("VOICE"))
        return ReplyBarLead::Icon::Microphone;
    return ReplyBarLead::Icon::Picture;
}

void drawLeadIcon(QPainter& painter, const QRectF& box, ReplyBarLead::Icon icon, const QColor& color)
{
    switch (icon) {
    case ReplyBarLead::Icon::Document: drawMediaSymbol(painter, box, MediaSymbol::Document, color); return;
    case ReplyBarLead::Icon::Smiley: drawMessageSymbol(painter, box, MessageSymbol::SmileyOutline, color); return;
    case ReplyBarLead::Icon::Gif: drawMessageSymbol(painter, box, MessageSymbol::GifBadge, color); return;
    case ReplyBarLead::Icon::VideoCamera: drawMessageSymbol(painter, box, MessageSymbol::VideoCamera, color); return;
    case ReplyBarLead::Icon::Microphone: drawMessageSymbol(painter, box, MessageSymbol::Microphone, color); return;
    case ReplyBarLead::Icon::Picture: drawMessageSymbol(painter, box, MessageSymbol::ImageOutline, color); return;
    }
}

}  // namespace

// Tries sources from most to least specific, and the order of the checks matters. An IMAGE with
// the content "Hello" reads "Hello", but with empty content, or a GIF link as content, it reads
// "Photo".
QString replyBarSnippet(const ReplyBarConfig& config, const AppLocalizations& texts)
{
    // Without the message there is no type to judge by, so the caller's text is returned as it is,
    // even when empty.
    if (!config.message)
        return config.content;
    const ChatMessage& message = *config.message;
    const QString& type = message->type;
    const bool gifLink = gifProviderUrl(message->content).has_value();
    // For a text type a GIF link in the message wins over the config's content, and having no
    // content at all is what marks the message as deleted.
    if (!isMediaType(type)) {
        if (gifLink)
            return QStringLiteral("GIF");
        if (!config.content.isEmpty())
            return config.content;
        return texts.pick("消息已删除", "Message deleted");
    }
    // Comes before the content check so that a sticker shows its label whatever its content holds.
    if (type == QLatin1String("STICKER"))
        return texts.pick("贴纸", "Sticker");
    if (!config.content.isEmpty() && !gifProviderUrl(config.content))
        return config.content;
    if (type == QLatin1String("IMAGE"))
        return texts.pick("图片", "Photo");
    if (type == QLatin1String("GIF"))
        return QStringLiteral("GIF");
    if (type == QLatin1String("FILE")) {
        const QString name = message->fileName().value_or(QString());
        if (!name.isEmpty())
            return name;
        return texts.pick("文件", "File");
    }
    if (type == QLatin1String("VIDEO"))
        return texts.pick("[视频]", "[Video]");
    // Only VOICE can get here: the media check let six types through and the other five have
    // returned above.
    return texts.pick("[语音]", "[Voice]");
}

// Fills the lead in steps: the icon first, then a candidate link, then the kind. A link that does
// not end up in a thumbnail is cleared, so a set url implies Kind::Thumbnail.
ReplyBarLead replyBarLead(const std::optional<ChatMessage>& message)
{
    ReplyBarLead lead;
    if (!message)
        return lead;
    const QString& type = (*message)->type;
    lead.icon = typeIcon(type);
    const bool visual = isVisualType(type);
    const QString mediaUrl = (*message)->mediaUrl().value_or(QString());
    if (visual && !mediaUrl.isEmpty())
        lead.url = mediaUrl;
    else
        lead.url = gifProviderUrl((*message)->content);
    const QString attachmentId = (*message)->attachmentId().value_or(QString());
    const bool imageWithAttachment = type == QLatin1String("IMAGE") && !attachmentId.isEmpty();
    // An image can load by attachment id alone, while a sticker or GIF needs a link. A visual
    // message with neither falls through to the end and keeps Kind::None, so its text starts at
    // the stripe.
    if (visual && (imageWithAttachment || lead.url)) {
        lead.kind = ReplyBarLead::Kind::Thumbnail;
        if (imageWithAttachment)
            lead.attachmentId = attachmentId;
        return lead;
    }
    // A text message holding a GIF link has a url by now, though it gets no thumbnail.
    lead.url.reset();
    if (type == QLatin1String("FILE") || type == QLatin1String("VIDEO") || type == QLatin1String("VOICE"))
        lead.kind = ReplyBarLead::Kind::Icon;
    return lead;
}

ReplyBar::ReplyBar(ReplyBarConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("replyBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must exist before rebuild() runs, which sets its texts and geometry without a null check.
    close_ = new ChatSymbolButton(ChatSymbol::Close, 18, this);
    close_->setObjectName(QStringLiteral("replyBarClose"));
    close_->setMinimumTapSize(QSize(kClose, kClose));
    close_->setCursor(Qt::PointingHandCursor);
    // Reads config_ at click time, so a callback swapped in by setConfig() takes effect without
    // reconnecting. The bar does not hide itself.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (config_.onCancelReply)
            config_.onCancelReply();
    });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

void ReplyBar::setConfig(ReplyBarConfig config)
{
    config_ = std::move(config);
    rebuild();
}

QString ReplyBar::title() const
{
    return appTextsOf(this).pick("回复 ", "Replying to ") + config_.senderLabel;
}

QString ReplyBar::snippet() const
{
    return replyBarSnippet(config_, appTextsOf(this));
}

// Shared by the constructor, setConfig() and the texts watcher. The thumbnail is thrown away and
// made anew each time rather than updated.
void ReplyBar::rebuild()
{
    lead_ = replyBarLead(config_.message);
    delete thumbnail_;
    // Cleared at once because place() tests this pointer, and the new lead may not need a
    // thumbnail.
    thumbnail_ = nullptr;
    if (lead_.kind == ReplyBarLead::Kind::Thumbnail) {
        AttachmentImageInputs inputs;
        inputs.attachmentId = lead_.attachmentId;
        if (lead_.attachmentId)
            inputs.message = config_.message;
        inputs.url = lead_.url;
        inputs.priority = AttachmentCachePriority::foreground;
        // Decodes at 64 px for a 32 px box, which leaves detail for high-density screens.
        inputs.decodeWidth = kThumb * 2;
        AttachmentThumbnailOptions options;
        options.fit = ImageFit::Cover;
        options.width = kThumb;
        options.height = kThumb;
        thumbnail_ = new AttachmentThumbnailImage(inputs, options, this);
        thumbnail_->setObjectName(QStringLiteral("replyBarThumbnail"));
        thumbnail_->setFixedSize(kThumb, kThumb);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, kThumb, kThumb), 6, 6);
        thumbnail_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
        // A child added to a parent that is already visible stays hidden until shown, which is the
        // case on later rebuilds.
        thumbnail_->show();
    }
    const QString tooltip = appTextsOf(this).pick("取消回复", "Cancel reply");
    close_->setAccessibleName(tooltip);
    close_->setToolTip(tooltip);
    setAccessibleName(title());
    setAccessibleDescription(snippet());
    place();
    update();
}

QRect ReplyBar::cardRect() const
{
    return rect().adjusted(kInsetH, kInsetV, -kInsetH, -kInsetV);
}

int ReplyBar::textLeft() const
{
    int left = cardRect().left() + kPadH + kStripeW + kStripeGap;
    if (lead_.kind == ReplyBarLead::Kind::Thumbnail)
        left += kThumb + kLeadGap;
    else if (lead_.kind == ReplyBarLead::Kind::Icon)
        left += kIcon + kLeadGap;
    return left;
}

void ReplyBar::place()
{
    const QRect card = cardRect();
    // QRect::right() is the last pixel inside, hence the + 1. In a 400 px wide bar the card spans
    // 12 to 387, so the button starts at 387 - 5 - 32 + 1 = 351 and leaves 5 px to the card's
    // edge.
    close_->setGeometry(card.right() - kPadH / 2 - kClose + 1, card.center().y() - kClose / 2 + 1, kClose, kClose);
    if (thumbnail_)
        thumbnail_->move(card.left() + kPadH + kStripeW + kStripeGap, card.center().y() - kThumb / 2 + 1);
}

QSize ReplyBar::sizeHint() const
{
    // Matches the two lines and 2 px gap that paintEvent() stacks. The stripe sets the minimum, so
    // the hint is at least 32 + 16 + 12 = 60 px high.
    const int text = QFontMetrics(appFont(12, QFont::Bold)).height() + 2 + QFontMetrics(appFont(13)).height();
    return QSize(400, std::max(text, kStripeH) + 2 * kPadV + 2 * kInsetV);
}

void ReplyBar::resizeEvent(QResizeEvent*)
{
    place();
}

void ReplyBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // Half a pixel inwards puts the 1 px outline on whole pixels instead of smearing it over two.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.line, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(card, 12, 12);

    const double centre = cardRect().center().y() + 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    const int stripeLeft = cardRect().left() + kPadH;
    painter.drawRoundedRect(QRectF(stripeLeft, centre - kStripeH / 2.0, kStripeW, kStripeH), 2, 2);
    const int leadLeft = stripeLeft + kStripeW + kStripeGap;
    // A thumbnail is a child widget and paints itself, so only the icon is drawn here.
    if (lead_.kind == ReplyBarLead::Kind::Icon)
        drawLeadIcon(painter, QRectF(leadLeft, centre - kIcon / 2.0, kIcon, kIcon), lead_.icon, colors.secondaryText);

    const int left = textLeft();
    const int right = close_->geometry().left() - 4;
    // In a very narrow bar the close button can sit left of the text start; the clamp keeps the
    // width from going negative.
    const int width = std::max(0, right - left);
    const QFont titleFont = appFont(12, QFont::Bold);
    const QFont snippetFont = appFont(13);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics snippetMetrics(snippetFont);
    const int total = titleMetrics.height() + 2 + snippetMetrics.height();
    const int top = int(centre) - total / 2;
    painter.setFont(titleFont);
    painter.setPen(kAccent);
    painter.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(), Qt::ElideRight, width));
    painter.setFont(snippetFont);
    painter.setPen(colors.secondaryText);
    QString line = snippet();
    // A line break would push part of the text onto a second line outside its box. Only the
    // painted copy is flattened; snippet() keeps the breaks.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(QRect(left, top + titleMetrics.height() + 2, width, snippetMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, snippetMetrics.elidedText(line, Qt::ElideRight, width));
}

}  // namespace quillo
