#pragma once

#include <QString>
#include <QWidget>

namespace quillo {

// A picture shipped with the app ("assets/..."), drawn at a logical size with
// smooth (medium quality) scaling. SVG and raster assets alike.
class AssetImage : public QWidget {
    Q_OBJECT

public:
    AssetImage(QString asset, qreal width, qreal height, QWidget* parent = nullptr);
    QString asset() const { return asset_; }
    bool isValid() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString asset_;
};

// The resource path of an asset key: "assets/x.png" → ":/assets/x.png".
QString assetResourcePath(const QString& asset);
AssetImage* assetImage(const QString& asset, qreal width, qreal height, QWidget* parent = nullptr);

}  // namespace quillo
