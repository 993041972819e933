#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillo {

// The line symbols of the chat screen's bars, banners and buttons, drawn to
// fit a square box.
enum class ChatSymbol { Back, Phone, VideoCamera, MoreVertical, Close, Clear, ChevronDown, Warning, Lock, PersonAdd };

void drawChatSymbol(QPainter& painter, ChatSymbol symbol, const QRectF& box, const QColor& color);

// A flat round button showing one symbol: at least 40 × 40 (or the given
// size), the symbol at `symbolSize`, drawn at the button's opacity, greyed
// when disabled.
class ChatSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    ChatSymbolButton(ChatSymbol symbol, int symbolSize, QWidget* parent = nullptr);

    ChatSymbol symbol() const { return symbol_; }
    // None: the palette's text colour.
    void setColor(QColor color);
    void setSymbolOpacity(qreal opacity);
    qreal symbolOpacity() const { return opacity_; }
    void setMinimumTapSize(QSize size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatSymbol symbol_;
    int symbolSize_;
    QColor color_;
    qreal opacity_ = 1.0;
    QSize tapSize_{40, 40};
};

}  // namespace quillo
