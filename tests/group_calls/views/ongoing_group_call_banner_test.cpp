// The ongoing group call banner and its avatar stack offscreen, the banner's
// ticker on the manual clock and its animations on the manual animation
// clock: the texts of both states in both languages with the count's plural,
// the running time and its bounds, the stack's places and badge, the ticker's
// restarts, the pulse, the 200 ms colour change, the busy button and the
// taps; renders of every state in both themes and languages.

#include "lib/group_calls/views/ongoing_group_call_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/calls/views/call_visuals.h"
#include "tests/support/screen_support.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// An empty name with deleted set gives the account that has nothing of its own to show; the
// deleted case of the stack test is built that way.
UserSummary person(const QString& id, const QString& name, bool deleted = false)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    fields.deleted = deleted;
    return UserSummary(fields);
}

// The ids run u0, u1 and so on and stay unique, while the names repeat after six: in a list of
// twelve, u6 is Ann again.
QList<UserSummary> people(int n)
{
    static const char* names[] = {"Ann", "Bob", "Carol", "Dan", "Erin", "Frank"};
    QList<UserSummary> list;
    for (int i = 0; i < n; ++i)
        list << person(QStringLiteral("u%1").arg(i), QString::fromLatin1(names[i % 6]));
    return list;
}

// A moment relative to the clock's present wall time: a negative offset lies in the past. The
// clock is read at the call, so the same offset gives a later moment once a test has advanced the
// clock.
QDateTime at(const ManualClock& clock, qint64 offsetSeconds)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
    // UTC keeps the moment free of the time zone of the machine that runs the tests.
    return QDateTime::fromMSecsSinceEpoch(ms + offsetSeconds * 1000, Qt::UTC);
}

// Holds the two clocks apart: the wall clock drives the running time and the ticker, the animation
// clock drives the pulse and the colour change. A test can therefore move one without the other.
class OngoingGroupCallBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setWallNow(std::chrono::milliseconds(1'767'225'600'000));  // 2026-01-01
        animation = std::make_shared<ManualAnimationClock>();
        setAppAnimationClock(animation);
        setLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    // The animation clock, the locale and the theme are shared by the whole process, so each is
    // put back here; otherwise one test's language or dark theme would reach the next.
    void TearDown() override
    {
        setAppAnimationClock(nullptr);
        appLocaleNotifier().setValue(std::nullopt);
        applyAppTheme(Brightness::Light);
    }
    static void setLanguage(const char* code)
    {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
        // Runs the events that are already queued, so widgets that react to the new language
        // through the event loop are up to date before a test reads them.
        QCoreApplication::processEvents();
    }
    // Without connectedAgo the call stays unconnected and connectedAt is left empty. With it the
    // value counts seconds back from now, so 252 means connected 252 s ago and a negative value
    // would lie ahead.
    ActiveCallSummary call(const char* type = "VIDEO", std::optional<qint64> connectedAgo = std::nullopt)
    {
        ActiveCallSummary summary;
        summary.id = QStringLiteral("call-1");
        summary.type = QString::fromLatin1(type);
        summary.status = QStringLiteral("ACTIVE");
        if (connectedAgo)
            summary.connectedAt = at(clock, -*connectedAgo);
        return summary;
    }
    OngoingGroupCallBannerConfig config(int participants, bool inCall = false, bool busy = false)
    {
        OngoingGroupCallBannerConfig c;
        // 252 s is 4 min 12 s, which is why the subtitles of a fresh banner read 04:12.
        c.call = call("VIDEO", 252);
        c.participants = people(participants);
        c.inCall = inCall;
        c.busy = busy;
        // The callback counts into the fixture, so taps adds up over every config a test sets,
        // also after setConfig replaces the earlier one.
        c.onTap = [this] { ++taps; };
        return c;
    }
    // The height depends on the width, as the title can wrap, so the banner is asked for its
    // height at 560 px before it is shown. The caller owns the banner.
    std::unique_ptr<OngoingGroupCallBanner> shown(OngoingGroupCallBannerConfig c)
    {
        auto banner = std::make_unique<OngoingGroupCallBanner>(std::move(c), &clock);
        banner->resize(560, banner->heightForWidth(560));
        banner->show();
        QCoreApplication::processEvents();
        return banner;
    }

    // Banners keep a pointer to this clock, so it has to outlive them. Those made inside a test
    // body are gone before the fixture's members are.
    ManualClock clock;
    std::shared_ptr<ManualAnimationClock> animation;
    int taps = 0;
};

