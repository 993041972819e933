#include "lib/contacts/friend_requests_view_model.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/socket/socket_service.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[FriendRequestsViewModel]");

QList<FriendRequestEntry> withoutId(const QList<FriendRequestEntry>& entries, const QString& id)
{
    QList<FriendRequestEntry> kept;
    kept.reserve(entries.size());
    for (const FriendRequestEntry& entry : entries) {
        if (entry.id != id)
            kept.append(entry);
    }
    return kept;
}

}  // namespace

FriendRequestsViewModel::FriendRequestsViewModel(std::shared_ptr<FriendsRepository> friends,
                                                 std::shared_ptr<SocketService> socket)
    : friends_(std::move(friends)), socket_(std::move(socket))
{
    if (!socket_)
        return;
    const auto reload = [this](const QJsonObject&) { reloadOnEvent(); };
    subscriptions_.push_back(socket_->listen(&SocketService::friendEventStream, this, reload));
    subscriptions_.push_back(socket_->listen(&SocketService::friendRequestStream, this, reload));
}

FriendRequestsViewModel::~FriendRequestsViewModel()
{
    *alive_ = false;
}

void FriendRequestsViewModel::dispose()
{
    if (isDisposed())
        return;
    for (const auto& subscription : subscriptions_)
        disconnect(subscription);
    subscriptions_.clear();
    ViewModelBase::dispose();
}

void FriendRequestsViewModel::reloadOnEvent()
{
    if (isDisposed())
        return;
    startDetached(load(), kTag, QStringLiteral("Reload"));
}

QCoro::Task<void> FriendRequestsViewModel::load()
{
    if (loading_)
        co_return;
    const Alive alive = alive_;
    loading_ = true;
    errorKey_.reset();
    notifyIfActive();
    // Both directions at once: tasks start when they are made.
    auto incomingCall = friends_->listRequests(FriendRequestDirection::Incoming);
    auto outgoingCall = friends_->listRequests(FriendRequestDirection::Outgoing);
    std::optional<QList<FriendRequestEntry>> incoming;
    std::optional<QList<FriendRequestEntry>> outgoing;
    std::exception_ptr failure;
    try {
        incoming = co_await std::move(incomingCall);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        outgoing = co_await std::move(outgoingCall);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!*alive || isDisposed())
        co_return;
    if (failure) {
        errorKey_ = QString::fromLatin1(kLoadError);
        debugLog(kTag + QStringLiteral(" Load failed: ") + describeError(failure));
    } else {
        incoming_ = *incoming;
        outgoing_ = *outgoing;
    }
    loading_ = false;
    notifyIfActive();
}

QCoro::Task<void> FriendRequestsViewModel::accept(FriendRequestEntry entry)
{
    co_await act(std::move(entry), Action::Accept);
}

QCoro::Task<void> FriendRequestsViewModel::decline(FriendRequestEntry entry)
{
    co_await act(std::move(entry), Action::Decline);
}

QCoro::Task<void> FriendRequestsViewModel::recall(FriendRequestEntry entry)
{
    co_await act(std::move(entry), Action::Recall);
}

QCoro::Task<void> FriendRequestsViewModel::act(FriendRequestEntry entry, Action action)
{
    const QString id = entry.id;
    if (pendingIds_.contains(id))
        co_return;
    const Alive alive = alive_;
    pendingIds_.insert(id);
    apiError_.reset();
    std::exception_ptr failure;
    try {
        if (action == Action::Accept) {
            auto call = friends_->acceptRequest(id);
            co_await std::move(call);
        } else if (action == Action::Decline) {
            auto call = friends_->declineRequest(id);
            co_await std::move(call);
        } else {
            auto call = friends_->cancelRequest(id);
            co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    pendingIds_.remove(id);
    if (failure) {
        errorKey_ = QString::fromLatin1(kActionError);
        apiError_ = toApiError(failure);
        debugLog(kTag + QStringLiteral(" Action failed: ") + describeError(failure));
    } else {
        errorKey_.reset();
        if (action == Action::Recall)
            outgoing_ = withoutId(outgoing_, id);
        else
            incoming_ = withoutId(incoming_, id);
    }
    notifyIfActive();
}

void FriendRequestsViewModel::selectTab(FriendRequestsTab tab)
{
    if (tab == tab_)
        return;
    tab_ = tab;
    notifyIfActive();
}

}  // namespace quillo
