// The meeting's views outside the room, offscreen: the card's state rules
// through the group chat's item builder, the notice line's highlighted
// names, the invitation banner, the in-progress banner by its variant, the
// avatar stack and the buttons; screenshots of every state in both themes
// and both languages.
#include "lib/app/app_localizations.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/app_state.h"
#include "lib/meetings/views/meeting_banner_parts.h"
#include "lib/meetings/views/meeting_count_badge.h"
#include "lib/meetings/views/meeting_in_progress_banner.h"
#include "lib/meetings/views/meeting_invitation_banner.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/messages/views/group_system_event_item.h"
#include "lib/messages/views/system_message_row.h"
#include "tests/support/screen_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Builds group, message and banner models from literal JSON and short helpers, hands them to the
// widgets and painted cards, and compares the text, colours, sizes and click results with fixed
// values. Cards are made from a screen state and a context by the item builder, so a changed state
// needs a new card, while banners live on and take a new config. The two get their language by
// different routes: a card from the texts in its context, a banner from the process-wide locale
// notifier. Theme and locale therefore outlast a test, and the fixture puts both back to light and
// English.
QJsonObject json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// The texts are picked from the argument and not from the locale notifier, so a card can be
// Chinese while the application's language is still English. Callers that also build widgets have
// to set the notifier themselves.
PartContext context(bool chinese = false, bool dark = false)
{
    PartContext c;
    c.texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
    c.brightness = dark ? Brightness::Dark : Brightness::Light;
    c.reducedMotion = false;
    return c;
}

// The sender is a1, who is also a member in group(), so the sender's name and the member's name
// agree unless the metadata names another starter. Callers vary the id where a card must be told
// apart from others, as with the joining message id.
ChatMessage meetingMessage(const QString& id, const char* metadata)
{
    ChatMessage::Fields f;
    f.id = id;
    f.type = QStringLiteral("SYSTEM");
    f.senderId = QStringLiteral("a1");
    f.senderName = QStringLiteral("Ann");
    f.setMetadata(json(metadata));
    f.createdAt = QDateTime(QDate(2024, 5, 6), QTime(14, 5));
    return ChatMessage(f);
}

UserSummary user(const char* id, const char* name)
{
    UserSummary::Fields f;
    f.id = QString::fromUtf8(id);
    f.displayName = QString::fromUtf8(name);
    return UserSummary(f);
}

// No meeting leaves activeMeeting unset, which is how the cases without a current meeting are
// expressed. The three users go into both member lists with the same ids, a1 being the default
// sender of meetingMessage() and b1 the starter named in one test's metadata.
GroupConversation group(std::optional<QJsonObject> meeting)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.myUserId = QStringLiteral("me");
    for (const UserSummary& u : {user("me", "Me"), user("a1", "Ann"), user("b1", "Alice")}) {
        f.memberUsers.append(u);
        GroupMember member;
        member.user = u;
        f.members.append(member);
    }
    if (meeting)
        f.activeMeeting = parseMeeting(*meeting);
    return GroupConversation(f);
}

// The group chat's item for a message, as the chat builds it.
std::unique_ptr<VoiceMeetingCard> cardOf(const GroupEventScreen& screen, const ChatMessage& message,
                                         PartContext c = context())
{
    // The builder returns the base part, so the cast is what proves that a meeting message yields
    // a meeting card. The unique pointer keeps the part until then, and deletes it if the cast
    // fails and null is returned.
    std::unique_ptr<PaintedPart> part = groupSystemEventItem(screen, message, std::move(c));
    auto* card = dynamic_cast<VoiceMeetingCard*>(part.get());
    EXPECT_TRUE(card);
    if (!card)
        return nullptr;
    // Ownership moves from the base pointer to the card pointer here. It has to come after the
    // null check, or a part of another type would leak.
    part.release();
    std::unique_ptr<VoiceMeetingCard> owned(card);
    // Tests read the button area, the avatar rectangle and the body size without measuring first,
    // so the layout is done here, at the width saveCards() uses too.
    owned->measure(420);
    return owned;
}

// Enabled is read from the tap areas: a button that can be pressed has an area under this key, and
// a disabled one has none. Callers that go on to use the area's rectangle rely on it being there.
bool buttonEnabled(const VoiceMeetingCard& card)
{
    return card.areaByKey(QStringLiteral("meetingButton")) != nullptr;
}

