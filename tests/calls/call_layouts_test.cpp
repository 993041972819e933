// The shared call visuals and the voice and video call layouts, offscreen:
// the pulse rings, the backdrop's veil, the round button's tap area, the
// voice status table, the video layout's sides and tile, the controls'
// highlights, a live theme switch, and screenshots of every state of both
// tables and of the already-on-a-call notice in both themes and languages.
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/toast_overlay.h"
#include "lib/base/app_state.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/media/media_stream.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/views/video_call_layout.h"
#include "lib/calls/views/voice_call_layout.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QBuffer>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using Quality = CallConnectionQuality;

// Sets the app-wide locale, so widgets already on screen are affected as well as later ones. A
// test that changes it mid-way hands back English itself or leaves that to TearDown.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// The English strings whatever the current app language is, for calling the text functions
// directly, without a widget.
AppLocalizations english()
{
    return AppLocalizations::english();
}

// The theme part of a screenshot's file name, so light and dark pictures don't overwrite each
// other.
QString themeName(Brightness brightness)
{
    return brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The other party in the calls. Without an argument the avatar URL is empty, which the layouts
// treat as having no picture.
UserSummary peer(const QString& avatarUrl = {})
{
    UserSummary::Fields fields;
    fields.id = QStringLiteral("u-bob");
    fields.displayName = QStringLiteral("Bob Stone");
    fields.avatarUrl = avatarUrl;
    return UserSummary(fields);
}

// A picture left red, right blue, as a camera would send it.
QImage splitFrame()
{
    QImage frame(160, 120, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so all of it is painted red first; the loop then turns
    // columns 80 to 159 blue.
    frame.fill(Qt::red);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = frame.width() / 2; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(0, 0, 255));
    return frame;
}

// A renderer showing a video track with the split picture.
struct VideoSide {
    // Wires track, stream and renderer together by hand, so a picture is there without a camera or
    // a connection.
    VideoSide()
    {
        auto stream = std::make_shared<MediaStream>(QStringLiteral("s"));
        track = std::make_shared<MediaTrack>(QStringLiteral("v"), QStringLiteral("video"));
        stream->addTrack(track);
        track->pushFrame(splitFrame());
        renderer.setStream(stream);
    }
    MediaTrackPtr track;
    // The call args take this renderer's address, so a VideoSide has to stay in place while a
    // screen built from it is in use. Declared after the track, it is destroyed before it.
    VideoRenderer renderer;
};

// A picture as a data URL: the avatar the pages load.
QString greenPicture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    // One flat colour, so blurring leaves the middle unchanged and a test can work out the
    // expected pixel from these values.
    image.fill(QColor(0x20, 0xC0, 0x40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Gives each test the same start, English and the light theme, and owns the one widget being
// shown. Language and theme are global to the process, so they are set back afterwards too.
class CallLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    // Runs before the fixture's members are destroyed, so the last shown widget is still alive
    // while language and theme change.
    void TearDown() override
    {
        useLanguage("en");
        applyAppTheme(Brightness::Light);
    }
    // Shows the widget alone at the size of a phone call page.
    template <typename W> W* show(W* widget, QSize size = QSize(390, 780))
    {
        // Takes ownership and deletes the widget shown before. A pointer returned by an earlier
        // show() is therefore dead after the next one, and checks on the old widget have to come
        // first.
        holder.reset(widget);
        widget->resize(size);
        widget->show();
        // Lets the show, resize and layout events run, so that callers can grab or click the
        // widget straight away.
        QCoreApplication::processEvents();
        return widget;
    }
    std::unique_ptr<QWidget> holder;
};

TEST_F(CallLayoutsTest, ThePulseRingsAndTheBackdropsVeil)
{
    // Expected rings at both ends of the pulse: from t = 0 to t = 1 the diameters grow (190 to
    // 240, 150 to 190) while the opacities fall.
    struct Ring {
        qreal t, outer, outerOpacity, inner, innerOpacity;
    };
    for (const Ring& r : {Ring{0, 190, 0.10, 150, 0.18}, Ring{1, 240, 0.02, 190, 0.04}}) {
        const PulseRings rings = pulseRingsAt(r.t);
        EXPECT_DOUBLE_EQ(rings.outerDiameter, r.outer);
        EXPECT_NEAR(rings.outerOpacity, r.outerOpacity, 1e-9);
        EXPECT_DOUBLE_EQ(rings.innerDiameter, r.inner);
        EXPECT_NEAR(rings.innerOpacity, r.innerOpacity, 1e-9);
    }
    // The rings as drawn: at t = 0 the inner ring's white shows beside the
    // avatar, stronger than the outer one's.
    auto* avatar = show(new PulsingCallAvatar({QStringLiteral("Bob"), QString(), false, true}), QSize(240, 240));
    // Fixes the pulse at its start, because the sample points below depend on the ring sizes
    // there.
    avatar->setPulse(0);
    const QImage drawn = avatar->grab().toImage();
    // The centre is at 120 and the inner ring's radius is 150 / 2 = 75, so 70 px to the left is
    // still inside it. The sample at 90 px lies past 75 but within the outer radius of 95, so only
    // the outer ring covers it.
    const int inner = qRed(drawn.pixel(120 - 70, 120));
    const int outer = qRed(drawn.pixel(120 - 90, 120));
    EXPECT_GT(inner, outer);

    // No picture: the gradient alone, without the veil.
    auto* plain = show(new CallBackdrop());
    EXPECT_FALSE(plain->showsVeil());
    const QGradientStops stops = callGradientStops(plain);
    // Row 0 in the middle of the 390 px width, where the first gradient stop should show. The
    // tolerance of 2 leaves room for rounding.
    const QColor top = plain->grab().toImage().pixelColor(195, 0);
    EXPECT_NEAR(top.red(), stops.first().second.red(), 2);
    EXPECT_NEAR(top.blue(), stops.first().second.blue(), 2);

    // A picture: blurred off the UI thread, under the veil (green at 55 %).
    auto* pictured = show(new CallBackdrop(greenPicture()));
    EXPECT_TRUE(pictured->showsVeil());
    // The blurred picture arrives later from another thread, so the test waits for it; grabbing at
    // once could catch the backdrop without it. The events processed next let the repaint happen.
    ASSERT_TRUE(testing::waitUntil([&] { return !pictured->blurred().isNull(); }));
    QCoreApplication::processEvents();
    const QColor middle = pictured->grab().toImage().pixelColor(195, 390);
    // 0xC0 is 192, and 55 % of it gives 105; red goes from 32 to 17 in the same way. The margin of
    // 8 covers rounding in scaling, blurring and blending.
    EXPECT_NEAR(middle.green(), int(0xC0 * 0.55), 8);
    EXPECT_NEAR(middle.red(), int(0x20 * 0.55), 8);
}

TEST_F(CallLayoutsTest, OnlyTheRoundButtonsCircleTakesTaps)
{
    int taps = 0;
    auto* button = show(
        new RoundCallButton(CallIcon::callEnd, QStringLiteral("Decline"), kCallRed, Qt::white, [&taps] { ++taps; }),
        QSize(120, 120));
    // The click goes straight to the caption widget, and the count must stay at 0. The same click
    // on the circle then proves that the callback is connected.
    QTest::mouseClick(button->caption(), Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(button->circle(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->circle()->size(), QSize(72, 72));
}

// One row of the voice status table: the args, and the texts expected from them both in the status
// functions and on the screen.
struct VoiceCase {
    const char* name;
    VoiceCallScreenArgs args;
    const char* line;
    const char* badge;  // empty: none
    // Empty when no quality is to be shown, as in the rows where the call is over.
    const char* qualityText;
};

// Starts from a peer name and a duration that all rows share, then applies the row's change, so a
// row spells out only what matters to it.
VoiceCallScreenArgs voiceArgs(std::function<void(VoiceCallScreenArgs&)> change)
{
    VoiceCallScreenArgs args;
    args.displayName = QStringLiteral("Bob Stone");
    args.durationText = QStringLiteral("03:07");
    change(args);
    return args;
}

// Several rows set two conditions at once to pin down which one wins: over beats missing audio,
// ongoing beats connecting, and a poor signal at 12 s of ringing gives its own badge instead of
// "No answer yet". The last two rows fix the limit between 8 s and 9 s. Tests pick rows by index,
// so a new row belongs at the end, or those indices must be updated.
std::vector<VoiceCase> voiceCases()
{
    return {
        {"over, declined", voiceArgs([](auto& a) { a.over = true, a.endReasonLine = QStringLiteral("User declined"); }),
         "User declined", "", ""},
        {"over", voiceArgs([](auto& a) { a.over = true, a.audioUnavailable = true; }), "Call Ended", "", ""},
        {"no audio", voiceArgs([](auto& a) { a.audioUnavailable = true, a.ongoing = true; }), "Couldn't connect audio",
         "Couldn't connect audio", "Excellent"},
        {"connecting", voiceArgs([](auto& a) { a.connecting = true, a.quality = Quality::poor; }), "Connecting…", "",
         "Poor"},
        {"ringing, poor", voiceArgs([](auto& a) { a.quality = Quality::poor, a.ringSeconds = 12; }), "Calling…",
         "Poor signal — audio may cut out", "Poor"},
        {"ongoing, disconnected", voiceArgs([](auto& a) { a.ongoing = true, a.quality = Quality::disconnected; }),
         "Reconnecting…", "Reconnecting…", "Disconnected"},
        {"ongoing, excellent", voiceArgs([](auto& a) { a.ongoing = true, a.connecting = true; }), "03:07",
         "Excellent connection", "Excellent"},
        {"ongoing, good", voiceArgs([](auto& a) { a.ongoing = true, a.quality = Quality::good; }), "03:07",
         "Excellent connection", "Good"},
        {"ringing 8 s", voiceArgs([](auto& a) { a.ringSeconds = 8; }), "Calling…", "", "Excellent"},
        {"ringing 9 s", voiceArgs([](auto& a) { a.ringSeconds = 9; }), "Ringing…", "No answer yet", "Excellent"},
    };
}

TEST_F(CallLayoutsTest, TheVoiceStatusLineFollowsTheFirstRuleThatApplies)
{
    for (const VoiceCase& c : voiceCases()) {
        SCOPED_TRACE(c.name);
        // Each row is checked twice, first through the plain functions and then on a built screen,
        // so a failure shows whether the rule or the widget is off.
        const VoiceCallStatusLine status = voiceCallStatusLine(c.args, english());
        EXPECT_EQ(status.line, QString::fromUtf8(c.line));
        // A missing badge becomes a null QString, which Qt treats as equal to an empty one, so
        // rows without a badge need no branch of their own.
        EXPECT_EQ(status.badge ? status.badge->text : QString(), QString::fromUtf8(c.badge));
        const std::optional<CallQualityLook> quality = callQualityLook(c.args.quality, c.args.over, english());
        EXPECT_EQ(quality ? quality->text : QString(), QString::fromUtf8(c.qualityText));

        auto* screen = show(new VoiceCallScreen(c.args));
        EXPECT_EQ(screen->statusLabel()->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(screen->badge() ? screen->badge()->badge().text : QString(), QString::fromUtf8(c.badge));
    }
    // The tints: the warning red, poor amber, excellent green, no answer white.
    const auto tone = [](const VoiceCallScreenArgs& args) { return voiceCallStatusLine(args, english()).badge->tone; };
    EXPECT_EQ(tone(voiceCases()[2].args), CallTone::red);
    EXPECT_EQ(tone(voiceCases()[4].args), CallTone::amber);
    EXPECT_EQ(tone(voiceCases()[6].args), CallTone::green);
    EXPECT_EQ(tone(voiceCases()[9].args), CallTone::white);

    // The screen is built in Chinese and then kept while the language goes back to English. Its
    // label must change by itself, without being rebuilt.
    useLanguage("zh");
    auto* screen = show(new VoiceCallScreen(voiceCases()[9].args));
    EXPECT_EQ(screen->statusLabel()->text(), QStringLiteral("正在呼叫…"));
    EXPECT_EQ(screen->badge()->badge().text, QStringLiteral("暂未接听"));
    useLanguage("en");
    EXPECT_EQ(screen->statusLabel()->text(), QStringLiteral("Ringing…")) << "follows the language";
}

TEST_F(CallLayoutsTest, TheVideoLayoutShowsItsSidesByTheTable)
{
    VideoSide remote;
    VideoSide local;
    const QString picture = greenPicture();
    // One row of the video table: a change to the common args, then what the main area and the
    // small tile must show. The rows cover who is in the main area, whose camera is off, and what
    // stands in for a missing picture.
    struct Case {
        const char* name;
        std::function<void(VideoCallScreenArgs&)> change;
        VideoMainLook main;
        // Expected true in the swapped rows, where the user's own side fills the main area. It
        // stays true in the last row although the own camera is off and an avatar is shown.
        bool mirrored;
        InsetVideoTile::Look tile;
        // Names the side in the tile, which is the one not in the main area: "Me" normally, the
        // peer's name once swapped.
        const char* tileLabel;
    };
    const Case cases[] = {
        {"remote camera off, with a picture", [&](auto& a) { a.peer = peer(picture), a.remoteVideoEnabled = false; },
         VideoMainLook::peerAvatar, false, InsetVideoTile::Look::video, "Me"},
        {"remote camera off, no picture", [](auto& a) { a.remoteVideoEnabled = false; }, VideoMainLook::gradient, false,
         InsetVideoTile::Look::video, "Me"},
        {"both cameras on", [](auto&) {}, VideoMainLook::video, false, InsetVideoTile::Look::video, "Me"},
        {"swapped, front camera", [](auto& a) { a.mainVideoSwapped = true; }, VideoMainLook::video, true,
         InsetVideoTile::Look::video, "Bob Stone"},
        {"swapped, peer camera off",
         [&](auto& a) { a.mainVideoSwapped = true, a.remoteVideoEnabled = false, a.peer = peer(picture); },
         VideoMainLook::video, true, InsetVideoTile::Look::avatarImage, "Bob Stone"},
        {"local renderer not ready", [](auto& a) { a.localRenderer = nullptr; }, VideoMainLook::video, false,
         InsetVideoTile::Look::personIcon, "Me"},
        {"own camera off", [](auto& a) { a.cameraOn = false; }, VideoMainLook::video, false,
         InsetVideoTile::Look::initials, "Me"},
        {"swapped, own camera off", [](auto& a) { a.mainVideoSwapped = true, a.cameraOn = false; },
         VideoMainLook::meAvatar, true, InsetVideoTile::Look::video, "Bob Stone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoCallScreenArgs args;
        // The common start is both cameras on, both renderers present and a peer without a
        // picture. It has to be set before the row's change, which overrides parts of it.
        args.peer = peer();
        args.remoteRenderer = &remote.renderer;
        args.localRenderer = &local.renderer;
        args.remoteVideoEnabled = true;
        args.cameraOn = true;
        c.change(args);
        auto* screen = show(new VideoCallScreen(args));
        EXPECT_EQ(screen->mainLook(), c.main);
        EXPECT_EQ(videoMainMirrored(args), c.mirrored);
        EXPECT_EQ(screen->tile()->look(), c.tile);
        EXPECT_EQ(screen->tile()->args().label, QString::fromUtf8(c.tileLabel));
        // Only a video look has the split picture to sample; avatars and gradients have no left
        // and right to compare. At x = 20 of 390 the sample is well inside the left half, so blue
        // there means the picture was flipped.
        if (c.main == VideoMainLook::video) {
            // The split picture: red on the left unless mirrored.
            const QColor left = screen->grab().toImage().pixelColor(20, 390);
            EXPECT_EQ(left.blue() > left.red(), c.mirrored);
        }
    }
}

TEST_F(CallLayoutsTest, TheVideoStatusLineAndTheMuteHighlightsOfBothLayouts)
{
    // One row of the video status line. The running row has connecting set as well, to show that
    // the duration wins over "Connecting…"; the two rows that are over differ only in having a
    // reason.
    struct Case {
        const char* name;
        bool ongoing, connecting, over;
        std::optional<QString> reason;
        const char* line;
    };
    const Case cases[] = {
        {"calling", false, false, false, std::nullopt, "Calling…"},
        {"connecting", false, true, false, std::nullopt, "Connecting…"},
        {"running", true, true, false, std::nullopt, "01:05"},
        {"declined", false, false, true, QStringLiteral("User declined"), "User declined"},
        {"ended", false, false, true, std::nullopt, "Call Ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoCallScreenArgs args;
        args.peer = peer();
        args.durationText = QStringLiteral("01:05");
        args.ongoing = c.ongoing;
        args.connecting = c.connecting;
        args.over = c.over;
        args.endReasonLine = c.reason;
        auto* screen = show(new VideoCallScreen(args));
        EXPECT_EQ(screen->statusLabel()->text(), QString::fromUtf8(c.line));
    }

    // The two layouts highlight mute in opposite ways. With muted false the video button is
    // highlighted and the voice button isn't; with muted true it is the reverse.
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "microphone on");
        VideoCallScreenArgs args;
        args.peer = peer();
        args.muted = muted;
        int mutes = 0;
        args.onMute = [&mutes] { ++mutes; };
        auto* video = show(new VideoCallScreen(args));
        EXPECT_EQ(video->controls()->muteButton()->config().highlighted, !muted) << "video: while the mic is on";
        // Has to come before the voice controls are shown, since show() deletes the video screen.
        QTest::mouseClick(video->controls()->muteButton(), Qt::LeftButton);
        EXPECT_EQ(mutes, 1);

        auto* voice = show(new VoiceCallControls([] {}));
        // Starts empty, so a click that never reaches the callback can't pass for a request of
        // false.
        std::optional<bool> asked;
        voice->setActions([&asked](bool wanted) { asked = wanted; }, [] {});
        voice->setState(muted, false);
        EXPECT_EQ(voice->muteButton()->config().highlighted, muted) << "voice: while muted";
        // The name read out to assistive tools stays the same in both states; only the highlight
        // changes.
        EXPECT_EQ(voice->muteButton()->accessibleName(), QStringLiteral("Mute"));
        QTest::mouseClick(voice->muteButton(), Qt::LeftButton);
        // The voice callback receives the wanted state, not a bare toggle: a click while muted
        // asks for false. The video callback above takes no argument, so there the calls are
        // counted.
        EXPECT_EQ(asked, std::optional<bool>(!muted));
    }
}

TEST_F(CallLayoutsTest, TheVisualsFollowALiveThemeSwitch)
{
    // The same backdrop is kept across the switch, so the new colours can only come from the
    // widget following the theme.
    auto* backdrop = show(new CallBackdrop());
    const QColor lightTop = backdrop->grab().toImage().pixelColor(195, 0);
    applyAppTheme(Brightness::Dark);
    QCoreApplication::processEvents();
    const QColor darkTop = backdrop->grab().toImage().pixelColor(195, 0);
    EXPECT_NE(lightTop, darkTop);
    // Reads the stops again after the switch, so the top pixel is compared with the dark gradient.
    // Merely differing from the light one would not be enough.
    EXPECT_NEAR(darkTop.red(), callGradientStops(backdrop).first().second.red(), 2);

    // The accent rings of the plain avatar take the new theme's blue.
    applyAppTheme(Brightness::Light);
    // The last field is false here, which gives rings in the accent colour; the earlier test
    // passes true and gets white ones.
    auto* avatar = show(new PulsingCallAvatar({QStringLiteral("Bob"), QString(), false, false}), QSize(240, 240));
    // 72 px from the centre is inside the inner ring, whose radius is 75 at the start of the pulse
    // and 95 at its end.
    const QColor lightRing = avatar->grab().toImage().pixelColor(120 - 72, 120);
    applyAppTheme(Brightness::Dark);
    QCoreApplication::processEvents();
    const QColor darkRing = avatar->grab().toImage().pixelColor(120 - 72, 120);
    // A default QColor is invalid, so with a valid primary colour the right side is false and the
    // two samples must differ.
    EXPECT_EQ(lightRing == darkRing, themeColorsOf(avatar).primary == QColor()) << "repainted in the new theme";
}

// Goes through both themes and both languages. Each of the four passes saves 10 voice pages, 7
// video screens and 1 notice, 72 pictures in all, with theme and language in the file names.
TEST_F(CallLayoutsTest, Screenshots)
{
    const QString folder = testing::screenshotFolder();
    VideoSide remote;
    VideoSide local;
    // ASSERT_TRUE returns only from this lambda, so a failed save is reported and the remaining
    // pictures are still taken.
    const auto save = [&](QWidget* widget, const QString& name) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    };
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the widgets are built, so each one starts out in
            // the right state.
            applyAppTheme(brightness);
            useLanguage(language);
            const QString suffix = themeName(brightness) + QLatin1Char('_') + QString::fromLatin1(language);
            int index = 0;
            for (const VoiceCase& c : voiceCases()) {
                auto* page = new QWidget();
                // Created first, so it lies beneath its siblings: Qt stacks later children on top.
                // The page owns them all and takes them along when the next show() deletes it.
                auto* backdrop = new CallBackdrop(QString(), std::nullopt, page);
                backdrop->setGeometry(0, 0, 390, 780);
                auto* top = new VoiceCallTopBar([] {}, page);
                top->setGeometry(8, 26, 374, 44);
                top->setState(c.args.quality, c.args.over);
                auto* body = new VoiceCallScreen(c.args, page);
                body->setGeometry(0, 80, 390, 520);
                auto* controls = new VoiceCallControls([] {}, page);
                // Varies the two flags over the rows: index 0 sets both, 1 neither, 2 only the
                // first and 3 only the second.
                controls->setState(index % 2 == 0, index % 3 == 0);
                controls->setGeometry(0, 600, 390, 180);
                show(page);
                // The number in the file name is the row's place in the table, so reordering the
                // rows renames the pictures. It is raised only here, after the flags above have
                // used it.
                save(page, QStringLiteral("voice_call_%1_%2").arg(index++).arg(suffix));
            }
            // A video state to photograph, given as a change to the args of a call with both
            // cameras on.
            struct VideoState {
                const char* name;
                std::function<void(VideoCallScreenArgs&)> change;
            };
            const VideoState states[] = {
                {"calling", [](auto& a) { a.remoteRenderer = nullptr; }},
                {"connecting", [](auto& a) { a.connecting = true, a.remoteVideoEnabled = false; }},
                {"running", [](auto& a) { a.ongoing = true; }},
                {"swapped", [](auto& a) { a.ongoing = true, a.mainVideoSwapped = true; }},
                {"local_not_ready", [](auto& a) { a.ongoing = true, a.localRenderer = nullptr; }},
                {"declined", [](auto& a) { a.over = true, a.endReasonLine = QStringLiteral("User declined"); }},
                {"ended", [](auto& a) { a.over = true, a.muted = true, a.cameraOn = false; }},
            };
            for (const VideoState& state : states) {
                VideoCallScreenArgs args;
                args.peer = peer();
                args.remoteRenderer = &remote.renderer;
                args.localRenderer = &local.renderer;
                args.remoteVideoEnabled = true;
                args.cameraOn = true;
                args.durationText = QStringLiteral("12:34");
                state.change(args);
                auto* screen = show(new VideoCallScreen(args));
                save(screen, QStringLiteral("video_call_%1_%2").arg(QString::fromLatin1(state.name), suffix));
            }

            // The notice over a page of the app.
            WidgetToastPresenter presenter;
            // Clears what an earlier toast may have left in the shared controller before this
            // pass's presenter is put in.
            ToastController::instance().resetForTesting();
            ToastController::instance().setPresenter(&presenter);
            auto* page = show(new QWidget());
            // An empty widget has no page colour of its own, so it gets the theme's, and the
            // notice is seen against the background it has in the app.
            setThemedStyleSheet(page, [](const AppThemeColors& colors) {
                return QStringLiteral("background: %1;").arg(colors.pageBackground.name());
            });
            // The guard reads this shared flag: with a call running it returns true and puts up
            // the notice, which the next check looks for.
            inCallNotifier().setValue(true);
            EXPECT_TRUE(guardAlreadyOnCall(page));
            EXPECT_NE(presenter.visiblePill(), nullptr);
            save(page, QStringLiteral("already_on_call_notice_%1").arg(suffix));
            // Puts the shared state back, so that the next pass and later tests don't start as if
            // a call were running.
            inCallNotifier().setValue(false);
            ToastController::instance().resetForTesting();
            // The presenter is local to this pass, so the controller, which lives on, has to let
            // go of it before the closing brace destroys it.
            ToastController::instance().setPresenter(nullptr);
            // Deletes the page while the presenter still exists, and leaves no old widget to react
            // when the next pass changes theme and language.
            holder.reset();
        }
    }
}

}  // namespace
}  // namespace quillo
