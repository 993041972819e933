#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace quillo::testing {

// Holds a thread pool (the global one unless told) until released: it runs
// one job at a time meanwhile, and that job waits. Work handed to the pool
// in the meantime waits behind it, so a test sees what its caller does while
// the work is not done yet, and proves the work runs on the pool and not on
// the caller's thread (which keeps turning its event loop).
class HeldThreadPool {
public:
    explicit HeldThreadPool(QThreadPool& pool = *QThreadPool::globalInstance())
        : pool_(pool), limit_(pool.maxThreadCount())
    {
        pool_.setMaxThreadCount(1);
        pool_.start([gate = gate_] { gate->acquire(); });
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release()
    {
        if (released_)
            return;
        released_ = true;
        pool_.setMaxThreadCount(limit_);
        gate_->release();
    }

private:
    QThreadPool& pool_;
    const int limit_;
    const std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>(0);
    bool released_ = false;
};

}  // namespace quillo::testing
