// A group detail's voice meetings against the reference server, with two and
// three signed-in clients (owner Alice, member Bob, and admin Carol where the
// roles matter): the single-flight join and its refusals, a join that
// throws, answers the app cannot read, the start and its already-running
// answers, the approval path from a member's request to the owner's approval
// and removal, the eight meeting actions, mute-all by role, the queue counts
// and the generation that makes older answers stale, the ends, the dispose
// that leaves the meeting on the server, and the chat list's way in over
// GroupMeetingActions.
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/base/detached_task.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <limits>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper bound for the tasks and awaited conditions below. It only limits a failing wait: a
// condition that comes true earlier ends its wait at once.
constexpr auto kLong = std::chrono::seconds(15);

// Writes the app-wide locale notifier, so the choice outlasts the call. A test that switches
// languages sets back the one its later checks need, and TearDown clears the value for the next
// test.
void setLanguage(const QString& code)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code));
}

class GroupMeetingsTest : public TwoClientChatTest {
protected:
    // The order matters. Disposing a detail with an open room starts a leave in the background, so
    // the details go first, settle() gives that work time to finish, and only then do the clients
    // it runs on go away.
    void TearDown() override
    {
        // A test may have disposed its detail already, as the dispose test does, so dispose() has
        // to bear a second call.
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        settle();
        // Carol's client was built on the base fixture's admin, scope and clock, so it is released
        // before the base tears down.
        carol.reset();
        // Both notifiers belong to the whole app and not to the fixture. A call flag or a language
        // left set here would be the starting state of the next test in this process.
        inCallNotifier().setValue(false);
        appLocaleNotifier().setValue(std::nullopt);
        TwoClientChatTest::TearDown();
    }
    // Call this before addGroup: a group takes Carol in as a member and admin only if her client
    // exists when the group is made.
    void addCarol()
    {
        carolId = world.addUsers({"Carol"}).value(0);
        carol = std::make_unique<ChatClient>(admin, scope, carolId, &clock);
    }
    // Makes a group on the server with Alice as owner and Bob as member, plus Carol as admin once
    // addCarol has run. Returns the id the server gave it.
    QString addGroup(QJsonObject extra = {})
    {
        QJsonArray members{aliceId, bobId};
        if (carol)
            members.append(carolId);
        QJsonObject group{{"type", "GROUP"}, {"name", "Book club"}, {"members", members}, {"owner", aliceId}};
        if (carol)
            group.insert("admins", QJsonArray{carolId});
        // Inserting under an existing key replaces its value. An extra {"lockedAt": ...} is added
        // to the defaults, while an extra "members" would take the place of the whole list and not
        // extend it.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            group.insert(it.key(), it.value());
        return world.addConversation(group).id;
    }
    // Seeds a running meeting through the admin route, so it adds nothing to the counts of POST
    // /api/meetings. A detail loaded before the seed does not hold the meeting, and some tests
    // rely on that. The card id "card-" plus the group id is what the end test expects when an
    // event names no card.
    QString addMeeting(const QString& groupId, const QString& joinMode = "FREE", QJsonObject extra = {})
    {
        QJsonObject meeting{{"conversationId", groupId}, {"joinMode", joinMode}, {"messageId", "card-" + groupId}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            meeting.insert(it.key(), it.value());
        const QJsonObject answer =
            admin.call("POST", "/__admin/calls-meetings/seed", QJsonObject{{"meetings", QJsonArray{meeting}}})
                .toObject();
        return answer.value("meetings").toArray().first().toString();
    }
    // The client's detail of the group with its socket and meeting calls,
    // loaded from the server.
    std::shared_ptr<GroupDetailViewModel> detailOf(ChatClient& client, const QString& groupId,
                                                   std::function<std::shared_ptr<MeetingMedia>()> meetingMedia = {})
    {
        // The socket is connected before the detail exists, so an event emitted right after
        // detailOf returns has a connection to arrive on.
        runTask(client.chat->ensureSocketConnected(), kLong);
        // The detail starts with nothing but the id. Its members, roles and active meeting come
        // from ensureLoaded below, so what is seeded before this call is in the record and what is
        // seeded after it is not.
        GroupConversation::Fields f;
        f.id = groupId;
        GroupDetailServices services;
        services.groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
        services.meetings = std::make_shared<MeetingRepository>(client.api);
        services.socket = client.socket;
        services.clock = &clock;
        services.meetingMedia = std::move(meetingMedia);
        auto detail = std::make_shared<GroupDetailViewModel>(GroupConversation(f), std::move(services));
        // Kept by the fixture so that TearDown disposes the detail even when a failed ASSERT ends
        // the test early.
        details.push_back(detail);
        runTask(detail->ensureLoaded(), kLong);
        return detail;
    }
    // Sends one socket event to one user without changing the meeting on the server. A later read
    // still answers with the old state, which the tests about stale answers depend on.
    void emitTo(const QString& userId, const char* event, const QJsonObject& payload)
    {
        realtime.admin("emit", {{"userId", userId}, {"event", event}, {"payload", payload}});
    }
    // Reads the server's own view of a meeting, so membership and leaves are checked without going
    // through the client under test.
    QJsonObject meetingOnServer(const QString& meetingId)
    {
        return admin.call("GET", "/__admin/meetings/" + meetingId).toObject();
    }
    // Shared by the holds and the request counts. A path that differed between them would let a
    // count of 0 pass for the wrong reason.
    QString joinPath(const QString& meetingId) const { return "/api/meetings/" + meetingId + "/join"; }
    // The group's record with its meeting's own state replaced.
    static GroupConversation withMe(const GroupConversation& group, MeetingSelfState me)
    {
        // Needs a group that holds an active meeting, because the optional is read unchecked. Only
        // the fields set in a Changes object are replaced: the meeting keeps its id and modes, and
        // the group keeps the rest of its record.
        Meeting::Changes changes;
        changes.me = me;
        GroupConversation::Changes record;
        record.activeMeeting = group->activeMeeting->copyWith(changes);
        return group.copyWith(record);
    }

    // Filled by detailOf, or by hand where a test builds its own detail. TearDown disposes what is
    // in here.
    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
    QString carolId;
    // Null until addCarol runs. addGroup reads that as "no admin in this group".
    std::unique_ptr<ChatClient> carol;
};

// ---------------------------------------------------------------- the join

TEST_F(GroupMeetingsTest, OneJoinPerMeetingAndAnotherMeetingIsRefusedMeanwhile)
{
    const QString groupId = addGroup();
    const QString first = addMeeting(groupId);
    auto detail = detailOf(*bob, groupId);
    // Set before the first join, so its POST is still unanswered while the second tap and the
    // other meeting's join are tried.
    hold("POST", joinPath(first), 400);

    // Neither task is awaited before joiningMeeting() is checked, so the flag must rise on the
    // call itself. A screen can then disable its button at the first tap.
    auto one = detail->joinMeeting(first);
    auto again = detail->joinMeeting(first);
    EXPECT_TRUE(detail->joiningMeeting());
    EXPECT_EQ(detail->joiningMeetingId(), first);
    // This task finishes while the first join is still held. A refusal does not queue behind the
    // running join.
    const VoiceMeetingLaunch other = runTask(detail->joinMeeting("other-meeting"), kLong);
    EXPECT_EQ(other.status, VoiceMeetingLaunchStatus::failed) << "answered at once";
    ASSERT_TRUE(detail->lastError().has_value());
    EXPECT_EQ(detail->lastError()->code(), "MEETING_JOIN_IN_PROGRESS");
    // The error is kept as a code and worded only when read: the same lastError() gives the
    // English and then the Chinese text as the locale changes.
    for (const auto& [language, text] : {std::pair{"en", "Joining the meeting is already in progress. Please wait."},
                                         std::pair{"zh", "正在加入会议，请稍候。"}}) {
        setLanguage(language);
        EXPECT_EQ(errorMessageOf(detail->lastError(), "fallback"), QString::fromUtf8(text)) << language;
    }
    setLanguage("en");

    const VoiceMeetingLaunch a = runTask(std::move(one), kLong);
    const VoiceMeetingLaunch b = runTask(std::move(again), kLong);
    ASSERT_EQ(a.status, VoiceMeetingLaunchStatus::roomReady);
    ASSERT_NE(a.meeting, nullptr);
    EXPECT_EQ(a.meeting, b.meeting) << "one launch for both callers";
    // Three calls have been made by now and one POST sent: the second call shared the first one's
    // request and the third was refused before sending.
    EXPECT_EQ(requestCount("POST", joinPath(first)), 1);
    EXPECT_EQ(requestCount("POST", joinPath("other-meeting")), 0);
    EXPECT_FALSE(detail->joiningMeeting());
    EXPECT_EQ(detail->liveMeeting(), a.meeting);
    // The detail's liveMeeting() and the two app-wide values, the slot for the joined meeting and
    // the in-call flag, have to change together. Other screens see only the app-wide ones.
    EXPECT_EQ(activeMeetingIfJoined(), a.meeting);
    EXPECT_TRUE(inCallNotifier().value());
    EXPECT_EQ(a.meeting->conversationId(), groupId);
    ASSERT_TRUE(a.meeting->connection().has_value());
    EXPECT_EQ(a.meeting->connection()->roomName, "meeting-" + first);
    EXPECT_EQ(meetingOnServer(first).value("members").toObject().value(bobId).toString(), "JOINED");

    // The live controller of this meeting answers again without a request.
    const VoiceMeetingLaunch back = runTask(detail->joinMeeting(first), kLong);
    EXPECT_EQ(back.status, VoiceMeetingLaunchStatus::roomReady);
    EXPECT_EQ(back.meeting, a.meeting);
    EXPECT_EQ(requestCount("POST", joinPath(first)), 1);
}

// Each case has its own group and meeting. Request counts go by path, so a fresh meeting's join
// path starts at 0 and an earlier case cannot disturb it.
TEST_F(GroupMeetingsTest, TheSlotAndTheRecordRefuseAJoinWithoutARequest)
{
    struct Case {
        const char* name;
        const char* code;  // nullptr: a quiet refusal
    };
    const Case cases[] = {
        {"an empty id", nullptr},
        {"another meeting in the app's slot", "ANOTHER_MEETING_ACTIVE"},
        {"the record's meeting ended", nullptr},
        {"I was removed", nullptr},
    };
    // A meeting of another group holds the slot for the second case.
    const QString busyGroup = addGroup();
    const QString busyMeeting = addMeeting(busyGroup);
    // Loaded here but joined only in its own case, so the first case still runs with the app's
    // slot free.
    auto busy = detailOf(*bob, busyGroup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString groupId = addGroup();
        QJsonObject extra;
        // The removal is seeded, so the detail reads it from the server. The ended state further
        // down is written into the local record instead, after loading.
        if (QString::fromLatin1(c.name) == "I was removed")
            extra.insert("members", QJsonObject{{bobId, "REMOVED"}});
        const QString meetingId = addMeeting(groupId, "FREE", extra);
        auto detail = detailOf(*bob, groupId);
        // Makes sure the record does hold the meeting, so that a refusal cannot come from a detail
        // that failed to load it.
        ASSERT_TRUE(detail->group()->activeMeeting.has_value());
        QString target = meetingId;
        const QString name = QString::fromLatin1(c.name);
        if (name == "an empty id")
            target.clear();
        if (name == "another meeting in the app's slot") {
            ASSERT_EQ(runTask(busy->joinMeeting(busyMeeting), kLong).status, VoiceMeetingLaunchStatus::roomReady);
        }
        if (name == "the record's meeting ended") {
            // Only the detail's copy is marked ended and the server's meeting keeps running. With
            // no POST sent, the refusal must rest on the record alone.
            Meeting ended = *detail->group()->activeMeeting;
            ended.status = MeetingStatus::ended;
            GroupConversation::Changes changes;
            changes.activeMeeting = ended;
            detail->setGroup(detail->group().copyWith(changes));
        }
        const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(target), kLong);
        EXPECT_EQ(launch.status, VoiceMeetingLaunchStatus::failed);
        EXPECT_EQ(launch.meeting, nullptr);
        EXPECT_EQ(requestCount("POST", joinPath(meetingId)), 0);
        if (c.code) {
            ASSERT_TRUE(detail->lastError().has_value());
            EXPECT_EQ(detail->lastError()->code(), c.code);
        } else {
            // A quiet refusal leaves no error code behind, so the caller sees just the failed
            // status.
            EXPECT_FALSE(detail->lastError().has_value());
        }
        // Frees the slot for the following cases. With the busy room still open, their joins could
        // be refused as ANOTHER_MEETING_ACTIVE and would no longer test the record's own state.
        if (busy->liveMeeting())
            runTask(busy->liveMeeting()->close(), kLong);
    }
}

