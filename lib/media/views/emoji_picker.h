#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QListView;
class QStringListModel;

namespace quillo {

class SearchField;

// The composer's emoji chooser: a search field ("Search emoji" / "搜索表情")
// over a scrolling grid of 8 square columns of the built-in table, filtered
// by keyword as the user types. A tap reports the emoji.
class EmojiPicker : public QWidget {
    Q_OBJECT
public:
    explicit EmojiPicker(std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);

    SearchField* searchField() const { return search_; }
    QListView* grid() const { return grid_; }
    QStringList shownEmoji() const;
    static constexpr int kColumns = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setQuery(const QString& query);
    void updateCellSize();
    std::function<void(const QString&)> onSelected_;
    SearchField* search_;
    QListView* grid_;
    QStringListModel* model_;
};

}  // namespace quillo
