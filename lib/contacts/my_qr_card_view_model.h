#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/http/api_error.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AccountRepository;
class FriendsRepository;

// The signed-in user's friend QR card: the name, handle and id of the
// account's own profile, and the count of incoming friend requests beside
// it. A failed profile fetch keeps what an earlier one gave; a profile
// without an id cannot be shown. Nothing throws to the screen.
class MyQrCardViewModel : public ViewModelBase {
    Q_OBJECT
public:
    MyQrCardViewModel(std::shared_ptr<FriendsRepository> friends, std::shared_ptr<AccountRepository> account);
    ~MyQrCardViewModel() override;

    // The request count and the profile side by side; once at a time.
    QCoro::Task<void> load();
    // The card's "Retry": the profile again, unless it is being fetched.
    QCoro::Task<void> retryProfile();

    int incomingRequestCount() const { return incomingRequestCount_; }
    const QString& displayName() const { return displayName_; }
    const QString& handle() const { return handle_; }
    const QString& userId() const { return userId_; }
    const std::optional<QString>& avatarUrl() const { return avatarUrl_; }
    bool loading() const { return loading_; }
    bool profileLoading() const { return profileLoading_; }
    bool profileError() const { return profileError_; }
    const std::optional<ApiError>& profileApiError() const { return profileApiError_; }
    // The card's code: the friend QR payload of the id.
    QString payload() const;

private:
    using Alive = std::shared_ptr<bool>;
    QCoro::Task<void> loadProfile();
    QCoro::Task<void> loadRequestCount();

    std::shared_ptr<FriendsRepository> friends_;
    std::shared_ptr<AccountRepository> account_;
    int incomingRequestCount_ = 0;
    QString displayName_;
    QString handle_;
    QString userId_;
    std::optional<QString> avatarUrl_;
    bool loading_ = false;
    bool profileLoading_ = true;
    bool profileError_ = false;
    std::optional<ApiError> profileApiError_;
    Alive alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