// Banners that already exist follow this notifier: tests switch the language and read the new
// title with no setConfig() in between.
void useLanguage(const char* code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(code)));
}

// The mode notifier and the applied theme are set together so that the two can't disagree about
// the brightness.
void useTheme(Brightness brightness)
{
    themeModeNotifier().setValue(brightness == Brightness::Dark ? ThemeMode::Dark : ThemeMode::Light);
    applyAppTheme(brightness);
}

QString themeName(Brightness brightness)
{
    return brightness == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Names repeat after six, so row 6 would be Ann again, and a count of zero gives an empty list.
// The order is fixed, which lets the stack test expect Cy as the third avatar of people(5).
QList<MeetingParticipantRowModel> people(int count)
{
    QList<MeetingParticipantRowModel> out;
    const QStringList names{"Ann", "Bo", "Cy", "Di", "Ed", "Flo"};
    for (int i = 0; i < count; ++i) {
        MeetingParticipantRowModel row;
        row.name = names[i % names.size()];
        out.append(row);
    }
    return out;
}

// Gives each test its own router with the meeting routes installed, and a known language and theme
// on both sides of the test body.
class MeetingChatViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installMeetingsRoutes(router);
        useLanguage("en");
        useTheme(Brightness::Light);
    }
    // The card factory is set through a free function and so isn't tied to the fixture's life. It
    // is emptied here while the router member still exists, and language and theme are reset for
    // tests that don't use this fixture.
    void TearDown() override
    {
        setVoiceMeetingCardFactory({});
        useLanguage("en");
        useTheme(Brightness::Light);
    }

    AppRouter router;
};

