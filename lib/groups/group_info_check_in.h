#pragma once

#include <QString>
#include <qcorotask.h>

#include <memory>

class QObject;

namespace quillo {

class GroupDetailViewModel;

// The streak toast after a check-in: "连续 N 天", "1-day streak", "N-day streak".
QString checkInStreakText(qint64 streak, bool chinese);

// The group info page's check-in action: checks in through the detail and,
// while `page` lives, toasts the streak, or the failure's text with the
// fallback "You already checked in today" (a 409 thus shows the fallback; a
// silent error shows nothing).
QCoro::Task<void> checkInFromGroupInfo(const QObject* page, std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo
