/*
 * Wires the contacts services into the service locator and clears their per-account data at
 * sign-out. The registered lambdas look up their own dependencies when they run, so
 * registerContactsServices does not need those services to exist yet. The remark store is the
 * shared piece: the friends repository, the contacts view model and the FriendRemarkSource entry
 * are all given it by lookup. resetContactsSession wraps clearFriendRemarks in the common guarded
 * reset step.
 */
#include "lib/contacts/contacts_registration.h"

#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/contacts/contacts_view_model.h"
#include "lib/contacts/find_user_view_model.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/friend_requests_view_model.h"
#include "lib/contacts/friends_picker_view_model.h"
#include "lib/contacts/my_qr_card_view_model.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

QCoro::Task<std::optional<QString>> readSignedInUserId()
{
    // The local pointer keeps the store alive while the read, which is given only a reference, is
    // suspended.
    const auto store = locateSecureStore();
    co_return co_await readCurrentUserId(*store);
}

QCoro::Task<void> clearFriendRemarks()
{
    auto& locator = ServiceLocator::instance();
    // Without a registered store there are no remarks to clear, so the step ends quietly instead
    // of asking the locator for one.
    if (!locator.isRegistered<FriendRemarkStore>())
        co_return;
    // Held in the coroutine's frame so that the store outlives the awaited clear().
    const auto remarks = locator.get<FriendRemarkStore>();
    co_await remarks->clear();
}

}  // namespace

std::shared_ptr<SecureStore> locateSecureStore()
{
    return lookUp<SecureStore>();
}

void registerContactsServices()
{
    auto& locator = ServiceLocator::instance();
    // The store gets the id reader as a function, not an id, because the signed-in user can change
    // during the store's life.
    locator.registerLazySingleton<FriendRemarkStore>(
        [] { return std::make_shared<FriendRemarkStore>(lookUp<AppPreferences>(), &readSignedInUserId); });
    locator.registerLazySingleton<FriendsRepository>([] {
        return std::make_shared<FriendsRepository>(lookUp<ApiClient>(), lookUp<FriendRemarkStore>(),
                                                   lookUp<HttpClient>());
    });
    // The same store, as the chats and the direct-conversation cache reach it.
    locator.registerLazySingleton<FriendRemarkSource>([] { return lookUp<FriendRemarkStore>(); });
    // A new view model for every screen that asks.
    locator.registerFactory<ContactsViewModel>([] {
        // Filled by field name, so the six pointers can't be swapped by position. The clock is
        // left null, which makes the view model use the process clock.
        ContactsServices services;
        services.friends = lookUp<FriendsRepository>();
        services.conversations = lookUp<ConversationRepository>();
        services.blocks = lookUp<BlockRepository>();
        services.account = lookUp<AccountRepository>();
        services.remarks = lookUp<FriendRemarkStore>();
        services.socket = lookUp<SocketService>();
        return std::make_shared<ContactsViewModel>(std::move(services));
    });
    locator.registerFactory<FriendRequestsViewModel>(
        [] { return std::make_shared<FriendRequestsViewModel>(lookUp<FriendsRepository>(), lookUp<SocketService>()); });
    locator.registerFactory<MyQrCardViewModel>(
        [] { return std::make_shared<MyQrCardViewModel>(lookUp<FriendsRepository>(), lookUp<AccountRepository>()); });
    locator.registerFactory<FindUserViewModel>([] {
        return std::make_shared<FindUserViewModel>(lookUp<MessageSearchRepository>(), lookUp<FriendsRepository>());
    });
    locator.registerFactory<FriendsPickerViewModel>(
        [] { return std::make_shared<FriendsPickerViewModel>(lookUp<FriendsRepository>()); });
}

QCoro::Task<void> resetContactsSession()
{
    const QString service = QStringLiteral("FriendRemarkStore");
    const std::function<QCoro::Task<void>()> step = &clearFriendRemarks;
    co_await runSessionResetStep(service, step);
}

}  // namespace quillo
