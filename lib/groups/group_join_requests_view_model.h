#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/group_conversation.h"
#include "lib/models/group_join_request.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ChatRepository;
class GroupRepository;

// The pending join requests of one group, page by page, for the page where
// its managers approve or reject them. Either join-request event of the group
// reloads the first page. Made with std::make_shared by the page that shows
// it, which disposes it when it closes. Log tag "[GroupJoinRequestsViewModel]".
class GroupJoinRequestsViewModel : public ViewModelBase,
                                   public std::enable_shared_from_this<GroupJoinRequestsViewModel> {
    Q_OBJECT

public:
    // Either repository may be null: without the group repository every load
    // fails, without the chat repository nothing reloads live.
    GroupJoinRequestsViewModel(std::shared_ptr<GroupRepository> groups, std::shared_ptr<ChatRepository> chats,
                               GroupConversation group);
    ~GroupJoinRequestsViewModel() override;

    const QString& groupId() const { return groupId_; }
    int generation() const { return generation_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    // The last first-page load failed with nothing on screen; `error` is why.
    bool loadFailed() const { return loadFailed_; }
    const std::optional<ApiError>& error() const { return error_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    bool hasMore() const { return nextCursor_ && !nextCursor_->isEmpty(); }
    const std::optional<QString>& reviewingId() const { return reviewingId_; }
    bool isReviewing(const GroupJoinRequest& request) const { return reviewingId_ && *reviewingId_ == request.id; }
    // Replaced, never changed in place.
    const QList<GroupJoinRequest>& items() const { return items_; }
    // The server's count of pending requests.
    qint64 total() const { return total_; }

    // The first page with `reset`, else the next one. A reset is a no-op
    // while another runs, "Load more" while any load runs; a reset started
    // while "Load more" waits wins over its answer. Never throws.
    QCoro::Task<void> loadPage(bool reset = true);
    // One review at a time for the page: another asked meanwhile answers ok
    // false at once and sends nothing. A success drops the request from the
    // list and counts one less; the list is not reloaded (the server's event
    // does that). Never throw.
    QCoro::Task<JoinRequestReviewResult> approve(GroupJoinRequest request, QString language);
    QCoro::Task<JoinRequestReviewResult> reject(GroupJoinRequest request, QString language);

    // Cuts both subscriptions; a request under way lands nowhere.
    void dispose() override;

private:
    static QCoro::Task<void> runLoad(std::shared_ptr<GroupJoinRequestsViewModel> keep, GroupJoinRequestsViewModel* self,
                                     bool reset);
    static QCoro::Task<JoinRequestReviewResult> runReview(std::shared_ptr<GroupJoinRequestsViewModel> keep,
                                                          GroupJoinRequestsViewModel* self, GroupJoinRequest request,
                                                          bool approve, QString language);
    void onJoinRequestEvent(const QJsonObject& payload);
    std::shared_ptr<GroupJoinRequestsViewModel> keepAlive();

    std::shared_ptr<GroupRepository> groups_;
    std::shared_ptr<ChatRepository> chats_;
    QString groupId_;
    QMetaObject::Connection requestSubscription_;
    QMetaObject::Connection updateSubscription_;

    int generation_ = 0;
    bool disposed_ = false;
    bool loading_ = false;
    bool loadingMore_ = false;
    bool loadFailed_ = false;
    std::optional<ApiError> error_;
    std::optional<QString> nextCursor_;
    std::optional<QString> reviewingId_;
    QList<GroupJoinRequest> items_;
    qint64 total_ = 0;
};

}  // namespace quillo
