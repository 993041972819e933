// The painted parts of system events, call records and wallet cards,
// offscreen: what each shows, its hit areas and what a tap does, the red
// packet's dialog over a real router, and renders of every kind in both
// languages and both themes.
#include "lib/app/widgets/app_router.h"
#include "lib/base/service_locator.h"
#include "lib/meetings/views/voice_meeting_card.h"
#include "lib/messages/red_packet_dialog_hook.h"
#include "lib/messages/views/call_record_bubble.h"
#include "lib/messages/views/group_system_event_item.h"
#include "lib/messages/views/system_message_row.h"
#include "lib/messages/views/wallet_bubbles.h"
#include "lib/wallet/opened_red_packets.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/views/red_packet_page.h"
#include "lib/wallet/views/wallet_routes.h"
#include "lib/wallet/wallet_registration.h"
#include "lib/wallet/wallet_repository.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::waitUntil;

// Bad JSON in a literal fails the test and prints the text, but the helper still returns, giving
// an empty object. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value.
QJsonObject json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// Builds a message whose id comes only from its type, so every SYSTEM message here has the id
// "m-SYSTEM". Metadata of std::nullopt and an empty object are different inputs, and the tests
// below use both. The mine flag sets the sender fields only; the bubbles are told their side
// separately.
ChatMessage message(const char* type, std::optional<QJsonObject> metadata, const char* content = "", bool mine = false)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m-") + QString::fromLatin1(type);
    f.type = QString::fromLatin1(type);
    f.senderId = mine ? QStringLiteral("me") : QStringLiteral("a1");
    f.senderName = mine ? QStringLiteral("Me") : QStringLiteral("Ann");
    f.isMine = mine;
    f.content = QString::fromUtf8(content);
    f.setMetadata(std::move(metadata));
    // A QDateTime made from a date and a time alone is in local time, so the call record's "14:05"
    // holds in whatever zone the test machine uses.
    f.createdAt = QDateTime(QDate(2024, 5, 6), QTime(14, 5));
    return ChatMessage(f);
}

PartContext context(bool chinese = false, bool dark = false)
{
    PartContext c;
    c.texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
    c.brightness = dark ? Brightness::Dark : Brightness::Light;
    c.reducedMotion = false;
    return c;
}

// Measure the part before calling this, since the tests take areas from a laid-out part. An
// unknown key fails the test and gives (-1, -1) instead of dereferencing null, so the calling test
// can run on.
QPoint centreOf(const PaintedPart& part, const char* key)
{
    const HitArea* area = part.areaByKey(QString::fromLatin1(key));
    EXPECT_TRUE(area) << key;
    return area ? area->rect.center() : QPoint(-1, -1);
}

UserSummary user(const char* id, const char* name)
{
    UserSummary::Fields f;
    f.id = QString::fromUtf8(id);
    f.displayName = QString::fromUtf8(name);
    return UserSummary(f);
}

// A group of three, seen by "me". Events name people by these ids, so "a1" reads as Ann and "b1"
// as Bo, while an id such as "x" belongs to no member. Without a meeting argument, activeMeeting
// keeps its default.
GroupConversation group(std::optional<QJsonObject> meeting = std::nullopt)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.myUserId = QStringLiteral("me");
    // Both member lists are filled from the same user in the same step, which keeps them equal in
    // content and order.
    for (const UserSummary& u : {user("me", "Me"), user("a1", "Ann"), user("b1", "Bo")}) {
        f.memberUsers.append(u);
        GroupMember member;
        member.user = u;
        f.members.append(member);
    }
    if (meeting)
        f.activeMeeting = parseMeeting(*meeting);
    return GroupConversation(f);
}

