// The meeting room's control bar, speak-mode label, participant rows and
// action sheet offscreen over scripted inputs: the microphone's states in
// their order with the busy and unavailable overlays, the bar's padding by
// width and inset, the rows' texts and tap rule, the sheet's actions;
// screenshots in both themes and both languages.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/window_metrics_source.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/meetings/meeting_participant_row_model.h"
#include "lib/meetings/views/meeting_participant_action_sheet.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_control_bar.h"
#include "lib/meetings/views/voice_meeting_requests_panel.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// The app's theme and the theme mode the shell's sheets read.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

QString themeName(Brightness brightness)
{
    return brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

class MeetingRoomControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useLanguage("en");
        useTheme(Brightness::Light);
        window = std::make_unique<QWidget>();
        window->resize(400, 720);
        column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        useLanguage("en");
        useTheme(Brightness::Light);
    }
    void shoot(const QString& name)
    {
        const QString folder = screenshotFolder();
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* language : {"en", "zh"}) {
                useTheme(brightness);
                useLanguage(language);
                QCoreApplication::processEvents();
                const QString file =
                    QStringLiteral("%1_%2_%3.png").arg(name, themeName(brightness), QString::fromLatin1(language));
                EXPECT_TRUE(window->grab().save(QDir(folder).filePath(file)));
            }
        }
        useLanguage("en");
        useTheme(Brightness::Light);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* column = nullptr;
};

struct MicCase {
    const char* name;
    bool requestMode;
    bool maySpeak;
    bool micOn;
    bool handRaised;
    bool busy;
    bool available;
    VoiceMeetingControlEmphasis emphasis;
    const char* label;
    const char* secondLine;
    MeetingGlyph icon;
    bool inert;
    qreal opacity;
};

TEST_F(MeetingRoomControlsTest, TheMicrophoneStatesInTheirOrder)
{
    using E = VoiceMeetingControlEmphasis;
    const MicCase cases[] = {
        {"free mode, mic off, a member", false, false, false, false, false, true, E::neutral, "Muted", "Tap to unmute",
         MeetingGlyph::microphoneOff, false, 1.0},
        {"free mode, mic off, a manager", false, true, false, false, false, true, E::neutral, "Muted", "Tap to unmute",
         MeetingGlyph::microphoneOff, false, 1.0},
        {"mic on wins over a raised hand", true, false, true, true, false, true, E::primary, "Speaking", "Tap to mute",
         MeetingGlyph::microphone, false, 1.0},
        {"request mode, before raising", true, false, false, false, false, true, E::neutral, "Raise hand to speak",
         "You can unmute after admin approval", MeetingGlyph::hand, false, 1.0},
        {"request mode, after raising", true, false, false, true, false, true, E::warning,
         "Hand raised, waiting for approval", "Tap again to cancel", MeetingGlyph::handFilled, false, 1.0},
        {"request mode, a manager never sees the hand", true, true, false, true, false, true, E::neutral, "Muted",
         "Tap to unmute", MeetingGlyph::microphoneOff, false, 1.0},
        {"a toggle running", false, true, false, false, true, true, E::neutral, "Connecting", "Tap to unmute",
         MeetingGlyph::hourglass, true, 1.0},
        {"a hand toggle running keeps the warning", true, false, false, true, true, true, E::warning, "Connecting",
         "Tap again to cancel", MeetingGlyph::hourglass, true, 1.0},
        {"audio not connected", false, true, false, false, false, false, E::neutral, "Muted", "Tap to unmute",
         MeetingGlyph::microphoneOff, true, 0.45},
    };
    VoiceMeetingControlBarInputs start;
    auto* bar = new VoiceMeetingControlBar(start);
    column->addWidget(bar);
    for (const MicCase& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        VoiceMeetingControlBarInputs inputs;
        inputs.requestMode = c.requestMode;
        inputs.maySpeak = c.maySpeak;
        inputs.micOn = c.micOn;
        inputs.handRaised = c.handRaised;
        inputs.busy = c.busy;
        inputs.available = c.available;
        inputs.onMicrophone = [&taps] { ++taps; };
        bar->setInputs(inputs);
        QCoreApplication::processEvents();
        MeetingControlButton* mic = bar->microphoneButton();
        EXPECT_EQ(mic->config().emphasis, c.emphasis);
        EXPECT_EQ(mic->config().label, QString::fromUtf8(c.label));
        EXPECT_EQ(mic->config().secondLine, QString::fromUtf8(c.secondLine));
        EXPECT_EQ(mic->config().icon, c.icon);
        EXPECT_TRUE(mic->large());
        EXPECT_EQ(mic->circleDiameter(), 96);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(mic->graphicsEffect());
        EXPECT_DOUBLE_EQ(effect ? effect->opacity() : 1.0, c.opacity);
        QTest::mouseClick(mic, Qt::LeftButton, {}, mic->circleRect().center().toPoint());
        EXPECT_EQ(taps, c.inert ? 0 : 1) << "taps are ignored while busy or not available";
    }
}

