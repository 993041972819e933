// The meeting room's pieces offscreen: the requests panel over real
// controllers fed by the reference server (the queues, Load more, the
// reviews with their refusals), the participant rows and their tap rule, the
// action sheet with a live removal between owner Alice and member Bob in the
// test SFU's room (inside the test network namespace), and the control bar
// over scripted inputs; screenshots in both themes and both languages.
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/window_metrics_source.h"
#include "lib/base/app_state.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_participant_row_model.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/meetings/views/meeting_participant_action_sheet.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_control_bar.h"
#include "lib/meetings/views/voice_meeting_requests_panel.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/meetings/live_meeting_fixture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace quillo;
using namespace quillo::testing;

namespace {

using namespace std::chrono_literals;

// The locale notifier is global to the process, so a language set here outlives the test that set
// it. The checks compare English label texts, which is why the fixture and shoot() put "en" back
// when they are done.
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

// What one item of the panel is, for the order checks.
QString describe(QWidget* item)
{
    // The casts run in turn and the first that fits names the item, so Carol's join request reads
    // "request:Carol/Requested to join". A footer whose look matches no case drops out of the
    // switch, fails the participant cast and ends as "?", which makes an order check fail visibly
    // instead of crashing.
    if (auto* header = qobject_cast<MeetingSectionHeader*>(item))
        return "header:" + header->label()->text();
    if (auto* request = qobject_cast<MeetingRequestRow*>(item))
        return "request:" + request->nameLabel()->text() + "/" + request->noteLabel()->text();
    if (auto* footer = qobject_cast<MeetingQueueFooter*>(item)) {
        switch (footer->look()) {
        case MeetingQueueFooter::Look::empty: return QStringLiteral("footer:empty");
        case MeetingQueueFooter::Look::loading: return QStringLiteral("footer:loading");
        case MeetingQueueFooter::Look::loadMore: return QStringLiteral("footer:loadMore");
        }
    }
    if (auto* row = qobject_cast<MeetingParticipantRow*>(item))
        return "row:" + row->nameLabel()->text();
    return QStringLiteral("?");
}

// Position i in the result is itemAt(i) in the panel, so an index read from a failed comparison
// can be used on the panel directly.
QStringList describeAll(const VoiceMeetingRequestsPanel& panel)
{
    QStringList out;
    for (int i = 0; i < panel.itemCount(); ++i)
        out << describe(panel.itemAt(i));
    return out;
}

// Walks the panel from the top and returns the first item of type T that passes; the cast comes
// first, so match is not called with null. No hit gives nullptr, which the tests also use as proof
// that an entry has left. The pointer is borrowed from the panel, so look the item up again after
// the queues change.
template <typename T> T* itemWhere(const VoiceMeetingRequestsPanel& panel, const std::function<bool(T*)>& match)
{
    for (int i = 0; i < panel.itemCount(); ++i) {
        if (auto* item = qobject_cast<T*>(panel.itemAt(i)); item && match(item))
            return item;
    }
    return nullptr;
}

// Compares the text the row shows, so a user without a name is found by id, as ghost-user is. A
// person can be in a queue and among the participants at once; the row type keeps the two apart.
MeetingRequestRow* requestNamed(const VoiceMeetingRequestsPanel& panel, const QString& name)
{
    return itemWhere<MeetingRequestRow>(panel,
                                        [&](MeetingRequestRow* row) { return row->nameLabel()->text() == name; });
}

// Matches the name in the row's model and not its label. The label of one's own row has an
// addition, "Alice (Me)", while rowOf(panel, "Alice") still finds it.
MeetingParticipantRow* rowOf(const VoiceMeetingRequestsPanel& panel, const QString& name)
{
    return itemWhere<MeetingParticipantRow>(panel, [&](MeetingParticipantRow* row) { return row->row().name == name; });
}

class MeetingRoomViewsTest : public LiveMeetingTest {
protected:
    void SetUp() override
    {
        LiveMeetingTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a world that may not be there.
        if (HasFatalFailure())
            return;
        useLanguage("en");
        useTheme(Brightness::Light);
        // This user's display name is two spaces and the nickname has spaces around it. The
        // manager's panel is expected to show "nicky", so the user covers both the fall back from
        // a blank name and the trimming. The seed answers with the new ids, and the first one is
        // kept.
        nickId =
            world
                .seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"displayName", "  "}, {"nickname", "  nicky  "}}}}})
                .value("users")
                .toArray()
                .first()
                .toString();
        // The window must be shown for the later checks: a child's isVisible() stays false while
        // its top-level parent is hidden, and openSheet in the removal test waits for exactly
        // that.
        window = std::make_unique<QWidget>();
        window->resize(400, 800);
        column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        window->show();
    }
    void TearDown() override
    {
        // The panels go with the window while the fixture still lives, because their toast
        // callback captures it. Deletions put off with deleteLater are then delivered by hand,
        // before the base class takes its clients and server down.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        useLanguage("en");
        useTheme(Brightness::Light);
        LiveMeetingTest::TearDown();
    }

    // Carol is a plain member here, beside a user known by a nickname alone.
    QString addGroup()
    {
        // Alice is listed as a member and named as the owner, so a controller made for her gets
        // the manager's panel and one made for Bob the member's. The id of the nickname user comes
        // from SetUp.
        return world
            .addConversation({{"type", "GROUP"},
                              {"name", "Book club"},
                              {"members", QJsonArray{aliceId, bobId, carolId, nickId}},
                              {"owner", aliceId}})
            .id;
    }
    // Without media: the lists come from the server alone.
    std::shared_ptr<VoiceMeeting> controllerFor(ChatClient& client, const QString& groupId, const QString& meetingId,
                                                std::shared_ptr<MeetingMedia> media = {})
    {
        // The join is a real request in the client's name, so calling this makes the user a
        // participant on the server even if the controller is never activated. The order of calls
        // is therefore the order in which people come in.
        MeetingJoinResponse answer = runTask(MeetingRepository(client.api).join(meetingId), kLong);
        // With the connection details taken out of the answer, a controller without media has no
        // room to connect to.
        if (!media)
            answer.connection.reset();
        // The two meeting callbacks are left empty, since no group page listens here. The manual
        // clock goes in as a plain pointer to the fixture's own, so the controller's timers move
        // when a test advances it.
        auto controller = std::make_shared<VoiceMeeting>(groupFor(client.userId, groupId), std::move(media),
                                                         VoiceMeeting::MeetingChanged(), VoiceMeeting::MeetingClosed(),
                                                         std::make_shared<MeetingRepository>(client.api),
                                                         std::move(answer), nullptr, &clock);
        controllers.push_back(controller);
        return controller;
    }
    VoiceMeetingRequestsPanel* panelFor(const std::shared_ptr<VoiceMeeting>& meeting)
    {
        // The callback notes which kind of toast was asked for: "stored error" when the controller
        // has a last error, "generic" when it has none. A refusal because another review is
        // running is expected to be the second kind.
        auto* panel = new VoiceMeetingRequestsPanel(
            meeting, [this](const VoiceMeeting& m) { toasts << (m.lastError() ? "stored error" : "generic"); });
        // Adding the panel to the layout makes it a child of the window, which then owns it; the
        // returned pointer is good until TearDown resets the window.
        column->addWidget(panel);
        QCoreApplication::processEvents();
        return panel;
    }
    bool advanceUntil(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                // Each poll moves the manual clock by 200 ms before it looks, so five polls give
                // the controllers a second of their own time. The limit kLong belongs to waitUntil
                // and is not counted on this clock. Use this where a result hangs on a timer; a
                // plain waitUntil leaves the clock where it is.
                clock.advance(200ms);
                return condition();
            },
            kLong);
    }
    QString path(const QString& meetingId, const QString& rest) const { return meetingPath(meetingId, rest); }
    void shoot(const QString& name)
    {
        const QString folder = screenshotFolder();
        // Four pictures come out of one call, for example meeting_panel_member_light_en.png and
        // meeting_panel_member_dark_zh.png. Events are processed after each switch so that the
        // widgets have taken the new theme and texts before the grab.
        for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            for (const char* language : {"en", "zh"}) {
                useTheme(brightness);
                useLanguage(language);
                QCoreApplication::processEvents();
                const QString file =
                    QStringLiteral("%1_%2_%3.png").arg(name, themeName(brightness), QString::fromLatin1(language));
                // EXPECT and not ASSERT: a picture that can't be saved is reported, and the loop
                // still reaches the lines that put English and the light theme back for the checks
                // that follow.
                EXPECT_TRUE(window->grab().save(QDir(folder).filePath(file)));
            }
        }
        useLanguage("en");
        useTheme(Brightness::Light);
        QCoreApplication::processEvents();
    }

    QString nickId;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* column = nullptr;
    // One entry for each call of the panel's toast callback, in order. It is not emptied between
    // steps by itself, so a size that stays at 1 means that no further toast came.
    QStringList toasts;
};

