#pragma once

#include <chrono>
#include <functional>

namespace quillo {

// Delays between reconnection attempts: doubling from `minimum`, each moved
// up or down by a random share of up to `jitter`, and always kept between
// `minimum` and `maximum`.
class ReconnectBackoff {
public:
    ReconnectBackoff(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum, double jitter,
                     std::function<double()> random = {});

    // The delay before the next attempt; counts the attempt.
    std::chrono::milliseconds next();
    int attempts() const { return attempts_; }
    void reset() { attempts_ = 0; }

private:
    std::chrono::milliseconds minimum_;
    std::chrono::milliseconds maximum_;
    double jitter_;
    std::function<double()> random_;
    int attempts_ = 0;
};

}  // namespace quillo
