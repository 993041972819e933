#pragma once

#include "lib/base/completer.h"
#include "lib/models/group_conversation.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillo {

class Clock;
class PullToRefreshArea;
class SearchField;
class UsersRepository;

struct CommonGroupsServices {
    // The located repository when none.
    std::shared_ptr<UsersRepository> users;
    // The fill's waits; the process clock when none.
    Clock* clock = nullptr;
};

// One group of the common groups list, 67 high: the avatar (the group's
// picture, else and meanwhile a gradient tile with the people symbol, the
// gradient by `colorIndex` modulo 3), the name over "n people" / "n 人", the
// mute symbol when muted and a chevron. A click opens the group.
class CommonGroupRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 67;
    static constexpr int kAvatarSize = 44;

    CommonGroupRow(GroupConversation group, int colorIndex, QWidget* parent = nullptr);

    const GroupConversation& group() const { return group_; }
    int colorIndex() const { return colorIndex_; }
    QString memberLine() const;
    // The two colours of a tile's diagonal gradient.
    static std::pair<QColor, QColor> gradientOf(int colorIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GroupConversation group_;
    int colorIndex_;
};

// The groups the signed-in user shares with another user, pushed as a plain
// page (or on "/common-groups" with the user): a search field that filters
// the loaded groups by name, the count line, the list with paging as it
// scrolls and pull-to-refresh, the empty states and "Retry". A tap pushes
// the group's chat. Results that arrive after the page is gone are dropped,
// and so is a further page that answers after a newer reload.
class CommonGroupsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFillWait{40};
    // A scroll this close to the end loads the next page.
    static constexpr int kLoadMoreDistance = 200;

    // Reloads at once.
    explicit CommonGroupsScreen(QString userId, CommonGroupsServices services = {}, QWidget* parent = nullptr);
    ~CommonGroupsScreen() override;

    // The first page, replacing the list; then, with a query typed and more
    // pages, the search fill.
    QCoro::Task<void> reload();
    // The next page; false when none ran (also while the first page loads),
    // it failed or its answer was dropped.
    QCoro::Task<bool> loadMore();
    // Every remaining page, one after the other, while a query is typed.
    QCoro::Task<void> fillForSearch();
    // What a change of the search field does.
    void setQuery(const QString& text);

    const QString& userId() const { return userId_; }
    const QList<GroupConversation>& items() const { return items_; }
    // The positions in items() of the groups shown.
    QList<qsizetype> shownPositions() const;
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    qint64 total() const { return total_; }
    const QString& query() const { return query_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool hasMore() const { return hasMore_; }
    bool error() const { return error_; }
    bool searchFillRunning() const { return searchFillRunning_; }

    SearchField* searchField() const { return search_; }
    PullToRefreshArea* listArea() const { return listArea_; }
    QList<CommonGroupRow*> rows() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void rebuildList();
    void retranslate();
    void restyle();
    void onScrolled();
    void openGroup(const GroupConversation& group);

    QString userId_;
    CommonGroupsServices services_;
    QList<GroupConversation> items_;
    std::optional<QString> nextCursor_;
    qint64 total_ = 0;
    QString query_;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    bool error_ = false;
    bool searchFillRunning_ = false;
    // Raised by every reload: a further page of an older one is dropped.
    int generation_ = 0;
    // The fill's current 40 ms wait, ended early when the page goes.
    std::optional<Completer<void>> fillWait_;

    QAbstractButton* back_;
    QLabel* title_;
    SearchField* search_;
    QLabel* countLine_;
    QStackedWidget* body_;
    QWidget* spinnerPage_;
    QWidget* retryPage_;
    QPushButton* retry_;
    QWidget* emptyPage_;
    QLabel* emptyTitle_;
    QLabel* emptyMessage_;
    PullToRefreshArea* listArea_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
