#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillo {

// The symbols of the profile tab, drawn as strokes fitted into a box.
enum class ProfileTabSymbol {
    QrCode,
    Camera,
    Person,
    Bell,
    Lock,
    Shield,
    Palette,
    Globe,
    Info,
    LogOut,
    Chevron,
    Points
};

void drawProfileTabSymbol(QPainter& painter, ProfileTabSymbol symbol, const QRectF& box, const QColor& color);

}  // namespace quillo