TEST_F(GroupMeetingsTest, AFailedJoinKeepsTheServersError)
{
    const QString groupId = addGroup();
    auto detail = detailOf(*bob, groupId);
    // The group has no meeting and the slot is free, so nothing local refuses this id. The request
    // goes out, and the 404 that comes back stays readable on the detail.
    const VoiceMeetingLaunch launch = runTask(detail->joinMeeting("no-such-meeting"), kLong);
    EXPECT_EQ(launch.status, VoiceMeetingLaunchStatus::failed);
    ASSERT_TRUE(detail->lastError().has_value());
    EXPECT_EQ(detail->lastError()->statusCode(), 404);
    EXPECT_EQ(detail->liveMeeting(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

TEST_F(GroupMeetingsTest, AJoinThatThrowsEndsAsAFailureAndTheNextJoinOpensTheRoom)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    // The room's media cannot be made the first time (no audio engine yet).
    int mediaBuilds = 0;
    auto detail = detailOf(*bob, groupId, [&mediaBuilds]() -> std::shared_ptr<MeetingMedia> {
        // The old value is compared: the first build sees 0 and throws, the second sees 1 and
        // returns null. Null media is an accepted answer, and the join still ends as roomReady.
        if (mediaBuilds++ == 0)
            throw std::runtime_error("no audio engine");
        return nullptr;
    });
    // The spy starts after the detail has loaded, so the signals of loading are not counted as the
    // join's.
    QSignalSpy changes(detail.get(), &ViewModelBase::changed);
    auto first = detail->joinMeeting(meetingId);
    auto sameTap = detail->joinMeeting(meetingId);
    EXPECT_EQ(runTask(std::move(first), kLong).status, VoiceMeetingLaunchStatus::failed);
    EXPECT_EQ(runTask(std::move(sameTap), kLong).status, VoiceMeetingLaunchStatus::failed)
        << "a tap waiting on the same join ends with it";
    EXPECT_FALSE(detail->joiningMeeting());
    EXPECT_FALSE(detail->joiningMeetingId().has_value());
    EXPECT_FALSE(detail->lastError().has_value()) << "no words for the user: the screen's fallback shows";
    EXPECT_GE(changes.count(), 2) << "the join's start and its end";
    EXPECT_EQ(detail->liveMeeting(), nullptr);

    const VoiceMeetingLaunch again = runTask(detail->joinMeeting(meetingId), kLong);
    ASSERT_EQ(again.status, VoiceMeetingLaunchStatus::roomReady);
    EXPECT_EQ(detail->liveMeeting(), again.meeting);
    // Two POSTs for three taps: the failed join had already reached the server before its media
    // threw, the tap beside it shared that request, and the retry sent a new one. A failed join
    // must not be kept as the answer for later taps.
    EXPECT_EQ(requestCount("POST", joinPath(meetingId)), 2);
    EXPECT_EQ(mediaBuilds, 2);
    EXPECT_FALSE(detail->joiningMeeting());
}

TEST_F(GroupMeetingsTest, AnAnswerTheAppCannotReadLeavesTheFallbackText)
{
    // The server answers with a meeting whose participants are no records:
    // the reader refuses it, an error without words for the user.
    enum class Step { join, refresh, startOfARunningMeeting };
    struct Case {
        const char* name;
        Step step;
    };
    const Case cases[] = {
        {"the join", Step::join},
        {"the meeting's refresh", Step::refresh},
        {"the start that finds a running meeting", Step::startOfARunningMeeting},
    };
    const QString fallback = "Something went wrong. Please try again.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString groupId = addGroup();
        // The detail loads before the meeting is seeded, so its record holds no meeting. That
        // sends the start to the server for its 409, and it is why the refresh case has to put a
        // meeting into the record by hand.
        auto detail = detailOf(*alice, groupId);
        const QString meetingId = addMeeting(groupId, "FREE", {{"participants", QJsonArray{1}}});
        // An earlier failure's error, which the unreadable answer replaces.
        ASSERT_EQ(runTask(detail->joinMeeting("no-such-meeting"), kLong).status, VoiceMeetingLaunchStatus::failed);
        ASSERT_TRUE(detail->lastError().has_value());
        QSignalSpy changes(detail.get(), &ViewModelBase::changed);
        switch (c.step) {
        case Step::join:
            EXPECT_EQ(runTask(detail->joinMeeting(meetingId), kLong).status, VoiceMeetingLaunchStatus::failed);
            // The request did go out, so the failure comes from reading its answer and not from a
            // local refusal.
            EXPECT_EQ(requestCount("POST", joinPath(meetingId)), 1);
            break;
        case Step::refresh: {
            GroupConversation::Changes held;
            // A record without participants is readable. It gives refreshActiveMeeting an id to
            // ask for, and the server's answer to that read is the unreadable one.
            held.activeMeeting = parseMeeting({{"id", meetingId}, {"conversationId", groupId}, {"status", "ONGOING"}});
            detail->setGroup(detail->group().copyWith(held));
            runTask(detail->refreshActiveMeeting(), kLong);
            EXPECT_EQ(requestCount("GET", "/api/meetings/" + meetingId), 1);
            ASSERT_TRUE(detail->group()->activeMeeting.has_value()) << "a failed read keeps the record";
            EXPECT_EQ(detail->group()->activeMeeting->id, meetingId);
            break;
        }
        case Step::startOfARunningMeeting:
            EXPECT_EQ(runTask(detail->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong).status,
                      VoiceMeetingLaunchStatus::failed);
            // The start learns the id of the running meeting and reads it before joining. As that
            // read fails, there is one GET and no join request.
            EXPECT_EQ(requestCount("GET", "/api/meetings/" + meetingId), 1);
            EXPECT_EQ(requestCount("POST", joinPath(meetingId)), 0);
            break;
        }
        // The 404 from the join before the switch must be gone. Left in place, it would show the
        // user the words of an older failure in place of the fallback.
        EXPECT_FALSE(detail->lastError().has_value());
        EXPECT_EQ(errorMessageOf(detail->lastError(), fallback), fallback);
        // Clearing the error has to be announced too, or a screen would go on showing the old
        // text.
        EXPECT_GE(changes.count(), 1);
        EXPECT_EQ(detail->liveMeeting(), nullptr);
        EXPECT_FALSE(inCallNotifier().value());
    }
}

// ---------------------------------------------------------------- the start

TEST_F(GroupMeetingsTest, TheOwnerStartsAMeetingAndTheRoomOpens)
{
    const QString groupId = addGroup();
    auto detail = detailOf(*alice, groupId);
    EXPECT_TRUE(detail->canStartGroupMeeting());
    // The other starts in these tests use free for both modes. Different values here show that the
    // chosen modes reach both the record and the server.
    const VoiceMeetingLaunch launch =
        runTask(detail->startMeeting(MeetingJoinMode::approval, MeetingSpeakMode::request), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    ASSERT_NE(launch.meeting, nullptr);
    EXPECT_EQ(detail->liveMeeting(), launch.meeting);
    ASSERT_TRUE(detail->group()->activeMeeting.has_value());
    const Meeting& held = *detail->group()->activeMeeting;
    EXPECT_EQ(held.id, launch.meeting->meetingId());
    EXPECT_EQ(held.joinMode, MeetingJoinMode::approval);
    EXPECT_EQ(held.speakMode, MeetingSpeakMode::request);
    EXPECT_TRUE(held.meIs(MeetingParticipantStatus::joined));
    // Without media the room never connects, so the queues wait for the
    // first queue event; a member's controller never asks for them.
    const QString participantsPath = "/api/meetings/" + held.id + "/participants";
    // The participants path serves other lists as well, so only the HANDS and REQUESTS queries
    // count. One request for each of the two queues gives the 2 awaited below.
    const auto queueRequests = [&] {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, participantsPath)) {
            const QString list = entry.toObject().value("query").toObject().value("list").toString();
            if (list == "HANDS" || list == "REQUESTS")
                ++count;
        }
        return count;
    };
    // Both counts are 0 and the queues are still loaded: it is the arrival of the event that
    // matters, not its numbers.
    emitTo(aliceId, "meeting:queue",
           {{"conversationId", groupId}, {"meetingId", held.id}, {"joinRequests", 0}, {"raisedHands", 0}});
    ASSERT_TRUE(waitUntil([&] { return queueRequests() == 2; }, kLong)) << "an owner's queues load with the room";
    const QJsonObject onServer = meetingOnServer(held.id);
    EXPECT_EQ(onServer.value("joinMode").toString(), "APPROVAL");
    EXPECT_EQ(onServer.value("members").toObject().value(aliceId).toString(), "JOINED");

    // A room the detail shows: the stream without a chat's callback, the
    // callback when the chat set one.
    QSignalSpy shown(detail.get(), &GroupDetailViewModel::meetingControllerStream);
    launch.meeting->requestRoom();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<std::shared_ptr<VoiceMeeting>>(), launch.meeting);
    int callbacks = 0;
    detail->setMeetingCallback([&callbacks] { ++callbacks; });
    // The callback takes the place of the stream and does not run beside it, so the spy stays at 1
    // while the counter goes to 1.
    launch.meeting->requestRoom();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(shown.count(), 1);
    // The callback refers to a local counter, while the detail lives on in the fixture until
    // TearDown. It is cleared before the counter goes out of scope.
    detail->setMeetingCallback(nullptr);
}

