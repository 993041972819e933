/*
 * Draws the small quote inside a reply: an icon or thumbnail on the left and the quoted text
 * beside it. The constructor works out the content once and starts the thumbnail's load; the
 * outcome comes back through setThumbnail or setThumbnailFailed, which store it and ask for a
 * repaint. The thumbnail's square has a fixed size, so a picture that arrives late changes pixels
 * but not the layout. layout stores the rectangles and the text lines that paintPart draws from,
 * so painting depends on a layout having run.
 */
#include "lib/messages/views/reply_quote_preview.h"

#include "lib/app/image_cache/network_image_cache.h"
#include "lib/base/detached_task.h"
#include "lib/media/attachment_image_loader.h"
#include "lib/media/views/media_symbols.h"
#include "lib/messages/views/message_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

constexpr int kMaxLines = 2;

MessageSymbol symbolOf(ReplyKindIcon icon)
{
    switch (icon) {
    case ReplyKindIcon::ImageOutline: return MessageSymbol::ImageOutline;
    case ReplyKindIcon::SmileyOutline: return MessageSymbol::SmileyOutline;
    case ReplyKindIcon::GifBadge: return MessageSymbol::GifBadge;
    case ReplyKindIcon::VideoCamera: return MessageSymbol::VideoCamera;
    case ReplyKindIcon::Microphone: return MessageSymbol::Microphone;
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can still
    // warn when a new kind has no case.
    return MessageSymbol::ImageOutline;
}

QFont quoteFont()
{
    return messageFont(12);
}

}  // namespace

// The members are built in the order of their declaration: content_ reads message_, so message_
// must stay declared before it. The context is read through this->context() because the parameter
// has already been moved into the base. The load starts in the body, once self_ exists to be
// handed to it.
ReplyQuotePreview::ReplyQuotePreview(PartContext context, ChatMessage message, QColor baseColor)
    : PaintedPart(std::move(context)), message_(std::move(message)), baseColor_(baseColor),
      content_(replyQuoteContent(message_, this->context().texts)), self_(std::make_shared<ReplyQuotePreview*>(this))
{
    startThumbnail();
}

ReplyQuotePreview::~ReplyQuotePreview()
{
    // Only the loader needs a call here. A URL load that is still running holds just a weak
    // pointer to self_, which no longer locks once this part is gone, so its result is dropped.
    if (loader_) {
        loader_->detach();
    }
}

void ReplyQuotePreview::startThumbnail()
{
    if (content_.kind != ReplyQuoteContent::Kind::Thumbnail) {
        return;
    }
    // An attachment goes before a plain URL. The URL is still passed to the loader as an input,
    // and the loader may answer with Display::url.
    if (content_.attachmentId.has_value()) {
        AttachmentImageInputs inputs;
        inputs.attachmentId = content_.attachmentId;
        AttachmentDownloadRequest request;
        request.attachmentId = *content_.attachmentId;
        request.originalName = message_->replyFileName();
        request.mimeType = message_->replyMimeType();
        request.sizeBytes = message_->replyFileSize();
        request.width = message_->replyWidth();
        request.height = message_->replyHeight();
        request.durationMs = message_->replyDurationMs();
        inputs.downloadRequest = request;
        inputs.url = content_.mediaUrl;
        inputs.priority = AttachmentCachePriority::foreground;
        // Twice the side of the square, 2 * 36 = 72, which leaves detail for high-density screens.
        inputs.decodeWidth = kThumbnailSize * 2;
        loader_ = std::make_unique<AttachmentImageLoader>(inputs);
        // Capturing this is sound because the part owns the loader, and the connection ends with
        // its sender.
        QObject::connect(loader_.get(), &AttachmentImageLoader::changed, [this] { onLoaderChanged(); });
        // The signal is connected only after the loader was built, so a state it had reached by
        // then is picked up by this direct call.
        onLoaderChanged();
        return;
    }
    if (content_.mediaUrl.has_value()) {
        urlRequested_ = true;
        startDetached(loadUrlThumbnail(self_, *content_.mediaUrl), QStringLiteral("ReplyQuotePreview"),
                      QStringLiteral("thumbnail"));
    }
}

