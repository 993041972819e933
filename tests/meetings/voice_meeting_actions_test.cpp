// The in-room actions of the voice meeting controller against the reference
// server on the sealed transport and the meetings' rooms on the test SFU,
// inside the test network namespace: owner Alice and member Bob each with a
// client and a controller of their own; Carol is an SDK participant in the
// room who reports what she hears. The microphone permission comes from a
// scripted platform; the waits run on the manual clock.
#include "embedding/method_channel.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/base/detached_task.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/chat/chat_clients.h"
#include "tests/meetings/live_meeting_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

using namespace std::chrono_literals;
// Limit handed to runTask and waitUntil throughout these tests. advanceUntil takes none, and the
// controller's own delays are measured on the manual clock instead, so this value never stands for
// a product timeout.
constexpr auto kLong = 20s;
// Heard audio above this is a tone; silence and comfort noise stay below.
constexpr double kAudibleDb = -50.0;

// The native side of the audio route: answers every call, or refuses the
// speakerphone switch.
struct FakeAudioRoute {
    // The handler captures this, so the object has to stay where it was built until its destructor
    // has removed the handler.
    explicit FakeAudioRoute(bool refuseSpeaker) : refuse(refuseSpeaker)
    {
        // Each call is recorded before its answer is chosen, so a refused setSpeakerphone shows up
        // in the list as well. Only that one method can be refused; anything else succeeds with an
        // empty value.
        channel().setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
            calls.append(call.method);
            if (refuse && call.method == QLatin1String("setSpeakerphone"))
                result.error(QStringLiteral("AUDIO_ROUTE"), QStringLiteral("refused by the fake"));
            else
                result.success(QVariant());
        });
    }
    // Clears the handler because it points into this object. It also lets the speaker test put a
    // refusing route on the same channel once the block with the answering one has ended.
    ~FakeAudioRoute() { channel().setMethodCallHandler({}); }
    // Setting and clearing go through separate temporary channel objects, so what ties the two
    // together is the channel name and not an object kept here.
    static embedding::MethodChannel channel()
    {
        return embedding::MethodChannel(QString::fromLatin1(kCallAudioChannel));
    }

    bool refuse;
    QStringList calls;
};

// Lets a detached action leave its answer behind. Task and target are taken by value, so the
// coroutine frame owns both while the test goes on. An empty optional means the action is still
// running, which a plain bool could not tell apart from an answer of false.
QCoro::Task<void> keepResult(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into)
{
    const bool result = co_await std::move(task);
    *into = result;
}

// What the meeting-ended callback was told, and whether the controller was
// still open then.
struct EndedCall {
    // The first four fields hold the callback's arguments in the order they arrive; the optionals
    // stay optional so that a test can tell an absent value from zero.
    QString meetingId;
    std::optional<QString> messageId;
    std::optional<qint64> durationSec;
    std::optional<qint64> participantCount;
    // Sampled inside the callback, since afterwards the controller is closed in either case. It
    // reads the first controller the test made, so it only has meaning when that one ends the
    // meeting.
    bool closedThen = false;
};

class VoiceMeetingActionsTest : public LiveMeetingTest {
protected:
    // The microphone starts out granted, so a test about a refusal has to change the status
    // itself. A failure reported by the participants' side becomes a test failure instead of only
    // a wait that runs out.
    void SetUp() override
    {
        LiveMeetingTest::SetUp();
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        members.failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }

