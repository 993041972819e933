/*
 * Turns call events from the socket, push wakes, the native side and the chat list into at most
 * one ringing call. A socket event typically passes through reading its call record, learning the
 * user's own id, testing whether the invitation is fresh, marking the id as seen and handing the
 * record to showUnlessBusy. The entries share the sets of seen, ended and natively answered ids,
 * which keep a call that is reported twice from ringing twice. Most entries are coroutines that
 * can outlive the handler, so they hold a copy of the alive flag and test it after a wait. start()
 * has to run before socket events are heard, and reset() puts the handler back so that start() can
 * run again.
 */
#include "lib/calls/incoming_call_handler.h"

#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/incoming_call_platform_hook.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/native_call_entries.h"
#include "lib/calls/voice_call.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("IncomingCallHandler");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Ids arrive as texts or numbers; an empty text counts as none.
QString idText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Goes through qint64 because QString::number on a double keeps six digits: 12345678 would
    // become "1.23457e+07" and match no id. A fraction is dropped.
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    // A missing key, null, boolean or object gives an empty text, which the callers test with
    // isEmpty().
    return QString();
}

// The fallback key also serves when the first key is present but holds no usable id: {"callId":
// "", "id": 7} gives "7".
QString firstIdOf(const QJsonObject& payload, const char* key, const char* fallback)
{
    const QString id = idText(payload.value(QLatin1String(key)));
    return id.isEmpty() ? idText(payload.value(QLatin1String(fallback))) : id;
}

// Makes statuses comparable whatever their case or padding: " ringing " becomes "RINGING". An
// absent status becomes an empty text and so equals none of the names it is compared with.
QString upper(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed().toUpper();
}

// The mode is compared exactly, unlike the statuses, and a record without a mode counts as not
// SFU.
bool isSfu(const CallRecord& call)
{
    return call.mode.value_or(QString()) == QLatin1String("SFU");
}

// A user who is listed but has another status, such as one who has joined, does not count as
// invited here.
bool isInvitedEntry(const CallParticipant& participant, const QString& userId)
{
    return participant.userId == userId && upper(participant.status) == QLatin1String("INVITED");
}

bool isEndedOrRejected(const CallRecord& call)
{
    const QString status = upper(call.status);
    return status == QLatin1String("ENDED") || status == QLatin1String("MISSED") || status == QLatin1String("REJECTED");
}

// The launch push of a platform with VoIP pushes; none here.
QCoro::Task<std::optional<QString>> readInitialVoipPush()
{
    co_return std::nullopt;
}

// Takes its arguments by value because it runs detached and its frame must keep them after the
// caller has returned. Without a registered opener the request is dropped.
QCoro::Task<void> openChatFromNative(QString conversationId, std::optional<QString> messageId)
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<NotificationChatOpener>())
        co_return;
    const auto opener = locator.get<NotificationChatOpener>();
    co_await opener->open(conversationId, messageId);
}

}  // namespace

// The presenter is built from deps_, not from the parameter, which has been moved from by then.
// This relies on deps_ being declared before presenter_ in the class, since members are
// initialised in declaration order.
IncomingCallHandler::IncomingCallHandler(IncomingCallDependencies deps)
    : deps_(std::move(deps)), presenter_(IncomingCallPresenterDependencies{
                                  deps_.callUi, deps_.callService, deps_.ringtone, deps_.clock, deps_.lifecycle})
{
}

// Suspended coroutines share ownership of the flag, so they can still read it after the handler is
// gone and return without touching a member.
IncomingCallHandler::~IncomingCallHandler()
{
    *alive_ = false;
    for (const QMetaObject::Connection& connection : subscriptions_)
        QObject::disconnect(connection);
}

Clock& IncomingCallHandler::clock() const
{
    return deps_.clock ? *deps_.clock : appClock();
}