// Each row pairs the group's current meeting with a message's metadata and checks the status line,
// the button label and whether the button can be pressed. The rows show the order of the rules: an
// ended status in the metadata wins over a running meeting, a matching id takes the live count,
// and a missing or different meeting means ended once the group is loaded.
TEST_F(MeetingChatViewsTest, TheCardFollowsItsStateRules)
{
    struct Case {
        const char* name;
        std::optional<const char*> meeting;  // the group's current meeting
        // While this is false, a missing or different current meeting proves nothing about the
        // message's meeting, so the card still says in progress but its join button stays
        // disabled.
        bool loaded;
        // Whether this client holds a session in the meeting. The JOINED row leaves it false and
        // still expects the return label, so the member status alone is enough for that.
        bool inMeeting;
        const char* metadata;
        const char* status;
        const char* button;
        bool enabled;
    };
    // The count of 7 differs from the 3 in the group's meeting on purpose: the number in the
    // status line tells which source was used. With mt1 running the card shows 3, with mt2 running
    // it falls back to 7.
    const char* mine = R"({"kind":"meeting","meetingId":"mt1","participantCount":7})";
    // Some rows hold an edge of the parsing. The status "ended" counts in lower case, and with ids
    // that match its count is still the live 3 and not the message's 4. A count of 2.9 is cut to
    // 2. A message without a meeting id can't match the running one, so it ends with its own
    // count.
    const std::vector<Case> cases = {
        {"the live meeting shows its own count", R"({"id":"mt1","participantCount":3})", true, false, mine,
         "In progress · 3 participants", "Join meeting", true},
        {"in the meeting", R"({"id":"mt1","participantCount":3})", true, true, mine, "In progress · 3 participants",
         "Return to meeting", true},
        {"my status JOINED without a controller", R"({"id":"mt1","participantCount":3,"me":{"status":"JOINED"}})", true,
         false, mine, "In progress · 3 participants", "Return to meeting", true},
        {"waiting for approval", R"({"id":"mt1","participantCount":3,"me":{"status":"REQUESTED"}})", true, false, mine,
         "In progress · 3 participants", "Waiting for admin approval", false},
        {"removed", R"({"id":"mt1","participantCount":3,"me":{"status":"REMOVED"}})", true, false, mine,
         "In progress · 3 participants", "Removed from meeting", false},
        {"lower-case ended", R"({"id":"mt1","participantCount":3})", true, false,
         R"({"kind":"meeting","meetingId":"mt1","status":"ended","participantCount":4})", "Ended · 3 participants",
         "Ended", false},
        {"another meeting runs now, loaded", R"({"id":"mt2","participantCount":3})", true, false, mine,
         "Ended · 7 participants", "Ended", false},
        {"another meeting runs, not loaded yet", R"({"id":"mt2","participantCount":3})", false, false, mine,
         "In progress · 7 participants", "Join meeting", false},
        {"no meeting, not loaded yet", std::nullopt, false, false, mine, "In progress · 7 participants", "Join meeting",
         false},
        {"no meeting, loaded", std::nullopt, true, false, mine, "Ended · 7 participants", "Ended", false},
        {"a message naming no meeting", R"({"id":"mt1","participantCount":3})", true, false,
         R"({"kind":"meeting","participantCount":2.9})", "Ended · 2 participants", "Ended", false},
        {"the ended card written by the chat", std::nullopt, true, false,
         R"({"kind":"meeting","meetingId":"mt1","status":"ENDED","durationSec":61,"participantCount":5})",
         "Ended · 5 participants", "Ended", false},
    };
    for (const Case& c : cases) {
        // The fields are filled by position, and three flags in a row would compile in any order:
        // loaded, in the meeting, a join under way. The join and return handlers stay empty, and
        // the rows that expect a pressable button show that it doesn't depend on them.
        GroupEventScreen screen{group(c.meeting ? std::optional<QJsonObject>(json(*c.meeting)) : std::nullopt),
                                c.loaded,
                                c.inMeeting,
                                false,
                                std::nullopt,
                                {},
                                {}};
        const auto card = cardOf(screen, meetingMessage("m1", c.metadata));
        ASSERT_TRUE(card) << c.name;
        EXPECT_EQ(card->state().statusLine, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(card->state().buttonLabel, QString::fromUtf8(c.button)) << c.name;
        EXPECT_EQ(buttonEnabled(*card), c.enabled) << c.name;
        // Comparing two truth values checks both directions at once: the blue label must be there
        // when the button is enabled and must be gone when it isn't.
        EXPECT_EQ(card->body().labelColor() == QColor(0x17, 0x7E, 0xFE), c.enabled) << c.name << ": grey when disabled";
    }

    const char* zhMeeting = R"({"id":"mt1","participantCount":3,"me":{"status":"REQUESTED"}})";
    GroupEventScreen zh{group(json(zhMeeting)), true, false, false, std::nullopt, {}, {}};
    // The locale notifier is still English at this point, so the Chinese lines can come only from
    // the context.
    const auto chinese = cardOf(zh, meetingMessage("m1", mine), context(true));
    EXPECT_EQ(chinese->state().line, QStringLiteral("Ann发起了语音会议"));
    EXPECT_EQ(chinese->state().statusLine, QStringLiteral("进行中 · 3 人参与"));
    EXPECT_EQ(chinese->state().buttonLabel, QStringLiteral("等待管理员审核"));
}

// The handlers record the message id they are given, which shows both that the right one ran and
// that it got the card's own message.
TEST_F(MeetingChatViewsTest, TheCardRunsJoinOrReturnWithItsMessageAndSizesItsParts)
{
    QStringList joins;
    QStringList returns;
    GroupEventScreen screen{group(json(R"({"id":"mt1","participantCount":2})")),
                            true,
                            false,
                            false,
                            std::nullopt,
                            [&](const ChatMessage& m) { joins << m->id; },
                            [&](const ChatMessage& m) { returns << m->id; }};
    // Three names compete for the starter: the sender Ann, the name "Al" in the metadata, and the
    // member b1, who is called Alice. The expected line starts with Alice, so the starter's id is
    // looked up among the members before the name in the metadata is used.
    const ChatMessage message =
        meetingMessage("m9", R"({"kind":"meeting","meetingId":"mt1","startedBy":{"id":"b1","displayName":"Al"}})");
    auto card = cardOf(screen, message);
    EXPECT_EQ(card->state().line, QStringLiteral("Alice started a voice meeting")) << "the member's name first";
    // A span is a start and a length: "Alice" begins at 0 and has 5 characters.
    EXPECT_EQ(card->noticeLine().boldSpans(), (QList<std::pair<qsizetype, qsizetype>>{{0, 5}}));
    EXPECT_EQ(card->avatarRect().size(), QSize(28, 28));
    EXPECT_EQ(card->body().size().width(), VoiceMeetingCardBody::kWidth);
    EXPECT_EQ(card->body().buttonRect().height(), VoiceMeetingCardBody::kButtonHeight);
    EXPECT_TRUE(card->tapAt(card->areaByKey(QStringLiteral("meetingButton"))->rect.center()));
    EXPECT_EQ(joins, QStringList{"m9"});

    // The card keeps the state it was built from, so it has to be built again for the flag to
    // count. The list of joins must still hold one entry after the second tap, which shows that
    // the return handler ran in place of the join handler.
    screen.meetingSessionActive = true;
    card = cardOf(screen, message);
    EXPECT_TRUE(card->tapAt(card->areaByKey(QStringLiteral("meetingButton"))->rect.center()));
    EXPECT_EQ(returns, QStringList{"m9"});
    EXPECT_EQ(joins, QStringList{"m9"});
}

// The join under way disables both cards, and the joining message id decides which of them spins.
TEST_F(MeetingChatViewsTest, AJoinDisablesEveryCardWithTheSpinnerOnlyWhereItStarted)
{
    GroupEventScreen screen{
        group(json(R"({"id":"mt1","participantCount":2})")), true, false, true, QString("m1"), {}, {}};
    const char* metadata = R"({"kind":"meeting","meetingId":"mt1"})";
    const auto started = cardOf(screen, meetingMessage("m1", metadata));
    const auto other = cardOf(screen, meetingMessage("m2", metadata));
    EXPECT_FALSE(buttonEnabled(*started));
    EXPECT_FALSE(buttonEnabled(*other));
    EXPECT_TRUE(started->state().loading);
    EXPECT_FALSE(other->state().loading);

    // A join from the banner names no card: no card spins, the banner does.
    screen.joiningMessageId = std::nullopt;
    EXPECT_FALSE(cardOf(screen, meetingMessage("m1", metadata))->state().loading);
    // Busy and progress are separate in the banner: busy takes the action away, progress adds the
    // spinner. A join started from a card sets the first without the second.
    MeetingInProgressBannerConfig config;
    config.starterName = "Ann";
    config.busy = true;
    config.progress = true;
    MeetingInProgressBanner banner(config);
    EXPECT_TRUE(banner.actionButton()->isLoading());
    EXPECT_FALSE(banner.actionButton()->hasAction());
    EXPECT_FALSE(banner.actionButton()->spinner()->isHidden());
    config.progress = false;
    banner.setConfig(config);
    EXPECT_FALSE(banner.actionButton()->isLoading()) << "a card's join: the banner only has no action";
    EXPECT_FALSE(banner.actionButton()->hasAction());
}

TEST_F(MeetingChatViewsTest, TheNoticeLineHighlightsEveryNameLongestFirst)
{
    const PartContext c = context();
    // Trying "Alice" first would mark 5 characters and leave "Alicia" plain; the longer name gives
    // one span of 12. The empty name must be passed over, since it would match at any position.
    HighlightedNoticeLine line(QStringLiteral("Alice Alicia started a voice meeting"), {"Alice", "Alice Alicia", ""},
                               false, c);
    EXPECT_EQ(line.boldSpans(), (QList<std::pair<qsizetype, qsizetype>>{{0, 12}})) << "the whole name, once";
    // The name is listed twice and occurs twice, at 0 and after the 9 characters of "Bo asked ".
    // Two spans are expected, so a repeated name adds none of its own.
    HighlightedNoticeLine twice(QStringLiteral("Bo asked Bo"), {"Bo", "Bo"}, false, c);
    EXPECT_EQ(twice.boldSpans(), (QList<std::pair<qsizetype, qsizetype>>{{0, 2}, {9, 2}}));
    EXPECT_EQ(HighlightedNoticeLine::kNameWeight, QFont::DemiBold);
    HighlightedNoticeLine pill(QStringLiteral("Ann sent 5 points"), {"Ann"}, true, c);
    EXPECT_TRUE(pill.showsPill());
}

TEST_F(MeetingChatViewsTest, TheInvitationBannerNamesTheInviterAndLocksWhileJoining)
{
    // Names made of blanks count as missing: the inviter becomes "Someone", which also supplies
    // the initial S, and the separator goes with the group name.
    MeetingInvitationBannerConfig config;
    config.inviterName = "  ";
    config.groupTitle = "  ";
    int ignores = 0;
    int joins = 0;
    config.onIgnore = [&] { ++ignores; };
    config.onJoin = [&] { ++joins; };
    MeetingInvitationBanner banner(config);
    banner.resize(366, banner.sizeHint().height());
    EXPECT_EQ(banner.height(), 76);
    EXPECT_EQ(banner.nameLabel()->text(), "Someone") << "no \" · \" without a group name";
    EXPECT_EQ(banner.initial(), "S");
    EXPECT_EQ(banner.titleLabel()->text(), "Invited you to the voice meeting");
    // Here the lower-case name gives an upper-case initial, and the blanks around the group name
    // are trimmed before it is joined on.
    config.inviterName = "bob";
    config.groupTitle = " Hikers ";
    banner.setConfig(config);
    EXPECT_EQ(banner.nameLabel()->text(), "bob · Hikers");
    EXPECT_EQ(banner.initial(), "B");
    EXPECT_EQ(banner.ignoreButton()->height(), MeetingBannerButton::kHeight);
    banner.ignoreButton()->click();
    banner.joinButton()->click();
    EXPECT_EQ(ignores, 1);
    EXPECT_EQ(joins, 1);

    // The counters stay at 1 after two more clicks, which proves the lock. The looks differ: the
    // join button spins at full opacity while the ignore button fades to 0.65.
    config.joining = true;
    banner.setConfig(config);
    banner.ignoreButton()->click();
    banner.joinButton()->click();
    EXPECT_EQ(ignores, 1) << "both buttons are inert while joining";
    EXPECT_EQ(joins, 1);
    EXPECT_TRUE(banner.joinButton()->isLoading());
    EXPECT_FALSE(banner.ignoreButton()->isLoading());
    EXPECT_DOUBLE_EQ(banner.joinButton()->shownOpacity(), 1.0) << "the loading button stays opaque";
    EXPECT_DOUBLE_EQ(banner.ignoreButton()->shownOpacity(), 0.65);

    useLanguage("zh");
    EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("邀请你加入语音会议"));
    EXPECT_EQ(banner.ignoreButton()->text(), QStringLiteral("忽略"));
    config.inviterName.clear();
    banner.setConfig(config);
    EXPECT_EQ(banner.nameLabel()->text(), QStringLiteral("某人 · Hikers"));
}