TEST(SystemMessageRowTest, TextPillAndTheViewAction)
{
    // The name goes into the failure messages, which is how a failing case is told from the others
    // in the loop.
    struct Case {
        const char* name;
        ChatMessage message;
        QString text;
        bool pill;
    };
    // The check-in has no checkedInAt, so its time is blank and the expected sentence has two
    // spaces after "at". The refund is a message of one's own, which is why it says "returned to
    // you".
    const std::vector<Case> cases = {
        {"a group event", message("SYSTEM", json(R"({"kind":"group","action":"member_left","actorId":"a1"})")),
         "Ann left the group", false},
        {"no metadata: the content", message("SYSTEM", std::nullopt, "Welcome"), "Welcome", false},
        {"a kind without a sentence: the content", message("SYSTEM", QJsonObject{}, "Raw note"), "Raw note", false},
        {"a points event is a pill",
         message("SYSTEM", json(R"({"kind":"transfer","action":"refunded","amount":20})"), "", true),
         "Not claimed in time · 20 points returned to you", true},
        {"a check-in is a row", message("SYSTEM", json(R"({"kind":"checkin","actorId":"a1","streak":2})")),
         "Ann checked in at  · 2-day streak", false},
    };
    // Each row gets a View callback, so showsView() staying false shows that the kind of event
    // decides and that a callback alone is not enough.
    for (const Case& c : cases) {
        SystemMessageRow row(
            c.message, [] {}, context());
        EXPECT_EQ(row.text(), c.text) << c.name;
        EXPECT_EQ(row.showsPill(), c.pill) << c.name;
        EXPECT_FALSE(row.showsView()) << c.name << ": only pin events get View";
        EXPECT_GT(row.measure(400).height(), 0) << c.name;
        EXPECT_TRUE(row.hitAreas().empty()) << c.name;
    }
    // A default QSize is -1 by -1, which differs from 0 by 0, so the row has to return exactly
    // that value.
    SystemMessageRow empty(message("SYSTEM", std::nullopt, ""), {}, context());
    EXPECT_EQ(empty.measure(400), QSize()) << "nothing to say takes no space";

    // The same pin record serves both rows below, once with a callback and once without. View
    // appears only in the first, so it needs a pin event and something to call.
    const ChatMessage pin =
        message("SYSTEM", json(R"({"kind":"pin","pinned":true,"actorName":"Ann","snippet":"lunch?","messageId":"x"})"));
    int views = 0;
    SystemMessageRow withView(
        pin, [&] { ++views; }, context(true));
    // Measuring lays the row out, and the View area is looked up only after that.
    withView.measure(400);
    EXPECT_TRUE(withView.showsView());
    const HitArea* view = withView.areaByKey(QStringLiteral("view"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->accessibleName, QStringLiteral("查看"));
    EXPECT_EQ(view->cursor, Qt::PointingHandCursor);
    EXPECT_TRUE(withView.tapAt(view->rect.center()));
    EXPECT_EQ(views, 1);
    EXPECT_FALSE(withView.tapAt(QPoint(1, 1))) << "the text itself has no action";

    SystemMessageRow withoutView(pin, {}, context());
    withoutView.measure(400);
    EXPECT_FALSE(withoutView.showsView());
    EXPECT_TRUE(withoutView.hitAreas().empty());
}

TEST(GroupSystemEventItemTest, ChoosesTheItemAndTheMeetingCard)
{
    // The fields are set by position, so a change in their order has to be followed here and at
    // the other two places that build one. The last two are callbacks, left empty because nothing
    // is tapped on this screen.
    const GroupEventScreen screen{group(), true, false, false, std::nullopt, {}, {}};
    // A null result means that the record is not for this function. Calls in either form,
    // check-ins and plain text are refused, so a caller has to test the pointer and draw them by
    // other means.
    EXPECT_FALSE(groupSystemEventItem(screen, message("SYSTEM", json(R"({"kind":"call"})")), context()));
    EXPECT_FALSE(groupSystemEventItem(screen, message("CALL", QJsonObject{}), context()));
    EXPECT_FALSE(groupSystemEventItem(screen, message("SYSTEM", json(R"({"kind":"checkin"})")), context()));
    EXPECT_FALSE(groupSystemEventItem(screen, message("TEXT", std::nullopt, "hi"), context()));

    // Here the result is an item and not null, but it takes no space. SystemMessageRow treats the
    // same kind of record differently and falls back to the content.
    const auto empty = groupSystemEventItem(screen, message("SYSTEM", QJsonObject{}, "content"), context());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->measure(400), QSize()) << "an empty item, even with content";

    const auto row = groupSystemEventItem(
        screen,
        message("SYSTEM", json(R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["b1","me"]})")),
        context());
    // The cast gives null both for a missing item and for one of another class, so the assertion
    // after it covers both before the pointer is used.
    auto* eventRow = dynamic_cast<GroupSystemEventRow*>(row.get());
    ASSERT_TRUE(eventRow);
    EXPECT_EQ(eventRow->text(), QStringLiteral("Ann added Bo and you to the group"));
    // Each span is a start and a length. "Ann added " is 10 characters long, so Bo starts at 10
    // and runs for 2. Neither the actor Ann nor "you" has a span.
    EXPECT_EQ(eventRow->boldSpans(), (QList<std::pair<qsizetype, qsizetype>>{{10, 2}})) << "the member Bo highlighted";
    EXPECT_EQ(GroupSystemEventRow::kNameWeight, QFont::DemiBold) << "names are semi-bold on every event line";

    const ChatMessage meeting =
        message("SYSTEM", json(R"({"kind":"meeting","meetingId":"mt1","startedBy":{"id":"b1"}})"));
    // The card factory is set outside any one test, so it is cleared first; otherwise one
    // installed earlier would give a card where the plain sentence is expected.
    setVoiceMeetingCardFactory({});
    const auto fallback = groupSystemEventItem(screen, meeting, context());
    ASSERT_TRUE(dynamic_cast<GroupSystemEventRow*>(fallback.get())) << "without the meetings views, the sentence";

    AppRouter router;
    // Installing the routes also supplies the card factory, which is why the same record now
    // becomes a VoiceMeetingCard.
    installMeetingsRoutes(router);
    QStringList joined;
    // The active meeting has the id "mt1", the same as the event's meetingId. The join callback
    // only records the id of the message it is given.
    GroupEventScreen live{
        group(json(R"({"id":"mt1","status":"ONGOING","participantCount":3,"participants":[{},{},{}]})")),
        true,
        false,
        false,
        std::nullopt,
        [&](const ChatMessage& m) { joined << m->id; },
        {}};
    const auto card = groupSystemEventItem(live, meeting, context());
    auto* meetingCard = dynamic_cast<VoiceMeetingCard*>(card.get());
    ASSERT_TRUE(meetingCard);
    // The event gives only the id "b1" for the person who started the meeting; the name Bo comes
    // from the group's members.
    EXPECT_EQ(meetingCard->state().line, QStringLiteral("Bo started a voice meeting"));
    EXPECT_EQ(meetingCard->state().statusLine, QStringLiteral("In progress · 3 participants"));
    card->measure(400);
    EXPECT_TRUE(card->tapAt(centreOf(*card, "meetingButton")));
    EXPECT_EQ(joined, QStringList{meeting->id});

    // Both the flag and the message id are set, and a new item is then built from the changed
    // screen. It is measured before the lookup, so the missing button is not just a part without a
    // layout.
    live.joiningMeeting = true;
    live.joiningMessageId = meeting->id;
    const auto busy = groupSystemEventItem(live, meeting, context());
    busy->measure(400);
    EXPECT_FALSE(busy->areaByKey(QStringLiteral("meetingButton"))) << "no second join while this one runs";
    setVoiceMeetingCardFactory({});
}

