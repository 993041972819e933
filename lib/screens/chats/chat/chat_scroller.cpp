/*
 * Moves the chat's list: to the newest message, to a quoted or pinned one, and on to further pages
 * near either edge. Offset 0 is the newest message and offsets grow towards the oldest. Scrolls
 * are coroutines that wait on the frame clock or a timer. scrollToLatest, animateToNewest and
 * scrollToMessage take the next scrollGeneration_, and an older scroll stops once its number is no
 * longer current. After a wait the shared alive_ flag is tested before members are touched, since
 * the scroller may be gone. New messages enter through onViewModelChanged, the reader's moves
 * through onScroll and onUserDragStart.
 */
#include "lib/screens/chats/chat/chat_scroller.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/window_metrics_source.h"
#include "lib/base/detached_task.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/chat/message_height_estimate.h"
#include "lib/screens/chats/chat/message_list_view.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("ChatScroller");

// Messages run from oldest to newest, so a larger index lies nearer to offset 0. An id that is not
// found gives -1.
int indexOfMessage(const QList<ChatMessage>& messages, const QString& id)
{
    for (int i = 0; i < messages.size(); ++i) {
        if (messages[i]->id == id)
            return i;
    }
    return -1;
}

// The chat's one scroll curve.
double scrollCurve(double t)
{
    return easeInOut(t);
}

}  // namespace

ChatScroller::ChatScroller(ChatScrollerConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), list_(config_.list), tracker_(new ScrollEdgeTracker(this)),
      pager_(new OlderMessagesPager(this))
{
    if (config_.frames)
        connect(config_.frames.get(), &AnimationClock::tick, this, &ChatScroller::onFrameTick);
    if (list_) {
        connect(list_, &MessageListView::scrolled, this, &ChatScroller::onScroll);
        viewport_ = list_->viewport();
        viewport_->installEventFilter(this);
        // Presses, drags and keys on the bar; never the list's own setValue.
        connect(list_->verticalScrollBar(), &QScrollBar::actionTriggered, this, &ChatScroller::onUserDragStart);
    }
    if (config_.metrics)
        connect(config_.metrics, &WindowMetricsSource::metricsChanged, this, &ChatScroller::onMetricsChanged);
}

// The alive flag must turn false before the waits complete: a scroll that resumes here reads it
// first and leaves without touching members that are being destroyed.
ChatScroller::~ChatScroller()
{
    *alive_ = false;
    if (holdingFrames_ && config_.frames)
        config_.frames->release();
    holdingFrames_ = false;
    // Every waiting scroll ends now; each sees that the scroller is gone.
    std::vector<Completer<void>> frames = std::move(frameWaits_);
    std::vector<TimedWait> timed = std::move(timedWaits_);
    for (Completer<void>& wait : frames)
        wait.complete();
    for (TimedWait& wait : timed)
        wait.done.complete();
}

// Later calls return at once. disposed_ is set before the waits complete, so nextFrame and waitMs
// answer false and the scrolls stop. The clock is released here because onFrameTick returns early
// when nothing waits and would not do it.
void ChatScroller::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    std::vector<Completer<void>> frames = std::move(frameWaits_);
    frameWaits_.clear();
    for (Completer<void>& wait : frames)
        wait.complete();
    for (TimedWait& wait : timedWaits_)
        wait.done.complete();
    if (holdingFrames_ && config_.frames)
        config_.frames->release();
    holdingFrames_ = false;
    tracker_->dispose();
    pager_->dispose();
}

bool ChatScroller::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by the viewport's own pointer: while the list is being
    // destroyed its viewport still sends events, and the list is no longer
    // a MessageListView by then.
    if (event->type() == QEvent::Wheel && viewport_ && watched == viewport_)
        onUserDragStart();
    return QObject::eventFilter(watched, event);
}

// ---- waits ----

QCoro::Task<bool> ChatScroller::nextFrame()
{
    // The flag's shared pointer is copied into the coroutine, because after the wait the scroller,
    // and alive_ with it, may no longer exist.
    const Alive alive = alive_;
    if (disposed_ || !config_.frames)
        co_return false;
    Completer<void> done;
    frameWaits_.push_back(done);
    // The clock is acquired once however many scrolls wait. holdingFrames_ pairs that with a
    // single release in onFrameTick, dispose or the destructor.
    if (!holdingFrames_) {
        holdingFrames_ = true;
        config_.frames->acquire();
    }
    QCoro::Task<void> waiting = done.future();
    co_await std::move(waiting);
    if (!*alive)
        co_return false;
    co_return !disposed_;
}

