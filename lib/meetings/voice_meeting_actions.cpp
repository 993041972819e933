// The actions of an open meeting room: the microphone (with the raise-hand
// path of members who may not speak), the hand, the loudspeaker, the owners'
// and admins' reviews and participant actions, ending, muting everyone, the
// settings and inviting members.
#include "lib/app/permissions/permission_service.h"
#include "lib/base/completer.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/voice_meeting.h"

#include <algorithm>
#include <stdexcept>

namespace quillo {
namespace {

using namespace std::chrono_literals;

// The server's microphone consent is asked once more after these answers
// (a conflict with a change in flight, the SFU briefly unavailable).
constexpr int kMicConflict = 409;
constexpr int kMicUnavailable = 503;
constexpr auto kMicRetryDelay = 1s;
// The status that reviewRequest counts as success: the hand or join request no longer exists on
// the server, so its entry here is dropped as well.
constexpr int kGone = 404;

// The one error code this class makes up itself: toggleMicrophoneOn stores it when
// microphoneAllowed answers false, so no server request stands behind it.
const QString kMicrophonePermissionRequired = QStringLiteral("MICROPHONE_PERMISSION_REQUIRED");

// A missing id becomes the empty string and surrounding blanks are cut, so " u7 " and "u7" are the
// same user. reviewRequest and dropQueueEntry both go through here, which keeps the id that was
// reviewed and the id that is dropped comparable.
QString entryUserId(const MeetingParticipant& item)
{
    return item.user.id.value_or(QString()).trimmed();
}

// Suspends the calling coroutine for the delay on the controller's clock. The callback holds its
// own copy of the completer, and the timer handle stays in this coroutine's frame until the wait
// is over; discarding the handle earlier would leave nobody to own the timer.
QCoro::Task<void> waitOn(Clock* clock, std::chrono::milliseconds delay)
{
    Completer<void> waited;
    const std::unique_ptr<ClockTimer> timer = clock->start(delay, [waited]() mutable {
        if (!waited.isCompleted())
            waited.complete();
    });
    auto waiting = waited.future();
    co_await std::move(waiting);
}

std::runtime_error noMeetingService()
{
    return std::runtime_error("no meeting service");
}

}  // namespace

// Turns the failure into lastError_ and logs it. An exception that is no API error, such as the
// one of noMeetingService, empties lastError_ and is seen only in the log. It does not notify, so
// each caller does that after it has also put its busy state back.
void VoiceMeeting::storeFailure(const QString& what, std::exception_ptr failure)
{
    lastError_ = toApiError(failure);
    debugLog(QStringLiteral("[VoiceMeeting] ") + what + QStringLiteral(" failed: ") + describeError(failure));
}

// ---- microphone and hand -------------------------------------------------------

QCoro::Task<void> VoiceMeeting::toggleMicrophone()
{
    // The media check comes before the hand path, so a member who may not speak cannot raise the
    // hand with this button until the audio is connected; toggleHand itself has no such condition.
    if (closed_ || !mediaConnected_ || micBusy_)
        co_return;
    // Holds the controller for the whole coroutine, since its owner may let go of it during a
    // co_await. The on and off steps take no reference of their own: they rely on this one, and
    // must be awaited from here.
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    lastError_.reset();
    if (micEnabled_) {
        auto off = toggleMicrophoneOff();
        co_await std::move(off);
        co_return;
    }
    // Owners and admins pass whatever canSpeak says; for anyone else the flag of the latest
    // meeting record decides.
    if (!meeting_.me.canSpeak && !isManager()) {
        // The microphone button of a member who may not speak is the hand.
        auto hand = toggleHand();
        co_await std::move(hand);
        co_return;
    }
    auto on = toggleMicrophoneOn();
    co_await std::move(on);
}

// The steps run in a fixed order: system permission, server consent, publish right, microphone.
// closed_ is looked at again after each wait, because the meeting can be closed during any of them
// and the microphone must not be opened after that.
QCoro::Task<void> VoiceMeeting::toggleMicrophoneOn()
{
    micBusy_ = true;
    notify();
    const std::shared_ptr<MeetingMedia> media = media_;
    try {
        auto asking = microphoneAllowed();
        const bool allowed = co_await std::move(asking);
        if (!allowed) {
            lastError_ = ApiError::withCode(kMicrophonePermissionRequired);
        } else if (!closed_) {
            auto consent = requestMicrophone();
            co_await std::move(consent);
            if (!closed_ && media) {
                auto waiting = media->waitForPublishPermission();
                const bool granted = co_await std::move(waiting);
                // A publish right that never came is shown as a connect failure and leaves
                // lastError_ empty, unlike a refused permission or a failed request.
                if (!granted) {
                    if (!closed_)
                        connectFailed_ = true;
                } else if (!closed_) {
                    auto opening = media->setMicrophoneEnabled(true);
                    co_await std::move(opening);
                    if (!closed_)
                        micEnabled_ = true;
                }
            }
        }
    } catch (...) {
        storeFailure(QStringLiteral("microphone on"), std::current_exception());
    }
    // Reached on every path, as the catch above lets nothing through; a return placed inside the
    // try would leave the button busy for good.
    micBusy_ = false;
    notify();
}

QCoro::Task<void> VoiceMeeting::toggleMicrophoneOff()
{
    micBusy_ = true;
    notify();
    try {
        if (media_) {
            const std::shared_ptr<MeetingMedia> media = media_;
            auto muting = media->setMicrophoneEnabled(false);
            co_await std::move(muting);
        }
        // Cleared only after the media has answered. If muting throws, the flag stays true, and
        // the next press tries to mute again instead of asking for the microphone.
        micEnabled_ = false;
    } catch (...) {
        storeFailure(QStringLiteral("microphone off"), std::current_exception());
    }
    micBusy_ = false;
    notify();
}

QCoro::Task<bool> VoiceMeeting::microphoneAllowed()
{
    std::shared_ptr<PermissionService> permissions = permissions_;
    // The service given by setPermissions wins; the app-wide one is looked up on each call, so it
    // may be registered after this controller was built.
    if (!permissions && ServiceLocator::instance().isRegistered<PermissionService>())
        permissions = ServiceLocator::instance().get<PermissionService>();
    if (!permissions)
        co_return false;
    auto asking = permissions->ensureMicrophonePermission();
    const bool allowed = co_await std::move(asking);
    co_return allowed;
}

QCoro::Task<void> VoiceMeeting::requestMicrophone()
{
    if (!meetings_)
        throw noMeetingService();
    const std::shared_ptr<MeetingRepository> meetings = meetings_;
    const QString meetingId = meeting_.id;
    // Declared outside the try because C++ allows no co_await in a catch handler: the handler only
    // notes the status, and the pause and second request follow after it.
    std::optional<int> status;
    try {
        auto asking = meetings->setMic(meetingId);
        co_await std::move(asking);
        co_return;
    } catch (...) {
        const std::optional<ApiError> error = toApiError(std::current_exception());
        status = error ? error->statusCode() : std::nullopt;
        // An empty status differs from both numbers, so a failure without an HTTP status is
        // rethrown too. Past this point the status is therefore 409 or 503 and may be
        // dereferenced.
        if (status != kMicConflict && status != kMicUnavailable)
            throw;
    }
    debugLog(QStringLiteral("[VoiceMeeting] mic request answered ") + QString::number(*status) +
             QStringLiteral(", asking once more"));
    auto pausing = waitOn(clock_, kMicRetryDelay);
    co_await std::move(pausing);
    // Returns as if consent had been given; toggleMicrophoneOn checks closed_ itself right after
    // and goes no further.
    if (closed_)
        co_return;
    // This second try has no handler: a 409 followed by another 409 reaches toggleMicrophoneOn,
    // which stores it as lastError_.
    auto again = meetings->setMic(meetingId);
    co_await std::move(again);
}

QCoro::Task<void> VoiceMeeting::toggleHand()
{
    if (handBusy_)
        co_return;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    handBusy_ = true;
    lastError_.reset();
    notify();
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        // The wanted state is the opposite of what the meeting record says, not a local flag.
        // After a failure the record is unchanged, so the next press sends the same request again.
        auto raising = meetings->setHand(meetingId, !meeting_.me.handRaised);
        const Meeting answer = co_await std::move(raising);
        if (!closed_)
            setMeeting(answer, true);
    } catch (...) {
        storeFailure(QStringLiteral("hand"), std::current_exception());
    }
    handBusy_ = false;
    notify();
}

