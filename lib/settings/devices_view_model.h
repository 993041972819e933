#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/account_records.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QPointer>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AccountRepository;

// The signed-in devices of the account for the active sessions page: loaded
// once, then changed locally by each sign-out (the server is not asked for
// the list again). One sign-out runs at a time. No operation fails; a
// failure is kept as the load's or the action's ApiError.
class DevicesViewModel : public ViewModelBase {
    Q_OBJECT
public:
    explicit DevicesViewModel(std::shared_ptr<AccountRepository> account);

    // In the server's order, never sorted.
    QList<SignedInDevice> devices() const { return devices_; }
    bool isLoading() const { return loading_; }
    bool isSigningOut() const { return signingOut_; }
    const std::optional<ApiError>& loadError() const { return loadError_; }
    const std::optional<ApiError>& actionError() const { return actionError_; }

    // GET /api/me/devices; a failure empties the list and keeps its error.
    QCoro::Task<void> load();
    // The number of sessions the server ended (0 when it names none); none
    // while another sign-out runs or when the call failed (the list then
    // stays). On success only the entries marked current remain.
    QCoro::Task<std::optional<qint64>> signOutOtherDevices();
    // True once the device's session ended and its entry left the list;
    // false at once for the current device or while another sign-out runs,
    // and false with the action's error when the call failed.
    QCoro::Task<bool> signOutDevice(SignedInDevice device);

private:
    static QCoro::Task<void> runLoad(QPointer<DevicesViewModel> self, std::shared_ptr<AccountRepository> account);
    static QCoro::Task<std::optional<qint64>> runSignOutOthers(QPointer<DevicesViewModel> self,
                                                               std::shared_ptr<AccountRepository> account);
    static QCoro::Task<bool> runSignOutDevice(QPointer<DevicesViewModel> self,
                                              std::shared_ptr<AccountRepository> account, SignedInDevice device);
    void beginSignOut();
    void failSignOut(std::exception_ptr failure);

    std::shared_ptr<AccountRepository> account_;
    QList<SignedInDevice> devices_;
    bool loading_ = false;
    bool signingOut_ = false;
    std::optional<ApiError> loadError_;
    std::optional<ApiError> actionError_;
};

}  // namespace quillo