TEST_F(GroupMeetingsTest, AStartJoinsARunningMeetingOrFailsWithTheServersError)
{
    // The record holds an ongoing meeting: a join, no start.
    const QString ongoingGroup = addGroup();
    const QString ongoing = addMeeting(ongoingGroup);
    auto first = detailOf(*alice, ongoingGroup);
    EXPECT_EQ(runTask(first->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong).status,
              VoiceMeetingLaunchStatus::roomReady);
    EXPECT_EQ(requestCount("POST", joinPath(ongoing)), 1);
    EXPECT_EQ(requestCount("POST", "/api/meetings"), 0);
    // Gives the app-wide slot back. The next part joins a meeting of another group, which an open
    // room would refuse.
    runTask(first->liveMeeting()->close(), kLong);

    // A meeting the record did not know yet: 409 with its id, then its read
    // and a join.
    const QString runningGroup = addGroup();
    auto second = detailOf(*alice, runningGroup);
    // Seeded after the detail has loaded: the record shows no meeting, so the start is allowed
    // locally and the server has to report the running one.
    const QString running = addMeeting(runningGroup);
    const VoiceMeetingLaunch joined =
        runTask(second->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong);
    EXPECT_EQ(joined.status, VoiceMeetingLaunchStatus::roomReady);
    ASSERT_NE(joined.meeting, nullptr);
    EXPECT_EQ(joined.meeting->meetingId(), running);
    // The count covers the whole test. The first part sent no start, so this 1 is the request that
    // met the 409.
    EXPECT_EQ(requestCount("POST", "/api/meetings"), 1);
    EXPECT_EQ(requestCount("GET", "/api/meetings/" + running), 1);
    EXPECT_EQ(requestCount("POST", joinPath(running)), 1);
    runTask(joined.meeting->close(), kLong);

    // A call the record did not know yet: 409 without a meeting id.
    const QString callGroup = addGroup();
    auto third = detailOf(*alice, callGroup);
    // The call is seeded after loading for the same reason. A call known to the record would stop
    // the start before any request, as the next test shows.
    admin.call("POST", "/__admin/calls-meetings/seed",
               QJsonObject{{"calls", QJsonArray{QJsonObject{{"conversationId", callGroup}}}}});
    EXPECT_EQ(runTask(third->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong).status,
              VoiceMeetingLaunchStatus::failed);
    ASSERT_TRUE(third->lastError().has_value());
    // With no meeting id in the 409 there is nothing to join, so the server's error stays for the
    // user.
    EXPECT_EQ(third->lastError()->code(), "CALL_RUNNING");
    EXPECT_EQ(third->lastError()->statusCode(), 409);
    EXPECT_EQ(third->liveMeeting(), nullptr);
}

