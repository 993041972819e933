// The page of an accepted group call as the incoming-call launcher opens it,
// and the group's name it reads, against the reference server over the
// sealed transport.

#include "lib/base/service_locator.h"
#include "lib/calls/call_screen_launcher.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_calls_registration.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Checks what the page of an accepted group call is given, and how the group's real name is read
// for it later. The fixture seeds a group whose name has blanks around it and gives Bob a
// GroupRepository over his own api, http and store. One test runs groupCallNameLookup directly;
// the other records the GroupCallStartArgs passed to the page opener and then runs the name loader
// inside them. Counting the server's requests tells a real read from an answer given without one.
class AcceptedGroupCallTest : public TwoClientChatTest {
protected:
    void SetUp() override
    {
        TwoClientChatTest::SetUp();
        groupId = world
                      .addConversation(QJsonObject{{"type", "GROUP"},
                                                   {"name", "  Night shift  "},
                                                   {"members", QJsonArray{aliceId, bobId}},
                                                   {"owner", aliceId}})
                      .id;
        groups = std::make_shared<GroupRepository>(bob->api, bob->http, bob->store);
    }

    void TearDown() override
    {
        // The opener set by a test holds a reference to that test's local list, so it is cleared
        // here before a later call could write to a list that is gone.
        setGroupCallPageOpener({});
        TwoClientChatTest::TearDown();
    }

    // Counts what the server received for one conversation, so a test that wants the reads of a
    // single step compares two counts.
    int detailReads(const QString& id) { return int(admin.requestsTo(scope, "/api/conversations/" + id).size()); }

    QString groupId;
    std::shared_ptr<GroupRepository> groups;
};

TEST_F(AcceptedGroupCallTest, TheNameLookupReadsTheGroupAndGivesNoneForNoIdOrAFailure)
{
    const std::optional<QString> name = runTask(groupCallNameLookup(groupId, groups));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->trimmed(), "Night shift");

    LogCapture log;
    EXPECT_EQ(runTask(groupCallNameLookup(QString(), groups)), std::nullopt);
    EXPECT_TRUE(log.startingWith("[IncomingCall] Group name unavailable: ").isEmpty()) << "no id, no request";

    // An unknown id does go out as one request; its failure becomes one log line and an empty
    // result, not an exception for the caller.
    EXPECT_EQ(runTask(groupCallNameLookup(QStringLiteral("no-such-group"), groups)), std::nullopt);
    EXPECT_EQ(log.startingWith("[IncomingCall] Group name unavailable: ").size(), 1) << log.lines().join('\n');
    EXPECT_EQ(detailReads(QStringLiteral("no-such-group")), 1);
}

TEST_F(AcceptedGroupCallTest, TheAcceptedCallOpensOnAPlaceholderAndItsLoaderReadsTheRealName)
{
    QList<GroupCallStartArgs> pages;
    // The outer lambda is a plain function that stores the arguments at once and returns the task
    // of an inner coroutine without captures, so no captured reference has to outlive a
    // suspension.
    setGroupCallPageOpener([&pages](GroupCallStartArgs args) -> QCoro::Task<void> {
        pages.append(std::move(args));
        return []() -> QCoro::Task<void> { co_return; }();
    });
    CallRecord call;
    call.id = QStringLiteral("call-1");
    call.conversationId = groupId;
    call.type = QStringLiteral("VIDEO");
    call.mode = QStringLiteral("SFU");
    const UserSummary caller = alice->asPeer(QStringLiteral("Alice"));
    runTask(openAcceptedGroupCall(call, caller));
    ASSERT_EQ(pages.size(), 1);
    // This refers into the list, and the second opening appends to it and may move its elements;
    // the later checks therefore go through pages.last().
    const GroupCallStartArgs& args = pages.first();
    EXPECT_EQ(args.group->id, groupId);
    EXPECT_EQ(args.group->name, "Alice") << "the caller's name until the group's is read";
    ASSERT_EQ(args.participants.size(), 1);
    EXPECT_EQ(args.participants.first()->id, aliceId) << "the caller when the call lists nobody";
    EXPECT_EQ(args.conversationId, groupId);
    EXPECT_EQ(args.callId, "call-1");
    EXPECT_EQ(args.callType, "VIDEO");
    EXPECT_FALSE(args.permissionsGranted);
    EXPECT_FALSE(args.acceptOngoing);
    EXPECT_FALSE(args.session);
    EXPECT_TRUE(args.inviteeIds.isEmpty());
    ASSERT_TRUE(args.groupNameLoader);

    // The loader reads the process's repository for the call's conversation.
    ServiceLocator::instance().registerSingleton<GroupRepository>(groups);
    const int before = detailReads(groupId);
    const std::optional<QString> name = runTask(args.groupNameLoader());
    // Unregistered before the assertions: a failing ASSERT leaves the test at once and would keep
    // this repository in the shared locator.
    ServiceLocator::instance().unregister<GroupRepository>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->trimmed(), "Night shift");
    EXPECT_EQ(detailReads(groupId), before + 1);

    // Without a conversation the page's id is the call's and nothing is read.
    call.conversationId.reset();
    // With no type in the record the page falls back to AUDIO.
    call.type.reset();
    runTask(openAcceptedGroupCall(call, UserSummary()));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.last().group->id, "call-1");
    EXPECT_EQ(pages.last().group->name, "Group call");
    EXPECT_EQ(pages.last().callType, "AUDIO");
    EXPECT_EQ(runTask(pages.last().groupNameLoader()), std::nullopt);
}

}  // namespace
}  // namespace quillo::testing