// One banner goes through all the variants, so the test also covers what a new config must take
// back: the badge, the red detail line and the button's action.
TEST_F(MeetingChatViewsTest, TheInProgressBannerByItsVariant)
{
    MeetingInProgressBannerConfig config;
    config.starterName = "Ann";
    config.participantCount = 4;
    config.joinRequestCount = 3;
    int taps = 0;
    config.onJoin = [&] { ++taps; };
    // Five rows against a participant count of 4: the detail line must use the count and not the
    // length of this list.
    config.participants = people(5);

    config.variant = MeetingBannerVariant::adminMinimized;
    MeetingInProgressBanner banner(config);
    banner.resize(480, banner.sizeHint().height());
    EXPECT_EQ(banner.titleLabel()->text(), "Voice meeting in progress");
    EXPECT_EQ(banner.detailLabel()->text(), "3 join requests · Tap to manage");
    EXPECT_EQ(banner.detailLabel()->palette().color(QPalette::WindowText), meetingDangerColor());
    EXPECT_EQ(banner.actionButton()->text(), "Return to meeting");
    EXPECT_FALSE(banner.badge()->isHidden());
    EXPECT_EQ(banner.badge()->text(), "3");
    EXPECT_EQ(banner.icon()->side(), 40);
    banner.actionButton()->click();
    EXPECT_EQ(taps, 1);

    config.joinRequestCount = 0;
    banner.setConfig(config);
    EXPECT_EQ(banner.detailLabel()->text(), "Started by Ann · 4 participants") << "no requests: the grey line";
    EXPECT_TRUE(banner.badge()->isHidden());

    // The requests are back at 3 so that the missing badge and the plain detail line are due to
    // the variant and not to a count of zero.
    config.joinRequestCount = 3;
    config.variant = MeetingBannerVariant::pendingApproval;
    banner.setConfig(config);
    EXPECT_EQ(banner.actionButton()->text(), "Reviewing");
    EXPECT_FALSE(banner.actionButton()->hasAction());
    EXPECT_EQ(banner.detailLabel()->text(), "Started by Ann · 4 participants");
    EXPECT_TRUE(banner.badge()->isHidden());
    banner.actionButton()->click();
    EXPECT_EQ(taps, 1);

    config.variant = MeetingBannerVariant::joinable;
    banner.setConfig(config);
    EXPECT_EQ(banner.actionButton()->text(), "Join");
    // For a joinable meeting this flag turns "Join" into the return label. The admin's variant
    // above showed that label with the flag still false.
    config.inMeeting = true;
    banner.setConfig(config);
    EXPECT_EQ(banner.actionButton()->text(), "Return to meeting");
    EXPECT_TRUE(banner.badge()->isHidden()) << "the badge belongs to the admin's variant";

    useLanguage("zh");
    config.variant = MeetingBannerVariant::adminMinimized;
    banner.setConfig(config);
    EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("语音会议进行中"));
    EXPECT_EQ(banner.detailLabel()->text(), QStringLiteral("3人申请加入 · 点击处理"));
    EXPECT_EQ(banner.actionButton()->text(), QStringLiteral("返回会议"));
    config.variant = MeetingBannerVariant::pendingApproval;
    banner.setConfig(config);
    EXPECT_EQ(banner.detailLabel()->text(), QStringLiteral("Ann 发起 · 4 人参与"));
    EXPECT_EQ(banner.actionButton()->text(), QStringLiteral("审核中"));
}

