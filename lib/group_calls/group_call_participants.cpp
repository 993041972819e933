// A group call's participant model over the call records: the merge of a
// record, the invitation expiry, the refresh, the lists the screen shows,
// the invitation of more members, the no-answer rule, the full-call test
// and the call's socket subscriptions.

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/voice_call.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/group_call_requests.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillo {
namespace {

const QString kInvited = QStringLiteral("INVITED");
const QString kJoined = QStringLiteral("JOINED");
const QString kLeft = QStringLiteral("LEFT");
const QString kRejected = QStringLiteral("REJECTED");
const QString kMissed = QStringLiteral("MISSED");

// 45 s: an invitation at least this old no longer rings.
constexpr std::chrono::microseconds kExpiredAfter{44'999'999};

// Brings a status to the form of the constants above, so " joined " becomes JOINED. A missing or
// blank status counts as an invitation.
QString statusOf(const CallParticipant& participant)
{
    const QString status = participant.status.value_or(QString()).trimmed().toUpper();
    return status.isEmpty() ? kInvited : status;
}

// Only empty text counts as missing here; spaces are kept.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

UserSummary summaryOfId(const QString& id)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = id;
    return UserSummary(std::move(fields));
}

// A QDateTime counts in milliseconds; the value is widened to microseconds to be compared with
// wallNow.
std::chrono::microseconds sinceEpoch(const QDateTime& time)
{
    return std::chrono::milliseconds(time.toMSecsSinceEpoch());
}

QDateTime timeOf(std::chrono::microseconds sinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count(),
                                          Qt::UTC);
}

// Values that are not strings are skipped, so an "error" that is an object adds nothing here and
// is opened separately by the caller.
void addText(QStringList& candidates, const QJsonValue& value)
{
    if (value.isString())
        candidates.append(value.toString());
}

// The result points into the exception itself, so the caller must hold its exception_ptr for as
// long as it uses the pointer. Failures of another type give null.
const HttpError* asHttpError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& http) {
        return &http;
    } catch (...) {
        return nullptr;
    }
}

// Being a coroutine with value parameters, it keeps its own copies of the repository, the id and
// the list until the request is done.
QCoro::Task<CallRecord> inviteOnServer(std::shared_ptr<CallRepository> calls, QString callId, QStringList ids)
{
    co_return co_await calls->inviteToCall(callId, ids);
}

}  // namespace

// Gathers each text that may hold the error code, from the top level and from a nested "error"
// object. The raw body is looked at only when the parsed data is neither an object nor a string.
bool isCallFullError(const HttpError& error)
{
    QStringList candidates;
    const QJsonValue body = error.data();
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        addText(candidates, object.value(QStringLiteral("code")));
        addText(candidates, object.value(QStringLiteral("error")));
        addText(candidates, object.value(QStringLiteral("message")));
        const QJsonValue nested = object.value(QStringLiteral("error"));
        if (nested.isObject()) {
            addText(candidates, nested.toObject().value(QStringLiteral("code")));
            addText(candidates, nested.toObject().value(QStringLiteral("message")));
        }
    } else if (body.isString()) {
        candidates.append(body.toString());
    } else if (!error.body().isEmpty()) {
        candidates.append(QString::fromUtf8(error.body()));
    }
    for (const QString& candidate : candidates) {
        // A part match in any case is enough, so "call_full: no place left" counts too.
        if (candidate.toUpper().contains(QLatin1String("CALL_FULL")))
            return true;
    }
    return false;
}

bool isCallFullError(std::exception_ptr error)
{
    const HttpError* http = asHttpError(error);
    return http && isCallFullError(*http);
}

