#pragma once

#include <QApplication>
#include <QString>

#include <chrono>

namespace quillo::testing {

// The tests' check that nothing blocks the UI thread: the application of every
// test binary times each turn of the event loop, from one event delivered to
// the next (time the loop spends waiting for events does not count), and
// fails the running test when a turn keeps the thread busy for longer than
// the limit, naming the receiver and the event. Work a test body does itself
// outside the event loop (its fixture, a server it starts) is not a turn.
class WatchedApplication : public QApplication {
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{200};

    WatchedApplication(int& argc, char** argv);
    ~WatchedApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The watched application of this binary, or null.
    static WatchedApplication* instance();
    std::chrono::milliseconds limit() const { return limit_; }
    void setLimit(std::chrono::milliseconds limit) { limit_ = limit; }

private:
    using Steady = std::chrono::steady_clock;
    void boundary(const char* where);

    QThread* uiThread_;
    std::chrono::milliseconds limit_;
    int depth_ = 0;
    bool idle_ = false;
    Steady::time_point last_;
    // What the outermost event of the turn was.
    QString receiverClass_;
    int eventType_ = 0;
};

}  // namespace quillo::testing
