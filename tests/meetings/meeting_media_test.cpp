// The meeting media over the SFU client's room against the test SFU, with SDK
// participants from tests/calls/sfu/support/participants.js as the room's
// other members, inside the test network namespace. The participants timer
// and the permission polls run on the manual clock; where an exact timing
// matters the events are scripted on the connected room.
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/meetings/meeting_media.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/support/log_capture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::Participants;
using testing::spinUntil;

class TestParticipants : public Participants {
public:
    TestParticipants() : Participants(QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS))
    {
        failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    // A member of the room with a name and attributes of the test's own.
    void joinAs(const QString& identity, const QString& room, const QString& name, const QJsonObject& attributes,
                bool canPublish = true)
    {
        call({{"op", "join"},
              {"identity", identity},
              {"name", name},
              {"room", room},
              {"attributes", attributes},
              {"canPublish", canPublish}});
    }
    QString tokenFor(const QString& identity, const QString& room, const QString& name, bool canPublish = true)
    {
        const QJsonObject reply =
            call({{"op", "token"}, {"identity", identity}, {"name", name}, {"room", room}, {"canPublish", canPublish}});
        sfu = reply.value("url").toString();
        return reply.value("token").toString();
    }
    // The SFU's address, as the last token named it.
    const QString& url() const { return sfu; }

private:
    QString sfu;
};

QString uniqueRoom(const char* label)
{
    static int count = 0;
    return QStringLiteral("meeting-media-%1-%2-%3")
        .arg(QLatin1String(label))
        .arg(QCoreApplication::applicationPid())
        .arg(++count);
}

std::unique_ptr<SfuRoom> testRoom()
{
    SfuRoomOptions options;
    options.sources.useDevices = false;
    options.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
    options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return std::make_unique<SfuRoom>(std::move(options));
}

// What the callbacks told, in order.
struct Told {
    QStringList order;
    QList<QList<MeetingRoomParticipant>> participants;
    QList<bool> permissions;
    QList<std::pair<bool, std::optional<QString>>> connections;
};

const MeetingRoomParticipant* rowOf(const QList<MeetingRoomParticipant>& rows, const QString& identity)
{
    for (const MeetingRoomParticipant& row : rows) {
        if (row.identity == identity)
            return &row;
    }
    return nullptr;
}

QCoro::Task<void> keepResult(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into)
{
    const bool result = co_await std::move(task);
    *into = result;
}

QCoro::Task<void> keepConnect(QCoro::Task<void> task, std::shared_ptr<std::optional<bool>> into)
{
    try {
        co_await std::move(task);
        *into = true;
    } catch (...) {
        *into = false;
    }
}

class MeetingMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString problem = testing::testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        MeetingMediaOptions options;
        options.makeRoom = &testRoom;
        options.clock = clock;
        // The audio reset makes every disconnect wait for the event loop.
        options.audio = std::make_shared<CallAudio>();
        media = std::make_unique<MeetingMedia>(std::move(options));
        media->setOnParticipantsChanged([this](const QList<MeetingRoomParticipant>& rows) {
            told.order << "participants";
            told.participants << rows;
        });
        media->setOnPublishPermissionChanged([this](bool canPublish) {
            told.order << "permission";
            told.permissions << canPublish;
        });
        media->setOnConnectionChanged([this](bool connected, std::optional<QString> reason) {
            told.order << "connection";
            told.connections.append({connected, reason});
        });
    }
    void TearDown() override
    {
        if (media)
            testing::runTask(media->disconnect(), 10s);
    }
    // Lets the room's late events arrive and their update run out, then
    // forgets what was told.
    void quiet()
    {
        testing::drainEvents(20);
        clock->advance(1s);
        told = Told();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<MeetingMedia> media;
    Told told;
};

