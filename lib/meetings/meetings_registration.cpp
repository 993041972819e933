#include "lib/meetings/meetings_registration.h"

#include "lib/base/clock.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/transport/api/api_client.h"

namespace quillo {

// The meeting slot as the one-to-one calls see it: a meeting counts while
// it is not closed, and the way back is its room.
void registerMeetingCallSlot()
{
    CallSlotEntry& entry = callSlotHooks().meeting;
    entry.isActive = [] { return activeMeetingIfJoined() != nullptr; };
    entry.current = []() -> const void* { return activeMeetingIfJoined().get(); };
    entry.returnTo = [](const void* session) {
        const std::shared_ptr<VoiceMeeting> meeting = activeMeetingIfJoined();
        if (meeting && meeting.get() == session && !meeting->closed())
            meeting->requestRoom();
    };
    entry.follow = [](const void* session, std::function<void()> onChange) -> std::function<void()> {
        const std::shared_ptr<VoiceMeeting> meeting = activeMeetingIfJoined();
        if (!meeting || meeting.get() != session)
            return {};
        const QMetaObject::Connection connection =
            QObject::connect(meeting.get(), &VoiceMeeting::changed, std::move(onChange));
        return [connection] { QObject::disconnect(connection); };
    };
}

void registerMeetingsServices()
{
    registerMeetingCallSlot();
    ServiceLocator::instance().registerLazySingleton<MeetingRepository>(
        [] { return std::make_shared<MeetingRepository>(ServiceLocator::instance().get<ApiClient>()); });
    // One per meeting controller, over a new room of the SFU client per
    // connect.
    ServiceLocator::instance().registerFactory<MeetingMedia>([] {
        MeetingMediaOptions options;
        options.audio = ServiceLocator::instance().get<CallAudio>();
        return std::make_shared<MeetingMedia>(std::move(options));
    });
}

}  // namespace quillo
