#pragma once

#include "lib/messages/views/painted_part.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace quillo {

// The line symbols the message parts draw themselves, fitted into a box in
// one colour.
enum class MessageSymbol {
    Clock,          // sending
    Check,          // sent, delivered
    DoubleCheck,    // seen
    ErrorOutline,   // failed
    Pencil,         // edited
    Exclamation,    // the failed-send badge's mark
    Refresh,        // resend
    Delete,         // delete
    ImageOutline,   // quoted images and anything without its own icon
    SmileyOutline,  // quoted stickers
    GifBadge,       // quoted GIFs
    VideoCamera,    // quoted videos
    Microphone,     // quoted voice messages
};
void drawMessageSymbol(QPainter& painter, const QRectF& box, MessageSymbol symbol, const QColor& color);

// The app's text font at a pixel size and weight.
QFont messageFont(qreal pixelSize, int weight = QFont::Normal);

// Shared colours of the parts.
inline const QColor kMessageAccent = QColor(0x17, 0x7E, 0xFE);
inline const QColor kMessageErrorRed = QColor(0xE5, 0x39, 0x35);
// The footer's time, edited mark and send-state colour.
QColor footerColor(const PartContext& context);

}  // namespace quillo