TEST(CallRecordBubbleTest, SitsOnTheCallersSide)
{
    // Both records in this test come from "a1", yet the second bubble sits on the right. The side
    // follows the constructor's flag, not the sender in the message.
    const ChatMessage missed = message("SYSTEM", json(R"({"kind":"call","status":"MISSED"})"));
    CallRecordBubble others(missed, false, context());
    const QSize size = others.measure(600);
    // The part takes the full width of the row and places its bubble inside it, so the row's size
    // and bubbleRect() are different things.
    EXPECT_EQ(size.width(), 600);
    EXPECT_EQ(others.bubbleRect().left(), 0);
    EXPECT_LE(others.bubbleRect().width(), 262);
    EXPECT_EQ(size.height(), others.bubbleRect().height() + 8) << "4 px above and below";
    EXPECT_TRUE(others.negative());
    EXPECT_EQ(others.time(), QStringLiteral("14:05"));
    EXPECT_TRUE(others.hitAreas().empty()) << "no tap of its own";

    const ChatMessage longCall = message("SYSTEM", json(R"({"kind":"call","callType":"VIDEO","durationSec":3725})"));
    CallRecordBubble mine(longCall, true, context(true));
    mine.measure(600);
    // QRect::right() is left + width - 1, so a bubble that touches the edge of a 600 px row ends
    // at 599.
    EXPECT_EQ(mine.bubbleRect().right(), 599);
    // 3725 s is 62 minutes (3720 s) and 5 seconds. Minutes run on past 59 and are not turned into
    // hours.
    EXPECT_EQ(mine.text(), QStringLiteral("视频通话 · 62:05"));
    EXPECT_FALSE(mine.negative());
    EXPECT_TRUE(mine.video());
    mine.measure(200);
    EXPECT_LE(mine.bubbleRect().width(), 200) << "a narrow row cuts the line, not the bubble";
}

