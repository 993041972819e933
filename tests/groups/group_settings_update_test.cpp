// The group detail and the settings update against the reference server:
// every key of a group's detail arrives, the update sends its ten keys in
// order with joinApproval true and answers the server's record, and a
// member's update is refused.
#include "lib/transport/http/api_error.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/support/run_task.h"
#include "tests/transport/repositories/chat_world.h"

namespace quillo {
namespace {

using testing::runTask;

// Seeds one group per test, owned by the signed-in user, with others[0] as admin and others[1] as
// plain member, and puts a GroupRepository on the inherited api, client and store. The tests write
// through updateSettings and check the request the server recorded or a fresh read of the detail.
// The group starts with joinApproval off and inviteLinksAllowed on, so a value that the update
// forces or leaves out shows as a difference. signInAs changes who the later calls run as, so its
// place between them decides which role is tested.
class GroupSettingsUpdateTest : public testing::ChatWorldTest {
protected:
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        groups = std::make_unique<GroupRepository>(api, client, store);
        others = world.addUsers({QStringLiteral("Ann"), QStringLiteral("Bob")});
        QJsonObject settings{{QStringLiteral("joinApproval"), false}, {QStringLiteral("inviteLinksAllowed"), true}};
        // The spaces around the name matter: the first test expects the repository's conversation
        // to be called "Crew".
        group = world
                    .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("GROUP")},
                                                 {QStringLiteral("name"), QStringLiteral(" Crew ")},
                                                 {QStringLiteral("members"), QJsonArray{me, others[0], others[1]}},
                                                 {QStringLiteral("owner"), me},
                                                 {QStringLiteral("admins"), QJsonArray{others[0]}},
                                                 {QStringLiteral("settings"), settings}})
                    .id;
    }

    QString settingsPath() const { return QStringLiteral("/api/groups/") + group + QStringLiteral("/settings"); }

    std::unique_ptr<GroupRepository> groups;
    QStringList others;
    QString group;
};

TEST_F(GroupSettingsUpdateTest, TheServersDetailCarriesEveryKeyOfAGroup)
{
    // Read through the api, not the repository, because the optionals here still tell a key that
    // arrived from one that did not.
    const ConversationDetailDto detail = runTask(api->getConversation(group, QStringLiteral("en")));
    // A braced list deduces a single element type, so fields of another type need a loop of their
    // own.
    for (const auto* permission :
         {&detail.addMembersPermission, &detail.sendMessagesPermission, &detail.editInfoPermission,
          &detail.redPacketPermission, &detail.transferPermission, &detail.inviteLinkPermission})
        EXPECT_TRUE(permission->has_value());
    for (const auto* flag : {&detail.historyVisibleToNewMembers, &detail.autoCheckin, &detail.joinByLink,
                             &detail.joinApproval, &detail.inviteLinksAllowed})
        EXPECT_TRUE(flag->has_value());
    EXPECT_EQ(detail.memberCount, 3);
    EXPECT_EQ(detail.onlineCount, 0);
    EXPECT_EQ(detail.pendingJoinRequestCount, 0);
    // ASSERT, not EXPECT: the next line dereferences the optional, which is undefined behaviour on
    // an empty one. The size check below guards members[0] in the same way.
    ASSERT_TRUE(detail.myAbilities.has_value());
    EXPECT_TRUE(detail.myAbilities->manageJoining) << "the owner";
    ASSERT_EQ(detail.members.size(), 3);
    EXPECT_TRUE(detail.members[0].joinedAt.has_value());
    EXPECT_TRUE(detail.members[0].user.has_value());

    const GroupConversation conversation = runTask(groups->getDetail(group, QStringLiteral("en")));
    EXPECT_EQ(conversation->name, QStringLiteral("Crew"));
    EXPECT_EQ(conversation->ownerId, me);
    EXPECT_EQ(conversation.myRole(), GroupRole::Owner);
    EXPECT_FALSE(conversation->settings.joinApproval);
    EXPECT_TRUE(conversation->settings.inviteLinksAllowed);
    EXPECT_EQ(conversation.roleOf(others[0]), GroupRole::Admin);
}