    // Dave is a member too, and Carol a plain one.
    QString addGroup() { return LiveMeetingTest::addGroup({daveId}, false); }
    // Without media the controller never dials (for the actions that need
    // no room).
    std::shared_ptr<VoiceMeeting> controllerFor(ChatClient& client, const QString& groupId, MeetingJoinResponse answer,
                                                std::shared_ptr<MeetingMedia> media)
    {
        // The answer is this function's own copy, so dropping the connection leaves the caller's
        // answer whole. The check has to come before media is moved into the controller.
        if (!media)
            answer.connection.reset();
        auto controller = std::make_shared<VoiceMeeting>(
            groupFor(client.userId, groupId), std::move(media), VoiceMeeting::MeetingChanged(),
            [this](const QString& id, std::optional<QString> messageId, std::optional<qint64> duration,
                   std::optional<qint64> count) {
                // Controllers are stored in order of creation, so front() is the owner in the test
                // that ends a meeting. The emptiness check covers a callback that comes before
                // anything has been stored.
                const bool closedThen = !controllers.empty() && controllers.front()->closed();
                ended.push_back({id, std::move(messageId), duration, count, closedThen});
            },
            std::make_shared<MeetingRepository>(client.api), std::move(answer), nullptr, &clock);
        // Puts the scripted platform behind the microphone button. A controller not built here,
        // such as the one a group's detail model creates, needs the same call before its
        // permission counts mean anything.
        controller->setPermissions(permissions);
        controllers.push_back(controller);
        return controller;
    }
    QString path(const QString& meetingId, const QString& rest) const { return meetingPath(meetingId, rest); }
    // The owner's copy of the meeting with my canSpeak as given.
    static Meeting withCanSpeak(const Meeting& meeting, bool canSpeak)
    {
        // The change is nested: a changed self state goes into a changed meeting, and both are
        // copies. Only canSpeak differs in the result, and the meeting passed in is untouched.
        MeetingSelfState::Changes state;
        state.canSpeak = canSpeak;
        Meeting::Changes changes;
        changes.me = meeting.me.copyWith(state);
        return meeting.copyWith(changes);
    }
    // Whether Carol heard the user's tone since the event at `from`.
    bool carolHears(const QString& userId, qsizetype from = 0) const
    {
        // Passing an earlier events().size() as from looks only at what was reported later: with
        // 40 events so far the scan starts at index 40, the first new one.
        const QList<QJsonObject>& events = members.events();
        for (qsizetype i = from; i < events.size(); ++i) {
            const QJsonObject& line = events[i];
            // The reporter must be Carol and the identity the speaker, so a report by or about
            // somebody else does not count. The level has to be strictly above the limit: -30 dB
            // is heard, exactly -50 dB is not.
            if (line.value("event").toString() == "audio" && line.value("who").toString() == carolId &&
                line.value("identity").toString() == userId && line.value("levelDb").toDouble() > kAudibleDb)
                return true;
        }
        return false;
    }
    // The body of the newest request with this method. When there is none the result is an empty
    // object, so comparing it with a body that has fields fails instead of passing by accident.
    QJsonObject lastBody(const QString& method, const QString& to)
    {
        const QJsonArray requests = admin.requestsTo(scope, to);
        // The index is signed on purpose. For an empty list it starts at -1 and the loop does not
        // run; an unsigned index would wrap to a huge value.
        for (qsizetype i = requests.size() - 1; i >= 0; --i) {
            const QJsonObject request = requests.at(i).toObject();
            if (request.value("method").toString() == method)
                return request.value("body").toObject();
        }
        return {};
    }

    Participants members{QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS)};
    std::shared_ptr<ScriptedPermissionBackend> platform = std::make_shared<ScriptedPermissionBackend>();
    // Built from platform, so it has to be declared after it: members are initialised in the order
    // of declaration.
    std::shared_ptr<PermissionService> permissions = std::make_shared<PermissionService>(platform);
    // Filled only by controllers from controllerFor. Bob's controller in the first test comes from
    // his detail model, so its closing adds nothing here and one entry is expected for the two
    // controllers.
    std::vector<EndedCall> ended;
};

// ------------------------------------------------------------ the live room