void ChatScroller::onFrameTick()
{
    if (frameWaits_.empty())
        return;
    // Waits added while these resume belong to the next frame.
    std::vector<Completer<void>> due = std::move(frameWaits_);
    // A moved-from vector is valid but has unspecified contents; clear makes sure it starts empty
    // for the next frame's waits.
    frameWaits_.clear();
    const Alive alive = alive_;
    for (Completer<void>& wait : due)
        wait.complete();
    // A resumed scroll may have destroyed the scroller, so the flag is tested first. If a new wait
    // was added meanwhile the clock is kept, and a running animation does not release and acquire
    // it at each tick.
    if (*alive && frameWaits_.empty() && holdingFrames_) {
        holdingFrames_ = false;
        config_.frames->release();
    }
}

// Answers like nextFrame: true when the wait ended with the scroller still in use, false when it
// is gone or disposed. The timer is stored beside its completer, so dispose can end the wait
// early.
QCoro::Task<bool> ChatScroller::waitMs(int ms)
{
    const Alive alive = alive_;
    if (disposed_)
        co_return false;
    // Timers that fired are dropped here, never inside their own callback.
    std::erase_if(timedWaits_, [](const TimedWait& wait) { return wait.done.isCompleted(); });
    Clock* clock = config_.clock;
    if (!clock)
        clock = &appClock();
    Completer<void> done;
    TimedWait wait;
    wait.done = done;
    wait.timer = clock->start(std::chrono::milliseconds(ms), [done]() mutable { done.complete(); });
    timedWaits_.push_back(std::move(wait));
    QCoro::Task<void> waiting = done.future();
    co_await std::move(waiting);
    if (!*alive)
        co_return false;
    co_return !disposed_;
}

// Returns true only after the target itself was set. Each step is worked out from the elapsed
// time, not from a count of frames, so a slow frame makes a longer step and not a longer
// animation. For example, 95 ms into 380 ms gives t = 0.25 before the curve. A newer generation
// stops the list where it stands.
QCoro::Task<bool> ChatScroller::animateTo(qint64 target, int durationMs, int generation)
{
    const Alive alive = alive_;
    if (!hasPosition() || !current(generation))
        co_return false;
    const qint64 from = list_->offset();
    const qint64 start = config_.frames->nowMs();
    while (true) {
        QCoro::Task<bool> frame = nextFrame();
        const bool framed = co_await std::move(frame);
        if (!*alive || !framed || !hasPosition() || !current(generation))
            co_return false;
        double t = 1.0;
        // With a duration of zero t stays 1 and the first frame lands on the target, without a
        // division by zero. The clamp makes a late last frame end exactly at the target.
        if (durationMs > 0)
            t = std::clamp(static_cast<double>(config_.frames->nowMs() - start) / durationMs, 0.0, 1.0);
        const double value = static_cast<double>(from) + static_cast<double>(target - from) * scrollCurve(t);
        list_->setOffset(static_cast<qint64>(std::llround(value)));
        if (t >= 1.0)
            co_return true;
    }
}

// ---- state ----

bool ChatScroller::hasPosition() const
{
    return list_ && !disposed_;
}

qint64 ChatScroller::offset() const
{
    return list_ ? list_->offset() : 0;
}

int ChatScroller::viewportHeight() const
{
    return list_ ? list_->viewport()->height() : 0;
}

bool ChatScroller::searching() const
{
    return config_.isSearching && config_.isSearching();
}

QList<ChatMessage> ChatScroller::shown() const
{
    if (config_.shownMessages)
        return config_.shownMessages();
    return config_.viewModel->messages();
}

// Marks the list as moved by code and notes which scroll set the marks, so that finishScroll of an
// older scroll cannot clear those of a newer one.
void ChatScroller::claimScroll(int generation, bool jump)
{
    ownerGeneration_ = generation;
    programmaticScroll_ = true;
    jumpInProgress_ = jump;
}

void ChatScroller::finishScroll(int generation)
{
    if (!current(generation) || ownerGeneration_ != generation)
        return;
    programmaticScroll_ = false;
    jumpInProgress_ = false;
    if (!disposed_)
        doRebuild();
}

void ChatScroller::doRebuild()
{
    if (config_.rebuild && !disposed_)
        config_.rebuild();
}

