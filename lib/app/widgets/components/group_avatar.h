#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillo {

class AuthenticatedImage;

// A group's rounded square (radius 0.32 × size): the group's picture, or the
// group symbol on the gradient of its name, which also stands in when the
// picture fails to load. Exactly size × size.
class GroupAvatar : public QWidget {
    Q_OBJECT

public:
    GroupAvatar(QString name, std::optional<QString> avatarUrl, qreal size, QWidget* parent = nullptr);

    void setGroup(QString name, std::optional<QString> avatarUrl, qreal size);
    QString name() const { return name_; }
    std::optional<QString> avatarUrl() const { return avatarUrl_; }
    qreal avatarSize() const { return size_; }
    bool showsPicture() const;
    int gradientIndex() const;
    qreal cornerRadius() const { return size_ * 0.32; }
    AuthenticatedImage* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString name_;
    std::optional<QString> avatarUrl_;
    qreal size_ = 40;
    QPointer<AuthenticatedImage> image_;
};

// The placeholder tile of a group, also used as the picture's error view.
class GroupAvatarTile : public QWidget {
    Q_OBJECT

public:
    GroupAvatarTile(QString name, qreal size, QWidget* parent = nullptr);
    static void paintTile(QPainter& painter, const QRectF& box, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

}  // namespace quillo