QCoro::Task<bool> VoiceMeeting::toggleSpeaker()
{
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    try {
        if (!media_)
            throw std::runtime_error("no meeting media");
        const std::shared_ptr<MeetingMedia> media = media_;
        auto routing = media->setSpeakerOn(!speakerOn_);
        co_await std::move(routing);
    } catch (...) {
        // The failure path notifies and returns here, so the flip below runs only after the route
        // was set.
        storeFailure(QStringLiteral("speaker"), std::current_exception());
        notify();
        co_return false;
    }
    speakerOn_ = !speakerOn_;
    notify();
    co_return true;
}

// ---- reviews and participant actions ------------------------------------------

QCoro::Task<bool> VoiceMeeting::reviewRequest(MeetingParticipant entry, bool approve, bool raisedHand)
{
    // The optional serves as the lock of the reviews and the participant actions together: while
    // one user is being handled, a call for any other is refused. An entry without an id still
    // locks, since an empty string is a value.
    if (reviewingUserId_)
        co_return false;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    const QString userId = entryUserId(entry);
    reviewingUserId_ = userId;
    lastError_.reset();
    notify();
    bool done = false;
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        if (raisedHand) {
            auto reviewing = meetings->reviewHand(approve, meetingId, userId);
            co_await std::move(reviewing);
        } else {
            auto reviewing = meetings->reviewJoinRequest(approve, meetingId, userId);
            co_await std::move(reviewing);
        }
        done = true;
    } catch (...) {
        // Must come before the next statement, which reads the status from the lastError_ stored
        // here.
        storeFailure(QStringLiteral("review"), std::current_exception());
        // The request was handled or withdrawn meanwhile: it is done here too.
        done = lastError_ && lastError_->statusCode() == kGone;
    }
    if (done) {
        // A raised hand can stand in roomHands_ as well as in the review queue, so it is taken out
        // of both; a join request has only its queue. None of the queue changes notifies by
        // itself: the one notification below shows the shorter list, the lowered counter and the
        // cleared lock together.
        if (raisedHand) {
            removeRoomHand(userId);
            dropQueueEntry(raisedHands_, userId);
            decrementQueueCount(MeetingParticipantList::hands);
        } else {
            dropQueueEntry(joinRequests_, userId);
            decrementQueueCount(MeetingParticipantList::requests);
        }
    }
    reviewingUserId_.reset();
    notify();
    co_return done;
}