QCoro::Task<void> IncomingCallHandler::start()
{
    if (started_)
        co_return;
    // Set before the first wait, so that a second start meanwhile does nothing.
    started_ = true;
    // A local copy, because after a wait the handler may be destroyed and alive_ itself could no
    // longer be read.
    const std::shared_ptr<bool> alive = alive_;
    // Set before the receiver starts, so that a call shown by an early native action can already
    // be answered or declined.
    presenter_.setHandlers(
        [this](CallRecord call, UserSummary caller, bool sfu, RouterHooks* navigator) {
            return answer(std::move(call), std::move(caller), sfu, navigator);
        },
        [this](QString callId) { return onNativeEnd(std::move(callId)); },
        [this](QString callId) { return rejectIncoming(std::move(callId)); });
    // reset() keeps the receiver, so a start after the next sign-in reuses it instead of building
    // a second one.
    if (!receiver_) {
        receiver_ = std::make_unique<IncomingCallReceiver>(
            [this](QString action, QString callId) { return dispatch(std::move(action), std::move(callId)); },
            [](QString conversationId, std::optional<QString> messageId) {
                startDetached(openChatFromNative(std::move(conversationId), std::move(messageId)),
                              QStringLiteral("IncomingCallReceiver"), QStringLiteral("openChat"));
            });
    }
    co_await receiver_->start();
    if (!*alive)
        co_return;
    co_await consumeNativePendingChat();
    if (!*alive)
        co_return;
    // An end reported by push passes false for endCallUi, while an end reported over the socket
    // passes true.
    if (deps_.voipPush) {
        deps_.voipPush->listen([this](QString callId) { return handlePushWake(std::move(callId)); },
                               [this](QString callId) { markEndedAndDismiss(callId, false); });
    }
    const std::optional<QString> launchPush = co_await readInitialVoipPush();
    if (!*alive)
        co_return;
    if (launchPush) {
        co_await handlePushWake(*launchPush);
        if (!*alive)
            co_return;
    }
    // The streams are connected before the socket is, so that events arriving right after the
    // connect find their listeners.
    subscribe();
    co_await connectSocket();
}

// A slot cannot wait, so the entries that need lookups are started detached with their own copy of
// the payload. Each connection is kept in subscriptions_ for reset() and the destructor to cut.
void IncomingCallHandler::subscribe()
{
    if (!deps_.socket)
        return;
    SocketService& socket = *deps_.socket;
    subscriptions_.append(socket.listen(&SocketService::callIncomingStream, &context_, [this](const QJsonObject& p) {
        startDetached(onSocketIncoming(p), kTag, QStringLiteral("call:incoming"));
    }));
    subscriptions_.append(socket.listen(&SocketService::callInvitedStream, &context_, [this](const QJsonObject& p) {
        startDetached(onParticipantInvited(p), kTag, QStringLiteral("call:participant-invited"));
    }));
    subscriptions_.append(socket.listen(&SocketService::callJoinedStream, &context_, [this](const QJsonObject& p) {
        startDetached(onParticipantJoined(p), kTag, QStringLiteral("call:participant-joined"));
    }));
    // The end event is handled directly in the slot, without a wait. Its mark is therefore in
    // place before a suspended incoming event resumes and checks again.
    subscriptions_.append(
        socket.listen(&SocketService::callEndedStream, &context_, [this](const QJsonObject& p) { onSocketEnded(p); }));
    subscriptions_.append(socket.listen(&SocketService::callRejectedStream, &context_, [this](const QJsonObject& p) {
        startDetached(onParticipantRejected(p), kTag, QStringLiteral("call:participant-rejected"));
    }));
}

