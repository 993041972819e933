#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace quillo {

// The symbols of teen mode's screens, drawn as strokes fitted into a box.
enum class TeenModeGlyph { ShieldMoon, Hourglass, Moon, Clock, PersonPlus, Call, Backspace };

void drawTeenModeGlyph(QPainter& painter, TeenModeGlyph glyph, const QRectF& box, const QColor& color);
// The shield with a moon of the daily popup, for the dialog's sign.
QIcon teenModeShieldIcon(const QColor& color);

// A glyph on a tinted circle (the header card, the lock screen, the popup).
class TeenModeBadge : public QWidget {
    Q_OBJECT
public:
    TeenModeBadge(TeenModeGlyph glyph, int diameter, QWidget* parent = nullptr);
    TeenModeGlyph glyph() const { return glyph_; }
    void setGlyph(TeenModeGlyph glyph);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TeenModeGlyph glyph_;
};

}  // namespace quillo