TEST_F(MeetingRoomControlsTest, TheChineseTextsOfTheBar)
{
    useLanguage("zh");
    VoiceMeetingControlBarInputs inputs;
    inputs.requestMode = true;
    inputs.available = true;
    auto* bar = new VoiceMeetingControlBar(inputs);
    column->addWidget(bar);
    EXPECT_EQ(bar->microphoneButton()->config().label, QString::fromUtf8("举手申请发言"));
    EXPECT_EQ(bar->speakerButton()->config().label, QString::fromUtf8("扬声器"));
    EXPECT_EQ(bar->leaveButton()->config().label, QString::fromUtf8("离开"));
    inputs.busy = true;
    bar->setInputs(inputs);
    EXPECT_EQ(bar->microphoneButton()->config().label, QString::fromUtf8("连接中"));
}

TEST_F(MeetingRoomControlsTest, TheSideButtonsAndTheirTaps)
{
    int speaker = 0;
    int leave = 0;
    VoiceMeetingControlBarInputs inputs;
    inputs.available = false;
    inputs.busy = true;
    inputs.speakerOn = true;
    inputs.onSpeaker = [&] { ++speaker; };
    inputs.onLeave = [&] { ++leave; };
    auto* bar = new VoiceMeetingControlBar(inputs);
    column->addWidget(bar);
    QCoreApplication::processEvents();
    MeetingControlButton* speakerButton = bar->speakerButton();
    EXPECT_EQ(speakerButton->config().icon, MeetingGlyph::speaker);
    EXPECT_EQ(speakerButton->config().label, "Speaker");
    EXPECT_FALSE(speakerButton->large());
    EXPECT_EQ(speakerButton->circleDiameter(), 56);
    EXPECT_EQ(speakerButton->iconSize(), 24);
    EXPECT_EQ(bar->leaveButton()->config().emphasis, VoiceMeetingControlEmphasis::danger);
    EXPECT_EQ(bar->microphoneButton()->iconSize(), 34);
    QTest::mouseClick(speakerButton, Qt::LeftButton, {}, speakerButton->circleRect().center().toPoint());
    EXPECT_EQ(speaker, 1) << "the speaker is always tappable";
    QTest::mouseClick(bar->leaveButton(), Qt::LeftButton, {}, bar->leaveButton()->circleRect().center().toPoint());
    EXPECT_EQ(leave, 1);
    inputs.leaving = true;
    inputs.speakerOn = false;
    bar->setInputs(inputs);
    EXPECT_EQ(bar->speakerButton()->config().icon, MeetingGlyph::speakerOff);
    QTest::mouseClick(bar->leaveButton(), Qt::LeftButton, {}, bar->leaveButton()->circleRect().center().toPoint());
    EXPECT_EQ(leave, 1) << "nothing while leaving";
    // The side buttons sit 29 px lower than the microphone, 4 px apart.
    EXPECT_EQ(bar->speakerButton()->y() - bar->microphoneButton()->y(), 29);
    EXPECT_EQ(bar->leaveButton()->y(), bar->speakerButton()->y());
}

TEST_F(MeetingRoomControlsTest, PaddingByWidthAndInset)
{
    const std::pair<int, int> widths[] = {{300, 24}, {340, 24}, {380, 36}, {400, 41}};
    WindowMetricsSource metrics;
    auto* bar = new VoiceMeetingControlBar(VoiceMeetingControlBarInputs(), &metrics);
    column->addWidget(bar);
    for (const auto& [width, padding] : widths) {
        window->resize(width, 720);
        QCoreApplication::processEvents();
        EXPECT_EQ(VoiceMeetingControlBar::sidePaddingFor(width), padding) << width;
        EXPECT_EQ(bar->sidePadding(), padding) << width;
        EXPECT_EQ(bar->speakerButton()->x(), padding) << width;
        EXPECT_EQ(bar->width() - bar->leaveButton()->geometry().right() - 1, padding) << width;
    }
    EXPECT_EQ(bar->bottomPadding(), 32) << "the desktop's inset is 0";
    const int base = bar->height();
    metrics.setBottomInset(20);
    EXPECT_EQ(bar->bottomPadding(), 32);
    EXPECT_EQ(bar->height(), base);
    metrics.setBottomInset(40);
    EXPECT_EQ(bar->bottomPadding(), 40);
    EXPECT_EQ(bar->height(), base + 8);
}

