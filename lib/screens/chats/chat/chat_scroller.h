#pragma once

#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/chat/scroll_edge_tracker.h"
#include "lib/models/chat_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class ChatSessionViewModel;
class MessageListView;
class WindowMetricsSource;

// Where a kind of chat scrolls by its own rules; each rule is off in the
// direct chat and on in the group chat.
struct ChatScrollRules {
    // An older page keeps every reader where they were (else only one who
    // was at the oldest edge).
    bool olderPageHoldsEveryReader = false;
    // A jump highlights its message only when it kept its place in the shown
    // list.
    bool highlightOnlyUnmoved = false;
    // The keyboard brings the newest message only while the composer has the
    // input focus.
    bool keyboardNeedsComposerFocus = false;
    // The newest message is followed in the shown list (outside search), not
    // in the view model's window.
    bool followsShownList = false;
    // The newest message of the user's own clears the count and, when new
    // and no system message, goes to the latest; a system message moves the
    // list like any other (else a system message never moves it).
    bool ownNewestAlwaysWins = false;
    // An upload failure whose error the transport already showed toasts
    // nothing more.
    bool quietAfterShownUploadError = false;

    static ChatScrollRules direct() { return {}; }
    static ChatScrollRules group() { return {true, true, true, true, true, true}; }
};

struct ChatScrollerConfig {
    // The screen's list; the scroller listens to its scrolls and to the
    // user's wheel, drag and scroll-bar presses on it.
    MessageListView* list = nullptr;
    std::shared_ptr<ChatSessionViewModel> viewModel;
    ChatScrollRules rules = ChatScrollRules::direct();
    // The list the rows stand for, oldest first: the group's shown list
    // (search results while searching, never check-in events). The view
    // model's messages when missing.
    std::function<QList<ChatMessage>()> shownMessages;
    // Group: the composer has the input focus.
    std::function<bool()> composerHasFocus;
    // Group: the signed-in user's id when the view model does not know it
    // yet (the group record's).
    std::function<std::optional<QString>()> signedInUserId;
    // Group: the newest shown message changed (outside history mode), before
    // the list follows it; the page refreshes the group's detail when it
    // announces new members.
    std::function<void(const ChatMessage& newest)> onNewestChanged;
    // The window's bottom inset; may be missing.
    WindowMetricsSource* metrics = nullptr;
    // Frames are the ticks of this clock (the list's); the highlight's
    // timer runs on `clock` (the app's when null).
    std::shared_ptr<AnimationClock> frames = appAnimationClock();
    Clock* clock = nullptr;
    // The in-chat search is open.
    std::function<bool()> isSearching;
    // The screen rebuilds its list inputs (highlight, scroll flags).
    std::function<void()> rebuild;
};

// A chat's scrolling, by its kind's rules (`ChatScrollRules`): the older pages kept in
// place, the return to the newest message, the jumps to a message with their
// highlight, the scroll listener that pages older and newer messages, and the
// following of the newest message when the view model changes. It owns the
// jump button's tracker and the older-messages pager the page hands to its
// children.
// Every programmatic scroll raises the scroll generation; a running scroll
// stops at its next wait once the generation moved on. Log tag
// "[ChatScroller]".
class ChatScroller : public QObject {
    Q_OBJECT

public:
    explicit ChatScroller(ChatScrollerConfig config, QObject* parent = nullptr);
    ~ChatScroller() override;

    ScrollEdgeTracker* tracker() const { return tracker_; }
    OlderMessagesPager* pager() const { return pager_; }

    // What the list draws.
    const std::optional<QString>& highlightedMessageId() const { return highlightedMessageId_; }
    bool bannerJump() const { return bannerJump_; }
    bool jumpInProgress() const { return jumpInProgress_ && ownerGeneration_ == scrollGeneration_; }
    bool programmaticScroll() const { return programmaticScroll_ && ownerGeneration_ == scrollGeneration_; }
    bool goToLatestRunning() const { return goToLatestRunning_; }
    int scrollGeneration() const { return scrollGeneration_; }