// Works on local copies of the shared pointers and touches no member after its first wait, which
// is why it needs no alive check.
QCoro::Task<void> IncomingCallHandler::connectSocket()
{
    const std::shared_ptr<SocketService> socket = deps_.socket;
    const std::shared_ptr<SecureStore> store = deps_.store;
    const std::shared_ptr<ApiBaseUrlSource> endpoint = deps_.endpoint;
    // A socket that is already connected is left as it is, with its present token.
    if (!socket || !store || socket->isConnected())
        co_return;
    std::exception_ptr failure;
    try {
        const QString key = QString::fromLatin1(session_key::kAccessToken);
        const std::optional<QString> token = co_await store->read(key);
        // No token means nobody is signed in here, so this ends quietly rather than as a logged
        // failure.
        if (!token || token->trimmed().isEmpty())
            co_return;
        QString url;
        if (endpoint)
            url = co_await endpoint->apiBaseUrl();
        const QString accessToken = *token;
        co_await socket->connect(accessToken, url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[IncomingCallHandler] Socket connect failed: ") + describeError(failure));
}

// Holds no wait, so no event can run between the clearing of one mark and the next. The native
// receiver and the push listener stay in place.
QCoro::Task<void> IncomingCallHandler::reset()
{
    const QList<QMetaObject::Connection> subscriptions = subscriptions_;
    subscriptions_.clear();
    for (const QMetaObject::Connection& connection : subscriptions)
        QObject::disconnect(connection);
    started_ = false;
    // The cached id must go with the sign-out, or the next user's calls would be compared with the
    // previous user's id.
    myUserId_.reset();
    seenCallIds_.clear();
    answeredNativelyCallIds_.clear();
    sourceByCallId_.clear();
    invitedAtByCallId_.clear();
    endedCallIds_.clear();
    presenter_.dismiss(true);
    co_return;
}

// ---- the rules ----

QCoro::Task<std::optional<QString>> IncomingCallHandler::readMyUserId()
{
    // Only a found id is cached. After a miss the next event reads the store again, so an id that
    // is stored later is still picked up.
    if (myUserId_ && !myUserId_->isEmpty())
        co_return myUserId_;
    const std::shared_ptr<SecureStore> store = deps_.store;
    if (!store)
        co_return myUserId_;
    const std::shared_ptr<bool> alive = alive_;
    std::optional<QString> found;
    try {
        const QString key = QString::fromLatin1(session_key::kLoginResponse);
        const std::optional<QString> login = co_await store->read(key);
        if (login) {
            // A stored {"user": {"id": 42}} gives "42". Text that is not valid JSON parses to an
            // empty object, yields no id and leads to the second lookup below.
            const QJsonObject user = QJsonDocument::fromJson(login->toUtf8()).object().value("user").toObject();
            const QString id = idText(user.value(QStringLiteral("id")));
            if (!id.isEmpty())
                found = id;
        }
        if (!found)
            found = co_await readCurrentUserId(*store);
    } catch (...) {
        // A store that throws counts as "id unknown", so that the event which asked is not broken
        // off by an exception.
        found.reset();
    }
    // The handler is gone, so the id is returned without writing it to the cache.
    if (!*alive)
        co_return found;
    if (found && !found->isEmpty())
        myUserId_ = found;
    co_return myUserId_;
}

// Decides by status. RINGING may ring even when the user's id is unknown, ONGOING needs a fresh
// invitation of this user, and any other or absent status answers false.
QCoro::Task<bool> IncomingCallHandler::isStillRinging(CallRecord call)
{
    const std::optional<QString> me = co_await readMyUserId();
    const QString status = upper(call.status);
    if (status == QLatin1String("RINGING")) {
        if (me) {
            for (const CallParticipant& participant : call.participants) {
                // The user's own invitation settles the matter: when it is stale the call does not
                // ring, even if the record itself is recent.
                if (isInvitedEntry(participant, *me))
                    co_return hasFreshInvite(call, participant, clock());
            }
        }
        // With neither an own invitation nor a creation time there is nothing to measure an age
        // by, so the status is taken at its word.
        if (!call.createdAt)
            co_return true;
        // The blank participant carries no invitation of its own, which leaves the call's own data
        // to decide.
        co_return hasFreshInvite(call, CallParticipant{}, clock());
    }
    if (status == QLatin1String("ONGOING")) {
        if (!me)
            co_return false;
        for (const CallParticipant& participant : call.participants) {
            // Here a stale entry does not end the search, unlike in the RINGING case. A user who
            // has already joined the ongoing call has no INVITED entry and gets false.
            if (isInvitedEntry(participant, *me) && hasFreshInvite(call, participant, clock()))
                co_return true;
        }
        co_return false;
    }
    co_return false;
}

// Tells whether a call that was already seen may ring once more because the user was invited
// again. It also acts: on true it has lifted the marks that would hold the call back.
QCoro::Task<bool> IncomingCallHandler::isTargetedGroupCall(CallRecord call)
{
    if (!isSfu(call) || presenter_.isShowing() || upper(call.status) == QLatin1String("ENDED") ||
        !seenCallIds_.contains(call.id))
        co_return false;
    const std::optional<QString> me = co_await readMyUserId();
    if (!me || call.initiatorId == *me)
        co_return false;
    const CallParticipant* fresh = nullptr;
    for (const CallParticipant& participant : call.participants) {
        if (isInvitedEntry(participant, *me) && hasFreshInvite(call, participant, clock())) {
            fresh = &participant;
            break;
        }
    }
    if (!fresh)
        co_return false;
    const auto remembered = invitedAtByCallId_.constFind(call.id);
    // An invitation must be newer than the remembered one. With 10:00 remembered, a repeat with
    // 10:00 is the same invitation and answers false, while 10:05 passes. When either time is
    // missing, the comparison is skipped and the call passes.
    if (fresh->invitedAt && remembered != invitedAtByCallId_.constEnd() && !(*fresh->invitedAt > *remembered))
        co_return false;
    clearMarks(call.id);
    co_return true;
}

// The seen mark and the remembered invitation time stay. That is why a second isTargetedGroupCall
// for the same event, before markSeen, still gives the same answer.
void IncomingCallHandler::clearMarks(const QString& callId)
{
    endedCallIds_.remove(callId);
    answeredNativelyCallIds_.remove(callId);
    presenter_.unsuppress(callId);
}

// A session that has ended or failed counts as none. The result is also empty when the running
// call has no id yet, so callers must not treat an empty text as a match.
QString IncomingCallHandler::runningDirectCallId()
{
    const std::shared_ptr<ActiveCallSession> session = activeCallSession();
    if (!session || !session->call())
        return QString();
    const VoiceCallStatus status = session->call()->status();
    if (status == VoiceCallStatus::ended || status == VoiceCallStatus::failed)
        return QString();
    return session->call()->callId().value_or(QString());
}

// The slot's functions are optional: without hasEnded, a slot that has a callId counts as running.
QString IncomingCallHandler::runningGroupCallId()
{
    const CallSlotEntry& group = callSlotHooks().group;
    if (!group.callId || (group.hasEnded && group.hasEnded()))
        return QString();
    return group.callId();
}

void IncomingCallHandler::showUnlessBusy(const CallRecord& call)
{
    const QString id = call.id;
    // Checked here as well as through the seen set, because reopenIncoming lifts the seen mark
    // before it comes here.
    if (answeredNativelyCallIds_.contains(id))
        return;
    if (isAnyCallActiveNow()) {
        QString active;
        if (const std::shared_ptr<ActiveCallSession> session = activeCallSession(); session && session->call())
            active = session->call()->callId().value_or(QString());
        if (active.isEmpty() && callSlotHooks().group.callId)
            active = callSlotHooks().group.callId();
        // With "7" running, an incoming "9" is marked ended and its call UI is closed, while
        // another event for "7" changes nothing. A running call without an id differs from each
        // incoming one, so that one is turned away too.
        if (active != id) {
            debugLog(QStringLiteral("[IncomingCallHandler] busy, ignore ") + id + QStringLiteral(" (BE auto-rejects)"));
            markEnded(id);
            startDetached(endCallUiFor(id), kTag, QStringLiteral("end call UI"));
        }
        return;
    }
    presenter_.show(call, endedCallIds_);
}

// The bridge is copied before the first wait, so this can finish even when the handler is
// destroyed meanwhile.
QCoro::Task<void> IncomingCallHandler::endCallUiFor(QString callId)
{
    const std::shared_ptr<CallUiBridge> callUi = deps_.callUi;
    co_await incomingCallPlatformHook();
    if (callUi)
        co_await callUi->endCall(callId);
}

// ---- the marks ----

void IncomingCallHandler::markSeen(const QString& callId, const QString& source, const CallRecord& call,
                                   const std::optional<QString>& myUserId)
{
    // The test comes before the add, so the set levels off at 101: at 100 nothing goes, at 101 the
    // oldest goes and the new id takes its place. A dropped id is no longer known and could ring
    // again.
    if (seenCallIds_.size() > kRememberedLimit) {
        if (const std::optional<QString> oldest = seenCallIds_.takeOldest()) {
            sourceByCallId_.remove(*oldest);
            invitedAtByCallId_.remove(*oldest);
        }
    }
    seenCallIds_.add(callId);
    sourceByCallId_.insert(callId, source);
    // When the record has no invitation time for this user, an earlier remembered time stays and
    // remains the one isTargetedGroupCall compares with.
    if (myUserId) {
        if (const std::optional<QDateTime> at = invitedAtOf(call, *myUserId))
            invitedAtByCallId_.insert(callId, *at);
    }
    debugLog(QStringLiteral("[IncomingTrace] seen callId=") + callId + QStringLiteral(" source=") + source +
             QStringLiteral(" showing=") + flag(presenter_.isShowing()) + QStringLiteral(" active=") +
             presenter_.presentedText());
}

void IncomingCallHandler::markEnded(const QString& callId)
{
    if (endedCallIds_.size() > kRememberedLimit)
        endedCallIds_.takeOldest();
    endedCallIds_.add(callId);
}

// The mark is set before the dismissal, so that a late event for the same call is already
// recognised as known.
void IncomingCallHandler::markEndedAndDismiss(const QString& callId, bool endCallUi)
{
    markEnded(callId);
    presenter_.dismissIfActive(callId, endCallUi);
}

// While a call is showing, every id counts as known. If "7" rings and "9" arrives, "9" is skipped
// without a mark of its own, so a later event can still bring it up once "7" is gone.
bool IncomingCallHandler::isAlreadyKnown(const QString& callId) const
{
    return presenter_.isShowing() || seenCallIds_.contains(callId) || endedCallIds_.contains(callId);
}

// Sets both marks: the seen mark stops the checks on known calls, and the other stops
// showUnlessBusy for entries that do not look at the seen set.
void IncomingCallHandler::markAnsweredNatively(const QString& callId)
{
    seenCallIds_.add(callId);
    answeredNativelyCallIds_.insert(callId);
}

void IncomingCallHandler::clearAnsweredNatively(const QString& callId)
{
    answeredNativelyCallIds_.remove(callId);
    seenCallIds_.remove(callId);
}

void IncomingCallHandler::logSkip(const QString& callId, const QString& phase) const
{
    debugLog(QStringLiteral("[IncomingTrace] skip incoming callId=") + callId + QStringLiteral(" phase=") + phase +
             QStringLiteral(" showing=") + flag(presenter_.isShowing()) + QStringLiteral(" active=") +
             presenter_.presentedText() + QStringLiteral(" seen=") + flag(seenCallIds_.contains(callId)) +
             QStringLiteral(" source=") + sourceByCallId_.value(callId, QStringLiteral("null")) +
             QStringLiteral(" ended=") + flag(endedCallIds_.contains(callId)));
}

// ---- the socket entries ----

QCoro::Task<void> IncomingCallHandler::onSocketIncoming(QJsonObject payload)
{
    const std::optional<CallRecord> found = callRecordFromPayload(payload);
    if (!found)
        co_return;
    const CallRecord call = *found;
    const QString id = call.id;
    debugLog(QStringLiteral("[IncomingTrace] socket incoming callId=") + id + QStringLiteral(" mode=") +
             call.mode.value_or(QStringLiteral("null")) + QStringLiteral(" status=") +
             call.status.value_or(QStringLiteral("null")));
    // A closed call is remembered even though nothing is shown, so that an older ringing event
    // that arrives afterwards is skipped.
    if (isClosedCallStatus(call)) {
        markEnded(id);
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // Known calls are sorted out before the general user lookup. Only a group call with a newer
    // invitation goes on.
    if (isAlreadyKnown(id)) {
        const bool targeted = co_await isTargetedGroupCall(call);
        if (!*alive)
            co_return;
        if (!targeted) {
            logSkip(id, QStringLiteral("before user lookup"));
            co_return;
        }
    }
    const std::optional<QString> me = co_await readMyUserId();
    if (!*alive)
        co_return;
    // The user's own outgoing call must not ring here. With an unknown user id this test cannot
    // apply and the record's status decides.
    if (me && call.initiatorId == *me) {
        debugLog(QStringLiteral("[IncomingTrace] skip own call callId=") + id);
        co_return;
    }
    const bool ringing = co_await isStillRinging(call);
    if (!*alive)
        co_return;
    // The call UI is closed as well, since the native side may be showing a call that is already
    // stale here.
    if (!ringing) {
        markEnded(id);
        co_await endCallUiFor(id);
        co_return;
    }
    // The state may have changed during the waits.
    if (isAlreadyKnown(id)) {
        // Two copies of one event can both pass the first check while they wait for the user id.
        // The first to resume marks the call, and the second stops here.
        const bool targeted = co_await isTargetedGroupCall(call);
        if (!*alive)
            co_return;
        if (!targeted) {
            logSkip(id, QStringLiteral("after user lookup"));
            co_return;
        }
    }
    if (isSfu(call) && me && isInvited(call, *me))
        clearMarks(id);
    // No wait lies between this mark and the presenter, so no other event can slip in between the
    // check above and the presentation.
    markSeen(id, QStringLiteral("socket:incoming"), call, me);
    showUnlessBusy(call);
}

QCoro::Task<std::optional<CallRecord>> IncomingCallHandler::fetchCallForEvent(QJsonObject payload, bool allowKnown)
{
    // A record inside the payload is used as it is, even for a known call. allowKnown only governs
    // the request to the repository.
    if (payload.value(QStringLiteral("call")).isObject())
        co_return callRecordFromPayload(payload);
    const QString callId = idText(payload.value(QStringLiteral("callId")));
    if (callId.isEmpty())
        co_return std::nullopt;
    // Saves a request for a call that the caller would skip anyway.
    if (!allowKnown && (endedCallIds_.contains(callId) || seenCallIds_.contains(callId)))
        co_return std::nullopt;
    const std::shared_ptr<CallRepository> calls = deps_.calls;
    if (!calls)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_return co_await calls->getCall(callId);
    } catch (...) {
        failure = std::current_exception();
    }
    debugLog(QStringLiteral("[IncomingCallHandler] Failed to get call: ") + describeError(failure));
    // A failed request looks the same to callers as an event without a call.
    co_return std::nullopt;
}

QCoro::Task<void> IncomingCallHandler::onParticipantInvited(QJsonObject payload)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<QString> me = co_await readMyUserId();
    // Without the user's id it cannot be told whom the invitation is for, so nothing rings.
    if (!*alive || !me)
        co_return;
    QJsonValue ids = payload.value(QStringLiteral("userIds"));
    if (!ids.isArray())
        ids = payload.value(QStringLiteral("user_ids"));
    bool targeted = false;
    // A list that lacks the user ends the event, and so does an empty one. With the id "8", the
    // list [5, "8"] matches because idText turns both entries into texts. Without a list, the
    // record itself must show the invitation.
    if (ids.isArray()) {
        bool mine = false;
        for (const QJsonValue& id : ids.toArray())
            mine = mine || idText(id) == *me;
        if (!mine)
            co_return;
        targeted = true;
    }
    // Known calls are let through, because someone who left or declined a group call can be
    // invited to it again.
    const std::optional<CallRecord> call = co_await fetchCallForEvent(payload, true);
    if (!*alive)
        co_return;
    if (call && isSfu(*call) && call->initiatorId != *me && !isEndedOrRejected(*call) &&
        (targeted || isInvited(*call, *me))) {
        // Checked before the marks are cleared, so that an ignored invitation leaves them
        // untouched.
        if (presenter_.isShowing()) {
            debugLog(QStringLiteral("[IncomingTrace] invited ignored: already showing"));
            co_return;
        }
        clearMarks(call->id);
        markSeen(call->id, QStringLiteral("socket:participant-invited"), *call, me);
        showUnlessBusy(*call);
        co_return;
    }
    const QString null = QStringLiteral("null");
    debugLog(QStringLiteral("[IncomingTrace] invited ignored callId=") + (call ? call->id : null) +
             QStringLiteral(" mode=") + (call ? call->mode.value_or(null) : null) + QStringLiteral(" status=") +
             (call ? call->status.value_or(null) : null) + QStringLiteral(" targeted=") + flag(targeted));
}

QCoro::Task<void> IncomingCallHandler::onParticipantJoined(QJsonObject payload)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<QString> me = co_await readMyUserId();
    if (!*alive)
        co_return;
    const QString joiner = idText(payload.value(QStringLiteral("userId")));
    // The user's own joining is no reason to ring.
    if (me && joiner == *me)
        co_return;
    const std::optional<CallRecord> call = co_await fetchCallForEvent(payload, false);
    if (!*alive)
        co_return;
    // The known check is repeated here, because a record from the payload bypasses the one in
    // fetchCallForEvent and the call may have become known during the request.
    if (!call || !isSfu(*call) || isAlreadyKnown(call->id) || isEndedOrRejected(*call) || !me ||
        call->initiatorId == *me || !isInvited(*call, *me))
        co_return;
    markSeen(call->id, QStringLiteral("socket:participant-joined"), *call, me);
    showUnlessBusy(*call);
}