// Stands in for a dialog that closes as soon as it opens. The co_return makes this a coroutine, so
// callers get a real task that is already finished.
QCoro::Task<void> closedAtOnce()
{
    co_return;
}

// Replaces the router and the dialog opener with recorders, so a test can tell whether a tap
// pushed a route or opened a dialog. The set of opened packets is cleared before and after each
// test because it would otherwise carry over.
class WalletBubblesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forgetOpenedRedPacketsForTesting();
        setRouterHooks(&router);
        // The lambda is not a coroutine itself, so the id is recorded during the call and its
        // captured pointer is not needed after it returns.
        setRedPacketDialogOpener([this](QString id) {
            dialogs << id;
            return closedAtOnce();
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture and the hooks point at its router, so both are removed
        // before the fixture is destroyed.
        setRedPacketDialogOpener({});
        setRouterHooks(nullptr);
        forgetOpenedRedPacketsForTesting();
    }

    testing::RecordingRouter router;
    QStringList dialogs;
};

TEST_F(WalletBubblesTest, RedPacketFollowsTheOpenedSetAndOpensByOwner)
{
    const ChatMessage packet = message("RED_PACKET", json(R"({"redPacketId":"p1","greeting":"Happy"})"));
    RedPacketBubble others(packet, false, context());
    std::vector<PaintedPart::Change> changes;
    others.setChangeHandler([&](PaintedPart::Change change) { changes.push_back(change); });
    others.measure(600);
    // The expected height is taken from the card itself, so this line checks only the left edge,
    // the 3 px top offset and the width of 228.
    EXPECT_EQ(others.cardRect(), QRect(0, 3, 228, others.cardRect().height()));
    EXPECT_FALSE(others.card().label);

    const QString ann = QStringLiteral("u-ann");
    // Opened packets are marked under an account's id, which is what lets them come back for that
    // account at the end of this test.
    markRedPacketOpened(ann, QStringLiteral("p2"));
    EXPECT_TRUE(changes.empty()) << "another packet changes nothing";
    markRedPacketOpened(ann, QStringLiteral("p1"));
    EXPECT_EQ(others.card().label, QStringLiteral("Opened")) << "at once, without a new record";
    ASSERT_FALSE(changes.empty());
    // The new label calls for a new layout and not just a repaint, so the bubble is measured again
    // before the tap below.
    EXPECT_EQ(changes.back(), PaintedPart::Change::Relayout);

    others.measure(600);
    EXPECT_TRUE(others.tapAt(centreOf(others, "redPacket")));
    // Lets whatever the tap has queued run before the recorded lists are read.
    drainEvents();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("p1")});
    EXPECT_TRUE(router.pushes.isEmpty());

    // The same packet shown as one's own leads to its page by route. The dialog is for packets
    // from others.
    RedPacketBubble mine(packet, true, context());
    mine.measure(600);
    EXPECT_EQ(mine.cardRect().right(), 599);
    EXPECT_TRUE(mine.tapAt(centreOf(mine, "redPacket")));
    drainEvents();
    EXPECT_EQ(router.pushes, QStringList{QStringLiteral("/red-packets/p1")});

    RedPacketBubble withoutId(message("RED_PACKET", QJsonObject{}, "Hi"), false, context());
    withoutId.measure(600);
    EXPECT_TRUE(withoutId.hitAreas().empty()) << "a packet without an id ignores taps";
    EXPECT_FALSE(withoutId.tapAt(QPoint(20, 20)));

    // Sign-out hides them; the packets stay with their account for the
    // process, so the same account signing in again sees them again.
    resetWalletSession();
    // Only the visible set is emptied. The bubble built at the start still follows it, so its
    // label goes and later returns without a new bubble.
    EXPECT_TRUE(openedRedPackets().value().isEmpty());
    EXPECT_FALSE(others.card().label);
    showOpenedRedPacketsOf(ann);
    EXPECT_EQ(openedRedPackets().value(), (QSet<QString>{QStringLiteral("p1"), QStringLiteral("p2")}));
    EXPECT_EQ(others.card().label, QStringLiteral("Opened"));
}