TEST_F(VoiceMeetingActionsTest, ARequestToSpeakMeetingFromTheRaisedHandToTheEnd)
{
    FakeAudioRoute route(false);
    const QString groupId = addGroup();
    // In this mode a member joins without the right to speak, which is what turns Bob's microphone
    // button into a raised hand.
    const QString meetingId = addMeeting(groupId, {{"speakMode", "REQUEST"}});
    auto owner = controllerFor(*alice, groupId, joinAs(*alice, meetingId), newMedia());
    owner->activate();
    ASSERT_TRUE(connected(owner));
    auto bobDetail = detailOf(*bob, groupId);
    // Bob joins through his group's detail model and not through controllerFor, so that the end of
    // the test can check that the model lets go of its controller once the meeting is over.
    const VoiceMeetingLaunch launch = runTask(bobDetail->joinMeeting(meetingId), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    const std::shared_ptr<VoiceMeeting> member = launch.meeting;
    ASSERT_NE(member, nullptr);
    member->setPermissions(permissions);
    ASSERT_TRUE(connected(member));
    // Carol enters the SFU room directly, without a client or controller. She has to be there
    // before the microphones open, because her audio reports are the proof that sound gets
    // through.
    members.call({{"op", "join"},
                  {"identity", carolId},
                  {"name", "Carol"},
                  {"room", roomOf(meetingId)},
                  {"attributes", QJsonObject{{"role", "MEMBER"}}}});
    ASSERT_FALSE(member->meeting().me.canSpeak);

    // Bob may not speak: the microphone button raises his hand.
    runTask(member->toggleMicrophone(), kLong);
    EXPECT_EQ(requestCount("PUT", path(meetingId, "/hand")), 1);
    EXPECT_EQ(lastBody("PUT", path(meetingId, "/hand")), (QJsonObject{{"raised", true}}));
    EXPECT_EQ(platform->readCount(Permission::Microphone), 0) << "no permission asked";
    EXPECT_EQ(platform->requestCount(Permission::Microphone), 0);
    EXPECT_EQ(requestCount("POST", path(meetingId, "/mic")), 0);
    EXPECT_TRUE(member->meeting().me.handRaised);
    EXPECT_FALSE(member->micEnabled());
    EXPECT_FALSE(member->handBusy());
    EXPECT_FALSE(member->lastError().has_value());

    // Alice approves: the entry leaves her queue and the count drops.
    owner->applyMeeting(runTask(MeetingRepository(alice->api).get(meetingId), kLong));
    // The entries come from this load, the counter from the meeting record fetched just above.
    // Both are asserted to be 1 first, so that an empty list and a count of 0 after the approval
    // are real changes.
    runTask(owner->loadQueues(true), kLong);
    ASSERT_EQ(owner->raisedHands().items.size(), 1);
    ASSERT_TRUE(owner->meeting().queue.has_value());
    ASSERT_EQ(owner->meeting().queue->raisedHands, 1);
    const MeetingParticipant entry = owner->raisedHands().items.first();
    // The second argument is the decision, the third picks the queue: true posts to the /hands
    // path of the user, false to the /join-requests path.
    EXPECT_TRUE(runTask(owner->reviewRequest(entry, true, true), kLong));
    EXPECT_EQ(lastBody("POST", path(meetingId, "/hands/" + bobId)), (QJsonObject{{"approve", true}}));
    EXPECT_TRUE(owner->raisedHands().items.isEmpty());
    EXPECT_EQ(owner->meeting().queue->raisedHands, 0);
    EXPECT_FALSE(owner->reviewingUserId().has_value());

    // Bob's microphone opens now: the server and the SFU allow it and Carol
    // hears his tone.
    member->applyMeeting(runTask(MeetingRepository(bob->api).get(meetingId), kLong));
    ASSERT_TRUE(member->meeting().me.canSpeak);
    // The toggle is started but not awaited yet, because waits inside it run on the manual clock.
    // advanceUntil moves that clock until the busy flag drops, and runTask then collects the
    // finished task.
    auto bobMic = member->toggleMicrophone();
    ASSERT_TRUE(advanceUntil([&] { return !member->micBusy(); }));
    runTask(std::move(bobMic), kLong);
    EXPECT_FALSE(member->lastError().has_value());
    EXPECT_EQ(requestCount("POST", path(meetingId, "/mic")), 1);
    EXPECT_EQ(platform->readCount(Permission::Microphone), 1);
    EXPECT_TRUE(member->micEnabled());
    EXPECT_TRUE(member->media()->canPublish());
    ASSERT_TRUE(waitUntil([&] { return carolHears(bobId); }, kLong)) << "Bob's tone reaches the room";

    // The owner without canSpeak still opens the microphone.
    owner->setMeeting(withCanSpeak(owner->meeting(), false), true);
    auto aliceMic = owner->toggleMicrophone();
    ASSERT_TRUE(advanceUntil([&] { return !owner->micBusy(); }));
    runTask(std::move(aliceMic), kLong);
    EXPECT_TRUE(owner->micEnabled());
    EXPECT_EQ(requestCount("PUT", path(meetingId, "/hand")), 1) << "no hand for the owner";
    ASSERT_TRUE(waitUntil([&] { return carolHears(aliceId); }, kLong));

    // Bob, a member, tries a removal: the server refuses and nothing changes.
    const QList<MeetingRoomParticipant> before = member->participants();
    EXPECT_FALSE(runTask(member->removeParticipant(carolId), kLong));
    ASSERT_TRUE(member->lastError().has_value());
    EXPECT_EQ(member->lastError()->statusCode(), 403);
    EXPECT_FALSE(member->reviewingUserId().has_value());
    EXPECT_EQ(member->participants(), before);
    EXPECT_FALSE(member->closed());
    member->clearError();
    EXPECT_FALSE(member->lastError().has_value());

    // Alice mutes everyone: Bob's microphone closes, hers stays open.
    EXPECT_TRUE(runTask(owner->muteEveryone(), kLong));
    EXPECT_EQ(owner->meeting().speakMode, MeetingSpeakMode::request);
    EXPECT_FALSE(owner->settingsBusy());
    // Bob's side is not called here; it has to learn of the mute from outside. The lost publish
    // right and the closed microphone are therefore waited for together.
    ASSERT_TRUE(waitUntil([&] { return !member->media()->canPublish() && !member->micEnabled(); }, kLong));
    EXPECT_TRUE(owner->micEnabled());
    EXPECT_TRUE(owner->media()->canPublish());
    // A condition that is never true makes this a plain pause. It lets reports of Bob's sound from
    // before the mute arrive ahead of the mark, so that only the second pause is judged.
    spinUntil([] { return false; }, 1500ms);
    const qsizetype mark = members.events().size();
    spinUntil([] { return false; }, 1500ms);
    EXPECT_FALSE(carolHears(bobId, mark)) << "Bob is silent";
    EXPECT_TRUE(carolHears(aliceId, mark)) << "Alice still speaks";

    // Alice ends the meeting: the callback before her controller closes;
    // Bob's closes through "meeting:ended".
    const qint64 participantCount = owner->meeting().participantCount;
    EXPECT_TRUE(runTask(owner->endMeeting(), kLong));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.front().meetingId, meetingId);
    EXPECT_EQ(ended.front().messageId, std::optional<QString>("card-" + groupId));
    EXPECT_EQ(ended.front().participantCount, std::optional<qint64>(participantCount));
    EXPECT_EQ(ended.front().durationSec, std::nullopt);
    EXPECT_FALSE(ended.front().closedThen) << "told before the close";
    EXPECT_TRUE(owner->closed());
    EXPECT_FALSE(owner->left()) << "closed without a leave";
    EXPECT_FALSE(owner->endBusy());
    EXPECT_EQ(requestCount("POST", path(meetingId, "/leave")), 0);
    ASSERT_TRUE(waitUntil([&] { return member->closed(); }, kLong));
    // Bob's model has dropped the controller too, so the group no longer offers a meeting that is
    // over.
    EXPECT_EQ(bobDetail->meetingController(), nullptr);
}

