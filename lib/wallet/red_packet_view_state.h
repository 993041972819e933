#pragma once

#include "lib/transport/api/wallet_records.h"

#include <optional>

namespace quillo {

// What the open-and-claim dialog shows of a red packet.
enum class RedPacketViewState {
    ready,    // can be opened
    got,      // the user has a share
    tooSlow,  // every share is taken
    expired,
};

// The last open's outcome first (a claim: got; "FINISHED": tooSlow; any
// other: expired); without one, a claim of this user gives got; else the
// status ("FINISHED": tooSlow, "REFUNDED": expired, any other: ready).
RedPacketViewState redPacketViewState(const RedPacket& packet,
                                      const std::optional<RedPacketOpenResult>& lastOpenResult);

}  // namespace quillo
