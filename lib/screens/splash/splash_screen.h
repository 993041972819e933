#pragma once

#include "lib/base/clock.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace quillo {

class SvgImageView;

// The page at "/": the brand colour with the logo, shown while the stored
// session is checked and for at least 1.2 s; then it hands over to the
// router, whose redirect picks the first real screen. It leaves once.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMinimumShown{1200};

    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    bool minimumShown() const { return minimumShown_; }
    bool hasLeft() const { return left_; }

    // Runs on the event loop turn after the splash left; the incoming-call
    // subsystem uses it to put up a call that rang during start-up.
    static void setAfterLeaveHook(std::function<void()> hook);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void tryLeave();

    SvgImageView* logo_;
    std::unique_ptr<ClockTimer> timer_;
    int resolvedListener_ = 0;
    bool minimumShown_ = false;
    bool left_ = false;
};

}  // namespace quillo
