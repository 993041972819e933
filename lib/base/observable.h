#pragma once

#include <functional>
#include <map>

namespace quillo {

// A listenable value: listeners run synchronously, in the order they were
// added, whenever the value changes to something unequal. After dispose()
// nothing is notified any more.
template <typename T> class Observable {
public:
    using Listener = std::function<void(const T& value)>;

    explicit Observable(T initial = T{}) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return value_; }

    void setValue(T value)
    {
        if (value == value_)
            return;
        value_ = std::move(value);
        notify();
    }

    int addListener(Listener listener)
    {
        const int id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { listeners_.erase(id); }
    bool hasListeners() const { return !listeners_.empty(); }

    void dispose()
    {
        disposed_ = true;
        listeners_.clear();
    }

private:
    void notify()
    {
        if (disposed_)
            return;
        // A listener may add or remove listeners; run over a snapshot.
        const auto snapshot = listeners_;
        const T current = value_;
        for (const auto& [id, listener] : snapshot) {
            if (listeners_.count(id))
                listener(current);
        }
    }

    T value_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    bool disposed_ = false;
};

}  // namespace quillo