// The rows: names trimmed else the identity, the attributes read as the
// server sets them ("UP" is a raised hand, "yes" is not), micOn only for an
// open microphone, canSpeak from the room, managers first, then the local
// one, then by name; the microphone; the disconnect.
TEST_F(MeetingMediaTest, TheRoomsParticipantsBecomeRowsAndTheMicrophonePublishes)
{
    TestParticipants node;
    const QString room = uniqueRoom("rows");
    node.joinAs("zed", room, "  Zed Owner ", {{"role", "owner"}, {"hand", "UP"}, {"avatarUrl", " https://a/z.png "}});
    node.joinAs("amy", room, "   ", {{"role", "MEMBER"}, {"hand", "yes"}}, false);
    node.joinAs("bea", room, "bea", {{"role", "MEMBER"}});
    const QString token = node.tokenFor("me", room, "");
    testing::runTask(media->connect(node.url(), token), 25s);

    ASSERT_TRUE(media->isConnected());
    EXPECT_EQ(media->localIdentity(), "me");
    EXPECT_TRUE(media->canPublish());
    ASSERT_GE(told.order.size(), 3);
    EXPECT_EQ(told.order.mid(0, 3), (QStringList{"permission", "connection", "participants"}));
    EXPECT_EQ(told.permissions.first(), true);
    EXPECT_EQ(told.connections.first(), std::make_pair(true, std::optional<QString>()));

    // Every member is known once the room told of them.
    ASSERT_TRUE(spinUntil([&] { return media->participants().size() == 4; }, 10s));
    const QList<MeetingRoomParticipant> rows = media->participants();
    QStringList order;
    for (const MeetingRoomParticipant& row : rows)
        order << row.identity;
    EXPECT_EQ(order, (QStringList{"zed", "me", "amy", "bea"}));
    const MeetingRoomParticipant* zed = rowOf(rows, "zed");
    ASSERT_NE(zed, nullptr);
    EXPECT_EQ(zed->name, "Zed Owner");
    EXPECT_EQ(zed->avatarUrl, "https://a/z.png");
    EXPECT_EQ(zed->role, "owner");
    EXPECT_TRUE(zed->handRaised) << "UP counts as a raised hand";
    EXPECT_FALSE(zed->isLocal);
    EXPECT_FALSE(zed->micOn) << "no microphone publication";
    EXPECT_TRUE(zed->canSpeak);
    const MeetingRoomParticipant* amy = rowOf(rows, "amy");
    ASSERT_NE(amy, nullptr);
    EXPECT_EQ(amy->name, "amy") << "a blank name shows the identity";
    EXPECT_FALSE(amy->handRaised) << "yes is no raised hand";
    EXPECT_FALSE(amy->canSpeak);
    const MeetingRoomParticipant* me = rowOf(rows, "me");
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->isLocal);
    EXPECT_EQ(me->name, "me");
    EXPECT_EQ(me->avatarUrl, "");
    EXPECT_EQ(me->role, "");

    // Bea's tone: a track event, one update 180 ms later with her mic on.
    quiet();
    node.call({{"op", "publishTone"}, {"identity", "bea"}});
    ASSERT_TRUE(spinUntil(
        [&] {
            // The rows held while their row is read.
            const auto rows = media->participants();
            const MeetingRoomParticipant* bea = rowOf(rows, "bea");
            return bea && bea->micOn;
        },
        15s));
    EXPECT_TRUE(told.participants.isEmpty()) << "the update waits for the timer";
    clock->advance(180ms);
    ASSERT_FALSE(told.participants.isEmpty());
    EXPECT_TRUE(rowOf(told.participants.last(), "bea")->micOn);

    // My microphone: published, and the rows follow at once.
    told = Told();
    testing::runTask(media->setMicrophoneEnabled(true), 15s);
    ASSERT_EQ(told.participants.size(), 1);
    EXPECT_TRUE(rowOf(told.participants.last(), "me")->micOn);
    testing::runTask(media->setMicrophoneEnabled(false), 15s);
    EXPECT_FALSE(rowOf(told.participants.last(), "me")->micOn);

    // The speaker route fails without a native side, and says so.
    {
        testing::LogCapture log;
        EXPECT_ANY_THROW(testing::runTask(media->setSpeakerOn(true), 5s));
        EXPECT_FALSE(log.startingWith("[CallAudio] setSpeakerphone(").isEmpty());
    }

    told = Told();
    testing::runTask(media->disconnect(), 10s);
    EXPECT_EQ(media->room(), nullptr);
    EXPECT_FALSE(media->isConnected());
    EXPECT_TRUE(media->participants().isEmpty());
    EXPECT_EQ(told.connections, (QList<std::pair<bool, std::optional<QString>>>{{false, std::nullopt}}));
    try {
        testing::runTask(media->setMicrophoneEnabled(true), 5s);
        ADD_FAILURE() << "a microphone without a room";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Meeting media is not connected");
    }
    EXPECT_TRUE(spinUntil([&] { return node.hasEvent("participantDisconnected", "bea", "me"); }, 10s));
    // Disconnecting again is harmless and tells nothing.
    told = Told();
    testing::runTask(media->disconnect(), 5s);
    EXPECT_TRUE(told.connections.isEmpty());
}

