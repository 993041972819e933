#pragma once

#include "lib/app/widgets/components/authenticated_image.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace quillo {

// The first character of the trimmed name, "?" for a blank one.
QString groupInitialOf(const QString& name);
// The letter's share of the tile: 37 % above 50 across, else 39 %.
qreal groupInitialScale(qreal size);
// The initial in white bold on the name's avatar gradient, in a square whose
// corners round by 27 % of its side.
void paintGroupInitialsTile(QPainter& painter, const QRectF& box, const QString& name);

class GroupInitialsTile : public QWidget {
    Q_OBJECT
public:
    GroupInitialsTile(QString name, qreal size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

// The group's square of an invite: its picture cropped to cover when it has
// one (the initials tile while loading or on failure), else the tile.
class GroupInviteAvatar : public QWidget {
    Q_OBJECT
public:
    GroupInviteAvatar(QString name, std::optional<QString> imageUrl, qreal size, QWidget* parent = nullptr);
    void setGroup(QString name, std::optional<QString> imageUrl);
    bool showsPicture() const { return image_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QString> imageUrl_;
    qreal size_;
    QPointer<AuthenticatedImage> image_;
};

}  // namespace quillo
