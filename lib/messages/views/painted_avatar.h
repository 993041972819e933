#pragma once

#include "lib/messages/views/painted_picture.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace quillo {

// A sender's round avatar inside a painted bubble, the look of UserAvatar:
// the picture when one loads, else the name's initials on its gradient, and
// a grey crossed-out person for a deleted account.
class PaintedAvatar {
public:
    PaintedAvatar(QString name, std::optional<QString> imageUrl, bool deleted, std::function<void()> onChange);
    ~PaintedAvatar();

    void paint(QPainter& painter, const QRectF& box) const;
    const QString& name() const { return name_; }
    bool isDeleted() const { return deleted_; }

private:
    QString name_;
    bool deleted_;
    std::unique_ptr<PaintedPicture> picture_;
};

}  // namespace quillo