void ReplyQuotePreview::onLoaderChanged()
{
    switch (loader_->display()) {
    case AttachmentImageLoader::Display::image: setThumbnail(loader_->image()); break;
    case AttachmentImageLoader::Display::error: setThumbnailFailed(); break;
    case AttachmentImageLoader::Display::url:
        // The loader may signal more than once while it shows a URL. The flag is never cleared, so
        // one part starts at most one URL load.
        if (!urlRequested_) {
            urlRequested_ = true;
            startDetached(loadUrlThumbnail(self_, loader_->urlToShow()), QStringLiteral("ReplyQuotePreview"),
                          QStringLiteral("thumbnail"));
        }
        break;
    case AttachmentImageLoader::Display::loading:
    // Nothing is stored for these two, so the square stays as it was until a later change.
    case AttachmentImageLoader::Display::empty: break;
    }
}

// Static, with its arguments taken by value, so that the coroutine can outlive the part. After the
// co_await the part may be gone, and it must be reached only through a successful lock.
QCoro::Task<void> ReplyQuotePreview::loadUrlThumbnail(std::weak_ptr<ReplyQuotePreview*> self, QString url)
{
    NetworkImageRequest request;
    request.url = url;
    request.cacheKey = url;
    request.decodeWidth = kThumbnailSize * 2;
    QPixmap pixmap;
    try {
        pixmap = co_await NetworkImageCache::instance().load(request);
    } catch (const std::exception&) {
        if (auto alive = self.lock()) {
            (*alive)->setThumbnailFailed();
        }
        co_return;
    }
    // A null pixmap needs no check here: setThumbnail counts a null image as a failure.
    if (auto alive = self.lock()) {
        (*alive)->setThumbnail(pixmap.toImage());
    }
}

void ReplyQuotePreview::setThumbnail(QImage image)
{
    thumbnail_ = std::move(image);
    thumbnailFailed_ = thumbnail_.isNull();
    requestRepaint();
}

bool ReplyQuotePreview::showsKindIcon() const
{
    // A loaded picture wins over the failure flag. While a load is still running the answer is
    // false, so the square stays a plain box; with neither an attachment nor a URL it is true from
    // the start.
    if (content_.kind != ReplyQuoteContent::Kind::Thumbnail || !thumbnail_.isNull())
        return false;
    return thumbnailFailed_ || (!content_.attachmentId && !content_.mediaUrl);
}

void ReplyQuotePreview::setThumbnailFailed()
{
    // The old image must go too, since showsKindIcon and paintPart look at the image first and
    // would go on showing it.
    thumbnail_ = QImage();
    thumbnailFailed_ = true;
    requestRepaint();
}

