#pragma once

#include "lib/base/clock.h"
#include "lib/contacts/contact_sections.h"
#include "lib/contacts/contacts_view_model.h"
#include "lib/contacts/views/friend_requests_preview.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quillo {

class AnimationController;
class ContactsIndexColumn;
class ContactsListModel;
class ContactsTile;
class PermissionService;
class SearchField;
class UsersRepository;

// What the tab opens beside routes; the real pages when empty.
struct ContactsTabServices {
    std::shared_ptr<ContactsViewModel> viewModel;    // the locator's factory when null
    std::shared_ptr<PermissionService> permissions;  // the locator's when null
    std::shared_ptr<UsersRepository> users;          // for Report; the locator's when null
    std::function<QWidget*()> addFriendPage;
    std::function<QWidget*()> friendRequestsPage;
};

// The second home tab: the header with the add-friend button, the search
// field and the two tiles, then one painted list of the first incoming
// request, the customer-service contacts and the friends in letter sections,
// with the A–Z and "#" index over its right edge. Log tag "[ContactsTab]".
class ContactsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIndexScrollMs = 200;
    static constexpr int kPagingDistance = 200;
    static constexpr int kPullDistance = 64;
    // A left press held this long on a row opens its menu at the press point.
    static constexpr std::chrono::milliseconds kLongPress{500};

    explicit ContactsTab(ContactsTabServices services = {}, QWidget* parent = nullptr);
    ~ContactsTab() override;

    const std::shared_ptr<ContactsViewModel>& viewModel() const { return viewModel_; }
    ContactsListModel* listModel() const { return model_; }
    QListView* list() const { return list_; }
    ContactsIndexColumn* indexColumn() const { return index_; }
    SearchField* searchField() const { return search_; }
    QToolButton* addFriendButton() const { return addFriend_; }
    ContactsTile* requestsTile() const { return requestsTile_; }
    ContactsTile* groupsTile() const { return groupsTile_; }
    FriendRequestsPreview* preview() const { return preview_; }
    // The preview's side margins: the tiles' 16 px, and at the right the
    // room that the rows leave for the index while it shows.
    static constexpr int kSideMargin = 16;
    QStackedWidget* states() const { return states_; }
    QWidget* skeleton() const { return skeleton_; }
    QPushButton* retryOnly() const { return retryOnly_; }
    QPushButton* retryUnderList() const { return retryUnder_; }
    // How many times the sections were derived anew (a presence change does not).
    int derivations() const { return derivations_; }
    // Whether the first show started the first load.
    bool started() const { return started_; }
    // The loads the tab itself ran that have ended.
    int loadsFinished() const { return loadsFinished_; }

    // The row actions, as the list and the menu run them.
    void openChat(const UserSummary& user);
    QCoro::Task<void> openRowMenu(UserSummary user, QPoint globalPosition);
    void openProfile(const UserSummary& user);
    QCoro::Task<void> confirmBlock(UserSummary user);
    QCoro::Task<void> confirmDelete(UserSummary user);
    QCoro::Task<void> startCall(UserSummary user, QString callType);
    // Scrolls the section's header into view in 200 ms; false without it.
    bool scrollToSection(const QString& key);
    QCoro::Task<void> openAddFriend();
    QCoro::Task<void> openFriendRequests();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshList();
    void retranslate();
    void restyle();
    void placeIndex();
    void pullToRefresh(QEvent* event);
    bool longPress(QEvent* event);
    void onScrolled();
    QCoro::Task<void> answerRequest(FriendRequestEntry entry, bool accept);
    QCoro::Task<void> pushPlainPage(QWidget* page);
    QCoro::Task<void> runLoad();
    void toastActionFailure();

    std::shared_ptr<ContactsViewModel> viewModel_;
    std::shared_ptr<PermissionService> permissions_;
    ContactsTabServices services_;
    int derivations_ = 0;
    bool started_ = false;
    int loadsFinished_ = 0;
    std::optional<qreal> pressY_;
    std::unique_ptr<ClockTimer> pressTimer_;
    QPoint pressPoint_;
    bool longPressed_ = false;
    QColor titleColor_;

    QLabel* title_;
    QToolButton* addFriend_;
    SearchField* search_;
    ContactsTile* requestsTile_;
    ContactsTile* groupsTile_;
    QStackedWidget* states_;
    QWidget* skeleton_;
    QWidget* retryPage_;
    QPushButton* retryOnly_;
    QWidget* listPage_;
    QListView* list_;
    ContactsListModel* model_;
    ContactsIndexColumn* index_;
    QPushButton* retryUnder_;
    QPointer<FriendRequestsPreview> preview_;
    AnimationController* scrollAnimation_;
    int scrollFrom_ = 0;
    int scrollTo_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A header tile: icon, title, subtitle, the count badge and a chevron. Tiles
// stacked into one card round only the card's outer corners, and the upper
// one draws the divider between them.
class ContactsTile : public QWidget {
    Q_OBJECT
public:
    ContactsTile(QString icon, QWidget* parent = nullptr);
    void setTexts(QString title, QString subtitle, QString badge);
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QString& badge() const { return badge_; }
    static constexpr int kHeight = 60;
    QSize sizeHint() const override;
    // Where the tile sits in its card: the corners it rounds and whether a
    // divider runs under its texts.
    void setCardPlace(bool roundTop, bool roundBottom, bool dividerBelow);
    bool hasDividerBelow() const { return dividerBelow_; }
    // The divider's row, from the texts' left edge to the tile's right.
    QRect dividerRect() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString icon_;
    QString title_;
    QString subtitle_;
    QString badge_;
    bool roundTop_ = true;
    bool roundBottom_ = true;
    bool dividerBelow_ = false;
};

// The 27 entries "A" to "Z" and "#" at the list's right edge; an entry is
// active only when a section of exactly that key exists.
class ContactsIndexColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 22;
    static constexpr int kEntryHeight = 16;

    explicit ContactsIndexColumn(QWidget* parent = nullptr);
    void setActiveKeys(QStringList keys);
    bool isActive(const QString& entry) const { return active_.contains(entry); }
    QRect entryRect(const QString& entry) const;
    QSize sizeHint() const override;

signals:
    void entryTapped(const QString& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList active_;
};

}  // namespace quillo
