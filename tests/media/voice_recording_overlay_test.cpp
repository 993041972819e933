// The voice recording overlay, offscreen: its parts stand where the layout
// puts them (the rows counted from the top by the layout function, the
// panel and the rings from the bottom), the paint follows them in both
// states, the texts in both languages, the cancel zone that grows once
// entered, the cancel button, and renders in both themes and languages.
#include "lib/media/views/voice_recording_overlay.h"
#include "lib/media/views/voice_recording_overlay_layout.h"
#include "tests/app/widgets/components/component_test_support.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::useLanguage;

QString artifactsFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    const QString folder = QDir(state).absoluteFilePath(QStringLiteral("../test-artifacts/media"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

// Within a couple of levels per channel (antialiasing, rounding of alpha).
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor(int(std::lround(top.red() * a + bottom.red() * (1 - a))),
                  int(std::lround(top.green() * a + bottom.green() * (1 - a))),
                  int(std::lround(top.blue() * a + bottom.blue() * (1 - a))));
}

// The chat screen the overlay lies over: a plain page in the theme's colour.
class VoiceRecordingOverlayTest : public testing::ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        screen = std::make_unique<QWidget>();
        screen->setObjectName(QStringLiteral("chatScreen"));
        screen->setAutoFillBackground(true);
        screen->resize(1280, 720);
        overlay = new VoiceRecordingOverlay(
            75s, false, [this] { ++cancels; }, screen.get());
        overlay->setGeometry(screen->rect());
        screen->show();
        drainEvents();
    }
    void TearDown() override
    {
        screen.reset();
        ComponentTest::TearDown();
    }
    // The screen with the overlay over it; the overlay fills it from its
    // top-left corner, so the overlay's coordinates are the picture's.
    QImage render()
    {
        drainEvents();
        return screen->grab().toImage();
    }
    // The page's own colour in the present theme.
    QColor page() const { return screen->palette().color(QPalette::Window); }
    QPointF globalCentreOfCancel() const { return overlay->mapToGlobal(overlay->parts().cancelButton.center()); }

    std::unique_ptr<QWidget> screen;
    VoiceRecordingOverlay* overlay = nullptr;
    int cancels = 0;
};