// Events scripted on the connected room: bursts give one update 180 ms
// after the last; the connection events tell the controller; other events
// and events of a released room change nothing.
TEST_F(MeetingMediaTest, RoomEventsScheduleOneUpdateAndTellTheConnection)
{
    TestParticipants node;
    const QString room = uniqueRoom("events");
    node.joinAs("bea", room, "bea", {});
    testing::runTask(media->connect(node.url(), node.tokenFor("me", room, "me")), 25s);
    quiet();
    SfuRoom* sfu = media->room();
    ASSERT_NE(sfu, nullptr);
    const auto fire = [&](SfuRoomEventKind kind, const QString& reason = {}) {
        SfuRoomEvent event;
        event.kind = kind;
        event.reason = reason;
        emit sfu->event(event);
    };

    fire(SfuRoomEventKind::ParticipantAttributesChanged);
    clock->advance(100ms);
    fire(SfuRoomEventKind::ActiveSpeakersChanged);
    clock->advance(150ms);
    fire(SfuRoomEventKind::TrackMuted);
    clock->advance(179ms);
    EXPECT_TRUE(told.participants.isEmpty()) << "179 ms after the third";
    clock->advance(1ms);
    EXPECT_EQ(told.participants.size(), 1) << "180 ms after the third";
    clock->advance(1s);
    EXPECT_EQ(told.participants.size(), 1);

    const SfuRoomEventKind scheduling[] = {
        SfuRoomEventKind::ParticipantConnected, SfuRoomEventKind::ParticipantDisconnected,
        SfuRoomEventKind::TrackSubscribed,      SfuRoomEventKind::TrackUnsubscribed,
        SfuRoomEventKind::TrackPublished,       SfuRoomEventKind::TrackUnpublished,
        SfuRoomEventKind::TrackUnmuted,
    };
    for (const SfuRoomEventKind kind : scheduling) {
        told = Told();
        fire(kind);
        clock->advance(180ms);
        EXPECT_EQ(told.participants.size(), 1) << sfuRoomEventKindName(kind).toStdString();
    }
    for (const SfuRoomEventKind kind :
         {SfuRoomEventKind::ConnectionQualityChanged, SfuRoomEventKind::ParticipantPermissionChanged}) {
        told = Told();
        fire(kind);
        clock->advance(1s);
        EXPECT_TRUE(told.order.isEmpty()) << sfuRoomEventKindName(kind).toStdString();
    }

    told = Told();
    fire(SfuRoomEventKind::Reconnecting);
    EXPECT_FALSE(media->isConnected());
    clock->advance(1s);
    EXPECT_EQ(told.order, QStringList{"connection"}) << "reconnecting schedules nothing";
    fire(SfuRoomEventKind::Reconnected);
    EXPECT_TRUE(media->isConnected());
    clock->advance(180ms);
    EXPECT_EQ(told.order, (QStringList{"connection", "connection", "participants"}));
    EXPECT_EQ(told.connections.last(), std::make_pair(true, std::optional<QString>()));
    told = Told();
    fire(SfuRoomEventKind::Disconnected, "PARTICIPANT_REMOVED");
    EXPECT_FALSE(media->isConnected());
    EXPECT_EQ(told.connections, (QList<std::pair<bool, std::optional<QString>>>{{false, "PARTICIPANT_REMOVED"}}));
    EXPECT_NE(media->room(), nullptr) << "the room stays until the disconnect";
}

// The permission wait: granted already; granted by the server after 3 s;
// never; a disconnect meanwhile; a newer wait; nothing connected.
TEST_F(MeetingMediaTest, ThePublishPermissionWaitEndsOnTheGrantTheTimeOutOrADisconnect)
{
    TestParticipants node;
    EXPECT_FALSE(testing::runTask(media->waitForPublishPermission(), 5s)) << "nothing connected";

    const QString granted = uniqueRoom("granted");
    testing::runTask(media->connect(node.url(), node.tokenFor("me", granted, "me", true)), 25s);
    auto already = std::make_shared<std::optional<bool>>();
    startDetached(keepResult(media->waitForPublishPermission(), already), "test", "wait");
    EXPECT_EQ(*already, std::optional<bool>(true)) << "at once";

    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> grantAfter;
        bool disconnect;
        bool expected;
        std::chrono::milliseconds answeredAt;
    };
    const Case cases[] = {
        {"granted by the server after 3 s", 3000ms, false, true, 3000ms},
        {"never granted", std::nullopt, false, false, 10000ms},
        {"a disconnect meanwhile", std::nullopt, true, false, 500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString room = uniqueRoom("wait");
        node.joinAs("host", room, "host", {});
        testing::runTask(media->connect(node.url(), node.tokenFor("me", room, "me", false)), 25s);
        quiet();
        ASSERT_FALSE(media->canPublish());
        const auto start = clock->now();
        auto result = std::make_shared<std::optional<bool>>();
        startDetached(keepResult(media->waitForPublishPermission(), result), "test", "wait");
        EXPECT_FALSE(result->has_value());
        if (c.grantAfter) {
            clock->advance(*c.grantAfter);
            EXPECT_FALSE(result->has_value());
            node.control("setPermission", {room, "me", QJsonObject{{"canPublish", true}}});
            ASSERT_TRUE(spinUntil([&] { return result->has_value(); }, 10s));
        } else if (c.disconnect) {
            clock->advance(500ms);
            testing::runTask(media->disconnect(), 10s);
        } else {
            clock->advance(9999ms);
            EXPECT_FALSE(result->has_value());
            clock->advance(1ms);
        }
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ(**result, c.expected);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start), c.answeredAt);
        if (c.expected) {
            EXPECT_TRUE(media->canPublish());
            EXPECT_TRUE(told.permissions.contains(true)) << "the permission event told the controller";
        }
    }

    // A newer wait ends the older with false.
    const QString room = uniqueRoom("newer");
    testing::runTask(media->connect(node.url(), node.tokenFor("me", room, "me", false)), 25s);
    auto older = std::make_shared<std::optional<bool>>();
    auto newer = std::make_shared<std::optional<bool>>();
    startDetached(keepResult(media->waitForPublishPermission(), older), "test", "older");
    startDetached(keepResult(media->waitForPublishPermission(), newer), "test", "newer");
    EXPECT_EQ(*older, std::optional<bool>(false));
    EXPECT_FALSE(newer->has_value());
    clock->advance(10s);
    EXPECT_EQ(*newer, std::optional<bool>(false));
}