// The name is the first non-empty one of display name, nickname, the user's id and the
// participant's userId. A deleted account gets only its id and the deleted mark.
UserSummary groupCallParticipantSummary(const CallParticipant& participant)
{
    const QString userId = participant.userId.value_or(QString());
    UserSummary::Fields fields;
    const std::optional<UserBriefDto>& user = participant.user;
    fields.id = user ? nonEmpty(user->id).value_or(userId) : userId;
    fields.deleted = user && user->deletedAt.has_value();
    if (!fields.deleted) {
        if (user) {
            fields.displayName = nonEmpty(user->displayName)
                                     .value_or(nonEmpty(user->nickname).value_or(nonEmpty(user->id).value_or(userId)));
            fields.avatarUrl = user->avatarUrl.value_or(QString());
        } else {
            fields.displayName = userId;
        }
    }
    return UserSummary(std::move(fields));
}

// Merges a server record into the model in a fixed order: statuses first, then the participants,
// then the open invitations, and last the expiry timer and the listeners. A record may be older
// than what the socket has already told, so leftUsers_ and settledUsers_ hold the facts that it
// may not undo.
void GroupCall::applyCallRecord(const CallRecord& record)
{
    // Only recordUsers_ forgets those who left; knownUsers_ keeps their names for the not-joined
    // list.
    for (const QString& id : leftUsers_)
        recordUsers_.remove(id);
    const QString me = myUserId_.value_or(QString());
    const QStringList picked = inviteeIds_.value_or(QStringList());
    for (const CallParticipant& entry : record.participants) {
        const QString userId = entry.userId.value_or(QString());
        // This stands before the check for the own user, who is given no status but can be among
        // the participants and needs a name there.
        if (entry.user && !userId.isEmpty()) {
            const UserSummary summary = groupCallParticipantSummary(entry);
            recordUsers_.insert(userId, summary);
            knownUsers_.insert(userId, summary);
        }
        if (userId.isEmpty() || userId == me)
            continue;
        const QString status = statusOf(entry);
        // A user who was neither picked nor tracked gets a status only through an invitation.
        // Someone who simply joined still appears among the participants below.
        if (!picked.contains(userId) && !statuses_.contains(userId) && status != kInvited)
            continue;
        // This must come before the settled check, or the new status would be refused. A user
        // settled as LEFT whose entry now says INVITED is freed here and then set to INVITED.
        if (status == kInvited) {
            // A new invitation revives a user who left, declined or missed.
            settledUsers_.remove(userId);
            leftUsers_.remove(userId);
            hiddenRejected_.remove(userId);
        }
        // A settled status yields only to a rejection. If a user was marked LEFT and a late record
        // still says JOINED, LEFT stays.
        if (!settledUsers_.contains(userId) || status == kRejected) {
            setUserStatus(userId, status);
            if (status == kRejected)
                settledUsers_.insert(userId);
        }
    }
    QStringList joined;
    for (const CallParticipant& entry : record.participants) {
        const QString userId = entry.userId.value_or(QString());
        // Keeps the record's order and takes each user once, even when several entries name them.
        if (!userId.isEmpty() && statusOf(entry) == kJoined && !joined.contains(userId))
            joined.append(userId);
    }
    for (const QString& id : joined) {
        // When a user has several entries, JOINED wins over the others unless the user is settled.
        // JOINED followed by LEFT ends as JOINED, while JOINED followed by REJECTED stays
        // REJECTED.
        if (!leftUsers_.contains(id) && !settledUsers_.contains(id) && statuses_.contains(id))
            setUserStatus(id, kJoined);
    }
    QList<UserSummary> present;
    for (const QString& id : joined) {
        // A record made before the user left cannot put them back. A joined event or a new
        // invitation takes them out of leftUsers_.
        if (leftUsers_.contains(id))
            continue;
        present.append(recordUsers_.contains(id) ? recordUsers_.value(id) : summaryOfId(id));
    }
    participants_ = present;

    // The open invitations are built anew from the record, so one that it no longer lists is
    // dropped.
    pendingInvites_.clear();
    const std::chrono::microseconds now = wallNow();
    for (const CallParticipant& entry : record.participants) {
        const QString userId = entry.userId.value_or(QString());
        if (userId.isEmpty() || statusOf(entry) != kInvited || settledUsers_.contains(userId))
            continue;
        // Without a valid time the invitation counts from now and gets its full lifetime.
        const std::chrono::microseconds at =
            entry.invitedAt && entry.invitedAt->isValid() ? sinceEpoch(*entry.invitedAt) : now;
        // More than 44 999 999 µs means 45 000 000 or more, so an invitation exactly 45 s old is
        // missed. An old invitation that the record still lists was freed in the first loop and is
        // settled as missed again here.
        if (now - at > kExpiredAfter) {
            setUserStatus(userId, kMissed);
            settledUsers_.insert(userId);
        } else {
            pendingInvites_.insert(userId, timeOf(at));
        }
    }
    for (auto it = pendingInvites_.begin(); it != pendingInvites_.end();) {
        const QString status = statuses_.value(it.key());
        // Another entry of the same user may have made them rejected or missed after all, and such
        // a user must not count as ringing.
        if (status == kRejected || status == kMissed)
            it = pendingInvites_.erase(it);
        else
            ++it;
    }
    scheduleInviteExpiry();
    // Told last, so that the listeners find statuses, participants and invitations in agreement.
    notifyIfActive();
}

