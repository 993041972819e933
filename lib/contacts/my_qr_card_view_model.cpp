#include "lib/contacts/my_qr_card_view_model.h"

#include "lib/base/logger.h"
#include "lib/contacts/friend_qr_payload.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/repositories/contact_repositories.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[MyQrCardViewModel]");

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    if (!text)
        return {};
    return text->trimmed();
}

}  // namespace

MyQrCardViewModel::MyQrCardViewModel(std::shared_ptr<FriendsRepository> friends,
                                     std::shared_ptr<AccountRepository> account)
    : friends_(std::move(friends)), account_(std::move(account))
{
}

MyQrCardViewModel::~MyQrCardViewModel()
{
    *alive_ = false;
}

QString MyQrCardViewModel::payload() const
{
    return friendQrPayload(userId_);
}

QCoro::Task<void> MyQrCardViewModel::load()
{
    if (loading_)
        co_return;
    const Alive alive = alive_;
    loading_ = true;
    profileLoading_ = true;
    profileError_ = false;
    profileApiError_.reset();
    notifyIfActive();
    // Both start here: a task runs from the moment it is made.
    auto counting = loadRequestCount();
    auto profile = loadProfile();
    co_await std::move(counting);
    co_await std::move(profile);
    if (!*alive)
        co_return;
    loading_ = false;
    notifyIfActive();
}

QCoro::Task<void> MyQrCardViewModel::retryProfile()
{
    if (profileLoading_)
        co_return;
    profileLoading_ = true;
    profileError_ = false;
    profileApiError_.reset();
    notifyIfActive();
    co_await loadProfile();
}

QCoro::Task<void> MyQrCardViewModel::loadRequestCount()
{
    const Alive alive = alive_;
    try {
        const QList<FriendRequestEntry> incoming = co_await friends_->listRequests(FriendRequestDirection::Incoming);
        if (*alive)
            incomingRequestCount_ = static_cast<int>(incoming.size());
    } catch (...) {
        // The count stays as it was; the card does not report it.
        debugLog(kTag + QStringLiteral(" Request count failed: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<void> MyQrCardViewModel::loadProfile()
{
    const Alive alive = alive_;
    try {
        const MyProfile profile = co_await account_->getMe();
        if (!*alive)
            co_return;
        displayName_ = trimmedOrEmpty(profile.displayName);
        if (displayName_.isEmpty())
            displayName_ = trimmedOrEmpty(profile.nickname);
        handle_ = trimmedOrEmpty(profile.nickname);
        if (handle_.isEmpty())
            handle_ = QStringLiteral("torvi.user");
        userId_ = profile.id.trimmed();
        avatarUrl_ = profile.avatarUrl;
        profileApiError_.reset();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!*alive)
            co_return;
        debugLog(kTag + QStringLiteral(" Profile failed: ") + describeError(failure));
        profileApiError_ = toApiError(failure);
    }
    profileLoading_ = false;
    profileError_ = userId_.isEmpty();
    notifyIfActive();
}

}  // namespace quillo