// ------------------------------------------------------------ the panel

TEST_F(MeetingRoomViewsTest, AMembersPanelHoldsTheRowsAlone)
{
    const QString groupId = addGroup();
    // Both queues have an entry, Carol asking to join and a raised hand. The missing sections in
    // Bob's panel are thus owed to his role and not to empty queues.
    const QString meetingId = addMeeting(
        groupId,
        {{"speakMode", "REQUEST"}, {"members", QJsonObject{{carolId, "REQUESTED"}}}, {"hands", QJsonArray{nickId}}});
    // Alice's controller is never activated; making it joins her to the meeting, and that gives
    // Bob's list its second participant.
    auto owner = controllerFor(*alice, groupId, meetingId);
    auto member = controllerFor(*bob, groupId, meetingId);
    member->activate();
    ASSERT_TRUE(waitUntil([&] { return member->participants().size() == 2; }, kLong));
    auto* panel = panelFor(member);
    EXPECT_EQ(describeAll(*panel), (QStringList{"row:Alice", "row:Bob (Me)"}))
        << "no section and no participants header for a member";
    for (int i = 0; i < panel->itemCount(); ++i)
        EXPECT_FALSE(qobject_cast<MeetingParticipantRow*>(panel->itemAt(i))->tappable()) << "a member taps no row";
    const MeetingParticipantRow* alice = rowOf(*panel, "Alice");
    ASSERT_NE(alice, nullptr);
    ASSERT_NE(alice->adminBadge(), nullptr) << "the owner's row carries the badge";
    EXPECT_EQ(alice->adminBadge()->text(), "Admin");
    EXPECT_EQ(alice->statusLabel()->text(), "Listening");
    shoot("meeting_panel_member");
    (void)owner;
}

