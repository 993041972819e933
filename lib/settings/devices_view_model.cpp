/*
 * Loads the account's signed-in devices and shrinks that list locally after a successful sign-out.
 * Each public method passes a guarded pointer to itself and a shared repository to a static
 * coroutine, which sets its flag, notifies, awaits the server and tests the pointer again before
 * it touches the instance. Both kinds of sign-out share one flag, so a second one started
 * meanwhile returns at once.
 */
#include "lib/settings/devices_view_model.h"

#include "lib/base/logger.h"
#include "lib/settings/account_repository.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("DevicesViewModel");

}  // namespace

DevicesViewModel::DevicesViewModel(std::shared_ptr<AccountRepository> account) : account_(std::move(account)) {}

QCoro::Task<void> DevicesViewModel::load()
{
    return runLoad(QPointer<DevicesViewModel>(this), account_);
}

QCoro::Task<void> DevicesViewModel::runLoad(QPointer<DevicesViewModel> self, std::shared_ptr<AccountRepository> account)
{
    if (!self)
        co_return;
    self->loading_ = true;
    self->loadError_.reset();
    self->notifyIfActive();
    // After the try block exactly one of the two is set, as the answer is assigned only once the
    // call has succeeded.
    std::optional<QList<SignedInDevice>> answer;
    std::exception_ptr failure;
    try {
        auto call = account->fetchDevices();
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // The view model may have been destroyed during the wait. The QPointer is null then, and no
    // member may be touched.
    if (!self)
        co_return;
    if (answer) {
        self->devices_ = std::move(*answer);
    } else {
        debugLog(QStringLiteral("[%1] Devices load failed: %2").arg(kTag, describeError(failure)));
        self->devices_.clear();
        self->loadError_ = toApiError(failure);
    }
    self->loading_ = false;
    self->notifyIfActive();
}

// Raises the flag that both sign-outs test on entry. It must run before the server call, or a
// second sign-out could start during the wait.
void DevicesViewModel::beginSignOut()
{
    actionError_.reset();
    signingOut_ = true;
    notifyIfActive();
}

void DevicesViewModel::failSignOut(std::exception_ptr failure)
{
    debugLog(QStringLiteral("[%1] Sign-out failed: %2").arg(kTag, describeError(failure)));
    actionError_ = toApiError(failure);
    signingOut_ = false;
    notifyIfActive();
}

QCoro::Task<std::optional<qint64>> DevicesViewModel::signOutOtherDevices()
{
    return runSignOutOthers(QPointer<DevicesViewModel>(this), account_);
}

QCoro::Task<std::optional<qint64>> DevicesViewModel::runSignOutOthers(QPointer<DevicesViewModel> self,
                                                                      std::shared_ptr<AccountRepository> account)
{
    if (!self || self->signingOut_)
        co_return std::nullopt;
    self->beginSignOut();
    std::optional<DeviceSignOutResult> answer;
    std::exception_ptr failure;
    try {
        auto call = account->signOutOtherDevices();
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (!answer) {
        self->failSignOut(failure);
        co_return std::nullopt;
    }
    QList<SignedInDevice> kept;
    // Filters the list as it stands after the wait, so a load that finished meanwhile is
    // respected.
    for (const SignedInDevice& device : std::as_const(self->devices_)) {
        if (device.current)
            kept.append(device);
    }
    self->devices_ = std::move(kept);
    self->signingOut_ = false;
    self->notifyIfActive();
    // A success without a count gives 0, which callers can tell from the empty optional of a
    // refused or failed sign-out.
    const std::optional<qint64> revoked = answer->revoked.value_or(0);
    co_return revoked;
}

QCoro::Task<bool> DevicesViewModel::signOutDevice(SignedInDevice device)
{
    return runSignOutDevice(QPointer<DevicesViewModel>(this), account_, std::move(device));
}

QCoro::Task<bool> DevicesViewModel::runSignOutDevice(QPointer<DevicesViewModel> self,
                                                     std::shared_ptr<AccountRepository> account, SignedInDevice device)
{
    if (!self || self->signingOut_ || device.current)
        co_return false;
    const QString deviceId = device.id;
    self->beginSignOut();
    std::exception_ptr failure;
    try {
        auto call = account->signOutDevice(deviceId);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // The list is gone with the view model, but the caller still learns whether the server ended
    // the session.
    if (!self)
        co_return !failure;
    if (failure) {
        self->failSignOut(failure);
        co_return false;
    }
    QList<SignedInDevice> kept;
    for (const SignedInDevice& entry : std::as_const(self->devices_)) {
        // Drops every entry with this id: from the ids a, b, a and the request a, only b stays.
        if (entry.id != deviceId)
            kept.append(entry);
    }
    self->devices_ = std::move(kept);
    self->signingOut_ = false;
    self->notifyIfActive();
    co_return true;
}

}  // namespace quillo
