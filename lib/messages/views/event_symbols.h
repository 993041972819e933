#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace quillo {

// The symbols of the event rows, the call records, the wallet cards and the
// file cards that the shared symbol sets lack, fitted into a box in one colour.
enum class EventSymbol {
    Handset,     // a voice call
    HangUp,      // a voice call that did not happen
    DownArrow,   // download
    SwapArrows,  // points
};
void drawEventSymbol(QPainter& painter, const QRectF& box, EventSymbol symbol, const QColor& color);

// The red packet's envelope: a rounded body, a flap across its top 14 px
// and a small gold seal; pale once the packet is done.
void drawRedPacketEmblem(QPainter& painter, const QRectF& box, bool done);

// The text broken into at most `maxLines` lines of the width, the last one
// cut with an ellipsis when more would follow.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace quillo
