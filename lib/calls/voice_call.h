#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/calls/call_session_watchers.h"
#include "lib/calls/media/web_rtc_backend.h"
#include "lib/transport/api/call_meeting_records.h"
#include "lib/transport/http/api_error.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class CallAudio;
class CallMediaService;
class CallRepository;
class CallService;
class CallUiBridge;
class CallWaitingTone;
class Clock;
class ClockTimer;
class ConnectivityMonitor;
class PermissionService;
class SocketService;
enum class SocketConnectionState;
template <typename T> class Completer;

enum class VoiceCallStatus { idle, requestingPermission, ringing, connecting, ongoing, ended, failed };
// "VoiceCallStatus." followed by the value's name.
QString toString(VoiceCallStatus status);

enum class CallConnectionQuality { excellent, good, poor, reconnecting, disconnected };

// What one call session works with. The process fills it from the service
// locator; a test fills one per client, so two sessions of two users live
// in one process.
struct VoiceCallDependencies {
    std::shared_ptr<CallMediaService> media;
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<CallRepository> calls;
    std::function<QCoro::Task<std::optional<QString>>()> currentUserId;
    std::shared_ptr<PermissionService> permissions;
    // None: the network kinds are not watched.
    ConnectivityMonitor* connectivity = nullptr;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<CallUiBridge> callUi;
    std::shared_ptr<CallService> callService;
    std::shared_ptr<CallAudio> audio;
    // The session's own tones.
    std::shared_ptr<CallWaitingTone> waitingTone;
};

// A "call:ended" payload: each value from the payload, else from its nested
// `call` object (`status`, `endReason`, `durationSec`), as text; the
// duration read leniently.
struct CallEndedEvent {
    std::optional<QString> status;
    std::optional<QString> reason;
    std::optional<qint64> durationSec;
    static CallEndedEvent fromJson(const QJsonObject& payload);
};

// The view model of one one-to-one voice or video call, from the call
// screen's open to the disposal: its status machine, its timers on the
// clock, the socket listeners of its call, the duration on the server's
// clock, the session controls, the clean-up and the one leave.
class VoiceCall : public ViewModelBase, public std::enable_shared_from_this<VoiceCall> {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kNoAnswerTimeout{45};
    static constexpr std::chrono::seconds kCalleeIceTimeout{15};
    static constexpr std::chrono::seconds kDisconnectedTimeout{5};
    static constexpr std::chrono::milliseconds kDurationTick{250};
    static constexpr std::chrono::seconds kSocketWait{8};
    static constexpr int kMaxIceRestarts = 2;
    static constexpr int kListenerCount = 9;

    VoiceCall(VoiceCallDependencies deps, QString conversationId, QString peerName,
              QString callType = QStringLiteral("AUDIO"));
    ~VoiceCall() override;

    // Outgoing: create the call, set up, ring.
    QCoro::Task<void> startCall();
    // Accepted incoming call: join it, set up, answer the waiting offer.
    QCoro::Task<void> joinExistingCall(QString callId);

    void setStatus(VoiceCallStatus status);
    QCoro::Task<void> hangUp();
    void dispose() override;
    void endFromServer(std::optional<CallRecord> record = std::nullopt);
    void failConnection();
    void cleanup();
    // This call was declined from the incoming path: no leave is sent for it.
    void markRejected() { rejectedLocally_ = true; }

    QCoro::Task<void> toggleMute(bool muted);
    QCoro::Task<void> toggleCamera(bool on);
    QCoro::Task<void> switchCamera();
    void toggleSpeaker();

    // The ICE and peer connection states of the media layer.
    void handleIceState(IceConnectionState state);
    void onPeerConnectionState(PeerConnectionState state);
    void updateQuality(IceConnectionState state);
    void onNetworkChanged();
    void playUnavailableToneIf(bool busy = false);
    void startNoAnswerTimer();

    // The server's connected time, received at `receivedAt` (wall time).
    void applyConnected(const CallConnectedEvent& event, QDateTime receivedAt);
    qint64 elapsedSeconds() const;
    void freezeDuration(bool notify = true);
    void setFinalDuration(qint64 seconds);

