#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillo {

// The symbols of the account security pages, drawn as strokes fitted into a box.
enum class SecuritySymbol {
    Phone,    // a handset
    Globe,    // the web
    Monitor,  // a desktop screen on its stand
    Devices,  // a screen with a phone in front of it
    SignOut,  // an arrow leaving a door
    Bin,      // a waste bin
    Warning,  // an exclamation mark in a triangle
};

void drawSecuritySymbol(QPainter& painter, SecuritySymbol symbol, const QRectF& box, const QColor& color);

}  // namespace quillo
