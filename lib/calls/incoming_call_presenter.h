#pragma once

#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AppLifecycleSource;
class CallRingtone;
class CallService;
class CallUiBridge;
class Clock;
class ClockTimer;
class RouterHooks;

// Call ids in the order they were first added; small enough (about a
// hundred) that a list serves.
class OrderedIdSet {
public:
    bool contains(const QString& id) const { return ids_.contains(id); }
    // An id already held keeps its place.
    void add(const QString& id);
    bool remove(const QString& id) { return ids_.removeOne(id); }
    // The oldest id, taken out; none when empty.
    std::optional<QString> takeOldest();
    void clear() { ids_.clear(); }
    int size() const { return int(ids_.size()); }
    const QStringList& ids() const { return ids_; }

private:
    QStringList ids_;
};

// What the "incoming-call" route is pushed with.
struct IncomingCallArgs {
    CallRecord call;
    UserSummary caller;
    bool isSfu = false;
    RouterHooks* navigator = nullptr;
};

// The call being presented.
class IncomingCallSlot {
public:
    void put(CallRecord call) { call_ = std::move(call); }
    // The held call when its id is this one.
    std::optional<CallRecord> callFor(const QString& callId) const;
    const std::optional<CallRecord>& call() const { return call_; }
    void clear() { call_.reset(); }

private:
    std::optional<CallRecord> call_;
};

struct IncomingCallPresenterDependencies {
    std::shared_ptr<CallUiBridge> callUi;
    std::shared_ptr<CallService> callService;
    std::shared_ptr<CallRingtone> ringtone;
    // The app's clock when none.
    std::shared_ptr<Clock> clock;
    // The app's lifecycle when none.
    AppLifecycleSource* lifecycle = nullptr;
};

// Shows one incoming call at a time: the "incoming-call" route through the
// root router, the ring, the report to the native call UI, and the end of
// the presentation (the call ended, declined, answered or unanswered for
// 46 s). A missing bridge is skipped.
class IncomingCallPresenter {
public:
    using AcceptHandler =
        std::function<QCoro::Task<bool>(CallRecord call, UserSummary caller, bool isSfu, RouterHooks* navigator)>;
    using CallIdHandler = std::function<QCoro::Task<void>(QString callId)>;

    static constexpr std::chrono::seconds kAutoDismiss{46};
    static constexpr std::chrono::milliseconds kRouteRetry{250};
    static constexpr int kRouteRetryTicks = 40;
    static constexpr std::chrono::milliseconds kBackgroundRingDelay{300};
    static constexpr int kSuppressedLimit = 50;

    explicit IncomingCallPresenter(IncomingCallPresenterDependencies deps);
    ~IncomingCallPresenter();
    IncomingCallPresenter(const IncomingCallPresenter&) = delete;
    IncomingCallPresenter& operator=(const IncomingCallPresenter&) = delete;

    // Keeps the handlers and gives the native call UI its callbacks, which
    // replays the events it queued meanwhile.
    void setHandlers(AcceptHandler accept, CallIdHandler nativeEnd, CallIdHandler reject);

    void show(const CallRecord& call, const OrderedIdSet& endedCallIds);
    void presentIfResumed();
    void ringIfResumed();
    void pushIncomingScreen(const CallRecord& call, const UserSummary& caller, bool isSfu);
    bool isIncomingRouteOnTop() const;
    QCoro::Task<void> reportToCallUi(CallRecord call, UserSummary caller, bool isSfu);

    QCoro::Task<void> onCallUiAnswer(QString callId);
    QCoro::Task<void> onCallUiEnd(QString callId);
    QCoro::Task<void> onCallUiReject(QString callId);
    QCoro::Task<bool> acceptNatively(QString callId);
    QCoro::Task<void> retryPendingNativeAnswer(QString callId);

    // The app went to the background while the call is shown.
    QCoro::Task<void> handleLifecycleChange();
    QCoro::Task<void> ringInBackground(CallRecord call, UserSummary caller);

    void dismiss(bool endCallUi = true);
    void dismissIfActive(const QString& callId, bool endCallUi = true);
    // Accepted here: later deliveries of the call are not shown; answers
    // whether the incoming page was taken down.
    bool popIncomingOnAccept(const QString& callId);
    void clearIfActive(const QString& callId);
    QCoro::Task<void> answerInCallUi(QString callId);

    void suppress(const QString& callId);
    void unsuppress(const QString& callId) { suppressedCallIds_.remove(callId); }

    bool isShowing() const { return showing_; }
    const std::optional<QString>& activeCallId() const { return activeCallId_; }
    bool isPresenting(const QString& callId) const { return activeCallId_ && *activeCallId_ == callId; }
    bool routePushed() const { return routePushed_; }
    const IncomingCallSlot& slot() const { return slot_; }
    const std::optional<QString>& pendingNativeAnswerId() const { return pendingNativeAnswerId_; }
    const OrderedIdSet& suppressedCallIds() const { return suppressedCallIds_; }
    bool isRouteRetrying() const { return routeRetryTimer_ != nullptr; }
    QString presentedText() const { return activeCallId_.value_or(QStringLiteral("null")); }

private:
    bool isResumed() const;
    Clock& clock() const;
    void startRouteRetry(int tick);
    void cancelTimers();
    void stopRingtone();
    void stopCallService();
    void endCallUi(const QString& callId);
    // Takes the incoming page down: a pop while it is on top, else the page
    // itself goes from under whatever was pushed over it.
    void takeDownIncomingPage();
    void playRingtone();

    IncomingCallPresenterDependencies deps_;
    IncomingCallSlot slot_;
    std::optional<QString> activeCallId_;
    bool showing_ = false;
    bool routePushed_ = false;
    QPointer<QObject> incomingPage_;
    std::unique_ptr<ClockTimer> routeRetryTimer_;
    std::unique_ptr<ClockTimer> autoDismissTimer_;
    AcceptHandler acceptHandler_;
    CallIdHandler rejectHandler_;
    CallIdHandler nativeEndHandler_;
    std::optional<QString> pendingNativeAnswerId_;
    OrderedIdSet suppressedCallIds_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::IncomingCallArgs)