// Follows one button through its outcomes on one controller. The request count carries over from
// step to step: 2 after the 503 answers, 3 after the 500, still 3 after the refused permission, 4
// after the successful opening.
TEST_F(VoiceMeetingActionsTest, TheMicrophoneRetriesOnceForBusyAnswersAndNeverWithoutThePermission)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = controllerFor(*alice, groupId, joinAs(*alice, meetingId), newMedia());
    owner->activate();
    ASSERT_TRUE(connected(owner));
    const QString mic = path(meetingId, "/mic");
    const QString retryLine = "[VoiceMeeting] mic request answered 503, asking once more";

    // 503 twice: one more attempt 1 s later, then the failure.
    admin.respond(scope, "POST", mic, 503, QJsonObject{{"code", "SFU_DOWN"}}, 2);
    LogCapture log;
    auto first = std::make_shared<std::optional<bool>>();
    QSignalSpy changes(owner.get(), &VoiceMeeting::changed);
    startDetached(owner->toggleMicrophone(), "test", "mic");
    EXPECT_TRUE(owner->micBusy());
    // The log line marks the point where the first answer has been handled. Moving the clock
    // earlier could use up the second before the retry delay has begun.
    ASSERT_TRUE(waitUntil([&] { return log.startingWith(retryLine).size() == 1; }, kLong));
    // The delay is checked from both sides: at 999 ms there is still one request, and the
    // remaining 1 ms brings the second.
    clock.advance(999ms);
    spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(requestCount("POST", mic), 1) << "not before 1 s";
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !owner->micBusy(); }, kLong));
    EXPECT_EQ(requestCount("POST", mic), 2);
    ASSERT_TRUE(owner->lastError().has_value());
    EXPECT_EQ(owner->lastError()->statusCode(), 503);
    EXPECT_FALSE(owner->micEnabled());
    // At least one notification for the start of the busy state and one for its end with the
    // error.
    EXPECT_GE(changes.count(), 2);

    // 500: the failure at once.
    admin.respond(scope, "POST", mic, 500, QJsonObject{{"code", "BROKEN"}});
    runTask(owner->toggleMicrophone(), kLong);
    EXPECT_EQ(requestCount("POST", mic), 3);
    ASSERT_TRUE(owner->lastError().has_value());
    EXPECT_EQ(owner->lastError()->statusCode(), 500);
    // This prefix would match a retry after any status. The count stays at the single line from
    // the 503, so the 500 was not retried.
    EXPECT_EQ(log.startingWith("[VoiceMeeting] mic request answered").size(), 1);
    EXPECT_FALSE(owner->micEnabled());

    // The permission refused: the error code, and no request.
    platform->setStatus(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    // The status is what a read returns, the request answer what asking the user would return.
    // With both refused, the toggle cannot get the permission either way.
    platform->setRequestAnswer(Permission::Microphone, PermissionStatus::PermanentlyDenied);
    runTask(owner->toggleMicrophone(), kLong);
    ASSERT_TRUE(owner->lastError().has_value());
    EXPECT_EQ(owner->lastError()->code(), std::optional<QString>("MICROPHONE_PERMISSION_REQUIRED"));
    EXPECT_EQ(requestCount("POST", mic), 3);
    EXPECT_FALSE(owner->micBusy());
    EXPECT_FALSE(owner->micEnabled());

    // Allowed again: the microphone opens, and the next tap closes it.
    platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
    runTask(owner->toggleMicrophone(), kLong);
    EXPECT_FALSE(owner->lastError().has_value()) << "cleared when the toggle starts";
    EXPECT_TRUE(owner->micEnabled());
    runTask(owner->toggleMicrophone(), kLong);
    EXPECT_FALSE(owner->micEnabled());
    EXPECT_EQ(requestCount("POST", mic), 4) << "turning off asks nobody";

    // Without a connected room the button does nothing.
    runTask(owner->close(), kLong);
    runTask(owner->toggleMicrophone(), kLong);
    EXPECT_EQ(requestCount("POST", mic), 4);
}

