/*
 * Formats a call's length, clamping below zero first so that neither part carries a minus sign.
 */
#include "lib/app/format_call_duration.h"

#include <algorithm>

namespace quillo {

QString formatCallDuration(int seconds)
{
    const int total = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace quillo