    // Paging.
    QCoro::Task<void> loadOlderPage();
    QCoro::Task<int> loadOlderKeepingPosition();

    // The newest message.
    QCoro::Task<void> goToLatest();
    void scrollToLatest();
    QCoro::Task<void> settleAfterLayout(int generation, int frames = 0);
    QCoro::Task<void> animateToNewest();

    // Jumps. True when the message was brought into view by a scroll that
    // was not superseded.
    QCoro::Task<bool> scrollToMessage(QString messageId, bool showLoadingBanner = false);
    QCoro::Task<void> animateToMessage(QString messageId, int generation);
    // A reply quote; toasts when its message cannot be shown.
    QCoro::Task<void> openQuotedMessage(ChatMessage message);
    // A pinned-bar entry or a pin event's View: with the loading banner.
    QCoro::Task<bool> openPinnedMessage(QString messageId);
    // The banner's Cancel.
    void cancelJump();

    // Listeners, connected by the constructor; public for the page's own calls.
    void onScroll();
    void onMetricsChanged();
    // The user began to drag, wheel or grab the scroll bar.
    void onUserDragStart();
    // Every change of the view model, after the page's own steps: the
    // history flag and the counts for the button, the upload-failure toast
    // and the following of the newest message.
    void onViewModelChanged();

    // The screen is going away: every running scroll stops at its next wait.
    void dispose();

    // Offset from the newest edge; 0 when the list is not attached.
    qint64 offset() const;
    // The end of the next frame; false when the scroller is gone or
    // disposed meanwhile.
    QCoro::Task<bool> nextFrame();

    static constexpr int kOlderEdgeDistance = 80;
    static constexpr int kNewerPagingOffset = 200;
    static constexpr int kFollowDistance = 80;
    static constexpr int kCountDistance = 300;
    static constexpr int kHighlightMs = 1200;
    static constexpr int kBannerHighlightMs = 1400;
    // Tries to bring an unbuilt row on screen before the jump gives up.
    static constexpr int kAimRounds = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Alive = std::shared_ptr<bool>;
    struct TimedWait {
        Completer<void> done;
        std::unique_ptr<ClockTimer> timer;
    };

    QCoro::Task<bool> waitMs(int ms);
    // False when it did not run to its end.
    QCoro::Task<bool> animateTo(qint64 target, int durationMs, int generation);
    void onFrameTick();
    bool hasPosition() const;
    bool current(int generation) const { return generation == scrollGeneration_; }
    // The scroll of this generation owns the programmatic and jump flags;
    // a newer generation takes them over.
    void claimScroll(int generation, bool jump);
    void finishScroll(int generation);
    void doRebuild();
    bool searching() const;
    QList<ChatMessage> shown() const;
    void reportUploadFailure();
    // How far the reader was from the newest edge before the rows of the
    // newly arrived messages were added.
    qint64 distanceBeforeArrival(const QString& previousNewestId, const QString& newestId) const;
    int viewportHeight() const;

    ChatScrollerConfig config_;
    QPointer<MessageListView> list_;
    QPointer<QWidget> viewport_;
    ScrollEdgeTracker* tracker_ = nullptr;
    OlderMessagesPager* pager_ = nullptr;
    Alive alive_ = std::make_shared<bool>(true);
    bool disposed_ = false;
    std::optional<QString> highlightedMessageId_;
    bool bannerJump_ = false;
    bool jumpInProgress_ = false;
    bool programmaticScroll_ = false;
    int ownerGeneration_ = 0;
    bool goToLatestRunning_ = false;
    bool userInterruptedScroll_ = false;
    int scrollGeneration_ = 0;
    std::optional<QString> lastNewestId_;
    int lastCount_ = 0;
    int seenUnseen_ = 0;
    int seenFailures_ = 0;
    std::vector<Completer<void>> frameWaits_;
    bool holdingFrames_ = false;
    std::vector<TimedWait> timedWaits_;
};

}  // namespace quillo