TEST_F(GroupMeetingsTest, TheRuleRefusesAStartQuietly)
{
    struct Case {
        const char* name;
        bool owner;
        QJsonObject group;
        bool call;
    };
    const Case cases[] = {
        {"a member", false, {}, false},
        {"a locked group", true, {{"lockedAt", "2026-01-01T00:00:00Z"}}, false},
        {"a group with a call", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString groupId = addGroup(c.group);
        // Seeded before detailOf, unlike in the test above, so the loaded record already knows the
        // call and the rule can refuse without asking the server.
        if (c.call)
            admin.call("POST", "/__admin/calls-meetings/seed",
                       QJsonObject{{"calls", QJsonArray{QJsonObject{{"conversationId", groupId}}}}});
        auto detail = detailOf(c.owner ? *alice : *bob, groupId);
        EXPECT_FALSE(detail->canStartGroupMeeting());
        settle();  // the owner's features load after the first refresh
        // Made after settle(), so signals from loading cannot spoil the count of 0. A refused
        // start must not even cause a redraw.
        QSignalSpy changes(detail.get(), &ViewModelBase::changed);
        const int starts = requestCount("POST", "/api/meetings");
        const VoiceMeetingLaunch launch =
            runTask(detail->startMeeting(MeetingJoinMode::free, MeetingSpeakMode::free), kLong);
        EXPECT_EQ(launch.status, VoiceMeetingLaunchStatus::failed);
        EXPECT_EQ(requestCount("POST", "/api/meetings"), starts);
        EXPECT_FALSE(detail->lastError().has_value());
        EXPECT_EQ(changes.count(), 0);
    }
}

// ---------------------------------------------------------------- approval and removal

TEST_F(GroupMeetingsTest, AMembersRequestIsApprovedThenTheMemberIsRemoved)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId, "APPROVAL");
    auto member = detailOf(*bob, groupId);
    QSignalSpy notices(member.get(), &GroupDetailViewModel::noticeStream);

    const VoiceMeetingLaunch asked = runTask(member->joinMeeting(meetingId), kLong);
    EXPECT_EQ(asked.status, VoiceMeetingLaunchStatus::awaitingApproval);
    EXPECT_EQ(asked.meeting, nullptr);
    // Asking to join also updates the record, so the screen can show the waiting state without
    // another read.
    EXPECT_TRUE(member->group()->activeMeeting->meIs(MeetingParticipantStatus::requested));
    EXPECT_EQ(member->liveMeeting(), nullptr);

    // The owner approves: the member's state, a fresh read, the notice.
    const int reads = requestCount("GET", "/api/meetings/" + meetingId);
    // Alice acts through her API alone, without a detail of her own. What changes on Bob's side
    // therefore comes to him over the socket.
    runTask(alice->api->reviewJoinRequest(meetingId, bobId, ReviewDecision{true}), kLong);
    ASSERT_TRUE(waitUntil([&] { return notices.count() == 1; }, kLong));
    EXPECT_EQ(notices.at(0).at(0).toString(), "JOIN_APPROVED");
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/api/meetings/" + meetingId) == reads + 1; }, kLong));
    // A counted request may still be waiting for its answer. Settling lets the answer be applied,
    // so the next check sees the state after the read and not just the event's own change.
    settle();
    EXPECT_TRUE(member->group()->activeMeeting->meIs(MeetingParticipantStatus::approved));

    const VoiceMeetingLaunch entered = runTask(member->joinMeeting(meetingId), kLong);
    ASSERT_EQ(entered.status, VoiceMeetingLaunchStatus::roomReady);
    // The test's own reference keeps the room readable after the detail has dropped it on the
    // removal.
    const std::shared_ptr<VoiceMeeting> room = entered.meeting;

    // Removed after entering: closed, marked removed, no leave sent.
    runTask(alice->api->removeParticipant(meetingId, bobId), kLong);
    ASSERT_TRUE(waitUntil([&] { return notices.count() == 2; }, kLong));
    EXPECT_EQ(notices.at(1).at(0).toString(), "REMOVED");
    EXPECT_TRUE(room->closed());
    EXPECT_TRUE(room->removed());
    // closed() and left() tell apart how a room ended. The server has already taken Bob out, so a
    // leave request would be pointless, and the count of 0 below confirms that none is sent.
    EXPECT_FALSE(room->left());
    EXPECT_EQ(member->liveMeeting(), nullptr);
    EXPECT_TRUE(member->group()->activeMeeting->meIs(MeetingParticipantStatus::removed));
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/leave"), 0);
    EXPECT_EQ(runTask(member->joinMeeting(meetingId), kLong).status, VoiceMeetingLaunchStatus::failed)
        << "no way back after a removal";
}

