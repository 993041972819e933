/*
 * Shows one attachment picture in whichever state its loader reports. The loader's changed signal
 * leads to refresh, which shows or hides the spinner, creates or drops the child that displays a
 * URL, and asks for a repaint. paintEvent then draws the decoded image, the loading box or the
 * error symbol itself, and leaves the URL state to that child. Having viewerErrorOpacity set
 * selects the viewer look throughout.
 */
#include "lib/media/views/attachment_thumbnail_image.h"

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"

#include <QPainter>

namespace quillo {

AttachmentThumbnailImage::AttachmentThumbnailImage(AttachmentImageInputs inputs, AttachmentThumbnailOptions options,
                                                   QWidget* parent, std::shared_ptr<AttachmentCache> cache)
    : QWidget(parent), options_(options)
{
    setObjectName(QStringLiteral("attachmentThumbnailImage"));
    // The size is fixed only when both sides are given; with one side missing, the parent's layout
    // decides.
    if (options_.width && options_.height)
        setFixedSize(int(std::lround(*options_.width)), int(std::lround(*options_.height)));
    // Derives a decode width from the box and the screen's pixel ratio unless the caller chose
    // one. It must happen before inputs is moved into the loader.
    if (options_.width && *options_.width > 0 && !inputs.decodeWidth)
        inputs.decodeWidth = AuthenticatedImage::decodeWidthFor(options_.width, devicePixelRatioF());
    const bool viewer = options_.viewerErrorOpacity.has_value();
    spinner_ = new ActivitySpinner(viewer ? 32 : 22, viewer ? 3.0 : 2.2, this);
    if (viewer)
        spinner_->setColor(QColor(Qt::white));
    spinner_->hide();
    loader_ = new AttachmentImageLoader(std::move(inputs), std::move(cache), true, this);
    connect(loader_, &AttachmentImageLoader::changed, this, &AttachmentThumbnailImage::refresh);
    // The first refresh shows the state the loader already has; it uses both spinner_ and loader_,
    // so it has to follow their creation.
    refresh();
}

AttachmentThumbnailImage::~AttachmentThumbnailImage()
{
    // The loader is a child and still exists here; the QWidget destructor deletes it later.
    loader_->detach();
}

void AttachmentThumbnailImage::setInputs(AttachmentImageInputs inputs)
{
    loader_->setInputs(std::move(inputs));
}

QSize AttachmentThumbnailImage::sizeHint() const
{
    if (options_.width && options_.height)
        return QSize(int(*options_.width), int(*options_.height));
    const QImage& image = loader_->image();
    // Image pixels turned into logical ones: 240 pixels at ratio 2 give 120.
    if (!image.isNull())
        return image.size() / devicePixelRatioF();
    return QSize(120, 120);
}

void AttachmentThumbnailImage::refresh()
{
    const AttachmentImageLoader::Display display = loader_->display();
    spinner_->setVisible(display == AttachmentImageLoader::Display::loading);
    if (display == AttachmentImageLoader::Display::url) {
        AuthenticatedImageConfig config;
        config.url = loader_->urlToShow();
        config.cacheKey = loader_->urlCacheKey();
        config.fit = options_.fit;
        config.width = options_.width;
        config.height = options_.height;
        config.withAuth = loader_->urlWithHeaders();
        if (!urlImage_) {
            urlImage_ = new AuthenticatedImage(config, this);
            urlImage_->setObjectName(QStringLiteral("attachmentUrlImage"));
            urlImage_->setGeometry(rect());
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            urlImage_->show();
        } else if (urlImage_->config().url != config.url || urlImage_->config().cacheKey != config.cacheKey) {
            // Reached only when the address or cache key differs, so repeated change signals for
            // the same picture do not configure the child again.
            urlImage_->setConfig(config);
        }
    } else if (urlImage_) {
        // Deletion waits for the event loop, but the pointer is cleared at once, so urlImage()
        // returns null and a later URL gets a new child.
        urlImage_->deleteLater();
        urlImage_ = nullptr;
    }
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    update();
}

void AttachmentThumbnailImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (urlImage_)
        urlImage_->setGeometry(rect());
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void AttachmentThumbnailImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool viewer = options_.viewerErrorOpacity.has_value();
    const QRectF box = rect();
    switch (loader_->display()) {
    case AttachmentImageLoader::Display::image: {
        const QImage& image = loader_->image();
        if (image.isNull())
            return;
        // With a covering fit the target can be larger than the widget; the clip cuts the
        // overhang.
        painter.setClipRect(box);
        painter.drawImage(fittedImageRect(QSizeF(image.size()) / image.devicePixelRatioF(), box, options_.fit), image);
        return;
    }
    case AttachmentImageLoader::Display::loading:
        // The viewer look paints no grey box, so only the white spinner shows.
        if (!viewer)
            painter.fillRect(box, QColor(0xE8, 0xEA, 0xED));
        return;
    case AttachmentImageLoader::Display::error: {
        if (viewer) {
            QColor white(Qt::white);
            white.setAlphaF(*options_.viewerErrorOpacity);
            const QRectF symbol(box.center() - QPointF(24, 24), QSizeF(48, 48));
            drawBrokenPictureSymbol(painter, symbol, white);
            return;
        }
        painter.fillRect(box, QColor(0xE8, 0xEA, 0xED));
        // Half the shorter side, at most 28 px: a 40 x 100 box gets a 20 px symbol, a 200 x 200
        // box one of 28 px.
        const qreal side = qMin<qreal>(28.0, qMin(box.width(), box.height()) * 0.5);
        drawBrokenPictureSymbol(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                                QColor(0x9A, 0xA0, 0xA6));
        return;
    }
    case AttachmentImageLoader::Display::url:
    case AttachmentImageLoader::Display::empty: return;
    }
}

}  // namespace quillo
