#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/completer.h"
#include "lib/calls/call_session_watchers.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/call_meeting_records.h"
#include "lib/transport/http/api_error.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillo {

class CallAudio;
class CallRepository;
class CallService;
class CallUiBridge;
class Clock;
class ClockTimer;
class ConnectivityMonitor;
class HttpError;
class PermissionService;
class SocketService;
enum class SocketConnectionState;

enum class GroupCallStatus { idle, requestingPermission, ringing, ongoing, ended, failed };
// "GroupCallStatus." followed by the member's name.
QString toString(GroupCallStatus status);

// The room link as the call shows it; the call itself sets only excellent,
// reconnecting and disconnected.
enum class GroupConnectionQuality { excellent, good, poor, reconnecting, disconnected };
QString toString(GroupConnectionQuality quality);

// What one group call works with. The process fills it from the service
// locator; a test fills one per client, so several clients with their own
// rooms, sockets and facades live in one process.
struct GroupCallDependencies {
    std::shared_ptr<SfuRoomService> sfu;
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<CallRepository> calls;
    std::shared_ptr<PermissionService> permissions;
    // None: no user service is registered, and the user's id stays unknown.
    std::function<QCoro::Task<std::optional<QString>>()> currentUserId;
    // None: the network kinds are not watched.
    ConnectivityMonitor* connectivity = nullptr;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<CallUiBridge> callUi;
    std::shared_ptr<CallService> callService;
    std::shared_ptr<CallAudio> audio;
};

// What the call screen makes a call with.
struct GroupCallArgs {
    QString conversationId;
    QString title;
    QString callType = QStringLiteral("AUDIO");
    QList<UserSummary> initialParticipants;
    // The members to invite when the call is created, in the order picked.
    std::optional<QStringList> inviteeIds;
    // Reads the group's current name.
    std::function<QCoro::Task<std::optional<QString>>()> groupNameLoader;
};

// Whether a failed call request says the call is full: any of the body's
// "code", "error" and "message" (and "error"."code" and "error"."message"
// when "error" is a map), else the body itself, contains "CALL_FULL" once
// upper-cased.
bool isCallFullError(const HttpError& error);
bool isCallFullError(std::exception_ptr error);

// A call participant as the group call lists it: its user's id, else the
// userId; a deleted user without a name or avatar; else the display name,
// the nickname, the user's id, the userId.
UserSummary groupCallParticipantSummary(const CallParticipant& participant);

// The view model of one group voice or video call in an SFU room: it
// creates the call or joins a running one, connects the room with the
// server's URL and token, rings or goes straight to ongoing, keeps the
// participant model over the call records, and leaves once.
class GroupCall : public ViewModelBase, public std::enable_shared_from_this<GroupCall> {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kNoAnswerTimeout{45};
    static constexpr std::chrono::seconds kInviteLifetime{45};
    static constexpr int kVideoLimit = 9;

    // Makes the call and starts reading the user's id and the group's name.
    static std::shared_ptr<GroupCall> create(GroupCallDependencies deps, GroupCallArgs args);
    ~GroupCall() override;

    QCoro::Task<bool> checkPermissions();
    QCoro::Task<void> start(bool permissionsGranted);
    QCoro::Task<void> join(QString callId, bool acceptOngoing, bool permissionsGranted);
    // Hangs up; completes at once, the server's leave and the room's
    // disconnect running on.
    void leave();
    // The server ended the call.
    QCoro::Task<void> endFromServer(std::optional<qint64> durationSec = std::nullopt);
    void setStatus(GroupCallStatus status);
    void dispose() override;

    // The participant model.
    void applyCallRecord(const CallRecord& record);
    QCoro::Task<void> refreshCall();
    QCoro::Task<bool> inviteParticipants(QList<UserSummary> users);
    // A user who left the call: out of the call until a joined event or a
    // new invitation brings them back.
    void markUserLeft(const QString& userId);
    void startNoAnswerTimer();
    void bindSocketListeners();

    // Its connection upkeep and controls.
    void startCallService();
    void onNetworkChangeRejoin();
    void onConnectionChanged(bool connected);
    void onRemoteMediaAvailable();
    // The server's connected moment, from the answer of the connected
    // report or the call's event, `receivedAt` on the local wall clock.
    void applyConnected(const CallConnectedEvent& event, std::chrono::microseconds receivedAt);
    // Reads the call again after the link came back: false when it is over.
    QCoro::Task<bool> refreshForReconnect();
    QCoro::Task<void> toggleMicrophone(bool muted);
    QCoro::Task<void> toggleSpeaker(bool on);
    QCoro::Task<void> toggleCamera(bool on);
    QCoro::Task<void> switchCamera();
    void clearActionError();
    void freezeDuration();
    void setFinalDuration(qint64 seconds);

