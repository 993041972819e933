#pragma once

#include "lib/group_calls/group_call.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QString>

namespace quillo {

// One person the call body shows as a tile, with what the tile marks.
struct GroupCallTileEntry {
    UserSummary user;
    bool isMe = false;
    bool speaking = false;
    bool muted = false;
    ParticipantNetworkQuality quality = ParticipantNetworkQuality::unknown;
};

// The tiles of the call body: the participants other than me in their
// order, then my own tile "You" / "你" once the call is ongoing or anyone
// is listed; "me" stands for my id while it is unknown.
QList<GroupCallTileEntry> groupCallTiles(const GroupCall& call, bool chinese);

// How the body lays out its tiles: one centred, two stacked, else a grid of
// two columns (three from five) of at most nine cells, the ninth an
// overflow cell when more than nine people are shown; the full badge from
// nine on.
struct GroupCallGrid {
    int columns = 0;
    int cells = 0;
    bool overflow = false;
    int hidden = 0;  // the people the overflow cell stands for
    bool fullBadge = false;
};
GroupCallGrid groupCallGrid(int tileCount);

// The overflow cell's text for the hidden people.
QString moreParticipantsText(int hidden, bool chinese);

}  // namespace quillo
