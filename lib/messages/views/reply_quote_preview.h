#pragma once

#include "lib/messages/reply_quote_rules.h"
#include "lib/messages/views/painted_part.h"

#include <QColor>
#include <QImage>
#include <QTextLayout>

#include <qcorotask.h>

#include <memory>

namespace quillo {

class AttachmentImageLoader;

// The quoted message under the quote's name in a replying bubble: a file
// icon and name, a 36 x 36 thumbnail or the kind's icon, and up to two lines
// of 12 px text in the base colour at 85 %.
class ReplyQuotePreview : public PaintedPart {
public:
    static constexpr int kThumbnailSize = 36;
    static constexpr int kIconSize = 20;
    static constexpr int kGap = 6;

    ReplyQuotePreview(PartContext context, ChatMessage message, QColor baseColor);
    ~ReplyQuotePreview() override;

    const ReplyQuoteContent& content() const { return content_; }
    // The thumbnail's picture once loaded (for a quoted image or GIF).
    void setThumbnail(QImage image);
    bool thumbnailFailed() const { return thumbnailFailed_; }
    void setThumbnailFailed();
    // The thumbnail's square shows the kind's icon: its picture failed, or
    // there is none to load (a sticker or GIF known only by its attachment).
    bool showsKindIcon() const;

    QString accessibleName() const override { return content_.text; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void startThumbnail();
    void onLoaderChanged();
    static QCoro::Task<void> loadUrlThumbnail(std::weak_ptr<ReplyQuotePreview*> self, QString url);

    ChatMessage message_;
    QColor baseColor_;
    ReplyQuoteContent content_;
    std::unique_ptr<QTextLayout> text_;
    QRect leadingRect_;
    QPoint textOrigin_;
    QImage thumbnail_;
    bool thumbnailFailed_ = false;
    std::unique_ptr<AttachmentImageLoader> loader_;
    std::shared_ptr<ReplyQuotePreview*> self_;
    bool urlRequested_ = false;
};

}  // namespace quillo
