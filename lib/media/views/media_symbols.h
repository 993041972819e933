#pragma once

#include "lib/app/file_kind.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace quillo {

// The line symbols of the attachment views and the camera, drawn into a box
// in one colour.
enum class MediaSymbol {
    Picture,
    Camera,
    Document,
    Gift,
    OppositeArrows,
    Close,
    FlashOff,
    FlashAuto,
    FlashOn,
    Flashlight,
    CameraSwitch,
    NoPhotography,
    VideoCameraOff,
    ErrorOutline,
};
void drawMediaSymbol(QPainter& painter, const QRectF& box, MediaSymbol symbol, const QColor& color);
// The icon of a file's kind (fileIconFor).
void drawFileIcon(QPainter& painter, const QRectF& box, FileIcon icon, const QColor& color);

}  // namespace quillo
