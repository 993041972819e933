#include "lib/group_calls/group_calls_registration.h"

#include "lib/app/connectivity_monitor.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/base/clock.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_screen_launcher.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call_select.h"
#include "lib/group_calls/ongoing_call_participants.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

GroupCallDependencies groupCallDependencies()
{
    auto& locator = ServiceLocator::instance();
    GroupCallDependencies deps;
    deps.sfu = locator.get<SfuRoomService>();
    deps.socket = locator.get<SocketService>();
    deps.calls = locator.get<CallRepository>();
    deps.permissions = locator.get<PermissionService>();
    if (locator.isRegistered<SecureStore>()) {
        const std::shared_ptr<SecureStore> store = locator.get<SecureStore>();
        deps.currentUserId = [store] { return readCurrentUserId(*store); };
    }
    deps.connectivity = &PluginConnectivity::instance();
    // The process's clock, which a test may replace; it is never released.
    deps.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &appClock());
    deps.callUi = locator.get<CallUiBridge>();
    deps.callService = locator.get<CallService>();
    deps.audio = locator.get<CallAudio>();
    return deps;
}

// The real group is not fetched before the page shows: the page starts on a
// placeholder and the call reads the group's name by itself.
QCoro::Task<void> openAcceptedGroupCall(CallRecord call, UserSummary caller)
{
    QList<UserSummary> members;
    for (const auto& participant : call.participants)
        members.append(participantUserSummary(participant));
    if (members.isEmpty())
        members.append(caller);
    GroupConversation::Fields group;
    group.id = call.conversationId.value_or(call.id);
    // The caller's own name: the shared display rule never gives an empty
    // text, which would hide the "Group call" of a nameless caller.
    const QString callerName = caller->displayName.trimmed();
    group.name = callerName.isEmpty() ? QStringLiteral("Group call") : callerName;
    group.memberUsers = members;
    GroupCallStartArgs args;
    args.group = GroupConversation(group);
    args.participants = members;
    args.conversationId = call.conversationId.value_or(QString());
    args.callId = call.id;
    args.callType = call.type.value_or(QStringLiteral("AUDIO"));
    // The page's title follows the real group once it is read.
    const QString conversationId = args.conversationId;
    args.groupNameLoader = [conversationId] { return groupCallNameLookup(conversationId); };
    co_await openGroupCallPage(std::move(args));
}

void registerGroupCallsServices()
{
    setIncomingGroupCallOpener(openAcceptedGroupCall);
    registerGroupCallSlot();
    // One per open group chat, each following its own group's running call.
    ServiceLocator::instance().registerFactory<OngoingCallParticipants>(
        [] { return std::make_shared<OngoingCallParticipants>(ServiceLocator::instance().get<CallRepository>()); });
    // The start picker's members: the group's id and a call whose people are
    // left out (empty for none).
    ServiceLocator::instance().registerFactoryParam<GroupCallSelect, QString, QString>(
        [](QString groupId, QString excludedCallId) {
            std::optional<QString> excluded;
            if (!excludedCallId.isEmpty())
                excluded = excludedCallId;
            return std::make_shared<GroupCallSelect>(ServiceLocator::instance().get<GroupRepository>(),
                                                     std::move(groupId), std::move(excluded));
        });
    ServiceLocator::instance().registerFactory<GroupCallDependencies>(
        [] { return std::make_shared<GroupCallDependencies>(groupCallDependencies()); });
    ServiceLocator::instance().registerLazySingleton<SfuRoomService>([] {
        return std::make_shared<SfuRoomService>([] { return makeSfuRoomConnection(); },
                                                ServiceLocator::instance().get<CallAudio>());
    });
}

}  // namespace quillo
