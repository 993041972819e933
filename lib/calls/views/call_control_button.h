#pragma once

#include "lib/calls/views/call_visuals.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace quillo {

// The round labelled control of the call pages (the group call's control bar
// is made of them): a circle with its symbol and the label under it. Active,
// it is a white circle with a dark navy symbol; inactive, a translucent white
// one with a white symbol; a background of its own replaces the state's
// colour and casts a shadow in that colour. The whole column takes taps; it
// announces its label and, while active, that it is selected.
class CallControlButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Fields {
        CallIcon icon = CallIcon::microphone;
        QString label;
        bool active = false;
        std::function<void()> onTap;
        std::optional<QColor> background;
        std::optional<QColor> iconColour;
        int diameter = 58;
        int iconSize = 24;
        int offsetY = 0;
    };

    static constexpr int kLabelGap = 8;
    static constexpr int kShadowOffset = 8;
    static constexpr int kShadowBlur = 20;
    inline static const QColor kActiveIcon{0x14, 0x21, 0x3D};

    explicit CallControlButton(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    // The circle's fill and the symbol's colour as painted.
    QColor fillColour() const;
    QColor iconColour() const;
    // The circle within the control.
    QRectF circleRect() const;
    // The label as laid out: at most two lines, the last one elided.
    QStringList labelLines() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A tap runs the action; the selected state follows the fields only.
    void nextCheckState() override {}

private:
    // The column's width: the circle and its shadow, at least 76.
    int columnWidth() const { return std::max(fields_.diameter + kShadowBlur, 76); }

    Fields fields_;
};

}  // namespace quillo