// One timer serves all open invitations: it is set for the oldest, and expireInvites calls back
// here for the next. Two invitations made 10 s apart are thus ended by two firings 10 s apart.
void GroupCall::scheduleInviteExpiry()
{
    expiryTimer_.reset();
    if (disposed_ || pendingInvites_.isEmpty())
        return;
    std::chrono::microseconds earliest = sinceEpoch(pendingInvites_.begin().value());
    for (const QDateTime& at : pendingInvites_)
        earliest = std::min(earliest, sinceEpoch(at));
    const std::chrono::microseconds due =
        earliest + std::chrono::duration_cast<std::chrono::microseconds>(kInviteLifetime);
    // With 1200 µs left the delay is 2 ms; 1 ms would fire too early and find nothing to expire. A
    // time already past gives a delay of 0.
    const std::chrono::microseconds left = due - wallNow();
    // Rounded up, so that the invitation is past its lifetime when it fires.
    const std::chrono::milliseconds delay =
        left.count() <= 0 ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(left);
    expiryTimer_ = deps_.clock->start(delay, [this] { expireInvites(); });
}

// Runs from the timer, and also from inviteParticipants before it counts places, so an invitation
// that has run out does not take one.
void GroupCall::expireInvites()
{
    expiryTimer_.reset();
    const std::chrono::microseconds now = wallNow();
    for (auto it = pendingInvites_.begin(); it != pendingInvites_.end();) {
        if (now - sinceEpoch(it.value()) > kExpiredAfter) {
            setUserStatus(it.key(), kMissed);
            // Settled, so that a later record with another status does not overwrite the miss,
            // unless it brings an invitation or a rejection.
            settledUsers_.insert(it.key());
            it = pendingInvites_.erase(it);
        } else {
            ++it;
        }
    }
    notifyIfActive();
    // Comes after the listeners, one of which may dispose of the call; no new timer is started
    // then.
    scheduleInviteExpiry();
}

// Unlike refreshForReconnect this never ends the call: a failure, a 404 included, is ignored.
QCoro::Task<void> GroupCall::refreshCall()
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (!callId_)
        co_return;
    const QString callId = *callId_;
    std::function<QCoro::Task<CallRecord>()> request = [calls = deps_.calls, callId] { return calls->getCall(callId); };
    const QString label = QStringLiteral("getCall");
    try {
        const CallRecord record = co_await retryGroupCallRequest(std::move(request), label);
        // An answer that arrives after the disposal, or for an earlier call id, is dropped.
        if (!disposed_ && callId_ == callId)
            applyCallRecord(record);
    } catch (...) {
        // The model stays as it is.
    }
}

