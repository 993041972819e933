#pragma once

#include "lib/app/notifications/chat_route_args.h"
#include "lib/contacts/views/friend_requests_preview.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/screens/home/home_shell_page.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quillo {

class AnimationController;
class ConversationListModel;
class ConversationListView;
class ConversationRowModel;
class ConversationTile;
class ErrorStateView;
class FriendRequestsPreview;
class GroupDetailViewModel;
class MeetingInvitationJoin;
class SearchField;

// The "+" menu's one entry.
enum class AddMenuOption { createGroup };
QString toString(AddMenuOption option);

// One filter chip: the accent colour with a tinted background and bold text
// when selected, grey otherwise.
class ChatFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    ChatFilterChip(ChatFilter filter, QWidget* parent = nullptr);
    ChatFilter filter() const { return filter_; }
    bool isSelectedChip() const { return selected_; }
    void setSelectedChip(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatFilter filter_;
    bool selected_ = false;
};

// The header of the chats tab: the search entry, the add-friend button and
// the "+" menu, above the filter chips, which collapse while the list scrolls.
class ChatListHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChipsHeight = 42;
    static constexpr int kCollapseMs = 220;
    static constexpr int kFadeMs = 150;

    explicit ChatListHeader(QWidget* parent = nullptr);

    SearchField* searchField() const { return search_; }
    QToolButton* addFriendButton() const { return addFriend_; }
    QToolButton* plusButton() const { return plus_; }
    ChatFilterChip* chip(ChatFilter filter) const;
    QWidget* chipsRow() const { return chipsRow_; }
    int chipsHeight() const;
    double chipsOpacity() const;
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void setSelectedFilter(ChatFilter filter);
    void setUnreadConversationCount(int count);
    // The "+" menu's entry as it would be chosen.
    void chooseAddMenuOption(AddMenuOption option);

signals:
    void searchTapped();
    void addFriendTapped();
    void addMenuChosen(AddMenuOption option);
    void filterTapped(ChatFilter filter);

private:
    void retranslate();
    void applyAnimation();

    SearchField* search_;
    QToolButton* addFriend_;
    QToolButton* plus_;
    QWidget* chipsRow_;
    QGraphicsOpacityEffect* chipsFade_;
    QList<ChatFilterChip*> chips_;
    int unreadCount_ = 0;
    bool expanded_ = true;
    AnimationController* heightAnimation_;
    AnimationController* fadeAnimation_;
    double heightFrom_ = 1.0;
    double heightTo_ = 1.0;
    double fadeFrom_ = 1.0;
    double fadeTo_ = 1.0;
};

// The home screen of a signed-in user at "/chats", "/contacts" and
// "/profile": the home frame with its tab bar, whose chats tab is the
// conversation list (header, friend request, rows, states). It owns one
// ChatListViewModel from the locator for its whole life and hands the rows,
// their menu and the chat routes their callbacks. Log tag "[ChatListScreen]".
class ChatListScreen : public HomeShellPage {
    Q_OBJECT
public:
    enum class ListState { Skeleton, Content, Empty, Error };
    static constexpr int kPagingDistance = 200;
    static constexpr int kCollapseOffset = 82;

    explicit ChatListScreen(int initialTab, QWidget* parent = nullptr);
    ~ChatListScreen() override;

    ChatListViewModel* viewModel() const { return viewModel_.get(); }
    ConversationRowModel* rowModel() const { return rowModel_; }
    ConversationListModel* listItems() const { return items_; }
    ConversationListView* listView() const { return list_; }
    ConversationTile* tile() const { return tile_; }
    ChatListHeader* header() const { return header_; }
    FriendRequestsPreview* requestPreview() const { return requestPreview_; }
    ChatFilter selectedFilter() const { return selectedFilter_; }
    bool headerExpanded() const;
    ListState listState() const { return listState_; }
    QString emptyText() const;
    QPushButton* emptyButton() const { return emptyButton_; }
    ErrorStateView* refreshArea() const;
    int rebuildCount() const { return rebuilds_; }
    const QList<DirectConversation>& shownDirectRows() const { return shownDirect_; }
    const QList<GroupConversation>& shownGroupRows() const { return shownGroups_; }
    // The meeting invitation's banner and join.
    MeetingInvitationJoin* invitationJoin() const { return invitationJoin_; }

    // The chips: nothing when the filter is selected already.
    void selectFilter(ChatFilter filter);
    void reloadCurrentFilter();

    QCoro::Task<void> refreshWithToast();
    // Awaits the action; a value that is not true shows the action error's
    // text (or the fallback) while the screen is shown.
    QCoro::Task<void> showActionErrorToast(QCoro::Task<bool> action);
    QCoro::Task<void> openConversation(QString conversationId, QString route, QVariant extra);
    QCoro::Task<void> createGroupFromMenu();
    QCoro::Task<bool> deleteGroupWithTransfer(GroupConversation group);
    QCoro::Task<bool> offerOwnershipTransfer(GroupConversation group);

    // What the rows open with.
    DirectChatRouteArgs directRouteArgs(const DirectConversation& row) const;
    GroupChatRouteArgs groupRouteArgs(const GroupConversation& group) const;

    // The row's menu, as its secondary gesture opens it.
    void openRowMenu(int row);
    void openRow(int row);
    void acceptCallOfRow(int row);

private:
    void onViewModelChanged();
    void rebuild();
    void updateRequest();
    void onScroll(int value);
    QWidget* buildChatsTab();
    void startDetachedTask(QCoro::Task<void> task, const QString& what);

    static QCoro::Task<void> runActionWithToast(QPointer<ChatListScreen> self, QCoro::Task<bool> action);
    static QCoro::Task<void> runRefreshWithToast(QPointer<ChatListScreen> self);
    static QCoro::Task<void> runOpen(QPointer<ChatListScreen> self, QString conversationId, QString route,
                                     QVariant extra);
    static QCoro::Task<void> runCreateGroup(QPointer<ChatListScreen> self);
    static QCoro::Task<bool> runDeleteGroup(QPointer<ChatListScreen> self, GroupConversation group);
    static QCoro::Task<bool> runOfferTransfer(QPointer<ChatListScreen> self, GroupConversation group);
    static QCoro::Task<bool> acceptCall(QPointer<ChatListScreen> self, DirectConversation row);

    std::shared_ptr<ChatListViewModel> viewModel_;
    QMetaObject::Connection changedConnection_;
    QMetaObject::Connection declinedConnection_;
    ChatFilter selectedFilter_ = ChatFilter::all;
    QList<DirectConversation> shownDirect_;
    QList<GroupConversation> shownGroups_;
    QList<FriendRequestEntry> shownRequests_;
    MeetingInvitationJoin* invitationJoin_ = nullptr;

    ChatListHeader* header_ = nullptr;
    QStackedWidget* states_ = nullptr;
    ErrorStateView* skeletonArea_ = nullptr;
    ErrorStateView* listArea_ = nullptr;
    ErrorStateView* emptyArea_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QPushButton* emptyButton_ = nullptr;
    ConversationRowModel* rowModel_ = nullptr;
    ConversationListModel* items_ = nullptr;
    ConversationTile* tile_ = nullptr;
    ConversationListView* list_ = nullptr;
    QPointer<FriendRequestsPreview> requestPreview_;
    QString requestPreviewId_;
    ListState listState_ = ListState::Skeleton;
    int lastScrollValue_ = 0;
    int rebuilds_ = 0;
    qint64 shownTotalUnread_ = -1;
};

}  // namespace quillo
