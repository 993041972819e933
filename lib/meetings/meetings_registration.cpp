#include "lib/meetings/meetings_registration.h"

#include "lib/base/service_locator.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

void registerMeetingsServices()
{
    ServiceLocator::instance().registerLazySingleton<MeetingRepository>(
        [] { return std::make_shared<MeetingRepository>(ServiceLocator::instance().get<ApiClient>()); });
}

}  // namespace quillo
