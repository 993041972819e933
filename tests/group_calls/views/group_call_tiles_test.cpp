// The call body's tile list over calls in chosen states, and its grid rules
// for one to ten people.

#include "lib/group_calls/views/group_call_tiles.h"

#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/views/floating_group_call_content.h"

#include "tests/support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Finishes without waiting on anything outside the process, so a few turns of the event loop are
// enough for the call to take the id in.
QCoro::Task<std::optional<QString>> myId()
{
    co_return QStringLiteral("u-me");
}

UserSummary person(const QString& id, const QString& name)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    return UserSummary(fields);
}

// Without knowMe the lookup is left unset, which gives a call that never learns my id; the last
// case of the first test needs exactly that.
std::shared_ptr<GroupCall> callOf(QList<UserSummary> people, bool knowMe)
{
    GroupCallDependencies deps;
    if (knowMe)
        deps.currentUserId = [] { return myId(); };
    GroupCallArgs args;
    args.conversationId = QStringLiteral("g-1");
    args.initialParticipants = std::move(people);
    auto call = GroupCall::create(deps, args);
    // At most ten turns: if the id never came, the loop would end and the checks would fail, where
    // an open-ended wait would hang. It is skipped without knowMe, as there is nothing to wait
    // for.
    for (int i = 0; i < 10 && knowMe && !call->myUserId(); ++i)
        QCoreApplication::processEvents();
    return call;
}

QStringList idsOf(const QList<GroupCallTileEntry>& tiles)
{
    QStringList ids;
    for (const GroupCallTileEntry& tile : tiles)
        ids << tile.user->id;
    return ids;
}

TEST(GroupCallTiles, MyTileComesLastOnceTheCallRunsOrAnyoneIsListed)
{
    // Ringing with nobody listed: no tile, not even mine.
    auto ringing = callOf({}, true);
    ringing->setStatus(GroupCallStatus::ringing);
    EXPECT_TRUE(groupCallTiles(*ringing, false).isEmpty());

    // One participant: theirs, then mine.
    auto one = callOf({person("u-bob", "Bob")}, true);
    ASSERT_EQ(one->myUserId(), QStringLiteral("u-me"));
    const auto tiles = groupCallTiles(*one, false);
    EXPECT_EQ(idsOf(tiles), (QStringList{"u-bob", "u-me"}));
    EXPECT_FALSE(tiles.first().isMe);
    EXPECT_TRUE(tiles.last().isMe);
    // My name comes from the language flag (false English, true Chinese), not from a user record;
    // nobody supplied one for "u-me" here.
    EXPECT_EQ(tiles.last().user->displayName, "You");
    EXPECT_EQ(groupCallTiles(*one, true).last().user->displayName, "你");

    // Ongoing with the server listing me: me once, last.
    auto listed = callOf({person("u-me", "Me"), person("u-bob", "Bob")}, true);
    // The server's order is me, then Bob. The expected list turns that round, so my own entry is
    // moved to the end and not added a second time.
    listed->setStatus(GroupCallStatus::ongoing);
    EXPECT_EQ(idsOf(groupCallTiles(*listed, false)), (QStringList{"u-bob", "u-me"}));

    // Ongoing alone, my id still unknown: "me" stands for it.
    auto unknown = callOf({}, false);
    unknown->setStatus(GroupCallStatus::ongoing);
    EXPECT_EQ(idsOf(groupCallTiles(*unknown, false)), (QStringList{"me"}));
    EXPECT_TRUE(groupCallTiles(*unknown, false).first().isMe);
}

TEST(GroupCallTiles, TheGridByTheNumberOfTiles)
{
    struct Case {
        int tiles;
        int columns;
        int cells;
        bool overflow;
        int hidden;
        bool badge;
    };
    // Columns go 1 up to two tiles, 2 up to four, then 3. Nine tiles fill the nine cells, so the
    // badge is on without overflow. With ten, the ninth cell becomes the overflow cell, eight
    // tiles stay visible and 10 - 8 = 2 are hidden; with twelve, 4.
    const Case cases[] = {
        {0, 0, 0, false, 0, false}, {1, 1, 1, false, 0, false}, {2, 1, 2, false, 0, false}, {3, 2, 3, false, 0, false},
        {4, 2, 4, false, 0, false}, {5, 3, 5, false, 0, false}, {8, 3, 8, false, 0, false}, {9, 3, 9, false, 0, true},
        {10, 3, 9, true, 2, true},  {12, 3, 9, true, 4, true},
    };
    for (const Case& c : cases) {
        const GroupCallGrid grid = groupCallGrid(c.tiles);
        EXPECT_EQ(grid.columns, c.columns) << c.tiles;
        EXPECT_EQ(grid.cells, c.cells) << c.tiles;
        EXPECT_EQ(grid.overflow, c.overflow) << c.tiles;
        EXPECT_EQ(grid.hidden, c.hidden) << c.tiles;
        EXPECT_EQ(grid.fullBadge, c.badge) << c.tiles;
    }
    // The number is that of the hidden people, the grid's hidden field, not the total.
    EXPECT_EQ(moreParticipantsText(2, false), "+2 more");
    EXPECT_EQ(moreParticipantsText(2, true), "另外 2 人");
}

// The floating window without a speaker: the call's title, and the avatar
// of the first participant, else the group's.
TEST(GroupCallTiles, TheFloatingWindowFallsBackToTheTitleAndTheAvatars)
{
    UserSummary::Fields withAvatar;
    withAvatar.id = QStringLiteral("u-bob");
    withAvatar.displayName = QStringLiteral("Bob");
    withAvatar.avatarUrl = QStringLiteral("https://a/bob.png");
    GroupConversation::Fields group;
    group.id = QStringLiteral("g-1");
    group.avatarUrl = QStringLiteral("https://a/group.png");
    struct Case {
        QList<UserSummary> people;
        QString avatar;
    };
    // Only the first participant counts: with Carol first and no avatar of her own, the group's
    // picture is used although Bob, second, has one.
    const Case cases[] = {
        {{UserSummary(withAvatar), person("u-carol", "Carol")}, QStringLiteral("https://a/bob.png")},
        {{person("u-carol", "Carol"), UserSummary(withAvatar)}, QStringLiteral("https://a/group.png")},
        {{}, QStringLiteral("https://a/group.png")},
    };
    for (const Case& c : cases) {
        GroupCallArgs args;
        args.conversationId = QStringLiteral("g-1");
        args.title = QStringLiteral("Team");
        args.initialParticipants = c.people;
        // The group is given an id and an avatar but no name, so the expected "Team" can come only
        // from the call's args.
        auto session =
            ActiveGroupCallSession::create(QStringLiteral("AUDIO"), QStringLiteral("g-1"), GroupConversation(group),
                                           GroupCall::create(GroupCallDependencies(), args));
        const FloatingGroupCallContent content = floatingGroupCallContent(*session);
        EXPECT_EQ(content.title, "Team");
        EXPECT_EQ(content.avatarUrl, c.avatar);
        EXPECT_EQ(content.participantCount, c.people.size());
        EXPECT_FALSE(content.audioUnavailable);
        EXPECT_EQ(content.connectedAt, std::nullopt);
        // Ends this round's session before the next round makes another for the same conversation.
        // The checks above are EXPECTs, so a failed one still gets here.
        session->dispose();
    }
}

}  // namespace
}  // namespace quillo::testing
