#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QPainter;

namespace quillo {

// A top bar's square icon button: a round highlight while it is hovered or
// pressed, under an icon the page draws in the bar's text colour.
class RoundIconButton : public QAbstractButton {
public:
    using IconPainter = std::function<void(QPainter& painter, const QColor& color)>;

    RoundIconButton(int size, IconPainter icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconPainter icon_;
};

}  // namespace quillo
