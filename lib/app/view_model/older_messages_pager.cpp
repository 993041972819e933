/*
 * Runs two kinds of asynchronous load for a message list, older pages and jumps, and keeps the
 * state a screen shows for them. Each load remembers its generation before it waits and compares
 * it afterwards, so a result that was reset or cancelled meanwhile changes nothing. A running jump
 * blocks loadOlder().
 */
#include "lib/app/view_model/older_messages_pager.h"

#include <QPointer>

#include <exception>

namespace quillo {

OlderMessagesPager::OlderMessagesPager(QObject* parent) : ViewModelBase(parent) {}

QCoro::Task<void> OlderMessagesPager::loadOlder(Loader loader)
{
    // Error is not in this list, so a call after a failure tries again.
    if (jumpLoading_ || state_ == State::Loading || state_ == State::NoMore)
        co_return;
    state_ = State::Loading;
    lastError_.reset();
    notifyIfActive();

    const int generation = generation_;
    // The pager may be destroyed during the wait, so this is tested before any member is read.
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
        // With 40 loaded, a page of 20 gives 60 and Idle; a page of 0 leaves 40 and ends in
        // NoMore.
        loadedCount_ += *added;
        state_ = *added != 0 ? State::Idle : State::NoMore;
    }
    notifyIfActive();
}

QCoro::Task<bool> OlderMessagesPager::runJumpLoad(JumpLoader loader)
{
    if (jumpLoading_)
        co_return false;
    const int generation = ++jumpGeneration_;
    jumpLoading_ = true;
    jumpPhase_ = 0;
    notifyIfActive();

    QPointer<OlderMessagesPager> self(this);
    bool result = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> load = loader();
        result = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != jumpGeneration_)
        co_return false;
    if (failure) {
        jumpLoading_ = false;
        notifyIfActive();
        std::rethrow_exception(failure);
    }
    jumpPhase_ = 1;
    notifyIfActive();
    // Checked again because a listener of the notice just sent may have cancelled the jump or
    // destroyed the pager.
    if (self && generation == jumpGeneration_) {
        jumpLoading_ = false;
        notifyIfActive();
    }
    co_return result;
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
    // The loader itself is not stopped; the new number makes runJumpLoad() answer false once it
    // returns.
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