QCoro::Task<bool> VoiceMeeting::runParticipantAction(QString userId, ParticipantAction action)
{
    if (reviewingUserId_)
        co_return false;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    reviewingUserId_ = userId;
    lastError_.reset();
    notify();
    bool succeeded = false;
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        // Calls whichever repository method the pointer names, on the local shared pointer that
        // keeps the repository alive during the wait.
        auto acting = ((*meetings).*action)(meetingId, userId);
        co_await std::move(acting);
        succeeded = true;
    } catch (...) {
        storeFailure(QStringLiteral("participant action"), std::current_exception());
    }
    reviewingUserId_.reset();
    notify();
    co_return succeeded;
}

// This and the next two differ only in the repository method they pass on; the lock, the error and
// the notifications are those of runParticipantAction.
QCoro::Task<bool> VoiceMeeting::removeParticipant(QString userId)
{
    auto acting = runParticipantAction(std::move(userId), &MeetingRepository::removeParticipant);
    const bool done = co_await std::move(acting);
    co_return done;
}

QCoro::Task<bool> VoiceMeeting::inviteToSpeak(QString userId)
{
    auto acting = runParticipantAction(std::move(userId), &MeetingRepository::inviteToSpeak);
    const bool done = co_await std::move(acting);
    co_return done;
}

QCoro::Task<bool> VoiceMeeting::muteParticipant(QString userId)
{
    auto acting = runParticipantAction(std::move(userId), &MeetingRepository::muteParticipant);
    const bool done = co_await std::move(acting);
    co_return done;
}

// The queue is recognised by its address, so pass the member raisedHands_ or joinRequests_ itself:
// a copy of raisedHands_ would be stored as joinRequests_. Every entry with the user's id goes,
// duplicates included, and an unknown id leaves the items as they were.
void VoiceMeeting::dropQueueEntry(const MeetingQueuePage& queue, const QString& userId)
{
    QList<MeetingParticipant> kept;
    for (const MeetingParticipant& item : queue.items) {
        if (entryUserId(item) != userId)
            kept.append(item);
    }
    MeetingQueuePage::Changes changes;
    changes.items = kept;
    // Built in full before the assignment, because `queue` refers to the very member that is about
    // to be overwritten.
    const MeetingQueuePage next = queue.copyWith(changes);
    if (&queue == &raisedHands_)
        raisedHands_ = next;
    else
        joinRequests_ = next;
}

