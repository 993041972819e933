#pragma once

#include "lib/contacts/friends_picker_view_model.h"
#include "lib/models/group_conversation.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class FriendPickArea;
class GroupRepository;
class SearchField;

// "Add member" / "添加成员": the signed-in user's friends who are not yet in
// the group, searchable by name and ticked one by one; the bottom button
// closes the page with the chosen friends the current search shows. The
// friends pages and the ids of every current member load side by side; the
// list waits for both, and a failure of either shows the error with Retry.
// Route "/group-add-members" with AddMembersArgs as its extra; it closes with
// ChosenMembers, or with nothing when left. Log tag "[AddMembersPage]".
class AddMembersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPagingDistance = 200;

    // `picker` and `groups`: the located ones when null.
    AddMembersPage(GroupConversation group, std::shared_ptr<FriendsPickerViewModel> picker = nullptr,
                   std::shared_ptr<GroupRepository> groups = nullptr, QWidget* parent = nullptr);
    ~AddMembersPage() override;

    // The derived lists of the moment: the friends who are not members (and
    // match the trimmed, lower-cased query), and the selected among them.
    QList<UserSummary> candidates() const;
    QList<UserSummary> chosen() const;

    const std::shared_ptr<FriendsPickerViewModel>& picker() const { return state_->picker; }
    const AddMembersState& state() const { return *state_; }

    SearchField* searchField() const { return search_; }
    QLabel* subtitle() const { return subtitle_; }
    QStackedWidget* listArea() const;
    ActivitySpinner* spinner() const;
    QLabel* message() const;
    QLabel* errorText() const;
    QAbstractButton* retryButton() const;
    QPushButton* addButton() const { return add_; }
    QWidget* chipsRow() const { return chips_; }
    QScrollArea* scrollArea() const;
    // The candidate rows now shown, in order.
    QList<QAbstractButton*> rows() const;

    // Which part the list area shows.
    enum class Area { Loading, List, Message, Error };
    Area area() const;

    // Closes with the chosen friends (the bottom button).
    void confirm();
    void retry();

signals:
    void finished(const QList<UserSummary>& chosen);

private:
    void rebuild();
    void maybeLoadMore();

    GroupConversation group_;
    std::shared_ptr<AddMembersState> state_;
    std::shared_ptr<GroupRepository> groups_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    AppBackButton* page_ = nullptr;
    QLabel* subtitle_ = nullptr;
    SearchField* search_ = nullptr;
    QWidget* chips_ = nullptr;
    std::unique_ptr<FriendPickArea> list_;
    QPushButton* add_ = nullptr;
};

}  // namespace quillo
