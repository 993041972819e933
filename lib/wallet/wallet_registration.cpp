#include "lib/wallet/wallet_registration.h"

#include "lib/app/session_flags.h"
#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/transport/stores/secure_store.h"
#include "lib/wallet/gift_points_view_model.h"
#include "lib/wallet/gift_recipient_picker_view_model.h"
#include "lib/wallet/opened_red_packets.h"
#include "lib/wallet/points_history_view_model.h"
#include "lib/wallet/red_packet_view_model.h"
#include "lib/wallet/send_red_packet_view_model.h"
#include "lib/wallet/transfer_detail_view_model.h"
#include "lib/wallet/wallet_repository.h"
#include "lib/wallet/wallet_store.h"

namespace quillo {

namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

QCoro::Task<std::optional<QString>> readStoredUserId()
{
    const auto store = lookUp<SecureStore>();
    co_return co_await readCurrentUserId(*store);
}

// A red packet's avatars: only the profile's avatarUrl is used; a failure
// reaches the view model, which keeps the initials.
QCoro::Task<std::optional<QString>> avatarUrlOfUser(std::shared_ptr<UsersRepository> users, QString userId)
{
    auto lookup = users->getUser(userId);
    const UserProfile profile = co_await std::move(lookup);
    const std::optional<QString> url = profile.user.avatarUrl;
    co_return url;
}

// The account that signed in sees the red packets it opened earlier in this
// run; nobody's are shown when it signed out again before the store answered.
QCoro::Task<void> showSignedInAccountsOpenedPackets()
{
    if (!ServiceLocator::instance().isRegistered<SecureStore>())
        co_return;
    const std::optional<QString> userId = co_await readStoredUserId();
    if (isSignedIn())
        showOpenedRedPacketsOf(userId.value_or(QString()));
}

void followSignInsForOpenedPackets()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    signedInNotifier().addListener([](const bool& signedIn) {
        if (signedIn)
            startDetached(showSignedInAccountsOpenedPackets(), QStringLiteral("Wallet"),
                          QStringLiteral("opened red packets of the signed-in account"));
    });
}

}  // namespace

void registerWalletServices()
{
    followSignInsForOpenedPackets();
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<WalletRepository>(
        [] { return std::make_shared<WalletRepository>(lookUp<ApiClient>()); });
    // The feature flags come through the wallet repository, so a failed fetch
    // is a WalletException; the feature store only logs it.
    locator.registerLazySingleton<AccountFeatureStore>([] {
        return std::make_shared<AccountFeatureStore>(lookUp<WalletRepository>(), lookUp<AppPreferences>(),
                                                     &readStoredUserId);
    });
    locator.registerLazySingleton<WalletStore>([] {
        return std::make_shared<WalletStore>(lookUp<WalletRepository>(), lookUp<SocketService>(),
                                             lookUp<AccountFeatureStore>());
    });
    // A new history for every page, in the zone the store knows now (none
    // held: local time) for its whole life.
    locator.registerFactory<PointsHistoryViewModel>([] {
        const auto store = lookUp<WalletStore>();
        QString zone;
        if (store->summary())
            zone = store->summary()->timezone;
        return std::make_shared<PointsHistoryViewModel>(lookUp<WalletRepository>(), zone, lookUp<SocketService>());
    });
    locator.registerFactoryParam<RedPacketViewModel, QString>([](QString redPacketId) {
        const auto users = lookUp<UsersRepository>();
        RedPacketAvatarResolver resolver = [users](QString userId) { return avatarUrlOfUser(users, userId); };
        return std::make_shared<RedPacketViewModel>(lookUp<WalletRepository>(), std::move(redPacketId),
                                                    std::move(resolver), lookUp<SocketService>(), &readStoredUserId);
    });
    locator.registerFactoryParam<TransferDetailViewModel, PointsTransfer>([](PointsTransfer transfer) {
        return std::make_shared<TransferDetailViewModel>(lookUp<WalletRepository>(), lookUp<SocketService>(),
                                                         std::move(transfer));
    });
    locator.registerFactoryParam<SendRedPacketViewModel, SendRedPacketArgs>([](SendRedPacketArgs args) {
        return std::make_shared<SendRedPacketViewModel>(lookUp<WalletStore>(), std::move(args));
    });
    locator.registerFactory<GiftRecipientPickerViewModel>([] {
        return std::make_shared<GiftRecipientPickerViewModel>(lookUp<WalletRepository>(), lookUp<FriendsRepository>());
    });
    locator.registerFactoryParam<GiftPointsViewModel, GiftTarget>([](GiftTarget target) {
        return std::make_shared<GiftPointsViewModel>(lookUp<WalletStore>(), std::move(target));
    });
}

void resetWalletSession()
{
    // Not awaited: the store empties at once, and work still in flight for
    // the previous account finds the store moved on and writes nothing.
    runSessionResetStepNow(QStringLiteral("WalletStore"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<WalletStore>())
            locator.get<WalletStore>()->reset();
    });
    // The opened red packets stay with their account for the process; the
    // next one to sign in sees only its own.
    showOpenedRedPacketsOf(QString());
}

}  // namespace quillo
