/*
 * Builds the home frame as a stack of one page per tab above a tab bar, each page starting as a
 * placeholder with the tab's name. Page builders sit in one process-wide table that the
 * constructor reads once, after the placeholders and the bar exist. A tap on the bar comes back
 * through selectTab, which keeps the stack, the bar and selectedTab_ on the same index.
 */
#include "lib/screens/home/home_shell_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/home_tab_bar.h"

#include <QHash>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

QHash<int, HomeShellPage::TabPageBuilder>& tabPageBuilders()
{
    static QHash<int, HomeShellPage::TabPageBuilder> builders;
    return builders;
}

}  // namespace

// An index out of range is clamped rather than rejected: -1 opens tab 0.
HomeShellPage::HomeShellPage(int selectedTab, QWidget* parent)
    : QWidget(parent), selectedTab_(std::clamp(selectedTab, 0, HomeTabBar::kTabCount - 1)),
      pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("homeShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < HomeTabBar::kTabCount; ++index) {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("homeTabPage%1").arg(index));
        auto* pageLayout = new QVBoxLayout(page);
        auto* title = new QLabel();
        title->setObjectName(QStringLiteral("homeTabTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        title->setFont(appFont(20, QFont::Bold));
        pageLayout->addWidget(title);
        titles_.append(title);
        pages_->addWidget(page);
    }
    pages_->setCurrentIndex(selectedTab_);
    layout->addWidget(pages_, 1);
    tabBar_ = new HomeTabBar(
        selectedTab_, [this](int index) { selectTab(index); }, 0, this);
    tabBar_->setObjectName(QStringLiteral("homeTabBar"));
    layout->addWidget(tabBar_);
    new TextsWatcher(this, [this] { retranslate(); });
    // Has to follow the creation of tabBar_, because the placeholder names are read from the bar's
    // labels.
    retranslate();
    for (int index = 0; index < HomeTabBar::kTabCount; ++index) {
        const TabPageBuilder builder = tabPageBuilders().value(index);
        if (builder)
            setTabPage(index, builder());
    }
}

// Frames that already exist keep their pages; only the constructor reads the table.
void HomeShellPage::setTabPageBuilder(int index, TabPageBuilder builder)
{
    if (builder)
        tabPageBuilders().insert(index, std::move(builder));
    else
        tabPageBuilders().remove(index);
}

void HomeShellPage::selectTab(int index)
{
    if (index == selectedTab_ || index < 0 || index >= HomeTabBar::kTabCount)
        return;
    selectedTab_ = index;
    pages_->setCurrentIndex(index);
    tabBar_->setSelectedIndex(index);
}

// Takes ownership of the page and deletes the one it replaces. A null page or an index out of
// range changes nothing, and the caller then still owns the page.
void HomeShellPage::setTabPage(int index, QWidget* page)
{
    if (index < 0 || index >= pages_->count() || !page)
        return;
    QWidget* old = pages_->widget(index);
    // Inserting first pushes the old page to index + 1, so the other tabs have their own indexes
    // back once it is removed.
    pages_->insertWidget(index, page);
    pages_->removeWidget(old);
    // The label dies with the old page; the null entry makes retranslate skip this tab.
    titles_[index] = nullptr;
    delete old;
    // Inserting and removing can move the stack's current index: with tab 1 selected and replaced,
    // the old page stays current at index 2 until it is removed.
    pages_->setCurrentIndex(selectedTab_);
}

QWidget* HomeShellPage::tabPage(int index) const
{
    return pages_->widget(index);
}

void HomeShellPage::setUnreadCount(int count)
{
    tabBar_->setUnreadCount(count);
}

int HomeShellPage::tabOfRoute(const QString& routeName)
{
    if (routeName == QLatin1String("contacts"))
        return 1;
    if (routeName == QLatin1String("profile"))
        return 2;
    return 0;
}

void HomeShellPage::retranslate()
{
    for (int index = 0; index < titles_.size(); ++index) {
        if (titles_[index])
            titles_[index]->setText(tabBar_->label(index));
    }
}

}  // namespace quillo
