#pragma once

#include "lib/groups/group_member_route_args.h"
#include "lib/groups/views/group_member_actions.h"
#include "lib/groups/views/group_members_list.h"

#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QAbstractButton;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class GroupDetailViewModel;
class SearchField;

// The members page of a group ("Members" / "成员"): the search field, the
// admins (owner first) and the members of the loaded pages in one painted
// list, paging near the end, pull to refresh, the actions the signed-in
// user's role allows on each member, and the add-members flow. It borrows the
// group's view model and never disposes it. Route "/group-members" with the
// view model as its extra. Log tag "[GroupMembersScreen]".
class GroupMembersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPagingDistance = 200;

    explicit GroupMembersScreen(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr);
    ~GroupMembersScreen() override;

    const std::shared_ptr<GroupDetailViewModel>& detail() const { return detail_; }
    GroupMembersListView* list() const { return list_; }
    SearchField* searchField() const { return search_; }
    QAbstractButton* addButton() const { return add_; }
    ActivitySpinner* firstPageSpinner() const { return spinner_; }
    AppBackButton* page() const { return page_; }

    // The actions offered for a member (tests).
    QList<MemberAction> actionsFor(const GroupMember& member) const;
    // The add-members flow of the top bar's button.
    QCoro::Task<void> addMembersFlow();
    // Pull to refresh: the first page again.
    QCoro::Task<void> refreshMembers();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void maybeLoadMore();
    void openProfile(const GroupMember& member);
    QList<GroupMembersItem> itemsNow() const;

    std::shared_ptr<GroupDetailViewModel> detail_;
    AppBackButton* page_ = nullptr;
    SearchField* search_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    GroupMembersListView* list_ = nullptr;
    QAbstractButton* add_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