void GroupCall::markUserLeft(const QString& userId)
{
    if (userId.isEmpty())
        return;
    // Done for users without a status too, because applyCallRecord leaves these ids out of the
    // participants.
    leftUsers_.insert(userId);
    pendingInvites_.remove(userId);
    if (statuses_.contains(userId)) {
        setUserStatus(userId, kLeft);
        // Settled, so a record from before the departure cannot change LEFT back to JOINED.
        settledUsers_.insert(userId);
    }
    activeSpeakers_.removeAll(userId);
    QList<UserSummary> staying;
    for (const UserSummary& user : participants_) {
        if (user->id != userId)
            staying.append(user);
    }
    participants_ = staying;
    notifyIfActive();
}

// Filters participants_ by the current status, because a rejection or an expired invitation
// changes statuses_ without rebuilding that list. A user without a status, such as the own one,
// gives an empty text and stays in.
QList<UserSummary> GroupCall::inCallUsers() const
{
    QList<UserSummary> users;
    for (const UserSummary& user : participants_) {
        const QString status = statuses_.value(user->id);
        if (leftUsers_.contains(user->id) || status == kRejected || status == kMissed || status == kLeft)
            continue;
        users.append(user);
    }
    return users;
}

// New users must enter statuses_ through here, since notJoinedUsers walks statusOrder_. The id is
// added on the first status only, so a user keeps their place through later changes.
void GroupCall::setUserStatus(const QString& userId, const QString& status)
{
    if (!statuses_.contains(userId))
        statusOrder_.append(userId);
    statuses_.insert(userId, status);
}

// Leaves those invited, missed or declined, the last only until hiddenRejected_ takes them. Names
// come from knownUsers_, else the id is shown.
QList<UserSummary> GroupCall::notJoinedUsers() const
{
    QList<UserSummary> users;
    // In the order the users were first given a status: a hash's own order
    // changes from one process to the next.
    for (const QString& id : statusOrder_) {
        const QString status = statuses_.value(id);
        if (status == kJoined || status == kLeft || leftUsers_.contains(id) || hiddenRejected_.contains(id) ||
            inParticipants(id))
            continue;
        users.append(knownUsers_.contains(id) ? knownUsers_.value(id) : summaryOfId(id));
    }
    return users;
}

