#include "lib/group_calls/group_calls_registration.h"

#include "lib/base/service_locator.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

void registerGroupCallsServices()
{
    registerGroupCallSlot();
    ServiceLocator::instance().registerFactory<OngoingCallParticipants>(
        [] { return std::make_shared<OngoingCallParticipants>(ServiceLocator::instance().get<ApiClient>()); });
    ServiceLocator::instance().registerLazySingleton<SfuRoomService>([] {
        return std::make_shared<SfuRoomService>([] { return makeSfuRoomConnection(); },
                                                ServiceLocator::instance().get<CallAudio>());
    });
}

}  // namespace quillo
