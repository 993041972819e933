#pragma once

#include "lib/contacts/friends_picker_view_model.h"
#include "lib/groups/views/new_group_args.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class FriendPickArea;
class SearchField;

// "New group" / "新建群组": the signed-in user's friends, searchable and
// ticked one by one, with the strip of the chosen ones. "Continue" opens the
// group's info page with them and closes with the group it made; opened to
// edit the members ("Done"), it closes with the new choice. The chosen
// contacts are always the loaded friends whose ids are selected, in list
// order: a preselected id whose page has not loaded counts nowhere.
// Route "/new-group" with NewGroupArgs as its optional extra. Log tag
// "[NewGroupScreen]".
class NewGroupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPagingDistance = 200;
    static constexpr int kStripAvatarSize = 52;

    // `picker`: the located one when null.
    explicit NewGroupScreen(NewGroupArgs args = {}, std::shared_ptr<FriendsPickerViewModel> picker = nullptr,
                            QWidget* parent = nullptr);
    ~NewGroupScreen() override;

    const NewGroupArgs& args() const { return args_; }
    const std::shared_ptr<FriendsPickerViewModel>& picker() const { return picker_; }
    // The friends the query shows, and the chosen contacts.
    QList<UserSummary> shownContacts() const;
    QList<UserSummary> selectedContacts() const;

    enum class Area { Loading, List, Message, Error };
    Area area() const;

    QLabel* countLabel() const { return count_; }
    SearchField* searchField() const { return search_; }
    QWidget* strip() const { return strip_; }
    // The strip's remove badges, in the strip's order.
    QList<QAbstractButton*> stripBadges() const { return stripBadges_; }
    QLabel* message() const;
    QLabel* errorText() const;
    QAbstractButton* retryButton() const;
    QAbstractButton* bottomButton() const { return bottom_; }
    QScrollArea* scrollArea() const;
    QList<QAbstractButton*> rows() const;
    AppBackButton* frame() const { return frame_; }

    // The bottom button.
    void confirm();
    void refresh();

private:
    void rebuild();
    void rebuildStrip(const QList<UserSummary>& chosen);
    void maybeLoadMore();
    static QCoro::Task<void> runContinue(QPointer<NewGroupScreen> self, QList<UserSummary> chosen);

    NewGroupArgs args_;
    std::shared_ptr<FriendsPickerViewModel> picker_;
    AppBackButton* frame_ = nullptr;
    QLabel* count_ = nullptr;
    SearchField* search_ = nullptr;
    QScrollArea* stripScroll_ = nullptr;
    QWidget* strip_ = nullptr;
    QHBoxLayout* stripLayout_ = nullptr;
    QList<QAbstractButton*> stripBadges_;
    QLabel* sectionTitle_ = nullptr;
    std::unique_ptr<FriendPickArea> list_;
    QAbstractButton* bottom_ = nullptr;
    bool continuing_ = false;
};

}  // namespace quillo
