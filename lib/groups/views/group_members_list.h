#pragma once

#include "lib/groups/views/card_list_view.h"
#include "lib/groups/views/group_member_row.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class ClockTimer;
class SearchField;

// One line of the members list: a section header, a member row, the centred
// "No results found", or the small spinner while a further page loads.
struct GroupMembersItem {
    enum class Kind { Header, Member, Empty, LoadingMore };

    Kind kind = Kind::Member;
    // Tells lines apart across updates: the header's section, the member's id.
    QString key;
    QString text;
    GroupMemberRow row;
    // The first and last rows of a card, for its rounded corners.
    bool firstInCard = false;
    bool lastInCard = false;

    // What it shows, callbacks aside.
    bool sameLook(const GroupMembersItem& other) const;
};

// The member lines of a group in two cards: the owner and the admins (the
// owner first) under "Admin", then the plain members under their count; a
// card with nobody in it has no header. `fill` sets each member row's own
// part (its taps, marks and state) once its member, me mark and divider are
// set.
QList<GroupMembersItem> memberCardItems(const QList<GroupMember>& members, const std::optional<QString>& myUserId,
                                        const AppLocalizations& texts,
                                        const std::function<void(GroupMemberRow& row)>& fill);

// The lines of the members list. An update keeps every line whose key stays
// in place and tells the view only of the lines that changed, were added or
// were removed; it never resets.
class GroupMembersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setItems(QList<GroupMembersItem> items);
    const QList<GroupMembersItem>& items() const { return items_; }
    const GroupMembersItem* itemAt(int row) const;
    // Lines whose look changed in the last update (tests, the benchmark).
    int lastChangedRows() const { return lastChangedRows_; }

private:
    QList<GroupMembersItem> items_;
    int lastChangedRows_ = 0;
};

// The list view of the members screen: it paints the lines, turns the
// spinners, reports taps, the second gesture (press-and-hold or the context
// menu) on a member row, the pull at the top, and scrolls by pixels.
class GroupMembersListView : public QListView {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHoldDelay{500};
    static constexpr int kPullDistance = 64;
    static constexpr int kCardMargin = 16;

    explicit GroupMembersListView(QWidget* parent = nullptr);
    ~GroupMembersListView() override;

    GroupMembersListModel* membersModel() const { return model_; }
    // The rectangle of a line in viewport coordinates.
    QRect rowRect(int row) const { return visualRect(model_->index(row)); }
    // What a click at `point` (viewport coordinates) does; tests call it too.
    void activateAt(const QPoint& point);
    void holdAt(const QPoint& point);

signals:
    void refreshRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Delegate;

    GroupMembersListModel* model_;
    std::unique_ptr<ClockTimer> holdTimer_;
    ListLineSpinners spinners_;
    std::optional<QPoint> pressPoint_;
    bool held_ = false;
    bool pulled_ = false;
    int wheelUp_ = 0;
};

// The member search over the members list, and the spinner that stands in
// the list's place while its first page loads (the stack shows the list at
// 0, the spinner at 1). Named `<prefix>Search`, `<prefix>Stack` and
// `<prefix>Spinner`.
struct MembersListArea {
    SearchField* search = nullptr;
    QStackedWidget* stack = nullptr;
    GroupMembersListView* list = nullptr;
    ActivitySpinner* spinner = nullptr;
};

// Adds the area to `column`, a layout of `body`, the list taking the spare
// height; `onSearch` hears the search text.
MembersListArea addMembersListArea(QVBoxLayout* column, QWidget* body, const QString& prefix,
                                   const AppLocalizations& texts, std::function<void(const QString&)> onSearch);

}  // namespace quillo