// ---- paging ----

QCoro::Task<void> ChatScroller::loadOlderPage()
{
    QPointer<OlderMessagesPager> pager = pager_;
    QCoro::Task<void> loading = pager->loadOlder([this] { return loadOlderKeepingPosition(); });
    co_await std::move(loading);
}

// Both offsets are read before the load, as they tell where the reader was when the page was asked
// for. The count is returned even when the position cannot be restored, so the caller still learns
// what was loaded.
QCoro::Task<int> ChatScroller::loadOlderKeepingPosition()
{
    const Alive alive = alive_;
    const std::shared_ptr<ChatSessionViewModel> viewModel = config_.viewModel;
    qint64 maxBefore = 0;
    qint64 before = 0;
    if (hasPosition()) {
        maxBefore = list_->maxOffset();
        before = list_->offset();
    }
    QCoro::Task<int> loading = viewModel->loadOlderMessages();
    const int count = co_await std::move(loading);
    if (count <= 0 || !*alive || !hasPosition())
        co_return count;
    // A frame passes and the model is flushed before the offset is put back, so that maxOffset can
    // already count the older rows.
    QCoro::Task<bool> frame = nextFrame();
    const bool framed = co_await std::move(frame);
    if (!*alive || !framed || !hasPosition())
        co_return count;
    list_->model()->flush();
    // The direct chat holds only a reader who was at the oldest edge where
    // they were, anyone else keeps wherever they scrolled meanwhile; the
    // group holds every reader.
    const bool held = config_.rules.olderPageHoldsEveryReader || before >= maxBefore - 1;
    // Older rows join at the far end, so the same offset shows the same messages and is restored
    // only if it fell. With before and maxBefore at 5000 and a list now standing at 0 of 9000, it
    // goes back to 5000. A reader at 4999 still counts as at the edge.
    if (held && list_->offset() < before)
        list_->setOffset(std::clamp<qint64>(before, 0, list_->maxOffset()));
    co_return count;
}

// ---- the newest message ----

