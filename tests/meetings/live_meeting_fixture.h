#pragma once

// The live setup the meeting tests share: the reference server on the
// sealed transport, the test SFU inside the test network namespace, and
// owner Alice, member Bob and admin Carol of the group "Book club" (Dave, a
// fourth user, joins it where a test asks), each signed in with a client of
// their own, with rooms whose media is a tone
// and a silent sink. The timers of the meetings run on the manual clock.

#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quillo::testing {

inline std::unique_ptr<SfuRoom> meetingTestRoom()
{
    SfuRoomOptions options;
    options.sources.useDevices = false;
    options.sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
    options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return std::make_unique<SfuRoom>(std::move(options));
}

// Media whose rooms are the tone rooms above, its timers on the clock.
inline std::shared_ptr<MeetingMedia> meetingTestMedia(Clock& clock, std::shared_ptr<CallAudio> audio)
{
    MeetingMediaOptions options;
    options.makeRoom = &meetingTestRoom;
    options.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
    options.audio = std::move(audio);
    return std::make_shared<MeetingMedia>(std::move(options));
}

// The group "Book club" as the user sees it, owned by `ownerId`.
inline GroupConversation meetingGroup(const QString& ownerId, const QString& userId, const QString& groupId)
{
    GroupConversation::Fields f;
    f.id = groupId;
    f.name = "Book club";
    f.ownerId = ownerId;
    f.myUserId = userId;
    return GroupConversation(f);
}

// The client's group detail on a connected socket, not loaded yet, with the
// media factory (none: no media) and call service given.
inline std::shared_ptr<GroupDetailViewModel>
meetingGroupDetail(ChatClient& client, const QString& groupId, Clock& clock,
                   std::function<std::shared_ptr<MeetingMedia>()> meetingMedia,
                   std::shared_ptr<CallService> service = {})
{
    runTask(client.chat->ensureSocketConnected(), std::chrono::seconds(20));
    GroupConversation::Fields f;
    f.id = groupId;
    GroupDetailServices services;
    services.groups = std::make_shared<GroupRepository>(client.api, client.http, client.store);
    services.meetings = std::make_shared<MeetingRepository>(client.api);
    services.socket = client.socket;
    services.clock = &clock;
    services.meetingMedia = std::move(meetingMedia);
    services.callService = std::move(service);
    return std::make_shared<GroupDetailViewModel>(GroupConversation(f), std::move(services));
}

class LiveMeetingTest : public TwoClientChatTest {
protected:
    static constexpr std::chrono::seconds kLong{20};

    void SetUp() override
    {
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        TwoClientChatTest::SetUp();
        registerMeetingCallSlot();
        carolId = world.addUsers({QStringLiteral("Carol")}).value(0);
        carol = std::make_unique<ChatClient>(admin, scope, carolId, &clock);
        daveId = world.addUsers({QStringLiteral("Dave")}).value(0);
        dave = std::make_unique<ChatClient>(admin, scope, daveId, &clock);
    }
    void TearDown() override
    {
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        for (const auto& controller : controllers)
            runTask(controller->close(), kLong);
        controllers.clear();
        callSlotHooks().group = CallSlotEntry();
        settle();
        extraClients.clear();
        dave.reset();
        carol.reset();
        inCallNotifier().setValue(false);
        TwoClientChatTest::TearDown();
    }

