/*
 * Runs a report from the sheet to the closing toast, for users and for groups. The two user
 * entries share sendUserReport() and differ in whether they pass a busy callback, while the group
 * entry leaves sending and its error to the GroupDetailViewModel. Each wait can outlast the page,
 * so the page is held in a QPointer and tested after every one before it is used again.
 */
#include "lib/contacts/views/report_actions.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/report_sheet.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/contact_repositories.h"

#include <QPointer>
#include <QWidget>

namespace quillo {
namespace {

void toastIfAny(const std::optional<QString>& text)
{
    if (text)
        showToast(*text);
}

QString reportUserTitle(const QWidget* page)
{
    return appTextsOf(page).pick("举报用户", "Report user");
}

// Shows the sheet over `page`, sends the user report and toasts the outcome;
// nothing once the page is gone.
QCoro::Task<void> sendUserReport(QPointer<QWidget> page, QString userId, std::shared_ptr<UsersRepository> users,
                                 std::function<void(bool)> setBusy)
{
    const QString title = reportUserTitle(page);
    auto sheet = showReportSheet(page, title);
    const std::optional<ReportSheetResult> result = co_await std::move(sheet);
    // Covers two endings at once: the sheet closed without an answer, or the page went away while
    // it was open.
    if (!result || !page)
        co_return;
    // Looked up only now, so a cancelled sheet never needs the repository.
    if (!users)
        users = ServiceLocator::instance().get<UsersRepository>();
    if (setBusy)
        setBusy(true);
    // The exception is kept rather than handled in the catch block, so success and failure both
    // pass the page check and the busy reset below.
    std::exception_ptr failure;
    try {
        auto call = users->reportUser(result->description, result->reason, userId);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // Stands before setBusy(false) because the callback may reach into the page.
    if (!page)
        co_return;
    if (setBusy)
        setBusy(false);
    const AppLocalizations texts = appTextsOf(page);
    if (!failure) {
        showToast(texts.pick("举报已提交", "Report submitted"));
        co_return;
    }
    // The log gets the error's own description, the user a readable message or none.
    debugLog(QStringLiteral("[ReportActions] User report failed: ") + describeError(failure));
    const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    toastIfAny(errorMessageOfException(failure, fallback));
}

}  // namespace

QCoro::Task<void> reportUserFromContacts(QWidget* page, UserSummary user, std::shared_ptr<UsersRepository> users)
{
    const QPointer<QWidget> guard(page);
    const QString userId = user->id;
    // The null callback becomes an empty function, so both busy calls are skipped.
    auto sending = sendUserReport(guard, userId, std::move(users), nullptr);
    co_await std::move(sending);
}

QCoro::Task<void> reportUserFromMemberPage(QWidget* page, QString userId, std::function<void(bool busy)> setBusy,
                                           std::shared_ptr<UsersRepository> users)
{
    const QPointer<QWidget> guard(page);
    auto sending = sendUserReport(guard, userId, std::move(users), std::move(setBusy));
    co_await std::move(sending);
}

QCoro::Task<void> reportGroupFromInfoPage(QWidget* page, std::shared_ptr<GroupDetailViewModel> detail)
{
    // The null test comes first, as the other two read the view model.
    if (!detail || detail->group().myRole() == GroupRole::Owner || detail->reporting())
        co_return;
    const QPointer<QWidget> guard(page);
    const QString title = appTextsOf(page).pick("举报群组", "Report group");
    auto sheet = showReportSheet(page, title);
    const std::optional<ReportSheetResult> result = co_await std::move(sheet);
    if (!result || !guard)
        co_return;
    // `detail` is held by this coroutine, so the view model outlives the request even if the page
    // lets go of it. Failure arrives as false, with its cause in reportError().
    auto sending = detail->reportGroup(result->description, result->reason);
    const bool sent = co_await std::move(sending);
    if (!guard)
        co_return;
    const AppLocalizations texts = appTextsOf(guard);
    if (sent) {
        showToast(texts.pick("举报已提交", "Report submitted"));
        co_return;
    }
    ErrorMessageOptions options;
    options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    const QString fallback = texts.pick("举报提交失败，请稍后重试。", "Couldn't submit the report. Please try again.");
    toastIfAny(errorMessageOf(detail->reportError(), fallback, options));
}

}  // namespace quillo