TEST_F(VoiceRecordingOverlayTest, ThePartsStandWhereTheLayoutPutsThem)
{
    struct Case {
        double height;
        bool armed;
        double timeTop;
        double cancelTop;
    };
    // The time's and the cancel button's rows, worked out by hand.
    const Case cases[] = {
        {600, false, 234, 440}, {200, false, 104, 310}, {900, false, 351, 616},  {900, true, 351, 610},
        {500, false, 195, 401}, {700, false, 273, 479}, {1000, false, 390, 716}, {800, true, 312, 518},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("H=%1 armed=%2").arg(c.height).arg(c.armed).toStdString());
        const double w = 1280;
        screen->resize(int(w), int(c.height));
        overlay->setGeometry(screen->rect());
        overlay->setCancelArmed(c.armed);
        drainEvents();
        const VoiceRecordingOverlayParts p = overlay->parts();
        const VoiceRecordingOverlayLayout layout = voiceRecordingOverlayLayout(c.armed, QSizeF(w, c.height));
        const double h = c.height;

        EXPECT_DOUBLE_EQ(p.time.top(), c.timeTop);
        EXPECT_DOUBLE_EQ(p.time.top(), layout.timeTop);
        EXPECT_DOUBLE_EQ(p.bubble.top(), c.timeTop + 42);
        EXPECT_EQ(p.bubble.size(), QSizeF(175, 70));
        EXPECT_DOUBLE_EQ(p.bubble.center().x(), w / 2);
        EXPECT_EQ(p.tail, QRectF((w - 18) / 2, c.timeTop + 112, 18, 12));
        EXPECT_DOUBLE_EQ(p.hint.top(), c.timeTop + 146);
        EXPECT_DOUBLE_EQ(p.hint.left(), 20);
        EXPECT_DOUBLE_EQ(p.hint.right(), w - 20);

        EXPECT_DOUBLE_EQ(p.cancelButton.top(), c.cancelTop);
        EXPECT_EQ(p.cancelButton, layout.cancelRect());
        EXPECT_DOUBLE_EQ(p.cancelButton.center().x(), 78) << "the centre stays put when armed";
        EXPECT_DOUBLE_EQ(p.cancelButton.width(), c.armed ? 72 : 60);
        EXPECT_DOUBLE_EQ(p.cancelIcon.width(), c.armed ? 30 : 24);
        EXPECT_EQ(p.cancelIcon.center(), p.cancelButton.center());
        EXPECT_DOUBLE_EQ(p.cancelLabel.top(), c.cancelTop + (c.armed ? 72 + 6 : 60 + 12));
        EXPECT_DOUBLE_EQ(p.cancelLabel.center().x(), 78);
        const auto* button = overlay->findChild<QAbstractButton*>(QStringLiteral("voiceRecordingCancel"));
        ASSERT_TRUE(button);
        EXPECT_EQ(QRectF(button->geometry()), p.cancelButton) << "the tap lands where the button is drawn";

        // The bottom rows count up from the overlay's bottom edge.
        EXPECT_EQ(p.bottomPanel, QRectF((w - 620) / 2, h + 476 - 620, 620, 620));
        const double rings = std::max(h - 796, 20.0);
        EXPECT_DOUBLE_EQ(h - p.outerRing.bottom(), rings);
        EXPECT_DOUBLE_EQ(h - p.innerRing.bottom(), rings + 14);
        EXPECT_DOUBLE_EQ(h - p.micButton.bottom(), rings + 28);
        EXPECT_DOUBLE_EQ(h - p.micIcon.bottom(), rings + 49);
        EXPECT_EQ(p.outerRing.size(), QSizeF(132, 132));
        EXPECT_EQ(p.innerRing.size(), QSizeF(104, 104));
        EXPECT_EQ(p.micButton.size(), QSizeF(76, 76));
        EXPECT_EQ(p.micIcon.size(), QSizeF(34, 34));
        for (const QRectF& ring : {p.outerRing, p.innerRing, p.micButton, p.micIcon})
            EXPECT_EQ(ring.center(), p.outerRing.center()) << "the rings are concentric";
        EXPECT_DOUBLE_EQ(h - p.bottomLabel.bottom(), std::max(h - 820, 18.0));
    }
}

TEST_F(VoiceRecordingOverlayTest, TheBubbleHoldsTwentyFixedBarsCentredInIt)
{
    const VoiceRecordingOverlayParts p = overlay->parts();
    const double expected[] = {8, 14, 22, 12, 28, 18, 10, 24, 16, 30, 12, 20, 26, 10, 18, 28, 14, 22, 9, 16};
    ASSERT_EQ(p.bars.size(), 20u);
    for (std::size_t i = 0; i < p.bars.size(); ++i) {
        EXPECT_DOUBLE_EQ(p.bars[i].height(), expected[i]) << i;
        EXPECT_DOUBLE_EQ(p.bars[i].width(), 3.5);
        EXPECT_DOUBLE_EQ(p.bars[i].center().y(), p.bubble.center().y());
        if (i > 0) {
            EXPECT_DOUBLE_EQ(p.bars[i].left() - p.bars[i - 1].right(), 3);
        }
    }
    EXPECT_DOUBLE_EQ(p.bars.front().left(), p.bubble.left() + 24);
    EXPECT_DOUBLE_EQ(p.bars.back().right(), p.bubble.right() - 24);
    // The bars do not follow the sound: a later time draws the same bars.
    overlay->setElapsed(600s);
    for (std::size_t i = 0; i < p.bars.size(); ++i)
        EXPECT_EQ(overlay->parts().bars[i], p.bars[i]);
}

