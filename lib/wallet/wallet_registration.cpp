#include "lib/wallet/wallet_registration.h"

#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/wallet/opened_red_packets.h"
#include "lib/wallet/red_packet_view_model.h"

namespace quillo {

void registerWalletServices()
{
    ServiceLocator::instance().registerFactoryParam<RedPacketViewModel, QString>(
        [](QString redPacketId) { return std::make_shared<RedPacketViewModel>(std::move(redPacketId)); });
}

void resetWalletSession()
{
    runSessionResetStepNow(QStringLiteral("OpenedRedPacketIds"), [] { openedRedPacketIds().setValue({}); });
}

}  // namespace quillo
