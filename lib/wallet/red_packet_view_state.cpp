#include "lib/wallet/red_packet_view_state.h"

namespace quillo {

RedPacketViewState redPacketViewState(const RedPacket& packet, const std::optional<RedPacketOpenResult>& lastOpenResult)
{
    if (lastOpenResult) {
        if (isRedPacketClaimed(*lastOpenResult))
            return RedPacketViewState::got;
        if (lastOpenResult->outcome == RedPacketOpenResult::kFinished)
            return RedPacketViewState::tooSlow;
        return RedPacketViewState::expired;
    }
    if (packet.myClaim)
        return RedPacketViewState::got;
    if (packet.status == RedPacket::kFinished)
        return RedPacketViewState::tooSlow;
    if (packet.status == RedPacket::kRefunded)
        return RedPacketViewState::expired;
    return RedPacketViewState::ready;
}

}  // namespace quillo