    void bindSocketListeners();
    bool callIdMatches(const QJsonObject& payload) const;
    bool callIdMatchesEnded(const QJsonObject& payload) const;
    void onConnected(const QJsonObject& payload);
    void onCallEnded(const QJsonObject& payload);
    void onParticipantRejected(const QJsonObject& payload);
    void onMediaState(const QJsonObject& payload);
    void onParticipantJoined(const QJsonObject& payload);
    void onCallOffer(const QJsonObject& payload);
    void onCallAnswer(const QJsonObject& payload);
    void onCallIceCandidate(const QJsonObject& payload);
    // Every connected state of the socket: the call checked on the server.
    void onSocketStateChanged(SocketConnectionState state);
    // Once per loss of the socket, when it is back.
    QCoro::Task<void> refreshAfterReconnect();
    // The caller's: new ICE servers and an ICE-restart offer.
    QCoro::Task<void> restartIce();

    QCoro::Task<bool> checkPermissions();
    QCoro::Task<void> setupMediaAndSocket(QList<QVariantMap> iceServers);
    QCoro::Task<void> ringAsCaller(QList<QVariantMap> iceServers);
    QCoro::Task<void> drainPendingOffer();
    QCoro::Task<void> waitForSocket();

    // Read by the screens.
    const QString& conversationId() const { return conversationId_; }
    // What the session was made with; the active slot binds its renderer over them.
    const VoiceCallDependencies& dependencies() const { return deps_; }
    const QString& peerName() const { return peerName_; }
    const QString& callType() const { return callType_; }
    bool isVideo() const;
    const std::optional<QString>& callId() const { return callId_; }
    const std::optional<QString>& peerUserId() const { return peerUserId_; }
    bool isCaller() const { return isCaller_; }
    bool peerJoined() const { return peerJoined_; }
    VoiceCallStatus status() const { return status_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& apiError() const { return apiError_; }
    const std::optional<QString>& transientErrorKey() const { return transientErrorKey_; }
    void clearTransientErrorKey() { transientErrorKey_.reset(); }
    bool muted() const { return muted_; }
    bool speakerOn() const { return speakerOn_; }
    bool cameraEnabled() const { return cameraEnabled_; }
    bool frontCamera() const { return frontCamera_; }
    bool remoteVideoEnabled() const { return remoteVideoEnabled_; }
    bool cameraSwitching() const { return cameraSwitching_; }
    bool noLocalAudio() const { return noLocalAudio_; }
    CallConnectionQuality quality() const { return quality_; }
    bool reconnecting() const { return reconnecting_; }
    bool iceConnected() const { return iceConnected_; }
    bool remoteTrackReceived() const { return remoteTrackReceived_; }
    int iceRestartCount() const { return iceRestartCount_; }
    const std::optional<QDateTime>& connectedAt() const { return connectedAt_; }
    qint64 durationSeconds() const { return durationSeconds_; }
    const std::optional<qint64>& finalDuration() const { return finalDuration_; }
    int ringSeconds() const { return ringSeconds_; }
    bool connectedSignalPending() const { return connectedSignalPending_; }
    void clearConnectedSignal() { connectedSignalPending_ = false; }
    bool isLeaving() const { return leaving_; }
    bool endedRemotely() const { return endedRemotely_; }
    bool rejectedLocally() const { return rejectedLocally_; }
    bool cleanedUp() const { return cleanedUp_; }
    bool disposed() const { return disposed_; }
    bool noAnswerTimerRunning() const { return noAnswerTimer_ != nullptr; }
    bool iceTimerRunning() const { return iceTimer_ != nullptr; }
    bool mediaReady() const;
    int socketSubscriptions() const { return int(socketListeners_.size()); }

private:
    QCoro::Task<void> joinRunningCall(QString runningId);
    QCoro::Task<void> continueAsCaller(CallRecord existing, std::optional<QString> me);
    QCoro::Task<void> setupAfterCreate(CallJoinResponse created);
    QCoro::Task<bool> joinAfterSocket();
    QCoro::Task<void> afterJoinFailure(std::exception_ptr error);
    QCoro::Task<bool> checkCamera();
    // After a wait of the set-up found the session disposed: release what
    // this set-up made and the media service still holds as its own.
    void abandonSetup();
    void leaveDetached(std::optional<qint64> durationSec);
    void installMediaCallbacks();
    void removeMediaCallbacks();
    void closeMediaDetached();
    void startRingCounter();
    void ringTick();
    QCoro::Task<void> participantJoined(QString userId);
    QCoro::Task<void> callOffer(std::optional<QString> fromUserId, SdpMap offer);
    QCoro::Task<void> callAnswer(SdpMap answer);
    QCoro::Task<void> checkCallAfterReconnect();
    // Whether a sender may be this call's peer; a first sender becomes it.
    bool takeAsPeer(const QString& userId);
    void startIceRestart();
    QCoro::Task<void> reportConnected(QString callId);
    void stopRingCounter();
    void startDurationClock(const CallConnectedEvent& event, QDateTime receivedAt);
    void stopDurationTick();
    void tick();
    void tryReportConnected();
    void onRemoteStream(const MediaStreamPtr& stream);
    void onLocalCandidate(const QVariantMap& candidate);
    void watchSocketState();
    void onSocketConnectionState(SocketConnectionState state);
    // The outbound signalling; each goes out only when the call id and the
    // peer are both known.
    bool canSignal() const;
    void emitCallOffer(const QString& callId, const SdpMap& offer, const QString& targetUserId);
    void emitCallAnswer(const QString& callId, const SdpMap& answer, const QString& targetUserId);
    void emitIceCandidate(const QString& callId, const QVariantMap& candidate, const QString& targetUserId);
    // One flag per event: "audioEnabled" or "videoEnabled".
    void emitCallMediaState(const QString& callId, const QString& flag, bool enabled, const QString& targetUserId);
    std::optional<qint64> leaveDuration() const;
    QDateTime wallNow() const;
    static bool isTerminal(VoiceCallStatus status);

    VoiceCallDependencies deps_;
    QString conversationId_;
    QString peerName_;
    QString callType_;
    std::optional<QString> callId_;
    std::optional<QString> peerUserId_;
    bool isCaller_ = true;
    bool peerJoined_ = false;
    VoiceCallStatus status_ = VoiceCallStatus::idle;

    std::optional<QString> errorKey_;
    std::optional<ApiError> apiError_;
    std::optional<QString> transientErrorKey_;

    bool muted_ = false;
    bool speakerOn_ = false;
    bool cameraEnabled_ = false;
    bool frontCamera_ = true;
    bool remoteVideoEnabled_ = true;
    bool cameraSwitching_ = false;
    bool noLocalAudio_ = false;

    CallConnectionQuality quality_ = CallConnectionQuality::excellent;
    bool reconnecting_ = false;
    bool iceConnected_ = false;
    bool remoteTrackReceived_ = false;
    int iceRestartCount_ = 0;
    IceConnectionState lastIceState_ = IceConnectionState::New;

    std::optional<QDateTime> connectedAt_;
    std::chrono::milliseconds serverOffset_{0};
    qint64 durationSeconds_ = 0;
    std::optional<qint64> finalDuration_;

    int ringSeconds_ = 0;
    std::optional<QDateTime> ringStartedAt_;

    bool reportingConnected_ = false;
    bool leaving_ = false;
    bool endedRemotely_ = false;
    bool rejectedLocally_ = false;
    bool cleanedUp_ = false;
    bool disposed_ = false;
    bool connectedSignalPending_ = false;
    bool socketConnected_ = false;
    bool watchingSocket_ = false;
    bool callbacksInstalled_ = false;
    // The create whose answer was lost was sent again.
    bool createRetried_ = false;

    std::unique_ptr<ClockTimer> noAnswerTimer_;
    std::unique_ptr<ClockTimer> iceTimer_;
    std::unique_ptr<ClockTimer> durationTick_;
    std::unique_ptr<ClockTimer> ringCounter_;

    QList<QMetaObject::Connection> socketListeners_;
    std::optional<QString> boundCallId_;
    QMetaObject::Connection socketStateSubscription_;
    std::shared_ptr<Completer<void>> mediaReady_;

    NetworkChangeWatcher networkWatcher_;
    AudioInterruptionWatcher interruptionWatcher_;
    int muteRegistration_ = 0;

    // The media service's owner token of this session's set-up, and what the
    // set-up made.
    std::uint64_t mediaOwner_ = 0;
    MediaStreamPtr setupStream_;
    WebRtcPeer* setupPeer_ = nullptr;
};

}  // namespace quillo