// Covers the gap between the two authorities: the server accepts the microphone, but the SFU never
// grants publishing. The controller waits ten seconds on the manual clock, then reports a failed
// connection and leaves the microphone off.
TEST_F(VoiceMeetingActionsTest, WithoutThePublishRightFromTheSfuTheMicrophoneStaysOffAfterTenSeconds)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId, {{"speakMode", "REQUEST"}});
    auto media = newMedia();
    auto member = controllerFor(*bob, groupId, joinAs(*bob, meetingId), media);
    member->activate();
    ASSERT_TRUE(connected(member));
    ASSERT_FALSE(media->canPublish());
    // The server agrees without telling the SFU.
    member->setMeeting(withCanSpeak(member->meeting(), true), true);
    const QString mic = path(meetingId, "/mic");
    // The scripted 204 is given in place of the server's own handling, so nothing passes the right
    // on to the SFU and canPublish stays false.
    admin.respond(scope, "POST", mic, 204);
    startDetached(member->toggleMicrophone(), "test", "mic");
    ASSERT_TRUE(waitUntil([&] { return requestCount("POST", mic) == 1; }, kLong));
    // Real time for the 204 to reach the controller and start its wait; the clock must not move
    // before that. The 9.5 s that follow stay short of the limit, and advanceUntil supplies the
    // rest.
    spinUntil([] { return false; }, 1000ms);
    clock.advance(9500ms);
    spinUntil([] { return false; }, 200ms);
    EXPECT_TRUE(member->micBusy()) << "still waiting";
    EXPECT_FALSE(member->connectFailed());
    ASSERT_TRUE(advanceUntil([&] { return !member->micBusy(); }));
    EXPECT_TRUE(member->connectFailed());
    EXPECT_FALSE(member->micEnabled());
    EXPECT_FALSE(media->canPublish());
    // No API call failed, so the timeout shows only through connectFailed and leaves no error
    // object.
    EXPECT_FALSE(member->lastError().has_value());
}

// Here the controller that asks for the mute is the one whose microphone must close, unlike the
// first test, where the owner mutes everyone and keeps speaking.
TEST_F(VoiceMeetingActionsTest, MutingEveryoneClosesTheOpenMicrophoneOfAMember)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto media = newMedia();
    auto member = controllerFor(*bob, groupId, joinAs(*bob, meetingId), media);
    member->activate();
    ASSERT_TRUE(connected(member));
    members.call({{"op", "join"},
                  {"identity", carolId},
                  {"name", "Carol"},
                  {"room", roomOf(meetingId)},
                  {"attributes", QJsonObject{{"role", "MEMBER"}}}});
    auto opening = member->toggleMicrophone();
    ASSERT_TRUE(advanceUntil([&] { return !member->micBusy(); }));
    runTask(std::move(opening), kLong);
    ASSERT_TRUE(member->micEnabled());
    ASSERT_TRUE(waitUntil([&] { return carolHears(bobId); }, kLong));

    // The server's answer as a manager's would be: the member's own side
    // closes the microphone it still has open.
    admin.respond(scope, "POST", path(meetingId, "/mute-all"), 200,
                  QJsonObject{{"id", meetingId},
                              {"conversationId", groupId},
                              {"messageId", "card-" + groupId},
                              {"status", "ONGOING"},
                              {"speakMode", "REQUEST"},
                              {"joinMode", "FREE"}});
    EXPECT_TRUE(runTask(member->muteEveryone(), kLong));
    EXPECT_FALSE(member->micEnabled());
    EXPECT_EQ(member->meeting().speakMode, MeetingSpeakMode::request);
    EXPECT_TRUE(waitUntil([&] { return members.hasEvent("trackMuted", carolId, bobId); }, kLong))
        << "Carol sees Bob's track muted";
}