TEST_F(VoiceRecordingOverlayTest, ThePaintFollowsThePartsInBothStates)
{
    for (const bool dark : {false, true}) {
        applyAppTheme(dark ? Brightness::Dark : Brightness::Light);
        for (const bool armed : {false, true}) {
            SCOPED_TRACE(QStringLiteral("dark=%1 armed=%2").arg(dark).arg(armed).toStdString());
            overlay->setCancelArmed(armed);
            const QImage image = render();
            const qreal ratio = image.devicePixelRatio();
            const auto at = [&](const QPointF& point) { return image.pixelColor((point * ratio).toPoint()); };
            const VoiceRecordingOverlayParts p = overlay->parts();
            const QColor bubble = armed ? QColor(250, 81, 81) : QColor(23, 126, 254);
            EXPECT_EQ(overlay->bubbleColor(), bubble);

            // The page shows through the dimming layer away from every part.
            const QColor dim = dark ? QColor(0, 0, 0, 153) : QColor(20, 24, 36, 128);
            EXPECT_EQ(overlay->dimColor(), dim);
            EXPECT_TRUE(near(at(QPointF(640, 40)), over(dim, page()))) << at(QPointF(640, 40)).name().toStdString();
            // The bubble's padding is its colour, the bars are white, and
            // the gap between two bars is the bubble's again.
            EXPECT_TRUE(near(at(QPointF(p.bubble.left() + 12, p.bubble.center().y())), bubble));
            EXPECT_TRUE(near(at(p.bars[9].center()), Qt::white));
            EXPECT_TRUE(near(at(QPointF(p.bars[9].right() + 1.5, p.bubble.center().y())), bubble));
            // The tail points down: its wide edge is at the bubble, its tip
            // below; tinted red while armed.
            const QColor tailTop = at(QPointF(p.tail.center().x(), p.tail.top() + 2));
            EXPECT_TRUE(near(tailTop, bubble, 12)) << tailTop.name().toStdString();
            EXPECT_TRUE(near(at(QPointF(p.tail.left() + 1, p.tail.bottom() - 1)), over(dim, page()), 12))
                << "beside the tip the dimmed page shows";
            // The time is drawn white in its row, and nothing above it.
            int whiteInTime = 0;
            int whiteAbove = 0;
            for (int x = 600; x < 680; ++x) {
                for (int y = int(p.time.top()); y < int(p.time.bottom()); ++y)
                    whiteInTime += near(at(QPointF(x, y)), Qt::white, 20) ? 1 : 0;
                for (int y = int(p.time.top()) - 30; y < int(p.time.top()) - 2; ++y)
                    whiteAbove += near(at(QPointF(x, y)), Qt::white, 20) ? 1 : 0;
            }
            EXPECT_GT(whiteInTime, 30);
            EXPECT_EQ(whiteAbove, 0);
            // The microphone button: its own blue, or the secondary colour armed.
            const QColor mic = at(QPointF(p.micButton.left() + 6, p.micButton.center().y()));
            const QColor micExpected = armed ? overlay->secondaryColor() : QColor(23, 126, 254);
            EXPECT_TRUE(near(mic, micExpected, 6)) << mic.name().toStdString();
            EXPECT_EQ(overlay->secondaryColor(), dark ? QColor(154, 163, 178) : QColor(91, 104, 130));
            // The armed cancel button is a white disc; the plain one lets the
            // dimmed page through.
            const QColor cancel = at(QPointF(p.cancelButton.left() + 8, p.cancelButton.center().y()));
            if (armed) {
                EXPECT_TRUE(near(cancel, Qt::white, 6)) << cancel.name().toStdString();
            } else {
                EXPECT_FALSE(near(cancel, Qt::white, 30)) << cancel.name().toStdString();
            }
        }
    }
}

