// The group call's marks offscreen: the full badge's texts in both
// languages, the quality dot's colours and the placeholder hue; renders in
// both themes and languages.

#include "lib/group_calls/views/group_call_marks.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/calls/views/call_visuals.h"
#include "tests/support/screen_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Language and theme belong to the whole app rather than to a widget, so what one test sets would
// still hold for the next. The tests may therefore change either one freely, and the teardown puts
// both back.
class GroupCallMarksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        applyAppTheme(Brightness::Light);
    }
    static void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
    }
};

TEST_F(GroupCallMarksTest, TheFullBadgeCountsAgainstNineInBothLanguages)
{
    struct Case {
        const char* language;
        int count;
        const char* text;
    };
    // A count above the limit is printed as it is, not capped: ten people give 10/9.
    const Case cases[] = {
        {"en", 10, "Call full · 10/9"},
        {"en", 9, "Call full · 9/9"},
        {"zh", 10, "通话已满 · 10/9"},
    };
    for (const Case& c : cases) {
        setLanguage(c.language);
        // The badge is built after the language is set, so the case does not depend on a living
        // badge following a language change.
        GroupCallFullBadge badge(c.count);
        EXPECT_EQ(badge.text(), QString::fromUtf8(c.text)) << c.language << c.count;
        EXPECT_EQ(badge.sizeHint().height(), 28);
        // 20 + 14 + 4 makes 38, so a hint of 38 or less would leave no room for the text.
        EXPECT_GT(badge.sizeHint().width(), 20 + 14 + 4) << "padding, the mark and the text";
    }
    GroupCallFullBadge badge(9);
    const int narrow = badge.sizeHint().width();
    badge.setCount(10);
    EXPECT_GT(badge.sizeHint().width(), narrow) << "a longer count widens the pill";
}

TEST_F(GroupCallMarksTest, TheDotIsGreenAmberOrRedByTheQualitysLevel)
{
    struct Case {
        GroupConnectionQuality quality;
        QColor colour;
    };
    const Case cases[] = {
        {GroupConnectionQuality::excellent, kCallGreen},  {GroupConnectionQuality::good, kCallGreen},
        {GroupConnectionQuality::poor, kCallAmber},       {GroupConnectionQuality::reconnecting, kCallAmber},
        {GroupConnectionQuality::disconnected, kCallRed},
    };
    // One dot goes through all the cases, so setQuality has to change the painted colour as well
    // as the value colour() returns.
    ConnectionQualityDot dot(GroupConnectionQuality::excellent);
    EXPECT_EQ(dot.size(), QSize(8, 8));
    for (const Case& c : cases) {
        dot.setQuality(c.quality);
        EXPECT_EQ(dot.colour(), c.colour) << int(c.quality);
        const QImage image = dot.grab().toImage();
        // The centre is taken from the image's own size, which exceeds 8 by 8 on a scaled display.
        // It also lies away from the blended rim, so an exact match is possible.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), c.colour.rgb()) << int(c.quality);
    }
}

TEST_F(GroupCallMarksTest, ThePlaceholderHueIsFnv1aOfTheNameModulo360)
{
    // FNV-1a of "" is the offset basis 2166136261, of "a" 0xE40C292C.
    EXPECT_EQ(groupPlaceholderHue(QString()), int(2166136261u % 360u));
    // The remainder here is 340, and for the empty name 61. Both hashes lie above 2147483647, so
    // they must stay unsigned up to the modulo: as signed numbers they would be negative and could
    // give a negative hue.
    EXPECT_EQ(groupPlaceholderHue(QStringLiteral("a")), int(0xE40C292Cu % 360u));
    EXPECT_EQ(groupPlaceholderHue(QStringLiteral("Bob")), groupPlaceholderHue(QStringLiteral("Bob")))
        << "the same name, the same hue";
    EXPECT_NE(groupPlaceholderHue(QStringLiteral("Bob")), groupPlaceholderHue(QStringLiteral("Alice")));
    for (const QString& name : {QStringLiteral("张伟"), QStringLiteral("Dana"), QStringLiteral("x")}) {
        const int hue = groupPlaceholderHue(name);
        EXPECT_GE(hue, 0);
        EXPECT_LT(hue, 360);
    }
}

TEST_F(GroupCallMarksTest, RendersInBothThemesAndLanguages)
{
    for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
        applyAppTheme(theme);
        for (const char* language : {"en", "zh"}) {
            setLanguage(language);
            GroupCallFullBadge badge(10);
            // The badge sits in no layout, so it is given its preferred size before it is grabbed.
            badge.resize(badge.sizeHint());
            const QImage image = badge.grab().toImage();
            ASSERT_FALSE(image.isNull());
            const QString name = QStringLiteral("group_call_full_badge_%1_%2.png")
                                     .arg(theme == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark"),
                                          QString::fromLatin1(language));
            EXPECT_TRUE(image.save(screenshotFolder() + QStringLiteral("/") + name)) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace quillo::testing