// ------------------------------------------------------ reviews and queues

TEST_F(VoiceMeetingActionsTest, OneReviewAtATimeAndAGoneRequestCountsAsDone)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(
        groupId, {{"speakMode", "REQUEST"}, {"members", QJsonObject{{bobId, "JOINED"}, {carolId, "REQUESTED"}}}});
    // Raises Bob's hand on the server directly; he needs no controller, since only the owner's
    // queues are looked at.
    runTask(MeetingRepository(bob->api).setHand(meetingId, true), kLong);
    auto owner = controllerFor(*alice, groupId, joinAs(*alice, meetingId), nullptr);
    owner->activate();
    runTask(owner->loadQueues(true), kLong);
    ASSERT_EQ(owner->raisedHands().items.size(), 1);
    ASSERT_EQ(owner->joinRequests().items.size(), 1);
    ASSERT_TRUE(owner->meeting().queue.has_value());
    EXPECT_EQ(owner->meeting().queue->raisedHands, 1);
    EXPECT_EQ(owner->meeting().queue->joinRequests, 1);
    const MeetingParticipant hand = owner->raisedHands().items.first();
    const MeetingParticipant request = owner->joinRequests().items.first();
    const QString handPath = path(meetingId, "/hands/" + bobId);

    // While the rejection runs, a second review and a participant action
    // answer false at once and send nothing.
    hold("POST", handPath, 800);
    auto first = std::make_shared<std::optional<bool>>();
    startDetached(keepResult(owner->reviewRequest(hand, false, true), first), "test", "review");
    // Checked right after the start, without waiting: the flag is set before the request is
    // answered, and that is what shuts out the second action.
    EXPECT_EQ(owner->reviewingUserId(), std::optional<QString>(bobId));
    EXPECT_FALSE(runTask(owner->reviewRequest(request, true, false), kLong));
    EXPECT_FALSE(runTask(owner->muteParticipant(bobId), kLong));
    EXPECT_EQ(owner->reviewingUserId(), std::optional<QString>(bobId)) << "the running review keeps the flag";
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }, kLong));
    EXPECT_EQ(*first, std::optional<bool>(true));
    EXPECT_EQ(requestCount("POST", handPath), 1);
    EXPECT_EQ(requestCount("POST", path(meetingId, "/join-requests/" + carolId)), 0);
    EXPECT_EQ(requestCount("POST", path(meetingId, "/participants/" + bobId + "/mute")), 0);
    EXPECT_EQ(lastBody("POST", handPath), (QJsonObject{{"approve", false}}));
    EXPECT_TRUE(owner->raisedHands().items.isEmpty());
    EXPECT_EQ(owner->meeting().queue->raisedHands, 0);
    EXPECT_EQ(owner->meeting().queue->joinRequests, 1) << "the other count stays";

    // The same hand again: the server no longer has it (404), done anyway;
    // the count stays at 0.
    EXPECT_TRUE(runTask(owner->reviewRequest(hand, true, true), kLong));
    ASSERT_TRUE(owner->lastError().has_value());
    EXPECT_EQ(owner->lastError()->statusCode(), 404);
    EXPECT_EQ(owner->meeting().queue->raisedHands, 0) << "never below 0";
    EXPECT_FALSE(owner->reviewingUserId().has_value());

    // The join request: approved, dropped, counted down.
    EXPECT_TRUE(runTask(owner->reviewRequest(request, true, false), kLong));
    EXPECT_FALSE(owner->lastError().has_value());
    EXPECT_EQ(lastBody("POST", path(meetingId, "/join-requests/" + carolId)), (QJsonObject{{"approve", true}}));
    EXPECT_TRUE(owner->joinRequests().items.isEmpty());
    EXPECT_EQ(owner->meeting().queue->joinRequests, 0);

    // Any other failure keeps the lists.
    owner->setMeeting(runTask(MeetingRepository(alice->api).get(meetingId), kLong), false);
    runTask(MeetingRepository(bob->api).setHand(meetingId, true), kLong);
    runTask(owner->loadQueues(true), kLong);
    ASSERT_EQ(owner->raisedHands().items.size(), 1);
    // Fetched again after Bob raised his hand, so the counter is the server's 1. Without it the
    // unchanged count below would prove nothing.
    owner->setMeeting(runTask(MeetingRepository(alice->api).get(meetingId), kLong), false);
    admin.respond(scope, "POST", handPath, 500, QJsonObject{{"code", "BROKEN"}});
    // The entry from the first round still fits, because the review is addressed by user and Bob's
    // path is the same.
    EXPECT_FALSE(runTask(owner->reviewRequest(hand, true, true), kLong));
    EXPECT_EQ(owner->lastError()->statusCode(), 500);
    EXPECT_EQ(owner->raisedHands().items.size(), 1);
    EXPECT_EQ(owner->meeting().queue->raisedHands, 1);
}