// ---------------------------------------------------------------- the socket's events

TEST_F(GroupMeetingsTest, EachActionChangesMyStateAndAddsItsNotice)
{
    using Status = MeetingParticipantStatus;
    struct Case {
        const char* action;
        MeetingParticipantStatus status;
        bool canSpeak;
        bool handRaised;
        bool reads;  // the meeting is read again
    };
    // Each row starts as joined, allowed to speak and hand raised. SPEAK_APPROVED keeps the right
    // and lowers the hand, and SPEAK_REJECTED takes both. MUTED and INVITED leave all three as
    // they were and rely on the fresh read. JOIN_APPROVED clears both flags and reads as well.
    const Case cases[] = {
        {"JOIN_APPROVED", Status::approved, false, false, true},
        {"JOIN_REJECTED", Status::rejected, false, false, false},
        {"SPEAK_APPROVED", Status::joined, true, false, false},
        {"SPEAK_INVITED", Status::joined, true, false, false},
        {"SPEAK_REJECTED", Status::joined, false, false, false},
        {"MUTED", Status::joined, true, true, true},
        {"REMOVED", Status::removed, false, false, false},
        {"INVITED", Status::joined, true, true, true},
    };
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto detail = detailOf(*bob, groupId);
    QSignalSpy notices(detail.get(), &GroupDetailViewModel::noticeStream);
    // Both flags start as true so that a handler that clears one is seen to do it. From false, a
    // lowered hand would look the same as an untouched one.
    MeetingSelfState start;
    start.status = Status::joined;
    start.canSpeak = true;
    start.handRaised = true;
    // Every row runs twice, the second time with the action in lower case. The notice is expected
    // in upper case both times, so listeners need to compare one spelling only.
    for (const bool lower : {false, true}) {
        for (const Case& c : cases) {
            QString action = QString::fromLatin1(c.action);
            if (lower)
                action = action.toLower();
            SCOPED_TRACE(action.toStdString());
            // A row that reads the meeting leaves a request behind. It has to finish before the
            // start state is set again, or its answer could replace that state in the middle of
            // the next row.
            settle();
            detail->setGroup(withMe(detail->group(), start));
            // The counters are read after setGroup, so they measure the handler and nothing that
            // setting the record may have caused.
            const int reads = detail->meetingRefreshCount();
            const int generation = detail->meetingUpdateGeneration();
            const qsizetype before = notices.count();
            // The handler's own change, before a fresh read answers.
            detail->handleMeetingAction({{"conversationId", groupId}, {"meetingId", meetingId}, {"action", action}});
            ASSERT_EQ(notices.count(), before + 1);
            EXPECT_EQ(notices.last().at(0).toString(), c.action);
            EXPECT_EQ(detail->meetingUpdateGeneration(), generation + 1);
            EXPECT_EQ(detail->meetingRefreshCount(), reads + (c.reads ? 1 : 0));
            const MeetingSelfState& me = detail->group()->activeMeeting->me;
            EXPECT_EQ(me.status, c.status);
            EXPECT_EQ(me.canSpeak, c.canSpeak);
            EXPECT_EQ(me.handRaised, c.handRaised);
        }
    }
    // And through the socket.
    settle();
    const qsizetype sent = notices.count();
    emitTo(bobId, "meeting:me", {{"conversationId", groupId}, {"meetingId", meetingId}, {"action", "speak_invited"}});
    ASSERT_TRUE(waitUntil([&] { return notices.count() == sent + 1; }, kLong));
    EXPECT_EQ(notices.last().at(0).toString(), "SPEAK_INVITED");

    // An unknown action raises the generation only; another meeting's
    // action or an empty one is ignored.
    settle();
    detail->setGroup(withMe(detail->group(), start));
    // A copy to compare with at the end: neither the unknown action nor the three ignored ones may
    // change anything in the record.
    const GroupConversation record = detail->group();
    const int generation = detail->meetingUpdateGeneration();
    const qsizetype before = notices.count();
    detail->handleMeetingAction({{"conversationId", groupId}, {"meetingId", meetingId}, {"action", "WAVED"}});
    EXPECT_EQ(detail->meetingUpdateGeneration(), generation + 1);
    detail->handleMeetingAction({{"conversationId", groupId}, {"meetingId", "another"}, {"action", "MUTED"}});
    detail->handleMeetingAction({{"conversationId", groupId}, {"meetingId", meetingId}, {"action", ""}});
    detail->handleMeetingAction({{"conversationId", "another-group"}, {"meetingId", meetingId}, {"action", "MUTED"}});
    // Still only 1 above the start. Had an ignored event raised the generation, it would make a
    // read that is under way stale for nothing.
    EXPECT_EQ(detail->meetingUpdateGeneration(), generation + 1);
    EXPECT_EQ(notices.count(), before);
    EXPECT_EQ(detail->group(), record);
}

