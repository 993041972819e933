/*
 * Runs one voice meeting on the client: it joins the media room, merges the server's participant
 * list with the room's live rows, keeps the raised-hand and join-request queues for managers, and
 * tears it all down when the user leaves. Control enters through activate(), through callbacks
 * that the constructor puts on the media and the call service, and through applyMeeting() for
 * server records. A weak slot names the active meeting, and a process-wide map of running leaves
 * lets several callers share one leave. closed_ is the final state; connecting, refreshing and
 * retrying check it again after they wait. Coroutines such as connectMedia() hold a shared_ptr to
 * the meeting while they run.
 */
#include "lib/meetings/voice_meeting.h"

#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/meetings/meeting_repository.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace quillo {
namespace {

using namespace std::chrono_literals;

const QString kTag = QStringLiteral("VoiceMeeting");
// A lost connection gets this long to come back before the meeting shows a failure.
constexpr auto kConnectErrorDelay = 1500ms;
constexpr qint64 kParticipantPageSize = 100;
constexpr qint64 kQueuePageSize = 50;
// The SFU's reason when the same user joined the room again elsewhere.
const QString kDuplicateIdentity = QStringLiteral("DUPLICATE_IDENTITY");

// Function-local, so it exists on first use whatever order static objects are built in. It stays
// empty until setVoiceMeetingScreenOpener() runs, and openVoiceMeetingScreen() tests for that.
VoiceMeetingScreenOpener& screenOpener()
{
    static VoiceMeetingScreenOpener opener;
    return opener;
}

VoiceMeetingRoomOpener& roomOpener()
{
    static VoiceMeetingRoomOpener opener;
    return opener;
}

// A running leave of one meeting, with a number of its own so that only its
// own run takes it out of the map.
struct PendingLeave {
    // 0 marks an entry without a number, as nextLeaveKey() starts at 1.
    quint64 key = 0;
    // Copied into the map and into the coroutine that completes it, so the copies have to share
    // one result.
    Completer<bool> done;
};

// The running leaves of the process, by meeting id.
std::map<QString, PendingLeave>& pendingMeetingLeaves()
{
    static std::map<QString, PendingLeave> leaves;
    return leaves;
}

// A plain counter without a lock, like the map it serves, so both belong to a single thread.
quint64 nextLeaveKey()
{
    static quint64 key = 0;
    return ++key;
}

// Compares the key as well as the id, since the entry under this id may belong to another leave by
// now. If the leave with key 3 finishes while the map holds key 4 for the same meeting, the entry
// stays.
void forgetLeave(const QString& meetingId, quint64 key)
{
    auto& leaves = pendingMeetingLeaves();
    const auto it = leaves.find(meetingId);
    if (it != leaves.end() && it->second.key == key)
        leaves.erase(it);
}

// A missing id and a blank one both come out as an empty string, which the merging code treats as
// no user. Trimming matters because rebuildParticipants() matches the result with room identities
// that it trims too.
QString userIdOf(const MeetingParticipant& item)
{
    return item.user.id.value_or(QString()).trimmed();
}

QString trimmedOr(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

// Fire and forget: the media keeps itself alive while it mutes or leaves.
QCoro::Task<void> muteMedia(std::shared_ptr<MeetingMedia> media)
{
    try {
        auto muting = media->setMicrophoneEnabled(false);
        co_await std::move(muting);
    } catch (...) {
        // The right to publish is gone already; nothing is left to mute.
    }
}

// Lets a task run now and be awaited later through done. A throw becomes false, so done is
// completed on both paths and a waiter is not left hanging.
QCoro::Task<void> completeWith(QCoro::Task<bool> task, Completer<bool> done)
{
    bool result = false;
    try {
        result = co_await std::move(task);
    } catch (...) {
        // The task logs its own failure; it counts as false.
    }
    done.complete(result);
}

// The service is taken by value, so the coroutine frame owns it: the destructor starts this and is
// gone before the stop has to finish.
QCoro::Task<void> stopCallService(std::shared_ptr<CallService> service)
{
    auto stopping = service->stopService();
    co_await std::move(stopping);
}

// For places that cannot wait: the destructor and the duplicate-identity case. The shared_ptr
// parameter keeps the media alive until the disconnect is through.
QCoro::Task<void> disconnectMedia(std::shared_ptr<MeetingMedia> media)
{
    auto leaving = media->disconnect();
    co_await std::move(leaving);
}

}  // namespace

// Weak, so the slot never keeps a meeting alive: once the last owner lets go, lock() gives null
// even if nobody reset it.
std::weak_ptr<VoiceMeeting>& activeVoiceMeeting()
{
    static std::weak_ptr<VoiceMeeting> slot;
    return slot;
}

// Replaces only the fields that are set in changes. The cursor can be reset here but not given a
// new value; new cursors come with the pages that loadQueuePage() builds.
MeetingQueuePage MeetingQueuePage::copyWith(const Changes& changes) const
{
    MeetingQueuePage next = *this;
    if (changes.items)
        next.items = *changes.items;
    if (changes.refreshing)
        next.refreshing = *changes.refreshing;
    if (changes.loadingMore)
        next.loadingMore = *changes.loadingMore;
    if (changes.clearCursor)
        next.nextCursor.reset();
    return next;
}

// Wires the meeting to the media and the call service but connects nothing; activate() does that.
// The registration returned by the call service is kept, because later steps use it to ask whether
// the service still belongs to this meeting. A null clock falls back to appClock().
VoiceMeeting::VoiceMeeting(GroupConversation group, std::shared_ptr<MeetingMedia> media,
                           MeetingChanged onMeetingChanged, MeetingClosed onMeetingClosed,
                           std::shared_ptr<MeetingRepository> meetings, MeetingJoinResponse response,
                           std::shared_ptr<CallService> callService, Clock* clock)
    : group_(std::move(group)), media_(std::move(media)), onMeetingChanged_(std::move(onMeetingChanged)),
      onMeetingClosed_(std::move(onMeetingClosed)), meetings_(std::move(meetings)),
      callService_(std::move(callService)), clock_(clock ? clock : &appClock()), meeting_(std::move(response.meeting)),
      connection_(std::move(response.connection))
{
    // A record without a conversation id takes the id of the group the meeting was opened for.
    conversationId_ = meeting_.conversationId;
    if (conversationId_.isEmpty())
        conversationId_ = group_->id;
    // The callbacks hold a QPointer, which turns null when the object dies, so a late event does
    // nothing. An owning pointer is not to be had here: no shared_ptr owns the object while its
    // constructor runs.
    QPointer<VoiceMeeting> self(this);
    if (callService_) {
        endRequestRegistration_ = callService_->setOnEndCallRequested([self] {
            if (self)
                startDetached(self->leaveOnEndRequest(), kTag, QStringLiteral("end request"));
        });
    }
    if (media_) {
        media_->setOnParticipantsChanged([self](const QList<MeetingRoomParticipant>& rows) {
            if (self)
                self->onRoomParticipants(rows);
        });
        media_->setOnPublishPermissionChanged([self](bool canPublish) {
            if (self)
                self->onPublishPermissionChanged(canPublish);
        });
        media_->setOnConnectionChanged([self](bool connected, std::optional<QString> reason) {
            if (self)
                self->onMediaConnectionChanged(connected, std::move(reason));
        });
    }
}

VoiceMeeting::~VoiceMeeting()
{
    errorTimer_.reset();
    // The media is shared and may outlive this object, so its callbacks are replaced by empty
    // ones.
    if (media_) {
        media_->setOnParticipantsChanged({});
        media_->setOnPublishPermissionChanged({});
        media_->setOnConnectionChanged({});
    }
    // Asked before the handler is cleared, because clearing gives up the very registration the
    // question is about.
    const bool ownService = callService_ && callService_->ownsEndCallRequested(endRequestRegistration_);
    if (callService_)
        callService_->clearOnEndCallRequested(endRequestRegistration_);
    // Only a meeting that was activated and never closed still has something to give up. The
    // detached helpers own what they work on and never touch this object.
    if (active_ && !closed_) {
        // Dropped without closing: the room, the service and the flag are
        // given up all the same (the slot no longer holds this controller).
        if (media_)
            startDetached(disconnectMedia(media_), kTag, QStringLiteral("media cleanup"));
        if (ownService)
            startDetached(stopCallService(callService_), kTag, QStringLiteral("stopService"));
        callSlotChanged();
    }
}

void VoiceMeeting::notify()
{
    emit changed();
}

// The group's own id wins; the media's local identity fills in only when that id is blank.
// participantFromRest() compares rows with the result to find the local user.
QString VoiceMeeting::myUserId() const
{
    const QString mine = trimmedOr(group_->myUserId);
    if (!mine.isEmpty() || !media_)
        return mine;
    return trimmedOr(media_->localIdentity());
}

// ---- activation and the media ----------------------------------------------

void VoiceMeeting::activate()
{
    if (active_ || closed_)
        return;
    // The locked pointer travels as a parameter, so the coroutine itself owns the meeting until
    // its last step.
    startDetached(activateSteps(weak_from_this().lock()), kTag, QStringLiteral("activate"));
}

// Takes the active slot and raises the in-call flag before the first wait, so the rest of the
// program sees the meeting while the media is still connecting. The participant fetch runs beside
// the connect. A manager's queues load after the connect attempt, whether it worked or not, unless
// the meeting was closed meanwhile.
QCoro::Task<void> VoiceMeeting::activateSteps(std::shared_ptr<VoiceMeeting> keep)
{
    Q_UNUSED(keep);
    if (active_)
        co_return;
    activeVoiceMeeting() = weak_from_this();
    inCallNotifier().setValue(true);
    active_ = true;
    debugLog(QStringLiteral("[VoiceMeeting] Activated: ") + meeting_.id);
    notify();
    startDetached(refreshParticipants(), kTag, QStringLiteral("refreshParticipants"));
    // With no connection in the join answer, or no media, there is nothing to try, so the failure
    // shows at once.
    if (!connection_ || !media_) {
        connectFailed_ = true;
        notify();
        co_return;
    }
    auto connecting = connectMedia(*connection_);
    co_await std::move(connecting);
    if (isManager() && !closed_)
        startDetached(loadQueues(true), kTag, QStringLiteral("loadQueues"));
}

// Connects the room and then seeds the local state from it. The connection is taken by value
// because retryConnect() can replace connection_ while this waits. close() can run during a wait
// here, which is why closed_ is checked again along the way.
QCoro::Task<void> VoiceMeeting::connectMedia(SfuConnectionInfo connection)
{
    if (closed_ || !media_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    const std::shared_ptr<MeetingMedia> media = media_;
    connectFailed_ = false;
    openedElsewhere_ = false;
    notify();
    try {
        auto connecting = media->connect(connection.url, connection.token);
        co_await std::move(connecting);
        // close() may have sent its disconnect before this connect finished, so the room is left
        // once more here.
        if (closed_) {
            try {
                auto leaving = media->disconnect();
                co_await std::move(leaving);
            } catch (...) {
                debugLog(QStringLiteral("[VoiceMeeting] media cleanup failed: ") +
                         describeError(std::current_exception()));
            }
            notify();
            co_return;
        }
        if (!media->isConnected()) {
            // A newer connect or a disconnect took the room over.
            notify();
            co_return;
        }
        mediaConnected_ = true;
        connectFailed_ = false;
        // Set by the first successful connect only. After a retry the call service still gets the
        // original time, so the meeting does not seem to start anew.
        if (!joinedAt_)
            joinedAt_ = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock_->wallNow()).count());
        roomParticipants_ = media->participants();
        rebuildParticipants();
        // Nothing counts as the previous state after a connect, so the rows are compared with the
        // stored hands alone.
        syncRaisedHands({}, participants_);
        micEnabled_ = false;
        // A routing failure is only logged. Without this inner try it would reach the outer catch,
        // which marks the whole connection as failed.
        try {
            auto routing = media->setSpeakerOn(speakerOn_);
            co_await std::move(routing);
        } catch (...) {
            debugLog(QStringLiteral("[VoiceMeeting] speaker setup failed: ") + describeError(std::current_exception()));
        }
        // The service is used only while this meeting still holds the end-call registration; a
        // call that has taken it over must not have its service renamed from here.
        if (callService_ && !closed_ && callService_->ownsEndCallRequested(endRequestRegistration_)) {
            const std::shared_ptr<CallService> service = callService_;
            auto starting = service->startService(meeting_.id, QStringLiteral("AUDIO"), group_->name);
            co_await std::move(starting);
            // Passes the join time as milliseconds since the epoch, not the time spent in the
            // meeting.
            auto marking = service->markConnected(std::chrono::milliseconds(joinedAt_->toMSecsSinceEpoch()));
            co_await std::move(marking);
            if (closed_ && service->ownsEndCallRequested(endRequestRegistration_)) {
                // Closed while the service started: it stops again.
                auto stopping = service->stopService();
                co_await std::move(stopping);
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("[VoiceMeeting] media connect failed: ") + describeError(std::current_exception()));
        mediaConnected_ = false;
        connectFailed_ = true;
    }
    notify();
}

// Sorts connection events into three cases: a duplicate identity fails at once, a connect clears
// the failure, and other losses wait for kConnectErrorDelay. Each event first drops the timer of
// the one before. With a loss at 0 ms, a return at 800 ms and a new loss at 2000 ms, the failure
// shows at 3500 ms, not at 1500 ms.
void VoiceMeeting::onMediaConnectionChanged(bool connected, std::optional<QString> reason)
{
    if (closed_)
        return;
    errorTimer_.reset();
    mediaConnected_ = connected;
    // An empty reason compares unequal to the string, so a loss without a reason takes the timer
    // path.
    if (!connected && reason == kDuplicateIdentity) {
        openedElsewhere_ = true;
        connectFailed_ = true;
        if (media_)
            startDetached(disconnectMedia(media_), kTag, QStringLiteral("disconnect"));
    } else if (connected) {
        connectFailed_ = false;
    } else {
        // The bare this is valid because the destructor resets errorTimer_. The flags are tested
        // again when the timer fires, as the meeting may have closed or reconnected by then.
        errorTimer_ = clock_->start(kConnectErrorDelay, [this] {
            if (closed_ || mediaConnected_)
                return;
            connectFailed_ = true;
            notify();
        });
    }
    notify();
}

void VoiceMeeting::onRoomParticipants(const QList<MeetingRoomParticipant>& rows)
{
    if (closed_)
        return;
    // Copied before the rebuild replaces participants_: syncRaisedHands() needs the old and the
    // new list to notice people who left with a raised hand.
    const QList<MeetingRoomParticipant> previous = participants_;
    roomParticipants_ = rows;
    rebuildParticipants();
    syncRaisedHands(previous, participants_);
    notify();
}

// Losing the right to publish turns the flag off at once and mutes the media in the background.
// Gaining it never turns the microphone on; listeners are merely told.
void VoiceMeeting::onPublishPermissionChanged(bool canPublish)
{
    if (closed_)
        return;
    if (!canPublish && micEnabled_) {
        micEnabled_ = false;
        if (media_)
            startDetached(muteMedia(media_), kTag, QStringLiteral("mute"));
    }
    notify();
}

// Joins anew instead of reusing the old connection: it disconnects, asks the server to join again
// and connects with the url and token of that answer. An answer without a connection closes the
// meeting. A throw on the way, from the disconnect too, ends in lastError_ and connectFailed_.
QCoro::Task<void> VoiceMeeting::retryConnect()
{
    if (closed_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    connectFailed_ = false;
    openedElsewhere_ = false;
    notify();
    try {
        if (media_) {
            const std::shared_ptr<MeetingMedia> media = media_;
            auto leaving = media->disconnect();
            co_await std::move(leaving);
        }
        if (!meetings_)
            throw std::runtime_error("no meeting service");
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        auto joining = meetings->join(meeting_.id);
        const MeetingJoinResponse answer = co_await std::move(joining);
        if (closed_)
            co_return;
        // Stored before the connection is looked at, so listeners get the new record even when the
        // meeting is about to close.
        setMeeting(answer.meeting, true);
        if (!answer.connection) {
            auto closing = close();
            co_await std::move(closing);
            co_return;
        }
        connection_ = answer.connection;
        if (!media_) {
            connectFailed_ = true;
            notify();
            co_return;
        }
        auto connecting = connectMedia(*answer.connection);
        co_await std::move(connecting);
    } catch (...) {
        lastError_ = toApiError(std::current_exception());
        connectFailed_ = true;
        notify();
    }
}

// ---- participants ----------------------------------------------------------

QCoro::Task<void> VoiceMeeting::refreshParticipants()
{
    if (closed_ || !meetings_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    const std::shared_ptr<MeetingRepository> meetings = meetings_;
    // Each refresh takes a new number and only the newest may store its result. If refreshes 4 and
    // 5 overlap and 4 finishes last, 4 no longer matches and its list is dropped.
    const int generation = ++participantsGeneration_;
    const QString meetingId = meeting_.id;
    // Pages are gathered here and stored at the end, so a failure on a later page leaves
    // restParticipants_ as it was.
    QList<MeetingParticipant> items;
    QSet<QString> seen;
    QSet<QString> cursors;
    std::optional<QString> cursor;
    try {
        for (;;) {
            auto fetching =
                meetings->listParticipants(meetingId, QStringLiteral("JOINED"), cursor, kParticipantPageSize);
            const MeetingParticipantPage page = co_await std::move(fetching);
            for (const MeetingParticipant& item : page.items) {
                const QString id = userIdOf(item);
                if (id.isEmpty() || seen.contains(id))
                    continue;
                seen.insert(id);
                items.append(item);
            }
            const QString next = trimmedOr(page.nextCursor);
            // A blank cursor marks the last page. One that was seen before would fetch the same
            // pages for ever, so the cursors a, b, a end the loop after the third page.
            if (next.isEmpty() || cursors.contains(next))
                break;
            cursors.insert(next);
            cursor = next;
        }
    } catch (...) {
        debugLog(QStringLiteral("[VoiceMeeting] participant refresh failed: ") +
                 describeError(std::current_exception()));
        co_return;
    }
    if (closed_ || generation != participantsGeneration_)
        co_return;
    restParticipants_ = items;
    const QList<MeetingRoomParticipant> previous = participants_;
    rebuildParticipants();
    syncRaisedHands(previous, participants_);
    notify();
}

// Builds the shown list from two sources. Server rows come first, each replaced by the room's row
// for the same id, which carries the live state; people known only to the room follow. With A and
// B from the server and B and C in the room, A is a server row while B and C are room rows. Blank
// ids are skipped and the first row of an id wins.
void VoiceMeeting::rebuildParticipants()
{
    QHash<QString, MeetingRoomParticipant> roomById;
    for (const MeetingRoomParticipant& row : std::as_const(roomParticipants_)) {
        const QString id = row.identity.trimmed();
        if (!id.isEmpty() && !roomById.contains(id))
            roomById.insert(id, row);
    }
    QList<MeetingRoomParticipant> shown;
    QSet<QString> listed;
    for (const MeetingParticipant& item : std::as_const(restParticipants_)) {
        const QString id = userIdOf(item);
        if (id.isEmpty() || listed.contains(id))
            continue;
        listed.insert(id);
        shown.append(roomById.contains(id) ? roomById.value(id) : participantFromRest(item));
    }
    for (const MeetingRoomParticipant& row : std::as_const(roomParticipants_)) {
        const QString id = row.identity.trimmed();
        if (id.isEmpty() || listed.contains(id))
            continue;
        listed.insert(id);
        shown.append(row);
    }
    std::stable_sort(shown.begin(), shown.end(), &VoiceMeeting::compareParticipants);
    participants_ = shown;
}

// Makes a row for someone the server lists but the room does not show. The name falls back from
// display name to nickname to the id; the caller has already skipped blank ids, so a name is never
// empty.
MeetingRoomParticipant VoiceMeeting::participantFromRest(const MeetingParticipant& item) const
{
    MeetingRoomParticipant row;
    row.identity = userIdOf(item);
    row.name = trimmedOr(item.user.displayName);
    if (row.name.isEmpty())
        row.name = trimmedOr(item.user.nickname);
    if (row.name.isEmpty())
        row.name = row.identity;
    row.avatarUrl = trimmedOr(item.user.avatarUrl);
    row.role = trimmedOr(item.role);
    row.isLocal = row.identity == myUserId();
    row.canSpeak = item.canSpeak;
    return row;
}

// Managers come first, then the local user, then names without regard to case. The identity breaks
// ties, so two people called Ann and ann keep the same order from one rebuild to the next.
bool VoiceMeeting::compareParticipants(const MeetingRoomParticipant& a, const MeetingRoomParticipant& b)
{
    const bool managerA = isMeetingManagerRole(a.role);
    const bool managerB = isMeetingManagerRole(b.role);
    if (managerA != managerB)
        return managerA;
    if (a.isLocal != b.isLocal)
        return a.isLocal;
    const QString nameA = a.name.toLower();
    const QString nameB = b.name.toLower();
    if (nameA != nameB)
        return nameA < nameB;
    return a.identity < b.identity;
}

// ---- raised hands and the review queues --------------------------------------

bool VoiceMeeting::removeRoomHand(const QString& userId)
{
    // A hand can sit in two places, the room's store and the merged queue, and has to leave both.
    // Clearing the store alone would keep the row on show, since mergeRaisedHands() carries over
    // queue items that the store does not know.
    bool removed = false;
    for (auto it = roomHands_.begin(); it != roomHands_.end();) {
        if (it->first == userId) {
            it = roomHands_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    QList<MeetingParticipant> kept;
    for (const MeetingParticipant& item : std::as_const(raisedHands_.items)) {
        if (userIdOf(item) == userId)
            removed = true;
        else
            kept.append(item);
    }
    raisedHands_.items = kept;
    return removed;
}

void VoiceMeeting::syncRaisedHands(const QList<MeetingRoomParticipant>& previous,
                                   const QList<MeetingRoomParticipant>& next)
{
    // Only managers have a queue to keep. For them, rows with the hand down are removed, rows with
    // it up are added or updated, and people missing from the new list are dropped. The queue is
    // merged again once, at the end, and only if something changed.
    if (!isManager())
        return;
    QHash<QString, MeetingRoomParticipant> before;
    for (const MeetingRoomParticipant& row : previous)
        before.insert(row.identity, row);
    // The pointer leads into roomHands_, so it must not be used once that list has been changed.
    const auto storedHand = [this](const QString& id) -> const MeetingParticipant* {
        for (const auto& [userId, entry] : std::as_const(roomHands_)) {
            if (userId == id)
                return &entry;
        }
        return nullptr;
    };
    const auto queued = [this](const QString& id) {
        for (const MeetingParticipant& item : std::as_const(raisedHands_.items)) {
            if (userIdOf(item) == id)
                return true;
        }
        return false;
    };
    bool changedHands = false;
    QSet<QString> present;
    for (const MeetingRoomParticipant& row : next) {
        present.insert(row.identity);
        // The local user's own hand is not put up for review.
        if (row.isLocal)
            continue;
        const QString id = row.identity;
        if (!row.handRaised) {
            // The store is asked as well as the previous list, because that list is empty right
            // after a connect while the store may still hold the hand.
            const bool wasUp = before.contains(id) && before.value(id).handRaised;
            if (wasUp || storedHand(id)) {
                removeRoomHand(id);
                changedHands = true;
            }
            continue;
        }
        MeetingParticipant entry;
        entry.user = blankMeetingUser();
        entry.user.id = id;
        entry.user.displayName = row.name;
        entry.user.avatarUrl = row.avatarUrl;
        if (!row.role.isEmpty())
            entry.role = row.role;
        entry.status = MeetingParticipantStatus::joined;
        entry.canSpeak = row.canSpeak;
        const MeetingParticipant* stored = storedHand(id);
        const bool differs = !stored || stored->user.displayName != entry.user.displayName ||
                             stored->user.avatarUrl != entry.user.avatarUrl || stored->role != entry.role;
        // An unchanged entry is written again if the queue lacks it, which makes the final merge
        // put it back.
        if (differs || !queued(id)) {
            bool replaced = false;
            for (auto& [userId, each] : roomHands_) {
                if (userId == id) {
                    each = entry;
                    replaced = true;
                }
            }
            if (!replaced)
                roomHands_.append({id, entry});
            changedHands = true;
        }
    }
    // People who left are not in the new list, so the loop above never met them.
    for (const MeetingRoomParticipant& row : previous) {
        if (present.contains(row.identity))
            continue;
        if (row.handRaised || storedHand(row.identity)) {
            removeRoomHand(row.identity);
            changedHands = true;
        }
    }
    if (changedHands)
        raisedHands_.items = mergeRaisedHands(raisedHands_.items);
}

// Room hands come first and win over a queue item of the same user. With room hands B and C and a
// queue of A and B, the result is B, C, A. Merging that result again changes nothing, so repeated
// calls add no duplicates.
QList<MeetingParticipant> VoiceMeeting::mergeRaisedHands(const QList<MeetingParticipant>& queue) const
{
    QList<MeetingParticipant> merged;
    QSet<QString> ids;
    for (const auto& [userId, entry] : roomHands_) {
        merged.append(entry);
        ids.insert(userId);
    }
    for (const MeetingParticipant& item : queue) {
        if (!ids.contains(userIdOf(item)))
            merged.append(item);
    }
    return merged;
}

// Loads both queues, from the first page on a reset and the next page otherwise. The results are
// stored only as a pair: if one fetch throws, both queues keep their rows. The loading flags are
// cleared either way.
QCoro::Task<void> VoiceMeeting::loadQueues(bool reset)
{
    if (closed_ || !isManager() || !meetings_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    if (reset) {
        MeetingQueuePage::Changes hands;
        hands.refreshing = true;
        hands.clearCursor = true;
        raisedHands_ = raisedHands_.copyWith(hands);
        // A reset empties the join requests at once, while the raised hands stay on show until
        // their new page arrives.
        MeetingQueuePage::Changes requests = hands;
        requests.items = QList<MeetingParticipant>();
        joinRequests_ = joinRequests_.copyWith(requests);
    } else {
        MeetingQueuePage::Changes more;
        more.loadingMore = true;
        raisedHands_ = raisedHands_.copyWith(more);
        joinRequests_ = joinRequests_.copyWith(more);
    }
    notify();
    // Both run at the same time.
    auto hands = loadQueuePage(MeetingParticipantList::hands, raisedHands_, reset);
    // A QCoro task starts when it is created, not when it is awaited, so this fetch is under way
    // while the first one is still being waited for.
    auto requests = loadQueuePage(MeetingParticipantList::requests, joinRequests_, reset);
    std::optional<MeetingQueuePage> handsPage;
    std::optional<MeetingQueuePage> requestsPage;
    try {
        handsPage = co_await std::move(hands);
    } catch (...) {
        // A queue that does not load keeps what it shows.
    }
    // A try of its own, so a failed hands fetch does not skip the wait for this one.
    try {
        requestsPage = co_await std::move(requests);
    } catch (...) {
    }
    if (handsPage && requestsPage) {
        raisedHands_ = *handsPage;
        joinRequests_ = *requestsPage;
    }
    MeetingQueuePage::Changes settled;
    settled.refreshing = false;
    settled.loadingMore = false;
    raisedHands_ = raisedHands_.copyWith(settled);
    joinRequests_ = joinRequests_.copyWith(settled);
    notify();
}

// Works on a copy of the queue and returns a new page; storing it is left to loadQueues(). Without
// a cursor there is no next page and the queue comes back unchanged. With 50 rows shown and 20
// fetched, the returned page holds 70.
QCoro::Task<MeetingQueuePage> VoiceMeeting::loadQueuePage(MeetingParticipantList list, MeetingQueuePage queue,
                                                          bool reset)
{
    if (!reset && trimmedOr(queue.nextCursor).isEmpty())
        co_return queue;
    const std::shared_ptr<MeetingRepository> meetings = meetings_;
    const std::optional<QString> cursor = reset ? std::nullopt : queue.nextCursor;
    auto fetching = meetings->listParticipants(meeting_.id, meetingParticipantListWire(list), cursor, kQueuePageSize);
    const MeetingParticipantPage page = co_await std::move(fetching);
    MeetingQueuePage next;
    // A hand raised in the room may be missing from the server's first page, so the live hands are
    // merged in. Join requests have no such second source.
    if (reset)
        next.items = list == MeetingParticipantList::hands ? mergeRaisedHands(page.items) : page.items;
    else
        next.items = queue.items + page.items;
    next.nextCursor = page.nextCursor;
    co_return next;
}

// ---- records -----------------------------------------------------------------

void VoiceMeeting::applyMeeting(const Meeting& meeting, bool refreshParticipants)
{
    if (closed_ || meeting.id != meeting_.id)
        return;
    setMeeting(meeting, true);
    // The meeting goes on only if it is ongoing and the record does not list this user as left or
    // still requesting. Otherwise it is closed, but onMeetingClosed_ hears of it only when the
    // meeting itself has ended, not when just this user is out.
    const bool mine =
        !meeting.meIs(MeetingParticipantStatus::left) && !meeting.meIs(MeetingParticipantStatus::requested);
    if (meeting.isOngoing() && mine) {
        if (refreshParticipants)
            startDetached(this->refreshParticipants(), kTag, QStringLiteral("refreshParticipants"));
        return;
    }
    const bool ended = !meeting.isOngoing();
    // close() begins to run as soon as it is called, so what the callback needs is copied first.
    const QString id = meeting_.id;
    const std::optional<QString> messageId =
        meeting_.messageId.isEmpty() ? std::nullopt : std::optional<QString>(meeting_.messageId);
    const MeetingClosed closedCallback = onMeetingClosed_;
    startDetached(close(), kTag, QStringLiteral("close"));
    if (ended && closedCallback)
        closedCallback(id, messageId, std::nullopt, std::nullopt);
}

// The callback is copied so that it stays alive if the handler causes the member to be replaced.
// leave() and close() pass false and let a later notify() cover the change.
void VoiceMeeting::setMeeting(const Meeting& meeting, bool notifyListeners)
{
    meeting_ = meeting;
    if (onMeetingChanged_) {
        const MeetingChanged callback = onMeetingChanged_;
        callback(meeting);
    }
    if (notifyListeners)
        notify();
}

// A manager's microphone is left alone. For others the flag goes off even if the media call
// throws, and that failure is only logged.
QCoro::Task<void> VoiceMeeting::applyMuteAll()
{
    if (closed_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    if (!isManager() && micEnabled_ && media_) {
        const std::shared_ptr<MeetingMedia> media = media_;
        try {
            auto muting = media->setMicrophoneEnabled(false);
            co_await std::move(muting);
        } catch (...) {
            debugLog(QStringLiteral("[VoiceMeeting] mute-all local mute failed: ") +
                     describeError(std::current_exception()));
        }
        micEnabled_ = false;
    }
    notify();
}

void VoiceMeeting::clearError()
{
    if (!lastError_)
        return;
    lastError_.reset();
    notify();
}

// ---- leaving and closing -----------------------------------------------------

QCoro::Task<bool> VoiceMeeting::leaveRequest(std::shared_ptr<MeetingRepository> meetings, QString meetingId)
{
    // The request may outlive the meeting, so it holds no owner, only a QPointer. When the meeting
    // is gone, a failure is just logged. The repository and the id come as parameters for the same
    // reason.
    QPointer<VoiceMeeting> self(this);
    try {
        if (!meetings)
            throw std::runtime_error("no meeting service");
        auto leaving = meetings->leave(meetingId);
        co_await std::move(leaving);
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->lastError_ = toApiError(failure);
        debugLog(QStringLiteral("[VoiceMeeting] background leave request failed: ") + describeError(failure) +
                 QLatin1Char('\n') + currentStackTrace());
    }
    co_return false;
}

// Leaves locally and on the server side by side, so a slow request does not keep the user in the
// room. The result comes after both and is true only if the local clean-up and the request
// succeeded.
QCoro::Task<bool> VoiceMeeting::leave()
{
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    leaving_ = true;
    lastError_.reset();
    notify();
    // The request runs beside the local clean-up; its answer waits below.
    Completer<bool> request;
    startDetached(completeWith(leaveRequest(meetings_, meeting_.id), request), kTag, QStringLiteral("leave"));
    MeetingSelfState::Changes state;
    state.status = MeetingParticipantStatus::left;
    state.canSpeak = false;
    state.handRaised = false;
    Meeting::Changes changes;
    changes.me = meeting_.me.copyWith(state);
    // onMeetingChanged_ gets the left state right away, before the clean-up starts; the other
    // listeners are told later.
    setMeeting(meeting_.copyWith(changes), false);
    bool succeeded = true;
    try {
        auto closing = close();
        co_await std::move(closing);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        lastError_ = toApiError(failure);
        debugLog(QStringLiteral("[VoiceMeeting] local leave cleanup failed: ") + describeError(failure) +
                 QLatin1Char('\n') + currentStackTrace());
        succeeded = false;
    }
    left_ = true;
    // After a failed clean-up the result is false already, so the request is not waited for,
    // though it still runs to its end.
    if (succeeded) {
        auto answer = request.future();
        succeeded = co_await std::move(answer);
    }
    leaving_ = false;
    notify();
    co_return succeeded;
}

// Gives concurrent callers one leave per meeting id. The first registers an entry and starts
// runLeave(); a second call finds the entry and gets the same result. If leaving_ is set without
// an entry, leave() was called directly, and this answers false instead of starting another.
QCoro::Task<bool> VoiceMeeting::leaveOnce()
{
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    auto& leaves = pendingMeetingLeaves();
    if (const auto it = leaves.find(meeting_.id); it != leaves.end()) {
        // Taken from the entry before the wait; the iterator is not used afterwards, because
        // forgetLeave() erases the entry meanwhile.
        auto shared = it->second.done.future();
        const bool result = co_await std::move(shared);
        co_return result;
    }
    if (leaving_)
        co_return false;
    PendingLeave pending;
    pending.key = nextLeaveKey();
    // Registered before runLeave() starts, since that coroutine runs to its first wait at once and
    // could otherwise finish before there is an entry to remove.
    leaves[meeting_.id] = pending;
    startDetached(runLeave(keep, pending.key, pending.done), kTag, QStringLiteral("leaveOnce"));
    // Uses the local copy, as the map entry may be gone by now.
    auto waiting = pending.done.future();
    const bool result = co_await std::move(waiting);
    co_return result;
}

QCoro::Task<void> VoiceMeeting::runLeave(std::shared_ptr<VoiceMeeting> keep, quint64 key, Completer<bool> done)
{
    Q_UNUSED(keep);
    // Copied because meeting_ can be replaced during the wait, and the entry has to be found under
    // the id it was stored with.
    const QString meetingId = meeting_.id;
    bool result = false;
    try {
        auto leaving = leave();
        result = co_await std::move(leaving);
    } catch (...) {
        debugLog(QStringLiteral("[VoiceMeeting] local leave cleanup failed: ") +
                 describeError(std::current_exception()));
    }
    // The entry goes before the waiters are told, so one that calls leaveOnce() in response does
    // not find a finished leave. Waiters get false after a throw.
    forgetLeave(meetingId, key);
    done.complete(result);
}

// Goes through leaveOnce(), so an end request during a running leave joins it.
QCoro::Task<void> VoiceMeeting::leaveOnEndRequest()
{
    auto leaving = leaveOnce();
    co_await std::move(leaving);
}

// Waits for the leaves that are running now, not for those that start later. The completers are
// copied out first: entries are erased while this waits, which would break an iterator into the
// map.
QCoro::Task<void> VoiceMeeting::awaitPendingLeaves()
{
    QList<Completer<bool>> running;
    for (const auto& [meetingId, pending] : pendingMeetingLeaves())
        running << pending.done;
    for (const Completer<bool>& each : std::as_const(running)) {
        try {
            auto waiting = each.future();
            co_await std::move(waiting);
        } catch (...) {
            // A failed leave counts as false and the wait goes on.
        }
    }
}

// Ends the meeting for good: it frees the slot, leaves on the server if asked, disconnects the
// media and then stops the call service. A failed server leave or disconnect is logged and the
// rest goes on. closed_ is set before the first wait, so a second call returns at once, possibly
// before the first has finished.
QCoro::Task<void> VoiceMeeting::close(bool leaveOnServer, bool markRemoved)
{
    if (closed_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    closed_ = true;
    removed_ = removed_ || markRemoved;
    // Another meeting may have taken the slot since; its entry must stay.
    if (activeVoiceMeeting().lock().get() == this)
        activeVoiceMeeting().reset();
    // A group call joined beside the meeting keeps the flag raised.
    callSlotChanged();
    if (leaveOnServer && meetings_ && !meeting_.id.isEmpty()) {
        left_ = true;
        // A later join waits for this leave as for any other.
        PendingLeave pending;
        pending.key = nextLeaveKey();
        auto& leaves = pendingMeetingLeaves();
        // A leave that is already listed keeps its entry, because others may be waiting on it.
        // This one then runs without an entry, and the removal below is skipped as well.
        const bool tracked = !leaves.contains(meeting_.id);
        if (tracked)
            leaves[meeting_.id] = pending;
        const QString meetingId = meeting_.id;
        bool leftOnServer = true;
        try {
            const std::shared_ptr<MeetingRepository> meetings = meetings_;
            auto leaving = meetings->leave(meetingId);
            co_await std::move(leaving);
        } catch (...) {
            leftOnServer = false;
            debugLog(QStringLiteral("[VoiceMeeting] close leave failed: ") + describeError(std::current_exception()));
        }
        if (tracked) {
            forgetLeave(meetingId, pending.key);
            pending.done.complete(leftOnServer);
        }
    }
    if (media_) {
        try {
            const std::shared_ptr<MeetingMedia> media = media_;
            auto leaving = media->disconnect();
            co_await std::move(leaving);
        } catch (...) {
            debugLog(QStringLiteral("[VoiceMeeting] media cleanup failed: ") + describeError(std::current_exception()));
        }
    }
    // A call started after the meeting holds the service and its end
    // request now: both stay with it.
    if (callService_ && callService_->ownsEndCallRequested(endRequestRegistration_)) {
        const std::shared_ptr<CallService> service = callService_;
        auto stopping = service->stopService();
        co_await std::move(stopping);
        service->clearOnEndCallRequested(endRequestRegistration_);
    }
    errorTimer_.reset();
    mediaConnected_ = false;
    micEnabled_ = false;
    // The local record is made to say that the user was removed, may not speak and has no hand up.
    // onMeetingChanged_ gets it here, and notify() tells the other listeners.
    if (markRemoved) {
        MeetingSelfState::Changes state;
        state.status = MeetingParticipantStatus::removed;
        state.canSpeak = false;
        state.handRaised = false;
        Meeting::Changes changes;
        changes.me = meeting_.me.copyWith(state);
        setMeeting(meeting_.copyWith(changes), false);
    }
    notify();
}

void VoiceMeeting::requestRoom()
{
    if (closed_ || !openRoom_)
        return;
    // Copied so that the function stays alive even if opening the room replaces openRoom_.
    const std::function<void()> open = openRoom_;
    open();
}

// A meeting counts from its activation on, so one whose media is still connecting or has failed is
// returned too. Null means that none is active or that it has closed.
std::shared_ptr<VoiceMeeting> activeMeetingIfJoined()
{
    std::shared_ptr<VoiceMeeting> meeting = activeVoiceMeeting().lock();
    if (!meeting || meeting->closed())
        return nullptr;
    return meeting;
}

void setVoiceMeetingScreenOpener(VoiceMeetingScreenOpener opener)
{
    screenOpener() = std::move(opener);
}

void setVoiceMeetingRoomOpener(VoiceMeetingRoomOpener opener)
{
    roomOpener() = std::move(opener);
}

QCoro::Task<std::optional<VoiceMeetingScreenExit>> openVoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting)
{
    if (!screenOpener() || !meeting)
        co_return std::nullopt;
    // Copied because the opener can be replaced while the screen is open and this waits for its
    // exit.
    const VoiceMeetingScreenOpener opener = screenOpener();
    auto pushed = opener(std::move(meeting));
    const std::optional<VoiceMeetingScreenExit> exit = co_await std::move(pushed);
    co_return exit;
}

// Does nothing without an opener or for a closed meeting. Unlike openVoiceMeetingScreen(), it
// reports no exit.
void openVoiceMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting)
{
    if (!roomOpener() || !meeting || meeting->closed())
        return;
    roomOpener()(meeting);
}

// The last case only breaks, so the return after the switch serves it and also gives a value
// outside the enum a defined text. With no default label, a compiler that warns about unhandled
// enum values can point out a newly added one.
QString toString(VoiceMeetingLaunchStatus status)
{
    switch (status) {
    case VoiceMeetingLaunchStatus::roomReady: return QStringLiteral("VoiceMeetingLaunchStatus.roomReady");
    case VoiceMeetingLaunchStatus::awaitingApproval: return QStringLiteral("VoiceMeetingLaunchStatus.awaitingApproval");
    case VoiceMeetingLaunchStatus::failed: break;
    }
    return QStringLiteral("VoiceMeetingLaunchStatus.failed");
}

// An unknown value reads as minimized here, so it is never reported as ended or left.
QString toString(VoiceMeetingScreenExit exit)
{
    switch (exit) {
    case VoiceMeetingScreenExit::ended: return QStringLiteral("VoiceMeetingScreenExit.ended");
    case VoiceMeetingScreenExit::left: return QStringLiteral("VoiceMeetingScreenExit.left");
    case VoiceMeetingScreenExit::minimized: break;
    }
    return QStringLiteral("VoiceMeetingScreenExit.minimized");
}

QString toString(VoiceMeetingParticipantStatus status)
{
    switch (status) {
    case VoiceMeetingParticipantStatus::speaking: return QStringLiteral("VoiceMeetingParticipantStatus.speaking");
    case VoiceMeetingParticipantStatus::micOn: return QStringLiteral("VoiceMeetingParticipantStatus.micOn");
    case VoiceMeetingParticipantStatus::listening: return QStringLiteral("VoiceMeetingParticipantStatus.listening");
    case VoiceMeetingParticipantStatus::handRaised: break;
    }
    return QStringLiteral("VoiceMeetingParticipantStatus.handRaised");
}

QString toString(VoiceMeetingControlEmphasis emphasis)
{
    switch (emphasis) {
    case VoiceMeetingControlEmphasis::primary: return QStringLiteral("VoiceMeetingControlEmphasis.primary");
    case VoiceMeetingControlEmphasis::warning: return QStringLiteral("VoiceMeetingControlEmphasis.warning");
    case VoiceMeetingControlEmphasis::danger: return QStringLiteral("VoiceMeetingControlEmphasis.danger");
    case VoiceMeetingControlEmphasis::neutral: break;
    }
    return QStringLiteral("VoiceMeetingControlEmphasis.neutral");
}

}  // namespace quillo
