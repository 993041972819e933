#include "tests/support/ui_thread_watchdog.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

WatchedApplication* watched = nullptr;

std::chrono::milliseconds defaultLimit()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers make every instruction some times slower.
    return WatchedApplication::kDefaultLimit * 5;
#else
    return WatchedApplication::kDefaultLimit;
#endif
}

}  // namespace

WatchedApplication::WatchedApplication(int& argc, char** argv)
    : QApplication(argc, argv), uiThread_(QThread::currentThread()), limit_(defaultLimit()), last_(Steady::now())
{
    watched = this;
    // Waiting for events is no work: the clock of a turn starts again once the loop wakes.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            boundary("waiting for events");
            idle_ = true;
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            idle_ = false;
            last_ = Steady::now();
        });
    }
}

WatchedApplication::~WatchedApplication()
{
    watched = nullptr;
}

WatchedApplication* WatchedApplication::instance()
{
    return watched;
}

void WatchedApplication::boundary(const char* where)
{
    const Steady::time_point now = Steady::now();
    if (idle_) {
        idle_ = false;
    } else if (depth_ > 0 && now - last_ > limit_) {
        const auto busy = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_);
        ADD_FAILURE() << "the UI thread was busy for " << busy.count() << " ms in one turn of the event loop (limit "
                      << limit_.count() << " ms), handling event " << eventType_ << " of "
                      << receiverClass_.toStdString() << ", until " << where;
    }
    last_ = now;
}

bool WatchedApplication::notify(QObject* receiver, QEvent* event)
{
    // Threads of their own (the network's, a player's) deliver their events here too.
    if (QThread::currentThread() != uiThread_)
        return QApplication::notify(receiver, event);
    boundary("the next event");
    if (depth_ == 0) {
        receiverClass_ = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
        eventType_ = event ? int(event->type()) : 0;
    }
    ++depth_;
    // An exception leaving an event handler ends the program anyway; the depth need not survive it.
    const bool handled = QApplication::notify(receiver, event);
    boundary("the event was handled");
    --depth_;
    return handled;
}

}  // namespace quillo::testing