TEST_F(GroupMeetingsTest, MuteAllSilencesMembersButNotTheOwnerOrAnAdmin)
{
    // Comes before addGroup, which makes Carol an admin only if her client already exists.
    addCarol();
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto owner = detailOf(*alice, groupId);
    auto member = detailOf(*bob, groupId);
    auto manager = detailOf(*carol, groupId);
    MeetingSelfState speaking;
    speaking.status = MeetingParticipantStatus::joined;
    speaking.canSpeak = true;
    speaking.handRaised = true;
    struct Side {
        const char* name;
        std::shared_ptr<GroupDetailViewModel> detail;
        bool silenced;
        std::unique_ptr<QSignalSpy> notices;
        int generation;
    };
    // The three differ only in their role. They start with the same speaking state, so a
    // difference at the end comes from how each detail treats its role.
    Side sides[] = {{"owner", owner, false, nullptr, 0},
                    {"member", member, true, nullptr, 0},
                    {"admin", manager, false, nullptr, 0}};
    for (Side& side : sides) {
        side.detail->setGroup(withMe(side.detail->group(), speaking));
        side.notices = std::make_unique<QSignalSpy>(side.detail.get(), &GroupDetailViewModel::noticeStream);
        side.generation = side.detail->meetingUpdateGeneration();
    }
    runTask(alice->api->muteAll(meetingId), kLong);
    ASSERT_TRUE(
        waitUntil([&] { return member->group()->activeMeeting->speakMode == MeetingSpeakMode::request; }, kLong));
    // The owner's and the admin's flags are expected to stay as they are, which would also hold if
    // the event had not arrived yet. Waiting for their changed speakMode proves that it was
    // handled.
    ASSERT_TRUE(waitUntil(
        [&] {
            return owner->group()->activeMeeting->speakMode == MeetingSpeakMode::request &&
                   manager->group()->activeMeeting->speakMode == MeetingSpeakMode::request;
        },
        kLong));
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        const MeetingSelfState& me = side.detail->group()->activeMeeting->me;
        // Both flags start as true: for Bob, who is silenced, they must now be false, and for the
        // owner and the admin still true.
        EXPECT_EQ(me.canSpeak, !side.silenced);
        EXPECT_EQ(me.handRaised, !side.silenced);
        EXPECT_EQ(side.notices->count(), side.silenced ? 1 : 0);
        if (side.silenced) {
            EXPECT_EQ(side.notices->at(0).at(0).toString(), "MUTED_ALL");
        }
        EXPECT_EQ(side.detail->meetingUpdateGeneration(), side.generation) << "mute-all is no meeting update";
    }
}

