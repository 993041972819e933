/*
 * Paints a bundled picture stretched to the widget's fixed size. The asset key is turned into a
 * resource path, and its suffix decides between the SVG renderer and the raster reader.
 */
#include "lib/app/widgets/components/asset_image.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace quillo {

QString assetResourcePath(const QString& asset)
{
    // A key that already starts with a colon is a resource path and passes unchanged.
    return asset.startsWith(QLatin1Char(':')) ? asset : QStringLiteral(":/") + asset;
}

AssetImage::AssetImage(QString asset, qreal width, qreal height, QWidget* parent)
    : QWidget(parent), asset_(std::move(asset))
{
    setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

// Tests that the resource exists, not that it can be decoded.
bool AssetImage::isValid() const
{
    return QFile::exists(assetResourcePath(asset_));
}

void AssetImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString path = assetResourcePath(asset_);
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        renderer.render(&painter, QRectF(rect()));
        return;
    }
    QImageReader reader(path);
    // Decodes at device pixels: a 24 × 24 widget at ratio 2 reads 48 × 48, then draws it into the
    // 24 × 24 logical box. An undecodable file leaves the widget blank.
    reader.setScaledSize((QSizeF(size()) * devicePixelRatioF()).toSize());
    const QImage image = reader.read();
    if (!image.isNull())
        painter.drawImage(QRectF(rect()), image);
}

AssetImage* assetImage(const QString& asset, qreal width, qreal height, QWidget* parent)
{
    return new AssetImage(asset, width, height, parent);
}

}  // namespace quillo