QCoro::Task<void> IncomingCallHandler::onParticipantRejected(QJsonObject payload)
{
    const QString callId = firstIdOf(payload, "callId", "id");
    const QString userId = idText(payload.value(QStringLiteral("userId")));
    if (callId.isEmpty() || userId.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<QString> me = co_await readMyUserId();
    // Only the user's own rejection ends the ringing, for example one made on another device. When
    // another participant declines, the call goes on ringing here.
    if (*alive && me && userId == *me)
        markEndedAndDismiss(callId, true);
}

void IncomingCallHandler::onSocketEnded(const QJsonObject& payload)
{
    const QString callId = firstIdOf(payload, "callId", "id");
    const QJsonValue status = payload.value(QStringLiteral("status"));
    debugLog(QStringLiteral("[IncomingTrace] socket ended callId=") + callId + QStringLiteral(" status=") +
             (status.isString() ? status.toString() : QStringLiteral("null")) + QStringLiteral(" active=") +
             presenter_.presentedText());
    // An empty id is not remembered, as it names no call and would only take up room in the
    // limited set.
    if (!callId.isEmpty())
        markEnded(callId);
    presenter_.dismissIfActive(callId, true);
}

QCoro::Task<bool> IncomingCallHandler::reopenIncoming(QString callId)
{
    // A call that is already presented is brought forward again without a new request or new
    // marks.
    if (presenter_.isPresenting(callId)) {
        presenter_.presentIfResumed();
        co_return true;
    }
    const std::shared_ptr<CallRepository> calls = deps_.calls;
    if (!calls)
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        const CallRecord call = co_await calls->getCall(callId);
        if (!*alive)
            co_return false;
        const std::optional<QString> me = co_await readMyUserId();
        if (!*alive)
            co_return false;
        // The alive flag is read last, after the wait inside the condition, so it covers that wait
        // too.
        if (isClosedCallStatus(call) || !(co_await isStillRinging(call)) || !*alive)
            co_return false;
        if (me && call.initiatorId == *me)
            co_return false;
        // The user asked for this call, so having seen it or its end before no longer holds it
        // back. The natively answered mark stays and still stops showUnlessBusy.
        seenCallIds_.remove(call.id);
        endedCallIds_.remove(call.id);
        markSeen(call.id, QStringLiteral("chat-list"), call, me);
        showUnlessBusy(call);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive)
        debugLog(QStringLiteral("[IncomingCallHandler] reopenIncoming(") + callId + QStringLiteral(") failed: ") +
                 describeError(failure));
    co_return false;
}