TEST_F(GroupMeetingsTest, TheQueueCountsLenientlyAndMakesAnOlderReadStale)
{
    struct Case {
        const char* name;
        QJsonValue joinRequests;
        qint64 expected;
    };
    // Fractions are cut and not rounded, so 5.9 gives 5. Each event replaces the counts outright:
    // after the row that set 3, a payload without the field gives 0 and does not keep the 3.
    const Case cases[] = {
        {"a number", 5.9, 5},
        {"a text", "3", 3},
        {"missing", QJsonValue(QJsonValue::Undefined), 0},
        {"an unparsable text", "x", 0},
    };
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto detail = detailOf(*alice, groupId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject payload{{"conversationId", groupId}, {"meetingId", meetingId}, {"raisedHands", "2"}};
        if (!c.joinRequests.isUndefined())
            payload.insert("joinRequests", c.joinRequests);
        const int generation = detail->meetingUpdateGeneration();
        detail->handleMeetingQueue(payload);
        ASSERT_TRUE(detail->group()->activeMeeting->queue.has_value());
        EXPECT_EQ(detail->group()->activeMeeting->queue->joinRequests, c.expected);
        EXPECT_EQ(detail->group()->activeMeeting->queue->raisedHands, 2);
        EXPECT_EQ(detail->meetingUpdateGeneration(), generation + 1);
    }

    // A read answered after a queue event is dropped: its meeting has no
    // queue and would have wiped the event's.
    hold("GET", "/api/meetings/" + meetingId, 1000);
    auto reading = detail->refreshActiveMeeting();
    emitTo(aliceId, "meeting:queue",
           {{"conversationId", groupId}, {"meetingId", meetingId}, {"joinRequests", 7}, {"raisedHands", 1}});
    // Waits for the event to be applied while the read is still held. That order is what the check
    // after it depends on.
    ASSERT_TRUE(waitUntil([&] { return detail->group()->activeMeeting->queue->joinRequests == 7; }, kLong));
    runTask(std::move(reading), kLong);
    ASSERT_TRUE(detail->group()->activeMeeting->queue.has_value()) << "the older answer was dropped";
    EXPECT_EQ(detail->group()->activeMeeting->queue->joinRequests, 7);

    // A meeting update during a detail refresh is not undone by the detail.
    hold("GET", "/api/conversations/" + groupId, 1000);
    auto refreshing = detail->refresh();
    // No status: an update of a running meeting.
    const QJsonObject changed{{"id", meetingId}, {"conversationId", groupId}, {"speakMode", "request"}};
    emitTo(aliceId, "meeting:updated", {{"conversationId", groupId}, {"meeting", changed}});
    ASSERT_TRUE(
        waitUntil([&] { return detail->group()->activeMeeting->speakMode == MeetingSpeakMode::request; }, kLong));
    runTask(std::move(refreshing), kLong);
    ASSERT_TRUE(detail->group()->activeMeeting.has_value());
    EXPECT_EQ(detail->group()->activeMeeting->speakMode, MeetingSpeakMode::request)
        << "the server's detail still says FREE";
    // The update named no queue, so the 7 from the earlier event must still be there.
    EXPECT_EQ(detail->group()->activeMeeting->queue->joinRequests, 7) << "an update keeps the queue";
}