// Two overlapping connects: only the second room stays; the first is
// released when its connect completes. A refused token is logged, told as
// a disconnection and raised.
TEST_F(MeetingMediaTest, OverlappingConnectsKeepTheNewestRoomAndAFailureIsRaised)
{
    TestParticipants node;
    const QString room = uniqueRoom("overlap");
    node.joinAs("watcher", room, "watcher", {});
    const QString firstToken = node.tokenFor("first", room, "first");
    const QString secondToken = node.tokenFor("second", room, "second");
    auto first = std::make_shared<std::optional<bool>>();
    auto second = std::make_shared<std::optional<bool>>();
    // Both wait for their release of the previous room; the first room then
    // connects while the second is already the current one.
    startDetached(keepConnect(media->connect(node.url(), firstToken), first), "test", "first");
    startDetached(keepConnect(media->connect(node.url(), secondToken), second), "test", "second");
    ASSERT_TRUE(spinUntil([&] { return first->has_value() && second->has_value(); }, 30s));
    EXPECT_EQ(*second, std::optional<bool>(true));
    EXPECT_TRUE(media->isConnected());
    EXPECT_EQ(media->localIdentity(), "second");
    ASSERT_NE(media->room(), nullptr);
    EXPECT_EQ(media->room()->localParticipant().identity, "second");
    // The first room left the SFU, if it ever got in.
    EXPECT_EQ(*first, std::optional<bool>(true)) << "overtaken, it returns without a failure";
    EXPECT_TRUE(spinUntil([&] { return node.hasEvent("participantConnected", "watcher", "first"); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return node.hasEvent("participantDisconnected", "watcher", "first"); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return rowOf(media->participants(), "watcher") != nullptr; }, 10s));
    testing::drainEvents(20);
    EXPECT_TRUE(media->isConnected()) << "nothing of the first room touched the second";

    // A connect that comes while the room of another is still connecting
    // releases that room at once: the older connect fails and leaves the
    // newer room alone.
    const QString thirdToken = node.tokenFor("third", room, "third");
    const QString fourthToken = node.tokenFor("fourth", room, "fourth");
    auto third = std::make_shared<std::optional<bool>>();
    auto fourth = std::make_shared<std::optional<bool>>();
    startDetached(keepConnect(media->connect(node.url(), thirdToken), third), "test", "third");
    ASSERT_TRUE(spinUntil([&] { return media->room() != nullptr; }, 10s)) << "the third room is connecting";
    SfuRoom* thirdRoom = media->room();
    startDetached(keepConnect(media->connect(node.url(), fourthToken), fourth), "test", "fourth");
    ASSERT_TRUE(spinUntil([&] { return third->has_value() && fourth->has_value(); }, 30s));
    EXPECT_EQ(*third, std::optional<bool>(false));
    EXPECT_EQ(*fourth, std::optional<bool>(true));
    EXPECT_NE(media->room(), thirdRoom);
    EXPECT_EQ(media->localIdentity(), "fourth");
    testing::drainEvents(20);
    EXPECT_TRUE(media->isConnected());

    told = Told();
    testing::LogCapture log;
    QString badToken = node.call({{"op", "token"}, {"identity", "me"}, {"room", room}, {"secret", "not-the-secret"}})
                           .value("token")
                           .toString();
    EXPECT_ANY_THROW(testing::runTask(media->connect(node.url(), badToken), 25s));
    EXPECT_EQ(log.startingWith("[MeetingMedia] connect failed: ").size(), 1);
    EXPECT_EQ(media->room(), nullptr);
    EXPECT_FALSE(media->isConnected());
    ASSERT_FALSE(told.connections.isEmpty());
    for (const auto& connection : told.connections)
        EXPECT_EQ(connection, std::make_pair(false, std::optional<QString>()));
}

}  // namespace
}  // namespace quillo
