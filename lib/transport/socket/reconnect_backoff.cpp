/*
 * Computes each reconnection delay by doubling the minimum once per counted attempt, shifting the
 * result by a random share and clamping it into the configured range.
 */
#include "lib/transport/socket/reconnect_backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace quillo {

ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum, double jitter,
                                   std::function<double()> random)
    : minimum_(minimum), maximum_(std::max(minimum, maximum)), jitter_(std::clamp(jitter, 0.0, 1.0)),
      random_(random ? std::move(random) : [] { return QRandomGenerator::global()->generateDouble(); })
{
}

std::chrono::milliseconds ReconnectBackoff::next()
{
    // Capping the exponent keeps the power finite however long the retries go on.
    const int exponent = std::min(attempts_, 30);
    ++attempts_;
    double delay = static_cast<double>(minimum_.count()) * std::pow(2.0, exponent);
    if (jitter_ > 0) {
        const double roll = std::clamp(random_(), 0.0, 1.0);
        // With a minimum of 1000, a jitter of 0.5 and two attempts counted, delay is 4000: roll
        // 0.25 gives 3500, and roll 0.75 gives 5500 before the clamp.
        const double deviation = std::floor(roll * jitter_ * delay);
        // The same roll picks the direction, as the usual socket.io back-off does.
        delay = (static_cast<int>(std::floor(roll * 10)) & 1) == 0 ? delay - deviation : delay + deviation;
    }
    delay = std::clamp(delay, static_cast<double>(minimum_.count()), static_cast<double>(maximum_.count()));
    return std::chrono::milliseconds(static_cast<long long>(delay));
}

}  // namespace quillo