// Gives true only when the server took the invitation and the same call is still running
// afterwards. Most refusals set inviteErrorKey_; a disposed call, an empty list or an invitation
// already under way returns false without a message.
QCoro::Task<bool> GroupCall::inviteParticipants(QList<UserSummary> users)
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (disposed_ || users.isEmpty() || inviting_)
        co_return false;
    const bool running = status_ == GroupCallStatus::ongoing || status_ == GroupCallStatus::ringing;
    if (!running || !callId_) {
        inviteErrorKey_ = QStringLiteral("callInviteUnavailable");
        notifyIfActive();
        co_return false;
    }
    QStringList ids;
    for (const UserSummary& user : users) {
        const QString id = user->id;
        // Empty ids, the own user and repeats are left out before anything is counted or sent.
        if (id.isEmpty() || (myUserId_ && id == *myUserId_) || ids.contains(id))
            continue;
        ids.append(id);
    }
    if (ids.isEmpty()) {
        inviteErrorKey_ = QStringLiteral("callInviteUnavailable");
        apiError_.reset();
        notifyIfActive();
        co_return false;
    }
    expireInvites();
    if (isVideo()) {
        // A set, so someone who is both a participant and invited takes one place. With A, B and C
        // in the call, D ringing and D and E picked, four are present, one is added, and 5 is
        // compared with the limit. Reaching the limit exactly is allowed.
        QSet<QString> present;
        for (const UserSummary& user : participants_)
            present.insert(user->id);
        for (auto it = pendingInvites_.constBegin(); it != pendingInvites_.constEnd(); ++it)
            present.insert(it.key());
        int added = 0;
        for (const QString& id : ids)
            added += present.contains(id) ? 0 : 1;
        if (present.size() + added > kVideoLimit) {
            inviteErrorKey_ = QStringLiteral("callFull");
            notifyIfActive();
            co_return false;
        }
    }
    // Set before the request is awaited, so a second invitation is refused meanwhile. Every way
    // out below must clear it, or no further invitation would be possible.
    inviting_ = true;
    inviteErrorKey_.reset();
    apiError_.reset();
    notifyIfActive();
    const QString callId = *callId_;
    std::function<QCoro::Task<CallRecord>()> request = [calls = deps_.calls, callId, ids] {
        return inviteOnServer(calls, callId, ids);
    };
    const QString label = QStringLiteral("inviteParticipants");
    std::exception_ptr failure;
    std::optional<CallRecord> answer;
    try {
        answer = co_await retryGroupCallRequest(std::move(request), label);
    } catch (...) {
        failure = std::current_exception();
    }
    if (disposed_) {
        inviting_ = false;
        co_return false;
    }
    if (failure) {
        apiError_ = toApiError(failure);
        const HttpError* http = asHttpError(failure);
        if (http && http->hasResponse()) {
            // Tested before the status codes, so a full call answered with 400 still shows as
            // full.
            if (isCallFullError(*http))
                inviteErrorKey_ = QStringLiteral("callFull");
            else if (http->statusCode() == 400)
                inviteErrorKey_ = QStringLiteral("callInviteUnavailable");
            else if (http->statusCode() == 404)
                inviteErrorKey_ = QStringLiteral("callEnded");
            else
                inviteErrorKey_ = QStringLiteral("callInviteFailed");
        } else {
            inviteErrorKey_ = QStringLiteral("callInviteFailed");
        }
        inviting_ = false;
        notifyIfActive();
        co_return false;
    }
    // The call may have ended or changed during the request; its answer must then not be merged.
    const bool stillRunning = status_ == GroupCallStatus::ongoing || status_ == GroupCallStatus::ringing;
    if (callId_ != callId || !stillRunning) {
        inviteErrorKey_ = QStringLiteral("callEnded");
        inviting_ = false;
        notifyIfActive();
        co_return false;
    }
    // The record goes first, since it rebuilds pendingInvites_, by which the loop below tells who
    // is really ringing.
    applyCallRecord(*answer);
    for (const UserSummary& user : users) {
        if (!pendingInvites_.contains(user->id))
            continue;
        // The summary of the picked user replaces the one made from the record.
        knownUsers_.insert(user->id, user);
        setUserStatus(user->id, kInvited);
        settledUsers_.remove(user->id);
    }
    notifyIfActive();
    inviting_ = false;
    co_return true;
}

// Stopped by applyConnected or by a joined event that makes the call ongoing.
void GroupCall::startNoAnswerTimer()
{
    noAnswerTimer_ = deps_.clock->start(std::chrono::duration_cast<std::chrono::milliseconds>(kNoAnswerTimeout),
                                        [this] { onNoAnswer(); });
}

void GroupCall::onNoAnswer()
{
    noAnswerTimer_.reset();
    if (disposed_ || status_ != GroupCallStatus::ringing)
        return;
    for (auto it = statuses_.begin(); it != statuses_.end(); ++it) {
        if (it.value() == kInvited) {
            // Written through the iterator, since the user is already in statuses_ and keeps their
            // place in statusOrder_.
            it.value() = kMissed;
            settledUsers_.insert(it.key());
        }
    }
    notifyIfActive();
    // Set before leave, so the reason is already in place when the call ends.
    errorKey_ = QStringLiteral("callNoAnswer");
    leave();
}

// --- Socket subscriptions ---------------------------------------------------

