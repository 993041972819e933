#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/models/conversation_dto.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/http/api_error.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class AccountRepository;
class BlockRepository;
class ConversationRepository;
class FriendRemarkStore;
class FriendsRepository;
class SocketService;

struct ContactsServices {
    std::shared_ptr<FriendsRepository> friends;
    std::shared_ptr<ConversationRepository> conversations;
    std::shared_ptr<BlockRepository> blocks;
    std::shared_ptr<AccountRepository> account;
    std::shared_ptr<FriendRemarkStore> remarks;
    std::shared_ptr<SocketService> socket;
    // The search's debounce; the process clock when none.
    Clock* clock = nullptr;
};

// A search result's row: like userSummaryFromFriendItem, but the avatar stays
// as the server sent it, the remark is the item's or else the user's own
// (known exactly when there is one), the customer-service flag is the user's.
UserSummary friendRowFromItem(const FriendItem& item);

// The contacts tab's state: the customer-service contacts first, then the
// friends (one row per user id), or the results of a search with its pages;
// the incoming friend requests; the number of the user's groups; the busy
// flags and the last error. It follows the socket's friend events (each
// reloads), friend requests (each reloads) and presence, and the remark
// store; and it carries out the row actions. Lists are replaced, never
// changed in place.
class ContactsViewModel : public ViewModelBase {
    Q_OBJECT
public:
    static constexpr const char* kLoadError = "contactsLoadError";
    static constexpr std::chrono::milliseconds kSearchDebounce{350};
    static constexpr qint64 kSearchPageSize = 20;

    explicit ContactsViewModel(ContactsServices services);
    ~ContactsViewModel() override;

    // The full list; nothing while a load runs. Two loads asked for in the
    // same moment both run (the store's load comes first) and the last to
    // finish wins; a load during a search replaces its results.
    QCoro::Task<void> load();
    // Stores the text; a blank one reloads the full list, any other searches
    // 350 ms after the last change.
    void setSearchQuery(const QString& text);
    // The next page of the current search; the full list has no pages.
    QCoro::Task<void> loadMoreFriends();

    QCoro::Task<bool> acceptRequest(FriendRequestEntry entry);
    QCoro::Task<bool> declineRequest(FriendRequestEntry entry);
    // Optimistic: the row leaves at once and comes back when the server refuses.
    QCoro::Task<bool> deleteFriend(UserSummary user);
    QCoro::Task<bool> blockUser(UserSummary user);
    // The direct conversation a call needs; fails with a StateError while one is opening.
    QCoro::Task<ConversationDto> openDirectConversation(QString userId);

    const QList<UserSummary>& rows() const { return rows_; }
    const QList<UserSummary>& customerServiceContacts() const { return customerService_; }
    const QList<FriendRequestEntry>& incomingRequests() const { return incomingRequests_; }
    std::optional<FriendRequestEntry> firstIncomingRequest() const;
    std::optional<qint64> groupCount() const { return groupCount_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }
    bool loading() const { return loading_; }
    bool openingConversation() const { return openingConversation_; }
    bool searching() const { return searching_; }
    const QString& searchText() const { return searchText_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }

    void dispose() override;

private:
    using Alive = std::shared_ptr<bool>;

    QCoro::Task<void> search(QString query);
    QCoro::Task<bool> respond(FriendRequestEntry entry, bool accept);
    QCoro::Task<bool> removeRow(UserSummary user, bool block);
    QCoro::Task<void> fetchGroupCount();
    // The store learns every row's remark (blank ids skipped; none for a
    // deleted account).
    QCoro::Task<void> syncRowRemarks(QList<UserSummary> rows);
    void onFriendEvent(const QJsonObject& payload);
    void onPresence(const QJsonObject& payload);
    void onRemarksChanged();
    void startLoad();

    ContactsServices services_;
    Clock* clock_;
    QList<UserSummary> rows_;
    QList<UserSummary> customerService_;
    QList<FriendRequestEntry> incomingRequests_;
    std::optional<qint64> groupCount_;
    std::optional<QString> errorKey_;
    std::optional<ApiError> lastError_;
    bool loading_ = false;
    // A load asked for while one runs: the running one may have read the
    // lists before the change that asked, so one more follows it.
    bool reloadAsked_ = false;
    bool openingConversation_ = false;
    bool searching_ = false;
    QString searchText_;
    std::unique_ptr<ClockTimer> searchTimer_;
    std::optional<QString> nextCursor_;
    QSet<QString> requestsInFlight_;
    std::vector<QMetaObject::Connection> subscriptions_;
    Alive alive_ = std::make_shared<bool>(true);
};

// The first list followed by the second, keeping only the first row of each
// user id, in order.
QList<UserSummary> mergeContacts(const QList<UserSummary>& first, const QList<UserSummary>& second);

}  // namespace quillo
