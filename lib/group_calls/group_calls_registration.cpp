#include "lib/group_calls/group_calls_registration.h"

#include "lib/base/service_locator.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

void registerGroupCallsServices()
{
    registerGroupCallSlot();
    ServiceLocator::instance().registerFactory<OngoingCallParticipants>(
        [] { return std::make_shared<OngoingCallParticipants>(ServiceLocator::instance().get<ApiClient>()); });
}

}  // namespace quillo