TEST_F(MeetingRoomViewsTest, AManagersPanelWithEmptyQueuesCountsTheParticipants)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto member = controllerFor(*bob, groupId, meetingId);
    auto owner = controllerFor(*alice, groupId, meetingId);
    owner->activate();
    // The wait covers the refresh of the raised hands too. A panel read before that ends could
    // still have a section for a queue on its way, and the exact list below would depend on
    // timing.
    ASSERT_TRUE(
        waitUntil([&] { return owner->participants().size() == 2 && !owner->raisedHands().refreshing; }, kLong));
    auto* panel = panelFor(owner);
    const QString count = QString::number(owner->meeting().participantCount);
    EXPECT_EQ(describeAll(*panel), (QStringList{"header:Participants · " + count, "row:Alice (Me)", "row:Bob"}));
    EXPECT_FALSE(rowOf(*panel, "Alice")->tappable()) << "my own row";
    EXPECT_TRUE(rowOf(*panel, "Bob")->tappable()) << "the owner acts on a member";
    (void)member;
}

TEST_F(MeetingRoomViewsTest, AManagersQueuesWithTheirReviews)
{
    const QString groupId = addGroup();
    // No user with this id is seeded, so the server has no name to give and the row has to show
    // the id itself.
    const QString ghostId = QStringLiteral("ghost-user");
    const QString meetingId = addMeeting(groupId, {{"speakMode", "REQUEST"},
                                                   {"members", QJsonObject{{bobId, "JOINED"}, {carolId, "REQUESTED"}}},
                                                   {"hands", QJsonArray{nickId, ghostId, bobId}}});
    auto owner = controllerFor(*alice, groupId, meetingId);
    owner->activate();
    runTask(owner->loadQueues(true), kLong);
    ASSERT_TRUE(waitUntil([&] { return !owner->participants().isEmpty(); }, kLong));
    auto* panel = panelFor(owner);
    const QStringList before = describeAll(*panel);
    // Nine items are fixed: the hands' header, three hands and their footer make five, the join
    // header, Carol and her footer make eight, and the participants' header is the ninth. The
    // participant rows come after these and are left out of the comparison.
    ASSERT_GE(before.size(), 9);
    EXPECT_EQ(before.mid(0, 9),
              (QStringList{"header:Raise hand requests · 3", "request:nicky/Hand raised",
                           "request:ghost-user/Hand raised", "request:Bob/Hand raised", "footer:empty",
                           "header:Join requests · 1", "request:Carol/Requested to join", "footer:empty",
                           "header:Participants · " + QString::number(owner->meeting().participantCount)}))
        << "the nickname, then the user id, for entries without a display name";
    shoot("meeting_panel_manager");

    // While Bob's hand is reviewed his buttons are off; Approve on Carol's
    // request is refused with the toast.
    hold("POST", path(meetingId, "/hands/" + bobId), 800);
    // The answer to this review is held back, so the state in between lasts long enough for the
    // checks on the buttons and for the second click.
    QTest::mouseClick(requestNamed(*panel, "Bob")->approveButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(owner->reviewingUserId().has_value());
    MeetingRequestRow* bob = requestNamed(*panel, "Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_FALSE(bob->approveButton()->isEnabled());
    EXPECT_FALSE(bob->rejectButton()->isEnabled());
    // Carol's button stays enabled while Bob's review runs. The click on it gets through, and the
    // refusal shows as a toast, not as a disabled button.
    EXPECT_TRUE(requestNamed(*panel, "Carol")->approveButton()->isEnabled());
    QTest::mouseClick(requestNamed(*panel, "Carol")->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }, kLong));
    EXPECT_EQ(toasts, QStringList{"generic"});
    ASSERT_TRUE(waitUntil([&] { return !owner->reviewingUserId().has_value(); }, kLong));
    // Counted after Bob's review is over, so a request that had merely waited behind it would be
    // found as well.
    EXPECT_EQ(requestCount("POST", path(meetingId, "/join-requests/" + carolId)), 0);
    EXPECT_EQ(requestNamed(*panel, "Bob"), nullptr) << "the approved hand left the queue";

    // An approve the server answers with 404: the entry goes, no toast.
    hold("POST", path(meetingId, "/hands/" + nickId), 0, 404);
    QTest::mouseClick(requestNamed(*panel, "nicky")->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return requestNamed(*panel, "nicky") == nullptr; }, kLong));
    EXPECT_EQ(toasts.size(), 1);

    // The last raised hand: the whole section goes, the counter falls.
    ASSERT_TRUE(owner->meeting().queue.has_value());
    // Read before the click, to compare with afterwards. The queue counter is a field of the
    // meeting's record, apart from the list of loaded entries, so the two are checked separately.
    const qint64 counter = owner->meeting().queue->raisedHands;
    QTest::mouseClick(requestNamed(*panel, ghostId)->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return owner->raisedHands().items.isEmpty(); }, kLong));
    QCoreApplication::processEvents();
    const QStringList after = describeAll(*panel);
    EXPECT_EQ(after.mid(0, 3),
              (QStringList{"header:Join requests · 1", "request:Carol/Requested to join", "footer:empty"}));
    EXPECT_FALSE(after.join('|').contains("Raise hand requests"));
    // A counter of 2 is expected to become 1, and one of 0 to stay 0 instead of turning negative.
    // The template argument is needed because the literal 0 is an int and the counter a qint64.
    EXPECT_EQ(owner->meeting().queue->raisedHands, std::max<qint64>(0, counter - 1));
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(MeetingRoomViewsTest, LoadMoreAppendsTheNextPageOfHands)
{
    const QString groupId = addGroup();
    QJsonArray hands;
    // The number is padded to three digits, hand-000 to hand-119, so each name tells its position
    // and the order check after the second page can be read off the names.
    for (int i = 0; i < 120; ++i)
        hands.append(QStringLiteral("hand-%1").arg(i, 3, 10, QLatin1Char('0')));
    const QString meetingId = addMeeting(groupId, {{"speakMode", "REQUEST"}, {"hands", hands}});
    auto owner = controllerFor(*alice, groupId, meetingId);
    owner->activate();
    runTask(owner->loadQueues(true), kLong);
    auto* panel = panelFor(owner);
    EXPECT_EQ(describe(panel->itemAt(0)), "header:Raise hand requests · 50") << "the loaded entries, not 120";
    // Item 0 is the header and items 1 to 50 are the first page of hands, which puts the footer at
    // 51. With 70 of the 120 hands still to come it offers the next page.
    auto* footer = qobject_cast<MeetingQueueFooter*>(panel->itemAt(51));
    ASSERT_NE(footer, nullptr);
    ASSERT_EQ(footer->look(), MeetingQueueFooter::Look::loadMore);
    EXPECT_EQ(footer->loadMoreButton()->text(), "Load more");

    // While the page loads, the footer spins.
    hold("GET", path(meetingId, "/participants"), 1500);
    QTest::mouseClick(footer->loadMoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return owner->raisedHands().loadingMore; }, kLong));
    QCoreApplication::processEvents();
    // The footer is looked up again by index instead of reusing the pointer from before the click,
    // so the check holds whether the panel changes the widget or replaces it.
    auto* spinning = qobject_cast<MeetingQueueFooter*>(panel->itemAt(51));
    ASSERT_NE(spinning, nullptr);
    EXPECT_EQ(spinning->look(), MeetingQueueFooter::Look::loading);
    // Scrolled to the end so that the pictures show the footer's surroundings and not the first
    // hands. The page must still be on its way through all four grabs, since shoot() processes
    // events between them.
    panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
    shoot("meeting_panel_loading_more");
    ASSERT_TRUE(waitUntil([&] { return !owner->raisedHands().loadingMore; }, kLong));
    QCoreApplication::processEvents();
    EXPECT_EQ(describe(panel->itemAt(0)), "header:Raise hand requests · 100");
    EXPECT_EQ(describe(panel->itemAt(1)), "request:hand-000/Hand raised");
    // After two pages of 50 the header is item 0, hand-099 is item 100 and the footer moves to
    // 101. It still offers more, because 20 hands are left.
    EXPECT_EQ(describe(panel->itemAt(100)), "request:hand-099/Hand raised") << "appended in order";
    EXPECT_EQ(describe(panel->itemAt(101)), "footer:loadMore");
}

