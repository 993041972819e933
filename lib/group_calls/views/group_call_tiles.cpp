/*
 * Turns the state of a call into the list of tiles and, from their number, into the grid that
 * holds them; both are plain functions that keep no state.
 */
#include "lib/group_calls/views/group_call_tiles.h"

namespace quillo {
namespace {

constexpr int kMostCells = 9;

}  // namespace

QList<GroupCallTileEntry> groupCallTiles(const GroupCall& call, bool chinese)
{
    const QString myId = call.myUserId().value_or(QStringLiteral("me"));
    QList<GroupCallTileEntry> tiles;
    for (const UserSummary& user : call.participants()) {
        // Skipped here because my own tile is appended last, with the local mute state.
        if (user->id == myId)
            continue;
        GroupCallTileEntry tile;
        tile.user = user;
        tile.speaking = call.activeSpeakers().contains(user->id);
        tile.muted = call.mutedIdentities().contains(user->id);
        tile.quality = call.networkQuality().value(user->id, ParticipantNetworkQuality::unknown);
        tiles << tile;
    }
    if (call.status() == GroupCallStatus::ongoing || !call.participants().isEmpty()) {
        UserSummary::Fields fields;
        fields.id = myId;
        fields.displayName = chinese ? QStringLiteral("你") : QStringLiteral("You");
        GroupCallTileEntry mine;
        mine.user = UserSummary(fields);
        mine.isMe = true;
        mine.speaking = call.activeSpeakers().contains(myId);
        mine.muted = call.muted();
        const GroupConnectionQuality link = call.connectionQuality();
        // A broken link of my own outranks the last measured quality, which would otherwise still
        // be shown while reconnecting.
        mine.quality = link == GroupConnectionQuality::reconnecting || link == GroupConnectionQuality::disconnected
                           ? ParticipantNetworkQuality::lost
                           : call.networkQuality().value(myId, ParticipantNetworkQuality::unknown);
        tiles << mine;
    }
    return tiles;
}

GroupCallGrid groupCallGrid(int tileCount)
{
    GroupCallGrid grid;
    if (tileCount <= 0)
        return grid;
    // One or two tiles share a single column, three or four get two, and five or more get three.
    grid.columns = tileCount <= 2 ? 1 : (tileCount >= 5 ? 3 : 2);
    grid.cells = std::min(tileCount, kMostCells);
    grid.overflow = tileCount > kMostCells;
    // The overflow cell takes the ninth place, so only eight people stay visible: 9 tiles hide
    // nobody, 10 hide 10 - 8 = 2.
    grid.hidden = grid.overflow ? tileCount - (kMostCells - 1) : 0;
    grid.fullBadge = tileCount >= kMostCells;
    return grid;
}

QString moreParticipantsText(int hidden, bool chinese)
{
    return chinese ? QStringLiteral("另外 %1 人").arg(hidden) : QStringLiteral("+%1 more").arg(hidden);
}

}  // namespace quillo
