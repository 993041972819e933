#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/http/api_error.h"

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// The state of loading earlier pages of a list. The loader adds one page to
// the owner's list and gives how many items it added; a page of 0 items ends
// the list. A failure is kept as an ApiError for the screen, and the next
// call tries again.
class OlderMessagesPager : public ViewModelBase {
    Q_OBJECT

public:
    enum class State { Idle, Loading, NoMore, Error };
    using Loader = std::function<QCoro::Task<int>()>;

    explicit OlderMessagesPager(QObject* parent = nullptr);

    State state() const { return state_; }
    int loadedCount() const { return loadedCount_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }

    // A jump's page is loading (the screen shows the "Loading message…"
    // banner); no older page loads meanwhile. The generation counts jump
    // loads, so that a cancelled one's result is dropped; the phase is 0
    // while the page loads and 1 once it has arrived.
    bool jumpLoading() const { return jumpLoading_; }
    int jumpGeneration() const { return jumpGeneration_; }
    int jumpPhase() const { return jumpPhase_; }
    // Notifies on a change.
    void setJumpLoading(bool loading);
    // Drops the running jump load: a new generation, the flag cleared and a
    // notice. Nothing when no jump is loading.
    void cancelJump();

    // Runs a jump's page load under the jump state: false without running
    // when one already loads, or when it was cancelled meanwhile; else the
    // loader's answer. A failure of a load still current is rethrown.
    using JumpLoader = std::function<QCoro::Task<bool>()>;
    QCoro::Task<bool> runJumpLoad(JumpLoader loader);

    // Does nothing while a jump loads, while loading or at the end of the list.
    QCoro::Task<void> loadOlder(Loader loader);

    // Back to the start for a reloaded list; a load still running is ignored.
    void reset();

private:
    State state_ = State::Idle;
    bool jumpLoading_ = false;
    int jumpGeneration_ = 0;
    int jumpPhase_ = 0;
    int loadedCount_ = 0;
    std::optional<ApiError> lastError_;
    int generation_ = 0;
};

}  // namespace quillo
