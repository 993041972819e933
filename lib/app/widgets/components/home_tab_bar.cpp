/*
 * Lays out, paints and hit-tests a bar of three equal tabs with an unread badge on the first. The
 * geometry is computed on demand from the current width: itemRect gives a tab's area, iconRect and
 * labelRect build on it, and both painting and badge placement use them. A tap is only reported
 * through the signal and the callback; the highlight moves when the owner calls setSelectedIndex.
 */
#include "lib/app/widgets/components/home_tab_bar.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/tab_badge.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace quillo {
namespace {

struct TabEntry {
    const char* zh;
    const char* en;
    const char* iconOff;
    const char* iconOn;
};

// The position here is the tab index used throughout the bar, and the unread badge is tied to
// index 0.
constexpr std::array<TabEntry, 3> kTabs{{
    {"聊天", "Chats", "assets/icons/tab_chats_off.svg", "assets/icons/tab_chats_on.svg"},
    {"联系人", "Contacts", "assets/icons/tab_contacts_off.svg", "assets/icons/tab_contacts_on.svg"},
    {"我的", "Profile", "assets/icons/tab_profile_off.svg", "assets/icons/tab_profile_on.svg"},
}};

constexpr int kBottomPadding = 6;
constexpr int kBadgeAbove = 4;
constexpr int kBadgeBeyond = 8;

QFont labelFont(bool selected)
{
    return appFont(HomeTabBar::kLabelPixelSize, selected ? QFont::Bold : QFont::DemiBold);
}

}  // namespace

HomeTabBar::HomeTabBar(int selectedIndex, OnSelect onSelect, int unreadCount, QWidget* parent)
    : QWidget(parent), selectedIndex_(selectedIndex), onSelect_(std::move(onSelect)), unreadCount_(unreadCount)
{
    setObjectName(QStringLiteral("homeTabBar"));
    // Two renderers per tab in one flat array: the unselected icon at 2i, the selected one at 2i +
    // 1. paintEvent relies on this order.
    for (size_t i = 0; i < kTabs.size(); ++i) {
        icons_[2 * i] = new QSvgRenderer(QStringLiteral(":/") + QLatin1String(kTabs[i].iconOff), this);
        icons_[2 * i + 1] = new QSvgRenderer(QStringLiteral(":/") + QLatin1String(kTabs[i].iconOn), this);
    }
    chatsBadge_ = new TabBadge(0, this);
    chatsBadge_->setObjectName(QStringLiteral("chatsTabBadge"));
    // Label texts and their font metrics may both change, so the size hint is refreshed along with
    // the paint.
    new TextsWatcher(this, [this] {
        updateGeometry();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setUnreadCount(unreadCount);
}

void HomeTabBar::setSelectedIndex(int index)
{
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    update();
}

void HomeTabBar::setUnreadCount(int count)
{
    // The order matters: the badge gets its count and visibility first, because placeBadge skips a
    // hidden badge and uses its width.
    unreadCount_ = count;
    chatsBadge_->setCount(count);
    chatsBadge_->setVisible(badgeCount(0) > 0);
    placeBadge();
}

int HomeTabBar::badgeCount(int index) const
{
    return index == 0 ? unreadCount_ : 0;
}

TabBadge* HomeTabBar::badge(int index) const
{
    return badgeCount(index) > 0 ? chatsBadge_ : nullptr;
}

QString HomeTabBar::label(int index) const
{
    // at() throws std::out_of_range for an index outside 0 to 2.
    const TabEntry& tab = kTabs.at(static_cast<size_t>(index));
    return appTextsOf(this).pick(tab.zh, tab.en);
}

QString HomeTabBar::iconAsset(int index, bool selected) const
{
    const TabEntry& tab = kTabs.at(static_cast<size_t>(index));
    return QLatin1String(selected ? tab.iconOn : tab.iconOff);
}

int HomeTabBar::labelHeight() const
{
    // Measured with the bold font for either state, so selecting a tab never shifts the layout.
    return QFontMetrics(labelFont(true)).height();
}

QSize HomeTabBar::sizeHint() const
{
    // The width comes to 3 × (24 + 22) = 138; the height is 38 plus the label height.
    return QSize(3 * (2 * kItemMargin + kIconSize),
                 1 + kBorderGap + kIconSize + kIconLabelGap + labelHeight() + kBottomPadding);
}

QSize HomeTabBar::minimumSizeHint() const
{
    return sizeHint();
}

QRect HomeTabBar::itemRect(int index) const
{
    // Equal shares of the width; the last share takes the rounding remainder.
    const int left = width() * index / kTabCount;
    // In a bar 400 px wide the edges fall at 0, 133, 266 and 400, so the shares are 133, 133 and
    // 134.
    const int right = width() * (index + 1) / kTabCount;
    const int top = 1 + kBorderGap;
    return QRect(left + kItemMargin, top, right - left - 2 * kItemMargin, height() - top - kBottomPadding);
}

QRect HomeTabBar::iconRect(int index) const
{
    const QRect item = itemRect(index);
    return QRect(item.left() + (item.width() - kIconSize) / 2, item.top(), kIconSize, kIconSize);
}

QRect HomeTabBar::labelRect(int index) const
{
    const QRect item = itemRect(index);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The icon covers rows 6
    // to 27, so the label starts at 32.
    return QRect(item.left(), iconRect(index).bottom() + 1 + kIconLabelGap, item.width(), labelHeight());
}

void HomeTabBar::placeBadge()
{
    // isVisibleTo ignores whether the bar itself is on screen yet, so the badge can be placed
    // before the first show.
    if (!chatsBadge_->isVisibleTo(this))
        return;
    // At a bar width of 360 the icon spans x 49 to 71, so the badge's right edge lands at 79 and
    // its top at 2.
    const QRect icon = iconRect(0);
    // Over the icon's top-right corner: 4 above its top, 8 beyond its right edge.
    chatsBadge_->move(icon.right() + 1 + kBadgeBeyond - chatsBadge_->width(), icon.top() - kBadgeAbove);
    chatsBadge_->raise();
}

void HomeTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first tab's centre moves with the bar's width, so the badge has to follow.
    placeBadge();
}

void HomeTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.tabBarBackground);
    painter.fillRect(QRect(0, 0, width(), 1), colors.tabBarBorder);
    for (int i = 0; i < kTabCount; ++i) {
        const bool selected = i == selectedIndex_;
        icons_[static_cast<size_t>(2 * i + (selected ? 1 : 0))]->render(&painter, QRectF(iconRect(i)));
        painter.setFont(labelFont(selected));
        painter.setPen(selected ? brandAccentColor() : colors.tabInactive);
        painter.drawText(labelRect(i), Qt::AlignHCenter | Qt::AlignTop, label(i));
    }
}

void HomeTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the bar cancels the tap. Inside it, x = 250 in a 360 px bar gives 250 × 3
    // / 360 = 2.08, so index 2; the clamp keeps the result within the tabs.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The whole share of the width belongs to its item.
    const int index =
        std::clamp(static_cast<int>(event->position().x() * kTabCount / std::max(1, width())), 0, kTabCount - 1);
    // Reported even when the tapped tab is already selected; selectedIndex_ is not changed here.
    emit tabTapped(index);
    if (onSelect_)
        onSelect_(index);
}

}  // namespace quillo
