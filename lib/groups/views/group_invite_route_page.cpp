/*
 * Runs the join sheet for an invite link as one coroutine: the constructor schedules it, it waits
 * for the sheet's result, goes back to the chats and opens the joined conversation if there is
 * one.
 */
#include "lib/groups/views/group_invite_route_page.h"

#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/views/group_invite_join_sheet.h"

#include <QTimer>

namespace quillo {

GroupInviteRoutePage::GroupInviteRoutePage(QString code, QWidget* parent) : QWidget(parent), code_(std::move(code))
{
    setObjectName(QStringLiteral("groupInviteRoutePage"));
    // The zero timer waits for the event loop, so the sheet isn't opened from inside the
    // constructor.
    QTimer::singleShot(0, this, [this] {
        startDetached(run(QPointer<GroupInviteRoutePage>(this), code_), QStringLiteral("GroupInviteRoutePage"),
                      QStringLiteral("join sheet"));
    });
}

QCoro::Task<void> GroupInviteRoutePage::run(QPointer<GroupInviteRoutePage> self, QString code)
{
    auto showing = showGroupInviteJoinSheet(self, code);
    const std::optional<GroupInviteJoinSheetResult> result = co_await std::move(showing);
    // The page may be destroyed while the sheet is up; then nothing navigates.
    if (!self)
        co_return;
    // Runs before the result is checked, so a dismissed sheet also leaves this page.
    goToChats();
    if (!result || !result->conversationId || result->conversationId->isEmpty())
        co_return;
    if (!ServiceLocator::instance().isRegistered<NotificationChatOpener>())
        co_return;
    const std::shared_ptr<NotificationChatOpener> opener = ServiceLocator::instance().get<NotificationChatOpener>();
    const QString conversationId = *result->conversationId;
    auto opening = opener->open(conversationId);
    co_await std::move(opening);
}

}  // namespace quillo