TEST_F(MeetingRoomControlsTest, ScreenshotsOfTheBarInEachState)
{
    struct Shot {
        const char* name;
        VoiceMeetingControlBarInputs inputs;
    };
    auto make = [](bool requestMode, bool maySpeak, bool micOn, bool hand, bool busy, bool available) {
        VoiceMeetingControlBarInputs inputs;
        inputs.requestMode = requestMode;
        inputs.maySpeak = maySpeak;
        inputs.micOn = micOn;
        inputs.handRaised = hand;
        inputs.busy = busy;
        inputs.available = available;
        inputs.speakerOn = true;
        return inputs;
    };
    const Shot shots[] = {
        {"muted", make(false, true, false, false, false, true)},
        {"speaking", make(false, true, true, false, false, true)},
        {"raise_hand", make(true, false, false, false, false, true)},
        {"hand_raised", make(true, false, false, true, false, true)},
        {"connecting", make(false, true, false, false, true, true)},
        {"unavailable", make(false, true, false, false, false, false)},
    };
    auto* label = new MeetingSpeakModeLabel(MeetingSpeakMode::request);
    column->insertWidget(0, label);
    auto* free = new MeetingSpeakModeLabel(MeetingSpeakMode::free);
    column->insertWidget(1, free);
    EXPECT_EQ(label->text(), "Request to speak · Admin approval required");
    EXPECT_EQ(label->icon(), MeetingGlyph::hand);
    EXPECT_EQ(free->text(), "Open mic · Members can unmute themselves");
    EXPECT_EQ(free->icon(), MeetingGlyph::microphone);
    EXPECT_GE(label->height(), 30);
    useLanguage("zh");
    EXPECT_EQ(label->text(), QString::fromUtf8("申请发言 · 需管理员同意"));
    EXPECT_EQ(free->text(), QString::fromUtf8("自由发言 · 成员可自行开麦"));
    useLanguage("en");
    auto* bar = new VoiceMeetingControlBar(VoiceMeetingControlBarInputs());
    column->addWidget(bar);
    for (const Shot& shot : shots) {
        bar->setInputs(shot.inputs);
        shoot(QStringLiteral("meeting_control_bar_") + QString::fromLatin1(shot.name));
    }
}

// ------------------------------------------------------------------ rows

MeetingRoomParticipant roomParticipant(const QString& id, const QString& role, bool local = false)
{
    MeetingRoomParticipant p;
    p.identity = id;
    p.name = id;
    p.role = role;
    p.isLocal = local;
    return p;
}

TEST_F(MeetingRoomControlsTest, TheRowModelOfARoomParticipant)
{
    Meeting meeting;
    MeetingRoomParticipant p = roomParticipant("ann", "admin");
    p.isSpeaking = true;
    p.handRaised = true;
    p.micOn = true;
    EXPECT_EQ(MeetingParticipantRowModel::fromRoomParticipant(p, meeting, false).status,
              VoiceMeetingParticipantStatus::speaking);
    p.isSpeaking = false;
    EXPECT_EQ(MeetingParticipantRowModel::fromRoomParticipant(p, meeting, false).status,
              VoiceMeetingParticipantStatus::handRaised);
    p.handRaised = false;
    EXPECT_EQ(MeetingParticipantRowModel::fromRoomParticipant(p, meeting, false).status,
              VoiceMeetingParticipantStatus::micOn);
    p.micOn = false;
    const MeetingParticipantRowModel row = MeetingParticipantRowModel::fromRoomParticipant(p, meeting, false);
    EXPECT_EQ(row.status, VoiceMeetingParticipantStatus::listening);
    EXPECT_TRUE(row.isManager) << "the role in any case";
    // My own row: the meeting's word, or true for a manager.
    MeetingRoomParticipant me = roomParticipant("me", "MEMBER", true);
    me.canSpeak = true;
    EXPECT_FALSE(MeetingParticipantRowModel::fromRoomParticipant(me, meeting, false).canSpeak);
    EXPECT_TRUE(MeetingParticipantRowModel::fromRoomParticipant(me, meeting, true).canSpeak);
    EXPECT_TRUE(MeetingParticipantRowModel::fromRoomParticipant(me, meeting, false).isMe);

    MeetingParticipant entry;
    entry.user.id = QStringLiteral("u1");
    entry.user.displayName = QStringLiteral("   ");
    entry.user.nickname = QStringLiteral(" nick ");
    entry.role = QStringLiteral("owner");
    EXPECT_EQ(MeetingParticipantRowModel::fromQueueEntry(entry, true).name, "nick");
    EXPECT_EQ(MeetingParticipantRowModel::fromQueueEntry(entry, true).status,
              VoiceMeetingParticipantStatus::handRaised);
    EXPECT_EQ(MeetingParticipantRowModel::fromQueueEntry(entry, false).status,
              VoiceMeetingParticipantStatus::listening);
    EXPECT_TRUE(MeetingParticipantRowModel::fromQueueEntry(entry, false).isManager);
    entry.user.nickname.reset();
    EXPECT_EQ(MeetingParticipantRowModel::fromQueueEntry(entry, true).name, "u1");
    entry.user.id.reset();
    EXPECT_EQ(MeetingParticipantRowModel::fromQueueEntry(entry, true).name, "");
}