// Calls the queue helpers directly on a controller without a room, to pin down their edges: no
// counters, a counter at zero, and a list without the entry.
TEST_F(VoiceMeetingActionsTest, QueueEntriesAndCountsChangeOnlyWhereAsked)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    MeetingJoinResponse answer = joinAs(*bob, meetingId);
    answer.meeting.queue.reset();
    auto member = controllerFor(*bob, groupId, answer, nullptr);
    member->decrementQueueCount(MeetingParticipantList::hands);
    EXPECT_FALSE(member->meeting().queue.has_value()) << "no counters, no change";

    Meeting::Changes changes;
    // Join requests come first, raised hands second. One decrement of each turns 3 and 0 into 2
    // and 0, as a count at zero stays there.
    changes.queue = MeetingQueue{3, 0};
    QSignalSpy notified(member.get(), &VoiceMeeting::changed);
    member->setMeeting(member->meeting().copyWith(changes), false);
    member->decrementQueueCount(MeetingParticipantList::requests);
    member->decrementQueueCount(MeetingParticipantList::hands);
    EXPECT_EQ(member->meeting().queue->joinRequests, 2);
    EXPECT_EQ(member->meeting().queue->raisedHands, 0);
    EXPECT_EQ(notified.count(), 0) << "stored without a notification";

    // An empty page: dropping leaves it as it was.
    member->dropQueueEntry(member->joinRequests(), bobId);
    EXPECT_TRUE(member->joinRequests().items.isEmpty());
    member->dropQueueEntry(member->raisedHands(), bobId);
    EXPECT_TRUE(member->raisedHands().items.isEmpty());

    // clearError without an error does nothing.
    member->clearError();
    EXPECT_EQ(notified.count(), 0);
}

// ------------------------------------------------ settings, invites, speaker

TEST_F(VoiceMeetingActionsTest, SettingsSendOnlyTheModesGivenAndShareTheirFlagWithMuteAll)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId, {{"speakMode", "REQUEST"}});
    auto owner = controllerFor(*alice, groupId, joinAs(*alice, meetingId), nullptr);
    const QString settings = path(meetingId, "/settings");

    // Holds the first change open, so that the other settings call and the mute both meet the
    // shared busy flag. Each answers false without sending a request.
    hold("PATCH", settings, 800);
    auto first = std::make_shared<std::optional<bool>>();
    // The join mode comes first, the speak mode second. A mode given as nullopt is left out of the
    // body, so the server keeps its value instead of receiving a default.
    startDetached(keepResult(owner->updateSettings(std::nullopt, MeetingSpeakMode::free), first), "test", "settings");
    EXPECT_TRUE(owner->settingsBusy());
    EXPECT_FALSE(runTask(owner->updateSettings(MeetingJoinMode::approval, std::nullopt), kLong));
    EXPECT_FALSE(runTask(owner->muteEveryone(), kLong));
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }, kLong));
    EXPECT_EQ(*first, std::optional<bool>(true));
    EXPECT_EQ(requestCount("PATCH", settings), 1);
    EXPECT_EQ(requestCount("POST", path(meetingId, "/mute-all")), 0);
    EXPECT_EQ(lastBody("PATCH", settings), (QJsonObject{{"speakMode", "FREE"}}));
    EXPECT_EQ(owner->meeting().speakMode, MeetingSpeakMode::free) << "the answered record";
    EXPECT_EQ(owner->meeting().joinMode, MeetingJoinMode::free);
    EXPECT_FALSE(owner->settingsBusy());

    EXPECT_TRUE(runTask(owner->updateSettings(MeetingJoinMode::approval, std::nullopt), kLong));
    EXPECT_EQ(lastBody("PATCH", settings), (QJsonObject{{"joinMode", "APPROVAL"}}));
    EXPECT_EQ(owner->meeting().joinMode, MeetingJoinMode::approval);

    // A member's change is refused by the server.
    auto member = controllerFor(*bob, groupId, joinAs(*bob, meetingId), nullptr);
    QSignalSpy notified(member.get(), &VoiceMeeting::changed);
    EXPECT_FALSE(runTask(member->updateSettings(std::nullopt, MeetingSpeakMode::request), kLong));
    ASSERT_TRUE(member->lastError().has_value());
    EXPECT_EQ(member->lastError()->statusCode(), 403);
    EXPECT_FALSE(member->settingsBusy());
    EXPECT_EQ(member->meeting().speakMode, MeetingSpeakMode::free);
    EXPECT_GE(notified.count(), 2);
    EXPECT_FALSE(runTask(member->endMeeting(), kLong));
    EXPECT_EQ(member->lastError()->statusCode(), 403);
    EXPECT_FALSE(member->closed());
    // The ended callback belongs to a successful end only: after the refused one the controller is
    // still open and nobody was told.
    EXPECT_TRUE(ended.empty());
}

