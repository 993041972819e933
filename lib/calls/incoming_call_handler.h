#pragma once

#include "lib/calls/call_screen_launcher.h"
#include "lib/calls/incoming_call_presenter.h"
#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"
#include "lib/session/sign_in_hooks.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiBaseUrlSource;
class CallRepository;
class CallRingtone;
class CallService;
class CallUiBridge;
class Clock;
class IncomingCallReceiver;
class RouterHooks;
class SecureStore;
class SocketService;
class VoipPushListener;

struct IncomingCallDependencies {
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<CallRepository> calls;
    std::shared_ptr<SecureStore> store;
    std::shared_ptr<ApiBaseUrlSource> endpoint;
    std::shared_ptr<CallUiBridge> callUi;
    std::shared_ptr<CallService> callService;
    std::shared_ptr<CallRingtone> ringtone;
    std::shared_ptr<VoipPushListener> voipPush;
    // The app's clock when none.
    std::shared_ptr<Clock> clock;
    // The app's lifecycle when none.
    AppLifecycleSource* lifecycle = nullptr;
};

// The one service that learns of calls to the signed-in user (the socket,
// a push wake, the native side's actions and call UI, the conversation
// list), decides whether each still rings here, remembers what it took in
// or saw end, applies the busy rule and hands valid calls to the presenter.
// A missing dependency makes its part do nothing.
class IncomingCallHandler : public IncomingCallStarter {
public:
    // More than this many remembered seen or ended ids: the oldest goes.
    static constexpr int kRememberedLimit = 100;
    static constexpr int kNativeEndChecks = 30;
    static constexpr std::chrono::milliseconds kNativeEndCheckInterval{100};
    static constexpr int kRejectAttempts = 2;

    explicit IncomingCallHandler(IncomingCallDependencies deps);
    ~IncomingCallHandler() override;

    // Once until reset: the presenter's handlers, the native entries, the
    // five call streams of the socket, then the socket's connect (without a
    // stored token nothing connects; a failure is logged).
    QCoro::Task<void> start() override;
    // Sign-out: the streams go, every mark is forgotten and the presented
    // call is dismissed; the next sign-in starts it again.
    virtual QCoro::Task<void> reset();

    // The socket entries.
    QCoro::Task<void> onSocketIncoming(QJsonObject payload);
    QCoro::Task<void> onParticipantInvited(QJsonObject payload);
    QCoro::Task<void> onParticipantJoined(QJsonObject payload);
    QCoro::Task<void> onParticipantRejected(QJsonObject payload);
    void onSocketEnded(const QJsonObject& payload);
    QCoro::Task<std::optional<CallRecord>> fetchCallForEvent(QJsonObject payload, bool allowKnown = false);

    // The conversation list: true when the call is presented (again).
    QCoro::Task<bool> reopenIncoming(QString callId);
    // The native entries.
    QCoro::Task<void> handlePushWake(QString callId);
    QCoro::Task<bool> showFromPending(QString callId);
    QCoro::Task<void> onNativeEnd(QString callId);
    QCoro::Task<void> postReject(QString callId);
    // An action of the native side: "show", "answer", anything else declines.
    QCoro::Task<void> dispatch(QString action, QString callId);

    QCoro::Task<std::optional<QString>> readMyUserId();
    QCoro::Task<bool> isStillRinging(CallRecord call);
    QCoro::Task<bool> isTargetedGroupCall(CallRecord call);
    void showUnlessBusy(const CallRecord& call);
    // A group chat joins the running call of its conversation: later entries
    // of that call are skipped and its incoming presentation ends.
    QCoro::Task<void> markJoinedFromChat(QString callId);

    // Accepts the call: the launcher takes it to its call page. A test may
    // script the answer instead (the call is recorded either way).
    QCoro::Task<bool> answer(CallRecord call, UserSummary caller, bool isSfu, RouterHooks* navigator = nullptr);
    using AnswerScript = std::function<bool(const CallRecord& call)>;
    void setAnswerScript(AnswerScript script) { answerScript_ = std::move(script); }
    const QList<CallRecord>& answeredCalls() const { return answeredCalls_; }

    // Declines the call: the running session of it sends no leave, the
    // presentation ends and the reject goes out in the background.
    QCoro::Task<void> rejectIncoming(QString callId);
    void markEndedAndDismiss(const QString& callId, bool endCallUi = true);
    void markSeen(const QString& callId, const QString& source, const CallRecord& call,
                  const std::optional<QString>& myUserId);
    void markEnded(const QString& callId);
    bool isAlreadyKnown(const QString& callId) const;
    void markAnsweredNatively(const QString& callId);
    void clearAnsweredNatively(const QString& callId);
    void logSkip(const QString& callId, const QString& phase) const;
    QCoro::Task<void> endCallUiFor(QString callId);

    IncomingCallPresenter& presenter() { return presenter_; }
    const CallScreenLauncher& launcher() const { return launcher_; }
    bool isStarted() const { return started_; }
    const OrderedIdSet& seenCallIds() const { return seenCallIds_; }
    const OrderedIdSet& endedCallIds() const { return endedCallIds_; }
    const QSet<QString>& answeredNativelyCallIds() const { return answeredNativelyCallIds_; }
    const QHash<QString, QString>& sourceByCallId() const { return sourceByCallId_; }
    const QHash<QString, QDateTime>& invitedAtByCallId() const { return invitedAtByCallId_; }
    int subscriptionCount() const { return int(subscriptions_.size()); }

private:
    Clock& clock() const;
    QCoro::Task<void> connectSocket();
    void subscribe();
    void clearMarks(const QString& callId);
    // The id of the running one-to-one call (not ended), else empty.
    static QString runningDirectCallId();
    static QString runningGroupCallId();

    IncomingCallDependencies deps_;
    IncomingCallPresenter presenter_;
    CallScreenLauncher launcher_{presenter_};
    std::unique_ptr<IncomingCallReceiver> receiver_;
    bool started_ = false;
    std::optional<QString> myUserId_;
    OrderedIdSet seenCallIds_;
    QSet<QString> answeredNativelyCallIds_;
    QHash<QString, QString> sourceByCallId_;
    QHash<QString, QDateTime> invitedAtByCallId_;
    OrderedIdSet endedCallIds_;
    QList<QMetaObject::Connection> subscriptions_;
    QObject context_;
    AnswerScript answerScript_;
    QList<CallRecord> answeredCalls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
