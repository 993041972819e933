#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class FriendsRepository;
class SocketService;

// The two tabs of the friend requests screen: the incoming list and the
// outgoing one.
enum class FriendRequestsTab { Received, Sent };

// The friend requests screen's state: both lists as the server last gave
// them, the tab, a load that runs at most once at a time (an event that
// arrives meanwhile is dropped), and the actions, each at most once at a
// time per request. Nothing changes before the server agrees: a row leaves
// its list only after the action's success, and the server's friend events
// reload both lists. Nothing throws to the screen.
class FriendRequestsViewModel : public ViewModelBase {
    Q_OBJECT
public:
    static constexpr const char* kLoadError = "friendRequestsLoadError";
    static constexpr const char* kActionError = "friendRequestActionError";

    // Subscribes at once to the socket's friend events and friend requests;
    // each of them reloads.
    FriendRequestsViewModel(std::shared_ptr<FriendsRepository> friends, std::shared_ptr<SocketService> socket);
    ~FriendRequestsViewModel() override;

    QCoro::Task<void> load();
    QCoro::Task<void> accept(FriendRequestEntry entry);
    QCoro::Task<void> decline(FriendRequestEntry entry);
    // Outgoing requests only.
    QCoro::Task<void> recall(FriendRequestEntry entry);
    void selectTab(FriendRequestsTab tab);

    const QList<FriendRequestEntry>& incoming() const { return incoming_; }
    const QList<FriendRequestEntry>& outgoing() const { return outgoing_; }
    FriendRequestsTab tab() const { return tab_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& apiError() const { return apiError_; }
    bool isPending(const QString& requestId) const { return pendingIds_.contains(requestId); }

    // Cancels both subscriptions; later results change the state but notify nobody.
    void dispose() override;

private:
    enum class Action { Accept, Decline, Recall };
    using Alive = std::shared_ptr<bool>;

    QCoro::Task<void> act(FriendRequestEntry entry, Action action);
    void reloadOnEvent();

    std::shared_ptr<FriendsRepository> friends_;
    std::shared_ptr<SocketService> socket_;
    QList<FriendRequestEntry> incoming_;
    QList<FriendRequestEntry> outgoing_;
    FriendRequestsTab tab_ = FriendRequestsTab::Received;
    bool loading_ = false;
    std::optional<QString> errorKey_;
    std::optional<ApiError> apiError_;
    QSet<QString> pendingIds_;
    std::vector<QMetaObject::Connection> subscriptions_;
    Alive alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