TEST_F(OngoingGroupCallBannerTest, TheTitleAndButtonFollowTheStateInBothLanguages)
{
    struct Case {
        const char* language;
        const char* type;
        bool inCall;
        const char* title;
        const char* button;
    };
    // The type is matched without regard to case, and an empty type reads as a voice call. Once
    // the user is in the call the type no longer matters: both languages then have one title for
    // it.
    const Case cases[] = {
        {"en", "VIDEO", false, "Group video call", "Join"},    {"en", "AUDIO", false, "Group voice call", "Join"},
        {"en", "video", false, "Group video call", "Join"},    {"en", "", false, "Group voice call", "Join"},
        {"en", "VIDEO", true, "You're in the call", "Return"}, {"zh", "VIDEO", false, "群组视频通话", "加入"},
        {"zh", "AUDIO", false, "群组语音通话", "加入"},        {"zh", "AUDIO", true, "你正在通话中", "返回"},
    };
    for (const Case& c : cases) {
        setLanguage(c.language);
        OngoingGroupCallBannerConfig values = config(2, c.inCall);
        // Replaces the connected call of config() by one without a connected time, so only the
        // type and the state vary here.
        values.call = call(c.type);
        OngoingGroupCallBanner banner(values, &clock);
        EXPECT_EQ(banner.title(), QString::fromUtf8(c.title)) << c.language << c.type << c.inCall;
        EXPECT_EQ(banner.actionButton()->text(), QString::fromUtf8(c.button)) << c.language << c.type;
        EXPECT_EQ(banner.actionButton()->accessibleName(), QString::fromUtf8(c.button)) << "its label is its text";
    }
    // The language changes under a banner that is shown.
    setLanguage("en");
    auto banner = shown(config(1));
    setLanguage("zh");
    EXPECT_EQ(banner->title(), QString::fromUtf8("群组视频通话"));
    // Only the start is compared, because the running time follows the count.
    EXPECT_TRUE(banner->subtitleText().startsWith(QString::fromUtf8("1 位参与者")));
}