// --------------------------------------------- the sheet and the removal

TEST_F(MeetingRoomViewsTest, TheOwnerRemovesAMemberFromTheRoomThroughTheSheet)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    // This test passes media, so controllerFor keeps the connection details and the controller
    // really enters the room.
    auto owner = controllerFor(*alice, groupId, meetingId, newMedia());
    owner->activate();
    ASSERT_TRUE(waitUntil([&] { return owner->mediaConnected(); }, kLong));
    // Bob joins through his group's view model instead of controllerFor, so his controller is made
    // by the app's own joining path and comes back in the launch.
    auto bobDetail = detailOf(*bob, groupId);
    const VoiceMeetingLaunch launch = runTask(bobDetail->joinMeeting(meetingId), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    const std::shared_ptr<VoiceMeeting> member = launch.meeting;
    ASSERT_TRUE(waitUntil([&] { return member->mediaConnected(); }, kLong));
    auto* panel = panelFor(owner);
    ASSERT_TRUE(advanceUntil([&] { return rowOf(*panel, "Bob") != nullptr; }))
        << describeAll(*panel).join(", ").toStdString();

    MeetingParticipantActionSheet* sheet = nullptr;
    // Opens the sheet by tapping Bob's row and leaves it in the variable above. It answers false
    // at once when the row is missing or can't be tapped. The search takes the first sheet under
    // the window, so a closed one has to be deleted before the next call, or it could be found in
    // place of the new one.
    auto openSheet = [&] {
        MeetingParticipantRow* bobRow = rowOf(*panel, "Bob");
        if (!bobRow || !bobRow->tappable())
            return false;
        QTest::mouseClick(bobRow, Qt::LeftButton);
        return waitUntil(
            [&] {
                sheet = window->findChild<MeetingParticipantActionSheet*>();
                return sheet != nullptr && sheet->isVisible();
            },
            kLong);
    };

    // While one action runs, a second one is refused with the generic
    // toast and sends nothing.
    hold("POST", path(meetingId, "/participants/" + bobId + "/mute"), 800);
    // Both requests are held, muting and inviting to speak, so the first action stays under way
    // whichever of the two the sheet's speak entry sends for Bob.
    hold("POST", path(meetingId, "/participants/" + bobId + "/invite-to-speak"), 800);
    ASSERT_TRUE(openSheet());
    QTest::mouseClick(sheet->speakAction(), Qt::LeftButton);
    // The first sheet is really deleted here, before openSheet searches the window again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(owner->reviewingUserId().has_value());
    ASSERT_TRUE(openSheet());
    QTest::mouseClick(sheet->removeAction(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }, kLong));
    EXPECT_EQ(toasts, QStringList{"generic"});
    ASSERT_TRUE(waitUntil([&] { return !owner->reviewingUserId().has_value(); }, kLong));
    EXPECT_EQ(requestCount("DELETE", path(meetingId, "/participants/" + bobId)), 0);
    // Emptied so that the check at the end speaks of the successful removal alone: it must not
    // raise a toast.
    toasts.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(openSheet());
    EXPECT_EQ(sheet->nameLabel()->text(), "Bob");
    ASSERT_NE(sheet->removeAction(), nullptr);
    EXPECT_EQ(sheet->removeAction()->text(), "Remove from meeting");
    QTest::mouseClick(sheet->removeAction(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<MeetingParticipantActionSheet*>(), nullptr) << "the sheet closes first";
    ASSERT_TRUE(
        waitUntil([&] { return requestCount("DELETE", path(meetingId, "/participants/" + bobId)) == 1; }, kLong));
    // Two sides are awaited one after the other: Bob's controller has to close itself, and Alice's
    // panel has to lose his row. Both waits move the manual clock.
    ASSERT_TRUE(advanceUntil([&] { return member->closed(); })) << "Bob is out of the meeting";
    ASSERT_TRUE(advanceUntil([&] { return rowOf(*panel, "Bob") == nullptr; })) << "Alice's list follows the room";
    EXPECT_TRUE(toasts.isEmpty());
}

}  // namespace
