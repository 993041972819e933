#pragma once

#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/groups/group_join_requests_args.h"
#include "lib/groups/views/group_join_request_row.h"
#include "lib/models/group_join_request.h"

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QScrollArea;
class QStackedWidget;

namespace quillo {

class AppLocalizations;
class AppBackButton;
class ChatRepository;
class GroupDetailViewModel;
class GroupJoinRequestsViewModel;
class GroupRepository;

// The notice of a locked group: a lock and "Join requests can't be approved
// while this group is locked." on a blue-tinted ground.
class JoinRequestsLockedNotice : public QWidget {
    Q_OBJECT
public:
    explicit JoinRequestsLockedNotice(QWidget* parent = nullptr);
    QString text() const { return label_->text(); }
    static QString textOf(const AppLocalizations& texts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
};

// No pending requests: an inbox and "No pending join requests".
class JoinRequestsEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit JoinRequestsEmptyView(QWidget* parent = nullptr);
    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
};

// A first page that failed with nothing to show: the error's text and Retry.
class JoinRequestsErrorView : public QWidget {
    Q_OBJECT
public:
    explicit JoinRequestsErrorView(QString message, QWidget* parent = nullptr);
    QString text() const { return label_->text(); }
    QAbstractButton* retryButton() const { return retry_; }

private:
    QLabel* label_ = nullptr;
    QAbstractButton* retry_ = nullptr;
};

// "Join requests" / "入群申请": the pending requests of one group, page by
// page, with Reject and Approve, reloaded live by the group's join-request
// events; Approve is refused while the group is locked. It follows the
// group's view model for the name and the lock (never disposing it) and its
// own view model, which it disposes when it closes. Route
// "/group-join-requests" with GroupJoinRequestsArgs; it closes with no value.
// Log tag "[GroupJoinRequestsScreen]".
class GroupJoinRequestsScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Error, List };

    // Null repositories are looked up in the service locator.
    GroupJoinRequestsScreen(GroupConversation group, std::shared_ptr<GroupDetailViewModel> detail,
                            std::shared_ptr<GroupRepository> groups = nullptr,
                            std::shared_ptr<ChatRepository> chats = nullptr, QWidget* parent = nullptr);
    ~GroupJoinRequestsScreen() override;

    const std::shared_ptr<GroupJoinRequestsViewModel>& viewModel() const { return viewModel_; }
    State state() const { return state_; }
    AppBackButton* page() const { return page_; }
    // The parts now shown; null when the state does not show them.
    ActivitySpinner* spinner() const { return spinner_; }
    JoinRequestsErrorView* errorView() const { return errorView_; }
    QLabel* heading() const { return heading_; }
    JoinRequestsLockedNotice* lockedNotice() const { return lockedNotice_; }
    GroupJoinRequestList* list() const { return list_; }
    JoinRequestsEmptyView* emptyView() const { return emptyView_; }
    QAbstractButton* loadMoreButton() const { return loadMore_; }
    ActivitySpinner* loadMoreSpinner() const { return loadMoreSpinner_; }
    QList<GroupJoinRequestRow*> rows() const;

    // The group record the page reads now: the view model's, else the given one.
    GroupConversation currentGroup() const;
    bool isLocked() const;
    // Approve or Reject of one row; toasts the outcome while the page is shown.
    QCoro::Task<void> review(GroupJoinRequest request, bool approve);

private:
    void rebuild();
    QWidget* buildList();

    GroupConversation group_;
    std::shared_ptr<GroupDetailViewModel> detail_;
    std::shared_ptr<GroupJoinRequestsViewModel> viewModel_;
    State state_ = State::Loading;
    AppBackButton* page_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QPointer<JoinRequestsErrorView> errorView_;
    QPointer<QLabel> heading_;
    QPointer<JoinRequestsLockedNotice> lockedNotice_;
    QPointer<GroupJoinRequestList> list_;
    QPointer<JoinRequestsEmptyView> emptyView_;
    QPointer<QAbstractButton> loadMore_;
    QPointer<ActivitySpinner> loadMoreSpinner_;
};

}  // namespace quillo
