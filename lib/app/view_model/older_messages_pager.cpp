#include "lib/app/view_model/older_messages_pager.h"

#include <QPointer>

#include <exception>

namespace quillo {

OlderMessagesPager::OlderMessagesPager(QObject* parent) : ViewModelBase(parent) {}

QCoro::Task<void> OlderMessagesPager::loadOlder(Loader loader)
{
    if (jumpLoading_ || state_ == State::Loading || state_ == State::NoMore)
        co_return;
    state_ = State::Loading;
    lastError_.reset();
    notifyIfActive();

    const int generation = generation_;
    QPointer<OlderMessagesPager> self(this);
    std::optional<int> added;
    std::exception_ptr failure;
    try {
        QCoro::Task<int> page = loader();
        added = co_await std::move(page);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != generation_)
        co_return;
    if (failure) {
        state_ = State::Error;
        lastError_ = toApiError(failure);
    } else {
        loadedCount_ += *added;
        state_ = *added != 0 ? State::Idle : State::NoMore;
    }
    notifyIfActive();
}

void OlderMessagesPager::setJumpLoading(bool loading)
{
    if (loading == jumpLoading_)
        return;
    jumpLoading_ = loading;
    notifyIfActive();
}

void OlderMessagesPager::cancelJump()
{
    if (!jumpLoading_)
        return;
    ++jumpGeneration_;
    jumpLoading_ = false;
    notifyIfActive();
}

void OlderMessagesPager::reset()
{
    ++generation_;
    state_ = State::Idle;
    loadedCount_ = 0;
    lastError_.reset();
    notifyIfActive();
}

}  // namespace quillo