void GroupCall::bindSocketListeners()
{
    // Binding again first drops the old connections, or each event would be handled twice.
    for (const QMetaObject::Connection& connection : socketListeners_)
        QObject::disconnect(connection);
    socketListeners_.clear();
    // belongsToCall compares events with this copy. While it is empty, events of every call are
    // accepted.
    boundCallId_ = callId_;
    bound_ = true;
    SocketService& socket = *deps_.socket;
    socketListeners_.append(socket.listen(&SocketService::callJoinedStream, this,
                                          [this](const QJsonObject& payload) { onParticipantJoined(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callLeftStream, this,
                                          [this](const QJsonObject& payload) { onParticipantLeft(payload); }));
    QObject::disconnect(socketStateSubscription_);
    // Set back so that the first connected state heard after binding counts as a change in
    // onSocketState.
    socketConnected_ = false;
    socketStateSubscription_ = socket.listen(&SocketService::connectionStateStream, this,
                                             [this](SocketConnectionState state) { onSocketState(state); });
    socketListeners_.append(socket.listen(&SocketService::callConnectedStream, this,
                                          [this](const QJsonObject& payload) { onCallConnected(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callEndedStream, this,
                                          [this](const QJsonObject& payload) { onCallEnded(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callRejectedStream, this,
                                          [this](const QJsonObject& payload) { onParticipantRejected(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callInvitedStream, this,
                                          [this](const QJsonObject& payload) { onParticipantInvited(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callMediaStateStream, this,
                                          [this](const QJsonObject& payload) { onMediaState(payload); }));
}

bool GroupCall::belongsToCall(const QJsonObject& payload) const
{
    if (!boundCallId_)
        return true;
    QJsonValue id = payload.value(QStringLiteral("callId"));
    if (id.isUndefined() || id.isNull())
        id = payload.value(QStringLiteral("call_id"));
    QString text;
    if (id.isString())
        text = id.toString();
    else if (id.isDouble())
        text = QString::number(id.toDouble());
    // Once an id is bound, an event without a readable id is turned away.
    return !text.isEmpty() && text == *boundCallId_;
}

namespace {

// A numeric id is written with up to 17 digits, so 1234567 comes out in full. Other kinds of value
// give empty text.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

// The user an event is about: "userId", else "user_id" (and a left event's
// "leftUserId").
QString eventUserId(const QJsonObject& payload, bool left = false)
{
    for (const char* key : {"userId", "user_id", "leftUserId"}) {
        // The extra key is tried last, and only for a left event.
        if (!left && QLatin1String(key) == QLatin1String("leftUserId"))
            break;
        const QJsonValue value = payload.value(QLatin1String(key));
        // The first key with a value decides, even when that value yields empty text.
        if (!value.isUndefined() && !value.isNull())
            return textOf(value);
    }
    return QString();
}

// Holds the call until the refresh is done and drops its result, as a detached task has nobody to
// give it to.
QCoro::Task<void> refreshAfterReconnect(std::shared_ptr<GroupCall> call)
{
    co_await call->refreshForReconnect();
}

std::optional<CallRecord> embeddedRecord(const QJsonObject& payload)
{
    const QJsonValue call = payload.value(QStringLiteral("call"));
    if (!call.isObject())
        return std::nullopt;
    return callRecordFromJson(call.toObject());
}

}  // namespace

void GroupCall::onParticipantJoined(const QJsonObject& payload)
{
    if (disposed_ || !belongsToCall(payload))
        return;
    const QString userId = eventUserId(payload);
    if (!userId.isEmpty()) {
        // The join undoes an earlier departure. It must happen before the record is merged, which
        // would otherwise leave the user out of the participants.
        leftUsers_.remove(userId);
        // A user without a status gets none here; the record brings them in as a participant.
        if (statuses_.contains(userId)) {
            setUserStatus(userId, kJoined);
            settledUsers_.remove(userId);
            notifyIfActive();
        }
    }
    if (const std::optional<CallRecord> record = embeddedRecord(payload))
        applyCallRecord(*record);
    else
        startDetached(refreshCall(), QStringLiteral("GroupCall"), QStringLiteral("refresh"));
    // participants_ can include the own user, so it takes two to show that somebody has answered.
    // disposed_ is asked again because a listener may have ended the call during the merge.
    if (!disposed_ && status_ == GroupCallStatus::ringing && participants_.size() >= 2) {
        setStatus(GroupCallStatus::ongoing);
        noAnswerTimer_.reset();
    }
}

void GroupCall::onParticipantLeft(const QJsonObject& payload)
{
    if (disposed_ || !belongsToCall(payload))
        return;
    // Marked before the record is merged, since that record may still list the user as joined.
    markUserLeft(eventUserId(payload, true));
    const std::optional<CallRecord> record = embeddedRecord(payload);
    if (!record) {
        startDetached(refreshCall(), QStringLiteral("GroupCall"), QStringLiteral("refresh"));
        return;
    }
    for (const CallParticipant& entry : record->participants) {
        // Others whom the record shows as gone are marked too, so they also lose their place among
        // speakers and invitations.
        if (statusOf(entry) == kLeft)
            markUserLeft(entry.userId.value_or(QString()));
    }
    for (const QString& id : leftUsers_)
        activeSpeakers_.removeAll(id);
    applyCallRecord(*record);
}

// Only the change to connected during an ongoing call starts a refresh, to catch up on events
// missed while the socket was down. A repeated connected state does nothing.
void GroupCall::onSocketState(SocketConnectionState state)
{
    const bool wasConnected = socketConnected_;
    socketConnected_ = state == SocketConnectionState::connected;
    if (socketConnected_ && !wasConnected && !disposed_ && status_ == GroupCallStatus::ongoing)
        startDetached(refreshAfterReconnect(shared_from_this()), QStringLiteral("GroupCall"),
                      QStringLiteral("refreshForReconnect"));
}

void GroupCall::onCallConnected(const QJsonObject& payload)
{
    if (disposed_ || !belongsToCall(payload))
        return;
    // Takes the same way as the answer to markConnected, so whichever arrives first starts the
    // clock.
    applyConnected(CallConnectedEvent::fromJson(payload), wallNow());
}

void GroupCall::onCallEnded(const QJsonObject& payload)
{
    if (disposed_ || !belongsToCall(payload))
        return;
    const CallEndedEvent event = CallEndedEvent::fromJson(payload);
    // The server's duration is passed on with the end of the call.
    startDetached(endFromServer(event.durationSec), QStringLiteral("GroupCall"), QStringLiteral("ended"));
}

void GroupCall::onParticipantRejected(const QJsonObject& payload)
{
    if (disposed_ || !belongsToCall(payload))
        return;
    const QString userId = eventUserId(payload);
    if (!userId.isEmpty() && statuses_.contains(userId)) {
        setUserStatus(userId, kRejected);
        // Settled at once, so a record still saying JOINED does not undo the refusal.
        settledUsers_.insert(userId);
        pendingInvites_.remove(userId);
        notifyIfActive();
        // Shown as declined for a second, then out of the not-joined list.
        rejectedTimers_[userId] = deps_.clock->start(std::chrono::seconds(1), [this, userId] {
            // The timer is this call's own and goes with it; erasing it
            // last keeps the running callback alive until it returns.
            if (!disposed_ && statuses_.value(userId) == kRejected) {
                // Reached only if the user still counts as declined; a new invitation within that
                // second changes the status and keeps them listed.
                hiddenRejected_.insert(userId);
                notifyIfActive();
            }
            rejectedTimers_.erase(userId);
        });
    }
    startDetached(refreshCall(), QStringLiteral("GroupCall"), QStringLiteral("refresh"));
}

void GroupCall::onParticipantInvited(const QJsonObject& payload)
{
    if (disposed_ || !belongsToCall(payload))
        return;
    // The merge gives even an unknown user a status when their entry says INVITED, so people
    // invited by others show up as well.
    if (const std::optional<CallRecord> record = embeddedRecord(payload))
        applyCallRecord(*record);
    else
        startDetached(refreshCall(), QStringLiteral("GroupCall"), QStringLiteral("refresh"));
}

void GroupCall::onMediaState(const QJsonObject& payload)
{
    if (disposed_ || !callId_)
        return;
    // Reads the id under the same two keys as belongsToCall, but compares it with callId_ and not
    // with the bound copy.
    QJsonValue id = payload.value(QStringLiteral("callId"));
    if (id.isUndefined() || id.isNull())
        id = payload.value(QStringLiteral("call_id"));
    // Media marks always need this call's id, bound or not.
    if (textOf(id) != *callId_ || eventUserId(payload).isEmpty())
        return;
    notifyIfActive();
}

}  // namespace quillo
