#include "lib/app/toast_controller.h"

namespace quillo {

ToastPresenter::~ToastPresenter() = default;

ToastController& ToastController::instance()
{
    static ToastController controller;
    return controller;
}

void ToastController::setPresenter(ToastPresenter* presenter)
{
    if (presenter_ == presenter)
        return;
    // A toast shown by the old presenter cannot be taken down by the new one.
    if (visible_ && !presenter)
        dismissVisible();
    presenter_ = presenter;
}

std::optional<ToastHandle> ToastController::show(const QString& message, ToastOptions options)
{
    if (message.trimmed().isEmpty())
        return std::nullopt;
    if (!presenter_ || !presenter_->canPresent(options.context))
        return std::nullopt;
    dismissVisible();
    const int generation = ++generation_;
    presenter_->present(ToastContent{message, options.semanticsLabel, std::move(options.onTap)}, options.context);
    visible_ = true;
    onDismissed_ = std::move(options.onDismissed);
    startTimer(generation);
    return ToastHandle{generation, kToastLifetime};
}

bool ToastController::extend(const ToastHandle& handle)
{
    if (!visible_ || handle.generation != generation_)
        return false;
    startTimer(generation_);
    return true;
}

void ToastController::hideIfCurrent(int generation)
{
    if (generation != generation_)
        return;
    // Raised before the dismissal runs: a toast that the dismissal callback
    // shows gets the next generation, and its own timer still matches it.
    ++generation_;
    dismissVisible();
}

void ToastController::resetForTesting()
{
    timer_.reset();
    onDismissed_ = nullptr;
    if (visible_ && presenter_)
        presenter_->remove();
    visible_ = false;
    generation_ = 0;
}

void ToastController::dismissVisible()
{
    // Everything is cleared before the callback runs: it may show a new toast.
    auto callback = std::move(onDismissed_);
    onDismissed_ = nullptr;
    timer_.reset();
    if (visible_ && presenter_)
        presenter_->remove();
    visible_ = false;
    if (callback)
        callback();
}

void ToastController::startTimer(int generation)
{
    timer_ = appClock().start(kToastLifetime, [this, generation]() { hideIfCurrent(generation); });
}

std::optional<ToastHandle> showToast(const QString& message, ToastOptions options)
{
    return ToastController::instance().show(message, std::move(options));
}

bool extendToast(const ToastHandle& handle)
{
    return ToastController::instance().extend(handle);
}

void hideIfCurrent(int generation)
{
    ToastController::instance().hideIfCurrent(generation);
}

}  // namespace quillo
