#pragma once

#include "lib/models/user_summary.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace quillo {

class GroupDetailViewModel;
class UsersRepository;

// The three ways to report: each shows the report sheet over `page`, sends
// the report and toasts its outcome; nothing is sent when the sheet closes
// without a result, and nothing is shown once `page` is gone. `users`: the
// locator's when null. Log tag "[ReportActions]".

// The "Report" action of a friend's row on the contacts tab.
QCoro::Task<void> reportUserFromContacts(QWidget* page, UserSummary user,
                                         std::shared_ptr<UsersRepository> users = nullptr);

// The report action of a group member's profile page. `setBusy(true)` is
// called once the sheet answered and `setBusy(false)` when the request
// ended, success or failure, while the page is still there.
QCoro::Task<void> reportUserFromMemberPage(QWidget* page, QString userId, std::function<void(bool busy)> setBusy,
                                           std::shared_ptr<UsersRepository> users = nullptr);

// The "Report group" action of the group info page: nothing for the group's
// owner or while a report of the group runs.
QCoro::Task<void> reportGroupFromInfoPage(QWidget* page, std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo
