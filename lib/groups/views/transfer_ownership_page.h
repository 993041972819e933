#pragma once

#include "lib/groups/views/group_members_list.h"

#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class GroupDetailViewModel;
class SearchField;

// The owner hands the group to another member ("Transfer ownership" /
// "转让群主"): the search field, the admins (owner first) and the loaded
// members as radio rows, and the Confirm button, which is the only
// confirmation. The owner's row and my own cannot be chosen. Closes with true
// after the transfer; the back button closes it with nothing. It borrows the
// group's view model. Route "/group-transfer-ownership" with
// GroupTransferOwnershipArgs. Log tag "[TransferOwnershipPage]".
class TransferOwnershipPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kConfirmHeight = 52;

    explicit TransferOwnershipPage(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr);
    ~TransferOwnershipPage() override;

    const std::shared_ptr<GroupDetailViewModel>& detail() const { return detail_; }
    AppBackButton* page() const { return page_; }
    SearchField* searchField() const { return search_; }
    GroupMembersListView* list() const { return list_; }
    ActivitySpinner* firstPageSpinner() const { return spinner_; }
    QPushButton* confirmButton() const { return confirm_; }
    const std::optional<QString>& selectedUserId() const { return selectedId_; }
    bool isBusy() const { return busy_; }

    // The selected id belongs to a member of the record and nothing runs.
    bool canConfirm() const;
    // The Confirm button's action.
    QCoro::Task<void> confirmTransfer();
    // Pull to refresh: the first member page again.
    QCoro::Task<void> refreshMembers();

private:
    void select(const QString& userId);
    void setBusy(bool busy);
    void rebuild();
    QList<GroupMembersItem> itemsNow() const;
    std::optional<GroupMember> selectedMember() const;

    std::shared_ptr<GroupDetailViewModel> detail_;
    AppBackButton* page_ = nullptr;
    SearchField* search_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    GroupMembersListView* list_ = nullptr;
    QPushButton* confirm_ = nullptr;
    ActivitySpinner* confirmSpinner_ = nullptr;
    std::optional<QString> selectedId_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
