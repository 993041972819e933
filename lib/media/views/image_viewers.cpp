/*
 * Shows pictures on black pages, one alone or several side by side on a strip, and puts these
 * pages and the video player on the app's router. The open functions build a page and pass it to
 * pushViewerPage, which starts the push without waiting for it. Both picture pages get their
 * content from viewerImage, wrap it in a ZoomableView and leave through popOrClose. In the album,
 * mouse handlers keep a drag offset that layOut adds to the strip's position, and setIndex ends a
 * drag by clearing that offset and laying out again.
 */
#include "lib/media/views/image_viewers.h"

#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/base/detached_task.h"
#include "lib/media/media_cache_key.h"
#include "lib/media/views/attachment_thumbnail_image.h"
#include "lib/media/views/chat_video_player.h"
#include "lib/media/views/zoomable_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace quillo {
namespace {

// The viewers' white rounded close symbol.
class CloseButton : public QToolButton {
public:
    explicit CloseButton(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("viewerClose"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        // The 40 px button less 13 px on each side leaves a cross of 14 by 14 px.
        const QRectF box = QRectF(rect()).adjusted(13, 13, -13, -13);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
};

void paintBlack(QWidget* page)
{
    // A plain child widget does not fill its own background, so the palette colour would stay
    // unseen without this.
    page->setAutoFillBackground(true);
    QPalette black = page->palette();
    black.setColor(QPalette::Window, Qt::black);
    page->setPalette(black);
}

// A picture fitted inside, a white ring while it loads and a white broken
// picture (48 px) at this opacity when it fails.
QWidget* viewerImage(const QString& url, const std::optional<QString>& fileId,
                     const std::optional<ChatMessage>& message, qreal errorOpacity, bool networkFlag)
{
    // A known file id takes the attachment path and the URL goes along as an input. The
    // placeholder, the error label and networkFlag below concern only pictures loaded by URL.
    if (fileId) {
        AttachmentImageInputs inputs;
        inputs.attachmentId = fileId;
        inputs.message = message;
        inputs.url = url;
        inputs.priority = AttachmentCachePriority::foreground;
        AttachmentThumbnailOptions options;
        options.fit = ImageFit::Contain;
        options.viewerErrorOpacity = errorOpacity;
        return new AttachmentThumbnailImage(std::move(inputs), options);
    }
    AuthenticatedImageConfig config;
    config.url = url;
    config.fit = ImageFit::Contain;
    config.withAuth = networkFlag;
    auto* image = new AuthenticatedImage(config);
    image->setObjectName(QStringLiteral("viewerUrlImage"));
    auto* loading = new QWidget;
    auto* centre = new QGridLayout(loading);
    auto* spinner = new ActivitySpinner(32, 3.0);
    spinner->setColor(QColor(Qt::white));
    centre->addWidget(spinner, 0, 0, Qt::AlignCenter);
    image->setPlaceholder(loading);
    auto* error = new QLabel;
    QColor white(Qt::white);
    white.setAlphaF(errorOpacity);
    QPixmap broken(48, 48);
    broken.fill(Qt::transparent);
    {
        QPainter painter(&broken);
        drawBrokenPictureSymbol(painter, QRectF(0, 0, 48, 48), white);
    }
    error->setPixmap(broken);
    error->setAlignment(Qt::AlignCenter);
    image->setErrorView(error);
    return image;
}

void popOrClose(QWidget* page)
{
    // Popping takes the router's top page, so it is done only when that is this page; otherwise
    // another page would go. A page that is not on top, or has no router, closes as a plain
    // widget.
    if (AppRouter* router = AppRouter::of(page); router && router->topPage() == page) {
        router->pop();
        return;
    }
    page->close();
}

}  // namespace

ImageViewerPage::ImageViewerPage(QString imageUrl, std::optional<QString> heroTag, std::optional<QString> attachmentId,
                                 std::optional<ChatMessage> message, QWidget* parent)
    : QWidget(parent), heroTag_(std::move(heroTag))
{
    setObjectName(QStringLiteral("imageViewerPage"));
    paintBlack(this);
    // A blank id counts as missing, so the search moves on to the next source: "  " given here
    // lets the message's id, then the URL's, be tried. An id that is kept is trimmed.
    const auto nonBlank = [](const std::optional<QString>& text) -> std::optional<QString> {
        if (!text || text->trimmed().isEmpty())
            return std::nullopt;
        return text->trimmed();
    };
    fileId_ = nonBlank(attachmentId);
    if (!fileId_ && message)
        fileId_ = nonBlank((*message)->attachmentId());
    if (!fileId_)
        fileId_ = fileApiIdIn(imageUrl);
    zoom_ = new ZoomableView(viewerImage(imageUrl, fileId_, message, 0.6, true), true, this);
    zoom_->onTap = [this] { closePage(); };
    close_ = new CloseButton(this);
    connect(close_, &QToolButton::clicked, this, &ImageViewerPage::closePage);
}

void ImageViewerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    zoom_->setGeometry(rect());
    close_->move(12, 12);
    // The zoom view covers the whole page, so the button has to lie above it to be seen and
    // clicked.
    close_->raise();
}

void ImageViewerPage::closePage()
{
    popOrClose(this);
}

AlbumViewerPage::AlbumViewerPage(QStringList urls, int initialIndex, QWidget* parent)
    : QWidget(parent), urls_(std::move(urls))
{
    setObjectName(QStringLiteral("albumViewerPage"));
    paintBlack(this);
    // The inner qMax keeps the upper bound at 0 for an empty list; std::clamp is undefined when
    // the upper bound is below the lower. With five URLs a start of 9 becomes 4.
    index_ = std::clamp(initialIndex, 0, qMax(0, int(urls_.size()) - 1));
    strip_ = new QWidget(this);
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Every picture's view is built here, not on the first swipe to it, and pages_ keeps the order
    // of urls_.
    for (int i = 0; i < urls_.size(); ++i) {
        const QString& url = urls_.at(i);
        const std::optional<QString> fileId = fileIdOfPathSegments(url);
        auto* zoom = new ZoomableView(
            viewerImage(url, fileId, std::nullopt, 0.54, url.startsWith(QLatin1String("http"))), false, strip_);
        zoom->setObjectName(QStringLiteral("album-%1").arg(i));
        pages_.append(zoom);
    }
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("albumCounter"));
    counter_->setStyleSheet(QStringLiteral("color: white; font-size: 14pt; font-weight: 600;"));
    close_ = new CloseButton(this);
    connect(close_, &QToolButton::clicked, this, &AlbumViewerPage::closePage);
    // Comes last because it writes the counter and lays out the strip, the pages and the close
    // button, which must all exist by then.
    setIndex(index_);
}

