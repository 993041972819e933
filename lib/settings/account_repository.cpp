/*
 * Forwards each account operation to the shared ApiClient and returns its answer. The methods
 * share one pattern: arguments are prepared as locals, the client is called, and the task it
 * returns is awaited. No state is kept besides the client pointer, so the operations need no order
 * among themselves.
 */
#include "lib/settings/account_repository.h"

#include "lib/transport/api/api_client.h"

namespace quillo {

AccountRepository::AccountRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<MeStats> AccountRepository::getStats()
{
    auto call = api_->getMyStats();
    // Awaiting the task as an rvalue moves the answer out of it instead of copying it.
    co_return co_await std::move(call);
}

QCoro::Task<MyProfile> AccountRepository::getMe()
{
    // As a named local the language lives in the coroutine frame, so it stays valid until the
    // awaited call has ended.
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->getMe(lang);
    co_return co_await std::move(call);
}

QCoro::Task<UserSettings> AccountRepository::fetchSettings()
{
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->getMySettings(lang);
    co_return co_await std::move(call);
}

QCoro::Task<UserSettings> AccountRepository::updateSettings(UserSettingsPatch patch)
{
    // The patch is moved on without a check, so what it holds is the caller's responsibility.
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->updateMySettings(std::move(patch), lang);
    co_return co_await std::move(call);
}

QCoro::Task<MyProfile> AccountRepository::updateProfile(ProfileUpdate update)
{
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->updateMyProfile(std::move(update), lang);
    co_return co_await std::move(call);
}

QCoro::Task<NicknameAvailability> AccountRepository::checkNicknameAvailable(QString nickname)
{
    const std::optional<QString> lang = QStringLiteral("en");
    // The optional always holds a value, so an empty nickname is passed on as an empty text and
    // not as "none".
    const std::optional<QString> value = std::move(nickname);
    auto call = api_->checkNicknameAvailable(value, lang);
    co_return co_await std::move(call);
}

QCoro::Task<QList<SignedInDevice>> AccountRepository::fetchDevices()
{
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->listDevices(lang);
    co_return co_await std::move(call);
}

QCoro::Task<void> AccountRepository::deleteAccount(QString languageCode, QString password)
{
    AccountDeletionRequest request;
    request.password = std::move(password);
    // This is the one operation whose language comes from the caller; the others that pass a
    // language use English.
    const std::optional<QString> lang = std::move(languageCode);
    auto call = api_->deleteAccount(std::move(request), lang);
    co_await std::move(call);
}

QCoro::Task<DeviceSignOutResult> AccountRepository::signOutOtherDevices()
{
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->signOutOtherDevices(lang);
    co_return co_await std::move(call);
}

QCoro::Task<void> AccountRepository::signOutDevice(QString deviceId)
{
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->signOutDevice(std::move(deviceId), lang);
    co_await std::move(call);
}

QCoro::Task<PasswordChangeResult> AccountRepository::changePassword(QString currentPassword, QString newPassword)
{
    PasswordChange change;
    // Both parameters are plain strings, so the compiler cannot notice swapped arguments: the
    // current password comes first. Neither text is checked here.
    change.currentPassword = std::move(currentPassword);
    change.newPassword = std::move(newPassword);
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->changePassword(std::move(change), lang);
    co_return co_await std::move(call);
}

}  // namespace quillo
