#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/contact_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class HttpClient;

// Where the friends' remarks go: the contacts subsystem's FriendRemarkStore,
// offered here as a hook so the repositories need not know the contacts.
// A blank or absent remark clears the user's remark.
class FriendRemarkSink {
public:
    virtual ~FriendRemarkSink();
    virtual QCoro::Task<void> mergeRemarks(QMap<QString, std::optional<QString>> remarks) = 0;
};

// What the chats and the direct-conversation cache read and write of the
// remark names (the contacts subsystem's FriendRemarkStore), offered here so
// that neither needs the contacts subsystem.
class FriendRemarkSource {
public:
    virtual ~FriendRemarkSource();
    // Completes once the signed-in account's stored remarks are loaded.
    virtual QCoro::Task<void> ensureLoaded() = 0;
    virtual std::optional<QString> remarkOf(const QString& userId) const = 0;
    // Whether the store speaks for the id, also when its remark is none.
    virtual bool hasRemarkEntry(const QString& userId) const = 0;
    // None or a blank text clears the remark.
    virtual void setRemark(const QString& userId, std::optional<QString> remark) = 0;
};

struct FriendsPageResult {
    std::optional<QString> nextCursor;  // none on the last page
    QList<UserSummary> friends;
};

// Friends and friend requests. Every answer that carries remark names
// (a friends page, the customer-service contacts) also refreshes the stored
// remarks of the users it lists, once the answer has been read; a failed
// call leaves the store alone. Errors reach the caller unchanged.
class FriendsRepository {
public:
    // `http`'s base URL makes the users' avatars absolute; without one, the
    // shared HTTP client's.
    FriendsRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<FriendRemarkSink> remarks,
                      std::shared_ptr<HttpClient> http = nullptr);

    // Pages of 50.
    QCoro::Task<FriendsPageResult> listFriends(std::optional<QString> cursor = std::nullopt);
    // Every friend in one answer (no query keys), in the server's order.
    QCoro::Task<QList<UserSummary>> allFriends();
    // One page as the server sends it; keys without a value are left out.
    QCoro::Task<FriendsPage> fetchFriendsPage(std::optional<QString> cursor, std::optional<qint64> limit,
                                              std::optional<QString> searchText);
    // The organization's customer-service users, marked as such; their
    // remarks (none included) go into the store first.
    QCoro::Task<QList<UserSummary>> customerServiceContacts();
    QCoro::Task<QList<FriendRequestEntry>> listRequests(FriendRequestDirection direction);
    // The one way a friend request is sent: the user id and an empty message.
    QCoro::Task<FriendRequest> sendFriendRequest(QString userId);
    // Recalls an outgoing request.
    QCoro::Task<void> cancelRequest(QString requestId);
    QCoro::Task<FriendRequest> acceptRequest(QString requestId);
    QCoro::Task<void> declineRequest(QString requestId);
    QCoro::Task<void> removeFriend(QString userId);
    // The remark trimmed (empty is none, sent as null), then the answer's
    // remark into the store; errors reach the caller.
    QCoro::Task<RemarkUpdateResult> setRemark(QString userId, std::optional<QString> remark);
    // The remarks of the items, by user id (blank ids skipped), into the store:
    // an item without a remark clears the stored one.
    QCoro::Task<void> syncRemarks(QList<FriendItem> items);

private:
    QString apiBaseUrl() const;
    QCoro::Task<void> mergeRemarks(QMap<QString, std::optional<QString>> remarks);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<FriendRemarkSink> remarks_;
    std::shared_ptr<HttpClient> http_;
};

class BlockRepository {
public:
    explicit BlockRepository(std::shared_ptr<ApiClient> api);
    QCoro::Task<void> block(QString userId);
    QCoro::Task<void> unblock(QString userId);

private:
    std::shared_ptr<ApiClient> api_;
};

struct CommonGroupsResult {
    QList<GroupConversation> groups;
    std::optional<QString> nextCursor;
    qint64 total = 0;
};

class UsersRepository {
public:
    explicit UsersRepository(std::shared_ptr<ApiClient> api);
    QCoro::Task<UserProfile> getUser(QString userId);
    // The groups both users are in; items that are not groups are dropped.
    QCoro::Task<CommonGroupsResult> listCommonGroups(QString userId, std::optional<QString> cursor = std::nullopt,
                                                     std::optional<qint64> limit = std::nullopt);
    // Reports the user to the operators (the description trimmed, left out
    // when empty); failures reach the caller.
    QCoro::Task<void> reportUser(QString description, QString reason, QString targetUserId);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