TEST_F(MeetingRoomControlsTest, WhoMayOpenAParticipantsSheet)
{
    struct Case {
        const char* name;
        GroupRole me;
        bool own;
        const char* role;
        bool tappable;
    };
    const Case cases[] = {
        {"my own row", GroupRole::Owner, true, "OWNER", false},
        {"an admin's row seen by another admin", GroupRole::Admin, false, "ADMIN", false},
        {"the owner's row seen by an admin", GroupRole::Admin, false, "owner", false},
        {"an admin's row seen by the owner", GroupRole::Owner, false, "ADMIN", true},
        {"a member's row seen by an admin", GroupRole::Admin, false, "MEMBER", true},
        {"a member sees no actions", GroupRole::Member, false, "MEMBER", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayActOnMeetingParticipant(c.me, c.own, QString::fromLatin1(c.role)), c.tappable) << c.name;
}

TEST_F(MeetingRoomControlsTest, TheParticipantRowsTexts)
{
    struct Case {
        VoiceMeetingParticipantStatus status;
        const char* en;
        const char* zh;
        MeetingGlyph icon;
    };
    const Case cases[] = {
        {VoiceMeetingParticipantStatus::speaking, "Speaking", "正在说话", MeetingGlyph::microphoneFilled},
        {VoiceMeetingParticipantStatus::micOn, "Mic on", "麦克风已开", MeetingGlyph::microphone},
        {VoiceMeetingParticipantStatus::listening, "Listening", "在听", MeetingGlyph::microphoneOff},
        {VoiceMeetingParticipantStatus::handRaised, "Hand raised", "已举手", MeetingGlyph::hand},
    };
    for (const Case& c : cases) {
        MeetingParticipantRowModel model;
        model.name = "Ann";
        model.status = c.status;
        model.isMe = true;
        model.isManager = true;
        auto* row = new MeetingParticipantRow(model, {});
        column->addWidget(row);
        EXPECT_EQ(row->nameLabel()->text(), "Ann (Me)");
        EXPECT_EQ(row->statusLabel()->text(), QString::fromUtf8(c.en));
        EXPECT_EQ(row->statusIcon()->icon(), c.icon);
        EXPECT_EQ(row->avatar()->ringed(), c.status == VoiceMeetingParticipantStatus::speaking);
        EXPECT_EQ(row->height(), 60);
        EXPECT_NE(row->adminBadge(), nullptr);
        EXPECT_FALSE(row->tappable());
        useLanguage("zh");
        auto* zhRow = new MeetingParticipantRow(model, {});
        column->addWidget(zhRow);
        EXPECT_EQ(zhRow->nameLabel()->text(), QString::fromUtf8("Ann (我)"));
        EXPECT_EQ(zhRow->statusLabel()->text(), QString::fromUtf8(c.zh));
        EXPECT_EQ(zhRow->adminBadge()->text(), QString::fromUtf8("管理员"));
        useLanguage("en");
    }
    int taps = 0;
    MeetingParticipantRowModel model;
    model.name = "Bo";
    auto* tappable = new MeetingParticipantRow(model, [&] { ++taps; });
    column->addWidget(tappable);
    QCoreApplication::processEvents();
    EXPECT_EQ(tappable->adminBadge(), nullptr);
    QTest::mouseClick(tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// ----------------------------------------------------------------- sheet

TEST_F(MeetingRoomControlsTest, TheSheetOffersWhatTheRowAllows)
{
    struct Case {
        const char* name;
        bool canSpeak;
        VoiceMeetingParticipantStatus status;
        const char* speakAction;
        const char* state;
    };
    const Case cases[] = {
        {"one who may speak", true, VoiceMeetingParticipantStatus::micOn, "Mute", "Listening"},
        {"one who may not", false, VoiceMeetingParticipantStatus::listening, "Invite to speak", "Listening"},
        {"a raised hand", false, VoiceMeetingParticipantStatus::handRaised, "Invite to speak", "Listening"},
        {"one speaking", true, VoiceMeetingParticipantStatus::speaking, "Mute", "Speaking"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingParticipantRowModel model;
        model.name = "Bo";
        model.canSpeak = c.canSpeak;
        model.status = c.status;
        QStringList calls;
        bool closedFirst = false;
        MeetingParticipantActions actions;
        auto sheetGone = [this] {
            return window->findChild<MeetingParticipantActionSheet*>() == nullptr ||
                   !window->findChild<MeetingParticipantActionSheet*>()->isVisible();
        };
        actions.onMute = [&] {
            calls << "mute";
            closedFirst = sheetGone();
        };
        actions.onInviteToSpeak = [&] {
            calls << "invite";
            closedFirst = sheetGone();
        };
        actions.onRemove = [&] { calls << "remove"; };
        auto shown = showParticipantActionSheet(window.get(), model, actions);
        QCoreApplication::processEvents();
        auto* sheet = window->findChild<MeetingParticipantActionSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->stateLabel()->text(), QString::fromUtf8(c.state));
        EXPECT_EQ(sheet->speakAction()->text(), QString::fromUtf8(c.speakAction));
        EXPECT_NE(sheet->divider(), nullptr);
        EXPECT_EQ(sheet->removeAction()->text(), "Remove from meeting");
        EXPECT_EQ(sheet->cancelButton()->text(), "Cancel");
        auto* overlay = window->findChild<BottomSheetOverlay*>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_LE(overlay->sheet()->width(), 560);
        EXPECT_EQ(meetingParticipantSheetBarrier(isDarkTheme(window.get())), QColor(0, 0, 0, 115));
        QTest::mouseClick(sheet->speakAction(), Qt::LeftButton);
        EXPECT_EQ(calls, QStringList{c.canSpeak ? "mute" : "invite"});
        EXPECT_TRUE(closedFirst) << "the sheet closes before the call";
        runTask(std::move(shown));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Screenshots, the sheet opened in each theme and language.
    const QString folder = screenshotFolder();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            useTheme(brightness);
            useLanguage(language);
            MeetingParticipantRowModel model;
            model.name = "Bo";
            auto shown = showParticipantActionSheet(window.get(), model, MeetingParticipantActions());
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("meeting_participant_sheet_%1_%2.png")
                                     .arg(themeName(brightness), QString::fromLatin1(language));
            EXPECT_TRUE(window->grab().save(QDir(folder).filePath(file)));
            if (QString::fromLatin1(language) == "zh") {
                EXPECT_EQ(window->findChild<MeetingParticipantActionSheet*>()->speakAction()->text(),
                          QString::fromUtf8("邀请发言"));
            }
            closeBottomSheet(window->findChild<MeetingParticipantActionSheet*>());
            runTask(std::move(shown));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    useLanguage("en");

    // Cancel closes without an action; the dark barrier is deeper.
    useTheme(Brightness::Dark);
    int removals = 0;
    MeetingParticipantActions actions;
    actions.onRemove = [&] { ++removals; };
    auto shown = showParticipantActionSheet(window.get(), MeetingParticipantRowModel(), actions);
    QCoreApplication::processEvents();
    auto* overlay = window->findChild<BottomSheetOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(meetingParticipantSheetBarrier(isDarkTheme(window.get())), QColor(0, 0, 0, 153));
    QTest::mouseClick(window->findChild<MeetingParticipantActionSheet*>()->cancelButton(), Qt::LeftButton);
    runTask(std::move(shown));
    EXPECT_EQ(removals, 0);
}

}  // namespace
