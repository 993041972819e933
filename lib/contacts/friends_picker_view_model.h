#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/user_summary.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class FriendsRepository;
class GroupRepository;

// The friends list of the group screens that pick people (a group's
// add-members screen, a new group's member selection): the signed-in user's
// friends page by page (50 a page), the screen's search text and the picked
// user ids. Each of the two loads runs once at a time, and a next page waits
// for no first page: a first page that starts while a next page loads lets
// that page append to whatever list is current when it answers. Next pages
// are appended as they come, without looking for ids already listed. Nothing
// throws to the screen; after dispose, loads still finish and change the
// state but notify nobody.
class FriendsPickerViewModel : public ViewModelBase {
    Q_OBJECT
public:
    explicit FriendsPickerViewModel(std::shared_ptr<FriendsRepository> friends);
    ~FriendsPickerViewModel() override;

    // Replaces the friends with the first page; a failure sets loadError and
    // keeps the friends and the cursor.
    QCoro::Task<void> loadFirstPage();
    // The page after nextCursor, appended; nothing without a cursor or while
    // either load runs. A failure keeps the friends and the cursor, so the
    // next call asks for the same page.
    QCoro::Task<void> loadNextPage();

    // The screen's search text, as typed.
    void setQuery(const QString& text);
    void toggleSelected(const QString& userId);
    // The new group's preselection.
    void setSelection(QSet<QString> userIds);
    bool isSelected(const QString& userId) const { return selection_.contains(userId); }

    const QList<UserSummary>& friends() const { return friends_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool loadError() const { return loadError_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<ApiError>& apiError() const { return apiError_; }
    const QString& query() const { return query_; }
    const QSet<QString>& selection() const { return selection_; }

private:
    std::shared_ptr<FriendsRepository> friends_repository_;
    QList<UserSummary> friends_;
    std::optional<QString> nextCursor_;
    bool loading_ = false;
    bool loadError_ = false;
    bool loadingMore_ = false;
    std::optional<ApiError> apiError_;
    QString query_;
    QSet<QString> selection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Every remaining page, one after the other, while the trimmed query is not
// empty: stops when a page brings no new cursor (the last page, a failure,
// or a next page of another caller still running), when a first page loads,
// and once the view model is disposed.
QCoro::Task<void> loadRemainingFriendPages(std::shared_ptr<FriendsPickerViewModel> picker);

// The search field of a picker screen changed: the text becomes the query
// and, unless it is blank, every remaining page loads (not awaited).
void onFriendsPickerSearchChanged(const std::shared_ptr<FriendsPickerViewModel>& picker, const QString& text);

// What a group's add-members screen keeps beside its picker: the ids of the
// group's current members, loaded side by side with the first friends page.
struct AddMembersState {
    QString groupId;
    std::shared_ptr<FriendsPickerViewModel> picker;
    QSet<QString> existingMemberIds;
    bool membersLoading = true;
    bool membersError = false;
    std::optional<ApiError> membersApiError;
};

// The screen the loads report to.
struct AddMembersHost {
    // Whether the screen is still shown; asked after every wait, also once
    // the screen is gone.
    std::function<bool()> isShown;
    std::function<void()> rebuild;
    // The located group repository when none.
    std::shared_ptr<GroupRepository> groups;
};

// The add-members screen's start, and its retry: the first friends page and
// the member ids start side by side, neither awaited. The member ids land in
// the state (with a rebuild) only while the screen is shown; a failure sets
// the error flag and its ApiError. The members-loading flag is set again
// while a retry loads.
void startAddMembersLoads(std::shared_ptr<AddMembersState> state, AddMembersHost host);

}  // namespace quillo