TEST_F(OngoingGroupCallBannerTest, TheSubtitleCountsByThePluralAndShowsTheRunningTime)
{
    const QDateTime now = at(clock, 0);
    struct Case {
        const char* language;
        qsizetype count;
        std::optional<qint64> connectedAgo;
        const char* text;
    };
    // The count picks the plural: in English only 1 takes the singular, 0 does not. Minutes never
    // roll over into hours, so 6000 s reads 100:00. A connected time 30 s ahead reads 00:00, and
    // 400,000 s stops at the upper bound.
    const Case cases[] = {
        {"en", 0, std::nullopt, "0 participants"},      {"en", 1, std::nullopt, "1 participant"},
        {"en", 2, std::nullopt, "2 participants"},      {"en", 3, 252, "3 participants · 04:12"},
        {"en", 1, 6000, "1 participant · 100:00"},      {"en", 2, -30, "2 participants · 00:00"},
        {"en", 2, 400'000, "2 participants · 5999:59"}, {"zh", 1, std::nullopt, "1 位参与者"},
        {"zh", 0, std::nullopt, "0 位参与者"},          {"zh", 5, 59, "5 位参与者 · 00:59"},
    };
    for (const Case& c : cases) {
        // The texts are passed in, so these cases do not depend on the app's locale or on a
        // banner.
        const AppLocalizations texts = QLatin1String(c.language) == QLatin1String("zh") ? AppLocalizations::chinese()
                                                                                        : AppLocalizations::english();
        std::optional<QDateTime> connectedAt;
        if (c.connectedAgo)
            connectedAt = now.addSecs(-*c.connectedAgo);
        EXPECT_EQ(OngoingGroupCallBanner::subtitle(c.count, connectedAt, now, texts), QString::fromUtf8(c.text))
            << c.language << " " << c.count;
    }
    // Part of a second does not count yet.
    EXPECT_EQ(OngoingGroupCallBanner::subtitle(1, now.addMSecs(-1999), now, AppLocalizations::english()),
              "1 participant · 00:01");
    // The upper bound is 359,999 s, which is 5999 * 60 + 59. One second more keeps the same text,
    // just as negative values stay at 00:00.
    const std::pair<qint64, const char*> times[] = {{-5, "00:00"},        {0, "00:00"},        {59, "00:59"},
                                                    {60, "01:00"},        {3599, "59:59"},     {3600, "60:00"},
                                                    {359'999, "5999:59"}, {360'000, "5999:59"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(OngoingGroupCallBanner::elapsedText(seconds), text) << seconds;
    // The figures keep their width while the time runs.
    const QFontMetrics metrics(appFont(12));
    // Every digit is measured against 0. With digits of unequal width the subtitle would shift
    // from second to second.
    for (const QChar digit : QStringLiteral("123456789"))
        EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0'))) << digit.toLatin1();
}

TEST_F(OngoingGroupCallBannerTest, TheStackShowsThreeFacesAndTheRestOnABadge)
{
    struct Case {
        int people;
        int avatars;
        std::optional<QString> badge;
        int width;
    };
    // Each place after the first adds 13 px to the 20 px of one ring. Three people take 2 * 13 +
    // 20 = 46 px. A fourth brings the badge, which takes a place of its own: 3 * 13 + 20 = 59 px.
    // From there the width stays and only the badge's number grows, as people minus three.
    const QList<Case> cases = {
        {0, 0, std::nullopt, 0},
        {1, 1, std::nullopt, 20},
        {3, 3, std::nullopt, 2 * 13 + 20},
        {4, 3, QStringLiteral("+1"), 3 * 13 + 20},
        {5, 3, QStringLiteral("+2"), 3 * 13 + 20},
        {12, 3, QStringLiteral("+9"), 3 * 13 + 20},
    };
    for (const Case& c : cases) {
        auto banner = shown(config(c.people));
        OngoingCallAvatarStack* stack = banner->avatarStack();
        EXPECT_EQ(stack->avatars().size(), c.avatars) << c.people;
        EXPECT_EQ(stack->badgeText(), c.badge) << c.people;
        EXPECT_EQ(OngoingCallAvatarStack::widthFor(c.people), c.width) << c.people;
        EXPECT_EQ(stack->sizeHint(), QSize(c.width, 22)) << c.people;
        for (int i = 0; i < stack->avatars().size(); ++i) {
            UserAvatar* face = stack->avatars().at(i);
            EXPECT_EQ(face->config().size, 16) << c.people;
            EXPECT_EQ(face->config().name, people(c.people).at(i)->displayName) << c.people << " " << i;
            // A 16 px face sits 2 px inside its 20 px ring, and (22 - 16) / 2 = 3 px below the top
            // of the stack. The three faces thus start at x = 2, 15 and 28.
            EXPECT_EQ(face->mapTo(stack, QPoint(0, 0)), QPoint(i * 13 + 2, 3)) << "20 px rings 13 px apart, inset 2";
        }
        EXPECT_EQ(stack->ringColor(), banner->shownColors().background) << "the rings take the banner's colour";
    }
    // A deleted account shows as such under its own name rule.
    OngoingGroupCallBannerConfig values = config(0);
    values.participants = {person("gone", QString(), true)};
    auto banner = shown(values);
    ASSERT_EQ(banner->avatarStack()->avatars().size(), 1);
    EXPECT_TRUE(banner->avatarStack()->avatars().first()->config().deleted);
    // The expected name comes from the app's own rule for this person, so the test holds whatever
    // wording that rule gives a deleted account.
    EXPECT_EQ(banner->avatarStack()->avatars().first()->config().name, userProfileName(values.participants.first()));
}

TEST_F(OngoingGroupCallBannerTest, TheTickerRunsOnTheClockOnlyForAConnectedCall)
{
    auto banner = shown(config(3));
    EXPECT_TRUE(banner->ticking());
    EXPECT_EQ(banner->subtitleText(), "3 participants · 04:12");
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(banner->subtitleText(), "3 participants · 04:13");
    // A single step over many ticks must end at the right time too: 253 + 48 = 301 s, or 05:01.
    clock.advance(std::chrono::seconds(48));
    EXPECT_EQ(banner->subtitleText(), "3 participants · 05:01");
    // The pulse runs on the animation clock and adds nothing to this count.
    EXPECT_EQ(clock.pendingCount(), 1) << "one timer at a time";

    // The same call again, or with other people, keeps the ticker.
    clock.advance(std::chrono::milliseconds(400));
    OngoingGroupCallBannerConfig same = config(2);
    // config() counts its 252 s back from the present time, which has moved since the banner was
    // made. Copying the banner's own value is what makes this the same connected time.
    same.call->connectedAt = banner->config().call->connectedAt;
    banner->setConfig(same);
    EXPECT_EQ(clock.nextDue(), std::chrono::milliseconds(600)) << "not restarted";
    EXPECT_EQ(banner->subtitleText(), "2 participants · 05:01");

    // Another connected time restarts it from now.
    OngoingGroupCallBannerConfig later = config(2);
    // The new time shows at once, without waiting for a tick, and the next tick is a whole second
    // away.
    later.call->connectedAt = at(clock, -10);
    banner->setConfig(later);
    EXPECT_EQ(banner->subtitleText(), "2 participants · 00:10");
    EXPECT_EQ(clock.nextDue(), std::chrono::milliseconds(1000));

    // A ringing call has no time and no ticker; the call's end stops it too.
    OngoingGroupCallBannerConfig ringing = config(0);
    ringing.call = call("AUDIO");
    banner->setConfig(ringing);
    EXPECT_FALSE(banner->ticking());
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_EQ(banner->subtitleText(), "0 participants");
    // Starts the ticker again, so that the empty config below has a running one to stop.
    banner->setConfig(config(1));
    EXPECT_TRUE(banner->ticking());
    banner->setConfig({});
    EXPECT_FALSE(banner->ticking());
    // Once more a running ticker, this time for the destructor: a timer left on the clock would
    // call into a banner that no longer exists.
    banner->setConfig(config(1));
    banner.reset();
    EXPECT_EQ(clock.pendingCount(), 0) << "the banner's end cancels its ticker";
}

TEST_F(OngoingGroupCallBannerTest, TheDotPulsesBackAndForthWhileShown)
{
    auto banner = shown(config(1));
    EXPECT_TRUE(banner->pulsing());
    EXPECT_DOUBLE_EQ(banner->dotOpacity(), 1.0);
    animation->advance(600);
    // Only the order of the values is checked, full, then lower, then lowest, so the shape of the
    // curve and the faintest opacity can change without touching this test.
    const double half = banner->dotOpacity();
    EXPECT_LT(half, 1.0);
    animation->advance(600);
    EXPECT_LT(banner->dotOpacity(), half) << "faintest after 1.2 s";
    animation->advance(1200);
    EXPECT_NEAR(banner->dotOpacity(), 1.0, 1e-9) << "and back";
    banner->hide();
    EXPECT_FALSE(banner->pulsing());
    banner->show();
    EXPECT_TRUE(banner->pulsing());
}

TEST_F(OngoingGroupCallBannerTest, TheColoursOfBothStatesChangeOver200Ms)
{
    auto banner = shown(config(3));
    const AppThemeColors& theme = themeColorsOf(banner.get());
    const OngoingGroupCallBanner::Colors out = banner->shownColors();
    EXPECT_EQ(out.tile, theme.primary);
    EXPECT_EQ(out.button, theme.primary);
    EXPECT_EQ(out.dot, kCallRed);
    EXPECT_NE(out.background, theme.pageBackground) << "a tint of the state";

    // No animation time passes between this call and the next check, so a jump to the new colours
    // would show there.
    banner->setConfig(config(3, true));
    EXPECT_EQ(banner->shownColors(), out) << "the change starts from the shown colours";
    animation->advance(100);
    const OngoingGroupCallBanner::Colors halfway = banner->shownColors();
    // Halfway the tile must differ from both ends, which proves that the colours blend instead of
    // switching at some point.
    EXPECT_NE(halfway.tile, out.tile);
    EXPECT_NE(halfway.tile, kCallGreen);
    animation->advance(100);
    const OngoingGroupCallBanner::Colors in = banner->shownColors();
    EXPECT_EQ(in, OngoingGroupCallBanner::colorsFor(true, banner.get()));
    EXPECT_EQ(in.tile, kCallGreen);
    EXPECT_EQ(in.dot, kCallGreen);
    EXPECT_NE(in.button, theme.primary) << "the button turns neutral";
    EXPECT_NE(in.background, out.background);

    // A change of theme takes the new colours at once.
    applyAppTheme(Brightness::Dark);
    EXPECT_EQ(banner->shownColors(), OngoingGroupCallBanner::colorsFor(true, banner.get()));
    EXPECT_NE(banner->shownColors().background, in.background);
}

TEST_F(OngoingGroupCallBannerTest, ATapAnywhereActsExceptWhileBusyOrWithoutACall)
{
    auto banner = shown(config(2));
    // The button lies within a banner that takes clicks itself, yet one click must count once.
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // QTest sends the click straight to the widget it is given and looks for no child under the
    // point, so this and the next click test the banner's own handling.
    QTest::mouseClick(banner.get(), Qt::LeftButton, {}, QPoint(120, 18));
    EXPECT_EQ(taps, 2) << "the title";
    QTest::mouseClick(banner.get(), Qt::LeftButton, {}, banner->avatarStack()->geometry().center());
    EXPECT_EQ(taps, 3) << "the avatars";

    // Busy: the spinner in place of the text, its label kept, no taps.
    banner->setConfig(config(2, false, true));
    EXPECT_TRUE(banner->spinner()->isVisible());
    EXPECT_EQ(banner->spinner()->size(), QSize(16, 16));
    // The spinner's geometry is in its parent's coordinates and rect() in the button's own, so the
    // comparison relies on the spinner being a child of the button.
    EXPECT_EQ(banner->spinner()->geometry().center(), banner->actionButton()->rect().center());
    EXPECT_EQ(banner->actionButton()->accessibleName(), "Join");
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    QTest::mouseClick(banner.get(), Qt::LeftButton, {}, QPoint(120, 18));
    EXPECT_EQ(taps, 3);
    // config() leaves busy off by default, so this ends the busy state and enters the call in one
    // step.
    banner->setConfig(config(2, true));
    EXPECT_FALSE(banner->spinner()->isVisible());
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    EXPECT_EQ(taps, 4) << "Return acts too";

    // Without a call the banner is an empty box.
    OngoingGroupCallBannerConfig none;
    // The callback is set on purpose: taps staying at 4 then shows that the missing call blocks
    // the tap, not a missing callback.
    none.onTap = [this] { ++taps; };
    banner->setConfig(none);
    EXPECT_EQ(banner->sizeHint().height(), 0);
    QTest::mouseClick(banner.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taps, 4);
}

TEST_F(OngoingGroupCallBannerTest, TheTitleTakesAtMostTwoLines)
{
    auto banner = shown(config(3));
    // The title is reached by its object name, so a new name in the banner has to be repeated
    // here.
    QWidget* title = banner->findChild<QWidget*>("ongoingGroupCallTitle");
    const int line = title->fontMetrics().lineSpacing();
    EXPECT_EQ(title->heightForWidth(400), line);
    EXPECT_EQ(title->heightForWidth(70), 2 * line) << "a narrow title wraps";
    EXPECT_EQ(title->heightForWidth(30), 2 * line) << "never beyond two lines";
    EXPECT_GT(banner->heightForWidth(240), banner->heightForWidth(560)) << "the banner grows with it";
    // At 240 px the title already has its two lines, so a narrower banner gains no more height.
    EXPECT_EQ(banner->heightForWidth(200), banner->heightForWidth(240));
}

TEST_F(OngoingGroupCallBannerTest, ScreenshotsOfEveryStateInBothThemesAndLanguages)
{
    struct Shot {
        const char* name;
        int people;
        bool inCall;
        bool busy;
        const char* type;
        bool connected;
    };
    // Each row gives four pictures, one for each pair of language and theme, with names such as
    // ongoing_group_call_banner_join_video_3_en_light.png.
    const Shot shots[] = {
        {"join_video_3", 3, false, false, "VIDEO", true}, {"join_voice_5", 5, false, false, "AUDIO", true},
        {"ringing_0", 0, false, false, "AUDIO", false},   {"in_call_3", 3, true, false, "VIDEO", true},
        {"busy_3", 3, false, true, "VIDEO", true},        {"in_call_busy_5", 5, true, true, "AUDIO", true},
    };
    for (const char* language : {"en", "zh"}) {
        for (const Brightness theme : {Brightness::Light, Brightness::Dark}) {
            setLanguage(language);
            applyAppTheme(theme);
            for (const Shot& shot : shots) {
                OngoingGroupCallBannerConfig values = config(shot.people, shot.inCall, shot.busy);
                // Replaces the call from config(), which is always a connected video call, so a
                // row can also show a voice call or one that is still ringing.
                values.call = call(shot.type, shot.connected ? std::optional<qint64>(252) : std::nullopt);
                auto banner = shown(values);
                // Each banner is new, so this puts every picture at the same point of the pulse,
                // 300 ms into its 1.2 s way down, and repeated runs show the same dot.
                animation->advance(300);
                const QString file =
                    QStringLiteral("%1/ongoing_group_call_banner_%2_%3_%4.png")
                        .arg(screenshotFolder(), QString::fromLatin1(shot.name), QString::fromLatin1(language),
                             theme == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
                // The check covers only that the picture was written; its content is not compared
                // with anything.
                EXPECT_TRUE(banner->grab().save(file)) << file.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace quillo::testing