TEST_F(WalletBubblesTest, PointsGiftOpensItsDetailInEveryState)
{
    for (const char* status : {"PENDING", "ACCEPTED", "DECLINED", "REFUNDED"}) {
        const QString metadata = QStringLiteral(R"({"status":"%1","amount":12500,"note":"For lunch"})").arg(status);
        // The temporary byte array lives until the end of the statement and json() copies the
        // text, so the raw pointer stays valid for as long as it is used.
        const ChatMessage gift = message("TRANSFER", json(metadata.toUtf8().constData()), "", true);
        PointsTransferBubble bubble(gift, true, context());
        bubble.measure(600);
        EXPECT_EQ(bubble.cardRect().right(), 599) << status;
        EXPECT_EQ(bubble.card().amountLine, QStringLiteral("12,500 points")) << status;
        EXPECT_TRUE(bubble.tapAt(centreOf(bubble, "pointsTransfer"))) << status;
    }
    // The bubbles are gone by now, each destroyed at the end of its turn in the loop. One push is
    // expected for each of the four states.
    drainEvents();
    ASSERT_EQ(router.pushes.size(), 4);
    EXPECT_EQ(router.pushes.first(), QStringLiteral("/wallet/transfer/detail"));
    // The path carries no id, so the message itself travels as the route's extra.
    const auto args = router.pushExtras.first().value<PointsTransferRouteArgs>();
    EXPECT_TRUE(args.isMine);
    EXPECT_EQ(args.message->id, QStringLiteral("m-TRANSFER"));
}

// Answers every fetch at once with a packet of that id, so that the dialog's
// load needs no server.
class AnsweringWalletRepository : public WalletRepository {
public:
    // The base gets a null argument in place of what it would normally work through, so a test
    // should use only the method overridden here.
    AnsweringWalletRepository() : WalletRepository(nullptr) {}
    // The id is taken by value and so is kept in the coroutine's own frame. The other fields of
    // the packet keep their defaults.
    QCoro::Task<RedPacket> fetchRedPacket(QString redPacketId) override
    {
        RedPacket packet;
        packet.id = redPacketId;
        co_return packet;
    }
};