void VoiceMeeting::decrementQueueCount(MeetingParticipantList queue)
{
    if (!meeting_.queue)
        return;
    // A reference into meeting_, so it may be used only until setMeeting replaces the record at
    // the end.
    const MeetingQueue& counts = *meeting_.queue;
    // For example 3 becomes 2 and 1 becomes 0, while 0 stays 0 when the counter was already behind
    // the list.
    const auto lowered = [](qint64 count) { return count < 1 ? qint64(0) : count - 1; };
    MeetingQueue::Changes counter;
    if (queue == MeetingParticipantList::hands)
        counter.raisedHands = lowered(counts.raisedHands);
    else
        counter.joinRequests = lowered(counts.joinRequests);
    Meeting::Changes changes;
    changes.queue = counts.copyWith(counter);
    setMeeting(meeting_.copyWith(changes), false);
}

// ---- ending, mute-all, settings and invites ------------------------------------

QCoro::Task<bool> VoiceMeeting::endMeeting()
{
    if (endBusy_)
        co_return false;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    endBusy_ = true;
    lastError_.reset();
    notify();
    bool succeeded = false;
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        auto ending = meetings->end(meetingId);
        co_await std::move(ending);
        // Read after the request, so a record that arrived during the wait counts. An empty
        // message id is passed on as none.
        const std::optional<QString> messageId =
            meeting_.messageId.isEmpty() ? std::nullopt : std::optional<QString>(meeting_.messageId);
        const std::optional<qint64> participantCount = meeting_.participantCount;
        if (onMeetingClosed_) {
            // The callback runs from a copy, so the callable lives until it returns even if the
            // member changes meanwhile. It is told before close() and only after the server has
            // ended the meeting; when the request fails, neither happens and the room stays open.
            const MeetingClosed ended = onMeetingClosed_;
            ended(meetingId, messageId, std::nullopt, participantCount);
        }
        // With the default arguments: no leave is sent for a meeting that has just ended, and my
        // state is not marked REMOVED.
        auto closing = close();
        co_await std::move(closing);
        succeeded = true;
    } catch (...) {
        storeFailure(QStringLiteral("end"), std::current_exception());
    }
    endBusy_ = false;
    notify();
    co_return succeeded;
}

QCoro::Task<bool> VoiceMeeting::muteEveryone()
{
    if (settingsBusy_)
        co_return false;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    settingsBusy_ = true;
    lastError_.reset();
    notify();
    bool succeeded = false;
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        auto muting = meetings->muteAll(meetingId);
        const Meeting answer = co_await std::move(muting);
        setMeeting(answer, true);
        // Owners and admins keep their open microphone; for anyone else it is muted here as well,
        // and the flag follows only once the media has done so.
        if (!isManager() && micEnabled_ && media_) {
            const std::shared_ptr<MeetingMedia> media = media_;
            auto closingMic = media->setMicrophoneEnabled(false);
            co_await std::move(closingMic);
            micEnabled_ = false;
        }
        succeeded = true;
    } catch (...) {
        storeFailure(QStringLiteral("mute all"), std::current_exception());
    }
    settingsBusy_ = false;
    notify();
    co_return succeeded;
}

QCoro::Task<bool> VoiceMeeting::updateSettings(std::optional<MeetingJoinMode> joinMode,
                                               std::optional<MeetingSpeakMode> speakMode)
{
    if (settingsBusy_)
        co_return false;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    settingsBusy_ = true;
    lastError_.reset();
    notify();
    bool succeeded = false;
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        // A mode that is none is handed on as none. The record the server answers with becomes the
        // meeting, so the shown settings are the server's and not the ones asked for.
        auto changing = meetings->updateSettings(meetingId, joinMode, speakMode);
        const Meeting answer = co_await std::move(changing);
        setMeeting(answer, true);
        succeeded = true;
    } catch (...) {
        storeFailure(QStringLiteral("settings"), std::current_exception());
    }
    settingsBusy_ = false;
    notify();
    co_return succeeded;
}

QCoro::Task<std::optional<QStringList>> VoiceMeeting::invite(QStringList userIds)
{
    if (userIds.isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<VoiceMeeting> keep = weak_from_this().lock();
    lastError_.reset();
    try {
        if (!meetings_)
            throw noMeetingService();
        const std::shared_ptr<MeetingRepository> meetings = meetings_;
        const QString meetingId = meeting_.id;
        auto inviting = meetings->invite(meetingId, userIds);
        QStringList invited = co_await std::move(inviting);
        // An answer without ids is returned as an empty list, which a caller can tell apart from
        // the none of a failure.
        co_return invited;
    } catch (...) {
        storeFailure(QStringLiteral("invite"), std::current_exception());
    }
    // Only a failure gets here, since success returns from inside the try.
    notify();
    co_return std::nullopt;
}

}  // namespace quillo
