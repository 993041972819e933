/*
 * Ties the contacts pages to the router and the home shell. Each builder runs when its page is
 * wanted: it unpacks the route's typed extra, where there is one, and returns a new page.
 */
#include "lib/contacts/views/contacts_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/common_groups.h"
#include "lib/contacts/views/add_friend_page.h"
#include "lib/contacts/views/common_groups_screen.h"
#include "lib/contacts/views/contacts_tab.h"
#include "lib/contacts/views/direct_chat_info_page.h"
#include "lib/contacts/views/remark_name_page.h"
#include "lib/screens/home/home_shell_page.h"

namespace quillo {

void installContactsRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("direct-chat-info"), [](const RouteMatch& match) -> QWidget* {
        return new DirectChatInfoPage(match.extra.value<DirectChatInfoArgs>());
    });
    router.setPageBuilder(QStringLiteral("remark-name"), [](const RouteMatch& match) -> QWidget* {
        return new RemarkNamePage(match.extra.value<RemarkNameArgs>());
    });
    router.setPageBuilder(QStringLiteral("add-friend"),
                          [](const RouteMatch&) -> QWidget* { return new AddFriendPage(); });
    // The user is read through the extra right away and just its id goes on to the screen, so the
    // caller has to pass a UserSummary that refers to a user.
    router.setPageBuilder(QStringLiteral("common-groups"), [](const RouteMatch& match) -> QWidget* {
        return new CommonGroupsScreen(match.extra.value<UserSummary>()->id);
    });
    // The home screen's second tab (none while the contacts services are not registered).
    HomeShellPage::setTabPageBuilder(1, []() -> QWidget* {
        // Checked on each call of the builder, not once at install time, because ContactsTab takes
        // its view model from the locator when none is handed to it.
        if (!ServiceLocator::instance().isRegistered<ContactsViewModel>())
            return nullptr;
        return new ContactsTab();
    });
}

}  // namespace quillo
