// The round labelled call control, offscreen: its looks by state and
// override, the shadow of a background of its own, the label's two lines,
// its size and the tap and selected state it announces.
#include "lib/calls/views/call_control_button.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

QColor pixelAt(const QImage& image, QPointF point)
{
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(QPoint(qRound(point.x() * scale), qRound(point.y() * scale)));
}

TEST(CallControlButtonTest, TheLooksFollowTheStateAndTheOverrides)
{
    struct Case {
        const char* name;
        bool active;
        std::optional<QColor> background;
        std::optional<QColor> iconColour;
        QColor fill;
        QColor icon;
    };
    const QColor red(0xFA, 0x51, 0x51);
    const Case cases[] = {
        {"active", true, std::nullopt, std::nullopt, Qt::white, QColor(0x14, 0x21, 0x3D)},
        {"inactive", false, std::nullopt, std::nullopt, QColor(255, 255, 255, 41), Qt::white},
        {"own background and icon colour", false, red, QColor(Qt::white), red, Qt::white},
        {"own background while active", true, red, std::nullopt, red, QColor(0x14, 0x21, 0x3D)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallControlButton::Fields fields;
        fields.icon = CallIcon::microphone;
        fields.label = QStringLiteral("Mute");
        fields.active = c.active;
        fields.background = c.background;
        fields.iconColour = c.iconColour;
        CallControlButton button(fields);
        EXPECT_EQ(button.fillColour(), c.fill);
        EXPECT_EQ(button.iconColour(), c.icon);
        EXPECT_EQ(button.isChecked(), c.active) << "announced as selected while active";
        EXPECT_EQ(button.accessibleName(), "Mute");
    }
}

TEST(CallControlButtonTest, ATapRunsTheActionAndLeavesTheStateToTheFields)
{
    int taps = 0;
    CallControlButton::Fields fields;
    fields.label = QStringLiteral("Speaker");
    fields.onTap = [&] { ++taps; };
    CallControlButton button(fields);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.circleRect().center().toPoint());
    // The label takes taps too.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, button.height() - 4));
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(button.isChecked()) << "a tap does not select it; the fields do";
}

TEST(CallControlButtonTest, SizesLabelAndShadow)
{
    CallControlButton::Fields plain;
    plain.label = QStringLiteral("Mute");
    CallControlButton small(plain);
    EXPECT_EQ(small.circleRect().size(), QSizeF(58, 58));
    EXPECT_EQ(small.labelLines(), QStringList{"Mute"});

    // The group call's end button: its own red, larger, lifted by 4.
    CallControlButton::Fields end;
    end.icon = CallIcon::callEnd;
    end.label = QStringLiteral("End");
    end.background = QColor(0xFA, 0x51, 0x51);
    end.iconColour = QColor(Qt::white);
    end.diameter = 66;
    end.iconSize = 30;
    end.offsetY = -4;
    CallControlButton big(end);
    EXPECT_EQ(big.circleRect().size(), QSizeF(66, 66));
    EXPECT_EQ(big.height(), small.height() + 8 + 4) << "the larger circle and the lift";
    // A lowered one keeps its room above the circle.
    end.offsetY = 6;
    CallControlButton lowered(end);
    EXPECT_EQ(lowered.circleRect().top(), 6);

    // A long label: two lines at most, the second one cut short.
    plain.label = QStringLiteral("Turn the camera off for everyone in this call now");
    CallControlButton longer(plain);
    const QStringList lines = longer.labelLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();

    // The shadow: the background's colour shows below the circle, none
    // without a background of its own.
    const auto below = [](CallControlButton& button) {
        button.resize(button.sizeHint());
        const QImage image = button.grab().toImage();
        const QRectF circle = button.circleRect();
        return pixelAt(image, QPointF(circle.center().x(), circle.bottom() + 3));
    };
    end.offsetY = 0;
    CallControlButton shadowed(end);
    const QColor shadow = below(shadowed);
    const QColor bare = below(small);
    EXPECT_NE(shadow, bare) << "no shadow without a background of its own";
    EXPECT_GT(shadow.red() - shadow.blue(), bare.red() - bare.blue()) << "in the red of the background";
}

}  // namespace
}  // namespace quillo