QCoro::Task<void> ChatScroller::goToLatest()
{
    // One run at a time: a second call during the animation or the load does nothing. Outside
    // history mode an animation is enough; in history mode the latest page is loaded first and the
    // list is then set to 0 without animation.
    if (goToLatestRunning_ || tracker_->loadingLatest() || !hasPosition())
        co_return;
    const Alive alive = alive_;
    const std::shared_ptr<ChatSessionViewModel> viewModel = config_.viewModel;
    goToLatestRunning_ = true;
    userInterruptedScroll_ = false;
    std::exception_ptr failure;
    // A failure is kept and thrown again at the end, after the loading and running flags are
    // reset. Left set, they would make the guard above turn away later calls.
    try {
        bool reachedLatest = true;
        if (!tracker_->historyMode()) {
            QCoro::Task<void> animation = animateToNewest();
            co_await std::move(animation);
            if (!*alive)
                co_return;
        } else {
            tracker_->setLoadingLatest(true);
            QCoro::Task<bool> loading = viewModel->loadLatestPage();
            const bool loaded = co_await std::move(loading);
            if (!*alive)
                co_return;
            // This exit skips the reset at the end of the method, so it clears the running flag
            // itself.
            if (disposed_) {
                goToLatestRunning_ = false;
                co_return;
            }
            if (loaded) {
                QCoro::Task<bool> frame = nextFrame();
                const bool framed = co_await std::move(frame);
                if (!*alive)
                    co_return;
                if (!framed) {
                    goToLatestRunning_ = false;
                    co_return;
                }
                // A reader who took over during the load is left where they are. History mode ends
                // all the same, since the latest page has been loaded.
                if (!userInterruptedScroll_ && hasPosition()) {
                    list_->model()->flush();
                    list_->setOffset(0);
                }
                tracker_->setHistoryMode(false);
            } else {
                reachedLatest = false;
                const AppLocalizations texts = appTextsOf(list_);
                ErrorMessageOptions options;
                options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
                const std::optional<QString> fallback =
                    texts.pick("无法加载消息，请重试", "Could not load messages. Try again");
                const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallback, options);
                if (text)
                    showToast(*text);
            }
        }
        // The count is cleared only with the newest message in reach: a failed load, an
        // interruption or an animation that stopped short leaves it. onScroll is then called
        // directly so that the tracker sees the final offset.
        if (reachedLatest && !userInterruptedScroll_ && hasPosition() &&
            list_->offset() <= ScrollEdgeTracker::kAtBottomDistance) {
            tracker_->clearNewCount();
            onScroll();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (!disposed_)
        tracker_->setLoadingLatest(false);
    goToLatestRunning_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Goes to the newest message at once, without animation. Taking a new generation first stops a
// scroll that is still running. In history mode the newest message has to be loaded, so goToLatest
// takes over.
void ChatScroller::scrollToLatest()
{
    if (!hasPosition())
        return;
    const int generation = ++scrollGeneration_;
    if (tracker_->historyMode()) {
        startDetached(goToLatest(), kTag, QStringLiteral("goToLatest"));
        return;
    }
    claimScroll(generation, false);
    list_->setOffset(0);
    startDetached(settleAfterLayout(generation, 0), kTag, QStringLiteral("settleAfterLayout"));
}

// Ends at the first frame that still finds offset 0, or after the tenth frame. If a newer scroll
// takes over it returns without touching the flag, which then belongs to that scroll.
QCoro::Task<void> ChatScroller::settleAfterLayout(int generation, int frames)
{
    const Alive alive = alive_;
    // Rows measured after the jump can push the newest message off the
    // bottom again; keep it there for a few frames.
    while (frames < 10) {
        QCoro::Task<bool> frame = nextFrame();
        const bool framed = co_await std::move(frame);
        if (!*alive || !framed || !hasPosition() || !current(generation))
            co_return;
        ++frames;
        list_->model()->flush();
        if (list_->offset() == 0)
            break;
        list_->setOffset(0);
    }
    if (current(generation) && ownerGeneration_ == generation)
        programmaticScroll_ = false;
    doRebuild();
}

QCoro::Task<void> ChatScroller::animateToNewest()
{
    if (!hasPosition() || tracker_->historyMode())
        co_return;
    const Alive alive = alive_;
    const int generation = ++scrollGeneration_;
    // With a viewport of 800 a reader at 4000 is beyond 3200 and is first set to 1600. Under
    // goToLatest this step is skipped and the whole way is animated.
    const int viewport = viewportHeight();
    // A far return jumps close first, so that the animation covers a short way.
    if (list_->offset() > 4 * viewport && !goToLatestRunning_)
        list_->setOffset(2 * viewport);
    if (!hasPosition() || !current(generation))
        co_return;
    QCoro::Task<bool> animation = animateTo(0, 380, generation);
    const bool done = co_await std::move(animation);
    if (!*alive || !done)
        co_return;
    if (current(generation))
        tracker_->clearNewCount();
}

// ---- jumps ----

QCoro::Task<bool> ChatScroller::scrollToMessage(QString messageId, bool showLoadingBanner)
{
    // True means that the scroll ran and was still the current one at its end. False covers an
    // empty id, a message that could not be brought into the window, and a newer scroll taking
    // over.
    if (messageId.isEmpty() || disposed_)
        co_return false;
    const Alive alive = alive_;
    const std::shared_ptr<ChatSessionViewModel> viewModel = config_.viewModel;
    const int generation = ++scrollGeneration_;
    // The flags are claimed before the load, so that onScroll starts no paging of its own while
    // the jump is under way.
    claimScroll(generation, true);
    doRebuild();
    // A highlight on another message is removed here because the scroll that set it will not do
    // so: it clears the highlight only while its own generation is current.
    if (highlightedMessageId_ && *highlightedMessageId_ != messageId) {
        highlightedMessageId_.reset();
        doRebuild();
    }
    // Read before the load, because afterwards it can no longer be told whether the message was
    // there from the start. The banner and history mode depend on it.
    const bool loaded = viewModel->hasMessage(messageId);
    // The loader below compares with this number, which counts on runJumpLoad raising the pager's
    // counter by one.
    const int jumpGeneration = pager_->jumpGeneration() + 1;

    bool outcome = false;
    bool result = false;
    std::exception_ptr failure;
    try {
        if (!showLoadingBanner || loaded) {
            // A page that arrives after a newer scroll began is dropped, so
            // an older jump never replaces the newer one's window.
            ChatSessionViewModel::StillWanted stillWanted = [alive, this, generation] {
                return *alive && current(generation);
            };
            QCoro::Task<bool> jump = viewModel->jumpToMessageIfAbsent(messageId, std::move(stillWanted));
            outcome = co_await std::move(jump);
        } else {
            // With the banner the load belongs to the pager, so cancelling there makes its page
            // unwanted. The loader holds the view model by shared pointer and the pager weakly,
            // and does not capture the scroller, so it does not depend on the scroller's lifetime.
            QPointer<OlderMessagesPager> pager = pager_;
            OlderMessagesPager::JumpLoader loader = [viewModel, messageId, pager, jumpGeneration] {
                ChatSessionViewModel::StillWanted stillWanted = [pager, jumpGeneration] {
                    return pager && pager->jumpLoading() && pager->jumpGeneration() == jumpGeneration;
                };
                return viewModel->jumpToMessageIfAbsent(messageId, std::move(stillWanted));
            };
            QCoro::Task<bool> jump = pager_->runJumpLoad(std::move(loader));
            outcome = co_await std::move(jump);
        }
        if (!*alive)
            co_return false;
        // A newer scroll owns the flags now.
        if (!current(generation))
            co_return false;
        // The jump goes on when the load succeeded or the message is already held; a banner load
        // that failed ends it. A newly loaded window puts the tracker into history mode, so that a
        // later return to the latest message loads a page instead of animating.
        bool go = true;
        if (showLoadingBanner && !loaded && !outcome)
            go = false;
        if (go && outcome && !loaded)
            tracker_->setHistoryMode(true);
        if (go && disposed_)
            go = false;
        if (go && !outcome && !viewModel->hasMessage(messageId))
            go = false;
        // Two frames give the list time to take in the new window before the row is looked up. A
        // failed wait only clears go, so the code still reaches finishScroll.
        for (int frame = 0; go && frame < 2; ++frame) {
            QCoro::Task<bool> waiting = nextFrame();
            const bool framed = co_await std::move(waiting);
            if (!*alive)
                co_return false;
            if (!framed || !current(generation))
                go = false;
        }
        if (go) {
            // animateToMessage reads this flag for the length of the highlight. The await below
            // also spans the highlight, so the jump's marks stay set until it has ended.
            bannerJump_ = showLoadingBanner;
            QCoro::Task<void> animation = animateToMessage(messageId, generation);
            co_await std::move(animation);
            if (!*alive)
                co_return false;
            bannerJump_ = false;
            result = current(generation);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    // Comes before the rethrow, so that a failed load does not leave the list marked as jumping.
    finishScroll(generation);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<void> ChatScroller::animateToMessage(QString messageId, int generation)
{
    if (!hasPosition())
        co_return;
    const Alive alive = alive_;
    if (ownerGeneration_ == generation)
        programmaticScroll_ = true;
    // The alive flag has to be the first test, since the others read members that go away with the
    // scroller.
    auto stopped = [&] { return !*alive || disposed_ || !list_ || !current(generation); };
    list_->model()->flush();

    int index = indexOfMessage(shown(), messageId);
    if (index < 0)
        co_return;
    // Gives the model's position, where smaller is newer, while index counts up from the oldest
    // message. A row that is listed but not live counts as unbuilt, hence -1.
    auto builtPosition = [&]() -> int {
        const int position = list_->model()->positionOfMessage(messageId);
        return position >= 0 && list_->isLive(position) ? position : -1;
    };

    if (builtPosition() < 0) {
        // Unbuilt rows have no height yet: aim by the records' estimates.
        const QList<ChatMessage> messages = shown();
        const double mediaWidth = estimateMediaWidth(list_->window()->width());
        // The sum of the newer rows is the message's distance from offset 0. With 3000 of newer
        // rows, an own height of 100 and a viewport of 800 the target is 3000 + 50 - 200 = 2850,
        // which puts the row's middle a quarter of the viewport above its bottom.
        double newer = 0;
        for (int k = index + 1; k < messages.size(); ++k)
            newer += estimatedMessageHeight(messages[k], mediaWidth);
        const double own = estimatedMessageHeight(messages[index], mediaWidth);
        const qint64 target = std::max<qint64>(0, std::llround(newer + own * 0.5 - viewportHeight() * 0.25));
        const qint64 distance = std::abs(target - list_->offset());
        // The time grows with the way: 1140 pixels take 600 ms, anything below 855 takes 450 ms
        // and anything above 1900 takes 1000 ms.
        if (distance >= 4) {
            const int duration = static_cast<int>(std::clamp<double>(std::round(distance / 1.9), 450, 1000));
            QCoro::Task<bool> animation = animateTo(target, duration, generation);
            const bool done = co_await std::move(animation);
            if (!done || stopped())
                co_return;
            QCoro::Task<bool> frame = nextFrame();
            const bool framed = co_await std::move(frame);
            if (!framed || stopped())
                co_return;
        }
        list_->model()->flush();
        // Messages may have come or gone during the waits, so the index is looked up again. The
        // check before the highlight compares with this value.
        index = indexOfMessage(shown(), messageId);
        if (index < 0)
            co_return;
    }

    // The list measures a row only once it was on screen, so each aim finds
    // the rows on the way taller or shorter than estimated: a few rounds.
    bool visible = false;
    for (int round = 0; round < kAimRounds && !visible; ++round) {
        const int position = builtPosition();
        if (position >= 0) {
            // Ensure visible: the row's top 30 % of the free height down the viewport.
            const QRect row = list_->rowRect(position);
            // With a viewport of 800 and a row of 100 the wanted top is 210. A row now at 500
            // needs the offset lowered by 290. For a row taller than the viewport the value is
            // negative and its top ends above the edge.
            const double wantedTop = 0.3 * (viewportHeight() - row.height());
            const qint64 target =
                std::clamp<qint64>(list_->offset() + std::llround(wantedTop - row.top()), 0, list_->maxOffset());
            QCoro::Task<bool> animation = animateTo(target, 360, generation);
            const bool done = co_await std::move(animation);
            if (!done || stopped())
                co_return;
            visible = true;
            break;
        }
        // The last round only looks: a row that is still not built ends the scroll without a
        // highlight.
        if (round == kAimRounds - 1)
            co_return;
        // Still not built: aim by where the list itself places the row (its
        // heights, measured or estimated), else by the row's share of the list.
        const qint64 maxOffset = list_->maxOffset();
        qint64 target = 0;
        const int listed = list_->model()->positionOfMessage(messageId);
        if (listed >= 0) {
            const QRect placed = list_->rowRect(listed);
            const double wantedTop = 0.3 * (viewportHeight() - placed.height());
            target = std::clamp<qint64>(list_->offset() + std::llround(wantedTop - placed.top()), 0, maxOffset);
        } else {
            // Example: with maxOffset 9000 and ten messages, index 6 has three newer ones and
            // gives 9000 * 3 / 9 = 3000; index 0 gives 9000. A single message keeps target 0,
            // which avoids a division by zero.
            const int count = static_cast<int>(shown().size());
            if (count > 1)
                target = std::clamp<qint64>(maxOffset * (count - 1 - index) / (count - 1), 0, maxOffset);
        }
        QCoro::Task<bool> animation = animateTo(target, 380, generation);
        const bool done = co_await std::move(animation);

        if (!done || stopped())
            co_return;
        // The frame lets rows at the new offset be built, so the next round can find the row live.
        QCoro::Task<bool> frame = nextFrame();
        const bool framed = co_await std::move(frame);
        if (!framed || stopped())
            co_return;
        list_->model()->flush();
    }

    // In the group a message that moved in the shown list meanwhile (rows
    // came or went around it) is not the one the reader is looking at.
    if (config_.rules.highlightOnlyUnmoved && indexOfMessage(shown(), messageId) != index)
        co_return;
    highlightedMessageId_ = messageId;
    doRebuild();
    int highlightMs = kHighlightMs;
    if (bannerJump_)
        highlightMs = kBannerHighlightMs;
    QCoro::Task<bool> holding = waitMs(highlightMs);
    co_await std::move(holding);
    if (!*alive)
        co_return;
    // After a newer scroll began the field is left alone: a newer jump to the same message needs
    // the highlight for its own time.
    if (current(generation) && !disposed_) {
        highlightedMessageId_.reset();
        doRebuild();
    }
}

QCoro::Task<void> ChatScroller::openQuotedMessage(ChatMessage message)
{
    const Alive alive = alive_;
    const QString replyToId = message->replyToId().value_or(QString());
    // scrollToMessage will take this next number, so a mismatch afterwards means that another
    // scroll took over and no toast is due. An empty id returns before a number is taken, which is
    // why it is tested apart and does get the toast.
    const int generation = scrollGeneration_ + 1;
    QCoro::Task<bool> scrolling = scrollToMessage(replyToId, false);
    const bool shown = co_await std::move(scrolling);
    if (!*alive || shown || disposed_)
        co_return;
    // A jump that a newer one took over did not fail.
    if (!replyToId.isEmpty() && !current(generation))
        co_return;
    const AppLocalizations texts = appTextsOf(list_);
    showToast(texts.pick("原始消息已不可用", "The original message is no longer available"));
}

// Uses the banner load and, unlike openQuotedMessage, shows no toast on failure but leaves that to
// the caller.
QCoro::Task<bool> ChatScroller::openPinnedMessage(QString messageId)
{
    QCoro::Task<bool> scrolling = scrollToMessage(std::move(messageId), true);
    const bool shown = co_await std::move(scrolling);
    co_return shown;
}

void ChatScroller::cancelJump()
{
    // Two things have to stop: the pager's load, and a jump that is past its load and already
    // animating, which the raised generation ends.
    pager_->cancelJump();
    // The running jump stops at its next step; with it go its flags.
    ++scrollGeneration_;
    doRebuild();
}

// ---- listeners ----

void ChatScroller::onScroll()
{
    if (!hasPosition())
        return;
    const qint64 at = list_->offset();
    const qint64 maxOffset = list_->maxOffset();
    // The tracker follows programmatic scrolls too. Only the paging below is held back, so that an
    // animation passing an edge does not start a load.
    tracker_->update(static_cast<double>(at), viewportHeight(), static_cast<double>(maxOffset));
    if (programmaticScroll() || pager_->jumpLoading() || config_.viewModel->loading())
        return;
    const qint64 toOldest = std::max<qint64>(maxOffset - at, 0);
    // The older edge is tested first and returns, so a list too short to scroll, which is near
    // both edges, does not ask for newer messages as well.
    if (toOldest < kOlderEdgeDistance) {
        // In search mode the oldest edge pages the results.
        if (searching())
            startDetached(config_.viewModel->loadMoreSearchResults(), kTag, QStringLiteral("loadMoreSearchResults"));
        else
            startDetached(loadOlderPage(), kTag, QStringLiteral("loadOlderPage"));
        return;
    }
    if (at <= kNewerPagingOffset && !searching())
        startDetached(config_.viewModel->loadNewerMessages(), kTag, QStringLiteral("loadNewerMessages"));
}

void ChatScroller::onMetricsChanged()
{
    // Keeps the newest message in view when the bottom inset opens. In history mode this is
    // skipped, because scrollToLatest would load the latest page and take the reader away from the
    // old messages.
    if (!config_.metrics || tracker_->historyMode() || config_.metrics->bottomInset() <= 0)
        return;
    // The group's keyboard is its composer's only.
    if (config_.rules.keyboardNeedsComposerFocus && !(config_.composerHasFocus && config_.composerHasFocus()))
        return;
    scrollToLatest();
}

void ChatScroller::onUserDragStart()
{
    // Outside goToLatest a drag needs no handling here. During it, the raised generation stops the
    // animation at its next frame, and the flag keeps a finished load from moving the list.
    if (!goToLatestRunning_)
        return;
    userInterruptedScroll_ = true;
    ++scrollGeneration_;
}

qint64 ChatScroller::distanceBeforeArrival(const QString& previousNewestId, const QString& newestId) const
{
    if (!hasPosition())
        return 0;
    qint64 at = list_->offset();
    // The list holds what the reader sees while rows arrive below it, so its
    // offset grew by the new rows; the reader was as far away as before.
    const MessageListModel* model = list_->model();
    // With pending inputs the new rows are not placed yet and the offset is still the old one.
    // Otherwise, a reader now at 500 after one row of 80 arrived was 420 away. A reader at 0 would
    // give -80, so the result is kept at 0 or more.
    if (!model->hasPendingInputs()) {
        const int previous = model->positionOfMessage(previousNewestId);
        const int newest = model->positionOfMessage(newestId);
        if (previous >= 0 && newest >= 0 && newest < previous)
            at -= list_->geometry().bottomOf(previous) - list_->geometry().bottomOf(newest);
    }
    return std::max<qint64>(0, at);
}

void ChatScroller::reportUploadFailure()
{
    const AppLocalizations texts = appTextsOf(list_);
    const QString fallback = texts.pick("文件上传失败", "Failed to upload file");
    const std::exception_ptr error = config_.viewModel->lastUploadError();
    if (!config_.rules.quietAfterShownUploadError) {
        showToast(errorMessageOfException(error, fallback).value_or(fallback));
        return;
    }
    // The group says nothing more when the transport already showed the error.
    if (!error) {
        showToast(fallback);
        return;
    }
    if (const std::optional<QString> text = errorMessageOfException(error, fallback))
        showToast(*text);
}

void ChatScroller::onViewModelChanged()
{
    if (disposed_)
        return;
    const std::shared_ptr<ChatSessionViewModel>& viewModel = config_.viewModel;
    tracker_->setHistoryMode(viewModel->historyMode());
    // Only the increase is counted: from 2 to 5 adds three. When the number falls the loop does
    // not run, and the lower value becomes the new base.
    const int unseen = viewModel->unseenWhileInHistory();
    for (int k = seenUnseen_; k < unseen; ++k)
        tracker_->countNewMessage();
    seenUnseen_ = unseen;

    // Several failures since the last change give one report, as the seen count moves straight to
    // the present total.
    if (viewModel->uploadFailureCount() > seenFailures_) {
        seenFailures_ = viewModel->uploadFailureCount();
        reportUploadFailure();
    }

    // The group follows what its list shows; while searching that is the
    // results, so the window behind them is followed instead.
    // Read only through const access: the list is shared with the view
    // model and must not be copied on every change.
    const QList<ChatMessage> messages =
        config_.rules.followsShownList && !searching() ? shown() : viewModel->messages();
    std::optional<QString> newestId;
    if (!messages.isEmpty() && !messages.constLast()->id.isEmpty())
        newestId = messages.constLast()->id;
    const int count = static_cast<int>(messages.size());
    // The old values are saved and replaced before the returns below, so changes that move
    // nothing, as in history mode, still become the base for the next comparison.
    const std::optional<QString> previousId = lastNewestId_;
    const int previousCount = lastCount_;
    lastNewestId_ = newestId;
    lastCount_ = count;

    // Without a previous id this is the first filling of the list, not an arrival, so nothing
    // scrolls and nothing is counted.
    if (messages.isEmpty() || !newestId || !previousId || viewModel->historyMode() || *newestId == *previousId)
        return;
    // The reference points into the local list, which keeps the message in place even if the
    // callback below changes the view model. That callback may also dispose the scroller, hence
    // the check after it.
    const ChatMessage& newest = messages.constLast();
    const bool system = newest->type == QLatin1String("SYSTEM");
    if (config_.onNewestChanged) {
        config_.onNewestChanged(newest);
        if (disposed_)
            return;
    }
    // In the direct chat a SYSTEM message never moves the list; in the group
    // only one of the user's own is exempt from going to the latest messages.
    if (jumpInProgress() || (!config_.rules.ownNewestAlwaysWins && system))
        return;
    // The sender is compared with the user's id, from the view model or else the signed-in
    // account. If neither gives one, the message's own isMine decides.
    std::optional<QString> me = viewModel->myUserId();
    if ((!me || me->isEmpty()) && config_.signedInUserId)
        me = config_.signedInUserId();
    const bool own = me && !me->isEmpty() ? newest->senderId == *me : newest->isMine;
    // A new newest id without a larger count means that the last message was replaced or removed,
    // not that one was added. Only growth counts as an arrival.
    const bool grew = count > previousCount;
    const qint64 away = distanceBeforeArrival(*previousId, *newestId);
    // In the group an own message ends the choice here: the count is cleared, but the list moves
    // only for an added message that is not SYSTEM.
    if (config_.rules.ownNewestAlwaysWins && own) {
        tracker_->clearNewCount();
        if (grew && !system)
            startDetached(goToLatest(), kTag, QStringLiteral("goToLatest"));
    } else if (grew && own) {
        tracker_->clearNewCount();
        startDetached(goToLatest(), kTag, QStringLiteral("goToLatest"));
    } else if (grew) {
        // A reader near the newest edge is taken along. One beyond kCountDistance gets a higher
        // count instead, and between the two limits nothing happens. Search results are not
        // scrolled by an arrival.
        if (away <= kFollowDistance && !tracker_->historyMode() && !searching())
            startDetached(animateToNewest(), kTag, QStringLiteral("animateToNewest"));
        else if (tracker_->historyMode() || away > kCountDistance)
            tracker_->countNewMessage();
    } else if (own && !(hasPosition() && away > kCountDistance)) {
        // An own message that replaced the newest one brings the list to offset 0, unless the
        // reader was further away than kCountDistance.
        scrollToLatest();
    }
}

}  // namespace quillo