QString AlbumViewerPage::counterText() const
{
    if (urls_.size() <= 1)
        return QString();
    return QStringLiteral("%1 of %2").arg(index_ + 1).arg(urls_.size());
}

void AlbumViewerPage::setIndex(int index)
{
    // Clamping lets callers pass a step beyond either end: a swipe back from the first picture
    // asks for -1 and settles on 0.
    index_ = std::clamp(index, 0, qMax(0, int(urls_.size()) - 1));
    counter_->setText(counterText());
    counter_->setVisible(urls_.size() > 1);
    drag_ = QPointF();
    layOut();
}

void AlbumViewerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void AlbumViewerPage::layOut()
{
    const int w = width();
    const int h = height();
    // The strip is as wide as all the pages together and slides under the window. At width 400,
    // index 2 and a drag of -50 its left edge is at -850, so page 3, at 1200 on the strip, starts
    // to show at 350.
    strip_->setGeometry(int(-index_ * w + drag_.x()), int(drag_.y()), w * qMax(1, int(urls_.size())), h);
    for (int i = 0; i < pages_.size(); ++i)
        pages_.at(i)->setGeometry(i * w, 0, w, h);
    close_->move(12, 12);
    // The label takes the size of its new text first, since the next line centres it on the button
    // by its height.
    counter_->adjustSize();
    counter_->move(60, 12 + (close_->height() - counter_->height()) / 2);
    close_->raise();
    counter_->raise();
}

void AlbumViewerPage::mousePressEvent(QMouseEvent* event)
{
    // Positions are in the page's coordinates, which stay put while the strip moves, so the offset
    // does not feed back into itself.
    dragFrom_ = event->position();
    drag_ = QPointF();
}

void AlbumViewerPage::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom_)
        return;
    QPointF delta = event->position() - *dragFrom_;
    // One direction at a time: along the strip or away from it.
    if (std::abs(delta.x()) >= std::abs(delta.y()))
        delta.setY(0);
    else
        delta.setX(0);
    // Replaces the offset instead of adding to it, because the distance is measured from the press
    // each time.
    drag_ = delta;
    layOut();
}

void AlbumViewerPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragFrom_)
        return;
    const QPointF delta = event->position() - *dragFrom_;
    // The drag is over before any decision is taken, so later moves are ignored until the next
    // press.
    dragFrom_.reset();
    drag_ = QPointF();
    if (std::abs(delta.y()) > std::abs(delta.x()) && std::abs(delta.y()) >= kDismissDistance) {
        closePage();
        // Leaves at once, so no page change or layout follows on a page that is closing.
        return;
    }
    int next = index_;
    // More than a fifth of the width turns the page: at 500 px a drag of 120 to the left goes to
    // the next picture, while exactly 100 stays.
    if (std::abs(delta.x()) > width() / 5.0)
        next += delta.x() < 0 ? 1 : -1;
    // Also called when the index has not changed, because this is what moves the strip back into
    // place after a short drag.
    setIndex(next);
}

void AlbumViewerPage::closePage()
{
    popOrClose(this);
}

namespace {

// Takes over the page: it goes to the router nearest the context, else to the global one, and is
// deleted when there is neither, as it has no parent to do that.
void pushViewerPage(QWidget* context, QWidget* page)
{
    AppRouter* router = context ? AppRouter::of(context) : nullptr;
    if (!router)
        router = AppRouter::instance();
    if (!router) {
        delete page;
        return;
    }
    // The lambda captures nothing on purpose: captures would live in the temporary closure, which
    // is gone once this statement ends, while parameters are copied into the coroutine's own frame
    // and outlast its suspension.
    startDetached(
        [](AppRouter* on, QWidget* shown) -> QCoro::Task<void> {
            auto pushing = on->pushPage(shown);
            co_await std::move(pushing);
        }(router, page),
        QStringLiteral("MediaViewers"), QStringLiteral("push"));
}

}  // namespace

void openImageViewer(QWidget* context, const QString& imageUrl, std::optional<QString> heroTag,
                     std::optional<QString> attachmentId, std::optional<ChatMessage> message)
{
    pushViewerPage(context,
                   new ImageViewerPage(imageUrl, std::move(heroTag), std::move(attachmentId), std::move(message)));
}

void openAlbumViewer(QWidget* context, const QStringList& urls, int initialIndex)
{
    // An empty album opens no page at all.
    if (urls.isEmpty())
        return;
    pushViewerPage(context, new AlbumViewerPage(urls, initialIndex));
}

void openChatVideoPlayer(QWidget* context, const ChatMessage& message)
{
    pushViewerPage(context, new ChatVideoPlayer(message));
}

}  // namespace quillo
