#pragma once

#include "lib/groups/my_groups_view_model.h"
#include "lib/groups/views/card_list_view.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class PaintedPicture;

// One line of the "My groups" list: a section title, a group row, the gap
// between the sections, the small spinner while a next page loads, or
// "No results found".
struct MyGroupsItem {
    enum class Kind { Header, Group, Gap, LoadingMore, NoResults };

    Kind kind = Kind::Group;
    // Tells lines apart across updates: the section, or the section and the
    // group's id (a group that changes section is another line).
    QString key;
    QString text;
    MyGroupRow row;
    // The row's place in its section and whether that is "Created by me".
    int index = 0;
    bool inCreatedSection = false;
    std::function<void()> onTap;

    // What it shows, the tap aside.
    bool sameLook(const MyGroupsItem& other) const;
};

// The lines of the list. An update removes the lines whose keys went,
// inserts the new ones in place and changes those whose look changed: a page
// appended inserts its rows, a search removes or inserts rows; never a reset.
class MyGroupsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setItems(QList<MyGroupsItem> items);
    const QList<MyGroupsItem>& items() const { return items_; }
    const MyGroupsItem* itemAt(int row) const;
    // What the last update told the view (tests).
    int lastInserted() const { return lastInserted_; }
    int lastRemoved() const { return lastRemoved_; }

private:
    QList<MyGroupsItem> items_;
    int lastInserted_ = 0;
    int lastRemoved_ = 0;
};

// The one list view of the page: it paints the lines (the group rows as
// ContactsGroupRow), turns the spinner, reports taps and the pull at the top
// (a drag down or the wheel turned up there), and scrolls by pixels.
class MyGroupsListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kPullDistance = 64;
    static constexpr int kMargin = 16;

    explicit MyGroupsListView(QWidget* parent = nullptr);
    ~MyGroupsListView() override;

    MyGroupsListModel* groupsModel() const { return model_; }
    QRect rowRect(int row) const { return visualRect(model_->index(row)); }
    // What a click at `point` (viewport coordinates) does; tests call it too.
    void activateAt(const QPoint& point);

signals:
    void refreshRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Delegate;
    QPixmap pictureOf(const GroupConversation& group) const;

    MyGroupsListModel* model_;
    // The groups' pictures by URL, loaded on first paint.
    mutable QHash<QString, std::shared_ptr<PaintedPicture>> pictures_;
    ListLineSpinners spinners_;
    std::optional<QPoint> pressPoint_;
    bool pulled_ = false;
    int wheelUp_ = 0;
};

}  // namespace quillo
