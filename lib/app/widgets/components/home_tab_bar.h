#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QSvgRenderer;

namespace quillo {

class TabBadge;

// The home screen's bottom bar: Chats, Contacts and Profile. It only draws
// the tabs and reports taps; the home screen owns the selected tab and
// passes the unread count of the Chats tab.
class HomeTabBar : public QWidget {
    Q_OBJECT

public:
    using OnSelect = std::function<void(int index)>;

    HomeTabBar(int selectedIndex, OnSelect onSelect, int unreadCount, QWidget* parent = nullptr);

    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    int unreadCount() const { return unreadCount_; }
    void setUnreadCount(int count);
    void setOnSelect(OnSelect onSelect) { onSelect_ = std::move(onSelect); }

    static constexpr int kTabCount = 3;
    static constexpr int kIconSize = 22;
    static constexpr int kItemMargin = 12;
    static constexpr int kBorderGap = 5;
    static constexpr int kIconLabelGap = 4;
    static constexpr int kLabelPixelSize = 11;

    // Where item `index` and its parts lie in a bar of the current width.
    QRect itemRect(int index) const;
    QRect iconRect(int index) const;
    QRect labelRect(int index) const;
    QString label(int index) const;
    QString iconAsset(int index, bool selected) const;
    // The badge of the item, or null when it shows none.
    TabBadge* badge(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int badgeCount(int index) const;
    void placeBadge();
    int labelHeight() const;

    int selectedIndex_;
    OnSelect onSelect_;
    int unreadCount_;
    std::array<QSvgRenderer*, 6> icons_{};
    TabBadge* chatsBadge_ = nullptr;
};

}  // namespace quillo