TEST_F(VoiceRecordingOverlayTest, TextsInBothLanguagesAndStates)
{
    struct Case {
        const char* language;
        bool armed;
        const char* hint;
        const char* bottom;
        const char* cancel;
    };
    const Case cases[] = {
        {"en", false, "Release to send, drag to cancel", "Release to send", "Cancel"},
        {"en", true, "Release your finger to cancel", "Release to cancel", "Cancel"},
        {"zh", false, "松开发送，拖至取消", "松开 发送", "取消"},
        {"zh", true, "松开手指，取消发送", "松开 取消", "取消"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 armed=%2").arg(QString::fromUtf8(c.language)).arg(c.armed).toStdString());
        useLanguage(QString::fromUtf8(c.language));
        overlay->setCancelArmed(c.armed);
        drainEvents();
        EXPECT_EQ(overlay->hintText(), QString::fromUtf8(c.hint));
        EXPECT_EQ(overlay->bottomText(), QString::fromUtf8(c.bottom));
        EXPECT_EQ(overlay->cancelText(), QString::fromUtf8(c.cancel));
        const auto* button = overlay->findChild<QAbstractButton*>(QStringLiteral("voiceRecordingCancel"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(c.cancel));
    }
    // Minutes unpadded, seconds two digits.
    const std::pair<std::chrono::milliseconds, const char*> times[] = {
        {0ms, "0:00"}, {9'999ms, "0:09"}, {75s, "1:15"}, {600s, "10:00"}, {3'599s, "59:59"}};
    for (const auto& [elapsed, text] : times) {
        overlay->setElapsed(elapsed);
        EXPECT_EQ(overlay->timeText(), QString::fromLatin1(text));
    }
}

TEST_F(VoiceRecordingOverlayTest, TheCancelZoneIsTheButtonsCircleAndGrowsOnceEntered)
{
    // The overlay lies inside the screen at an offset: the zone is global.
    // At 900 px the bottom rule places the button, so the armed square keeps
    // the centre.
    screen->resize(1000, 1000);
    overlay->setGeometry(30, 50, 800, 900);
    drainEvents();
    const QPointF centre = globalCentreOfCancel();
    EXPECT_EQ(centre, overlay->mapToGlobal(QPointF(78, 646)));
    struct Case {
        bool armed;
        QPointF offset;
        bool inside;
    };
    const Case cases[] = {
        {false, {0, 0}, true},     {false, {30, 0}, true},    // exactly on the 60 px circle's edge
        {false, {0, -30}, true},                              // likewise, above
        {false, {30.5, 0}, false}, {false, {22, 22}, false},  // inside the square's corner, outside the circle
        {false, {33, 0}, false},   {true, {33, 0}, true},  // the armed circle is 72 px: leaving the 60 px one keeps it
        {true, {36, 0}, true},     {true, {36.5, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("armed=%1 offset=%2,%3").arg(c.armed).arg(c.offset.x()).arg(c.offset.y()).toStdString());
        overlay->setCancelArmed(c.armed);
        EXPECT_EQ(overlay->isInCancelZone(centre + c.offset), c.inside);
    }
    // Not laid out: no zone.
    VoiceRecordingOverlay unsized(0ms, false, nullptr);
    unsized.resize(0, 0);
    EXPECT_FALSE(unsized.isInCancelZone(QPointF(78, 500)));
    EXPECT_FALSE(overlay->isInCancelZone(QPointF(std::nan(""), 0)));
}

TEST_F(VoiceRecordingOverlayTest, TappingTheCancelButtonRunsItsAction)
{
    auto* button = overlay->findChild<QAbstractButton*>(QStringLiteral("voiceRecordingCancel"));
    ASSERT_TRUE(button);
    // Inside the square but outside the circle is no tap.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(cancels, 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(cancels, 1);
    // A tap on the overlay elsewhere does nothing.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(640, 100));
    EXPECT_EQ(cancels, 1);
}

TEST_F(VoiceRecordingOverlayTest, RendersInBothThemesAndLanguages)
{
    struct Look {
        Brightness brightness;
        const char* language;
        const char* suffix;
    };
    const Look looks[] = {{Brightness::Light, "en", "light_en"},
                          {Brightness::Dark, "en", "dark_en"},
                          {Brightness::Light, "zh", "light_zh"},
                          {Brightness::Dark, "zh", "dark_zh"}};
    overlay->setElapsed(75s);
    for (const Look& look : looks) {
        applyAppTheme(look.brightness);
        useLanguage(QString::fromUtf8(look.language));
        for (const bool armed : {false, true}) {
            overlay->setCancelArmed(armed);
            const QImage image = render();
            EXPECT_EQ(image.size(), QSize(1280, 720) * image.devicePixelRatio());
            const QString name = QStringLiteral("voice_recording_overlay_%1%2.png")
                                     .arg(QString::fromUtf8(look.suffix), armed ? QStringLiteral("_armed") : QString());
            EXPECT_TRUE(image.save(artifactsFolder() + QLatin1Char('/') + name));
        }
    }
}

}  // namespace
}  // namespace quillo