    // Alice owns it, Carol is its admin unless told otherwise; `others`
    // join the members.
    QString addGroup(const QStringList& others = {}, bool carolIsAdmin = true)
    {
        QJsonArray members{aliceId, bobId, carolId};
        for (const QString& id : others)
            members.append(id);
        return world
            .addConversation(QJsonObject{{"type", "GROUP"},
                                         {"name", "Book club"},
                                         {"members", members},
                                         {"admins", carolIsAdmin ? QJsonArray{carolId} : QJsonArray()},
                                         {"owner", aliceId}})
            .id;
    }
    QString addMeeting(const QString& groupId, QJsonObject extra = {})
    {
        QJsonObject meeting{{"conversationId", groupId}, {"joinMode", "FREE"}, {"messageId", "card-" + groupId}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            meeting.insert(it.key(), it.value());
        const QJsonObject answer =
            admin.call("POST", "/__admin/calls-meetings/seed", QJsonObject{{"meetings", QJsonArray{meeting}}})
                .toObject();
        return answer.value("meetings").toArray().first().toString();
    }
    std::shared_ptr<MeetingMedia> newMedia() { return meetingTestMedia(clock, audio); }
    GroupConversation groupFor(const QString& userId, const QString& groupId) const
    {
        return meetingGroup(aliceId, userId, groupId);
    }
    MeetingJoinResponse joinAs(ChatClient& client, const QString& meetingId)
    {
        return runTask(MeetingRepository(client.api).join(meetingId), kLong);
    }
    // The client's group detail, loaded, with live meeting rooms.
    std::shared_ptr<GroupDetailViewModel> detailOf(ChatClient& client, const QString& groupId)
    {
        return detailOf(
            client, groupId, [this] { return newMedia(); }, nullptr);
    }
    // The same with the media factory (none: no media) and call service given.
    std::shared_ptr<GroupDetailViewModel> detailOf(ChatClient& client, const QString& groupId,
                                                   std::function<std::shared_ptr<MeetingMedia>()> meetingMedia,
                                                   std::shared_ptr<CallService> service)
    {
        auto detail = meetingGroupDetail(client, groupId, clock, std::move(meetingMedia), std::move(service));
        details.push_back(detail);
        runTask(detail->ensureLoaded(), kLong);
        return detail;
    }
    // Joins through the client's group detail, as the app does, and waits
    // for the audio.
    std::shared_ptr<VoiceMeeting> joinLive(ChatClient& client, const QString& groupId, const QString& meetingId)
    {
        return joinLive(detailOf(client, groupId), meetingId);
    }
    std::shared_ptr<VoiceMeeting> joinLive(const std::shared_ptr<GroupDetailViewModel>& detail,
                                           const QString& meetingId)
    {
        const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
        EXPECT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
        if (!launch.meeting)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return launch.meeting->mediaConnected(); }, kLong));
        return launch.meeting;
    }
    // Moves the manual clock in steps of the participants timer until the
    // condition holds (the room's events arrive meanwhile).
    bool advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kLong)
    {
        return waitUntil(
            [&] {
                clock.advance(std::chrono::milliseconds(200));
                return condition();
            },
            limit);
    }
    bool connected(const std::shared_ptr<VoiceMeeting>& controller)
    {
        return waitUntil([&] { return controller->mediaConnected(); }, kLong);
    }
    // Another signed-in client of the same user.
    ChatClient& secondClientOf(const QString& userId)
    {
        extraClients.push_back(std::make_unique<ChatClient>(admin, scope, userId, &clock));
        return *extraClients.back();
    }
    QString meetingPath(const QString& meetingId, const QString& rest = {}) const
    {
        return "/api/meetings/" + meetingId + rest;
    }
    QString roomOf(const QString& meetingId) const { return "meeting-" + meetingId; }
    // The bodies of the requests to a path with that method, oldest first.
    QList<QJsonObject> bodiesOf(const QString& method, const QString& path)
    {
        QList<QJsonObject> bodies;
        for (const QJsonValue& entry : admin.requestsTo(scope, path)) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == method)
                bodies << request.value("body").toObject();
        }
        return bodies;
    }

    QString carolId;
    std::unique_ptr<ChatClient> carol;
    QString daveId;
    std::unique_ptr<ChatClient> dave;
    std::vector<std::unique_ptr<ChatClient>> extraClients;
    std::shared_ptr<CallAudio> audio = std::make_shared<CallAudio>();
    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
    std::vector<std::shared_ptr<VoiceMeeting>> controllers;
};

}  // namespace quillo::testing
