/*
 * Loads the SVG once, at construction, and on a repaint draws it as large as the widget allows,
 * centred and undistorted; a picture that did not load paints nothing.
 */
#include "lib/app/widgets/svg_image_view.h"

#include <QPainter>
#include <QSvgRenderer>

namespace quillo {

SvgImageView::SvgImageView(const QString& resource, QWidget* parent)
    : QWidget(parent), renderer_(new QSvgRenderer(resource, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

bool SvgImageView::isValid() const
{
    return renderer_->isValid();
}

void SvgImageView::paintEvent(QPaintEvent*)
{
    if (!renderer_->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF size = renderer_->defaultSize();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    // A 100x50 picture in a 200x200 widget scales to 200x100 and starts at (0, 50).
    const QRectF box((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    renderer_->render(&painter, box);
}

}  // namespace quillo