// Checks the width arithmetic for several avatars, for one and for none.
TEST_F(MeetingChatViewsTest, TheAvatarStackShowsThreeAtMost)
{
    MeetingAvatarStack stack;
    stack.setParticipants(people(5));
    ASSERT_EQ(stack.avatars().size(), 3);
    EXPECT_EQ(stack.width(), 49) << "2 × 13.2 + 22, rounded up";
    // The step of 13.2 is placed on whole pixels, so the second avatar sits 13 to the right of the
    // first.
    EXPECT_EQ(stack.avatars()[1]->x() - stack.avatars()[0]->x(), 13);
    EXPECT_EQ(stack.avatars()[0]->config().size, 19);
    EXPECT_EQ(stack.avatars()[2]->config().name, "Cy");
    stack.setParticipants(people(1));
    EXPECT_EQ(stack.avatars().size(), 1);
    EXPECT_EQ(stack.width(), 22);
    // No participants is a case of its own: the formula for one avatar gives 0 × 13.2 + 22 = 22,
    // but an empty stack must take no room at all.
    stack.setParticipants({});
    EXPECT_TRUE(stack.avatars().isEmpty());
    EXPECT_EQ(stack.width(), 0);
    EXPECT_EQ(MeetingAvatarStack::widthFor(0), 0);
}

