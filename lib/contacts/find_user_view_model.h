#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/models/user_summary.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class FriendsRepository;
class MessageSearchRepository;

// The find-user screen's state: the lookup of users by phone number or
// account 400 ms after the last change of the field, and the friend requests
// sent from it. An answer for a query that is no longer current is dropped;
// at most one request is in flight. Log tag "[FindUserViewModel]".
class FindUserViewModel : public ViewModelBase {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSearchDelay{400};
    static constexpr const char* kFindUserError = "findUserError";
    static constexpr const char* kFriendRequestSendError = "friendRequestSendError";

    // `clock`: the debounce's; the process clock when null.
    FindUserViewModel(std::shared_ptr<MessageSearchRepository> search, std::shared_ptr<FriendsRepository> friends,
                      Clock* clock = nullptr);
    ~FindUserViewModel() override;

    // The field's text as last typed, untrimmed.
    const QString& query() const { return query_; }
    const QList<UserSummary>& results() const { return results_; }
    // A lookup is due or running for the current query.
    bool searching() const { return searching_; }
    // "findUserError" or "friendRequestSendError".
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& searchError() const { return searchError_; }
    const std::optional<ApiError>& sendError() const { return sendError_; }
    bool sending() const { return sending_; }
    bool isSent(const QString& userId) const { return sentIds_.contains(userId); }

    // The field's change handler.
    void search(const QString& text);
    // Forgets the query, the results and the errors; keeps who was sent a
    // request and a request in flight.
    void reset();
    // True when a request was sent; false at once while one is in flight or
    // after one was sent to this user.
    QCoro::Task<bool> sendFriendRequest(UserSummary user);
    // Cancels the pending lookup.
    void dispose() override;

private:
    QCoro::Task<void> lookUp(QString query);

    std::shared_ptr<MessageSearchRepository> search_;
    std::shared_ptr<FriendsRepository> friends_;
    Clock* clock_;
    QString query_;
    QList<UserSummary> results_;
    bool searching_ = false;
    std::optional<QString> errorKey_;
    std::optional<ApiError> searchError_;
    std::optional<ApiError> sendError_;
    QSet<QString> sentIds_;
    bool sending_ = false;
    std::unique_ptr<ClockTimer> timer_;
};

}  // namespace quillo
