#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillo {

class AuthenticatedImage;

// The wallet screens' avatar: initials in a dark rounded tile (radius 8),
// or the picture with the tile shown while loading and when loading fails.
class TileAvatar : public QWidget {
    Q_OBJECT

public:
    TileAvatar(QString name, std::optional<QString> avatarUrl, qreal size, QWidget* parent = nullptr);

    void setPerson(QString name, std::optional<QString> avatarUrl, qreal size);
    bool showsPicture() const;
    QString initials() const;
    int colorIndex() const;
    AuthenticatedImage* image() const { return image_; }

    static void paintTile(QPainter& painter, const QRectF& box, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString name_;
    std::optional<QString> avatarUrl_;
    qreal size_ = 40;
    QPointer<AuthenticatedImage> image_;
};

}  // namespace quillo
