#pragma once

#include "lib/groups/my_groups_view_model.h"
#include "lib/groups/views/my_groups_list.h"

#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillo {

class SearchField;

// "My groups" / "我的群聊", the page of the contacts tab's groups entry (route
// "/my-groups"): the back and plus buttons, the search field with its clear
// button, and the body: four placeholder cards while nothing is shown yet,
// "Retry" after a failed first load with nothing shown, the sections
// "Created by me" and "Joined by me" with their counts in one painted list
// (or "No results found"), else the empty state that offers to create a
// group. After its first frame it takes the app's language and loads; the
// list pages in near its end and pulls to refresh. A row opens its group
// chat and the page reloads when the chat closes; the create-group flow
// reloads it only when a group came back. Log tag "[MyGroupsScreen]".
class MyGroupsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Placeholders, Retry, List, Empty };

    explicit MyGroupsScreen(MyGroupsServices services = {}, QWidget* parent = nullptr);
    ~MyGroupsScreen() override;

    const std::shared_ptr<MyGroupsViewModel>& viewModel() const { return viewModel_; }
    Body body() const { return body_; }
    MyGroupsListView* list() const { return list_; }
    SearchField* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* plusButton() const { return plus_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* createButton() const { return create_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyMessage() const { return emptyMessage_; }

    // The row of the list at `row` opens its chat; what a tap does.
    void openGroup(const MyGroupRow& row);
    // The create-group flow of the plus and "Create group" buttons.
    void openCreateGroup();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void retranslate();
    void onScrolled();
    void refresh();
    QList<MyGroupsItem> itemsNow() const;

    std::shared_ptr<MyGroupsViewModel> viewModel_;
    bool started_ = false;
    Body body_ = Body::Placeholders;
    QAbstractButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QAbstractButton* plus_ = nullptr;
    SearchField* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* placeholders_ = nullptr;
    QWidget* retryPage_ = nullptr;
    QPushButton* retry_ = nullptr;
    MyGroupsListView* list_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyMessage_ = nullptr;
    QPushButton* create_ = nullptr;
    int pullDrag_ = -1;
    int pullWheel_ = 0;
};

}  // namespace quillo
