#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;

namespace quillo {

class HomeTabBar;

// The home screen's frame at "/chats", "/contacts" and "/profile": the page
// of the selected tab above the home tab bar. The conversation list puts its
// chats tab in; a tab whose subsystem registered a page builder shows that
// page, the others show their names until their pages come.
class HomeShellPage : public QWidget {
    Q_OBJECT
public:
    explicit HomeShellPage(int selectedTab, QWidget* parent = nullptr);

    int selectedTab() const { return selectedTab_; }
    // Changes the tab only when the index differs from the selected one.
    void selectTab(int index);
    HomeTabBar* tabBar() const { return tabBar_; }
    // The Chats tab's badge: the unread total of the conversations.
    void setUnreadCount(int count);

    // Puts a tab's own page in place of the page that shows its name.
    void setTabPage(int index, QWidget* page);
    QWidget* tabPage(int index) const;

    // The tab a home route opens: 0 chats, 1 contacts, 2 profile.
    static int tabOfRoute(const QString& routeName);

    // The page a subsystem's routes give a tab (its own pages stay out of the
    // home views); every frame built later asks it once. An empty builder
    // takes it back.
    using TabPageBuilder = std::function<QWidget*()>;
    static void setTabPageBuilder(int index, TabPageBuilder builder);

private:
    void retranslate();

    int selectedTab_;
    QStackedWidget* pages_;
    QList<QLabel*> titles_;
    HomeTabBar* tabBar_;
};

}  // namespace quillo