    // Read by the screens.
    const GroupCallDependencies& dependencies() const { return deps_; }
    const QString& conversationId() const { return conversationId_; }
    const QString& title() const { return title_; }
    const QString& callType() const { return callType_; }
    bool isVideo() const;
    const std::optional<QString>& callId() const { return callId_; }
    GroupCallStatus status() const { return status_; }
    const std::optional<QString>& errorKey() const { return errorKey_; }
    const std::optional<ApiError>& apiError() const { return apiError_; }
    const std::optional<QString>& myUserId() const { return myUserId_; }
    bool muted() const { return muted_; }
    bool speakerOn() const { return speakerOn_; }
    bool cameraOn() const { return cameraOn_; }
    bool frontCamera() const { return frontCamera_; }
    bool leaving() const { return leaving_; }
    bool disposed() const { return disposed_; }
    GroupConnectionQuality connectionQuality() const { return connectionQuality_; }
    const std::optional<QDateTime>& connectedAt() const { return connectedAt_; }
    qint64 durationSec() const { return durationSec_; }
    const std::optional<qint64>& finalDuration() const { return finalDuration_; }
    bool remoteMediaSeen() const { return remoteMediaSeen_; }
    // Server time minus local time, as measured with the connected moment.
    std::chrono::milliseconds clockOffset() const { return clockOffset_; }
    // The connected moment on the local clock.
    const std::optional<QDateTime>& localConnectedAt() const { return localConnectedAt_; }
    bool markingConnected() const { return markingConnected_; }
    bool rejoining() const { return rejoining_; }
    bool durationTickerRunning() const { return durationTicker_ != nullptr; }
    const std::optional<QString>& actionErrorKey() const { return actionErrorKey_; }
    bool noAnswerTimerRunning() const { return noAnswerTimer_ != nullptr; }
    bool expiryTimerRunning() const { return expiryTimer_ != nullptr; }
    int socketSubscriptions() const { return int(socketListeners_.size()); }

    const QList<UserSummary>& participants() const { return participants_; }
    QList<UserSummary> joinedParticipants() const { return participants_; }
    const QHash<QString, QString>& statuses() const { return statuses_; }
    const QHash<QString, QDateTime>& pendingInvites() const { return pendingInvites_; }
    const QHash<QString, UserSummary>& knownUsers() const { return knownUsers_; }
    const QHash<QString, UserSummary>& recordUsers() const { return recordUsers_; }
    const QSet<QString>& settledUsers() const { return settledUsers_; }
    const QSet<QString>& leftUsers() const { return leftUsers_; }
    const QSet<QString>& hiddenRejected() const { return hiddenRejected_; }
    const QStringList& activeSpeakers() const { return activeSpeakers_; }
    const QHash<QString, ParticipantNetworkQuality>& networkQuality() const { return networkQuality_; }
    const QSet<QString>& mutedIdentities() const { return mutedIdentities_; }
    bool inviting() const { return inviting_; }
    const std::optional<QString>& inviteErrorKey() const { return inviteErrorKey_; }
    // Who is in the call, and who was invited and has not joined (ringing,
    // declined for a second, missed).
    QList<UserSummary> inCallUsers() const;
    QList<UserSummary> notJoinedUsers() const;

private:
    GroupCall(GroupCallDependencies deps, GroupCallArgs args);