// ---- the handler operations of the presentation ----

QCoro::Task<void> IncomingCallHandler::markJoinedFromChat(QString callId)
{
    // Marked before the wait, so that events for this call which arrive meanwhile are skipped as
    // known.
    seenCallIds_.add(callId);
    const std::shared_ptr<bool> alive = alive_;
    co_await presenter_.answerInCallUi(callId);
    if (*alive)
        presenter_.clearIfActive(callId);
}

QCoro::Task<bool> IncomingCallHandler::answer(CallRecord call, UserSummary caller, bool isSfuCall,
                                              RouterHooks* navigator)
{
    // The record is copied here because launch() below takes it by move.
    answeredCalls_.append(call);
    if (answerScript_)
        co_return answerScript_(call);
    // The ids of the running calls are read at this moment and handed to the launcher. A launch
    // that finishes after the handler is gone answers false.
    const auto alive = alive_;
    const bool launched = co_await launcher_.launch(std::move(call), std::move(caller), endedCallIds_, isSfuCall,
                                                    navigator, runningDirectCallId(), runningGroupCallId());
    co_return *alive&& launched;
}

QCoro::Task<void> IncomingCallHandler::rejectIncoming(QString callId)
{
    debugLog(QStringLiteral("[IncomingTrace] reject requested callId=") + callId + QStringLiteral(" active=") +
             presenter_.presentedText());
    // The empty check matters: with no running call the lookup gives an empty text, which an empty
    // callId would equal, and activeCallSession() could then be null. The session is marked before
    // the presentation is dismissed.
    if (runningDirectCallId() == callId && !callId.isEmpty())
        activeCallSession()->call()->markRejected();
    markEndedAndDismiss(callId, false);
    // Sent in the background, so that the ringing ends at once and does not wait for the network.
    startDetached(postReject(callId), kTag, QStringLiteral("reject"));
    co_return;
}

}  // namespace quillo