TEST_F(GroupMeetingsTest, AnEndClosesTheMeetingWhateverItsNumbers)
{
    struct Case {
        const char* name;
        QJsonObject payload;  // beside conversationId
        const char* messageId;
        std::optional<qint64> duration;
        std::optional<qint64> participants;
    };
    // Numbers are read more strictly here than in the queue event: "12" as text gives no duration,
    // although the card id beside it is still used. Finite numbers out of range are clamped, so
    // 1e300 becomes the largest qint64 and -1e300 the smallest. None of these rows may keep the
    // meeting open.
    const Case cases[] = {
        {"without a meeting id", {{"durationSec", 30}, {"participantCount", 3}}, nullptr, 30, 3},
        {"a duration written as text",
         {{"durationSec", "12"}, {"messageId", "card-9"}},
         "card-9",
         std::nullopt,
         std::nullopt},
        {"a count that is no number", {{"participantCount", QJsonArray{1}}}, nullptr, std::nullopt, std::nullopt},
        {"numbers beyond any count",
         {{"durationSec", 1e300}, {"participantCount", -1e300}},
         nullptr,
         std::numeric_limits<qint64>::max(),
         std::numeric_limits<qint64>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString groupId = addGroup();
        const QString meetingId = addMeeting(groupId);
        auto detail = detailOf(*bob, groupId);
        // Every round joins a new meeting, which works only because the end in the round before
        // closed its room and freed the app's slot.
        const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
        ASSERT_NE(launch.meeting, nullptr);
        QSignalSpy exits(detail.get(), &GroupDetailViewModel::meetingExitStream);
        QJsonObject payload = c.payload;
        payload.insert("conversationId", groupId);
        // Without an id the event still ends the meeting of its group, so the first row leaves the
        // id out.
        if (QString::fromLatin1(c.name) != "without a meeting id")
            payload.insert("meetingId", meetingId);
        const int generation = detail->meetingUpdateGeneration();
        emitTo(bobId, "meeting:ended", payload);
        ASSERT_TRUE(waitUntil([&] { return exits.count() == 1; }, kLong));
        const auto notice = exits.at(0).at(0).value<MeetingExitNotice>();
        EXPECT_EQ(notice.messageId, c.messageId ? QString::fromLatin1(c.messageId) : "card-" + groupId)
            << "the meeting's own card when the event names none";
        EXPECT_EQ(notice.durationSec, c.duration);
        EXPECT_EQ(notice.participantCount, c.participants);
        EXPECT_FALSE(detail->group()->activeMeeting.has_value());
        EXPECT_TRUE(launch.meeting->closed());
        EXPECT_FALSE(launch.meeting->left()) << "an ended meeting is not left";
        EXPECT_EQ(detail->meetingController(), nullptr);
        // An end counts as a meeting update, so a read that started before it cannot bring the
        // meeting back.
        EXPECT_EQ(detail->meetingUpdateGeneration(), generation + 1);
    }

    // An update saying ENDED drops the meeting, and the controller closes
    // itself.
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto detail = detailOf(*bob, groupId);
    const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
    ASSERT_NE(launch.meeting, nullptr);
    // The status is in lower case on purpose: it must be understood like the ENDED the server
    // writes.
    const QJsonObject ended{{"id", meetingId}, {"conversationId", groupId}, {"status", "ended"}};
    emitTo(bobId, "meeting:updated", {{"conversationId", groupId}, {"meeting", ended}});
    ASSERT_TRUE(waitUntil([&] { return launch.meeting->closed(); }, kLong));
    EXPECT_FALSE(detail->group()->activeMeeting.has_value());
    EXPECT_EQ(detail->liveMeeting(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

// ---------------------------------------------------------------- the refresh and dispose

TEST_F(GroupMeetingsTest, AnOlderDetailKeepsAFreshRoomAndARefreshHandsOnTheRecord)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto detail = detailOf(*bob, groupId);
    // The detail is answered after the meeting ended on the server without
    // an event; a join made meanwhile keeps its room.
    hold("GET", "/api/conversations/" + groupId, 1500);
    auto refreshing = detail->refresh();
    const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
    ASSERT_NE(launch.meeting, nullptr);
    // Naming the existing id changes that meeting to ENDED on the server, and Bob's client is not
    // told.
    admin.call("POST", "/__admin/calls-meetings/seed",
               QJsonObject{{"meetings", QJsonArray{QJsonObject{
                                            {"id", meetingId}, {"conversationId", groupId}, {"status", "ENDED"}}}}});
    runTask(std::move(refreshing), kLong);
    // The detail no longer lists the meeting, but the refresh was asked for before the join, so it
    // may not close the newer room.
    EXPECT_EQ(detail->liveMeeting(), launch.meeting);
    ASSERT_TRUE(detail->group()->activeMeeting.has_value());

    // A later detail without the meeting drops the controller without a leave.
    runTask(detail->refreshSettled(), kLong);
    EXPECT_TRUE(launch.meeting->closed());
    EXPECT_FALSE(launch.meeting->left());
    EXPECT_EQ(detail->meetingController(), nullptr);
    EXPECT_FALSE(detail->group()->activeMeeting.has_value());
}

TEST_F(GroupMeetingsTest, DisposingTheDetailLeavesTheMeetingOnTheServer)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto detail = detailOf(*bob, groupId);
    const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
    ASSERT_NE(launch.meeting, nullptr);
    // dispose() closes the room and frees the slot at once, while the leave request runs on
    // without the detail. That is why left() is checked only after awaitPendingLeaves().
    detail->dispose();
    EXPECT_TRUE(launch.meeting->closed());
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
    runTask(VoiceMeeting::awaitPendingLeaves(), kLong);
    EXPECT_TRUE(launch.meeting->left());
    const QJsonObject onServer = meetingOnServer(meetingId);
    // Exactly one entry: closing and disposing together must not send the leave twice.
    EXPECT_EQ(onServer.value("leaves").toArray(), QJsonArray{bobId});
    EXPECT_EQ(onServer.value("members").toObject().value(bobId).toString(), "LEFT");

    // Disposed while the server admits me: nobody would close that room, so
    // the meeting is left at once.
    const QString nextGroup = addGroup();
    const QString next = addMeeting(nextGroup);
    auto late = detailOf(*bob, nextGroup);
    // Holds the admission long enough for the detail to be disposed between the request and its
    // answer.
    hold("POST", joinPath(next), 600);
    auto joining = late->joinMeeting(next);
    ASSERT_TRUE(late->joiningMeeting()) << "the join is on its way";
    late->dispose();
    const VoiceMeetingLaunch launch2 = runTask(std::move(joining), kLong);
    // The server did admit Bob, but the caller must not be handed a room whose detail is gone, so
    // the launch ends as failed.
    EXPECT_EQ(launch2.status, VoiceMeetingLaunchStatus::failed);
    runTask(VoiceMeeting::awaitPendingLeaves(), kLong);
    ASSERT_TRUE(waitUntil([&] { return meetingOnServer(next).value("leaves").toArray() == QJsonArray{bobId}; }, kLong));
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
}

TEST_F(GroupMeetingsTest, TheChatListJoinsThroughTheDetailsActions)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    // A detail made without meeting calls takes them over the client.
    GroupConversation::Fields f;
    f.id = groupId;
    auto detail = std::make_shared<GroupDetailViewModel>(
        GroupConversation(f), std::make_shared<GroupRepository>(bob->api, bob->http, bob->store), nullptr);
    // This detail is not built by detailOf, so it is added by hand for TearDown to dispose.
    details.push_back(detail);
    runTask(detail->ensureLoaded(), kLong);
    // The first call passes the API that the meeting requests are made with. The second call
    // passes none and must find the same object, so the chat list and the detail share one join
    // state.
    GroupMeetingActions& actions = GroupMeetingActions::of(*detail, bob->api);
    EXPECT_EQ(&GroupMeetingActions::of(*detail), &actions) << "one set of actions per detail";
    const VoiceMeetingLaunch launch = runTask(actions.joinMeeting(meetingId), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    EXPECT_EQ(actions.meeting(), launch.meeting);
    EXPECT_EQ(detail->liveMeeting(), launch.meeting);
    // The room is still open, so the id is refused because the slot is taken and the server is not
    // asked whether it exists. With a free slot the same id ends in a 404.
    EXPECT_EQ(runTask(actions.joinMeeting("no-such-meeting"), kLong).status, VoiceMeetingLaunchStatus::failed);
    ASSERT_TRUE(actions.lastError().has_value());
    EXPECT_EQ(actions.lastError()->code(), "ANOTHER_MEETING_ACTIVE");
}

}  // namespace
