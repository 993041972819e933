#pragma once

#include "lib/base/clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

inline constexpr std::chrono::milliseconds kToastLifetime{2000};

struct ToastHandle {
    int generation = 0;
    std::chrono::milliseconds lifetime = kToastLifetime;
};

struct ToastContent {
    QString message;  // shown as given
    std::optional<QString> semanticsLabel;
    std::function<void()> onTap;  // makes the toast tappable
};

// Puts the toast on screen: the shell's overlay of the main window.
class ToastPresenter {
public:
    virtual ~ToastPresenter();
    // Whether there is an overlay to show a toast in (the root navigator's,
    // else the window of the context when it is a live widget).
    virtual bool canPresent(const QObject* context) const = 0;
    virtual void present(const ToastContent& content, const QObject* context) = 0;
    virtual void remove() = 0;
};

struct ToastOptions {
    std::optional<QString> semanticsLabel;
    // Runs once when this toast leaves the screen, for whatever reason.
    std::function<void()> onDismissed;
    std::function<void()> onTap;
    const QObject* context = nullptr;
};

// The one toast of the app: a newer toast replaces the older at once; each
// lasts 2 s unless extended. Generations keep late timers from hiding a newer toast.
class ToastController {
public:
    static ToastController& instance();

    void setPresenter(ToastPresenter* presenter);
    ToastPresenter* presenter() const { return presenter_; }

    std::optional<ToastHandle> show(const QString& message, ToastOptions options);
    bool extend(const ToastHandle& handle);
    void hideIfCurrent(int generation);

    bool isVisible() const { return visible_; }
    int generation() const { return generation_; }
    // Hides without running callbacks and starts over (tests).
    void resetForTesting();

private:
    void dismissVisible();
    void startTimer(int generation);

    ToastPresenter* presenter_ = nullptr;
    bool visible_ = false;
    std::unique_ptr<ClockTimer> timer_;
    std::function<void()> onDismissed_;
    int generation_ = 0;
};

std::optional<ToastHandle> showToast(const QString& message, ToastOptions options = {});
bool extendToast(const ToastHandle& handle);
void hideIfCurrent(int generation);

}  // namespace quillo
