/*
 * Sends a check-in through the group's view model and toasts either the resulting streak or the
 * failure, in the language of the page that asked.
 */
#include "lib/groups/group_info_check_in.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/groups/group_detail_view_model.h"

#include <QPointer>

namespace quillo {

QString checkInStreakText(qint64 streak, bool chinese)
{
    const QString number = QString::number(streak);
    if (chinese)
        return QStringLiteral("连续 ") + number + QStringLiteral(" 天");
    if (streak == 1)
        return QStringLiteral("1-day streak");
    return number + QStringLiteral("-day streak");
}

QCoro::Task<void> checkInFromGroupInfo(const QObject* page, std::shared_ptr<GroupDetailViewModel> detail)
{
    if (!detail)
        co_return;
    // QPointer becomes null when the page is destroyed, whereas the raw pointer would dangle after
    // the wait. The check-in itself is not undone by that; only the toast is dropped. A null page
    // likewise checks in without a toast.
    const QPointer<const QObject> shown(page);
    auto checking = detail->checkIn();
    const std::optional<GroupCheckInRecord> record = co_await std::move(checking);
    if (!shown)
        co_return;
    const AppLocalizations texts = appTextsOf(shown.data());
    if (record) {
        showToast(checkInStreakText(record->streak, texts.isChinese()));
        co_return;
    }
    const std::optional<QString> fallback = texts.pick("你今天已经签到过了", "You already checked in today");
    if (const std::optional<QString> text = errorMessageOf(detail->lastError(), fallback))
        showToast(*text);
}

}  // namespace quillo
