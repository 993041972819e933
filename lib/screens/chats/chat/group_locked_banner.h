#pragma once

#include <QColor>
#include <QWidget>

namespace quillo {

// In place of the group chat's composer while the group is locked: the lock
// and "This group was locked by the administrator" in a light (dark) blue box
// under a divider in the colour the group chat gives.
class GroupLockedBanner : public QWidget {
    Q_OBJECT

public:
    explicit GroupLockedBanner(QColor dividerColor, QWidget* parent = nullptr);

    void setDividerColor(QColor color);
    QColor dividerColor() const { return divider_; }
    QString text() const;
    // The inner box's fill in the shown theme.
    QColor boxColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor divider_;
};

}  // namespace quillo
