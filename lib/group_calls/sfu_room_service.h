#pragma once

#include "lib/calls/sfu/sfu_room.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

class CallAudio;
class VideoRenderer;

// A participant's link as the group call shows it.
enum class ParticipantNetworkQuality { good, poor, lost, unknown };

// "ParticipantNetworkQuality.good", ...
QString toString(ParticipantNetworkQuality quality);
// The SFU's quality name: "LOST", "POOR", anything unknown or empty, and
// every other value ("GOOD", "EXCELLENT") as good.
ParticipantNetworkQuality participantNetworkQualityOf(const QString& sfuQuality);

// What the camera is captured with: the facing and the 720p 16:9 preset.
struct CameraCaptureOptions {
    bool front = true;
    int width = 1280;
    int height = 720;
    int framesPerSecond = 30;
    int maxBitrate = 1700000;
};

// The room the service drives: the SFU client's room, or a test's own.
class SfuRoomConnection {
public:
    using Listener = std::function<void(const SfuRoomEvent&)>;

    virtual ~SfuRoomConnection() = default;

    virtual QCoro::Task<void> connect(QString url, QString token) = 0;
    // Leaves and releases the room.
    virtual QCoro::Task<void> disconnect() = 0;
    // One listener at a time; none cancels it.
    virtual QCoro::Task<void> setListener(Listener listener) = 0;
    virtual SfuParticipant localParticipant() const = 0;
    virtual QList<SfuParticipant> remoteParticipants() const = 0;
    virtual QCoro::Task<void> setMicrophoneEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> setCameraEnabled(bool enabled, CameraCaptureOptions options) = 0;
    // The next camera device with the current parameters and this facing.
    virtual QCoro::Task<void> restartCamera(bool front) = 0;
    // Stops the local publications' tracks and the subscribed remote ones.
    virtual void stopTracks() = 0;
    // The live (published, unmuted) local camera; none otherwise.
    virtual VideoRenderer* localCameraTrack() const = 0;
    // The first subscribed, unmuted video track of that participant.
    virtual VideoRenderer* remoteVideoTrack(const QString& identity) const = 0;
    // The decoded audio of that participant's subscribed microphone, muted
    // or not; none before its line decodes.
    virtual std::optional<RemoteAudioTrackStats> remoteAudio(const QString& identity) const
    {
        Q_UNUSED(identity);
        return std::nullopt;
    }
    // While closed every media packet of the room is dropped (the tests'
    // dropped network); a room without media has nothing to drop.
    virtual void setNetworkGate(bool open) { Q_UNUSED(open); }
};

using SfuRoomFactory = std::function<std::unique_ptr<SfuRoomConnection>()>;

// The SFU client's room behind the service.
std::unique_ptr<SfuRoomConnection> makeSfuRoomConnection(SfuRoomOptions options = {});

// How the room's events reach the group call; each one optional.
struct SfuRoomCallbacks {
    std::function<void()> onRoomChanged;
    std::function<void()> onRemoteMediaAvailable;
    std::function<void(const QString& identity, bool muted)> onParticipantMuted;
    std::function<void(const QString& identity, ParticipantNetworkQuality quality)> onParticipantQuality;
    std::function<void(bool connected)> onConnectionChanged;
    std::function<void(const QStringList& identities)> onActiveSpeakers;
};

// The group call's wrapper around one SFU room at a time, on the UI thread.
class SfuRoomService {
public:
    SfuRoomService(SfuRoomFactory factory, std::shared_ptr<CallAudio> audio);
    ~SfuRoomService();
    SfuRoomService(const SfuRoomService&) = delete;
    SfuRoomService& operator=(const SfuRoomService&) = delete;

    // Disconnects a room there is first; the result names the new room for
    // a later `disconnect`. A failure is logged, cleaned up and thrown.
    QCoro::Task<quint64> connect(QString url, QString token, QString roomName);
    // The room of that generation only (none: the current one); without a
    // room the audio is still reset. A failure of the room's own disconnect
    // is thrown after the state is cleared.
    QCoro::Task<void> disconnect(std::optional<quint64> generation = std::nullopt);
    QCoro::Task<void> setMicrophoneEnabled(bool enabled);
    QCoro::Task<void> setCameraEnabled(bool enabled, bool front);
    QCoro::Task<void> setSpeakerOn(bool on);
    QCoro::Task<void> switchCamera();
    VideoRenderer* localCameraTrack() const;
    VideoRenderer* remoteVideoTrack(const QString& identity) const;
    std::optional<RemoteAudioTrackStats> remoteAudio(const QString& identity) const;

    // Replaces the earlier owner's callbacks.
    void setCallbacks(const void* owner, SfuRoomCallbacks callbacks);
    // Only while `owner` is still the one that set them.
    void clearCallbacks(const void* owner);

    bool isConnected() const { return connected_; }
    bool isReconnecting() const { return reconnecting_; }
    bool frontCamera() const { return frontCamera_; }
    // The current room's generation; 0 before the first connect.
    quint64 generation() const { return generation_; }

private:
    void requireConnected() const;
    void onEvent(quint64 generation, const SfuRoomEvent& event);

    SfuRoomFactory factory_;
    std::shared_ptr<CallAudio> audio_;
    std::shared_ptr<SfuRoomConnection> room_;
    quint64 generation_ = 0;
    bool connected_ = false;
    bool reconnecting_ = false;
    bool frontCamera_ = true;
    const void* owner_ = nullptr;
    SfuRoomCallbacks callbacks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