TEST(RedPacketDialogTest, ShowsThePacketOverADarkBarrierAndStartsItsLoad)
{
    QWidget window;
    window.resize(1280, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* router = new AppRouter(&window);
    layout->addWidget(router);
    window.show();
    const auto repository = std::make_shared<AnsweringWalletRepository>();
    // The factory holds the repository by shared pointer, which keeps it alive until the
    // registration is removed at the end of the test.
    ServiceLocator::instance().registerFactoryParam<RedPacketViewModel, QString>([repository](QString redPacketId) {
        return std::make_shared<RedPacketViewModel>(repository, std::move(redPacketId), RedPacketAvatarResolver(),
                                                    nullptr, SignedInUserReader());
    });
    // With the wallet routes installed, the tap goes through the app's own dialog opener and not
    // through a recorder as in the fixture above.
    installWalletRoutes(*router);

    RedPacketBubble bubble(message("RED_PACKET", json(R"({"redPacketId":"pkt-42"})")), false, context());
    bubble.measure(600);
    ASSERT_TRUE(bubble.tapAt(centreOf(bubble, "redPacket")));
    RedPacketPage* page = nullptr;
    // The condition also stores the page it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (page = window.findChild<RedPacketPage*>()) != nullptr; }));
    EXPECT_EQ(page->viewModel()->redPacketId(), QStringLiteral("pkt-42"));
    // This is a separate wait because the dialog appears without waiting for its packet; the page
    // can exist while redPacket() is still empty.
    EXPECT_TRUE(waitUntil([&] { return page->viewModel()->redPacket().has_value(); }))
        << "loaded with the content, not awaited";
    EXPECT_EQ(page->geometry(), window.rect()) << "the dialog covers the window";

    QImage shot = window.grab().toImage();
    // qGray runs from 0 for black to 255 for white. The pixel is near the window's corner, away
    // from the card.
    EXPECT_LT(qGray(shot.pixel(20, 20)), 130) << "the barrier darkens the window";
    shot.save(testing::screenshotFolder() + QStringLiteral("/messages_red_packet_dialog.png"));

    // A click on the barrier beside the card leaves the dialog open.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));
    drainEvents();
    ASSERT_TRUE(window.findChild<RedPacketPage*>());

    // The QPointer turns null when the page is destroyed, whereas the raw pointer would be left
    // dangling after the close.
    const QPointer<RedPacketPage> shown(page);
    page->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        // Deferred deletes are not delivered by plain event processing outside a running event
        // loop, so they are sent by hand; without this the wait could time out on a page that is
        // already closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    })) << "the close button ends the dialog";
    // The opener and the registration outlast this test, so both are removed; the window and its
    // router are destroyed when the test returns.
    setRedPacketDialogOpener({});
    ServiceLocator::instance().unregister<RedPacketViewModel>();
}

// Every kind stacked as a chat would show it, in one render per language and theme.
TEST(EventPartsScreenshots, EveryKindInBothLanguagesAndThemes)
{
    // Sets the visible set directly, without an account, so that "p-open" is painted as opened and
    // the other two packets are not.
    openedRedPackets().setValue({QStringLiteral("p-open")});
    AppRouter router;
    // Needed for the meeting event below, which would otherwise be painted as a plain sentence.
    installMeetingsRoutes(router);
    for (const bool chinese : {false, true}) {
        for (const bool dark : {false, true}) {
            const PartContext c = context(chinese, dark);
            std::vector<std::unique_ptr<PaintedPart>> parts;
            const auto add = [&](std::unique_ptr<PaintedPart> part) { parts.push_back(std::move(part)); };
            add(std::make_unique<SystemMessageRow>(
                message(
                    "SYSTEM",
                    json(
                        R"({"kind":"pin","pinned":true,"actorName":"Ann","snippet":"Team lunch at noon?","messageId":"x"})")),
                [] {}, c));
            add(std::make_unique<SystemMessageRow>(
                message("SYSTEM",
                        json(R"({"kind":"checkin","actorId":"a1","checkedInAt":"2024-05-06T08:30:00Z","streak":7})")),
                std::function<void()>(), c));
            add(std::make_unique<SystemMessageRow>(
                message("SYSTEM",
                        json(R"({"kind":"transfer","action":"accepted","recipient":{"id":"a1","displayName":"Ann"}})"),
                        "", true),
                std::function<void()>(), c));
            const GroupEventScreen screen{
                group(json(R"({"id":"mt1","participantCount":3})")), true, false, false, std::nullopt, {}, {}};
            // The target "x" is not a member of the group, so this render also shows how the
            // sentence treats an unknown person. Both group events added here are kinds that give
            // an item, so no null pointer enters the list.
            add(groupSystemEventItem(
                screen,
                message(
                    "SYSTEM",
                    json(R"({"kind":"group","action":"members_added","actorId":"a1","targetIds":["b1","me","x"]})")),
                c));
            add(groupSystemEventItem(
                screen, message("SYSTEM", json(R"({"kind":"meeting","meetingId":"mt1","startedBy":{"id":"b1"}})")), c));
            add(std::make_unique<CallRecordBubble>(message("SYSTEM", json(R"({"kind":"call","status":"MISSED"})")),
                                                   false, c));
            // A call can arrive as a SYSTEM record of kind "call" or as a record of type CALL, and
            // the bubble takes both.
            add(std::make_unique<CallRecordBubble>(message("CALL", json(R"({"callType":"VIDEO","durationSec":75})")),
                                                   true, c));
            add(std::make_unique<CallRecordBubble>(message("CALL", json(R"({"status":"CANCELLED"})")), false, c));
            add(std::make_unique<RedPacketBubble>(
                message("RED_PACKET",
                        json(R"({"redPacketId":"p1","greeting":"Happy new year to everyone in the team!"})")),
                false, c));
            add(std::make_unique<RedPacketBubble>(message("RED_PACKET", json(R"({"redPacketId":"p-open"})")), true, c));
            add(std::make_unique<RedPacketBubble>(
                message("RED_PACKET", json(R"({"redPacketId":"p3","status":"FINISHED"})")), false, c));
            add(std::make_unique<PointsTransferBubble>(
                message("TRANSFER", json(R"({"status":"PENDING","amount":12500,"note":"For lunch"})")), false, c));
            // This gift has no status at all, which adds the missing value to the states shown.
            add(std::make_unique<PointsTransferBubble>(message("TRANSFER", json(R"({"amount":300})"), "", true), true,
                                                       c));
            add(std::make_unique<PointsTransferBubble>(
                message("TRANSFER", json(R"({"status":"DECLINED","amount":50})")), false, c));
            const int width = 600;
            int height = 16;
            // Measuring comes first for two reasons: the image needs the total height, and the
            // paint loop moves down by each part's size(), which the measuring has set.
            for (const auto& part : parts)
                height += part->measure(width).height() + 4;
            // Leaves a 16 px margin on every side: 600 + 32 across, and 16 at the top, already in
            // the height, plus 16 at the bottom.
            QImage image(width + 32, height + 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(dark ? QColor(0x0B, 0x12, 0x20) : QColor(0xF2, 0xF4, 0xF7));
            QPainter painter(&image);
            int y = 16;
            for (const auto& part : parts) {
                part->paint(painter, QPoint(16, y), width);
                y += part->size().height() + 4;
            }
            // The painter has to let go of the image before it is saved, so that all drawing is
            // finished.
            painter.end();
            // The language and the theme are both in the name, for example
            // messages_events_zh_dark.png, so the four renders do not overwrite each other.
            const QString name = QStringLiteral("/messages_events_%1_%2.png")
                                     .arg(chinese ? QStringLiteral("zh") : QStringLiteral("en"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(image.save(testing::screenshotFolder() + name)) << name.toStdString();
        }
    }
    // The routes installed a card factory and the opened set was filled by hand; both are cleared
    // so that later tests start without them.
    setVoiceMeetingCardFactory({});
    openedRedPackets().setValue({});
}

}  // namespace
}  // namespace quillo