    QCoro::Task<void> loadIdentityAndName();
    QCoro::Task<void> createAndConnect(QStringList ids);
    QCoro::Task<void> continueStart(CallJoinResponse created, QStringList ids);
    QCoro::Task<void> afterStartFailure(std::exception_ptr failure, QStringList ids);
    QCoro::Task<void> joinRunning(QString runningId, QStringList ids);
    QCoro::Task<void> joinAndConnect(QString callId, bool acceptOngoing);
    void afterJoinFailure(std::exception_ptr failure);
    QCoro::Task<bool> isLive(QString callId, bool acceptOngoing);
    QCoro::Task<bool> connectSfu(QJsonValue connection);
    QCoro::Task<void> mediaFailureCleanup();
    void afterMediaConnected();
    void fail(const QString& key);
    void scheduleInviteExpiry();
    void expireInvites();
    void onNoAnswer();
    bool belongsToCall(const QJsonObject& payload) const;
    void onParticipantJoined(const QJsonObject& payload);
    void onParticipantLeft(const QJsonObject& payload);
    void onSocketState(SocketConnectionState state);
    void onCallConnected(const QJsonObject& payload);
    void onCallEnded(const QJsonObject& payload);
    void onParticipantRejected(const QJsonObject& payload);
    void onParticipantInvited(const QJsonObject& payload);
    void onMediaState(const QJsonObject& payload);
    QStringList idsToInvite() const;
    bool inParticipants(const QString& userId) const;
    // Sets a user's status, keeping the order in which users first got one.
    void setUserStatus(const QString& userId, const QString& status);
    std::chrono::microseconds wallNow() const;
    std::optional<quint64> ownRoom() const;
    static bool isFinal(GroupCallStatus status);
    QCoro::Task<void> markConnected(QString callId);
    QCoro::Task<void> rejoinAfterNetworkChange();
    QCoro::Task<void> rejoinSteps(QString callId);
    void startDurationClock(const CallConnectedEvent& event, std::chrono::microseconds receivedAt);
    void tickDuration();
    qint64 elapsedSeconds() const;

    GroupCallDependencies deps_;
    QString conversationId_;
    QString title_;
    QString callType_;
    QList<UserSummary> initialParticipants_;
    std::optional<QStringList> inviteeIds_;
    std::function<QCoro::Task<std::optional<QString>>()> groupNameLoader_;

    std::optional<QString> callId_;
    GroupCallStatus status_ = GroupCallStatus::idle;
    std::optional<QString> errorKey_;
    std::optional<ApiError> apiError_;
    std::optional<QString> myUserId_;
    bool muted_ = false;
    bool speakerOn_ = false;
    bool cameraOn_ = false;
    bool frontCamera_ = true;
    bool leaving_ = false;
    bool disposed_ = false;
    // The create was sent twice after a time-out.
    bool createRetried_ = false;

    GroupConnectionQuality connectionQuality_ = GroupConnectionQuality::excellent;
    std::optional<QDateTime> connectedAt_;
    qint64 durationSec_ = 0;
    std::optional<qint64> finalDuration_;
    std::chrono::milliseconds clockOffset_{0};
    std::optional<QDateTime> localConnectedAt_;
    bool remoteMediaSeen_ = false;
    bool markingConnected_ = false;
    bool rejoining_ = false;
    bool socketConnected_ = false;
    bool microphoneBusy_ = false;
    bool speakerBusy_ = false;
    bool cameraBusy_ = false;
    std::optional<QString> actionErrorKey_;

    QList<UserSummary> participants_;
    QHash<QString, QString> statuses_;
    // The keys of statuses_ in the order they were added.
    QStringList statusOrder_;
    QHash<QString, QDateTime> pendingInvites_;
    QHash<QString, UserSummary> knownUsers_;
    QHash<QString, UserSummary> recordUsers_;
    QSet<QString> settledUsers_;
    QSet<QString> leftUsers_;
    QSet<QString> hiddenRejected_;
    QStringList activeSpeakers_;
    QHash<QString, ParticipantNetworkQuality> networkQuality_;
    QSet<QString> mutedIdentities_;
    bool inviting_ = false;
    std::optional<QString> inviteErrorKey_;

    std::unique_ptr<ClockTimer> noAnswerTimer_;
    std::unique_ptr<ClockTimer> expiryTimer_;
    std::unique_ptr<ClockTimer> durationTicker_;
    // The wait between two connected reports.
    std::unique_ptr<ClockTimer> markConnectedTimer_;
    std::optional<Completer<void>> markConnectedWait_;
    // A decline shown for a second, by user.
    std::map<QString, std::unique_ptr<ClockTimer>> rejectedTimers_;

    QList<QMetaObject::Connection> socketListeners_;
    QMetaObject::Connection socketStateSubscription_;
    std::optional<QString> boundCallId_;
    bool bound_ = false;

    NetworkChangeWatcher networkWatcher_;
    AudioInterruptionWatcher interruptionWatcher_;
    int muteRegistration_ = 0;
    // The room this call connected, by the service's generation.
    std::optional<quint64> roomGeneration_;
};

}  // namespace quillo
