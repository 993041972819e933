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

// Friends and friend requests. A friends page also refreshes the stored
// remarks of the friends it lists.
class FriendsRepository {
public:
    FriendsRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<FriendRemarkSink> remarks);

    // Pages of 50.
    QCoro::Task<FriendsPageResult> listFriends(std::optional<QString> cursor = std::nullopt);
    QCoro::Task<QList<FriendRequestEntry>> listRequests(FriendRequestDirection direction);
    QCoro::Task<FriendRequest> acceptRequest(QString requestId);
    QCoro::Task<void> declineRequest(QString requestId);
    QCoro::Task<void> removeFriend(QString userId);
    // The remarks of the items, by user id (blank ids skipped), into the store.
    QCoro::Task<void> syncRemarks(QList<FriendItem> items);

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<FriendRemarkSink> remarks_;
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

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