TEST_F(GroupSettingsUpdateTest, AnUpdateSendsTenKeysInOrderWithJoinApprovalAndAnswersTheServersRecord)
{
    // The detail is read in zh-CN, yet the update below is expected to carry lang "en": the
    // language of a read does not stick.
    const GroupConversation before = runTask(groups->getDetail(group, QStringLiteral("zh-CN")));
    ASSERT_FALSE(before->settings.joinApproval);
    // Six fields are set. sendMessages, editInfo and transfer are not, so the EVERYONE, ADMINS and
    // ADMINS expected for them below come from the group as it was read.
    GroupSettings::Changes changes;
    changes.addMembers = GroupPermission::Admins;
    changes.historyVisibleToNewMembers = false;
    changes.redPackets = GroupPermission::Everyone;
    changes.inviteLinks = GroupPermission::Everyone;
    changes.autoCheckin = false;
    changes.joinByLink = true;
    const GroupSettings wanted = before->settings.copyWith(changes);

    const GroupConversation after = runTask(groups->updateSettings(group, wanted));
    const QJsonArray requests = admin.requestsTo(scope, settingsPath());
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests.last().toObject();
    EXPECT_EQ(request.value("method").toString(), QStringLiteral("PATCH"));
    EXPECT_EQ(request.value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    // Compared as raw text because a parsed QJsonObject does not keep the order in which the keys
    // were sent.
    EXPECT_EQ(request.value("bodyText").toString(),
              QStringLiteral("{\"addMembersPermission\":\"ADMINS\",\"sendMessagesPermission\":\"EVERYONE\","
                             "\"editInfoPermission\":\"ADMINS\",\"historyVisibleToNewMembers\":false,"
                             "\"redPacketPermission\":\"EVERYONE\",\"transferPermission\":\"ADMINS\","
                             "\"inviteLinkPermission\":\"EVERYONE\",\"autoCheckin\":false,\"joinByLink\":true,"
                             "\"joinApproval\":true}"))
        << "ten keys in order, joinApproval true although the group's is off, no inviteLinksAllowed";

    // joinApproval is false in `before` and so in `wanted`, but the request sends true; the
    // expected record is therefore `wanted` with that one field flipped.
    GroupSettings stored = wanted;
    stored.joinApproval = true;
    EXPECT_EQ(after->settings, stored) << "the server's record: what was sent, its own inviteLinksAllowed";
    EXPECT_TRUE(after->settings.inviteLinksAllowed);
    EXPECT_EQ(after->id, group);
    EXPECT_EQ(after->ownerId, me);
    EXPECT_EQ(after->myUserId, me);
    EXPECT_EQ(after.myRole(), GroupRole::Owner);
    EXPECT_EQ(after->members.size(), 3);
    // A second read, since the update's answer alone could be an echo of its body.
    EXPECT_EQ(runTask(groups->getDetail(group))->settings, stored) << "kept by the server";
}

TEST_F(GroupSettingsUpdateTest, OnlyTheOwnerAndAdminsMayChangeTheSettings)
{
    signInAs(others[1]);
    const GroupSettings settings = GroupSettings::detailDefaults();
    // Declared outside the try so that it stays empty, and fails the ASSERT below, when nothing is
    // thrown.
    std::optional<ApiError> refused;
    try {
        runTask(groups->updateSettings(group, settings));
    } catch (const HttpError& error) {
        refused = toApiError(error);
    }
    ASSERT_TRUE(refused.has_value()) << "the HTTP client's error, unchanged";
    EXPECT_EQ(refused->statusCode(), 403);
    EXPECT_EQ(refused->code(), QStringLiteral("FORBIDDEN"));
    // Still read as the plain member, who may see the detail. An accepted update would have left
    // joinApproval true.
    EXPECT_FALSE(runTask(groups->getDetail(group))->settings.joinApproval) << "nothing changed";

    // The same settings object as in the refused call, so the role alone accounts for the other
    // outcome.
    signInAs(others[0]);
    const GroupConversation byAdmin = runTask(groups->updateSettings(group, settings));
    EXPECT_EQ(byAdmin.myRole(), GroupRole::Admin);
    EXPECT_TRUE(byAdmin->settings.joinApproval);
    EXPECT_EQ(byAdmin->settings.editInfo, GroupPermission::Everyone);
}

}  // namespace
}  // namespace quillo