QSize ReplyQuotePreview::layout(int width)
{
    int leading = 0;
    int leadingHeight = 0;
    switch (content_.kind) {
    case ReplyQuoteContent::Kind::File:
    case ReplyQuoteContent::Kind::Icon:
        leading = kIconSize;
        leadingHeight = kIconSize;
        break;
    case ReplyQuoteContent::Kind::Thumbnail:
        leading = kThumbnailSize;
        leadingHeight = kThumbnailSize;
        break;
    case ReplyQuoteContent::Kind::Text: break;
    }
    const int textX = leading > 0 ? leading + kGap : 0;
    // With a thumbnail in a width of 200 the text starts at 36 + 6 = 42 and gets 158. The lower
    // bound of 1 keeps the line width positive in a very narrow bubble.
    const int textWidth = std::max(1, width - textX);

    // Two lines at most, the second cut with an ellipsis.
    const QFont font = quoteFont();
    const QFontMetrics metrics(font);
    QString shown = content_.text;
    // QTextLayout breaks lines at a line separator, not at a newline. The swap is one character
    // for one, so positions stay the same.
    shown.replace(u'\n', QChar::LineSeparator);
    text_ = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setTextOption(option);
    text_->beginLayout();
    qreal y = 0;
    int lines = 0;
    qreal widest = 0;
    while (lines < kMaxLines) {
        QTextLine line = text_->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    // Text is left over when the second line ends before the string does: a line that starts at 40
    // and holds 42 characters ends at 82, so a text of 100 is cut.
    const bool cut = lines == kMaxLines &&
                     text_->lineAt(lines - 1).textStart() + text_->lineAt(lines - 1).textLength() < shown.size();
    text_->endLayout();
    if (cut) {
        const QTextLine last = text_->lineAt(lines - 1);
        // The first line's text is kept whole, and what follows it is shortened to one line's
        // width. The new string needs a new layout, so y is counted again from 0.
        const QString head = shown.left(last.textStart());
        const QString tail = metrics.elidedText(shown.mid(last.textStart()), Qt::ElideRight, textWidth);
        text_ = std::make_unique<QTextLayout>(head + tail, font);
        text_->setTextOption(option);
        text_->beginLayout();
        y = 0;
        for (int i = 0; i < kMaxLines; ++i) {
            QTextLine line = text_->createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        text_->endLayout();
        widest = textWidth;
    }
    const int textHeight = static_cast<int>(std::ceil(y));
    const int height = std::max(textHeight, leadingHeight);
    // The lower of the two is centred against the higher: a text of 30 beside a thumbnail of 36
    // starts at 3, while an icon of 20 beside that text starts at 5.
    leadingRect_ = QRect(0, (height - leadingHeight) / 2, leading, leadingHeight);
    textOrigin_ = QPoint(textX, (height - textHeight) / 2);
    return QSize(std::min(width, textX + static_cast<int>(std::ceil(widest))), height);
}

void ReplyQuotePreview::paintPart(QPainter& painter)
{
    QColor color = baseColor_;
    // Multiplied rather than set, so a base colour that is already translucent stays so.
    color.setAlphaF(baseColor_.alphaF() * 0.85);
    switch (content_.kind) {
    case ReplyQuoteContent::Kind::File: drawFileIcon(painter, leadingRect_, content_.fileIcon, color); break;
    case ReplyQuoteContent::Kind::Icon: drawMessageSymbol(painter, leadingRect_, symbolOf(content_.icon), color); break;
    case ReplyQuoteContent::Kind::Thumbnail:
        if (!thumbnail_.isNull()) {
            painter.save();
            QPainterPath clip;
            clip.addRoundedRect(leadingRect_, 6, 6);
            painter.setClipPath(clip);
            // Cover: the picture fills the square and is cut at its sides.
            const QSizeF source = thumbnail_.size();
            // The larger of the two scales leaves no side short. A 72 x 48 picture gives max(0.5,
            // 0.75) = 0.75 and is drawn 54 x 36, with the clip taking off the extra 18 in width.
            const qreal scale =
                std::max(leadingRect_.width() / source.width(), leadingRect_.height() / source.height());
            const QSizeF drawn = source * scale;
            const QRectF target(leadingRect_.center().x() + 0.5 - drawn.width() / 2,
                                leadingRect_.center().y() + 0.5 - drawn.height() / 2, drawn.width(), drawn.height());
            painter.drawImage(target, thumbnail_);
            painter.restore();
        } else {
            QColor box = color;
            box.setAlphaF(0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(box);
            painter.drawRoundedRect(leadingRect_, 6, 6);
            if (showsKindIcon()) {
                // The inset of 8 leaves 36 - 16 = 20, the same size as kIconSize.
                drawMessageSymbol(painter, QRectF(leadingRect_).adjusted(8, 8, -8, -8), symbolOf(content_.icon), color);
            }
        }
        break;
    case ReplyQuoteContent::Kind::Text: break;
    }
    if (text_) {
        painter.setPen(color);
        text_->draw(&painter, textOrigin_);
    }
}

}  // namespace quillo