// The answer is the server's list, not the one sent: three ids go out and two come back. An empty
// input and a failure both give nullopt, and only the failure sets the last error.
TEST_F(VoiceMeetingActionsTest, InviteAnswersTheInvitedIdsOrNone)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId, {{"members", QJsonObject{{bobId, "JOINED"}}}});
    auto owner = controllerFor(*alice, groupId, joinAs(*alice, meetingId), nullptr);
    const QString invitePath = path(meetingId, "/invite");

    EXPECT_EQ(runTask(owner->invite({}), kLong), std::nullopt);
    EXPECT_EQ(requestCount("POST", invitePath), 0) << "nothing sent for nobody";

    const std::optional<QStringList> invited = runTask(owner->invite({bobId, carolId, daveId}), kLong);
    EXPECT_EQ(invited, std::optional<QStringList>(QStringList{carolId, daveId})) << "Bob is in already";
    EXPECT_EQ(lastBody("POST", invitePath), (QJsonObject{{"userIds", QJsonArray{bobId, carolId, daveId}}}));
    EXPECT_FALSE(owner->lastError().has_value());

    admin.respond(scope, "POST", invitePath, 500, QJsonObject{{"code", "BROKEN"}});
    QSignalSpy notified(owner.get(), &VoiceMeeting::changed);
    EXPECT_EQ(runTask(owner->invite({carolId}), kLong), std::nullopt);
    ASSERT_TRUE(owner->lastError().has_value());
    EXPECT_EQ(owner->lastError()->statusCode(), 500);
    // Just the failure is announced; invite shows no separate busy state, unlike the microphone
    // and the settings.
    EXPECT_EQ(notified.count(), 1);
}

TEST_F(VoiceMeetingActionsTest, TheSpeakerFlipsOnlyWhenTheRouteAnswers)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto media = newMedia();
    auto owner = controllerFor(*alice, groupId, joinAs(*alice, meetingId), media);
    {
        // The desktop's route answers every switch.
        FakeAudioRoute route(false);
        owner->activate();
        ASSERT_TRUE(connected(owner));
        // An older failure: the speaker toggle does not clear it.
        admin.respond(scope, "POST", path(meetingId, "/invite"), 500, QJsonObject{{"code", "BROKEN"}});
        runTask(owner->invite({carolId}), kLong);
        ASSERT_TRUE(owner->lastError().has_value());
        EXPECT_FALSE(owner->speakerOn());
        EXPECT_TRUE(runTask(owner->toggleSpeaker(), kLong));
        EXPECT_TRUE(owner->speakerOn());
        EXPECT_TRUE(runTask(owner->toggleSpeaker(), kLong));
        EXPECT_FALSE(owner->speakerOn());
        EXPECT_EQ(route.calls.count("setSpeakerphone"), 3) << "the connect's and the two taps'";
        ASSERT_TRUE(owner->lastError().has_value());
        EXPECT_EQ(owner->lastError()->statusCode(), 500);
    }
    {
        // A new route with an empty list, so its single entry is the refused tap alone. The
        // speaker was off before and must stay off, because the state follows the route's answer.
        FakeAudioRoute route(true);
        QSignalSpy notified(owner.get(), &VoiceMeeting::changed);
        EXPECT_FALSE(runTask(owner->toggleSpeaker(), kLong));
        EXPECT_FALSE(owner->speakerOn());
        // The 500 from the earlier invite is gone. A successful toggle left it alone, but a failed
        // one replaces it with its own outcome, which carries no API error.
        EXPECT_FALSE(owner->lastError().has_value()) << "the route's failure is no API error: the generic text";
        EXPECT_EQ(notified.count(), 1);
        EXPECT_EQ(route.calls, QStringList{"setSpeakerphone"});
    }
}

}  // namespace
