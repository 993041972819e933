#include "lib/contacts/views/contacts_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/contacts/views/direct_chat_info_page.h"

namespace quillo {

void installContactsRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("direct-chat-info"), [](const RouteMatch& match) -> QWidget* {
        return new DirectChatInfoPage(match.extra.value<DirectChatInfoArgs>());
    });
}

}  // namespace quillo