// The action button is disabled and grey until it has an action. The banner button shows the faded
// look at first, and loading brings it back to full opacity.
TEST_F(MeetingChatViewsTest, TheButtonsLooks)
{
    MeetingBannerActionButton action;
    action.setText("Join");
    EXPECT_EQ(action.height(), 34);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_NE(action.fillColor(), meetingAccentColor()) << "grey without an action";
    action.setAction([] {});
    EXPECT_EQ(action.fillColor(), meetingAccentColor());
    MeetingBannerButton neutral(MeetingBannerButton::Look::neutral);
    EXPECT_EQ(neutral.height(), 32);
    EXPECT_DOUBLE_EQ(neutral.shownOpacity(), 0.65);
    neutral.setLoading(true);
    EXPECT_DOUBLE_EQ(neutral.shownOpacity(), 1.0);
}

// ------------------------------------------------------------ screenshots

void saveCards(const QString& name, bool chinese, bool dark)
{
    const char* metadata = R"({"kind":"meeting","meetingId":"mt1","participantCount":5})";
    // One card's state. Each card is built with the message id m1, so a joining id of "m1" draws
    // the spinner and "other" draws a button that is disabled without one.
    struct Shot {
        const char* meeting;
        bool loaded;
        bool inMeeting;
        bool joining;
        std::optional<QString> joiningId;
        const char* metadata;
    };
    const char* ended = R"({"kind":"meeting","meetingId":"mt1","status":"ENDED","participantCount":5})";
    const std::vector<Shot> shots = {
        {R"({"id":"mt1","participantCount":3})", true, false, false, std::nullopt, metadata},
        {R"({"id":"mt1","participantCount":3})", true, true, false, std::nullopt, metadata},
        {R"({"id":"mt1","participantCount":3,"me":{"status":"REQUESTED"}})", true, false, false, std::nullopt,
         metadata},
        {R"({"id":"mt1","participantCount":3,"me":{"status":"REMOVED"}})", true, false, false, std::nullopt, metadata},
        {R"({"id":"mt1","participantCount":3})", true, false, true, QString("m1"), metadata},
        {R"({"id":"mt1","participantCount":3})", true, false, true, QString("other"), metadata},
        {R"({"id":"mt2"})", true, false, false, std::nullopt, ended},
    };
    // The cards are kept because the image's height is known only once all are measured; a second
    // pass then paints them.
    std::vector<std::unique_ptr<VoiceMeetingCard>> cards;
    const int width = 420;
    // Starts with the top margin, and each card adds its height and a gap of 8. Two cards of 100
    // would give 16 + 108 + 108 = 232, and the image adds 16 more below.
    int height = 16;
    for (const Shot& shot : shots) {
        GroupEventScreen screen{
            group(json(shot.meeting)), shot.loaded, shot.inMeeting, shot.joining, shot.joiningId, {}, {}};
        cards.push_back(cardOf(screen, meetingMessage("m1", shot.metadata), context(chinese, dark)));
        height += cards.back()->measure(width).height() + 8;
    }
    QImage image(width + 32, height + 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(appThemeColors(dark ? Brightness::Dark : Brightness::Light).pageBackground);
    QPainter painter(&image);
    int y = 16;
    for (const auto& card : cards) {
        card->paint(painter, QPoint(16, y), width);
        // Uses the size from the last measure, made at the same width, so the positions add up to
        // the height computed in the first pass.
        y += card->size().height() + 8;
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(image.save(QDir(testing::screenshotFolder()).filePath(name)));
}

TEST_F(MeetingChatViewsTest, Screenshots)
{
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            // Theme and language are set before the window is built, so the widgets start out in
            // the right ones. The cards get the same pair through their arguments, because they
            // don't read the notifiers for their texts.
            useTheme(brightness);
            useLanguage(language);
            // The suffix keeps the four rounds apart, for example meeting_card_dark_zh.png.
            const QString suffix =
                QStringLiteral("_%1_%2.png").arg(themeName(brightness), QString::fromLatin1(language));
            saveCards(QStringLiteral("meeting_card") + suffix, QString::fromLatin1(language) == "zh",
                      brightness == Brightness::Dark);

            // The window lives for one round and owns the banners made with new below, so they are
            // deleted with it before the next theme or language is set.
            QWidget window;
            window.setAttribute(Qt::WA_StyledBackground);
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(12, 12, 12, 12);
            column->setSpacing(12);
            // The participants argument sets both the count in the text and the length of the
            // avatar list, so the two agree in the pictures.
            const auto add = [&](MeetingBannerVariant variant, int requests, bool inMeeting, bool busy, bool progress,
                                 int participants) {
                MeetingInProgressBannerConfig config;
                config.variant = variant;
                config.starterName = "Alice";
                config.participantCount = participants;
                config.joinRequestCount = requests;
                config.inMeeting = inMeeting;
                config.busy = busy;
                config.progress = progress;
                config.participants = people(participants);
                config.onJoin = [] {};
                column->addWidget(new MeetingInProgressBanner(config, &window));
            };
            add(MeetingBannerVariant::joinable, 0, false, false, false, 5);
            add(MeetingBannerVariant::joinable, 0, true, false, false, 2);
            add(MeetingBannerVariant::joinable, 0, false, true, true, 1);
            add(MeetingBannerVariant::pendingApproval, 0, false, false, false, 3);
            add(MeetingBannerVariant::adminMinimized, 3, true, false, false, 4);
            // The extremes: a request count of three digits in the badge and no avatars in the
            // stack.
            add(MeetingBannerVariant::adminMinimized, 128, true, false, false, 0);
            const auto invitation = [&](const char* inviter, const char* groupName, bool joining) {
                MeetingInvitationBannerConfig config;
                config.inviterName = inviter;
                config.groupTitle = groupName;
                config.joining = joining;
                config.onIgnore = [] {};
                config.onJoin = [] {};
                auto* banner = new MeetingInvitationBanner(config, &window);
                banner->setFixedWidth(MeetingInvitationBanner::kMaxWidth);
                column->addWidget(banner, 0, Qt::AlignHCenter);
            };
            invitation("bob", "Hikers of the northern ridge", false);
            invitation("", "", false);
            invitation("Carol", "Readers", true);
            window.resize(480, window.sizeHint().height());
            window.show();
            // Lets the pending show and layout events run before the window is grabbed.
            QApplication::processEvents();
            EXPECT_TRUE(window.grab().save(QDir(testing::screenshotFolder()).filePath("meeting_banners" + suffix)));
        }
    }
}

}  // namespace
}  // namespace quillo
