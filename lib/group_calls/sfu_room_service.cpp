/*
 * Runs one SFU room at a time and translates its events into the group call's callbacks. connect
 * makes a room, gives it a generation number and a listener, then reports who is already there;
 * later events arrive in onEvent and are dropped unless their generation is current. disconnect
 * takes the listener off, leaves the room and resets the audio. Coroutines can outlive the service
 * or be overtaken by a newer connect, which is what alive_ and the generation are for.
 */
#include "lib/group_calls/sfu_room_service.h"

#include "lib/base/logger.h"
#include "lib/calls/native_call_bridges.h"

#include <exception>

namespace quillo {

namespace {

void logLine(const QString& text)
{
    debugLog(QStringLiteral("[LiveKit] ") + text);
}

// Every publication muted, or none at all.
bool allMuted(const SfuParticipant& participant)
{
    // One unmuted publication of either kind is enough: a participant with a muted microphone and
    // a running camera does not count as muted.
    for (const SfuPublication& publication : participant.publications) {
        if (!publication.muted)
            return false;
    }
    return true;
}

// Events after which the participants or their tracks may differ, so the call has to look at the
// room again. Speaker, quality and connection events have callbacks of their own.
bool changesTheRoom(SfuRoomEventKind kind)
{
    switch (kind) {
    case SfuRoomEventKind::ParticipantConnected:
    case SfuRoomEventKind::ParticipantDisconnected:
    case SfuRoomEventKind::TrackSubscribed:
    case SfuRoomEventKind::TrackUnsubscribed:
    case SfuRoomEventKind::TrackPublished:
    case SfuRoomEventKind::TrackUnpublished:
    case SfuRoomEventKind::TrackMuted:
    case SfuRoomEventKind::TrackUnmuted: return true;
    default: return false;
    }
}

// Events after which a participant's mute state can differ. Subscribing is left out because it
// changes what is received here, not what the other side has muted.
bool changesPublications(SfuRoomEventKind kind)
{
    return kind == SfuRoomEventKind::TrackPublished || kind == SfuRoomEventKind::TrackUnpublished ||
           kind == SfuRoomEventKind::TrackMuted || kind == SfuRoomEventKind::TrackUnmuted;
}

// Builds the log text from the filled fields alone: an event with just an identity gives the
// kind's name, a space and the identity.
QString describe(const SfuRoomEvent& event)
{
    QString text = sfuRoomEventKindName(event.kind);
    if (!event.identity.isEmpty())
        text += QStringLiteral(" ") + event.identity;
    if (!event.trackSid.isEmpty())
        text += QStringLiteral(" ") + event.trackSid;
    if (!event.reason.isEmpty())
        text += QStringLiteral(" ") + event.reason;
    if (!event.speakers.isEmpty())
        text += QStringLiteral(" [") + event.speakers.join(QStringLiteral(", ")) + QLatin1Char(']');
    if (!event.quality.isEmpty())
        text += QStringLiteral(" ") + event.quality;
    return text;
}

}  // namespace

QString toString(ParticipantNetworkQuality quality)
{
    switch (quality) {
    case ParticipantNetworkQuality::good: return QStringLiteral("ParticipantNetworkQuality.good");
    case ParticipantNetworkQuality::poor: return QStringLiteral("ParticipantNetworkQuality.poor");
    case ParticipantNetworkQuality::lost: return QStringLiteral("ParticipantNetworkQuality.lost");
    case ParticipantNetworkQuality::unknown: return QStringLiteral("ParticipantNetworkQuality.unknown");
    }
    // Reached only for a value outside the enumerators, since the switch covers them all.
    return QStringLiteral("ParticipantNetworkQuality.unknown");
}

ParticipantNetworkQuality participantNetworkQualityOf(const QString& sfuQuality)
{
    // Case does not matter: "poor" and "POOR" give the same result. A name that matches none of
    // the four below, the empty one included, ends as unknown.
    const QString name = sfuQuality.toUpper();
    if (name == QLatin1String("LOST"))
        return ParticipantNetworkQuality::lost;
    if (name == QLatin1String("POOR"))
        return ParticipantNetworkQuality::poor;
    if (name == QLatin1String("GOOD") || name == QLatin1String("EXCELLENT"))
        return ParticipantNetworkQuality::good;
    return ParticipantNetworkQuality::unknown;
}

SfuRoomService::SfuRoomService(SfuRoomFactory factory, std::shared_ptr<CallAudio> audio)
    : factory_(std::move(factory)), audio_(std::move(audio))
{
}

SfuRoomService::~SfuRoomService() = default;

void SfuRoomService::setCallbacks(const void* owner, SfuRoomCallbacks callbacks)
{
    // The owner serves as an identity only: clearCallbacks compares the address, and it is never
    // dereferenced.
    owner_ = owner;
    callbacks_ = std::move(callbacks);
}

void SfuRoomService::clearCallbacks(const void* owner)
{
    // When a second owner has taken over, a late clear from the first must not remove the second's
    // callbacks.
    if (owner != owner_)
        return;
    owner_ = nullptr;
    callbacks_ = {};
}

QCoro::Task<quint64> SfuRoomService::connect(QString url, QString token, QString roomName)
{
    // alive_ dies with the service, so an expired weak copy tells the coroutine that the service
    // is gone and its members may not be touched.
    std::weak_ptr<bool> alive = alive_;
    if (room_) {
        // The earlier room is torn down, and the audio reset, before the factory is asked for the
        // next one.
        co_await disconnect();
        if (alive.expired())
            co_return quint64{0};
    }
    // C++ forbids co_await inside a catch handler, so the exception is kept here and the cleanup
    // runs after the handler has ended.
    std::exception_ptr failure;
    quint64 generation = 0;
    try {
        room_ = factory_();
        // Raised only once the factory has delivered; if it throws, the local stays 0 and the
        // cleanup below passes no generation.
        generation = ++generation_;
        // Holds the room through the suspensions even if room_ is reset or replaced meanwhile.
        const std::shared_ptr<SfuRoomConnection> room = room_;
        SfuRoomConnection::Listener listener = [this, alive, generation](const SfuRoomEvent& event) {
            if (!alive.expired())
                onEvent(generation, event);
        };
        // Set before connecting so that events raised during the connect are heard as well.
        co_await room->setListener(std::move(listener));
        if (alive.expired())
            co_return quint64{0};
        co_await room->connect(url, token);
        if (alive.expired())
            co_return quint64{0};
        // Another connect may have run during the wait. If this one took generation 3 and the
        // counter now says 4, it ends as a failure instead of marking the service connected.
        if (generation != generation_)
            throw std::runtime_error("the room was replaced while it connected");
        connected_ = true;
        reconnecting_ = false;
        bool anySubscribed = false;
        // Reports the mute state of people already in the room, as onEvent does for those who come
        // later.
        for (const SfuParticipant& participant : room->remoteParticipants()) {
            if (callbacks_.onParticipantMuted)
                callbacks_.onParticipantMuted(participant.identity, allMuted(participant));
            for (const SfuPublication& publication : participant.publications)
                anySubscribed = anySubscribed || publication.subscribed;
        }
        // Called once, however many publications are subscribed.
        if (anySubscribed && callbacks_.onRemoteMediaAvailable)
            callbacks_.onRemoteMediaAvailable();
        if (callbacks_.onRoomChanged)
            callbacks_.onRoomChanged();
        logLine(QStringLiteral("Connected successfully to room: ") + roomName);
        co_return generation;
    } catch (...) {
        failure = std::current_exception();
    }
    QString what = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        what = QString::fromUtf8(error.what());
    } catch (...) {
    }
    logLine(QStringLiteral("Connect failed: ") + what);
    connected_ = false;
    try {
        std::optional<quint64> created;
        // Names this attempt's own room, so that the cleanup returns at once when a newer connect
        // has taken over.
        if (generation != 0)
            created = generation;
        co_await disconnect(created);
    } catch (...) {
        // The connect's own failure is the one the caller hears.
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> SfuRoomService::disconnect(std::optional<quint64> generation)
{
    std::weak_ptr<bool> alive = alive_;
    // A caller holding an older generation means a room that is already replaced; the current one
    // stays.
    if (generation && *generation != generation_)
        co_return;
    // Tells after a wait whether a connect has replaced the room meanwhile.
    const quint64 mine = generation_;
    if (const std::shared_ptr<SfuRoomConnection> room = room_) {
        std::exception_ptr failure;
        room->stopTracks();
        SfuRoomConnection::Listener none;
        // Taken off before leaving, so the events of a deliberate disconnect do not come back as a
        // lost connection.
        co_await room->setListener(std::move(none));
        if (alive.expired())
            co_return;
        if (mine == generation_ && callbacks_.onRoomChanged)
            callbacks_.onRoomChanged();
        try {
            co_await room->disconnect();
        } catch (...) {
            // Held back until the room and the flags are cleared, so a failed leave does not keep
            // the service tied to the old room.
            failure = std::current_exception();
        }
        if (alive.expired())
            co_return;
        // A newer connect owns the state now.
        if (mine != generation_)
            co_return;
        room_.reset();
        connected_ = false;
        reconnecting_ = false;
        logLine(QStringLiteral("Disconnected"));
        if (failure)
            std::rethrow_exception(failure);
    }
    co_await audio_->reset();
}

void SfuRoomService::requireConnected() const
{
    // During a reconnect connected_ is false, so the microphone and camera calls throw then too,
    // although the room still exists.
    if (!room_ || !connected_)
        throw std::logic_error("LiveKit room is not connected");
}

QCoro::Task<void> SfuRoomService::setMicrophoneEnabled(bool enabled)
{
    requireConnected();
    const std::shared_ptr<SfuRoomConnection> room = room_;
    co_await room->setMicrophoneEnabled(enabled);
    logLine(QStringLiteral("Microphone ") + (enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

QCoro::Task<void> SfuRoomService::setCameraEnabled(bool enabled, bool front)
{
    requireConnected();
    std::weak_ptr<bool> alive = alive_;
    // Kept even when the camera is being turned off, because switchCamera flips this value.
    frontCamera_ = front;
    CameraCaptureOptions options;
    options.front = front;
    const std::shared_ptr<SfuRoomConnection> room = room_;
    co_await room->setCameraEnabled(enabled, options);
    if (!alive.expired() && callbacks_.onRoomChanged)
        callbacks_.onRoomChanged();
}

QCoro::Task<void> SfuRoomService::setSpeakerOn(bool on)
{
    std::weak_ptr<bool> alive = alive_;
    // No room is needed here; the call goes to the audio alone.
    co_await audio_->setSpeakerphone(on, true);
    if (!alive.expired())
        logLine(QStringLiteral("Speaker ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<void> SfuRoomService::switchCamera()
{
    // Also covers having no room, since the lookup then gives null.
    if (!localCameraTrack())
        throw std::logic_error("LiveKit camera is not enabled");
    std::weak_ptr<bool> alive = alive_;
    frontCamera_ = !frontCamera_;
    const std::shared_ptr<SfuRoomConnection> room = room_;
    co_await room->restartCamera(frontCamera_);
    if (!alive.expired() && callbacks_.onRoomChanged)
        callbacks_.onRoomChanged();
}

VideoRenderer* SfuRoomService::localCameraTrack() const
{
    return room_ ? room_->localCameraTrack() : nullptr;
}

VideoRenderer* SfuRoomService::remoteVideoTrack(const QString& identity) const
{
    return room_ ? room_->remoteVideoTrack(identity) : nullptr;
}

std::optional<RemoteAudioTrackStats> SfuRoomService::remoteAudio(const QString& identity) const
{
    return room_ ? room_->remoteAudio(identity) : std::nullopt;
}

void SfuRoomService::onEvent(quint64 generation, const SfuRoomEvent& event)
{
    // A replaced room may still deliver events, but its generation no longer matches. A disconnect
    // leaves the number as it is, so there the missing room is what stops the event.
    if (generation != generation_ || !room_)
        return;
    logLine(describe(event));
    if (changesTheRoom(event.kind) && callbacks_.onRoomChanged)
        callbacks_.onRoomChanged();
    // Searches the remote participants only, so the user's own mute changes are not reported by
    // this.
    if (changesPublications(event.kind) && !event.identity.isEmpty() && callbacks_.onParticipantMuted) {
        for (const SfuParticipant& participant : room_->remoteParticipants()) {
            if (participant.identity == event.identity)
                callbacks_.onParticipantMuted(participant.identity, allMuted(participant));
        }
    }
    switch (event.kind) {
    case SfuRoomEventKind::ActiveSpeakersChanged:
        if (callbacks_.onActiveSpeakers)
            callbacks_.onActiveSpeakers(event.speakers);
        break;
    case SfuRoomEventKind::ParticipantConnected:
        // A newcomer who has published nothing yet is reported as muted; a later publish event
        // reports the state anew.
        for (const SfuParticipant& participant : room_->remoteParticipants()) {
            if (participant.identity == event.identity && callbacks_.onParticipantMuted)
                callbacks_.onParticipantMuted(participant.identity, allMuted(participant));
        }
        break;
    case SfuRoomEventKind::TrackSubscribed:
        if (!event.identity.isEmpty() && callbacks_.onRemoteMediaAvailable)
            callbacks_.onRemoteMediaAvailable();
        break;
    case SfuRoomEventKind::ConnectionQualityChanged:
        if (callbacks_.onParticipantQuality) {
            // An event without an identity is taken to be about the local participant.
            const QString identity = event.identity.isEmpty() ? room_->localParticipant().identity : event.identity;
            callbacks_.onParticipantQuality(identity, participantNetworkQualityOf(event.quality));
        }
        break;
    case SfuRoomEventKind::Reconnecting:
        connected_ = false;
        reconnecting_ = true;
        logLine(QStringLiteral("Reconnecting..."));
        if (callbacks_.onConnectionChanged)
            callbacks_.onConnectionChanged(false);
        break;
    case SfuRoomEventKind::Reconnected:
        connected_ = true;
        reconnecting_ = false;
        logLine(QStringLiteral("Reconnected!"));
        if (callbacks_.onConnectionChanged)
            callbacks_.onConnectionChanged(true);
        break;
    case SfuRoomEventKind::Disconnected:
        // room_ is kept although the link is gone; a later connect or disconnect tears it down.
        connected_ = false;
        reconnecting_ = false;
        if (callbacks_.onConnectionChanged)
            callbacks_.onConnectionChanged(false);
        break;
    default: break;
    }
}

}  // namespace quillo
