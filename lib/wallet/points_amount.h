#pragma once

#include <QString>

namespace quillo {

// A whole number of points as the wallet and the chats' wallet texts show
// it: digits grouped by three with ",", a leading "-" for a negative amount.
QString formatPointsAmount(qint64 amount);

}  // namespace quillo
